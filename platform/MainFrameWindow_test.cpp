#include "platform/MainFrameWindow.h"

#include "platform/testing/WebTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace {

using Style = platform::MainFrameWindow::FrameStyle;

GtkAllocation AllocationOf(GtkWidget* widget) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    return allocation;
}

bool Same(const GdkRectangle& a, const GdkRectangle& b) {
    return std::tie(a.x, a.y, a.width, a.height) == std::tie(b.x, b.y, b.width, b.height);
}

std::string Text(const GdkRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// Hands the window a state change as the window system would.
void SendWindowState(GtkWindow* window, GdkWindowState state) {
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->window_state.changed_mask =
        GdkWindowState(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
    event->window_state.new_window_state = state;
    gboolean handled = FALSE;
    g_signal_emit_by_name(window, "window-state-event", event, &handled);
    gdk_event_free(event);
}

class MainFrameWindowTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        frame = std::make_unique<platform::MainFrameWindow>("frame", 400, 300);
        frame->Show();
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(frame->Native())); }));
    }
    void TearDown() override {
        frame.reset();
        GtkFixture::TearDown();
    }
    // Waits until the content area lies at `expected` in the window.
    bool ContentAt(const GdkRectangle& expected) {
        frame->RecalcLayout();
        return RunUntil([&] { return Same(AllocationOf(frame->ContentArea()), expected); },
                        std::chrono::seconds(30));
    }
    std::unique_ptr<platform::MainFrameWindow> frame;
};

TEST_F(MainFrameWindowTest, TheContentAreaLiesInsideTheFrameTheBorderLinesAndTheBars) {
    frame->SetContentInsets(0, 40, 0, 30);
    EXPECT_TRUE(ContentAt({0, 40, 400, 230})) << "the window manager's frame: the bars only";
    EXPECT_TRUE(gtk_window_get_decorated(frame->Native()));

    Style style{4, 1, false, 1, 0, 0};
    frame->SetFrameStyleSource([&] { return style; });
    EXPECT_FALSE(gtk_window_get_decorated(frame->Native()));
    struct Case {
        const char* name;
        Style style;
        GdkWindowState state;
        GdkRectangle expected;
    };
    const Case cases[] = {
        {"framed", {4, 1, false}, GdkWindowState(0), {4, 42, 392, 300 - 42 - 35}},
        {"thicker lines, wider frame", {8, 3, false}, GdkWindowState(0), {8, 46, 384, 300 - 46 - 41}},
        {"no lines", {4, 0, false}, GdkWindowState(0), {4, 40, 392, 300 - 40 - 34}},
        {"maximised", {4, 1, false}, GDK_WINDOW_STATE_MAXIMIZED, {0, 41, 400, 300 - 41 - 31}},
        {"full screen asked for", {4, 1, true}, GdkWindowState(0), {0, 0, 400, 300}},
        {"full screen by the window's state", {4, 1, false}, GDK_WINDOW_STATE_FULLSCREEN, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        style = c.style;
        SendWindowState(frame->Native(), c.state);
        EXPECT_TRUE(ContentAt(c.expected)) << c.name << ": " << Text(AllocationOf(frame->ContentArea()));
    }
    SendWindowState(frame->Native(), GdkWindowState(0));
    // Never smaller than 300 DIP either way (300 pixels at the display's 96).
    gtk_window_resize(frame->Native(), 120, 100);
    frame->RecalcLayout();
    RunUntilIdle();
    int width = 0;
    int height = 0;
    gtk_window_get_size(frame->Native(), &width, &height);
    EXPECT_GE(width, 300);
    EXPECT_GE(height, 300);
    gtk_window_resize(frame->Native(), 400, 300);
    frame->SetFrameStyleSource({});
    EXPECT_TRUE(gtk_window_get_decorated(frame->Native()));
    EXPECT_TRUE(ContentAt({0, 40, 400, 230}));
    EXPECT_EQ(frame->HitTest(0, 0), platform::FrameHit::Client);
}

TEST_F(MainFrameWindowTest, ARestoredWindowComesBackOnAMonitorThatIsStillThere) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(frame->Native()));
    GdkRectangle screen;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, 0), &screen);
    ASSERT_EQ(gdk_display_get_n_monitors(display), 1);
    const int right = screen.x + screen.width;
    const int bottom = screen.y + screen.height;
    struct Case {
        const char* name;
        GdkRectangle saved;
        GdkRectangle expected;
    };
    // Where the window was kept, on a monitor that is gone now.
    const Case cases[] = {
        {"monitor on the left",
         {screen.x - 900, screen.y + 50, 420, 320},
         {screen.x, screen.y + 50, 420, 320}},
        {"monitor on the right",
         {right + 100, screen.y + 60, 420, 320},
         {right - 420, screen.y + 60, 420, 320}},
        {"monitor above", {screen.x + 70, screen.y - 700, 420, 320}, {screen.x + 70, screen.y, 420, 320}},
        {"larger than the monitor left",
         {screen.x - 50, screen.y - 40, screen.width + 300, screen.height + 200},
         screen},
        {"below and to the right",
         {right + 10, bottom + 10, 420, 320},
         {right - 420, bottom - 320, 420, 320}},
    };
    GtkWindow* window = frame->Native();
    const auto placedAt = [&](const GdkRectangle& r) {
        return RunUntil(
            [&] {
                GdkRectangle now;
                gtk_window_get_position(window, &now.x, &now.y);
                gtk_window_get_size(window, &now.width, &now.height);
                return Same(now, r);
            },
            std::chrono::seconds(30));
    };
    EXPECT_FALSE(frame->RestorePlacement()) << "nothing kept yet";
    for (const Case& c : cases) {
        gtk_window_move(window, c.saved.x, c.saved.y);
        gtk_window_resize(window, c.saved.width, c.saved.height);
        ASSERT_TRUE(placedAt(c.saved)) << c.name;
        frame->SavePlacement();
        gtk_window_move(window, screen.x + 10, screen.y + 10);
        ASSERT_TRUE(placedAt({screen.x + 10, screen.y + 10, c.saved.width, c.saved.height})) << c.name;
        ASSERT_TRUE(frame->RestorePlacement());
        EXPECT_TRUE(placedAt(c.expected)) << c.name;
    }
}

