#pragma once

#include "framework/core/IQXThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// The base of the system's thread objects: the pause and stop flags, which
// any thread may set and the body reads between its steps.
//
// A body waits for a pause to end with WaitWhilePaused, which a stop request
// also ends, so stopping a paused worker never leaves it parked. Long blocking
// calls inside the body (a download) poll IsStopRequested to give up early.
class QXThread : public IQXThread {
public:
    QXResult Pause() override;
    QXResult Resume() override;
    QXResult Stop() override;

    bool IsPaused() const noexcept { return m_paused.load(); }
    // Safe to call from any thread, also from inside a blocking library call.
    bool IsStopRequested() const noexcept { return m_stopRequested.load(); }

    // Blocks while paused. True when the body may go on, false once a stop
    // was requested (before or during the pause).
    bool WaitWhilePaused();

protected:
    QXThread() = default;

private:
    void SetFlag(std::atomic<bool>& flag, bool value);

    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
};
