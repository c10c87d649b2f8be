/*
 * Keeps a batch's set-aside requests in a map, with a queue of their answers and a count of those
 * still to be taken, all under one lock. Readers answer through the function SetAside gives, which
 * queues the request and wakes the waiting batch. Queue entries are not removed when a request is
 * forgotten or set aside anew; the ask number tells the stale ones apart when they are taken.
 */
#include "app/album/QXSetAsidePhotos.h"

#include "app/album/QXPhotoFileLooks.h"

#include <utility>
#include <vector>

std::function<void()> QXSetAsidePhotos::SetAside(Key key, std::shared_ptr<QXPhotoLookWait> ask) {
    std::shared_ptr<QXPhotoLookWait> earlier; // let go of outside the lock: it takes the readers'
    std::uint64_t number = 0;
    {
        std::lock_guard lock(m_lock);
        Entry& entry = m_entries[key];
        if (entry.state == State::Answered)
            --m_answered; // the answer of an earlier ask: this one is waited for now
        entry.wasTaken = entry.state == State::Taken;
        entry.state = State::Waiting;
        // Numbers are never reused, not even after Clear, so a late answer cannot pass for that of
        // a newer ask.
        entry.ask = number = ++m_asks;
        earlier = std::exchange(entry.wait, std::move(ask));
    }
    // Holds this object weakly, so an ask that outlives the batch does not keep it alive.
    return [weak = weak_from_this(), key, number]() {
        if (auto self = weak.lock())
            self->Answer(key, number);
    };
}

void QXSetAsidePhotos::Forget(Key key) {
    std::shared_ptr<QXPhotoLookWait> ask;
    {
        std::lock_guard lock(m_lock);
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return;
        if (it->second.state == State::Answered)
            --m_answered;
        ask = std::move(it->second.wait);
        // A request that was being taken up goes back to Taken, so it stays held until Done; any
        // other leaves the map.
        if (it->second.wasTaken)
            it->second.state = State::Taken;
        else
            m_entries.erase(it);
    }
}

void QXSetAsidePhotos::Answer(Key key, std::uint64_t ask) {
    {
        std::lock_guard lock(m_lock);
        auto it = m_entries.find(key);
        if (it == m_entries.end() || it->second.ask != ask || it->second.state != State::Waiting)
            return;
        it->second.state = State::Answered;
        ++m_answered;
        m_answeredOrder.push_back({key, ask});
    }
    m_changed.notify_all();
}

bool QXSetAsidePhotos::Holds(Key key) const {
    std::lock_guard lock(m_lock);
    return m_entries.count(key) > 0;
}

bool QXSetAsidePhotos::Waits(Key key) const {
    std::lock_guard lock(m_lock);
    auto it = m_entries.find(key);
    return it != m_entries.end() && it->second.state != State::Taken;
}

std::optional<QXSetAsidePhotos::Key> QXSetAsidePhotos::TakeAnswered() {
    // Declared before the lock, so the ask is let go of after the lock is released.
    std::shared_ptr<QXPhotoLookWait> ask;
    std::lock_guard lock(m_lock);
    // If ask 1 answered, then the request was set aside anew as ask 2 and that answered too, the
    // queue holds both but m_answered is 1: the first pair is skipped and the second taken.
    while (m_answered > 0 && !m_answeredOrder.empty()) {
        const auto [key, number] = m_answeredOrder.front();
        m_answeredOrder.pop_front();
        auto it = m_entries.find(key);
        if (it == m_entries.end() || it->second.ask != number || it->second.state != State::Answered)
            continue; // forgotten or set aside anew since
        it->second.state = State::Taken;
        --m_answered;
        ask = std::move(it->second.wait); // answered: nothing is left to withdraw
        return key;
    }
    return std::nullopt;
}

bool QXSetAsidePhotos::HasAnswered() const {
    std::lock_guard lock(m_lock);
    return m_answered > 0;
}

void QXSetAsidePhotos::Done(Key key) {
    std::lock_guard lock(m_lock);
    auto it = m_entries.find(key);
    // A request set aside anew is Waiting or Answered here and must stay for its new answer.
    if (it != m_entries.end() && it->second.state == State::Taken)
        m_entries.erase(it);
}

std::size_t QXSetAsidePhotos::Count() const {
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

bool QXSetAsidePhotos::WaitForAnswer(std::chrono::milliseconds longest) {
    std::unique_lock lock(m_lock);
    (void)m_changed.wait_for(lock, longest, [this] { return m_answered > 0 || m_woken; });
    // Uses up the wake: one that came before the wait ends it at once, but does not end the next.
    m_woken = false;
    return m_answered > 0;
}

void QXSetAsidePhotos::Wake() {
    {
        std::lock_guard lock(m_lock);
        m_woken = true;
    }
    m_changed.notify_all();
}

void QXSetAsidePhotos::Clear() {
    std::map<Key, Entry> entries; // their asks withdrawn outside the lock
    {
        std::lock_guard lock(m_lock);
        entries.swap(m_entries);
        m_answered = 0;
        m_answeredOrder.clear();
    }
    m_changed.notify_all();
}
