#include "app/slideshow/QXPhotoSlideshowPreferences.h"

#include "framework/core/IQXPreferenceService.h"

#include <algorithm>

namespace {

// The default unless a layer holds the key with a value of its kind (the
// service empties a boolean out value for an absent key).
bool ReadBoolean(const wchar_t* key, bool fallback) {
    bool value = fallback;
    return GetPreferenceBoolean(key, value) == QXResult::Ok ? value : fallback;
}

} // namespace

std::int32_t GetPhotoSlideshowInterval() {
    std::int32_t value = 5;
    if (GetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", value) != QXResult::Ok)
        value = 5;
    return std::clamp(value, kPhotoSlideshowMinInterval, kPhotoSlideshowMaxInterval);
}

bool GetPhotoSlideshowRepeat() {
    return ReadBoolean(L"glimmerBox.qxPhotoSlideshow.repeat", true);
}

bool GetPhotoSlideshowNoSleep() {
    return ReadBoolean(L"glimmerBox.qxPhotoSlideshow.noSleep", false);
}

bool GetPhotoSlideshowShowCaption() {
    return ReadBoolean(L"glimmerBox.qxPhotoSlideshow.showCaption", false);
}
