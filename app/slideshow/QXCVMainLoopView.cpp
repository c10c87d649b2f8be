#include "app/slideshow/QXCVMainLoopView.h"

#include "framework/core/IQXEventService.h"
#include "framework/core/QXUiThread.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

std::uint64_t PackSize(QXSize size) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(size.width)) << 32) |
           static_cast<std::uint32_t>(size.height);
}

// Frame threads of destroyed views that have not ended yet, in the whole
// process.
std::atomic<int> g_endingFrameThreads{0};

QXSize UnpackSize(std::uint64_t packed) {
    return QXSize{static_cast<int>(static_cast<std::uint32_t>(packed >> 32)),
                  static_cast<int>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu))};
}

// Views whose hold came back where the UI thread could not take it. Never
// freed at the process's end: a UI-only view must not end there either.
struct KeptViews {
    std::mutex mutex;
    std::vector<std::shared_ptr<QXCVMainLoopView>> views;
};

KeptViews& Kept() {
    static auto* kept = new KeptViews;
    return *kept;
}

// Hands a frame thread's hold on its view back to the UI thread.
class QXMSGCBReleaseView final : public IQXMessageCallback {
public:
    QXMSGCBReleaseView(std::shared_ptr<QXCVMainLoopView> view, std::shared_ptr<std::atomic<bool>> refused)
        : m_view(std::move(view), std::move(refused)) {}
    QXResult Invoke() override {
        m_view.Release();
        return QXResult::Ok;
    }

private:
    QXUiThreadViewReference m_view;
};

// Hands `view` back to the UI thread; false when the UI thread takes no
// more work (the hold is then kept aside).
bool HandBack(std::shared_ptr<QXCVMainLoopView> view, const std::shared_ptr<std::atomic<bool>>& refused) {
    auto message = std::make_shared<QXMSGCBReleaseView>(std::move(view), refused);
    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) == QXResult::Ok && messages)
        // Answers Ok whether or not the UI thread still takes work; a refusal
        // shows in `refused`.
        (void)messages->PostMessageCallback(std::move(message), false);
    message.reset(); // without a service the hold goes aside here
    return !refused->load();
}

} // namespace

struct QXCVMainLoopView::FrameThreadState {
    explicit FrameThreadState(std::shared_ptr<IQXFrameClock> frameClock) : clock(std::move(frameClock)) {}

    const std::shared_ptr<IQXFrameClock> clock;
    // Ends the frame loop: Destroy, the view's end, a refused hand-back.
    std::atomic<bool> stop{false};
    // A hold handed back to the UI thread was refused.
    const std::shared_ptr<std::atomic<bool>> refused = std::make_shared<std::atomic<bool>>(false);
    // Under `mutex`: whether Destroy ran while the thread had not finished
    // (the thread then hands the view's end to the UI thread and counts
    // itself out of g_endingFrameThreads), and whether it has finished.
    std::mutex mutex;
    bool destroyed = false;
    bool finished = false;
};

QXUiThreadViewReference::QXUiThreadViewReference(std::shared_ptr<QXCVMainLoopView> view,
                                                 std::shared_ptr<std::atomic<bool>> refused)
    : m_view(std::move(view)), m_refused(std::move(refused)) {}

QXUiThreadViewReference::~QXUiThreadViewReference() {
    if (!m_view)
        return;
    if (IsUiThread()) {
        m_view.reset();
        return;
    }
    if (m_refused)
        m_refused->store(true);
    auto& kept = Kept();
    std::lock_guard lock(kept.mutex);
    kept.views.push_back(std::move(m_view));
}

void QXUiThreadViewReference::Release() {
    AssertUiThread("QXUiThreadViewReference::Release");
    m_view.reset();
}

void QXUiThreadViewReference::ReleaseKeptViews() {
    AssertUiThread("QXUiThreadViewReference::ReleaseKeptViews");
    std::vector<std::shared_ptr<QXCVMainLoopView>> views;
    {
        auto& kept = Kept();
        std::lock_guard lock(kept.mutex);
        views.swap(kept.views);
    }
    for (const auto& view : views)
        if (view->m_keepUntilWindowGone)
            (void)view->DestroyPlatformView(); // the window goes either way
    views.clear();                             // outside the lock: a view's end joins its frame thread
}

