#pragma once

#include "framework/core/IQXService.h"

#include <map>
#include <memory>

class IQXToolbar;

// The application's bars (navigation bar and toolbar) of the desktop shell.
// The shell registers it; code that uses it treats its absence as normal.
class IQXApplicationBarService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXApplicationBarService";

    // Shows or hides the bars.
    virtual QXResult SetVisible(bool visible) = 0;
    virtual QXResult IsVisible(bool& visible) = 0;
    // The height of bar `bar` (0 the navigation bar, 1 the toolbar) at 96 DPI.
    virtual QXResult GetBarHeight(int bar, int& height) = 0;
    virtual QXResult SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>& toolbars) = 0;
};

QXResult GetApplicationBarService(std::shared_ptr<IQXApplicationBarService>& service);
