/*
 * Keeps a count of entered work scopes and a halted flag under one mutex; the scope that brings
 * the count to zero wakes Halt.
 */
#include "app/album/QXCacheWorkerThread.h"

void QXCacheWorkerThread::Halt() {
    (void)Stop(); // always Ok
    std::unique_lock lock(m_workLock);
    // Set under the lock that WorkScope's constructor takes, so a scope is either counted before
    // the wait or refused.
    m_halted = true;
    m_workLeft.wait(lock, [this] { return m_working == 0; });
}

bool QXCacheWorkerThread::IsHalted() {
    std::lock_guard lock(m_workLock);
    return m_halted;
}

QXCacheWorkerThread::WorkScope::WorkScope(QXCacheWorkerThread& thread)
    : m_thread(thread), m_entered(false), m_abort([this] {
          if (!m_thread.IsWorkAbandoned())
              return false;
          m_abandoned = true;
          return true;
      }) {
    std::lock_guard lock(thread.m_workLock);
    if (!thread.m_halted) {
        ++thread.m_working;
        m_entered = true;
    }
}

QXCacheWorkerThread::WorkScope::~WorkScope() {
    if (!m_entered)
        return;
    std::lock_guard lock(m_thread.m_workLock);
    if (--m_thread.m_working == 0)
        m_thread.m_workLeft.notify_all();
}
