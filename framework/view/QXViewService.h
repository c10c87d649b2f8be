#pragma once

#include "framework/core/QXListeners.h"
#include "framework/view/IQXViewService.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IQXView;
class IQXViewBuilder;

// The view service: builders by view name and the stack of open views.
//
// Entry 0 of the stack is the active view, the last entry the root. The
// service owns every view on the stack. When free memory runs short, showing
// a view first purges all views (destroys them, keeping their entries) and
// each purged entry is rebuilt from its name and parameters when it comes
// back to the top.
//
// A view that leaves the stack is always hidden, deactivated and destroyed,
// also when the view below it cannot be rebuilt or shown.
//
// UI thread only; no lock. Always held through a shared pointer.
class QXViewService final : public IQXViewService,
                            public EQXApplication,
                            public std::enable_shared_from_this<QXViewService> {
public:
    // Below this many bytes of free memory, ShowView purges first.
    static constexpr std::uint32_t kFreeMemoryLimit = 157286400;

    // Whether at least the given number of bytes of physical memory is free
    // beyond this process's working set.
    using FreeMemoryCheck = std::function<bool(std::uint32_t bytes)>;

    // Without a check the service asks the system.
    explicit QXViewService(FreeMemoryCheck hasEnoughFreeMemory = {});
    ~QXViewService() override;

    // IQXService
    QXResult Initialize() override;
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;

    // IQXViewService
    QXResult RegisterViewBuilder(std::shared_ptr<IQXViewBuilder> builder) override;
    QXResult ShowView(const std::wstring& viewName, const std::wstring& parameters) override;
    QXResult GetActiveView(std::shared_ptr<IQXView>& view) override;
    QXResult ReplaceActiveView(const std::wstring& viewName, const std::wstring& parameters) override;
    QXResult PreviousView() override;
    QXResult CanGoBack(bool& canGoBack) override;
    QXResult ReturnRootView() override;
    QXResult FindView(const std::wstring& viewName, std::shared_ptr<IQXView>& view) override;
    QXResult SetCaption(const std::shared_ptr<IQXView>& view, const std::wstring& caption) override;
    QXResult StoreCaption(const std::shared_ptr<IQXView>& view, const std::wstring& caption) override;
    QXResult PurgeViews() override;

    // Entry `index` of the stack (0 the active view): its name and its view,
    // empty when purged. InvalidArgument past the root.
    QXResult GetStackEntry(std::size_t index, std::wstring& viewName, std::shared_ptr<IQXView>& view) const;

    // EQXApplication: at the end every view above the root is popped
    // silently; the root stays for Terminate.
    QXResult OnApplicationStarted() override { return QXResult::Ok; }
    QXResult OnApplicationResized() override { return QXResult::Ok; }
    QXResult OnApplicationSuspended(bool) override { return QXResult::Ok; }
    QXResult OnApplicationDestroying() override;

private:
    struct Entry {
        std::shared_ptr<IQXView> view; // empty once purged
        std::wstring name;
        std::wstring parameters;
        std::wstring caption;
    };
    using PopCompletion = std::function<QXResult()>;

    std::shared_ptr<IQXViewBuilder> FindBuilder(const std::wstring& viewName) const;
    Entry* FindEntry(const std::shared_ptr<IQXView>& view);

    QXResult ActivateView(const std::shared_ptr<IQXView>& view, std::wstring caption, bool notify);
    QXResult DeactivateView(const std::shared_ptr<IQXView>& view);
    QXResult DestroyView(const std::shared_ptr<IQXView>& view);
    // Deactivates and destroys a view that has left the stack, whatever the
    // deactivation gives; returns the first failure.
    QXResult RetireView(const std::shared_ptr<IQXView>& view);

    // Makes a view with the builder of `viewName`: False without a builder,
    // else the builder's answer (Failed for Ok without a view).
    QXResult BuildView(const std::wstring& viewName, const std::wstring& parameters,
                       std::shared_ptr<IQXView>& view) const;
    // Purges every view when free memory is short; whether it did.
    bool PurgeWhenMemoryIsShort();
    // The rest of ShowView once the view is built: Create, with PushView as
    // its completion (`purged`: the views were purged for it).
    QXResult CreateAndPushView(const std::shared_ptr<IQXView>& view, const std::wstring& viewName,
                               const std::wstring& parameters, bool purged);
    // The completion step of ShowView: stacks and shows the created view.
    QXResult PushView(const std::shared_ptr<IQXView>& view, QXResult code, const std::wstring& viewName,
                      const std::wstring& parameters, bool purged);
    QXResult PopView(bool show, PopCompletion completion);
    // The end of a pop once the view below is up (`result` is how that went):
    // the popped view is retired, then the completion runs.
    QXResult FinishPop(QXResult result, const std::shared_ptr<IQXView>& removed,
                       const PopCompletion& completion);
    // Rebuilds the purged active entry from its builder and shows it; the
    // popped view `removed` (may be empty) is retired afterwards, or at once
    // when rebuilding fails.
    QXResult RebuildActiveView(std::shared_ptr<IQXView> removed, PopCompletion completion);
    QXResult OnViewRebuilt(const std::shared_ptr<IQXView>& view, QXResult code,
                           const std::weak_ptr<IQXView>& rebuilt, const std::shared_ptr<IQXView>& removed,
                           const PopCompletion& completion);

    FreeMemoryCheck m_hasEnoughFreeMemory;
    std::map<std::wstring, std::shared_ptr<IQXViewBuilder>> m_builders;
    std::vector<Entry> m_stack;
};
