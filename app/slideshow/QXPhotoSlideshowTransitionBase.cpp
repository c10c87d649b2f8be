/*
 * Holds what slideshow transitions share: their names, the length of the still phase, and the
 * single still frame given out in it. Asking for the display time arms a flag that the next
 * ShowFrame call uses up, so the time has to be asked anew for each still.
 */
#include "app/album/LQXCVImage.h"
#include "app/slideshow/IQXPhotoSlideshowTransition.h"
#include "app/slideshow/QXPhotoSlideshowPreferences.h"
#include "framework/core/IQXLocaleService.h"

#include <algorithm>
#include <limits>

std::int32_t PhotoSlideshowDisplayTime(std::int64_t intervalSeconds, std::int32_t durationMs) {
    // Worked in 64 bits, so a long interval cannot overflow before the clamp. 5 seconds less a
    // 2000 ms transition leaves 3000; 1 second less 2000 gives -1000, held to 0.
    const std::int64_t time = intervalSeconds * 1000 - durationMs;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(time, 0, std::numeric_limits<std::int32_t>::max()));
}

QXPhotoSlideshowTransitionBase::QXPhotoSlideshowTransitionBase(std::wstring name,
                                                               const wchar_t* displayNameKey)
    : m_name(std::move(name)) {
    const wchar_t* text = displayNameKey ? GetLocalizedString(displayNameKey) : nullptr;
    m_displayName = text ? text : L"";
}

QXResult QXPhotoSlideshowTransitionBase::GetName(std::wstring& name) {
    name = m_name;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowTransitionBase::GetDisplayName(std::wstring& name) {
    name = m_displayName;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowTransitionBase::GetDisplayTime(std::int32_t& milliseconds) {
    m_showStill = true;
    milliseconds = 3000;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowTransitionBase::DisplayTimeFor(std::int32_t durationMs, std::int32_t& milliseconds) {
    m_showStill = true;
    milliseconds = PhotoSlideshowDisplayTime(GetPhotoSlideshowInterval(), durationMs);
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowTransitionBase::ShowFrame(std::uint32_t, const std::shared_ptr<LQXCVImage>& image,
                                                   std::shared_ptr<LQXCVImage>& out) {
    if (!m_showStill)
        return QXResult::Ok;
    // Cleared before the image is looked at, so a missing image or a failed copy also uses up the
    // still.
    m_showStill = false;
    if (!image)
        return QXResult::Ok;
    try {
        out = std::make_shared<LQXCVImage>(image->m_image.clone());
    } catch (const std::exception&) {
        // Out of memory for the copy: no still frame this time.
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
