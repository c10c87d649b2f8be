/*
 * Reads the album page's integer preferences and brings each into the range its callers can use.
 * The readers all go through ReadInteger and then InRangeOr, so a failed read becomes 0 before the
 * range is checked. The remaining functions are pure decisions on values the caller already holds.
 */
#include "app/pages/QXPhotoAlbumPreferences.h"

#include "framework/core/IQXPreferenceService.h"

namespace {

// The value of an integer preference, 0 when it cannot be read.
std::int32_t ReadInteger(const wchar_t* key) {
    std::int32_t value = 0;
    if (GetPreferenceInteger(key, value) != QXResult::Ok)
        value = 0; // a missing or unreadable preference counts as 0
    return value;
}

// `value` when it lies in 0 to `last` (compared as unsigned), else `fallback`.
std::uint32_t InRangeOr(std::int32_t value, std::uint32_t last, std::uint32_t fallback) {
    // A negative value turns into a huge one, so a single comparison covers both ends: -1 becomes
    // 0xFFFFFFFF and gets the fallback.
    auto asUnsigned = static_cast<std::uint32_t>(value);
    return asUnsigned <= last ? asUnsigned : fallback;
}

} // namespace

void GetPhotoAlbumAutoFilterKind(std::uint32_t& kind) {
    // A missing preference gives 0, which is in range; the fallback 1 applies only to stored
    // values such as 7.
    kind = InRangeOr(ReadInteger(kPhotoAlbumAutoFilterKindKey), 3, 1);
}

std::int32_t GetPhotoAlbumAutoFilterOrder(std::uint32_t& order) {
    std::int32_t value = ReadInteger(kPhotoAlbumAutoFilterOrderKey);
    // The raw value is still returned: a stored 7 gives order 0 and the result 7.
    order = InRangeOr(value, 1, 0);
    return value;
}

void GetPhotoAlbumSortKind(std::uint32_t& kind) {
    kind = InRangeOr(ReadInteger(kPhotoAlbumSortKindKey), 3, 0);
}

void GetPhotoAlbumSortOrder(std::uint32_t& order) {
    order = InRangeOr(ReadInteger(kPhotoAlbumSortOrderKey), 1, 0);
}

bool IsGroupOrderLatestFirst(bool siteCanChangeOrder, std::uint32_t order) {
    return siteCanChangeOrder && order == 1;
}

bool IsGroupOrderAscendingForPage(bool siteCanChangeOrder, std::uint32_t order) {
    // Not the negation of IsGroupOrderLatestFirst: both are false where the site fixes the order.
    return siteCanChangeOrder && order == 0;
}

const wchar_t* GetThumbnailSizePreferenceKey(std::int32_t displayOrientation) {
    switch (displayOrientation) {
    case 0:
    case 2:
        return kPhotoAlbumLandscapeSizeKey;
    case 1:
    case 3:
        return kPhotoAlbumPortraitSizeKey;
    default:
        return nullptr;
    }
}
