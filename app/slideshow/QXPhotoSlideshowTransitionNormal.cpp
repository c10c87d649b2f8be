/*
 * A transition of zero length: the still keeps the whole interval, 5000 ms at the default 5
 * seconds.
 */
#include "app/slideshow/QXPhotoSlideshowTransitions.h"

QXPhotoSlideshowTransitionNormal::QXPhotoSlideshowTransitionNormal()
    : QXPhotoSlideshowTransitionBase(L"Normal", L"string.QXPhotoSlideshowTransitionNormal.000000") {}

QXResult QXPhotoSlideshowTransitionNormal::GetDisplayTime(std::int32_t& milliseconds) {
    return DisplayTimeFor(0, milliseconds);
}

QXResult QXPhotoSlideshowTransitionNormal::StartTransition(std::int32_t& durationMs) {
    durationMs = 0;
    return QXResult::Ok;
}
