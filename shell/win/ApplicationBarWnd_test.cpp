/*
 * Checks bars built from real GTK widgets against a BarWorld, which supplies the DPI, the theme
 * and the full-screen flag. Tests start a world, create a bar with fixed-size children and, where
 * layout or painting matters, show it in a window and wait for its allocation. They then compare
 * wanted heights, child allocations, pass-through flags or drawn pixels with values worked out by
 * hand. The fixture holds world, bar, children and window, and tests that loop over cases must
 * clear what they made before the next round.
 */
#include "shell/win/ApplicationBarWnd.h"

#include "framework/view/IQXThemeService.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/FrameBackgroundDC.h"
#include "shell/win/testing/BarWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// A row child of a fixed size drawn in one colour.
class FakeChild final : public ApplicationBarChildWnd {
public:
    FakeChild(int width, int height, bool transparent = false)
        : m_width(width), m_height(height), m_transparent(transparent) {}
    // Reports the constructor's size whatever the widget's allocation is, so the expected
    // rectangles depend only on the numbers in the test.
    void GetSize(QXSize& size) override { size = {m_width, m_height}; }
    bool IsHitTransparent() const override { return m_transparent; }
    // Shows the bar's background at its place, as every bar child does.
    bool Create(GtkWidget* parent) {
        GtkWidget* area = gtk_drawing_area_new();
        // Returning TRUE ends the draw signal here, so the bar's background is all the child
        // shows.
        g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer) {
                             PaintParentBackground(widget, cr);
                             return TRUE;
                         }),
                         nullptr);
        return AttachWidget(parent, area);
    }

private:
    int m_width, m_height;
    bool m_transparent;
};

struct Dpi {
    float dpi;
    int button; // "toolbar.button.size", 32 DIP
    int border; // "frame.border.size", 1 DIP
};
// Each size is its DIP value times dpi / 96, rounded to the nearest pixel. At 120 the button is 32
// x 1.25 = 40 and the border 1.25 becomes 1; at 144 they are 48 and 1.5, which becomes 2.
const Dpi kDpis[] = {{96, 32, 1}, {120, 40, 1}, {144, 48, 2}, {192, 64, 2}};

class ApplicationBarWndTest : public platform::testing::GtkFixture {
protected:
    void TearDown() override {
        // The bar goes while its window still stands, and the world goes after both because the
        // bar's code reads the theme and the full-screen state that the world sets up.
        bar.reset();
        if (window)
            gtk_widget_destroy(window);
        // The background cache is reached through a global function, so its picture could
        // otherwise carry over into the next test.
        GetFrameBackgroundDC().Release();
        world.reset();
        GtkFixture::TearDown();
    }

    void StartWorld(float dpi) { world = std::make_unique<shelltest::BarWorld>(dpi); }

    // A bar of `position` with children of these sizes under keys 0, 1, 2.
    void MakeBar(int position, std::initializer_list<std::pair<int, int>> sizes,
                 bool middleTransparent = false) {
        bar = std::make_unique<ApplicationBarWnd>(position);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(bar->Create());
        int key = 0;
        for (auto [width, height] : sizes) {
            auto child = std::make_shared<FakeChild>(width, height, middleTransparent && key == 1);
            ASSERT_TRUE(child->Create(bar->Widget()));
            ASSERT_TRUE(bar->AddChild(key, child));
            // Keys are handed out in order from 0, so children[key] is the child under that key as
            // long as the vector was empty at the start. Loops that build several bars clear it
            // for that reason.
            children.push_back(child);
            ++key;
        }
    }

    // Shows the bar alone in a window of that size (`top` pixels down from
    // the window's top) and waits for its layout.
    void ShowInWindow(int width, int height, int top = 0) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // The margin takes up the extra height, so the bar gets exactly the size asked for. A bar
        // 40 high with `top` 30 sits at y = 30 in a window 70 high.
        gtk_window_set_default_size(GTK_WINDOW(window), width, height + top);
        gtk_widget_set_margin_top(bar->Widget(), top);
        gtk_container_add(GTK_CONTAINER(window), bar->Widget());
        gtk_widget_show(bar->Widget());
        gtk_widget_show(window);
        // Mapping and allocation happen in the main loop, so the test has to let it run until the
        // bar has its final size.
        ASSERT_TRUE(RunUntil([&] {
            GtkAllocation a;
            gtk_widget_get_allocation(bar->Widget(), &a);
            return gtk_widget_get_mapped(bar->Widget()) && a.width == width && a.height == height;
        }));
        // Laying out the children queues a further allocation, which must have run before their
        // positions are read.
        RunUntilIdle();
    }

    // Turns GTK's position and size into edges: a 48 x 48 child at (0, 8) becomes {0, 8, 48, 56}.
    QXRect Allocation(int key) {
        GtkAllocation a;
        gtk_widget_get_allocation(children[key]->Widget(), &a);
        return {a.x, a.y, a.x + a.width, a.y + a.height};
    }

    std::unique_ptr<shelltest::BarWorld> world;
    std::unique_ptr<ApplicationBarWnd> bar;
    std::vector<std::shared_ptr<FakeChild>> children;
    GtkWidget* window = nullptr;
};

