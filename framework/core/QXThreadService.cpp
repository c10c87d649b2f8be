#include "framework/core/QXThreadService.h"

#include "framework/core/QXThreadPriority.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>
#include <vector>

namespace {

std::atomic<std::size_t> g_workersLeftRunning{0};

// The worker's body: run, then hand the end over to the UI thread and wait
// until it has been handled there. Once the service has begun to terminate
// nothing is handed over, so a worker that ends while Terminate waits for it
// never waits for the UI thread in turn.
void RunWorker(std::weak_ptr<QXThreadMap> weakMap, std::shared_ptr<IQXThread> thread, void* parameter,
               std::shared_ptr<QXWorkerThread> self) {
    LowerCurrentThreadPriority();

    std::uintptr_t result = 0;
    try {
        (void)thread->Run(parameter, result); // a body that fails simply ends
    } catch (const std::exception& e) {
        std::fprintf(stderr, "glimmerbox: a worker thread ended with an exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "glimmerbox: a worker thread ended with an exception\n");
    }

    std::shared_ptr<IQXMessageCallbackService> callbacks;
    std::shared_ptr<IQXMessageCallback> end;
    if (auto map = weakMap.lock()) {
        // Terminate sets the flag under the same lock, so no worker is still
        // between this check and its hand-over once Terminate has begun.
        std::lock_guard lock(map->mutex);
        if (!map->terminating && GetMessageCallbackService(callbacks) == QXResult::Ok) {
            try {
                end = std::make_shared<QXMSGCBCCThreadEnd>(weakMap, thread, result);
            } catch (const std::bad_alloc&) {
                // Not reported; the entry stays until Terminate.
            }
        }
    }
    // A refused hand-over leaves the entry for Terminate.
    if (end)
        (void)callbacks->PostMessageCallback(end, true);

    end.reset();
    callbacks.reset();
    thread.reset();
    self->MarkFinished();
}

} // namespace

QXWorkerThread::~QXWorkerThread() {
    // Never destroy a joinable thread: that would end the process.
    if (m_thread.joinable())
        m_thread.detach();
}

void QXWorkerThread::MarkFinished() {
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_finishedChanged.notify_all();
}

bool QXWorkerThread::JoinUntil(std::chrono::steady_clock::time_point deadline) {
    bool finished;
    {
        std::unique_lock lock(m_mutex);
        finished = m_finishedChanged.wait_until(lock, deadline, [this] { return m_finished; });
    }
    if (!finished) {
        Detach();
        return false;
    }
    // The body has returned; what is left of the thread ends at once.
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

void QXWorkerThread::Detach() {
    if (m_thread.joinable())
        m_thread.detach();
}

QXResult QXMSGCBCCThreadEnd::Invoke() {
    auto map = m_threads.lock();
    if (!map)
        return QXResult::Ok;
    {
        std::lock_guard lock(map->mutex);
        if (map->terminating)
            return QXResult::Ok;
    }
    (void)m_thread->OnRunEnd(m_result); // its answer is not looked at

    std::shared_ptr<QXWorkerThread> worker;
    {
        std::lock_guard lock(map->mutex);
        auto it = map->threads.find(m_thread);
        if (it == map->threads.end())
            return QXResult::Ok;
        worker = std::move(it->second);
        map->threads.erase(it);
    }
    // The body returns right after this callback; it finishes on its own.
    worker->Detach();
    return QXResult::Ok;
}

QXThreadService::QXThreadService(std::chrono::milliseconds stopWait)
    : m_stopWait(stopWait), m_map(std::make_shared<QXThreadMap>()) {}

QXThreadService::~QXThreadService() {
    (void)Terminate(); // always Ok
}

QXResult QXThreadService::GetName(std::wstring& name) {
    name = L"QXThreadService";
    return QXResult::Ok;
}

QXResult QXThreadService::StartThread(std::shared_ptr<IQXThread> thread, void* parameter) {
    if (!thread)
        return QXResult::NullArgument;
    std::lock_guard lock(m_map->mutex);
    if (m_map->terminating || m_map->threads.count(thread) != 0)
        return QXResult::NotAvailable;
    try {
        auto worker = std::make_shared<QXWorkerThread>();
        worker->Start([weakMap = std::weak_ptr<QXThreadMap>(m_map), thread, parameter, worker]() mutable {
            RunWorker(std::move(weakMap), std::move(thread), parameter, std::move(worker));
        });
        m_map->threads.emplace(std::move(thread), std::move(worker));
    } catch (const std::system_error&) {
        return QXResult::Failed;
    } catch (const std::bad_alloc&) {
        return QXResult::Failed;
    }
    return QXResult::Ok;
}

QXResult QXThreadService::Terminate() {
    std::vector<std::pair<std::shared_ptr<IQXThread>, std::shared_ptr<QXWorkerThread>>> running;
    {
        std::lock_guard lock(m_map->mutex);
        m_map->terminating = true;
        running.assign(m_map->threads.begin(), m_map->threads.end());
    }
    // Every worker is asked to stop; one that ignores it is detached below.
    for (const auto& entry : running)
        (void)entry.first->Stop();

    // One limit for all workers together, so that several stuck workers do
    // not add up their waits.
    const auto deadline = std::chrono::steady_clock::now() + m_stopWait;
    for (const auto& entry : running) {
        if (!entry.second->JoinUntil(deadline)) {
            ++g_workersLeftRunning;
            std::fprintf(stderr,
                         "glimmerbox: a worker thread did not stop within %lld ms of its stop request; "
                         "it is left running detached\n",
                         static_cast<long long>(m_stopWait.count()));
        }
        std::lock_guard lock(m_map->mutex);
        m_map->threads.erase(entry.first);
    }
    return QXResult::Ok;
}

std::size_t QXThreadService::GetThreadCount() const {
    std::lock_guard lock(m_map->mutex);
    return m_map->threads.size();
}

std::size_t WorkersLeftRunning() {
    return g_workersLeftRunning.load();
}
