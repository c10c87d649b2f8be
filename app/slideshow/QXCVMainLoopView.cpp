#include "app/slideshow/QXCVMainLoopView.h"

#include "framework/core/IQXEventService.h"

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

} // namespace

QXCVMainLoopView::QXCVMainLoopView(std::shared_ptr<IQXFrameClock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<QXMonotonicFrameClock>()) {}

QXCVMainLoopView::~QXCVMainLoopView() {
    if (!m_frameThread.joinable())
        return;
    // Released on its own frame thread (the body held the last pointer): the
    // thread is ending anyway and cannot join itself.
    if (m_frameThread.get_id() == std::this_thread::get_id())
        m_frameThread.detach();
    else
        m_frameThread.join();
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
    // The frame thread may already be reading the first completion.
    if (m_stop.load())
        return QXResult::NotAvailable;
    ChangeListeners(false);
    // Stored before the flag: a loop that ends always finds it.
    m_completion = std::move(completion);
    if (m_frameThread.joinable()) {
        ++g_endingFrameThreads;
        m_countedEnding = true;
    }
    m_stop.store(true);
    m_clock->Wake(); // a quiet frame thread sees the flag now
    return QXResult::Ok;
}

QXResult QXCVMainLoopView::OnViewCreated(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (view.get() != static_cast<IQXView*>(this) || m_frameThread.joinable())
        return QXResult::Ok;
    auto self = std::static_pointer_cast<QXCVMainLoopView>(shared_from_this());
    try {
        m_frameThread = std::thread(&QXCVMainLoopView::FrameThreadProc, std::move(self));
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
    m_clock->Wake();
}

QXResult QXCVMainLoopView::DestroyPlatformView() {
    const auto& platform = PlatformView();
    if (!platform)
        return QXResult::NotAvailable;
    return platform->Destroy(m_completion);
}

void QXCVMainLoopView::FrameThreadProc(std::shared_ptr<QXCVMainLoopView> view) {
    (void)view->OnMainLoopBegin(); // results of the three steps are not used
    RunFrameLoop(
        *view->m_clock, view->m_stop,
        [&view](std::int64_t frameTimeMs) { (void)view->OnMainLoopFrame(frameTimeMs); },
        [&view] { return view->OnMainLoopQuietUntil(); });
    (void)view->OnMainLoopEnd();
    if (view->m_completion) {
        std::shared_ptr<IQXMessageCallbackService> messages;
        if (GetMessageCallbackService(messages) == QXResult::Ok)
            // Posting answers Ok whether or not the UI thread still runs work.
            (void)messages->PostMessageCallback(std::make_shared<QXMSGCBViewDestroyed>(view), false);
    }
    const bool counted = view->m_countedEnding; // set before the flag that ended the loop
    view.reset();
    if (counted)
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
    return true;
}

QXResult QXMSGCBViewDestroyed::Invoke() {
    return m_view ? m_view->DestroyPlatformView() : QXResult::NotAvailable;
}
