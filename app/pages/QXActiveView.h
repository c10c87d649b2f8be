#pragma once

#include "framework/view/IQXView.h"
#include "framework/view/IQXViewService.h"

#include <memory>

// The view on top of the view stack seen as `T`: empty without a view
// service, on an empty stack, or when the view does not implement `T`.
template <class T> std::shared_ptr<T> GetActiveViewAs() {
    std::shared_ptr<IQXViewService> views;
    std::shared_ptr<IQXView> view;
    if (GetViewService(views) != QXResult::Ok || views->GetActiveView(view) != QXResult::Ok)
        return nullptr;
    return std::dynamic_pointer_cast<T>(view);
}
