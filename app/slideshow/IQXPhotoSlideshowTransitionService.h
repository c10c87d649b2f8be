#pragma once

#include "app/slideshow/IQXPhotoSlideshowTransition.h"
#include "framework/core/IQXService.h"

#include <cstdint>
#include <memory>
#include <string>

// The registry of slideshow transitions in their fixed order, and the name
// of the one the user chose ("glimmerBox.qxPhotoSlideshowTransitionService.currentTransition";
// empty means a random one for every slide). The list is filled once on the
// UI thread at start and only read afterwards.
class IQXPhotoSlideshowTransitionService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXPhotoSlideshowTransitionService";
    virtual QXResult GetTransitionCount(int& count) = 0;
    // InvalidArgument for an index past the end.
    virtual QXResult GetTransitionAt(std::uint32_t index,
                                     std::shared_ptr<IQXPhotoSlideshowTransition>& transition) = 0;
    // The first transition of that exact name; False (out untouched) when none.
    virtual QXResult FindTransition(const std::wstring& name,
                                    std::shared_ptr<IQXPhotoSlideshowTransition>& transition) = 0;
    // The stored name; False with an empty name when the key is absent.
    virtual QXResult GetCurrentTransitionName(std::wstring& name) = 0;
    virtual QXResult SetCurrentTransitionName(const std::wstring& name) = 0;
};

QXResult GetPhotoSlideshowTransitionService(std::shared_ptr<IQXPhotoSlideshowTransitionService>& service);
