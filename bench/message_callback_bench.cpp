// Hand-back of work from workers to the UI thread: posts per second from 1
// and 5 workers, and the post-to-run latency, beside bare GLib doing the same
// in the same run. The bare form is an idle source attached from the worker,
// which is what g_main_context_invoke does from a thread that cannot own the
// context; g_main_context_invoke itself would run the work on the worker
// whenever the UI thread happens not to hold the context.

#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "platform/UiThread.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <atomic>
#include <chrono>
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
    service->Initialize();
    PostFromWorkers(state, [&](Counter& counter) {
        service->PostFunction(false, [&counter] {
            counter.ran.fetch_add(1, std::memory_order_relaxed);
            return 1;
        });
    });
    service->Terminate();
}

gboolean CountOnce(gpointer data) {
    static_cast<Counter*>(data)->ran.fetch_add(1, std::memory_order_relaxed);
    return G_SOURCE_REMOVE;
}

void BM_GLibIdleAdd(benchmark::State& state) {
    PostFromWorkers(state, [](Counter& counter) { g_idle_add(CountOnce, &counter); });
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
    service->Initialize();
    PostToRunLatency(state, [&](std::function<void()> work) {
        service->PostFunction(false, [work = std::move(work)] {
            work();
            return 1;
        });
    });
    service->Terminate();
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
BENCHMARK(BM_GLibIdleAdd)->Arg(1)->Arg(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageCallbackLatency)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLibIdleAddLatency)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