TEST_F(ApplicationBarWndTest, BarHeightIsTheTallestToolbarButtonPlusTheBorderInFullScreenAtEachDpi) {
    for (const Dpi& d : kDpis) {
        SCOPED_TRACE("dpi " + std::to_string(static_cast<int>(d.dpi)));
        StartWorld(d.dpi);
        const int s = GetThemeInteger(L"toolbar.button.size");
        ASSERT_EQ(s, d.button);
        ASSERT_EQ(GetThemeInteger(L"frame.border.size"), d.border);
        for (int position : {ApplicationBarWnd::kTop, ApplicationBarWnd::kBottom}) {
            // The sizes differ so that only the tallest height can give the expected result: the
            // second child is half as high, and the third is twice as wide but no higher.
            MakeBar(position, {{s, s}, {1, s / 2}, {2 * s, s}});
            // An invisible child still counts for the height.
            gtk_widget_hide(children[2]->Widget());
            world->client->fullScreen = false;
            EXPECT_EQ(bar->GetBarHeight(), d.button);
            world->client->fullScreen = true;
            EXPECT_EQ(bar->GetBarHeight(), d.button + d.border);
            // Drops the test's references first, so the bar holds the last ones and its destructor
            // releases the children while its own widget still exists.
            children.clear();
            bar.reset();
        }
        // Without this, the next StartWorld() would construct the new world before the old one is
        // destroyed.
        world.reset();
    }
}

TEST_F(ApplicationBarWndTest, AChildlessBarWantsNoHeightOutsideFullScreen) {
    StartWorld(144);
    bar = std::make_unique<ApplicationBarWnd>(ApplicationBarWnd::kBottom);
    ASSERT_TRUE(bar->Create());
    EXPECT_EQ(bar->GetBarHeight(), 0);
    world->client->fullScreen = true;
    // With no children only the border is left, 1 DIP at 144 dpi, which rounds to 2.
    EXPECT_EQ(bar->GetBarHeight(), 2);
}

TEST_F(ApplicationBarWndTest, ChildrenKeysAreTakenOnce) {
    StartWorld(96);
    MakeBar(ApplicationBarWnd::kBottom, {{10, 10}});
    // Never given a widget, which is fine here because AddChild() turns it down for the taken key
    // before touching it.
    auto other = std::make_shared<FakeChild>(5, 5);
    EXPECT_FALSE(bar->AddChild(0, other)) << "a taken key";
    EXPECT_FALSE(bar->AddChild(1, nullptr)) << "no child";
    std::shared_ptr<ApplicationBarChildWnd> found;
    EXPECT_TRUE(bar->FindChild(0, found));
    EXPECT_EQ(found, children[0]) << "the first child stays";
    // Preset to a non-null child so that a lookup which cleared the result would be noticed.
    found = other;
    EXPECT_FALSE(bar->FindChild(1, found));
    EXPECT_EQ(found, other) << "untouched when absent";
    EXPECT_FALSE(bar->Create()) << "a second creation";
}

