/*
 * Appends texts to a vector and hands them out by index; GetItem and Add check their argument
 * first, so a refused call changes nothing.
 */
#include "framework/view/QXToolbar.h"

QXResult QXToolbar::GetCount(int& count) {
    count = static_cast<int>(m_items.size());
    return QXResult::Ok;
}

QXResult QXToolbar::GetItem(unsigned int index, std::wstring& item) {
    if (index >= m_items.size())
        return QXResult::InvalidArgument;
    item = m_items[index];
    return QXResult::Ok;
}

QXResult QXToolbar::Add(const wchar_t* actionText) {
    if (actionText == nullptr)
        return QXResult::NullArgument;
    m_items.emplace_back(actionText);
    return QXResult::Ok;
}
