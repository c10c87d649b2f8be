/*
 * Implements the items and folders of a menu tree. An item resolves its action text once, in the
 * constructor, and later passes each question and Execute on to that action with the arguments
 * saved then. A folder keeps its entries in a vector, in the order they were added, and shares
 * their ownership with whoever fetches them.
 */
#include "framework/core/QXMenuModel.h"

#include "framework/core/IQXActionService.h"

#include <new>

QXMenuItem::QXMenuItem(const std::wstring& actionText, std::wstring label) : m_label(std::move(label)) {
    std::shared_ptr<IQXActionService> actions;
    // Without an action service the item is still made, with its label but no action, and stays so
    // even if the service is registered later.
    if (GetActionService(actions) != QXResult::Ok)
        return;
    // No action of that name leaves the item without one: it shows disabled.
    if (actions->FindActionAndArguments(actionText.c_str(), m_action, m_arguments) != QXResult::Ok)
        m_action.reset();
}

QXResult QXMenuItem::GetKind(int& kind) {
    kind = kQXMenuKindItem;
    return QXResult::Ok;
}

QXResult QXMenuItem::GetLabel(std::wstring& label) {
    label = m_label;
    return QXResult::Ok;
}

QXResult QXMenuItem::IsEnabled(bool& enabled) {
    // Written first, so an item without an action reports Ok and false instead of leaving the
    // caller's old value.
    enabled = false;
    return m_action ? m_action->IsEnabled(m_arguments, enabled) : QXResult::Ok;
}

QXResult QXMenuItem::IsChecked(bool& checked) {
    checked = false;
    return m_action ? m_action->IsChecked(m_arguments, checked) : QXResult::Ok;
}

QXResult QXMenuItem::Execute() {
    return m_action ? m_action->Execute(m_arguments) : QXResult::False;
}

QXResult QXMenuFolder::GetKind(int& kind) {
    kind = kQXMenuKindFolder;
    return QXResult::Ok;
}

QXResult QXMenuFolder::GetName(std::wstring& name) {
    name = m_name;
    return QXResult::Ok;
}

QXResult QXMenuFolder::IsEnabled(bool& enabled) {
    enabled = true;
    return QXResult::Ok;
}

QXResult QXMenuFolder::GetCount(int& count) {
    count = static_cast<int>(m_entries.size());
    return QXResult::Ok;
}

QXResult QXMenuFolder::GetItem(unsigned index, std::shared_ptr<IQXMenuBase>& item) {
    // The index is unsigned, so a -1 passed by a caller arrives as a huge value and is refused
    // here as well.
    if (index >= m_entries.size())
        return QXResult::False;
    item = m_entries[index];
    return QXResult::Ok;
}

QXResult QXMenuFolder::AddItem(std::shared_ptr<IQXMenuBase> item) {
    if (!item)
        return QXResult::False;
    try {
        // When push_back throws for want of memory, the entries stay as they were.
        m_entries.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
