#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// Spaces the album page's scripts of new tiles: a script may run when none
// ran yet or the last one started at least kSpacingMs ago. Elapsed time is
// measured on a 64-bit monotonic millisecond clock, so it neither wraps nor
// jumps with the wall clock. The clock is a parameter for tests.
class QXTileScriptThrottle {
public:
    static constexpr std::uint64_t kSpacingMs = 130;
    using Clock = std::function<std::uint64_t()>;

    // The steady clock in milliseconds.
    static std::uint64_t SteadyMilliseconds() {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }

    explicit QXTileScriptThrottle(Clock clock = &SteadyMilliseconds) : m_clock(std::move(clock)) {}

    // True when a script may run now.
    bool CanStart() const { return !m_lastStart || m_clock() - *m_lastStart >= kSpacingMs; }
    // Notes that a script starts now.
    void Start() { m_lastStart = m_clock(); }
    // True (and the start is noted) when a script may run now.
    bool TryStart() {
        if (!CanStart())
            return false;
        Start();
        return true;
    }

private:
    Clock m_clock;
    std::optional<std::uint64_t> m_lastStart;
};
