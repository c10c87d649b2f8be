/*
 * Checks the background image by reading its pixels back and comparing them with the picture or
 * colour they should come from. The fixture sets up a theme that the tests fill with files, and a
 * cache of its own, so paint counts start at zero in each test. Files written to the theme show
 * only after the next paint, so a test that changes them on a painted cache calls Refresh and not
 * Render. The tile picture's colours encode their position, which lets a single pixel prove where
 * a copy begins.
 */
#include "shell/win/FrameBackgroundDC.h"

#include "framework/view/IQXThemeService.h"
#include "platform/testing/MainLoopFixture.h"
#include "shell/win/testing/BarWorld.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Pixel {
    int red, green, blue;
    bool operator==(const Pixel&) const = default;
};

// Lets a failed comparison print the colours.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "rgb(" << p.red << "," << p.green << "," << p.blue << ")";
}

// Reads one pixel without its alpha; x and y must lie inside the image, as nothing checks them
// here.
Pixel At(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    // cairo keeps a pixel as one 32-bit word in the machine's byte order, so it is read whole and
    // split by shifts.
    std::uint32_t argb = 0;
    std::memcpy(&argb, row + 4 * x, 4);
    return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
            static_cast<int>(argb & 0xff)};
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const fs::path kData = GLIMMERBOX_TESTDATA_DIR;
// Where the tile picture came from: each pixel names its place.
Pixel TileAt(int x, int y) {
    // For x up to 99 and y up to 49, red reaches 198 and green 245, so both fit in a byte; blue
    // marks the first row and column. (7, 3) gives 14, 15, 0.
    return {2 * x, 5 * y, x == 0 || y == 0 ? 255 : 0};
}

class FrameBackgroundTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        world = std::make_unique<shelltest::BarWorld>();
    }
    void TearDown() override {
        // The image is released while the theme world and the main loop's fixture are still up;
        // the rest goes in the reverse order of SetUp.
        cache.Release();
        world.reset();
        MainLoopFixture::TearDown();
    }
    // The name under the theme is chosen apart from the source file, so any bytes can stand as the
    // PNG or the JPEG.
    void Picture(const std::string& name, const fs::path& from) {
        world->WriteTheme("default/Vantile/frame/" + name, Bytes(from));
    }
    // Asks the theme service for the expected colour, so that no test has to fix the palette's
    // values.
    Pixel RoleColour(int role) {
        std::shared_ptr<IQXThemeService> theme;
        EXPECT_EQ(GetThemeService(theme), QXResult::Ok);
        std::uint8_t a = 0, r = 0, g = 0, b = 0;
        EXPECT_EQ(theme->GetColorForRole(role, a, r, g, b), QXResult::Ok);
        return {r, g, b};
    }

    std::unique_ptr<shelltest::BarWorld> world;
    FrameBackgroundDC cache;
};

TEST_F(FrameBackgroundTest, PngComesBeforeJpegAndTheColourIsTheLastResort) {
    GError* error = nullptr;
    const fs::path jpeg = kData / "exif/orientation/landscape_1.jpg";
    GdkPixbuf* decoded = gdk_pixbuf_new_from_file(jpeg.c_str(), &error);
    ASSERT_TRUE(decoded);
    const guchar* first = gdk_pixbuf_get_pixels(decoded);
    // Copied before the unref below, which frees the pixels that `first` points to.
    const Pixel jpegCorner{first[0], first[1], first[2]};
    g_object_unref(decoded);

    // No picture: the palette's frame colour (the default theme reads its
    // colours from the user's setting).
    cache.Render({0, 0, 40, 30});
    EXPECT_EQ(At(cache.Surface(), 10, 10), RoleColour(2));

    Picture("FrameBackground.jpg", jpeg);
    // The cache already measures 40 x 30, so Render would return without looking for the new
    // picture.
    cache.Refresh({0, 0, 40, 30});
    EXPECT_EQ(At(cache.Surface(), 0, 0), jpegCorner) << "only the JPEG";

    Picture("FrameBackground.png", kData / "frame/tile-100x50.png");
    cache.Refresh({0, 0, 40, 30});
    EXPECT_EQ(At(cache.Surface(), 7, 3), TileAt(7, 3)) << "the PNG first";
}

