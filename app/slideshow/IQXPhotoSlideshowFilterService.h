#pragma once

#include "app/slideshow/IQXPhotoSlideshowFilter.h"
#include "framework/core/IQXService.h"

#include <cstdint>
#include <memory>
#include <string>

// The registry of slideshow filters in their fixed order, and the name of
// the one the user chose ("glimmerBox.qxPhotoSlideshowFilterService.currentFilter";
// empty means a random one for every slide). The list is filled once on the
// UI thread at start and only read afterwards.
class IQXPhotoSlideshowFilterService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXPhotoSlideshowFilterService";
    virtual QXResult GetFilterCount(int& count) = 0;
    // InvalidArgument (out untouched) for an index past the end.
    virtual QXResult GetFilterAt(std::uint32_t index, std::shared_ptr<IQXPhotoSlideshowFilter>& filter) = 0;
    // The first filter of that exact name (case matters); False (out
    // untouched) when none, and for an empty name.
    virtual QXResult FindFilter(const std::wstring& name,
                                std::shared_ptr<IQXPhotoSlideshowFilter>& filter) = 0;
    // The stored name; False with an empty name when the key is absent.
    virtual QXResult GetCurrentFilterName(std::wstring& name) = 0;
    // Stores any text; a name no filter has means no filter is found.
    virtual QXResult SetCurrentFilterName(const std::wstring& name) = 0;
};

QXResult GetPhotoSlideshowFilterService(std::shared_ptr<IQXPhotoSlideshowFilterService>& service);
