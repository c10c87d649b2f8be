#pragma once

#include "framework/view/IQXView.h"
#include "framework/view/IQXViewBuilder.h"

#include <memory>
#include <string>

// A view without a browser, to lie below the pages under test as the home
// page lies below them in the program: the view service then replaces the
// page above it, and only one page's browser lives at a time.
class QXBaseView final : public IQXView, public std::enable_shared_from_this<QXBaseView> {
public:
    QXResult Create(const std::wstring&, QXViewCompletion completion) override {
        if (completion)
            (void)completion(shared_from_this(), QXResult::Ok); // not looked at
        return QXResult::Ok;
    }
    QXResult Destroy(QXViewCompletion) override { return QXResult::Ok; }
    QXResult GetViewString(std::wstring& name) override { return name = L"Base", QXResult::Ok; }
    QXResult Activate(bool& bars) override { return bars = true, QXResult::Ok; }
    QXResult Show() override { return QXResult::Ok; }
    QXResult Hide() override { return QXResult::Ok; }
    QXResult Deactivate() override { return QXResult::Ok; }
    QXResult GetToolbar(int, std::shared_ptr<IQXToolbar>&) override { return QXResult::Ok; }
    QXResult Touch() override { return QXResult::Ok; }
};

// Makes QXBaseView under the name "Base".
class QXBaseViewBuilder final : public IQXViewBuilder {
public:
    QXResult GetName(std::wstring& name) override { return name = L"Base", QXResult::Ok; }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) override {
        view = std::make_shared<QXBaseView>();
        return QXResult::Ok;
    }
};
