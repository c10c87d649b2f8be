/*
 * Checks the DIP rounding helpers and the drawing context without a window. The drawing tests
 * paint the context onto a second Cairo image and read that image's pixels, so they cover the
 * whole way from a drawing call or a pixel surface to the painted frame.
 */
#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXDipScale.h"
#include "app/slideshow/win/QXWinGraphics.h"
#include "platform/testing/WebTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(DipScale, RoundsToTheNearestWholeNumberBothWays) {
    struct Case {
        float dpi;
        int pixels, dips, backToPixels;
    };
    // At 120 dpi 2 pixels are 1.6 DIP, rounded to 2, and 2 DIPs are 2.5 pixels, rounded to 3, so
    // the way back need not return the start. A dpi of 0 leaves numbers unscaled.
    for (const Case c :
         {Case{144, 15, 10, 15}, Case{144, 1905, 1270, 1905}, Case{96, 7, 7, 7}, Case{120, 3, 2, 3},
          Case{120, 2, 2, 3}, Case{144, -15, -10, -15}, Case{192, 3, 2, 4}, Case{0, 5, 5, 5}}) {
        EXPECT_EQ(PixelsToDips(c.pixels, c.dpi), c.dips) << c.pixels << " px at " << c.dpi;
        EXPECT_EQ(DipsToPixels(c.dips, c.dpi), c.backToPixels) << c.dips << " DIP at " << c.dpi;
    }
    // A text 20 DIPs high measures 30 pixels at 144 dpi; fractions of a DIP
    // are cut before scaling back.
    EXPECT_EQ(MeasuredPixels(30.0, 144), 30);
    // 31.4 pixels are 20.93 DIPs, cut to 20, which is 30 pixels again.
    EXPECT_EQ(MeasuredPixels(31.4, 144), 30);
}

class WinGraphicsTest : public platform::testing::GtkFixture {};

TEST_F(WinGraphicsTest, DrawingOutsideAPassIsRefusedAndColoursLandAsGiven) {
    auto graphics = std::make_shared<QXWinGraphics>(40, 20, 96.0f);
    ASSERT_TRUE(graphics->IsValid());
    // Impossible values, so that a refused measurement which still wrote to `size` would show.
    QXPixelSize size{-1, -1};
    EXPECT_EQ(graphics->MeasureText(L"text", {0, 0, 40, 20}, size), QXResult::False);
    EXPECT_EQ(size, (QXPixelSize{-1, -1}));
    EXPECT_EQ(graphics->DrawText(L"text", {0, 0, 40, 20}), QXResult::False);
    EXPECT_EQ(graphics->FillRect({0, 0, 40, 20}, 0x808080, 1.0f), QXResult::False);
    EXPECT_EQ(graphics->SetColor(0xFFFFFF, 1.0f), QXResult::False);
    EXPECT_EQ(graphics->EndDraw(), QXResult::False);

    ASSERT_EQ(graphics->BeginDraw(), QXResult::Ok);
    EXPECT_EQ(graphics->BeginDraw(), QXResult::False); // the open pass stays
    EXPECT_EQ(graphics->FillRect({0, 0, 10, 20}, 0x808080, 1.0f), QXResult::Ok);
    EXPECT_EQ(graphics->FillRect({10, 0, 20, 20}, 0xFFFFFF, 1.0f), QXResult::Ok);
    EXPECT_EQ(graphics->FillRect({20, 0, 30, 20}, 0x3366CC, 1.0f), QXResult::Ok);
    EXPECT_EQ(graphics->EndDraw(), QXResult::Ok);

    cairo_surface_t* painted = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 20);
    cairo_t* cr = cairo_create(painted);
    graphics->Paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(painted);
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(painted));
    // Indexes below 40 lie in the first row, so each one is an x position inside one of the four
    // 10-pixel bands. The mask drops the byte that RGB24 leaves unused.
    EXPECT_EQ(data[5] & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(data[15] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(data[25] & 0xFFFFFF, 0x3366CCu);
    EXPECT_EQ(data[35] & 0xFFFFFF, 0x000000u); // the cleared surface
    cairo_surface_destroy(painted);
}

TEST_F(WinGraphicsTest, ThePixelSurfaceReachesThePaintedFrameWhenLetGo) {
    auto graphics = std::make_shared<QXWinGraphics>(4, 2, 96.0f);
    std::shared_ptr<IQXCVGraphics> surface;
    ASSERT_EQ(graphics->CreateCVGraphics(surface), QXResult::Ok);
    // Three different channel values, so swapped red and blue would come out as 0x332211.
    cv::Mat image(2, 4, CV_8UC4, cv::Scalar(0x11, 0x22, 0x33, 0xFF)); // red, green, blue, alpha
    ASSERT_EQ(surface->DrawImage(std::make_shared<LQXCVImage>(image), {0, 0, 4, 2}), QXResult::Ok);
    // Releasing the last reference marks the Cairo surface as changed, which has to happen before
    // Paint reads it.
    surface.reset();
    cairo_surface_t* painted = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 2);
    cairo_t* cr = cairo_create(painted);
    graphics->Paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(painted);
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(painted));
    EXPECT_EQ(data[0] & 0xFFFFFF, 0x112233u);
    cairo_surface_destroy(painted);

    // A zero size gives an unusable context, never a crash.
    auto empty = std::make_shared<QXWinGraphics>(0, 10, 96.0f);
    EXPECT_FALSE(empty->IsValid());
    EXPECT_EQ(empty->CreateCVGraphics(surface), QXResult::NotAvailable);
    EXPECT_EQ(empty->BeginDraw(), QXResult::NotAvailable);
}

} // namespace
