#include "framework/core/QXEndSignalWaiter.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

void EndSignalSet(sigset_t& set) noexcept {
    sigemptyset(&set);
    for (int signal : kQXEndSignals)
        sigaddset(&set, signal);
}

void BlockEndSignals() noexcept {
    sigset_t set;
    EndSignalSet(set);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QXEndSignalWaiter::QXEndSignalWaiter(std::function<void(int signal)> taken) : m_taken(std::move(taken)) {
    // Blocked here too (a test's thread, which no main blocked them in), so
    // that this thread and the one it makes leave them to the signalfd.
    BlockEndSignals();
    sigset_t set;
    EndSignalSet(set);
    m_signals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    m_stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const auto fail = [&](int error, const char* what) {
        for (int* fd : {&m_signals, &m_stop}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        throw std::system_error(error, std::generic_category(), what);
    };
    if (m_signals < 0 || m_stop < 0)
        fail(errno, "signalfd");
    // The waiting thread blocks every signal: nothing it does is cut into
    // by a handler.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        m_thread = std::thread([this] { Wait(); });
    } catch (const std::system_error& error) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        fail(error.code().value(), "the end signals' thread");
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

QXEndSignalWaiter::~QXEndSignalWaiter() {
    const std::uint64_t one = 1;
    (void)!::write(m_stop, &one, sizeof one);
    m_thread.join();
    ::close(m_signals);
    ::close(m_stop);
}

void QXEndSignalWaiter::Wait() {
    pthread_setname_np(pthread_self(), kQXEndSignalThreadName);
    for (;;) {
        pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_stop, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return; // cannot happen with two valid descriptors
        }
        if (fds[1].revents)
            return;
        signalfd_siginfo taken;
        while (::read(m_signals, &taken, sizeof taken) == ssize_t(sizeof taken))
            m_taken(int(taken.ssi_signo));
    }
}
