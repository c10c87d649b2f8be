#pragma once

#include "framework/core/IQXMenuService.h"

// The toolkit-free half of the menu service: its name, reading menu files
// (afresh for every menu, so an edited file shows the next time), and
// showing a file's menu through ShowPopupMenu, which the desktop half
// provides.
class QXMenuService : public IQXMenuService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    // Appends "QXMenuService".
    QXResult GetName(std::wstring& name) override;

    QXResult LoadMenu(const std::wstring& path, std::shared_ptr<IQXMenuFolder>& root) override;
    QXResult ShowMenu(const std::wstring& menuName, const QXPoint& cursor, const QXRect& exclusion,
                      int horizontalAlignment, int verticalAlignment) override;
};
