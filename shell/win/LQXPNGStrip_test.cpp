#include "shell/win/LQXPNGStrip.h"

#include "framework/core/testing/TemporaryFolder.h"
#include "shell/win/testing/ToolbarTesting.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace toolbartesting;

TEST(LQXPNGStrip, TheFrameFollowsTheItemState) {
    struct Row {
        unsigned state;
        bool pressed;
        int frame;
    };
    const Row rows[] = {
        {0, false, 0},
        {kStripItemHot, false, 1},
        {kStripItemHot, true, 1}, // exactly hot wins over the pressed test
        {kStripItemDisabled, false, 3},
        {kStripItemDisabled, true, 3},
        {kStripItemSelected, true, 2},
        // Hot together with another flag is not "exactly hot": it falls
        // through to the pressed test.
        {kStripItemHot | kStripItemSelected, true, 2},
        {kStripItemHot | kStripItemSelected, false, 0},
        {kStripItemHot | kStripItemDisabled, false, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SelectStripFrame(row.state, row.pressed), row.frame)
            << std::hex << row.state << " " << row.pressed;
}

TEST(LQXPNGStrip, AFrameIsScaledToTheDpiAndCentredInItsButton) {
    struct Row {
        LQXIconBox item;
        int frameWidth, frameHeight;
        bool doubleSize;
        float dpi;
        LQXIconBox expected;
    };
    const Row rows[] = {
        // A 96 x 24 strip at 144 DPI: 36 x 36, centred.
        {{0, 0, 48, 48}, 24, 24, false, 144.0f, {6, 6, 36, 36}},
        {{0, 0, 32, 32}, 32, 32, false, 96.0f, {0, 0, 32, 32}},
        {{64, 0, 32, 32}, 32, 32, false, 96.0f, {64, 0, 32, 32}},
        // A double-size strip stands for half its pixels.
        {{0, 0, 64, 64}, 64, 64, true, 192.0f, {0, 0, 64, 64}},
        {{0, 0, 40, 40}, 64, 64, true, 120.0f, {0, 0, 40, 40}},
        {{0, 0, 32, 32}, 64, 64, true, 96.0f, {0, 0, 32, 32}},
        // A caption button wider than its icon; odd differences truncate.
        {{0, 0, 46, 32}, 32, 32, false, 96.0f, {7, 0, 32, 32}},
        {{0, 0, 35, 35}, 32, 32, false, 96.0f, {1, 1, 32, 32}},
        // An icon larger than its button hangs over both sides evenly.
        {{0, 0, 20, 20}, 32, 32, false, 96.0f, {-6, -6, 32, 32}},
    };
    for (const Row& row : rows) {
        const LQXIconBox box =
            PlaceStripFrame(row.item, row.frameWidth, row.frameHeight, row.doubleSize, row.dpi);
        EXPECT_EQ(box, row.expected) << row.frameWidth << " at " << row.dpi << ": " << box.x << "," << box.y
                                     << " " << box.width << "x" << box.height;
    }
}

TEST(LQXPNGStrip, DoubleSizeNamesPutTheMarkBeforeTheExtension) {
    EXPECT_EQ(DoubleSizeName(L"Vantile/actions/ShowView.png"), L"Vantile/actions/ShowView@2x.png");
    EXPECT_EQ(DoubleSizeName(L"Glimmerbox/actions/Zoom(In).png"), L"Glimmerbox/actions/Zoom(In)@2x.png");
    EXPECT_EQ(DoubleSizeName(L"a/b"), L"a/b@2x");
}

Rgb PixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto pixel =
        *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
    return Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
               static_cast<std::uint8_t>(pixel)};
}

class LQXPNGStripCacheTest : public ::testing::Test {
protected:
    std::string Strip(const std::string& name, int frame = 8) {
        const auto file = m_folder.Path() / name;
        toolbartesting::WriteStrip(file, frame, {kWhite, kRed, kGreen, kBlue});
        return file.string();
    }
    qxtesting::TemporaryFolder m_folder{"strip-cache"};
    LQXPNGStripCache m_cache;
};

