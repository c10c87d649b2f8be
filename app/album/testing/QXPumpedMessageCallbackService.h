#pragma once

#include "framework/core/IQXMessageCallbackService.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A message-callback service for tests whose "UI thread" is the thread that
// made it and runs only when the test pumps. Work sent from that thread
// with wait runs inside the call; everything else queues, and a worker that
// waits blocks until the test has pumped its work. Delayed work is kept
// apart with its delay and runs only when the test asks for it.
class QXPumpedMessageCallbackService : public IQXMessageCallbackService {
public:
    QXPumpedMessageCallbackService() : m_uiThread(std::this_thread::get_id()) {}

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"QXPumpedMessageCallbackService";
        return QXResult::Ok;
    }

    QXResult PostMessageCallback(std::shared_ptr<IQXMessageCallback> callback, bool wait) override {
        return PostFunction(wait, [callback]() { return static_cast<int>(callback->Invoke()); });
    }
    QXResult PostFunction(bool wait, QXMessageFunction function) override {
        if (wait && std::this_thread::get_id() == m_uiThread) {
            (void)function(); // the work's result never reaches the caller
            return QXResult::Ok;
        }
        std::unique_lock lock(m_mutex);
        auto done = std::make_shared<bool>(false);
        m_queue.push_back({std::move(function), done});
        m_changed.notify_all();
        if (wait)
            m_changed.wait(lock, [&] { return *done; });
        return QXResult::Ok;
    }
    QXResult PostMessageCallbackAfter(std::shared_ptr<IQXMessageCallback> callback, int delayMs) override {
        return PostFunctionAfter(delayMs, [callback]() { return static_cast<int>(callback->Invoke()); });
    }
    QXResult PostFunctionAfter(int delayMs, QXMessageFunction function) override {
        std::lock_guard lock(m_mutex);
        m_delayed.push_back({delayMs, std::move(function)});
        m_changed.notify_all();
        return m_delayedAnswer;
    }
    QXResult DispatchPendingMessages() override {
        (void)Pump();
        return QXResult::Ok;
    }

    // Runs the queued work (not the delayed) on the calling thread, also what
    // it queues meanwhile; gives how many ran.
    int Pump() {
        int ran = 0;
        for (;;) {
            Entry entry;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty())
                    return ran;
                entry = std::move(m_queue.front());
                m_queue.pop_front();
            }
            (void)entry.function(); // its result is not looked at
            ++ran;
            std::lock_guard lock(m_mutex);
            *entry.done = true;
            m_changed.notify_all();
        }
    }
    // Pumps until `condition` holds, waiting for work to arrive in between;
    // false when it does not hold within `limit` (generous: never a speed test).
    bool PumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = std::chrono::minutes(2)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            (void)Pump();
            if (condition())
                return true;
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_until(lock, deadline, [&] { return !m_queue.empty(); }) && !condition())
                return false;
        }
    }
    // The delays of the delayed work waiting, in posting order.
    std::vector<int> GetDelays() {
        std::lock_guard lock(m_mutex);
        std::vector<int> delays;
        for (const auto& entry : m_delayed)
            delays.push_back(entry.first);
        return delays;
    }
    // Runs the delayed work waiting now (as if its time had come); gives
    // how many ran.
    int RunDelayed() {
        std::vector<std::pair<int, QXMessageFunction>> due;
        {
            std::lock_guard lock(m_mutex);
            due.swap(m_delayed);
        }
        for (auto& entry : due)
            (void)entry.second(); // its result is not looked at
        return static_cast<int>(due.size());
    }
    // What PostFunctionAfter answers (a failing post for tests).
    void SetDelayedAnswer(QXResult answer) { m_delayedAnswer = answer; }

private:
    struct Entry {
        QXMessageFunction function;
        std::shared_ptr<bool> done;
    };
    std::thread::id m_uiThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Entry> m_queue;
    std::vector<std::pair<int, QXMessageFunction>> m_delayed;
    QXResult m_delayedAnswer = QXResult::Ok;
};
