#pragma once

#include <functional>
#include <memory>

class QXBoundedEnd;
class QXEndSignalWaiter;

// SIGTERM, SIGINT and SIGHUP while the program runs. They are blocked in
// every thread from the start (BlockEndSignals, before the libraries'
// initialisers; shell/win/main/main.cpp) and taken by a thread of
// their own (QXEndSignalWaiter), which tells the bounded end that an end is
// asked for, so its clock starts at the signal whatever the UI thread does
// (waiting on a worker, or in a read that only a fatal signal ends); then it
// wakes the main loop, where `onSignal` runs on the UI thread. A thread that
// does not block them (one a library made before main) takes them in a
// handler that does the same. One at a time in the process, and `end`
// outlives it; UI thread.
class EndSignals {
public:
    EndSignals(QXBoundedEnd& end, std::function<void()> onSignal);
    // The handlers the process had before come back, and the UI thread's
    // mask is what it was before: a signal from then on does what it did
    // before.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    std::function<void()> m_onSignal;
    unsigned m_source = 0;
    std::unique_ptr<QXEndSignalWaiter> m_waiter;
};