QXCVMainLoopView::QXCVMainLoopView(std::shared_ptr<IQXFrameClock> clock)
    : m_state(std::make_shared<FrameThreadState>(clock ? std::move(clock)
                                                       : std::make_shared<QXMonotonicFrameClock>())) {}

QXCVMainLoopView::~QXCVMainLoopView() {
    m_state->stop.store(true);
    m_state->clock->Wake(); // a quiet frame thread sees the flag now
    if (!m_frameThread.joinable())
        return;
    // The thread holds no view now, so it is between steps: it sees the
    // flag or the expired pointer and ends without waiting on this thread.
    // Should the view still end on the thread itself, that cannot join.
    if (m_frameThread.get_id() == std::this_thread::get_id())
        m_frameThread.detach();
    else
        m_frameThread.join();
}

bool QXCVMainLoopView::IsStopRequested() const {
    return m_state->stop.load();
}

void QXCVMainLoopView::ChangeListeners(bool add) {
    std::shared_ptr<IQXEventService> events;
    if (GetEventService(events) != QXResult::Ok)
        return;
    auto self = shared_from_this();
    std::shared_ptr<IQXEvent> asView =
        std::static_pointer_cast<EQXView>(std::static_pointer_cast<QXCVMainLoopView>(self));
    std::shared_ptr<IQXEvent> asClient =
        std::static_pointer_cast<EQXApplicationClient>(std::static_pointer_cast<QXCVMainLoopView>(self));
    std::shared_ptr<IQXEvent> asApplication = std::dynamic_pointer_cast<EQXApplication>(self);
    for (const auto& [name, listener] : {std::pair{EQXView::kInterfaceName, asView},
                                         std::pair{EQXApplicationClient::kInterfaceName, asClient},
                                         std::pair{EQXApplication::kInterfaceName, asApplication}}) {
        if (!listener)
            continue;
        // Listener changes answer Ok or a refusal that leaves the list as it
        // was; either way there is nothing more to do here.
        if (add)
            (void)events->AddListener(name, listener);
        else
            (void)events->RemoveListener(name, listener);
    }
}

QXResult QXCVMainLoopView::Create(const std::wstring& viewName, QXViewCompletion completion) {
    ChangeListeners(true);
    return QXCanvasView::Create(viewName, std::move(completion));
}

QXResult QXCVMainLoopView::Destroy(QXViewCompletion completion) {
    if (!completion)
        return QXResult::NullArgument;
    // The first completion stands.
    if (m_destroyCalled)
        return QXResult::NotAvailable;
    m_destroyCalled = true;
    ChangeListeners(false);
    // Stored before the thread can see Destroy: a loop that ends always finds it.
    m_completion = std::move(completion);
    bool threadEnded = false;
    if (m_frameThread.joinable()) {
        std::lock_guard lock(m_state->mutex);
        threadEnded = m_state->finished;
        if (!threadEnded) {
            m_state->destroyed = true;
            ++g_endingFrameThreads;
            m_keepUntilWindowGone = std::static_pointer_cast<QXCVMainLoopView>(shared_from_this());
        }
    }
    m_state->stop.store(true);
    m_state->clock->Wake(); // a quiet frame thread sees the flag now
    // A thread that ended on its own (no UI thread to hand its steps to)
    // hands nothing over: the window goes here.
    if (threadEnded)
        (void)DestroyPlatformView(); // Destroy has begun either way
    return QXResult::Ok;
}

QXResult QXCVMainLoopView::OnViewCreated(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (view.get() != static_cast<IQXView*>(this) || m_frameThread.joinable())
        return QXResult::Ok;
    std::weak_ptr<QXCVMainLoopView> self = std::static_pointer_cast<QXCVMainLoopView>(shared_from_this());
    try {
        m_frameThread = std::thread(&QXCVMainLoopView::FrameThreadProc, std::move(self), m_state);
    } catch (const std::system_error&) {
        return QXResult::Failed;
    }
    return QXResult::Ok;
}

