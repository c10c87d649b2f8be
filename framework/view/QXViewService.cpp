#include "framework/view/QXViewService.h"

#include "framework/core/QXApplicationService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUiThread.h"
#include "framework/view/IQXApplicationBarService.h"
#include "framework/view/IQXView.h"
#include "framework/view/IQXViewBuilder.h"

QXResult GetViewService(std::shared_ptr<IQXViewService>& service) {
    return GetTypedService(service);
}

namespace {

// Whether a Create call's completion has run; shared between the call and
// its completion, which the view may run later.
struct CreateProgress {
    bool completed = false;
};

} // namespace

QXViewService::QXViewService(FreeMemoryCheck hasEnoughFreeMemory)
    : m_hasEnoughFreeMemory(hasEnoughFreeMemory ? std::move(hasEnoughFreeMemory) : HasEnoughFreeMemory) {}

QXViewService::~QXViewService() = default;

QXResult QXViewService::Initialize() {
    // Without an event service the view service works all the same; it
    // only misses the program's end, where Terminate clears the stack.
    if (auto self = weak_from_this().lock())
        (void)AddEventListener<EQXApplication>(self);
    return QXResult::Ok;
}

QXResult QXViewService::Terminate() {
    DebugAssertUiThread("QXViewService::Terminate");
    while (!m_stack.empty()) {
        std::shared_ptr<IQXView> view = m_stack.front().view;
        if (view) {
            QXResult result = DestroyView(view);
            if (result != QXResult::Ok)
                return result;
        }
        m_stack.erase(m_stack.begin());
    }
    // Nothing to undo when the listener was never filed.
    if (auto self = weak_from_this().lock())
        (void)RemoveEventListener<EQXApplication>(self);
    return QXResult::Ok;
}

QXResult QXViewService::GetName(std::wstring& name) {
    name = L"QXViewService";
    return QXResult::Ok;
}

QXResult QXViewService::RegisterViewBuilder(std::shared_ptr<IQXViewBuilder> builder) {
    if (!builder)
        return QXResult::False;
    std::wstring name;
    QXResult result = builder->GetName(name);
    if (result != QXResult::Ok)
        return result;
    m_builders.emplace(std::move(name),
                       std::move(builder)); // the first registration wins
    return QXResult::Ok;
}

std::shared_ptr<IQXViewBuilder> QXViewService::FindBuilder(const std::wstring& viewName) const {
    auto it = m_builders.find(viewName);
    return it == m_builders.end() ? nullptr : it->second;
}

QXViewService::Entry* QXViewService::FindEntry(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return nullptr;
    for (auto& entry : m_stack) {
        if (entry.view == view)
            return &entry;
    }
    return nullptr;
}

QXResult QXViewService::ShowView(const std::wstring& viewName, const std::wstring& parameters) {
    DebugAssertUiThread("QXViewService::ShowView");
    if (!FindBuilder(viewName))
        return QXResult::False;
    // The purge comes before the new view is built.
    const bool purged = PurgeWhenMemoryIsShort();
    std::shared_ptr<IQXView> view;
    const QXResult built = BuildView(viewName, parameters, view);
    if (built != QXResult::Ok) {
        // The purge took every view off the screen; bring the active one
        // back. The builder's failure is the one reported.
        if (purged)
            (void)RebuildActiveView(nullptr, {});
        return built;
    }
    return CreateAndPushView(view, viewName, parameters, purged);
}

bool QXViewService::PurgeWhenMemoryIsShort() {
    if (m_hasEnoughFreeMemory(kFreeMemoryLimit))
        return false;
    (void)PurgeViews(); // always Ok
    return true;
}

QXResult QXViewService::BuildView(const std::wstring& viewName, const std::wstring& parameters,
                                  std::shared_ptr<IQXView>& view) const {
    auto builder = FindBuilder(viewName);
    if (!builder)
        return QXResult::False;
    std::shared_ptr<IQXView> made;
    QXResult result = builder->CreateView(made, parameters);
    if (result == QXResult::Ok && !made)
        result = QXResult::Failed;
    if (result == QXResult::Ok)
        view = std::move(made);
    return result;
}

