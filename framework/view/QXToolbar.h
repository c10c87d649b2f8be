#pragma once

#include "framework/view/IQXToolbar.h"

#include <string>
#include <vector>

// The toolbar. Made empty and held by a shared pointer
// (std::make_shared<QXToolbar>()), filled with Add by whoever hands it out,
// then only read through IQXToolbar.
class QXToolbar final : public IQXToolbar {
public:
    QXToolbar() = default;

    QXResult GetCount(int& count) override;
    QXResult GetItem(unsigned int index, std::wstring& item) override;

    // Appends a copy of `actionText` as the last item (an empty text too);
    // NullArgument for a null pointer.
    QXResult Add(const wchar_t* actionText);

private:
    std::vector<std::wstring> m_items;
};
