#pragma once

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXThread.h"

#include <condition_variable>
#include <mutex>

// A loader thread that writes into an account's photo cache. Its work on the
// cache (making folders, downloading, writing files) runs inside
// WorkScopes; Halt stops the thread and waits until no work is inside one,
// and none enters afterwards. A transfer inside a scope ends as soon as the
// thread is halted, so Halt waits only for the local file work in progress.
// Once Halt returns, the thread writes nothing more into the cache, which
// may then be deleted. A work scope must not wait for the UI thread (Halt
// runs there): hand results over outside it. Work inside a scope is also
// given up (transfers end, decodes stop, a wait for the decode budget ends)
// once IsWorkAbandoned answers true.
class QXCacheWorkerThread : public QXThread {
public:
    void Halt();
    bool IsHalted();

    class WorkScope {
    public:
        explicit WorkScope(QXCacheWorkerThread& thread);
        ~WorkScope();
        WorkScope(const WorkScope&) = delete;
        WorkScope& operator=(const WorkScope&) = delete;
        // False when the thread is halted: the work must not be done.
        explicit operator bool() const { return m_entered; }
        // Whether the work inside was told to give up (IsWorkAbandoned
        // answered true when asked).
        bool WasAbandoned() const { return m_abandoned; }

    private:
        QXCacheWorkerThread& m_thread;
        bool m_entered;
        bool m_abandoned = false;
        QXAbortScope m_abort;
    };

protected:
    QXCacheWorkerThread() = default;

    // Whether the work in progress should be given up: once a stop was
    // requested. Any thread.
    virtual bool IsWorkAbandoned() { return IsStopRequested(); }

private:
    std::mutex m_workLock;
    std::condition_variable m_workLeft;
    int m_working = 0;
    bool m_halted = false;
};
