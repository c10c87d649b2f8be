#pragma once

#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/IQXThreadService.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The platform thread that runs one thread object, and the signal its body
// gives when it has finished, so that an owner can wait for it with a limit.
class QXWorkerThread {
public:
    QXWorkerThread() = default;
    ~QXWorkerThread();
    QXWorkerThread(const QXWorkerThread&) = delete;
    QXWorkerThread& operator=(const QXWorkerThread&) = delete;

    template <typename Body> void Start(Body&& body) { m_thread = std::thread(std::forward<Body>(body)); }
    // Called by the body as its last step.
    void MarkFinished();
    // Waits until the body has finished or the deadline has passed; then
    // joins it (true) or leaves it running detached (false).
    bool JoinUntil(std::chrono::steady_clock::time_point deadline);
    void Detach();

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_finishedChanged;
    bool m_finished = false;
};

// What the service and the end callbacks of its workers share: the running
// threads, and whether the service has begun to terminate. Workers hold it
// weakly, so a worker left running after the end finds nothing to report to.
struct QXThreadMap {
    std::mutex mutex;
    // Ordered by the thread object's address.
    std::map<std::shared_ptr<IQXThread>, std::shared_ptr<QXWorkerThread>> threads;
    bool terminating = false;
};

// Reports the end of a run on the UI thread: calls OnRunEnd and lets go of
// the worker. After the service has begun to terminate it reports nothing.
class QXMSGCBCCThreadEnd final : public IQXMessageCallback {
public:
    QXMSGCBCCThreadEnd(std::weak_ptr<QXThreadMap> threads, std::shared_ptr<IQXThread> thread,
                       std::uintptr_t result)
        : m_threads(std::move(threads)), m_thread(std::move(thread)), m_result(result) {}
    QXResult Invoke() override;

private:
    std::weak_ptr<QXThreadMap> m_threads;
    std::shared_ptr<IQXThread> m_thread;
    std::uintptr_t m_result;
};

// Runs each thread object on a worker of its own at background priority and
// keeps it until its end has been reported on the UI thread, or until
// Terminate. A thread object runs at most once at a time: starting one that
// is still listed is refused (NotAvailable), and so is any start once the
// service has begun to terminate.
//
// Terminate asks every worker to stop and waits for all of them together for
// at most `stopWait`; a worker still running then is left detached and named
// on stderr, so one body that ignores its stop request cannot hold up the end
// of the program. Such a worker may still use anything the process's static
// objects hold, so it is counted (WorkersLeftRunning), and the program then
// ends with _exit instead of running their destructors.
class QXThreadService final : public IQXThreadService {
public:
    static constexpr std::chrono::milliseconds kDefaultStopWait{5000};

    explicit QXThreadService(std::chrono::milliseconds stopWait = kDefaultStopWait);
    ~QXThreadService() override;

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;

    QXResult StartThread(std::shared_ptr<IQXThread> thread, void* parameter) override;

    // How many thread objects are listed (started and not yet ended).
    std::size_t GetThreadCount() const;

private:
    std::chrono::milliseconds m_stopWait;
    std::shared_ptr<QXThreadMap> m_map;
};

// How many workers the thread services of this process have left running
// detached at their Terminate. Any thread.
std::size_t WorkersLeftRunning();
