#pragma once

// A page view that only stacks, and a view builder that makes its views
// with a function: for putting a slideshow on a real view service's stack.

#include "framework/view/IQXView.h"
#include "framework/view/IQXViewBuilder.h"

#include <functional>
#include <memory>
#include <string>

namespace slideshowtest {

// A page view that only stacks.
class PlainView : public IQXView, public std::enable_shared_from_this<PlainView> {
public:
    QXResult Create(const std::wstring&, QXViewCompletion completion) override {
        (void)completion(shared_from_this(), QXResult::Ok); // the stacking's answer is not looked at
        return QXResult::Ok;
    }
    QXResult Destroy(QXViewCompletion) override { return QXResult::Ok; }
    QXResult GetViewString(std::wstring& name) override {
        name = L"Plain";
        return QXResult::Ok;
    }
    QXResult Activate(bool&) override { return QXResult::Ok; }
    QXResult Show() override { return QXResult::Ok; }
    QXResult Hide() override { return QXResult::Ok; }
    QXResult Deactivate() override { return QXResult::Ok; }
    QXResult GetToolbar(int, std::shared_ptr<IQXToolbar>&) override { return QXResult::Ok; }
    QXResult Touch() override { return QXResult::Ok; }
};

class ViewBuilderOf final : public IQXViewBuilder {
public:
    ViewBuilderOf(std::wstring name, std::function<std::shared_ptr<IQXView>()> make)
        : m_name(std::move(name)), m_make(std::move(make)) {}
    QXResult GetName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) override {
        view = m_make();
        return QXResult::Ok;
    }

private:
    std::wstring m_name;
    std::function<std::shared_ptr<IQXView>()> m_make;
};

} // namespace slideshowtest
