#include "shell/win/EndSignals.h"

#include "framework/core/QXBoundedEnd.h"
#include "framework/core/QXEndSignalWaiter.h"
#include "framework/core/QXUiThread.h"

#include <glib-unix.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <system_error>

#include <pthread.h>

#include <unistd.h>

namespace {

// What the handler reaches: lock-free atomics only.
std::atomic<QXBoundedEnd*> g_end{nullptr};
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<QXBoundedEnd*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kQXEndSignals)];
sigset_t g_previousMask;

// On the waiter's thread, or in the handler: only async-signal-safe calls,
// the bounded end's request (atomics and sem_post) and one write to the
// pipe (a full pipe has woken the loop already).
void TakeEndSignal() noexcept {
    const int saved = errno;
    if (QXBoundedEnd* end = g_end.load())
        end->RequestEnd();
    if (const int fd = g_wakeFd.load(); fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

extern "C" void OnEndSignal(int) {
    TakeEndSignal();
}

gboolean OnWake(gint fd, GIOCondition, gpointer self) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    const auto& onSignal = *static_cast<std::function<void()>*>(self);
    if (onSignal)
        onSignal();
    return G_SOURCE_CONTINUE;
}

// The pipe is made once and never closed: a handler that runs on another
// thread while an EndSignals goes may still write to it, and a closed
// descriptor's number may by then be another file's. False when there is
// none: a signal still starts the end's clock, and the bounded end ends the
// program once its limit has passed.
bool OpenWakePipe() {
    if (g_pipe[0] >= 0)
        return true;
    GError* error = nullptr;
    if (g_unix_open_pipe(g_pipe, FD_CLOEXEC, &error) && g_unix_set_fd_nonblocking(g_pipe[0], TRUE, nullptr) &&
        g_unix_set_fd_nonblocking(g_pipe[1], TRUE, nullptr))
        return true;
    std::fprintf(stderr, "glimmerbox: no pipe for the end signals: %s\n", error ? error->message : "?");
    g_clear_error(&error);
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    return false;
}

} // namespace

EndSignals::EndSignals(QXBoundedEnd& end, std::function<void()> onSignal) : m_onSignal(std::move(onSignal)) {
    DebugAssertUiThread("EndSignals");
    if (OpenWakePipe()) {
        // What a signal wrote after the last such object went is old news.
        char bytes[64];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        m_source = g_unix_fd_add(g_pipe[0], G_IO_IN, OnWake, &m_onSignal);
        g_wakeFd.store(g_pipe[1]);
    }
    g_end.store(&end);
    // Only for a thread that does not block the signals; every other leaves
    // them to the waiter. Every other signal waits while the handler runs;
    // calls it interrupts go on.
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kQXEndSignals); ++i)
        sigaction(kQXEndSignals[i], &action, &g_previous[i]);
    pthread_sigmask(SIG_SETMASK, nullptr, &g_previousMask);
    try {
        m_waiter = std::make_unique<QXEndSignalWaiter>([](int) { TakeEndSignal(); });
    } catch (const std::system_error& error) {
        // The handler takes them, on whichever thread the kernel picks.
        std::fprintf(stderr, "glimmerbox: no thread for the end signals: %s\n", error.what());
        pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
    }
}

EndSignals::~EndSignals() {
    DebugAssertUiThread("~EndSignals");
    m_waiter.reset();
    for (std::size_t i = 0; i < std::size(kQXEndSignals); ++i)
        sigaction(kQXEndSignals[i], &g_previous[i], nullptr);
    g_end.store(nullptr);
    g_wakeFd.store(-1);
    pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
    if (m_source)
        g_source_remove(m_source);
}