QXResult QXViewService::CreateAndPushView(const std::shared_ptr<IQXView>& view, const std::wstring& viewName,
                                          const std::wstring& parameters, bool purged) {
    auto progress = std::make_shared<CreateProgress>();
    std::weak_ptr<QXViewService> weakSelf = weak_from_this();
    QXResult result = view->Create(viewName, [weakSelf, progress, viewName, parameters, purged](
                                                 const std::shared_ptr<IQXView>& created, QXResult code) {
        progress->completed = true;
        auto self = weakSelf.lock();
        if (!self)
            return QXResult::NotAvailable;
        return self->PushView(created, code, viewName, parameters, purged);
    });
    if (result != QXResult::Ok && !progress->completed && purged)
        (void)RebuildActiveView(nullptr, {}); // Create's failure is the one reported
    return result;
}

QXResult QXViewService::PushView(const std::shared_ptr<IQXView>& view, QXResult code,
                                 const std::wstring& viewName, const std::wstring& parameters, bool purged) {
    if (code != QXResult::Ok || !view) {
        if (purged)
            (void)RebuildActiveView(nullptr, {}); // the creation's failure is the one reported
        return code != QXResult::Ok ? QXResult::False : QXResult::NotAvailable;
    }
    std::shared_ptr<IQXView> previous = m_stack.empty() ? nullptr : m_stack.front().view;
    FireEvent<EQXView>([&](EQXView& listener) { return listener.OnViewCreated(view); });
    m_stack.insert(m_stack.begin(), Entry{view, viewName, parameters, std::wstring()});
    // The new view is shown before the previous one is hidden.
    QXResult result = ActivateView(view, std::wstring(), true);
    if (result == QXResult::Ok && previous)
        result = DeactivateView(previous);
    return result;
}

QXResult QXViewService::GetActiveView(std::shared_ptr<IQXView>& view) {
    if (m_stack.empty())
        return QXResult::False;
    view = m_stack.front().view;
    return QXResult::Ok;
}

QXResult QXViewService::ReplaceActiveView(const std::wstring& viewName, const std::wstring& parameters) {
    DebugAssertUiThread("QXViewService::ReplaceActiveView");
    // The replacement is built before anything is announced or goes: a
    // replacement refused here (no view below to return to, no builder, a
    // builder that refuses its arguments) leaves the page and the bars as
    // they were. Once told of a replacement, the bars hide their buttons
    // until its end, which a refused one would never bring.
    if (m_stack.size() < 2)
        return QXResult::False;
    std::shared_ptr<IQXView> replacement;
    const QXResult built = BuildView(viewName, parameters, replacement);
    if (built != QXResult::Ok)
        return built;
    std::shared_ptr<IQXView> active = m_stack.front().view; // empty when purged
    FireEvent<EQXView>([&](EQXView& listener) { return listener.OnActiveViewReplacing(active); });
    return PopView(false, [this, replacement, viewName, parameters] {
        QXResult result = CreateAndPushView(replacement, viewName, parameters, PurgeWhenMemoryIsShort());
        if (result == QXResult::Ok)
            FireEvent<EQXView>([](EQXView& listener) { return listener.OnActiveViewReplaced(); });
        return result;
    });
}

QXResult QXViewService::PreviousView() {
    DebugAssertUiThread("QXViewService::PreviousView");
    return PopView(true, {});
}

QXResult QXViewService::CanGoBack(bool& canGoBack) {
    canGoBack = m_stack.size() > 1;
    return QXResult::Ok;
}

QXResult QXViewService::ReturnRootView() {
    DebugAssertUiThread("QXViewService::ReturnRootView");
    // The views in between come up silently while the stack unwinds; only
    // the root's return is announced.
    // A view that fails to come up or go does not stop the unwinding.
    while (m_stack.size() > 1)
        (void)PopView(m_stack.size() == 2, {});
    return QXResult::Ok;
}

