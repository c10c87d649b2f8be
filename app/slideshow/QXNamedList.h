#pragma once

#include "framework/core/QXResult.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The fixed lists of the slideshow's filter and transition services: entries
// with a unique name (GetName), made once and only read afterwards.
namespace qxnamedlist {

// Makes one `Made` and appends it; false when memory runs short.
template <typename Made, typename Entry> bool AppendNew(std::vector<std::shared_ptr<Entry>>& list) {
    try {
        list.push_back(std::make_shared<Made>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// InvalidArgument (out untouched) for an index past the end.
template <typename Entry>
QXResult At(const std::vector<std::shared_ptr<Entry>>& list, std::uint32_t index,
            std::shared_ptr<Entry>& out) {
    if (index >= list.size())
        return QXResult::InvalidArgument;
    out = list[index];
    return QXResult::Ok;
}

// The first entry of exactly that name (case matters); False (out
// untouched) when none, and for an empty name.
template <typename Entry>
QXResult Find(const std::vector<std::shared_ptr<Entry>>& list, const std::wstring& name,
              std::shared_ptr<Entry>& out) {
    if (name.empty())
        return QXResult::False;
    for (const auto& candidate : list) {
        std::wstring candidateName;
        if (candidate->GetName(candidateName) == QXResult::Ok && candidateName == name) {
            out = candidate;
            return QXResult::Ok;
        }
    }
    return QXResult::False;
}

} // namespace qxnamedlist
