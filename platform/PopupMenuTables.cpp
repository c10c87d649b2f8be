/*
 * Keeps a stack of menus per owner in a map: a push creates the entry on demand, and both ways of
 * removing erase it once its deque is empty, so finished owners do not pile up. Each method holds
 * the lock for its whole body, so a returned count or top menu may already be outdated when other
 * threads push or pop.
 */
#include "platform/PopupMenuTables.h"

#include <algorithm>
#include <iterator>

namespace platform {

void MenuOwnerTable::PushMenu(PopupMenuKey owner, PopupMenuKey menu) {
    std::lock_guard lock(m_lock);
    m_owners[owner].push_back(menu);
}

bool MenuOwnerTable::PopMenu(PopupMenuKey owner) {
    std::lock_guard lock(m_lock);
    const auto found = m_owners.find(owner);
    if (found == m_owners.end() || found->second.empty())
        return false;
    found->second.pop_back();
    if (found->second.empty())
        m_owners.erase(found);
    return true;
}

bool MenuOwnerTable::RemoveMenu(PopupMenuKey owner, PopupMenuKey menu) {
    std::lock_guard lock(m_lock);
    const auto found = m_owners.find(owner);
    if (found == m_owners.end())
        return false;
    std::deque<PopupMenuKey>& menus = found->second;
    const auto newest = std::find(menus.rbegin(), menus.rend(), menu);
    if (newest == menus.rend())
        return false;
    // A reverse iterator's base() is one place after its element, so it is advanced first: in {A,
    // B, A}, removing A finds index 2, and next().base() points at index 2 again, leaving {A, B}.
    menus.erase(std::next(newest).base());
    if (menus.empty())
        m_owners.erase(found);
    return true;
}

PopupMenuKey MenuOwnerTable::GetTopMenu(PopupMenuKey owner) const {
    std::lock_guard lock(m_lock);
    const auto found = m_owners.find(owner);
    return found == m_owners.end() || found->second.empty() ? nullptr : found->second.back();
}

std::size_t MenuOwnerTable::MenuCount(PopupMenuKey owner) const {
    std::lock_guard lock(m_lock);
    const auto found = m_owners.find(owner);
    return found == m_owners.end() ? 0 : found->second.size();
}

} // namespace platform
