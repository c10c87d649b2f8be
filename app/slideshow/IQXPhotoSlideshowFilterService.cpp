/*
 * Gets the filter registry, the argument's pointer type choosing which service is fetched.
 */
#include "app/slideshow/IQXPhotoSlideshowFilterService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetPhotoSlideshowFilterService(std::shared_ptr<IQXPhotoSlideshowFilterService>& service) {
    return GetTypedService(service);
}
