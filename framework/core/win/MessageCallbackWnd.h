#pragma once

#include "framework/core/IQXMessageCallbackService.h"
#include "platform/MessageWindow.h"

#include <map>
#include <mutex>
#include <variant>

// Message numbers of the callback window.
inline constexpr unsigned kMessageRunCallback = 1124; // a callback object
inline constexpr unsigned kMessageRunFunction = 1125; // a function object
inline constexpr unsigned kMessageRunDelayed = 1126;  // a one-shot delayed item, by timer id

// The hidden window of the message-callback service: turns each request into
// one of the three messages and runs it on the UI thread.
class MessageCallbackWnd {
public:
    using Payload = std::variant<std::shared_ptr<IQXMessageCallback>, QXMessageFunction,
                                 platform::MessageWindow::TimerId>;

    MessageCallbackWnd();
    ~MessageCallbackWnd();

    // Sends (wait) or posts one message. False when the window is closed and
    // the message was dropped.
    bool Deliver(unsigned message, Payload payload, bool wait);

    // Files delayed work under a new one-shot timer. The timer id, 0 when the
    // window is closed.
    platform::MessageWindow::TimerId ScheduleCallback(std::shared_ptr<IQXMessageCallback> callback,
                                                      int delayMs);
    platform::MessageWindow::TimerId ScheduleFunction(QXMessageFunction function, int delayMs);

    // Runs what is queued, then drops every delayed item and its timer.
    void DispatchPending();
    // Refuses new requests, runs every one accepted before, drops delayed
    // work, and refuses everything after.
    void Destroy();

    // The window procedure: 1 when the message was handled.
    int OnMessage(unsigned message, Payload& payload);

    std::size_t DelayedCount();

private:
    template <typename Map, typename Item>
    platform::MessageWindow::TimerId Schedule(std::recursive_mutex& lock, Map& map, Item item, int delayMs);
    int OnRunDelayed(platform::MessageWindow::TimerId id);
    void DropDelayed();

    platform::MessageWindow m_window;
    std::recursive_mutex m_callbackLock;
    std::map<platform::MessageWindow::TimerId, std::shared_ptr<IQXMessageCallback>> m_delayedCallbacks;
    std::recursive_mutex m_functionLock;
    std::map<platform::MessageWindow::TimerId, QXMessageFunction> m_delayedFunctions;
};