QXResult QXCVMainLoopView::OnViewDestroying(const std::shared_ptr<IQXView>& view) {
    return view ? QXResult::Ok : QXResult::NullArgument;
}

QXResult QXCVMainLoopView::OnClientLayoutChanged() {
    std::shared_ptr<IQXApplicationClient> client;
    QXSize size;
    if (GetApplicationClient(client) == QXResult::Ok && client->GetViewSize(size) != QXResult::Ok)
        size = QXSize{};
    SetViewSize(size);
    return QXResult::Ok;
}

QXSize QXCVMainLoopView::GetViewSize() const {
    return UnpackSize(m_viewSize.load());
}

void QXCVMainLoopView::SetViewSize(QXSize size) {
    if (m_viewSize.exchange(PackSize(size)) != PackSize(size))
        WakeFrameLoop();
}

void QXCVMainLoopView::WakeFrameLoop() {
    m_state->clock->Wake();
}

QXResult QXCVMainLoopView::DestroyPlatformView() {
    // Kept by Destroy until now; the caller still holds the view.
    const auto keep = std::move(m_keepUntilWindowGone);
    const auto& platform = PlatformView();
    if (!platform)
        return QXResult::NotAvailable;
    return platform->Destroy(m_completion);
}

void QXCVMainLoopView::FrameThreadProc(std::weak_ptr<QXCVMainLoopView> weak,
                                       std::shared_ptr<FrameThreadState> state) {
    // One step with the view held: false when there is no view or no UI
    // thread to hand it back to.
    const auto step = [&weak, &state](const auto& work) {
        std::shared_ptr<IQXMessageCallbackService> messages;
        if (state->refused->load() || GetMessageCallbackService(messages) != QXResult::Ok || !messages)
            return false;
        messages.reset(); // the hand-back looks it up again
        auto view = weak.lock();
        if (!view)
            return false;
        work(*view);
        return HandBack(std::move(view), state->refused);
    };
    // The results of the three steps are not used.
    if (step([](QXCVMainLoopView& view) { (void)view.OnMainLoopBegin(); })) {
        // Asked in the frame's own step, so a frame costs one hand-back.
        std::int64_t quietUntil = kFrameLoopNextFrame;
        RunFrameLoop(
            *state->clock, state->stop,
            [&](std::int64_t frameTimeMs) {
                quietUntil = kFrameLoopNextFrame;
                if (!step([frameTimeMs, &quietUntil](QXCVMainLoopView& view) {
                        (void)view.OnMainLoopFrame(frameTimeMs);
                        quietUntil = view.OnMainLoopQuietUntil();
                    }))
                    state->stop.store(true);
            },
            [&quietUntil] { return quietUntil; });
        (void)step([](QXCVMainLoopView& view) { (void)view.OnMainLoopEnd(); });
    }
    bool destroyed = false;
    {
        std::lock_guard lock(state->mutex);
        state->finished = true;
        destroyed = state->destroyed;
    }
    if (!destroyed)
        return;
    // Destroy keeps the view until its window has gone on the UI thread.
    auto message = std::make_shared<QXMSGCBViewDestroyed>(weak.lock(), state->refused);
    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) == QXResult::Ok && messages)
        // Answers Ok whether or not the UI thread still takes work.
        (void)messages->PostMessageCallback(std::move(message), false);
    messages.reset();
    message.reset();        // one the UI thread did not take keeps its view aside
    --g_endingFrameThreads; // the last thing this thread does with the program's state
}

bool QXCVMainLoopView::WaitForFrameThreads(std::chrono::milliseconds limit,
                                           const std::function<void()>& pump) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (g_endingFrameThreads.load() > 0) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QXUiThreadViewReference::ReleaseKeptViews();
    return true;
}

QXResult QXMSGCBViewDestroyed::Invoke() {
    const QXResult result = m_view.Get() ? m_view.Get()->DestroyPlatformView() : QXResult::NotAvailable;
    m_view.Release();
    return result;
}
