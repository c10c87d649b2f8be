#include "framework/core/QXOutsideWaits.h"

#include <atomic>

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
    m_waits.emplace(wait, Record{place, now, false});
    ++m_places[place].counted;
    return wait;
}

void QXOutsideWaitLedger::End(Wait wait) {
    auto it = m_waits.find(wait);
    if (it == m_waits.end())
        return;
    auto place = m_places.find(it->second.place);
    if (it->second.setAside) {
        --place->second.setAside;
        GiveProcessRoom();
    } else {
        --place->second.counted;
    }
    if (place->second.counted == 0 && place->second.setAside == 0)
        m_places.erase(place);
    m_waits.erase(it);
}

void QXOutsideWaitLedger::SetAsideOverdue(Clock::time_point now) {
    for (auto& [number, record] : m_waits) {
        if (record.setAside)
            continue;
        if (now - record.began < m_bounds.grace)
            continue;
        Place& place = m_places[record.place];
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