// The layout reaches the real widgets, including the collapse of the middle
// child and the top bar's lifted row in full screen.
TEST_F(ApplicationBarWndTest, RealWidgetsTakeTheRowLayout) {
    struct Case {
        std::string name;
        int position;
        bool fullScreen;
        int width;
        std::array<QXRect, 3> expected;
    };
    // The outer children keep their own widths at the two ends and the middle one fills the gap:
    // at width 400 it runs from 48 to 400 - 96 = 304, though it asks for 1. Tops follow from
    // standing on the bottom edge: 56 - 48 = 8 and 56 - 24 = 32. The top bar in full screen moves
    // all of this up by the border, 2. At width 120 the right child starts at 24, overlapping the
    // left one, so nothing is left for the middle.
    const Case cases[] = {
        {"bottom bar",
         ApplicationBarWnd::kBottom,
         false,
         400,
         {QXRect{0, 8, 48, 56}, QXRect{48, 32, 304, 56}, QXRect{304, 8, 400, 56}}},
        {"top bar in full screen stands above the border strip",
         ApplicationBarWnd::kTop,
         true,
         400,
         {QXRect{0, 6, 48, 54}, QXRect{48, 30, 304, 54}, QXRect{304, 6, 400, 54}}},
        {"bottom bar in full screen stands on its bottom edge",
         ApplicationBarWnd::kBottom,
         true,
         400,
         {QXRect{0, 8, 48, 56}, QXRect{48, 32, 304, 56}, QXRect{304, 8, 400, 56}}},
        {"narrow bar collapses the middle",
         ApplicationBarWnd::kBottom,
         false,
         120,
         {QXRect{0, 8, 48, 56}, QXRect{0, 0, 0, 0}, QXRect{24, 8, 120, 56}}},
    };
    StartWorld(144); // border 2
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the bar is shown, because Place() lays the row out only when the size
        // changes; switching later would not move the children by itself.
        world->client->fullScreen = c.fullScreen;
        MakeBar(c.position, {{48, 48}, {1, 24}, {96, 48}});
        ShowInWindow(c.width, 56);
        for (int key = 0; key < 3; ++key) {
            const QXRect got = Allocation(key);
            // The widget's allocation cannot show a 0 x 0 rectangle, so the collapse is read from
            // the rectangle the bar recorded, and the allocation is only held to one pixel.
            if (c.expected[key].IsEmpty()) {
                QXRect placed;
                ASSERT_TRUE(bar->GetChildRect(children[key]->Widget(), placed));
                EXPECT_EQ(placed, c.expected[key]) << "child " << key;
                EXPECT_LE(got.right - got.left, 1) << "GTK gives at least one pixel";
            } else {
                EXPECT_EQ(got, c.expected[key]) << "child " << key << " at " << got.left << "," << got.top
                                                << " " << got.right - got.left << "x" << got.bottom - got.top;
            }
        }
        children.clear();
        bar.reset();
        gtk_widget_destroy(window);
        // Keeps TearDown() from destroying the same window a second time.
        window = nullptr;
    }
}

TEST_F(ApplicationBarWndTest, OutsideFullScreenClicksGoThroughTheBarAndTheCaptionButNotTheButtons) {
    StartWorld(96);
    MakeBar(ApplicationBarWnd::kTop, {{32, 32}, {1, 32}, {32, 32}}, /*middleTransparent=*/true);
    ShowInWindow(300, 32);
    // Reads the flag from the GdkWindow, so the widget must be realized and have its own window,
    // as a drawing area does.
    auto through = [](GtkWidget* widget) {
        return gdk_window_get_pass_through(gtk_widget_get_window(widget));
    };
    EXPECT_FALSE(through(children[0]->Widget()));
    EXPECT_FALSE(through(children[2]->Widget()));
    // Outside full screen the bar's empty parts and the caption (which drags
    // the window) let clicks through; in full screen the bar takes them all,
    // and is painted slightly see-through.
    for (bool fullScreen : {false, true, false}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        bar->ApplyFullScreenStyle(fullScreen);
        EXPECT_EQ(through(bar->Widget()), !fullScreen);
        EXPECT_EQ(through(children[1]->Widget()), !fullScreen);
        EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(bar->Widget()), fullScreen ? 230 / 255.0 : 1.0);
    }
}

struct Pixel {
    int red, green, blue;
    bool operator==(const Pixel&) const = default;
};
// Lets a failed comparison print the colours instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "rgb(" << p.red << "," << p.green << "," << p.blue << ")";
}

// The bar as GTK draws it, children included.
class Drawn {
public:
    // Draws into an image of the widget's allocated size, so the widget must have been laid out
    // before. Coordinates passed to At() are then the bar's own.
    explicit Drawn(GtkWidget* widget)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(widget),
                                               gtk_widget_get_allocated_height(widget))) {
        cairo_t* cr = cairo_create(m_surface);
        gtk_widget_draw(widget, cr);
        cairo_destroy(cr);
        // Cairo asks for a flush before the pixel data is read directly.
        cairo_surface_flush(m_surface);
    }
    ~Drawn() { cairo_surface_destroy(m_surface); }
    // The caller must stay inside the image, as nothing checks the range. Rows are found by the
    // stride, which may be longer than the pixels need. ARGB32 is one 32-bit number in the
    // machine's byte order, so shifting works on any machine: 0xFF1E6400 gives red 30, green 100,
    // blue 0. Colours are premultiplied, and match the plain ones where alpha is 255.
    Pixel At(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        std::uint32_t argb = 0;
        std::memcpy(&argb, row + 4 * x, 4);
        return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                static_cast<int>(argb & 0xff)};
    }