TEST_F(LQXPNGStripCacheTest, EachFileIsDecodedOnceUntilTheThemeChanges) {
    const std::string a = Strip("a.png");
    const std::string b = Strip("b.png");
    m_cache.UseTheme(L"/themes/default");
    cairo_surface_t* first = m_cache.Get(a, 16, 16, 0xFFFFFF);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_cache.Get(a, 16, 16, 0xFFFFFF), first); // a repaint is a plain copy
    EXPECT_NE(m_cache.Get(a, 24, 24, 0xFFFFFF), nullptr);
    EXPECT_EQ(m_cache.ScaledCount(), 2);
    // Another icon colour drops the strips scaled in the old one, so cycling
    // through colours does not pile them up; the file is not read again.
    for (std::uint32_t tint = 0; tint < 50; ++tint)
        EXPECT_NE(m_cache.Get(a, 16, 16, tint), nullptr);
    EXPECT_EQ(m_cache.ScaledCount(), 1);
    EXPECT_NE(m_cache.Get(a, 16, 16, 0xFFFFFF), nullptr);
    EXPECT_EQ(m_cache.DecodeCount(), 1);
    EXPECT_NE(m_cache.Get(b, 16, 16, 0xFFFFFF), nullptr);
    EXPECT_EQ(m_cache.DecodeCount(), 2);

    m_cache.UseTheme(L"/themes/default"); // the same theme keeps everything
    (void)m_cache.Get(a, 16, 16, 0xFFFFFF);
    EXPECT_EQ(m_cache.DecodeCount(), 2);

    // A changed picture under the same name shows after a theme change.
    toolbartesting::WriteStrip(a, 8, {kBlue, kBlue, kBlue, kBlue});
    m_cache.UseTheme(L"/themes/dark");
    cairo_surface_t* again = m_cache.Get(a, 16, 16, 0xFFFFFF);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(m_cache.DecodeCount(), 3);
    EXPECT_EQ(PixelAt(again, 4, 4), kBlue);
    m_cache.Invalidate();
    (void)m_cache.Get(a, 16, 16, 0xFFFFFF);
    EXPECT_EQ(m_cache.DecodeCount(), 4);
}

TEST_F(LQXPNGStripCacheTest, FramesAreScaledApartAndTinted) {
    const std::string file = Strip("strip.png", 8);
    cairo_surface_t* scaled = m_cache.Get(file, 24, 24, 0xFFFFFF);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(scaled), 96);
    EXPECT_EQ(cairo_image_surface_get_height(scaled), 24);
    // The edges of each frame keep its own colour: nothing bleeds over.
    const Rgb colours[] = {kWhite, kRed, kGreen, kBlue};
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(PixelAt(scaled, frame * 24, 12), colours[frame]) << frame;
        EXPECT_EQ(PixelAt(scaled, frame * 24 + 23, 12), colours[frame]) << frame;
    }
    // The tint multiplies every channel: white takes the tint's colour.
    cairo_surface_t* tinted = m_cache.Get(file, 24, 24, 0x0080FF);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(PixelAt(tinted, 12, 12), (Rgb{0, 128, 255}));
    EXPECT_EQ(PixelAt(tinted, 24 + 12, 12), (Rgb{0, 0, 0})); // red times no red
    EXPECT_EQ(PixelAt(tinted, 72 + 12, 12), (Rgb{0, 0, 255}));
}

TEST_F(LQXPNGStripCacheTest, BadFilesDrawNothingAndAreNotReadAgain) {
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(m_folder.Path() / name, std::ios::binary) << bytes;
        return (m_folder.Path() / name).string();
    };
    const std::string files[] = {
        (m_folder.Path() / "missing.png").string(),
        write("empty.png", ""),
        write("text.png", "not a picture"),
        write("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18)),
    };
    for (const std::string& file : files) {
        EXPECT_EQ(m_cache.Get(file, 16, 16, 0xFFFFFF), nullptr) << file;
        int w = 0, h = 0;
        EXPECT_FALSE(m_cache.GetFrameSize(file, w, h)) << file;
    }
    const int decodes = m_cache.DecodeCount();
    for (const std::string& file : files)
        EXPECT_EQ(m_cache.Get(file, 16, 16, 0xFFFFFF), nullptr) << file;
    EXPECT_EQ(m_cache.DecodeCount(), decodes);

    // Narrower than four frames of one pixel, or asked at no size.
    cairo_surface_t* narrow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 3);
    ASSERT_EQ(cairo_surface_write_to_png(narrow, (m_folder.Path() / "narrow.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(narrow);
    EXPECT_EQ(m_cache.Get((m_folder.Path() / "narrow.png").string(), 16, 16, 0xFFFFFF), nullptr);
    const std::string good = Strip("good.png");
    EXPECT_EQ(m_cache.Get(good, 0, 16, 0xFFFFFF), nullptr);
    EXPECT_EQ(m_cache.Get(good, 16, -1, 0xFFFFFF), nullptr);
}

} // namespace