QXResult QXViewService::FindView(const std::wstring& viewName, std::shared_ptr<IQXView>& view) {
    for (const auto& entry : m_stack) {
        if (entry.name == viewName) {
            view = entry.view;
            break;
        }
    }
    return QXResult::Ok;
}

QXResult QXViewService::GetStackEntry(std::size_t index, std::wstring& viewName,
                                      std::shared_ptr<IQXView>& view) const {
    if (index >= m_stack.size())
        return QXResult::InvalidArgument;
    viewName = m_stack[index].name;
    view = m_stack[index].view;
    return QXResult::Ok;
}

QXResult QXViewService::SetCaption(const std::shared_ptr<IQXView>& view, const std::wstring& caption) {
    DebugAssertUiThread("QXViewService::SetCaption");
    Entry* entry = FindEntry(view);
    if (!entry)
        return QXResult::Ok;
    entry->caption = caption;
    if (entry == &m_stack.front()) {
        const std::wstring announced = caption;
        FireEvent<EQXApplicationCaption>(
            [&](EQXApplicationCaption& listener) { return listener.OnCaptionChanged(announced); });
    }
    return QXResult::Ok;
}

QXResult QXViewService::StoreCaption(const std::shared_ptr<IQXView>& view, const std::wstring& caption) {
    Entry* entry = FindEntry(view);
    if (!entry)
        return QXResult::False;
    entry->caption = caption;
    return QXResult::Ok;
}

QXResult QXViewService::PurgeViews() {
    for (std::size_t i = 0; i < m_stack.size(); ++i) {
        std::shared_ptr<IQXView> view = m_stack[i].view;
        if (!view)
            continue;
        // Results are not looked at: every view goes, whatever it says.
        (void)DeactivateView(view);
        (void)DestroyView(view);
        if (Entry* entry = FindEntry(view))
            entry->view.reset();
    }
    return QXResult::Ok;
}

QXResult QXViewService::OnApplicationDestroying() {
    // The program is ending: every view but the root goes, whatever it says.
    while (m_stack.size() > 1)
        (void)PopView(false, {});
    return QXResult::Ok;
}

QXResult QXViewService::ActivateView(const std::shared_ptr<IQXView>& view, std::wstring caption,
                                     bool notify) {
    bool showBarsInFullScreen = false;
    QXResult result = view->Activate(showBarsInFullScreen);
    if (result != QXResult::Ok)
        return result;
    if (notify)
        FireEvent<EQXView>([&](EQXView& listener) { return listener.OnViewActivated(view); });
    result = view->Show();
    if (result != QXResult::Ok)
        return result;
    if (notify)
        FireEvent<EQXView>([&](EQXView& listener) { return listener.OnViewShown(view); });
    if (IsFullScreen()) {
        std::shared_ptr<IQXApplicationBarService> bar;
        if (GetApplicationBarService(bar) == QXResult::Ok)
            (void)bar->SetVisible(showBarsInFullScreen); // the bar's answer is not looked at
    }
    return SetCaption(view, caption);
}

QXResult QXViewService::DeactivateView(const std::shared_ptr<IQXView>& view) {
    QXResult result = view->Hide();
    if (result != QXResult::Ok)
        return result;
    FireEvent<EQXView>([&](EQXView& listener) { return listener.OnViewHidden(view); });
    result = view->Deactivate();
    if (result != QXResult::Ok)
        return result;
    FireEvent<EQXView>([&](EQXView& listener) { return listener.OnViewDeactivated(view); });
    return QXResult::Ok;
}

QXResult QXViewService::DestroyView(const std::shared_ptr<IQXView>& view) {
    FireEvent<EQXView>([&](EQXView& listener) { return listener.OnViewDestroying(view); });
    // A completion that does nothing, but a real one: a view with its own
    // thread refuses an empty completion and would keep running.
    return view->Destroy([](const std::shared_ptr<IQXView>&, QXResult) { return QXResult::Ok; });
}

