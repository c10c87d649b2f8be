// Hand-back of work from workers to the UI thread: posts per second from 1
// and 5 workers, and the post-to-run latency, beside a plain batched queue
// doing the same on the same GLib main loop in the same run.
//
// The anchor is a mutex and a vector: a post appends under the lock and
// wakes the loop only when the vector was empty; the loop's source swaps the
// whole vector out in one step, runs it outside the lock and keeps the
// emptied vector for its capacity. Its items are bare pointers run by one
// function, so a steady stream allocates nothing: the least a hand-off to a
// GLib loop has to do. One idle source per item (what
// g_main_context_invoke does from a thread that cannot own the context) is
// kept beside it for the latency.
//
// Run with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
// and compare medians: the machine is shared.

#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "platform/UiThread.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kPostsPerWorker = 20000;

struct Counter {
    std::atomic<int> ran{0};
};

void RunLoopUntil(const std::atomic<int>& ran, int target) {
    GMainContext* context = g_main_context_default();
    while (ran.load(std::memory_order_relaxed) < target)
        g_main_context_iteration(context, TRUE);
}

template <typename Post> void PostFromWorkers(benchmark::State& state, Post post) {
    const int workers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Counter counter;
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([&] {
                for (int i = 0; i < kPostsPerWorker; ++i)
                    post(counter);
            });
        RunLoopUntil(counter.ran, workers * kPostsPerWorker);
        for (auto& t : threads)
            t.join();
    }
    state.SetItemsProcessed(state.iterations() * workers * kPostsPerWorker);
}

void BM_MessageCallbackPost(benchmark::State& state) {
    platform::SetUiThreadToCurrent();
    auto service = std::make_shared<QXWinMFCMessageCallbackService>();
    if (service->Initialize() != QXResult::Ok)
        return state.SkipWithError("the message-callback service did not start");
    PostFromWorkers(state, [&](Counter& counter) {
        (void)service->PostFunction(false, [&counter] { // refused only after Terminate
            counter.ran.fetch_add(1, std::memory_order_relaxed);
            return 1;
        });
    });
    (void)service->Terminate(); // always Ok
}

// A mutex and a vector of pointers, each run by `run` on the loop's thread.
class MutexVectorQueue {
public:
    explicit MutexVectorQueue(void (*run)(gpointer)) : m_run(run) {
        static GSourceFuncs funcs = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};
        m_source = g_source_new(&funcs, sizeof(Source));
        reinterpret_cast<Source*>(m_source)->self = this;
        g_source_attach(m_source, nullptr);
    }
    ~MutexVectorQueue() {
        g_source_destroy(m_source);
        g_source_unref(m_source);
    }
    MutexVectorQueue(const MutexVectorQueue&) = delete;
    MutexVectorQueue& operator=(const MutexVectorQueue&) = delete;

    void Push(gpointer item) {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            wake = m_queue.empty();
            m_queue.push_back(item);
            m_hasWork.store(true, std::memory_order_relaxed);
        }
        if (wake)
            g_main_context_wakeup(nullptr);
    }

private:
    struct Source {
        GSource base;
        MutexVectorQueue* self;
    };
    static gboolean Prepare(GSource* source, gint* timeout) {
        *timeout = -1;
        return Check(source);
    }
    static gboolean Check(GSource* source) {
        return reinterpret_cast<Source*>(source)->self->m_hasWork.load(std::memory_order_relaxed);
    }
    static gboolean Dispatch(GSource* source, GSourceFunc, gpointer) {
        MutexVectorQueue* self = reinterpret_cast<Source*>(source)->self;
        {
            std::lock_guard lock(self->m_mutex);
            self->m_batch.swap(self->m_queue);
            self->m_hasWork.store(false, std::memory_order_relaxed);
        }
        for (gpointer item : self->m_batch)
            self->m_run(item);
        self->m_batch.clear();
        return G_SOURCE_CONTINUE;
    }

    void (*m_run)(gpointer);
    GSource* m_source;
    std::mutex m_mutex;
    std::vector<gpointer> m_queue;      // under m_mutex
    std::atomic<bool> m_hasWork{false}; // the queue holds work; written under m_mutex
    std::vector<gpointer> m_batch;      // the loop thread's, emptied after each run
};

void BM_MutexVectorQueue(benchmark::State& state) {
    MutexVectorQueue queue(
        [](gpointer data) { static_cast<Counter*>(data)->ran.fetch_add(1, std::memory_order_relaxed); });
    PostFromWorkers(state, [&](Counter& counter) { queue.Push(&counter); });
}

// One worker posts, waits until its work ran, then posts the next.
template <typename Post> void PostToRunLatency(benchmark::State& state, Post post) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        std::atomic<int> ran{0};
        std::atomic<long long> totalNs{0};
        constexpr int kRounds = 2000;
        std::thread worker([&] {
            for (int i = 0; i < kRounds; ++i) {
                auto sent = Clock::now();
                post([&, sent] {
                    totalNs +=
                        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - sent).count();
                    ran.fetch_add(1);
                });
                while (ran.load() <= i)
                    std::this_thread::yield();
            }
        });
        RunLoopUntil(ran, kRounds);
        worker.join();
        state.counters["latency_us"] = static_cast<double>(totalNs.load()) / kRounds / 1000.0;
    }
}

void BM_MessageCallbackLatency(benchmark::State& state) {
    platform::SetUiThreadToCurrent();
    auto service = std::make_shared<QXWinMFCMessageCallbackService>();
    if (service->Initialize() != QXResult::Ok)
        return state.SkipWithError("the message-callback service did not start");
    PostToRunLatency(state, [&](std::function<void()> work) {
        (void)service->PostFunction(false, [work = std::move(work)] { // refused only after Terminate
            work();
            return 1;
        });
    });
    (void)service->Terminate(); // always Ok
}

void RunAndDelete(gpointer data) {
    auto* work = static_cast<std::function<void()>*>(data);
    (*work)();
    delete work;
}

void BM_MutexVectorQueueLatency(benchmark::State& state) {
    MutexVectorQueue queue(RunAndDelete);
    PostToRunLatency(
        state, [&](std::function<void()> work) { queue.Push(new std::function<void()>(std::move(work))); });
}

void BM_GLibIdleAddLatency(benchmark::State& state) {
    PostToRunLatency(state, [](std::function<void()> work) {
        auto* heap = new std::function<void()>(std::move(work));
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    });
}

} // namespace

BENCHMARK(BM_MessageCallbackPost)->Arg(1)->Arg(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutexVectorQueue)->Arg(1)->Arg(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageCallbackLatency)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutexVectorQueueLatency)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLibIdleAddLatency)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