TEST_F(FrameBackgroundTest, WithoutThePaletteTheThemesOwnFrameColourIsUsed) {
    world->WriteTheme("default/theme.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Themes>
  <Item key="frame.readColorFromSetting" value="false"/>
  <Item key="frame.background.color" r="12" g="34" b="56"/>
</Themes>
)");
    // No picture is written in this test, so the paint below has to take the colour path.
    ASSERT_EQ(world->theme->SetTheme(L"default"), QXResult::Ok);
    cache.Render({0, 0, 8, 8});
    EXPECT_EQ(At(cache.Surface(), 4, 4), (Pixel{12, 34, 56}));
}

// The file is found but does not decode, so the loader gives null after the lookup has succeeded;
// an image must still be made and painted.
TEST_F(FrameBackgroundTest, APictureThatCannotBeDecodedFallsBackToTheColour) {
    Picture("FrameBackground.png", kData / "frame/not-a-picture.png");
    cache.Render({0, 0, 20, 20});
    ASSERT_TRUE(cache.Surface());
    EXPECT_EQ(At(cache.Surface(), 5, 5), RoleColour(2));
}

TEST_F(FrameBackgroundTest, ThePictureIsTiledFromTheTopLeftCornerAndCutAtTheEdges) {
    Picture("FrameBackground.png", kData / "frame/tile-100x50.png");
    cache.Render({0, 0, 250, 120});
    ASSERT_EQ(cache.Width(), 250);
    ASSERT_EQ(cache.Height(), 120);
    // Three copies across, the last cut at 50 pixels; three down, the last
    // cut at 20.
    const int points[][2] = {{0, 0},  {99, 49},  {100, 0},   {150, 25},  {249, 49},
                             {0, 50}, {37, 100}, {249, 119}, {200, 100}, {99, 119}};
    // The remainder takes a point back to the first copy: (249, 119) must equal the tile's (49,
    // 19), which is 98, 95, 0.
    for (const auto& p : points)
        EXPECT_EQ(At(cache.Surface(), p[0], p[1]), TileAt(p[0] % 100, p[1] % 50)) << p[0] << "," << p[1];
}

TEST_F(FrameBackgroundTest, TheCacheGrowsWithTheFrameNeverShrinksAndAThemeChangeRepaintsIt) {
    // The size and the total number of paints expected after the step.
    struct Step {
        const char* what;
        QXRect rect;
        bool refresh;
        int width, height, paints;
    };
    // The steps share one cache, so their order matters: each starts from the size and count the
    // one before left. The rectangle at 10, 10 shows that only its size counts, not its place.
    // Each refresh adds exactly one paint, as the 1 x 1 image it passes through is painted only
    // when the window is no larger.
    const Step steps[] = {
        {"first paint", {0, 0, 300, 200}, false, 300, 200, 1},
        {"smaller changes nothing", {0, 0, 100, 100}, false, 300, 200, 1},
        {"same size changes nothing", {10, 10, 310, 210}, false, 300, 200, 1},
        {"wider only repaints all at the larger size", {0, 0, 400, 50}, false, 400, 200, 2},
        {"taller only", {0, 0, 10, 250}, false, 400, 250, 3},
        {"a theme change repaints at the current size though the cache is larger",
         {0, 0, 320, 240},
         true,
         320,
         240,
         4},
        {"a theme change at 1 x 1 still paints", {0, 0, 1, 1}, true, 1, 1, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.refresh)
            cache.Refresh(s.rect);
        else
            cache.Render(s.rect);
        EXPECT_EQ(cache.Width(), s.width);
        EXPECT_EQ(cache.Height(), s.height);
        EXPECT_EQ(cache.PaintCount(), s.paints);
    }
    // Releasing clears the size along with the image, so a later Render would start afresh.
    cache.Release();
    EXPECT_FALSE(cache.Surface());
    EXPECT_EQ(cache.Width(), 0);
    EXPECT_FALSE(cache.Create(0, 10)) << "an empty size makes no image";
}

} // namespace