QXResult QXViewService::RetireView(const std::shared_ptr<IQXView>& view) {
    QXResult deactivated = DeactivateView(view);
    QXResult destroyed = DestroyView(view);
    return deactivated != QXResult::Ok ? deactivated : destroyed;
}

QXResult QXViewService::PopView(bool show, PopCompletion completion) {
    if (m_stack.size() < 2)
        return QXResult::False;
    std::shared_ptr<IQXView> removed = m_stack.front().view;
    m_stack.erase(m_stack.begin());

    if (show && !m_stack.front().view)
        return RebuildActiveView(std::move(removed), std::move(completion));

    QXResult result = QXResult::False;
    std::shared_ptr<IQXView> next = m_stack.front().view;
    if (next) {
        result = ActivateView(next, m_stack.front().caption, show);
        if (result != QXResult::Ok) {
            if (removed)
                (void)RetireView(removed); // the earlier failure is the one reported
            return result;
        }
    }
    return FinishPop(result, removed, completion);
}

QXResult QXViewService::RebuildActiveView(std::shared_ptr<IQXView> removed, PopCompletion completion) {
    if (m_stack.empty() || m_stack.front().view)
        return QXResult::False;
    const std::wstring name = m_stack.front().name;
    auto builder = FindBuilder(name);
    std::shared_ptr<IQXView> view;
    QXResult result = builder ? builder->CreateView(view, m_stack.front().parameters) : QXResult::False;
    if (result == QXResult::Ok && !view)
        result = QXResult::Failed;
    if (result != QXResult::Ok) {
        if (removed)
            (void)RetireView(removed); // the earlier failure is the one reported
        return result;
    }
    m_stack.front().view = view;

    auto progress = std::make_shared<CreateProgress>();
    std::weak_ptr<QXViewService> weakSelf = weak_from_this();
    std::weak_ptr<IQXView> rebuilt = view;
    result = view->Create(name, [weakSelf, progress, rebuilt, removed,
                                 completion](const std::shared_ptr<IQXView>& created, QXResult code) {
        progress->completed = true;
        auto self = weakSelf.lock();
        if (!self)
            return QXResult::NotAvailable;
        return self->OnViewRebuilt(created, code, rebuilt, removed, completion);
    });
    if (result != QXResult::Ok && !progress->completed)
        (void)OnViewRebuilt(view, result, rebuilt, removed,
                            completion); // the pop has happened
    // A rebuilt view is not announced as created, and the pop itself has
    // happened whatever Create gave.
    return QXResult::Ok;
}

QXResult QXViewService::OnViewRebuilt(const std::shared_ptr<IQXView>& view, QXResult code,
                                      const std::weak_ptr<IQXView>& rebuilt,
                                      const std::shared_ptr<IQXView>& removed,
                                      const PopCompletion& completion) {
    std::shared_ptr<IQXView> shown = view ? view : rebuilt.lock();
    if (code != QXResult::Ok || !shown) {
        // The entry goes back to purged rather than keep a view without a
        // window, and the popped view still ends.
        if (Entry* entry = FindEntry(rebuilt.lock()))
            entry->view.reset();
        if (removed)
            (void)RetireView(removed); // the earlier failure is the one reported
        return code != QXResult::Ok ? code : QXResult::NotAvailable;
    }
    const Entry* entry = FindEntry(shown);
    QXResult result = ActivateView(shown, entry ? entry->caption : std::wstring(), true);
    if (result != QXResult::Ok) {
        if (removed)
            (void)RetireView(removed); // the earlier failure is the one reported
        return result;
    }
    return FinishPop(result, removed, completion);
}

QXResult QXViewService::FinishPop(QXResult result, const std::shared_ptr<IQXView>& removed,
                                  const PopCompletion& completion) {
    if (removed) {
        result = RetireView(removed);
        if (result != QXResult::Ok)
            return result;
    }
    if (completion) {
        // The caller learns whether the completion's work (a replacement)
        // succeeded.
        QXResult completed = completion();
        if (result == QXResult::Ok)
            result = completed;
    }
    return result;
}
