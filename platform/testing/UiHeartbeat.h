#pragma once

#include <chrono>

namespace platform::testing {

// A timer on the UI thread's main loop that notes the longest time between
// two of its runs: how long the UI thread was kept from its loop while it
// lives.
class UiHeartbeat {
public:
    using Clock = std::chrono::steady_clock;

    explicit UiHeartbeat(std::chrono::milliseconds interval = std::chrono::milliseconds(20));
    ~UiHeartbeat();
    UiHeartbeat(const UiHeartbeat&) = delete;
    UiHeartbeat& operator=(const UiHeartbeat&) = delete;

    // The longest gap so far, the one still open included.
    Clock::duration Longest() const;
    // How many times it has run.
    int Beats() const { return m_beats; }

private:
    static int Beat(void* data);

    unsigned m_source = 0;
    Clock::time_point m_last = Clock::now();
    Clock::duration m_longest{};
    int m_beats = 0;
};

} // namespace platform::testing
