/*
 * Checks the pixel surface against buffers the tests own, so what a call wrote can be read back
 * from the vector or through the surface's matrix. The drawing tests run tables of rectangles over
 * a 120 by 120 surface filled with 0xEE, a byte their images never contain, so a leftover 0xEE
 * marks a pixel that was not written. The last test covers clearing and the calls that are turned
 * down.
 */
#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXCVGraphics.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <vector>

namespace {

TEST(QXCVGraphics, DrawImageCopiesUnscaledAndCutsToTheSurface) {
    struct Case {
        const char* what;
        QXRect rect;
        QXResult result;
        cv::Rect covered; // on the surface
        cv::Point from;   // image pixel at the covered area's top-left
    };
    // For the rectangle at (-30, -10), 30 columns and 10 rows are skipped, so 100 - 30 = 70
    // columns and 100 - 10 = 90 rows land at the surface's corner, starting from image pixel (30,
    // 10).
    const Case cases[] = {
        {"inside", {10, 20, 40, 30}, QXResult::Ok, {10, 20, 30, 10}, {0, 0}},
        {"cut at the right and bottom", {50, 50, 150, 150}, QXResult::Ok, {50, 50, 70, 70}, {0, 0}},
        {"cut by a small rectangle", {0, 0, 5, 3}, QXResult::Ok, {0, 0, 5, 3}, {0, 0}},
        {"left and top before the surface", {-30, -10, 70, 90}, QXResult::Ok, {0, 0, 70, 90}, {30, 10}},
        {"starting at the right edge", {120, 0, 220, 100}, QXResult::False, {}, {}},
        {"starting below", {0, 130, 100, 230}, QXResult::False, {}, {}},
        {"wholly left of it", {-200, 0, -100, 100}, QXResult::False, {}, {}},
    };
    cv::Mat image(100, 100, CV_8UC4);
    // Each pixel stores its own coordinates, which stay below 100 and so fit a byte; a copy
    // shifted by even one pixel then fails the comparison.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.at<cv::Vec4b>(y, x) = cv::Vec4b(x, y, 7, 255);
    const auto picture = std::make_shared<LQXCVImage>(image);
    for (const Case& c : cases) {
        std::vector<unsigned char> pixels(120 * 120 * 4, 0xEE);
        QXCVGraphics surface(120, 120, pixels.data());
        EXPECT_EQ(surface.DrawImage(picture, c.rect), c.result) << c.what;
        const cv::Mat& m = surface.Matrix();
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                // The refused cases have an empty covered area that contains no point, so they
                // require the whole surface to keep its fill.
                const bool in = c.covered.contains({x, y});
                const cv::Vec4b expected =
                    in ? image.at<cv::Vec4b>(y - c.covered.y + c.from.y, x - c.covered.x + c.from.x)
                       : cv::Vec4b(0xEE, 0xEE, 0xEE, 0xEE);
                ASSERT_EQ(m.at<cv::Vec4b>(y, x), expected) << c.what << " at " << x << "," << y;
            }
    }
}

// Whether a drawing leaves nothing of what the surface held, asked before
// drawing, agrees with what the drawing then leaves.
TEST(QXCVGraphics, AnImageCoversTheSurfaceOnlyWhenItReachesEveryEdge) {
    struct Case {
        const char* what;
        cv::Size image;
        int type;
        QXRect rect;
        bool covers;
    };
    // The larger image placed at (-5, -2) still covers: -5 + 130 = 125 and -2 + 125 = 123, both at
    // least 120.
    const Case cases[] = {
        {"the surface's size", {120, 120}, CV_8UC4, {0, 0, 120, 120}, true},
        {"larger, placed before the corner", {130, 125}, CV_8UC4, {-5, -2, 125, 123}, true},
        {"cut by the rectangle", {120, 120}, CV_8UC4, {0, 0, 119, 120}, false},
        {"a row short", {120, 119}, CV_8UC4, {0, 0, 120, 120}, false},
        {"a column in", {120, 120}, CV_8UC4, {1, 0, 121, 120}, false},
        {"three-byte pixels (not drawn)", {120, 120}, CV_8UC3, {0, 0, 120, 120}, false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> pixels(120 * 120 * 4, 0xEE);
        QXCVGraphics surface(120, 120, pixels.data());
        const auto picture = std::make_shared<LQXCVImage>(cv::Mat(c.image, c.type, cv::Scalar::all(1)));
        EXPECT_EQ(surface.IsCoveredBy(*picture, c.rect), c.covers) << c.what;
        (void)surface.DrawImage(picture, c.rect);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xEE) == 0, c.covers) << c.what;
    }
    // A surface without pixels counts as never covered, although the image would reach past its
    // zero size.
    QXCVGraphics empty(0, 0, nullptr);
    EXPECT_FALSE(empty.IsCoveredBy(LQXCVImage(cv::Mat(2, 2, CV_8UC4)), {0, 0, 2, 2}));
}

TEST(QXCVGraphics, ClearAndRefusals) {
    std::vector<unsigned char> pixels(4 * 3 * 4, 0xAB);
    QXCVGraphics surface(4, 3, pixels.data());
    EXPECT_EQ(surface.Clear(), QXResult::Ok);
    // 4 columns × 3 rows × 4 bytes make 48.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 48);

    // The pointer is valid here; the zero size alone leaves the surface without pixels.
    QXCVGraphics empty(0, 0, pixels.data());
    EXPECT_EQ(empty.Clear(), QXResult::NotAvailable);
    EXPECT_EQ(empty.DrawImage(std::make_shared<LQXCVImage>(cv::Mat(2, 2, CV_8UC4)), {0, 0, 2, 2}),
              QXResult::NotAvailable);
    // Three-byte pixels would be read out of step (and past their rows).
    EXPECT_EQ(surface.DrawImage(std::make_shared<LQXCVImage>(cv::Mat(2, 2, CV_8UC3)), {0, 0, 2, 2}),
              QXResult::InvalidArgument);
    // One 32-bit float also takes four bytes, so this shows that the pixel type is compared, not
    // just its size.
    EXPECT_EQ(surface.DrawImage(std::make_shared<LQXCVImage>(cv::Mat(2, 2, CV_32FC1)), {0, 0, 2, 2}),
              QXResult::InvalidArgument);
    EXPECT_EQ(surface.DrawImage(nullptr, {0, 0, 2, 2}), QXResult::False);
}

} // namespace
