/*
 * Holds one thread id in an atomic that any thread may compare with its own. The default id
 * matches no running thread, so IsUiThread is false before SetUiThreadToCurrent and after
 * ForgetUiThread.
 */
#include "framework/core/QXUiThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
std::atomic<std::thread::id> g_uiThread{};
}

void SetUiThreadToCurrent() {
    g_uiThread.store(std::this_thread::get_id());
}

void ForgetUiThread() {
    g_uiThread.store(std::thread::id{});
}

bool IsUiThread() {
    return g_uiThread.load() == std::this_thread::get_id();
}

void AssertUiThread(const char* where) {
    if (!IsUiThread()) {
        std::fprintf(stderr, "glimmerbox: %s called off the UI thread\n", where);
        std::abort();
    }
}