// The frame's resize cursor follows the pointer over its edges, also for
// motion reported by a window inside the frame's own: the point is taken
// from the event's window, not from the screen point (the screen points
// given here lie on the other side of the edge).
TEST_F(MainFrameWindowTest, TheResizeCursorFollowsMotionOverTheFramesEdges) {
    frame->SetContentInsets(0, 40, 0, 30);
    Style style{4, 1, false, 1, 0, 0};
    frame->SetFrameStyleSource([&] { return style; });
    ASSERT_TRUE(ContentAt({4, 42, 392, 300 - 42 - 35}));
    GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(frame->Native()));
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(top, &originX, &originY);
    // A child window along the left edge, from (0, 100), as a widget with a
    // window of its own would have.
    GdkWindowAttr attributes{};
    attributes.x = 0;
    attributes.y = 100;
    attributes.width = 60;
    attributes.height = 100;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.window_type = GDK_WINDOW_CHILD;
    GdkWindow* child = gdk_window_new(top, &attributes, GDK_WA_X | GDK_WA_Y);
    gdk_window_set_user_data(child, frame->Native());
    struct Case {
        const char* name;
        GdkWindow* window;
        double x, y;          // in `window`
        int screenX, screenY; // in the frame, by the screen point
        bool resize;
    };
    const Case cases[] = {
        {"left edge, the frame's window", top, 2, 150, 30, 150, true},
        {"inside, the frame's window", top, 30, 150, 2, 150, false},
        {"left edge, a child window", child, 2, 50, 30, 150, true},
        {"inside, a child window", child, 30, 50, 2, 150, false},
    };
    for (const Case& c : cases) {
        GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.window = GDK_WINDOW(g_object_ref(c.window));
        event->motion.x = c.x;
        event->motion.y = c.y;
        event->motion.x_root = originX + c.screenX;
        event->motion.y_root = originY + c.screenY;
        gboolean handled = FALSE;
        g_signal_emit_by_name(frame->Native(), "motion-notify-event", event, &handled);
        gdk_event_free(event);
        EXPECT_EQ(gdk_window_get_cursor(top) != nullptr, c.resize) << c.name;
    }
    gdk_window_set_user_data(child, nullptr);
    gdk_window_destroy(child);
}

} // namespace

namespace {

// What the window's background painter was asked for: how often it ran,
// how often with nothing it could paint, and whether it could reach a point
// of the content area and one of the frame.
struct BackgroundCalls {
    int paints = 0;
    int emptyPaints = 0;
    bool reachedContent = false;
    bool reachedFrame = false;
};

} // namespace

