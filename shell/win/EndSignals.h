#pragma once

#include <functional>

class QXBoundedEnd;

// SIGTERM and SIGINT while the program runs. The handler itself tells the
// bounded end that an end is asked for, so its clock starts at the signal
// even when the UI thread is held up (waiting on a worker) and never gets
// to the main loop again; then it wakes the main loop, where `onSignal`
// runs on the UI thread. One at a time in the process, and `end` outlives
// it; UI thread.
class EndSignals {
public:
    EndSignals(QXBoundedEnd& end, std::function<void()> onSignal);
    // The handlers the process had before come back; a signal from then on
    // does what it did before.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    std::function<void()> m_onSignal;
    unsigned m_source = 0;
};
