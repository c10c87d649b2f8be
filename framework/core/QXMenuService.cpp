/*
 * Gives menu files a service front: LoadMenu turns the reader's true or false into a result code,
 * and ShowMenu loads the named file and passes the tree to ShowPopupMenu.
 */
#include "framework/core/QXMenuService.h"

#include "framework/core/QXMenuFile.h"

QXResult QXMenuService::GetName(std::wstring& name) {
    name += L"QXMenuService";
    return QXResult::Ok;
}

QXResult QXMenuService::LoadMenu(const std::wstring& path, std::shared_ptr<IQXMenuFolder>& root) {
    std::shared_ptr<IQXMenuFolder> read;
    if (!ReadMenuFile(path, read))
        return QXResult::NotAvailable;
    root = std::move(read);
    return QXResult::Ok;
}

QXResult QXMenuService::ShowMenu(const std::wstring& menuName, const QXPoint& cursor, const QXRect& exclusion,
                                 int horizontalAlignment, int verticalAlignment) {
    std::shared_ptr<IQXMenuFolder> root;
    // Any loading failure becomes False. The popup's own answer is passed on unchanged, so a
    // caller that gets False cannot tell which of the two it was.
    if (LoadMenu(menuName, root) != QXResult::Ok)
        return QXResult::False;
    return ShowPopupMenu(root, cursor, exclusion, horizontalAlignment, verticalAlignment);
}
