#pragma once

#include "framework/core/IQXService.h"
#include "framework/core/QXRect.h"

#include <memory>
#include <string>

// The desktop shell's popup menus, made from the menu files of the resource
// folder. The shell registers it; code that uses it treats its absence as
// normal.
class IQXMenuService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXMenuService";

    // Loads the menu file `menuName` and shows it as a popup menu at `cursor`
    // (screen coordinates), keeping clear of `exclusion` (empty when there is
    // nothing to avoid), and runs the action of the item chosen. Alignment 1
    // on both axes puts the menu's bottom-right corner at the cursor.
    virtual QXResult ShowMenu(const std::wstring& menuName, const QXPoint& cursor, const QXRect& exclusion,
                              int horizontalAlignment, int verticalAlignment) = 0;
};

QXResult GetMenuService(std::shared_ptr<IQXMenuService>& service);
