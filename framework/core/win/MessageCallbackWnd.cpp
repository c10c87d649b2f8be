#include "framework/core/win/MessageCallbackWnd.h"

MessageCallbackWnd::MessageCallbackWnd() = default;

MessageCallbackWnd::~MessageCallbackWnd() {
    Destroy();
}

bool MessageCallbackWnd::Deliver(unsigned message, Payload payload, bool wait) {
    // The message carries the payload's alternative alone, which keeps it
    // small enough to be queued without allocating.
    return std::visit(
        [&](auto&& value) {
            auto run = [this, message, value = std::move(value)]() mutable {
                Payload held = std::move(value);
                OnMessage(message, held);
            };
            static_assert(sizeof(run) <= platform::Task::kInlineSize,
                          "a message is queued without allocating");
            return wait ? m_window.Send(std::move(run)) : m_window.Post(std::move(run));
        },
        std::move(payload));
}

template <typename Map, typename Item>
platform::MessageWindow::TimerId MessageCallbackWnd::Schedule(std::recursive_mutex& lock, Map& map, Item item,
                                                              int delayMs) {
    std::lock_guard guard(lock);
    auto id = m_window.SetTimer(delayMs, [this](platform::MessageWindow::TimerId fired) {
        Payload payload = fired;
        OnMessage(kMessageRunDelayed, payload);
    });
    if (id != 0)
        map.try_emplace(id, std::move(item));
    return id;
}

platform::MessageWindow::TimerId
MessageCallbackWnd::ScheduleCallback(std::shared_ptr<IQXMessageCallback> callback, int delayMs) {
    return Schedule(m_callbackLock, m_delayedCallbacks, std::move(callback), delayMs);
}

platform::MessageWindow::TimerId MessageCallbackWnd::ScheduleFunction(QXMessageFunction function,
                                                                      int delayMs) {
    return Schedule(m_functionLock, m_delayedFunctions, std::move(function), delayMs);
}

int MessageCallbackWnd::OnMessage(unsigned message, Payload& payload) {
    switch (message) {
    case kMessageRunCallback: {
        auto* callback = std::get_if<std::shared_ptr<IQXMessageCallback>>(&payload);
        if (!callback || !*callback)
            return 0;
        (void)(*callback)->Invoke(); // the work's answer is not looked at
        return 1;
    }
    case kMessageRunFunction: {
        auto* function = std::get_if<QXMessageFunction>(&payload);
        if (!function || !*function)
            return 0;
        (*function)();
        return 1;
    }
    case kMessageRunDelayed: {
        auto* id = std::get_if<platform::MessageWindow::TimerId>(&payload);
        if (!id)
            return 0;
        return OnRunDelayed(*id);
    }
    default:
        return 0;
    }
}

namespace {

// Takes the item filed under `id` out of `map`; false when there is none.
template <typename Map, typename Item>
bool TakeDelayed(std::recursive_mutex& lock, Map& map, platform::MessageWindow::TimerId id, Item& item) {
    std::lock_guard guard(lock);
    auto it = map.find(id);
    if (it == map.end())
        return false;
    item = std::move(it->second);
    map.erase(it);
    return true;
}

} // namespace

int MessageCallbackWnd::OnRunDelayed(platform::MessageWindow::TimerId id) {
    m_window.KillTimer(id);
    // The item runs with no lock held: it may wait for a worker that is
    // itself filing delayed work.
    std::shared_ptr<IQXMessageCallback> callback;
    if (TakeDelayed(m_callbackLock, m_delayedCallbacks, id, callback)) {
        if (callback)
            (void)callback->Invoke(); // the work's answer is not looked at
        return 1;
    }
    QXMessageFunction function;
    if (TakeDelayed(m_functionLock, m_delayedFunctions, id, function) && function)
        function();
    return 1;
}

void MessageCallbackWnd::DropDelayed() {
    {
        std::lock_guard lock(m_callbackLock);
        for (const auto& entry : m_delayedCallbacks)
            m_window.KillTimer(entry.first);
        m_delayedCallbacks.clear();
    }
    std::lock_guard lock(m_functionLock);
    for (const auto& entry : m_delayedFunctions)
        m_window.KillTimer(entry.first);
    m_delayedFunctions.clear();
}

void MessageCallbackWnd::DispatchPending() {
    m_window.DispatchPending();
    DropDelayed();
}

void MessageCallbackWnd::Destroy() {
    if (m_window.IsClosed())
        return;
    // Requests are refused before the queue is run for the last time, so
    // one accepted in between cannot be dropped.
    m_window.RunAcceptedAndClose();
    DropDelayed();
}

std::size_t MessageCallbackWnd::DelayedCount() {
    std::lock_guard callbacks(m_callbackLock);
    std::lock_guard functions(m_functionLock);
    return m_delayedCallbacks.size() + m_delayedFunctions.size();
}
