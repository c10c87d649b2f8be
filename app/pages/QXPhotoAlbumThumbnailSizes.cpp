/*
 * Builds the list of tile sizes for a view width and finds steps within it for zooming.
 * BuildThumbnailSizeList returns its sizes ascending and without duplicates. The other functions
 * take such a list and rely on that order, both for the binary searches and for reading the
 * smallest and largest size at the ends.
 */
#include "app/pages/QXPhotoAlbumThumbnailSizes.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

constexpr std::uint32_t kScrollBarWidth = 15;
constexpr std::uint32_t kSmallestSize = 50;
constexpr std::uint32_t kLargestSize = 299;
// An end of the list is dropped when fewer columns than this would fit.
constexpr std::uint32_t kFewestColumns = 15;

} // namespace

std::vector<std::uint32_t> BuildThumbnailSizeList(std::uint32_t viewWidth) {
    std::vector<std::uint32_t> sizes;
    // Must come before the subtraction, which is unsigned and would wrap to a huge width for a
    // narrower view.
    if (viewWidth <= kScrollBarWidth)
        return sizes; // nothing is left for tiles
    const std::uint32_t width = viewWidth - kScrollBarWidth;
    // Column count -> the size that leaves the least over for that count.
    std::map<std::uint32_t, std::uint32_t> byColumns;
    for (std::uint32_t size = kSmallestSize; size <= kLargestSize; ++size) {
        std::uint32_t columns = width / size;
        std::uint32_t rest = width % size;
        auto found = byColumns.find(columns);
        if (found == byColumns.end())
            byColumns.emplace(columns, size);
        else if (rest <= width / found->second)
            found->second = size;
    }
    for (const auto& [columns, size] : byColumns)
        sizes.push_back(size);
    // Descending order brings the largest size to the front, where the next check can drop it; the
    // second sort does the same for the smallest and leaves the list ascending.
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    if (!sizes.empty() && width / sizes.front() < kFewestColumns)
        sizes.erase(sizes.begin());
    std::sort(sizes.begin(), sizes.end());
    if (!sizes.empty() && width / sizes.front() < kFewestColumns)
        sizes.erase(sizes.begin());
    return sizes;
}

bool GetMiddleThumbnailSize(const std::vector<std::uint32_t>& sizes, std::uint32_t& size) {
    if (sizes.empty())
        return false;
    // An even count takes the upper of the two middle sizes: index 2 of 4.
    size = sizes[sizes.size() / 2];
    return true;
}

bool CanZoomInFrom(const std::vector<std::uint32_t>& sizes, std::uint32_t current) {
    return sizes.size() >= 2 && current < sizes.back();
}

bool CanZoomOutFrom(const std::vector<std::uint32_t>& sizes, std::uint32_t current) {
    return sizes.size() >= 2 && sizes.front() < current;
}

bool FindZoomInSize(const std::vector<std::uint32_t>& sizes, std::uint32_t current, std::uint32_t& size) {
    // `current` need not be in the list: with 60, 80 and 100, both 60 and 70 step up to 80.
    auto found = std::upper_bound(sizes.begin(), sizes.end(), current);
    if (found == sizes.end())
        return false;
    size = *found;
    return true;
}

bool FindZoomOutSize(const std::vector<std::uint32_t>& sizes, std::uint32_t current, std::uint32_t& size) {
    // Finds the first size not below `current`, so the one before it is the next smaller: with 60,
    // 80 and 100, both 70 and 80 step down to 60.
    auto found = std::lower_bound(sizes.begin(), sizes.end(), current);
    if (found == sizes.begin())
        return false;
    size = *std::prev(found);
    return true;
}
