/*
 * Checks the caption's line height, size, shortening and painted pixels on real GTK widgets. A
 * test calls Start, with theme items or a DPI where it needs them, and then creates the caption in
 * Container(). Pixels are checked by calling Draw on an image in memory, so no draw signal has to
 * arrive. Tests that loop over several settings end the services after each round, before the next
 * Start.
 */
#include "shell/win/CaptionWnd.h"

#include "shell/win/testing/ToolbarTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace toolbartesting;

// Red shadow and white text on a black ground: the colour of a fully covered pixel tells what
// painted it last.
const std::string kShadowOn = "<Item key=\"frame.text.shadow.enable\" value=\"true\"/>\n"
                              "<Item key=\"frame.text.shadow.color\" r=\"255\" g=\"0\" b=\"0\"/>\n"
                              "<Item key=\"frame.text.color\" r=\"255\" g=\"255\" b=\"255\"/>\n";
// The text is white here too, so the two pictures differ only by the shadow.
const std::string kShadowOff = "<Item key=\"frame.text.shadow.enable\" value=\"false\"/>\n"
                               "<Item key=\"frame.text.color\" r=\"255\" g=\"255\" b=\"255\"/>\n";

// The caption drawn on black into an image of that size.
struct Picture {
    int width, height;
    std::vector<Rgb> pixels;
    // Pixels lie row by row: in a picture 200 wide, (3, 2) is index 403. Both coordinates must lie
    // inside the picture.
    const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Picture Render(const CaptionWnd& caption, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    caption.Draw(cr, width, height);
    cairo_destroy(cr);
    // Cairo may hold drawing back; the flush brings it into memory before the bytes are read.
    cairo_surface_flush(surface);
    Picture picture{width, height, {}};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // An RGB24 pixel is a 32-bit word in the machine's byte order, with red in bits 16 to
            // 23 and the top byte unused. Rows are found by the stride, which may be larger than
            // width * 4.
            const auto pixel = *reinterpret_cast<const std::uint32_t*>(
                data + y * cairo_image_surface_get_stride(surface) + x * 4);
            picture.pixels.push_back(Rgb{static_cast<std::uint8_t>(pixel >> 16),
                                         static_cast<std::uint8_t>(pixel >> 8),
                                         static_cast<std::uint8_t>(pixel)});
        }
    cairo_surface_destroy(surface);
    return picture;
}

class CaptionWndTest : public ToolbarWorld {};

TEST_F(CaptionWndTest, TheFontIsOne24DipLineAtEveryDpi) {
    struct Row {
        float dpi;
        int cell;
    };
    // The expected cell is 24 * dpi / 96, so 120 DPI gives 30 pixels.
    const Row rows[] = {{96.0f, 24}, {120.0f, 30}, {144.0f, 36}, {192.0f, 48}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dpi);
        Start("", row.dpi);
        CaptionWnd caption;
        ASSERT_TRUE(caption.Create(Container()));
        // One pixel of tolerance, as font metrics need not grow in exact proportion to the size.
        EXPECT_NEAR(caption.FontCellHeight(), row.cell, 1);
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    }
}

TEST_F(CaptionWndTest, SizeHitTestAndCreation) {
    Start();
    CaptionWnd caption;
    EXPECT_FALSE(caption.Create(nullptr));
    ASSERT_TRUE(caption.Create(Container()));
    EXPECT_FALSE(caption.Create(Container()));
    caption.SetHeight(40);
    QXSize size;
    caption.GetSize(size);
    EXPECT_EQ(size.width, 1);
    EXPECT_EQ(size.height, 40);
    EXPECT_TRUE(caption.IsHitTransparent()); // dragging the caption drags the window
}

