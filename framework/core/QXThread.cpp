#include "framework/core/QXThread.h"

void QXThread::SetFlag(std::atomic<bool>& flag, bool value) {
    {
        // Written under the mutex so that a body between its check and its
        // wait cannot miss the change.
        std::lock_guard lock(m_wakeMutex);
        flag.store(value);
    }
    m_wake.notify_all();
}

QXResult QXThread::Pause() {
    SetFlag(m_paused, true);
    return QXResult::Ok;
}

QXResult QXThread::Resume() {
    SetFlag(m_paused, false);
    return QXResult::Ok;
}

QXResult QXThread::Stop() {
    SetFlag(m_stopRequested, true);
    return QXResult::Ok;
}

bool QXThread::WaitWhilePaused() {
    std::unique_lock lock(m_wakeMutex);
    m_wake.wait(lock, [this] { return !m_paused.load() || m_stopRequested.load(); });
    return !m_stopRequested.load();
}
