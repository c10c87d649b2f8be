/*
 * Gets the transition registry, with the service chosen by the argument's pointer type.
 */
#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetPhotoSlideshowTransitionService(std::shared_ptr<IQXPhotoSlideshowTransitionService>& service) {
    return GetTypedService(service);
}
