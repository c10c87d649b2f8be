#pragma once

#include <functional>
#include <thread>

#include <signal.h>

// SIGTERM, SIGINT and SIGHUP (a closed terminal, the session's end) taken
// by one thread that does nothing but wait for them. Every other thread of
// the program blocks them from the start (BlockEndSignals, before any
// library's initialiser runs and so before any thread is made: every
// thread made later has them blocked too): the kernel then hands them to no
// thread that may be in a wait only a fatal signal ends (a read from a
// share whose server has gone, a vfork), where a handler would never run.
// They wait in the process's pending set, also one that came before this
// object was made, until this object's thread reads them through a
// signalfd, and `taken` runs there with the signal's number, once per
// signal. What `taken` does must not wait on any other thread.
//
// One at a time in the process (the signals go to whichever reads first).
// A program started with posix_spawn begins with the mask of the thread
// that started it: the program gives its children them unblocked
// (shell/win/ChildSignalMask.h).
class QXEndSignalWaiter {
public:
    // Starts the thread; throws std::system_error when it cannot.
    explicit QXEndSignalWaiter(std::function<void(int signal)> taken);
    // Ends the thread; a signal not taken by then stays pending.
    ~QXEndSignalWaiter();
    QXEndSignalWaiter(const QXEndSignalWaiter&) = delete;
    QXEndSignalWaiter& operator=(const QXEndSignalWaiter&) = delete;

private:
    void Wait();

    std::function<void(int)> m_taken;
    int m_signals = -1; // the signalfd
    int m_stop = -1;    // an eventfd, written once by the destructor
    std::thread m_thread;
};

// The name of the waiting thread, as the kernel shows it.
inline constexpr const char* kQXEndSignalThreadName = "end signals";

// Blocks the end signals in the calling thread, and so in every thread it
// makes from now on. The program calls it before any library's initialiser
// runs (shell/win/main/main.cpp).
void BlockEndSignals() noexcept;

// The end signals: SIGTERM, SIGINT and SIGHUP.
inline constexpr int kQXEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The end signals' set.
void EndSignalSet(sigset_t& set) noexcept;
