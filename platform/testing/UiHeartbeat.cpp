/*
 * A repeating timeout measures the gaps between its own runs; it runs only when the main loop gets
 * control, so a blocked loop shows up as one long gap.
 */
#include "platform/testing/UiHeartbeat.h"

#include <glib.h>

#include <algorithm>

namespace platform::testing {

UiHeartbeat::UiHeartbeat(std::chrono::milliseconds interval) {
    m_source = g_timeout_add(static_cast<guint>(interval.count()), &UiHeartbeat::Beat, this);
}

UiHeartbeat::~UiHeartbeat() {
    // The timeout holds a bare pointer to this object and must not outlive it.
    g_source_remove(m_source);
}

UiHeartbeat::Clock::duration UiHeartbeat::Longest() const {
    return std::max(m_longest, Clock::now() - m_last);
}

int UiHeartbeat::Beat(void* data) {
    auto* self = static_cast<UiHeartbeat*>(data);
    const auto now = Clock::now();
    self->m_longest = std::max(self->m_longest, now - self->m_last);
    self->m_last = now;
    ++self->m_beats;
    return G_SOURCE_CONTINUE;
}

} // namespace platform::testing
