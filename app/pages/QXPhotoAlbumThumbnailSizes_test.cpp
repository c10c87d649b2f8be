/*
 * Runs tables of inputs through the album page's size list, zoom steps, tile style and script
 * throttle, and compares the results with literal values. The size functions return a flag and
 * write through a reference, so the tests check both. The style test joins the two style texts in
 * the order a tile uses them. The throttle test supplies its own clock, so no real time has to
 * pass.
 */
#include "app/pages/QXPhotoAlbumThumbnailSizes.h"
#include "app/pages/QXPhotoAlbumTileStyle.h"
#include "app/pages/QXTileScriptThrottle.h"

#include <gtest/gtest.h>

namespace {

using Sizes = std::vector<std::uint32_t>;

TEST(QXPhotoAlbumThumbnailSizes, TheListFillsTheWidthAndNarrowViewsGetNone) {
    struct Case {
        std::uint32_t width;
        Sizes sizes;
        std::uint32_t middle;
    };
    // At width 400 the 15 pixels of the scroll bar leave 385, and 385 divided by 6, 5, 4, 3 and 2,
    // rounded down, gives the five sizes. Width 64 leaves 49, below the smallest size of 50.
    // Widths 7 and 14 are less than the 15, where an unsigned subtraction would wrap to a huge
    // width.
    const Case cases[] = {
        {1015, {50, 52, 55, 58, 62, 66, 71, 76, 83, 90, 100, 111, 125, 142, 166, 200, 250}, 83},
        {400, {64, 77, 96, 128, 192}, 96},
        {0, {}, 0},
        {7, {}, 0},
        {14, {}, 0},
        {15, {}, 0},
        {16, {}, 0},
        {64, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Sizes sizes = BuildThumbnailSizeList(c.width);
        EXPECT_EQ(sizes, c.sizes);
        // Starts at 0, so a false return for an empty list must not leave a size here.
        std::uint32_t middle = 0;
        EXPECT_EQ(GetMiddleThumbnailSize(sizes, middle), !c.sizes.empty());
        EXPECT_EQ(middle, c.middle);
    }
}

TEST(QXPhotoAlbumThumbnailSizes, ZoomStepsToTheNextListedSize) {
    const Sizes list400 = {64, 77, 96, 128, 192};
    struct Case {
        Sizes sizes;
        std::uint32_t current;
        bool canIn, canOut;
        std::uint32_t in, out; // 0: no step
    };
    const Case cases[] = {
        {list400, 96, true, true, 128, 77},
        {list400, 192, false, true, 0, 128},
        {list400, 64, true, false, 77, 0},
        {list400, 100, true, true, 128, 96}, // a stored size the list does not hold
        {list400, 0, true, false, 64, 0},
        {list400, 500, false, true, 0, 192},
        {{120}, 80, false, false, 120, 0}, // one size: no zoom offered, yet a step exists
        {{120}, 120, false, false, 0, 0},
        {{}, 96, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizes.size() << " sizes from " << c.current);
        EXPECT_EQ(CanZoomInFrom(c.sizes, c.current), c.canIn);
        EXPECT_EQ(CanZoomOutFrom(c.sizes, c.current), c.canOut);
        // Both start at 0, the table's mark for no step, so a failed search must not leave a size
        // behind.
        std::uint32_t in = 0, out = 0;
        EXPECT_EQ(FindZoomInSize(c.sizes, c.current, in), c.in != 0);
        EXPECT_EQ(FindZoomOutSize(c.sizes, c.current, out), c.out != 0);
        EXPECT_EQ(in, c.in);
        EXPECT_EQ(out, c.out);
    }
}

TEST(QXPhotoAlbumTileStyle, PicturesCoverTheirTileAndTurnOnce) {
    struct Case {
        std::uint32_t width, height, orientation;
        std::wstring style;
    };
    const Case cases[] = {
        {400, 300, 0, L"width:133%; height:100%; left:-16%; top:0%;"},
        {300, 400, 1, L"width:100%; height:133%; left:0%; top:-16%;"},
        {1000, 1000, 0, L"width:100%; height:100%; left:0%; top:0%;"},
        {400, 300, 6,
         L"width:133%; height:100%; left:-16%; top:0%;transform: rotateZ(90deg); image-orientation: none;"},
        {300, 400, 8,
         L"width:100%; height:133%; left:0%; top:-16%;transform: rotateZ(-90deg); image-orientation: none;"},
        {200, 200, 5,
         L"width:100%; height:100%; left:0%; top:0%;transform: rotateX(180deg) rotateZ(-90deg); "
         L"image-orientation: none;"},
        {200, 200, 9, L"width:100%; height:100%; left:0%; top:0%;"},
        // An unknown side is a square, not a division by zero.
        {0, 300, 0, L"width:100%; height:100%; left:0%; top:0%;"},
        {300, 0, 0, L"width:100%; height:100%; left:0%; top:0%;"},
        // An absurd proportion stays a number.
        {4000000000u, 1, 0, L"width:100000%; height:100%; left:-49950%; top:0%;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " turned " << c.orientation);
        std::wstring style, turn;
        GetThumbnailStyle(c.width, c.height, style);
        // True even for orientation 9, which has no turn and adds no text.
        EXPECT_TRUE(GetOrientationTransformStyle(c.orientation, turn));
        EXPECT_EQ(style + turn, c.style);
        EXPECT_EQ(turn.find(L"-ms-"), std::wstring::npos);
    }
}

TEST(QXTileScriptThrottle, ScriptsStartAtLeast130MillisecondsApartOnA64BitClock) {
    // Starts just below the point where a 32-bit millisecond tick count wraps.
    std::uint64_t now = 0xFFFFFFFFull - 50;
    // The clock reads `now` by reference, so each advance below is seen by the next TryStart.
    QXTileScriptThrottle throttle([&] { return now; });
    struct Step {
        std::uint64_t advance;
        bool starts;
    };
    // The wait counts from the last start, not from the last refusal: after the start at 130, the
    // try 60 later is refused, and the one 70 after that starts because 130 have passed. The
    // second step already carries the clock beyond 32 bits.
    const Step steps[] = {{0, true},  {129, false}, {1, true}, {60, false},
                          {70, true}, {130, true},  {0, false}};
    for (const Step& step : steps) {
        now += step.advance;
        SCOPED_TRACE(now);
        EXPECT_EQ(throttle.TryStart(), step.starts);
    }
}

} // namespace