private:
    cairo_surface_t* m_surface;
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The alpha is read
// but left out of the result.
Pixel RoleColour(int role) {
    std::shared_ptr<IQXThemeService> theme;
    EXPECT_EQ(GetThemeService(theme), QXResult::Ok);
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    EXPECT_EQ(theme->GetColorForRole(role, a, r, g, b), QXResult::Ok);
    return {r, g, b};
}

// The bar and its children show the frame background at their place in the
// window; in full screen the border strip lies along the row's outer side
// (the top bar's bottom, the bottom bar's top); while sliding the bar keeps
// the background of its resting place.
TEST_F(ApplicationBarWndTest, TheBarAndItsChildrenShowTheFrameBackgroundUnderThemAndTheBorderStrip) {
    StartWorld(192); // border 2
    std::ifstream in(std::string(GLIMMERBOX_TESTDATA_DIR) + "/frame/tile-100x50.png", std::ios::binary);
    // The tile has to be in the theme before the cache is rendered below, or the picture would not
    // contain it.
    world->WriteTheme("default/Vantile/frame/FrameBackground.png",
                      std::string(std::istreambuf_iterator<char>(in), {}));
    // Each pixel of the tile names its place: red 2x, green 5y (in the tile).
    auto tile = [](int x, int y) {
        // The picture repeats every 100 by 50 pixels, so (60, 112) is tile pixel (60, 12), which
        // is rgb(120, 60, 0). Blue is 255 along the tile's left column and top row, which makes
        // the seams show.
        x %= 100;
        y %= 50;
        return Pixel{2 * x, 5 * y, x == 0 || y == 0 ? 255 : 0};
    };
    // Large enough for the frozen rectangle further down, whose right edge at 350 and bottom edge
    // at 140 lie outside the 300 x 70 window.
    GetFrameBackgroundDC().Render({0, 0, 400, 200});
    const Pixel border = RoleColour(3);

    for (int position : {ApplicationBarWnd::kTop, ApplicationBarWnd::kBottom}) {
        for (bool fullScreen : {false, true}) {
            SCOPED_TRACE(std::string(position == ApplicationBarWnd::kTop ? "top" : "bottom") +
                         (fullScreen ? ", full screen" : ""));
            // Only the flag is set, not the full-screen style, so the bar is drawn opaque and its
            // pixels can be compared exactly.
            world->client->fullScreen = fullScreen;
            MakeBar(position, {{30, 30}, {1, 20}, {40, 30}});
            ShowInWindow(300, 40, /*top=*/30);
            const Drawn drawn(bar->Widget());
            // The strip is 2 high, so in the top bar it starts at 40 - 2 = 38.
            const int stripTop = position == ApplicationBarWnd::kTop ? 38 : 0;
            // The points cover the left child, the middle one (100, 25), the right one (280, 15),
            // the bare bar above the middle (150, 5), and one row in each bar's strip: y = 38 for
            // the top bar, y = 1 for the bottom one.
            for (auto [x, y] :
                 {std::pair{5, 12}, {15, 20}, {100, 25}, {280, 15}, {150, 5}, {150, 38}, {150, 1}}) {
                const bool inStrip = fullScreen && y >= stripTop && y < stripTop + 2;
                // The bar starts 30 pixels down in the window, so its row y shows the frame
                // background's row y + 30.
                EXPECT_EQ(drawn.At(x, y), inStrip ? border : tile(x, y + 30)) << x << "," << y;
            }
            // Frozen at another resting place, it shows that place's part.
            bar->SetFrozenBackground({50, 100, 350, 140});
            const Drawn frozen(bar->Widget());
            // Bar pixel (10, 12) plus the frozen corner (50, 100) gives (60, 112). The point lies
            // in the left child, so this also goes through PaintParentBackground().
            EXPECT_EQ(frozen.At(10, 12), tile(60, 112));
            EXPECT_EQ(frozen.At(290, 12), tile(340, 112)) << "the child too";
            children.clear();
            bar.reset();
            gtk_widget_destroy(window);
            window = nullptr;
        }
    }
}

} // namespace
