#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <string>

// A toolbar as a view hands it to the application bar: an ordered list of
// action texts, one button per item. Readers only read it.
class IQXToolbar : public IQXObject {
public:
    // The number of items; always Ok.
    virtual QXResult GetCount(int& count) = 0;
    // Copies item `index` to `item`; InvalidArgument (and `item` untouched)
    // when the index is not below the count.
    virtual QXResult GetItem(unsigned int index, std::wstring& item) = 0;
};
