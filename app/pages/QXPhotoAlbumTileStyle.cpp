/*
 * Builds the inline CSS of a tile's picture in two independent parts, cover and turn, which a
 * caller may join. Percentages are cut to whole numbers.
 */
#include "app/pages/QXPhotoAlbumTileStyle.h"

#include "app/album/QXImageFile.h"

#include <algorithm>

namespace {

// Far more than any tile can show, and well inside int.
constexpr float kLargestPercent = 100000.0f;

// The longer side as a percentage of the shorter one, truncated.
int Proportion(std::uint32_t longer, std::uint32_t shorter) {
    // Converted before multiplying, since a side above 42949672 times 100 would overflow 32 bits.
    float percent = static_cast<float>(longer) * 100.0f / static_cast<float>(shorter);
    // Capped before the cast, because a float beyond int's range has no defined result.
    return static_cast<int>(std::min(percent, kLargestPercent));
}

int HalfOverflow(int percent) {
    // Cut towards zero: 133 gives -16.5 and so -16.
    return static_cast<int>(static_cast<float>(percent - 100) * -0.5f);
}

} // namespace

void GetThumbnailStyle(std::uint32_t width, std::uint32_t height, std::wstring& out) {
    int w = 100;
    int h = 100;
    int left = 0;
    int top = 0;
    if (width != 0 && height != 0 && width != height) {
        if (width > height) {
            w = Proportion(width, height);
            left = HalfOverflow(w);
        } else {
            h = Proportion(height, width);
            top = HalfOverflow(h);
        }
    }
    out = L"width:" + std::to_wstring(w) + L"%; height:" + std::to_wstring(h) + L"%; left:" +
          std::to_wstring(left) + L"%; top:" + std::to_wstring(top) + L"%;";
}

bool GetOrientationTransformStyle(std::uint32_t orientation, std::wstring& out) {
    out.clear();
    std::wstring turn;
    OrientationToCssTransform(orientation, turn);
    // Without a turn, the browser's own image orientation stays in force.
    if (!turn.empty())
        out = L"transform: " + turn + L"; image-orientation: none;";
    return true;
}
