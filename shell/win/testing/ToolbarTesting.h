#pragma once

#include "framework/core/IQXAction.h"
#include "framework/core/QXActionService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/QXThemeService.h"
#include "platform/testing/WebTesting.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace toolbartesting {

using platform::testing::Rgb;

// An action that notes each run with its argument text and the anchor
// rectangle it saw, and answers IsEnabled as told.
class NotingAction : public QXAction {
public:
    NotingAction(const wchar_t* name, const wchar_t* owner, bool enabled = true)
        : QXAction(name, owner), enabled(enabled) {}
    QXResult IsEnabled(const std::wstring&, bool& out) override {
        out = enabled;
        return QXResult::Ok;
    }
    QXResult Execute(const std::wstring& arguments) override {
        runs.push_back(arguments);
        anchors.push_back(ToolbarButtonAnchorRect);
        return QXResult::Ok;
    }
    bool enabled;
    std::vector<std::wstring> runs;
    std::vector<QXRect> anchors;
};

// Writes a PNG strip of four frames of `frame` x `frame` pixels, each frame
// filled with its own opaque colour.
inline void WriteStrip(const std::filesystem::path& file, int frame, const std::array<Rgb, 4>& colours) {
    std::filesystem::create_directories(file.parent_path());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame * 4, frame);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < 4; ++i) {
        cairo_set_source_rgb(cr, colours[i].red / 255.0, colours[i].green / 255.0, colours[i].blue / 255.0);
        cairo_rectangle(cr, i * frame, 0, frame, frame);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS) << file;
    cairo_surface_destroy(surface);
}

inline const Rgb kWhite{255, 255, 255};
inline const Rgb kRed{255, 0, 0};
inline const Rgb kGreen{0, 255, 0};
inline const Rgb kBlue{0, 0, 255};
// The background of the test window.
inline const Rgb kWindowBackground{10, 20, 30};

// Services over a resource folder of its own with a default theme whose
// items the test chooses, at a screen DPI the test chooses, and a window
// (with a plain background) holding a box the controls go into. The
// theme's pictures are written by the test before Start.
class ToolbarWorld : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        SetScreenQueries({[this] { return m_dpi; }, [] { return 0; }, {}});
    }
    void TearDown() override {
        if (m_window)
            gtk_widget_destroy(m_window);
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        SetScreenQueries({});
        ToolbarButtonAnchorRect = QXRect{};
        GtkFixture::TearDown();
    }

    std::filesystem::path ThemeFolder() const { return m_resources.Path() / "themes" / "default"; }
    std::filesystem::path ThemeFile(const std::string& relative) const { return ThemeFolder() / relative; }

    // Registers and starts the services with a theme.xml of these items
    // (toolbar buttons of 32 DIP, caption buttons of 46 x 32 DIP and white
    // icons unless the items say
    // otherwise: the first definition of a key wins).
    void Start(const std::string& items = "", float dpi = 96.0f) {
        m_dpi = dpi;
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Themes>\n" + items +
                                "<Item key=\"toolbar.button.size\" value=\"32dip\"/>\n"
                                "<Item key=\"toolbar.button.touch.size\" value=\"48dip\"/>\n"
                                "<Item key=\"frame.caption.button.width\" value=\"46dip\"/>\n"
                                "<Item key=\"frame.caption.button.height\" value=\"32dip\"/>\n"
                                "<Item key=\"frame.caption.button.touch.width\" value=\"56dip\"/>\n"
                                "<Item key=\"frame.caption.button.touch.height\" value=\"48dip\"/>\n"
                                "<Item key=\"frame.readColorFromSetting\" value=\"false\"/>\n"
                                "<Item key=\"frame.icon.color\" r=\"255\" g=\"255\" b=\"255\"/>\n"
                                "</Themes>\n";
        std::filesystem::create_directories(ThemeFolder());
        std::ofstream(ThemeFolder() / "theme.xml") << xml;
        auto& manager = GetServiceManager();
        auto directories = std::make_shared<QXTestDirectoryService>(m_resources.String(), m_user.String());
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(
                      std::make_shared<QXWinMFCMessageCallbackService>()),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXThemeService>(std::make_shared<QXThemeService>(
                      QXThemeSystem{[this] { return m_dpi; }, [this] { return m_touch; }})),
                  QXResult::Ok);
        ASSERT_EQ(manager.InitializeAll(), QXResult::Ok);
    }

    // The window, shown, with the box `Container` gives.
    GtkWidget* Container() {
        if (!m_window) {
            m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_default_size(GTK_WINDOW(m_window), 320, 120);
            GtkCssProvider* css = gtk_css_provider_new();
            gtk_css_provider_load_from_data(css, "window { background-color: rgb(10,20,30); }", -1, nullptr);
            gtk_style_context_add_provider(gtk_widget_get_style_context(m_window), GTK_STYLE_PROVIDER(css),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            g_object_unref(css);
            m_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
            gtk_widget_set_halign(m_box, GTK_ALIGN_START);
            gtk_widget_set_valign(m_box, GTK_ALIGN_START);
            gtk_container_add(GTK_CONTAINER(m_window), m_box);
        }
        return m_box;
    }
    void ShowWindow() {
        gtk_widget_show_all(m_window);
        RunUntil([&] { return gtk_widget_get_mapped(m_window) != FALSE; });
    }

    // Pointer events put into GDK's queue for `widget`'s window at (x, y) of
    // the widget, as the X server would report them.
    void PutPointer(GtkWidget* widget, GdkEventType type, double x, double y) {
        GdkWindow* window = gtk_widget_get_window(widget);
        ASSERT_NE(window, nullptr);
        GdkEvent* event = gdk_event_new(type);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        gdk_event_set_device(event, pointer);
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.window = GDK_WINDOW(g_object_ref(window));
            event->motion.x = x;
            event->motion.y = y;
        } else if (type == GDK_LEAVE_NOTIFY || type == GDK_ENTER_NOTIFY) {
            event->crossing.window = GDK_WINDOW(g_object_ref(window));
            event->crossing.x = x;
            event->crossing.y = y;
        } else {
            event->button.window = GDK_WINDOW(g_object_ref(window));
            event->button.x = x;
            event->button.y = y;
            event->button.button = GDK_BUTTON_PRIMARY;
        }
        gdk_event_put(event);
        gdk_event_free(event);
        // GDK holds motion back until the next frame flushes the events, as
        // it does for a real pointer; ask for that frame.
        if (GdkFrameClock* clock = gdk_window_get_frame_clock(window))
            gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
        RunUntilIdle();
    }

    // Waits until the screen shows `expected` at (x, y) of `widget`.
    bool ShowsColour(GtkWidget* widget, int x, int y, const Rgb& expected, int tolerance = 8) {
        platform::testing::ScreenLock lock;
        Rgb seen;
        const bool shown = RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(widget, x, y, seen) &&
                       Near(seen, expected, tolerance);
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(shown) << "at (" << x << ", " << y << ") saw " << int(seen.red) << "," << int(seen.green)
                           << "," << int(seen.blue) << ", wanted " << int(expected.red) << ","
                           << int(expected.green) << "," << int(expected.blue);
        return shown;
    }

    float m_dpi = 96.0f;
    bool m_touch = false; // whether the machine has a touch screen (the touch UI's default)
    qxtesting::TemporaryFolder m_resources{"toolbar-resources"};
    qxtesting::TemporaryFolder m_user{"toolbar-user"};
    GtkWidget* m_window = nullptr;
    GtkWidget* m_box = nullptr;
};

} // namespace toolbartesting
