#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The bookkeeping of popup menus that the program draws while they are
// shown. Menus may be shown on any thread that calls the toolkit's popup
// functions, so each table has its own lock, held for one look-up or change
// and never while calling out. Menus and owners are only keys here: the
// tables never touch them.
using PopupMenuKey = const void*;

// Per owner (the widget whose window a menu belongs to), the menus shown for
// it, newest last. An owner's entry lives from its first push to its last
// pop.
class MenuOwnerTable {
public:
    void PushMenu(PopupMenuKey owner, PopupMenuKey menu);
    // Removes the owner's newest menu; false when it has none. The entry
    // goes with its last menu.
    bool PopMenu(PopupMenuKey owner);
    // Removes `menu` from the owner's menus (its newest entry, should it be
    // there twice), wherever it stands: menus need not close newest first.
    // False when the owner has no such menu.
    bool RemoveMenu(PopupMenuKey owner, PopupMenuKey menu);
    // The owner's newest menu; null when it has none.
    PopupMenuKey GetTopMenu(PopupMenuKey owner) const;
    std::size_t MenuCount(PopupMenuKey owner) const;

private:
    mutable std::mutex m_lock;
    std::map<PopupMenuKey, std::deque<PopupMenuKey>> m_owners;
};

// The menus whose items are drawn by the program right now, each with the
// object that converted them.
template <class Converted> class OwnerDrawnMenuTable {
public:
    void Set(PopupMenuKey menu, std::shared_ptr<Converted> converted) {
        std::lock_guard lock(m_lock);
        m_menus[menu] = std::move(converted);
    }
    std::shared_ptr<Converted> Find(PopupMenuKey menu) const {
        std::lock_guard lock(m_lock);
        const auto found = m_menus.find(menu);
        return found == m_menus.end() ? nullptr : found->second;
    }
    // Takes the menu's entry out and hands it back (null when there was
    // none), so the caller restores it outside the lock.
    std::shared_ptr<Converted> Remove(PopupMenuKey menu) {
        std::lock_guard lock(m_lock);
        const auto found = m_menus.find(menu);
        if (found == m_menus.end())
            return nullptr;
        auto converted = std::move(found->second);
        m_menus.erase(found);
        return converted;
    }

private:
    mutable std::mutex m_lock;
    std::map<PopupMenuKey, std::shared_ptr<Converted>> m_menus;
};

// Per thread, the data of the popups that the thread shows without waiting
// for them; only the thread itself reads or changes its entry. A look-up is
// one look-up: a thread without data gets none at once.
template <class Data> class ThreadHookRegistry {
public:
    // The calling thread's data becomes `data` (any earlier data is deleted).
    void SetThreadHookData(std::unique_ptr<Data> data) {
        std::unique_ptr<Data> earlier;
        std::lock_guard lock(m_lock);
        auto& entry = m_threads[std::this_thread::get_id()];
        earlier = std::move(entry);
        entry = std::move(data);
    }
    // The calling thread's data; null when it has none. Valid until the
    // thread itself sets or removes its data.
    Data* GetThreadHookData() const {
        std::lock_guard lock(m_lock);
        const auto found = m_threads.find(std::this_thread::get_id());
        return found == m_threads.end() ? nullptr : found->second.get();
    }
    // Deletes the calling thread's data (outside the lock).
    void RemoveThreadHookData() {
        std::unique_ptr<Data> removed;
        std::lock_guard lock(m_lock);
        const auto found = m_threads.find(std::this_thread::get_id());
        if (found == m_threads.end())
            return;
        removed = std::move(found->second);
        m_threads.erase(found);
    }

private:
    mutable std::mutex m_lock;
    std::map<std::thread::id, std::unique_ptr<Data>> m_threads;
};

} // namespace platform
