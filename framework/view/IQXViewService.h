#pragma once

#include "framework/core/IQXService.h"

#include <memory>
#include <string>

class IQXView;
class IQXViewBuilder;

// Decides which view is on screen: views are built by name through their
// builders and kept on a stack of open views, newest on top. Every step is
// announced to the EQXView listeners, and the caption of the active view to
// the EQXApplicationCaption listeners. UI thread only.
class IQXViewService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXViewService";

    // Enters the builder under its name; a name that is taken keeps its first
    // builder. False for an empty builder.
    virtual QXResult RegisterViewBuilder(std::shared_ptr<IQXViewBuilder> builder) = 0;
    // Builds, creates and shows the view `viewName` on top of the stack.
    virtual QXResult ShowView(const std::wstring& viewName, const std::wstring& parameters) = 0;
    // The top view (empty when it has been purged); False on an empty stack.
    virtual QXResult GetActiveView(std::shared_ptr<IQXView>& view) = 0;
    // Swaps the top view for a newly built one. A replacement refused before
    // it starts (only the root on the stack, no builder of the name, a
    // builder that refuses the parameters) changes nothing and is not
    // announced: False, or the builder's result.
    virtual QXResult ReplaceActiveView(const std::wstring& viewName, const std::wstring& parameters) = 0;
    // Pops the top view and shows the one below; False at the root.
    virtual QXResult PreviousView() = 0;
    virtual QXResult CanGoBack(bool& canGoBack) = 0;
    // Pops every view above the root.
    virtual QXResult ReturnRootView() = 0;
    // The newest view of that name; `view` untouched when none. Always Ok.
    virtual QXResult FindView(const std::wstring& viewName, std::shared_ptr<IQXView>& view) = 0;
    // Stores the caption of the view's stack entry and announces it when the
    // view is the active one.
    virtual QXResult SetCaption(const std::shared_ptr<IQXView>& view, const std::wstring& caption) = 0;
    // Stores the caption without announcing it; False when the view is not
    // on the stack.
    virtual QXResult StoreCaption(const std::shared_ptr<IQXView>& view, const std::wstring& caption) = 0;
    // Destroys every view but keeps the stack entries, to be rebuilt when
    // they come back to the top.
    virtual QXResult PurgeViews() = 0;
};

QXResult GetViewService(std::shared_ptr<IQXViewService>& service);
