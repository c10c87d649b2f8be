/*
 * Gets the photo service through GetTypedService and returns its result unchanged.
 */
#include "app/photosite/IQXPhotoService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetPhotoService(std::shared_ptr<IQXPhotoService>& service) {
    return GetTypedService(service);
}
