#include "framework/core/QXOutsideWaits.h"

#include <atomic>
#include <iterator>

namespace {

std::atomic<std::size_t>& ProcessSetAside() {
    static std::atomic<std::size_t> setAside{0};
    return setAside;
}

// Takes room for one more wait set aside in the process, when there is some.
bool TakeProcessRoom() {
    std::atomic<std::size_t>& setAside = ProcessSetAside();
    std::size_t now = setAside.load();
    while (now < kQXMostWaitsSetAside)
        if (setAside.compare_exchange_weak(now, now + 1))
            return true;
    return false;
}

void GiveProcessRoom() {
    ProcessSetAside().fetch_sub(1);
}

} // namespace

QXOutsideWaitLedger::QXOutsideWaitLedger(QXOutsideWaitBounds bounds) : m_bounds(bounds) {}

QXOutsideWaitLedger::~QXOutsideWaitLedger() {
    for (const auto& [number, record] : m_waits)
        if (record.setAside)
            GiveProcessRoom();
}

QXOutsideWaitLedger::Wait QXOutsideWaitLedger::Begin(const std::string& place, Clock::time_point now) {
    const Wait wait = ++m_last;
    const Places::iterator at = m_places.try_emplace(place).first;
    m_waits.emplace(wait, Record{at, now, false});
    ++at->second.counted;
    return wait;
}

void QXOutsideWaitLedger::End(Wait wait) {
    auto it = m_waits.find(wait);
    if (it == m_waits.end())
        return;
    Place& place = it->second.place->second;
    if (it->second.setAside) {
        --place.setAside;
        GiveProcessRoom();
    } else {
        --place.counted;
    }
    m_waits.erase(it);
    if (m_places.size() > kEmptyPlacesKept) {
        for (auto at = m_places.begin(); at != m_places.end();)
            at = at->second.counted == 0 && at->second.setAside == 0 ? m_places.erase(at) : std::next(at);
    }
}

void QXOutsideWaitLedger::SetAsideOverdue(Clock::time_point now) {
    for (auto& [number, record] : m_waits) {
        if (record.setAside)
            continue;
        if (now - record.began < m_bounds.grace)
            continue;
        Place& place = record.place->second;
        if (place.setAside >= m_bounds.mostSetAside || !TakeProcessRoom())
            continue;
        record.setAside = true;
        --place.counted;
        ++place.setAside;
    }
}

std::size_t QXOutsideWaitLedger::Counted(const std::string& place) const {
    auto it = m_places.find(place);
    return it == m_places.end() ? 0 : it->second.counted;
}

std::size_t QXOutsideWaitLedger::SetAside(const std::string& place) const {
    auto it = m_places.find(place);
    return it == m_places.end() ? 0 : it->second.setAside;
}

bool QXOutsideWaitLedger::IsUnderWay(Wait wait) const {
    return m_waits.count(wait) != 0;
}

bool QXOutsideWaitLedger::IsSetAside(Wait wait) const {
    auto it = m_waits.find(wait);
    return it != m_waits.end() && it->second.setAside;
}

bool QXOutsideWaitLedger::IsOverdue(Wait wait, Clock::time_point now) const {
    auto it = m_waits.find(wait);
    return it != m_waits.end() && now - it->second.began >= m_bounds.grace;
}

std::size_t OutsideWaitsSetAside() {
    return ProcessSetAside().load();
}
