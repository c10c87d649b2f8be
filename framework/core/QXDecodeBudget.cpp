/*
 * One mutex guards the queue of turn numbers and the byte counts. Acquire joins the queue and
 * sleeps until its turn stands at the front and its bytes fit, or its work is aborted. Both ways
 * out, and Release, wake all waiters, as a single wake-up might reach one whose turn has not come.
 * A ticket pairs a granted Acquire with one Release, and a refused one with none.
 */
#include "framework/core/QXDecodeBudget.h"

#include "framework/core/QXAbortScope.h"

#include <algorithm>
#include <chrono>

QXDecodeBudget::QXDecodeBudget(std::uint64_t capacityBytes) : m_capacity(capacityBytes) {}

bool QXDecodeBudget::Acquire(std::uint64_t bytes) {
    std::unique_lock lock(m_lock);
    const std::uint64_t turn = m_nextTurn++;
    m_waiting.push_back(turn);
    const auto mayRun = [&] {
        // With 60 of 100 in flight, 40 may go and 50 waits; 250 goes once nothing is in flight.
        return m_waiting.front() == turn && (m_inFlight == 0 || m_inFlight + bytes <= m_capacity);
    };
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(50), mayRun)) {
        lock.unlock();
        const bool cancelled = QXAbortScope::IsAbortRequested(); // outside the lock
        lock.lock();
        // The turn may have come while the lock was open; then the bytes are granted despite the
        // abort.
        if (cancelled && !mayRun()) {
            m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), turn));
            lock.unlock();
            m_changed.notify_all(); // the turn behind may be next now
            return false;
        }
    }
    m_waiting.pop_front();
    m_inFlight += bytes;
    m_mostInFlight = std::max(m_mostInFlight, m_inFlight);
    lock.unlock();
    m_changed.notify_all(); // the next turn may fit too
    return true;
}

void QXDecodeBudget::Release(std::uint64_t bytes) {
    {
        std::lock_guard lock(m_lock);
        // Taking the smaller value keeps the unsigned count from wrapping below zero.
        m_inFlight -= std::min(bytes, m_inFlight);
    }
    m_changed.notify_all();
}

std::uint64_t QXDecodeBudget::InFlight() const {
    std::lock_guard lock(m_lock);
    return m_inFlight;
}

std::uint64_t QXDecodeBudget::MostInFlight() const {
    std::lock_guard lock(m_lock);
    return m_mostInFlight;
}

QXDecodeBudget& ProcessDecodeBudget() {
    static QXDecodeBudget budget(kQXDecodeBudgetBytes);
    return budget;
}

QXDecodeTicket::QXDecodeTicket(std::uint64_t bytes, QXDecodeBudget& budget)
    : m_budget(budget), m_bytes(bytes), m_held(budget.Acquire(bytes)) {}

QXDecodeTicket::~QXDecodeTicket() {
    if (m_held)
        m_budget.Release(m_bytes);
}
