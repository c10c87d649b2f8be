#pragma once

#include "framework/core/IQXService.h"
#include "framework/core/QXMenuModel.h"
#include "framework/core/QXRect.h"

#include <memory>
#include <string>

// The desktop shell's popup menus, made from the menu files of the resource
// folder. The shell registers it; code that uses it treats its absence as
// normal.
//
// Alignments place the menu against its point: horizontal 0 left edge,
// 1 right edge, 2 centre; vertical 0 top edge, 1 bottom edge, 2 centre;
// any other value counts as 0. Points and rectangles are in screen
// coordinates.
class IQXMenuService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXMenuService";

    // Reads the menu file at `path` (relative to the resource folder) into a
    // fresh tree; NotAvailable (root left empty) when the file cannot be
    // read or is no menu file.
    virtual QXResult LoadMenu(const std::wstring& path, std::shared_ptr<IQXMenuFolder>& root) = 0;

    // Loads the menu file `menuName` and shows it as a popup menu at `cursor`,
    // keeping clear of `exclusion` (empty when there is nothing to avoid),
    // and runs the action of the item chosen. False when the file cannot be
    // loaded; otherwise what ShowPopupMenu answers.
    virtual QXResult ShowMenu(const std::wstring& menuName, const QXPoint& cursor, const QXRect& exclusion,
                              int horizontalAlignment, int verticalAlignment) = 0;

    // Shows the tree as a popup menu and waits until it closes; the chosen
    // item's action runs before it returns. Ok when the menu was cancelled
    // or an item ran; False when the choice named no item of the menu.
    virtual QXResult ShowPopupMenu(const std::shared_ptr<IQXMenuFolder>& root, const QXPoint& cursor,
                                   const QXRect& exclusion, int horizontalAlignment,
                                   int verticalAlignment) = 0;
};

QXResult GetMenuService(std::shared_ptr<IQXMenuService>& service);
