#pragma once

#include "app/pages/QXTileScriptThrottle.h"
#include "framework/core/QXSystemQueries.h"

#include <cstdint>
#include <functional>
#include <optional>

// Whether the album page has the memory for another script: at least
// kScriptBytes available to programs. The available memory is read at most
// once every kRefreshMs; in between the last answer stands, so a page that
// runs scripts in quick succession does not read /proc for each. The probe
// and the clock are parameters for tests.
class QXScriptMemoryGuard {
public:
    static constexpr std::uint64_t kScriptBytes = 52428800; // 50 MiB
    static constexpr std::uint64_t kRefreshMs = 250;
    // Sets the available memory in bytes; false when it cannot be read,
    // which is never enough.
    using Probe = std::function<bool(std::uint64_t& bytes)>;
    using Clock = QXTileScriptThrottle::Clock;

    explicit QXScriptMemoryGuard(Probe probe = &GetAvailableMemory,
                                 Clock clock = &QXTileScriptThrottle::SteadyMilliseconds)
        : m_probe(std::move(probe)), m_clock(std::move(clock)) {}

    bool HasMemory() {
        const std::uint64_t now = m_clock();
        if (!m_readAt || now - *m_readAt >= kRefreshMs) {
            std::uint64_t available = 0;
            m_enough = m_probe(available) && available >= kScriptBytes;
            m_readAt = now;
        }
        return m_enough;
    }

private:
    Probe m_probe;
    Clock m_clock;
    std::optional<std::uint64_t> m_readAt;
    bool m_enough = false;
};
