#include "framework/view/QXViewActions.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/view/IQXApplicationBarService.h"
#include "framework/view/IQXRefreshable.h"
#include "framework/view/IQXView.h"
#include "framework/view/IQXViewService.h"

#include <memory>
#include <utility>

void SplitViewArguments(const std::wstring& arguments, std::wstring& viewName, std::wstring& viewArguments) {
    auto bar = arguments.find(L'|');
    if (bar == std::wstring::npos) {
        viewName = arguments;
        viewArguments.clear();
        return;
    }
    viewName = arguments.substr(0, bar);
    viewArguments = arguments.substr(bar + 1);
}

void SplitRefreshArguments(const std::wstring& arguments, std::wstring& viewName,
                           std::wstring& refreshArguments) {
    // The rightmost ']' closes the name; the leftmost '[' that leaves at
    // least one character before it opens it.
    auto close = arguments.rfind(L']');
    auto open = close == std::wstring::npos || close < 2 ? std::wstring::npos : arguments.find(L'[');
    if (open == std::wstring::npos || open + 1 >= close) {
        viewName.clear();
        refreshArguments = arguments;
        return;
    }
    viewName = arguments.substr(open + 1, close - open - 1);
    refreshArguments = arguments.substr(close + 1);
}

namespace {

// The view a RefreshView text names: the newest open view of the name, or
// the active view for an empty name. Empty when there is none.
std::shared_ptr<IQXView> FindRefreshTarget(IQXViewService& views, const std::wstring& viewName) {
    std::shared_ptr<IQXView> view;
    // Nothing found leaves the view empty, which the callers test.
    if (viewName.empty())
        (void)views.GetActiveView(view);
    else
        (void)views.FindView(viewName, view);
    return view;
}

template <typename Call> QXResult WithViews(Call&& call) {
    return CallService<IQXViewService>(std::forward<Call>(call));
}

// ShowView and ReplaceActiveView: `step` with the name and arguments.
QXResult WithViewNameAndArguments(const std::wstring& arguments,
                                  QXResult (IQXViewService::*step)(const std::wstring&,
                                                                   const std::wstring&)) {
    return WithViews([&](IQXViewService& views) {
        std::wstring viewName, viewArguments;
        SplitViewArguments(arguments, viewName, viewArguments);
        return (views.*step)(viewName, viewArguments);
    });
}

} // namespace

QXResult QXActionShowView::Execute(const std::wstring& arguments) {
    return WithViewNameAndArguments(arguments, &IQXViewService::ShowView);
}

QXResult QXActionPreviousView::IsEnabled(const std::wstring&, bool& enabled) {
    enabled = false;
    return WithViews([&](IQXViewService& views) { return views.CanGoBack(enabled); });
}

QXResult QXActionPreviousView::Execute(const std::wstring&) {
    return WithViews([](IQXViewService& views) {
        bool canGoBack = false;
        (void)views.CanGoBack(canGoBack); // preset false: no going back
        return canGoBack ? views.PreviousView() : QXResult::NotAvailable;
    });
}

QXResult QXActionReturnRootView::IsEnabled(const std::wstring&, bool& enabled) {
    enabled = false;
    // Ok whatever the view service said; without one the action is disabled.
    (void)WithViews([&](IQXViewService& views) { return views.CanGoBack(enabled); });
    return QXResult::Ok;
}

QXResult QXActionReturnRootView::Execute(const std::wstring&) {
    return WithViews([](IQXViewService& views) { return views.ReturnRootView(); });
}

QXResult QXActionRefreshView::IsEnabled(const std::wstring& arguments, bool& enabled) {
    enabled = false;
    // Ok whatever the look-up found; without a view service it is disabled.
    (void)WithViews([&](IQXViewService& views) {
        std::wstring viewName, refreshArguments;
        SplitRefreshArguments(arguments, viewName, refreshArguments);
        enabled = std::dynamic_pointer_cast<IQXRefreshable>(FindRefreshTarget(views, viewName)) != nullptr;
        return QXResult::Ok;
    });
    return QXResult::Ok;
}

QXResult QXActionRefreshView::Execute(const std::wstring& arguments) {
    return WithViews([&](IQXViewService& views) {
        std::wstring viewName, refreshArguments;
        SplitRefreshArguments(arguments, viewName, refreshArguments);
        auto view = FindRefreshTarget(views, viewName);
        if (!view)
            return QXResult::NotAvailable;
        // A view that cannot reload itself is left alone.
        auto refreshable = std::dynamic_pointer_cast<IQXRefreshable>(view);
        return refreshable ? refreshable->Refresh(refreshArguments) : QXResult::Ok;
    });
}

QXResult QXActionReplaceActiveView::Execute(const std::wstring& arguments) {
    return WithViewNameAndArguments(arguments, &IQXViewService::ReplaceActiveView);
}

QXResult QXActionShowApplicationBar::Execute(const std::wstring& arguments) {
    std::shared_ptr<IQXApplicationBarService> bars;
    if (GetApplicationBarService(bars) != QXResult::Ok || !IsFullScreen())
        return QXResult::Ok;
    bool visible = false;
    (void)bars->IsVisible(visible); // a bar that cannot say counts as hidden
    bool target = arguments == L"true" ? true : arguments == L"false" ? false : !visible;
    if (target != visible)
        (void)bars->SetVisible(target); // the action answers Ok whatever the bar says
    return QXResult::Ok;
}