TEST_F(CaptionWndTest, ALongCaptionEndsInAnEllipsisAtAWordBreak) {
    Start();
    CaptionWnd caption;
    ASSERT_TRUE(caption.Create(Container()));
    caption.SetText(L"Dropbox - A walk along the river in early spring");
    // 2000 pixels hold the whole caption, so nothing is cut and no ellipsis added.
    EXPECT_EQ(caption.DisplayedText(2000), caption.GetText());
    const std::wstring shown = caption.DisplayedText(200);
    // More than the ellipsis alone must be left, or the checks on the kept words would hold for an
    // empty text.
    ASSERT_GT(shown.size(), 1u);
    EXPECT_EQ(shown.back(), L'\u2026');
    const std::wstring kept = shown.substr(0, shown.size() - 1);
    // What is kept is whole words of the caption, cut before a blank.
    EXPECT_EQ(caption.GetText().compare(0, kept.size(), kept), 0) << ToUTF8(shown);
    EXPECT_EQ(caption.GetText()[kept.size()], L' ') << ToUTF8(shown);
    // One more word would not have fitted.
    const size_t next = caption.GetText().find(L' ', kept.size() + 1);
    // The search began past the blank that ends the kept text, so it finds the blank after the
    // next word. There is none if only the last word was dropped.
    ASSERT_NE(next, std::wstring::npos);
    CaptionWnd probe;
    ASSERT_TRUE(probe.Create(Container()));
    probe.SetText(caption.GetText().substr(0, next) + L"\u2026");
    // The text one word longer, with its ellipsis, is itself shortened at 200 pixels, which shows
    // that it does not fit.
    EXPECT_NE(probe.DisplayedText(200), probe.GetText());
}

TEST_F(CaptionWndTest, TheShadowLiesOneAndTwoPixelsToTheLowerRight) {
    Picture plain, shadowed;
    // Pointers, so that the address can tell below which picture the round fills.
    for (const std::string* items : {&kShadowOff, &kShadowOn}) {
        Start(*items);
        CaptionWnd caption;
        ASSERT_TRUE(caption.Create(Container()));
        caption.SetText(L"Holiday");
        (items == &kShadowOff ? plain : shadowed) = Render(caption, 200, 40);
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    }
    // Wherever the plain text is solid and its neighbour 1 or 2 pixels down
    // and right is empty, the shadow shows there; the text itself stays.
    int solid = 0, shadowSeen = 0;
    // Both loops stop 2 short of the edge, so that x + offset and y + offset stay inside the
    // picture.
    for (int y = 0; y + 2 < plain.height; ++y)
        for (int x = 0; x + 2 < plain.width; ++x) {
            if (!Near(plain.At(x, y), kWhite, 0))
                continue;
            ++solid;
            EXPECT_TRUE(Near(shadowed.At(x, y), kWhite, 0)) << x << "," << y;
            for (int offset : {1, 2}) {
                // The shadow is the same text moved by whole pixels: solid white at (10, 12) means
                // solid red at (11, 13) and (12, 14), unless the text itself lies there.
                if (plain.At(x + offset, y + offset) == Rgb{} &&
                    Near(shadowed.At(x + offset, y + offset), kRed, 0))
                    ++shadowSeen;
                else if (plain.At(x + offset, y + offset) == Rgb{})
                    ADD_FAILURE() << "no shadow at " << x + offset << "," << y + offset;
            }
        }
    // Without these minimums a blank picture would pass, as the loop would have nothing to
    // compare.
    EXPECT_GT(solid, 20);
    EXPECT_GT(shadowSeen, 10);
    // Vertically centred: as much room above the text as below.
    int top = plain.height, bottom = -1;
    // Finds the first and last row with ink. A blank picture leaves top at 40 and bottom at -1,
    // which the assertion below catches.
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
            if (plain.At(x, y) != Rgb{}) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top);
    // Ink in rows 14 to 28 of 40 leaves 14 rows above and 11 below, a difference of 3. The
    // tolerance is needed because Draw centres the layout's height, not the ink of these letters.
    EXPECT_LE(std::abs(top - (plain.height - 1 - bottom)), 8);
}

} // namespace
