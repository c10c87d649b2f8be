/*
 * Computes target sizes for pictures and the reduction a JPEG can be decoded at, without any
 * shared state. The size helpers apply one common factor to both sides but differ in arithmetic
 * (double, single or integer thousandths), so their results can differ by a pixel and one cannot
 * simply replace another.
 */
#include "app/album/QXFitSize.h"

#include <algorithm>
#include <cstdint>

namespace {

int AtLeastOne(double value) {
    // The cast drops the fraction: 0.4 gives 1 through the test, and 1.9 gives 1 through the cast.
    return value < 1.0 ? 1 : static_cast<int>(value);
}

} // namespace

bool FitSizeIntoBox(int width, int height, int boxWidth, int boxHeight, int& outWidth, int& outHeight) {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return false;
    double scale = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
    outWidth = AtLeastOne(width * scale);
    outHeight = AtLeastOne(height * scale);
    return true;
}

bool FileThumbnailSize(int width, int height, int& outWidth, int& outHeight) {
    if (width <= 0 || height <= 0)
        return false;
    // Fixes the longer side at 300. For 700 x 900 the factor is 300000 / 900 = 333, and 333 x 700
    // / 1000 gives a width of 233.
    if (width < height) {
        outWidth = std::max<std::int64_t>(1, std::int64_t(300000 / height) * width / 1000);
        outHeight = 300;
    } else {
        outWidth = 300;
        outHeight = std::max<std::int64_t>(1, std::int64_t(300000 / width) * height / 1000);
    }
    return true;
}

bool JpegThumbnailSize(int width, int height, int& outWidth, int& outHeight) {
    if (width <= 0 || height <= 0)
        return false;
    if (width < 300 && height < 300) {
        outWidth = width;
        outHeight = height;
        return true;
    }
    // The factor is in thousandths and 64 bits wide, so the products below cannot overflow. Above
    // 300000 pixels it is 0, and the lower bound of 1 takes over.
    std::int64_t factor = 300 * 1000 / std::max(width, height);
    outWidth = std::max<std::int64_t>(1, width * factor / 1000);
    outHeight = std::max<std::int64_t>(1, height * factor / 1000);
    return true;
}

bool FitSizeToScreen(int width, int height, int bound, int& outWidth, int& outHeight) {
    if (width <= 0 || height <= 0 || bound <= 0)
        return false;
    int longer = std::max(width, height);
    // Never enlarges, unlike FitSizeIntoBox.
    if (longer <= bound) {
        outWidth = width;
        outHeight = height;
        return true;
    }
    float scale = static_cast<float>(bound) / static_cast<float>(longer);
    outWidth = AtLeastOne(static_cast<float>(width) * scale);
    outHeight = AtLeastOne(static_cast<float>(height) * scale);
    return true;
}

int CoveringJpegReduction(std::uint32_t width, std::uint32_t height, int wantedWidth, int wantedHeight) {
    // Tried from the strongest reduction down, so the first that covers is the answer: 4000 x 3000
    // for 600 x 450 fails at 8 (500 x 375) and passes at 4 (1000 x 750).
    for (int reduction : {8, 4, 2}) {
        const auto r = static_cast<std::uint32_t>(reduction);
        if (width / r >= static_cast<std::uint32_t>(wantedWidth) &&
            height / r >= static_cast<std::uint32_t>(wantedHeight))
            return reduction;
    }
    return 1;
}