// The window paints its background only where it shows: beneath the active
// page when that page paints nothing of its own, never beneath an opaque one
// (a redraw of the page alone paints no background at all, and a redraw of
// the whole window only around the page).
//
// Other damage may join the page's redraw in one frame (a late redraw of the
// window, or another window on the display moving off this one); the
// painter then runs for the frame around the page, which is right. So the
// page's redraw is judged by what the painter could reach, and by whether it
// was ever asked to paint where nothing of it would show.
TEST_F(MainFrameWindowTest, TheBackgroundIsPaintedOnlyWhereNoOpaquePageCoversIt) {
    frame->SetContentInsets(0, 40, 0, 30);
    BackgroundCalls calls;
    frame->SetBackgroundPainter([&calls](cairo_t* cr, int, int) {
        ++calls.paints;
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
        calls.emptyPaints += (clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 0) ? 1 : 0;
        cairo_rectangle_list_destroy(clip);
        calls.reachedContent = calls.reachedContent || cairo_in_clip(cr, 200, 150);
        calls.reachedFrame = calls.reachedFrame || cairo_in_clip(cr, 200, 10);
    });
    struct Case {
        const char* name;
        bool opaque;
        bool pageRedrawPaintsBackground;
        bool windowRedrawReachesContent;
    };
    for (const Case& c : {Case{"a page that paints nothing of its own", false, true, true},
                          Case{"an opaque page", true, false, false}}) {
        GtkWidget* page = gtk_drawing_area_new();
        int pageDraws = 0;
        g_signal_connect(page, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer draws) {
                             ++*static_cast<int*>(draws);
                             cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
                             cairo_paint(cr);
                             return TRUE;
                         }),
                         &pageDraws);
        platform::MainFrameWindow::SetPageOpaque(page, c.opaque);
        ASSERT_TRUE(frame->AddPage(page)) << c.name;
        frame->ShowPage(page);
        frame->SetActivePage(page);
        ASSERT_TRUE(ContentAt({0, 40, 400, 230})) << c.name;
        ASSERT_TRUE(RunUntil([&] { return pageDraws > 0 && AllocationOf(page).width == 400; })) << c.name;
        RunUntilIdle();

        // The page alone, as a slideshow's frame redraws it.
        calls = {};
        const int before = pageDraws;
        gtk_widget_queue_draw(page);
        ASSERT_TRUE(RunUntil([&] { return pageDraws > before; })) << c.name;
        RunUntilIdle();
        EXPECT_EQ(calls.reachedContent, c.pageRedrawPaintsBackground) << c.name << ": page redraw";
        EXPECT_EQ(calls.emptyPaints, 0) << c.name << ": the painter was asked to paint nothing";

        // The whole window: the frame around the page always.
        calls = {};
        frame->Invalidate();
        ASSERT_TRUE(RunUntil([&] { return calls.paints > 0; })) << c.name;
        EXPECT_TRUE(calls.reachedFrame) << c.name;
        EXPECT_EQ(calls.reachedContent, c.windowRedrawReachesContent) << c.name << ": window redraw";

        frame->RemovePage(page);
        RunUntilIdle();
    }
}

namespace {

// A page holding one widget that takes the keyboard focus.
GtkWidget* NewFocusablePage(GtkWidget*& focusable) {
    GtkWidget* page = gtk_event_box_new();
    focusable = gtk_drawing_area_new();
    gtk_widget_set_can_focus(focusable, TRUE);
    gtk_container_add(GTK_CONTAINER(page), focusable);
    gtk_widget_show(focusable);
    return page;
}

// Tells the window that it gained the keyboard, as the window system does
// when the window is activated.
void SendFocusIn(GtkWindow* window) {
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(window), event);
    gdk_event_free(event);
}

} // namespace

// The keyboard goes to the active view: when a page becomes the active, shown
// one, and whenever the window gains the focus, whatever held it before.
TEST_F(MainFrameWindowTest, TheActivePageTakesTheKeyboardWhenShownAndWhenTheWindowIsActivated) {
    GtkWidget* firstFocus = nullptr;
    GtkWidget* secondFocus = nullptr;
    GtkWidget* first = NewFocusablePage(firstFocus);
    GtkWidget* second = NewFocusablePage(secondFocus);
    GtkWidget* bar = gtk_button_new_with_label("bar");
    ASSERT_TRUE(frame->AddPage(first));
    ASSERT_TRUE(frame->AddPage(second));
    ASSERT_TRUE(frame->AddBar(bar));
    gtk_widget_show(bar);

    struct Step {
        const char* name;
        std::function<void()> act;
        GtkWidget* expectedFocus;
    };
    const Step steps[] = {
        {"the first page shown",
         [&] {
             frame->SetActivePage(first);
             frame->ShowPage(first);
         },
         firstFocus},
        {"the second page shown over it",
         [&] {
             frame->SetActivePage(second);
             frame->ShowPage(second);
             frame->HidePage(first);
         },
         secondFocus},
        {"the window activated after a bar held the keyboard",
         [&] {
             gtk_widget_grab_focus(bar);
             ASSERT_TRUE(gtk_widget_is_focus(bar));
             SendFocusIn(frame->Native());
         },
         secondFocus},
        {"the first page back, shown before it is made active",
         [&] {
             frame->ShowPage(first);
             frame->SetActivePage(first);
             frame->HidePage(second);
         },
         firstFocus},
    };
    for (const Step& step : steps) {
        step.act();
        RunUntilIdle();
        EXPECT_TRUE(gtk_widget_is_focus(step.expectedFocus)) << step.name;
    }
    frame->RemoveBar(bar);
}
