// The real glimmerbox program as a new user meets it: a folder of photos
// already linked as a folder account, then the home page, the album, the
// photo slider and a Dissolve slideshow that keeps the display awake, and
// SIGTERM at the end.
//
// The program runs on an X server of the test's own (Xvfb), so nothing
// else on the test display can take its focus or cover it, with its desktop
// bus on a private dbus-daemon where a fake org.freedesktop.ScreenSaver
// writes down the calls. Album and slider are opened by key presses sent
// through XTest; the slideshow is started and stopped with the slider's and
// the slideshow's own action texts over the program's request channel (see
// QXWinMFCActionRequests.h), the same texts their toolbar buttons run.
// Every wait is for a condition, with generous limits.

#include "app/slideshow/win/testing/FakeDesktopBus.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXUtf.h"
#include "platform/testing/PrivateDBus.h"
#include "shell/win/testing/PhotoFolderProgram.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gio.h>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::Box;
using shelltest::kPhotoColours;
using shelltest::Layout;
using shelltest::Near;
using shelltest::PrivateXServer;
using shelltest::WaitFor;
using Rgb = PrivateXServer::Rgb;

class ProgramEndToEnd : public shelltest::PhotoFolderProgram {};

TEST_F(ProgramEndToEnd, ANewUserOpensTheAlbumSliderAndADissolveSlideshowThatKeepsTheDisplayAwake) {
    m_x = std::make_unique<PrivateXServer>();
    const PrivateXServer& x = *m_x;
    ASSERT_TRUE(x.Connection());
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x.Connection(), &event, &error, &major, &minor));
    platform::testing::PrivateDBus bus;
    slideshowtest::FakeDesktopServices desktop(bus, true, false);
    Start(x, bus);

    // Home: the linked folder is the one tile; Enter opens its album (Tab
    // first when the page left the keyboard on its body).
    ASSERT_TRUE(WaitForView("Home")) << m_view;
    ASSERT_TRUE(PressUntilView(x, {XK_Return, XK_Tab}, "PhotoAlbum")) << m_view;
    // Album: the arrow key takes the first photo, Enter opens it in the
    // slider.
    ASSERT_TRUE(PressUntilView(x, {XK_Right, XK_Return}, "PhotoSlider")) << m_view;
    ASSERT_TRUE(WaitFor([&] { return WaitForView("PhotoSlider", 1s) && Showing() >= 0; }, 180s)) << m_view;
    const int chosen = Showing();

    // The slider's start button: its action text, with the photo it shows.
    const std::string album = "Folder|" + m_account + "|";
    EXPECT_EQ(Ask("run SetPhotoSlideshowTransition(Dissolve)"), "ok 1");
    EXPECT_EQ(Ask("run StartPhotoSlideshow(" + album + ")"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;

    // Three photos on screen one after another, each changing the pixels,
    // while the program moves through the album in order.
    const Window window = x.MainWindow();
    ASSERT_NE(window, 0u);
    XWindowAttributes size;
    ASSERT_TRUE(XGetWindowAttributes(x.Connection(), window, &size));
    std::vector<int> colours, indices;
    const auto note = [](std::vector<int>& list, int value) {
        if (value >= 0 && (list.empty() || list.back() != value))
            list.push_back(value);
    };
    const auto distinct = [](std::vector<int> list) {
        std::sort(list.begin(), list.end());
        return std::unique(list.begin(), list.end()) - list.begin();
    };
    EXPECT_TRUE(WaitFor(
        [&] {
            if (!WaitForView("PhotoSlideshow", 1s))
                return false;
            note(indices, Showing());
            const Rgb pixel = x.Pixel(window, size.width / 2, size.height / 2);
            for (std::size_t i = 0; i < kPhotoColours.size(); ++i)
                if (Near(pixel, kPhotoColours[i], 24)) {
                    note(colours, int(i));
                    if (colours.size() == 2 && distinct(colours) == 2)
                        SaveScreen("program-slideshow"); // surely the slideshow's canvas by now
                }
            return distinct(colours) >= 3 && distinct(indices) >= 3;
        },
        240s))
        << colours.size() << " photos on screen, " << indices.size() << " slides; " << m_view;
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(indices.front(), chosen) << "the slideshow starts on the photo the slider showed";
    for (std::size_t i = 1; i < indices.size(); ++i)
        EXPECT_EQ(indices[i], (indices[i - 1] + 1) % int(kPhotoColours.size())) << "slides in album order";
    EXPECT_TRUE(WaitFor([&] { return !desktop.Calls().empty(); }, 60s));
    EXPECT_EQ(desktop.Calls(), (std::vector<std::string>{"Inhibit Glimmerbox Slideshow"}));

    // The stop button: back to the slider on the photo last shown, and the
    // display may sleep again.
    ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;
    EXPECT_EQ(Ask("run StopPhotoSlideshow(" + album + ")"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoSlider(Folder)")) << m_view;
    EXPECT_TRUE(WaitFor([&] { return desktop.Calls().size() >= 2; }, 60s));
    ASSERT_EQ(desktop.Calls().size(), 2u);
    EXPECT_EQ(desktop.Calls()[1], "UnInhibit 41");

    // Playing again when SIGTERM comes: it ends cleanly all the same.
    EXPECT_EQ(Ask("run StartPhotoSlideshow(" + album + ")"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;
    EXPECT_TRUE(WaitFor([&] { return desktop.Calls().size() >= 3; }, 60s)) << "playing";
    g_subprocess_send_signal(m_program, SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return g_subprocess_get_identifier(m_program) == nullptr; }, 180s))
        << "SIGTERM did not end the program";
    ASSERT_TRUE(g_subprocess_get_if_exited(m_program)) << "ended by a signal";
    EXPECT_EQ(g_subprocess_get_exit_status(m_program), 0);
}

// The content area's distance from the window's edges: left, top, right,
// bottom.
std::array<int, 4> Margins(const Layout& layout) {
    return {layout.content.x - layout.window.x, layout.content.y - layout.window.y,
            layout.window.Right() - layout.content.Right(), layout.window.Bottom() - layout.content.Bottom()};
}

// The smallest box around the pixels of `screen` that `match`, and how
// many pixels inside `inside` do not match.
Box Around(const cv::Mat& screen, const std::function<bool(const cv::Vec3b&)>& match, const Box& inside,
           int& strayInside) {
    int left = screen.cols, top = screen.rows, right = -1, bottom = -1;
    strayInside = 0;
    for (int y = 0; y < screen.rows; ++y)
        for (int x = 0; x < screen.cols; ++x) {
            const bool in = x >= inside.x && x < inside.Right() && y >= inside.y && y < inside.Bottom();
            if (match(screen.at<cv::Vec3b>(y, x))) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            } else if (in) {
                ++strayInside;
            }
        }
    return right < 0 ? Box{} : Box{left, top, right - left + 1, bottom - top + 1};
}

// The program on a desktop with a window manager: every size change of its
// window, maximise and restore included, lays the active view over the
// whole content area again.
class ProgramWindowSizes : public ProgramEndToEnd {
protected:
    // Waits until the window is as asked and the active view covers the
    // content area; the layout then.
    Layout Settled(const std::function<bool(const Layout&)>& windowIsAsAsked, bool webPage) {
        Layout layout;
        (void)WaitFor(
            [&] {
                layout = CurrentLayout();
                return layout.valid && windowIsAsAsked(layout) && layout.view == layout.content &&
                       (!webPage ||
                        (layout.innerWidth == layout.view.width && layout.innerHeight == layout.view.height));
            },
            60s);
        return layout;
    }

    // What the screen shows inside the content area is the view's, edge to
    // edge: a web page's document marked in magenta covers exactly the
    // content area; the slideshow's canvas leaves no pixel of the frame's
    // background colour there.
    void ExpectTheScreenShowsTheViewOver(const Layout& layout, bool webPage, const std::string& what) {
        const PrivateXServer& x = *m_x;
        const Window root = DefaultRootWindow(x.Connection());
        if (webPage) {
            ASSERT_EQ(Ask("mark on"), "mark 1") << what;
            // The mark reaches the screen with the page's next paint, which a
            // busy machine may hold back: read the screen until it shows.
            int stray = 0;
            Box marked;
            (void)WaitFor(
                [&] {
                    const cv::Mat screen = x.Grab(root);
                    marked = Around(
                        screen, [](const cv::Vec3b& p) { return p[0] >= 250 && p[1] <= 5 && p[2] >= 250; },
                        layout.content, stray);
                    return marked == layout.content && stray == 0;
                },
                30s);
            EXPECT_EQ(Ask("mark off"), "mark 1") << what;
            EXPECT_EQ(marked, layout.content) << what << ": the document on screen";
            EXPECT_EQ(stray, 0) << what << ": pixels of the content area that the document leaves";
            return;
        }
        const cv::Mat screen = x.Grab(root);
        int frameColoured = 0;
        for (int y = layout.content.y; y < layout.content.Bottom(); ++y)
            for (int x0 = layout.content.x; x0 < layout.content.Right(); ++x0) {
                const cv::Vec3b p = screen.at<cv::Vec3b>(y, x0);
                frameColoured += Near(Rgb{p[0], p[1], p[2]}, Rgb{38, 50, 56}, 3);
            }
        EXPECT_EQ(frameColoured, 0) << what << ": frame background inside the content area";
    }

    // Maximise, restore and two resizes, each checked.
    void FollowTheWindowOn(const std::string& what, bool webPage) {
        const PrivateXServer& x = *m_x;
        const Window client = x.ClientWindow();
        ASSERT_NE(client, 0u);
        const int screenWidth = DisplayWidth(x.Connection(), DefaultScreen(x.Connection()));
        const int screenHeight = DisplayHeight(x.Connection(), DefaultScreen(x.Connection()));
        const Layout first = Settled([](const Layout& l) { return !l.maximised; }, webPage);
        ASSERT_TRUE(first.valid) << what;
        const std::array<int, 4> restoredMargins = Margins(first);

        struct Step {
            const char* name;
            std::function<void()> act;
            std::function<bool(const Layout&)> asked;
        };
        const int restoredWidth = first.window.width;
        const int restoredHeight = first.window.height;
        const std::vector<Step> steps = {
            {"maximised", [&] { x.SetMaximised(client, true); },
             [&](const Layout& l) {
                 return l.maximised && l.window.width == screenWidth && l.window.height == screenHeight;
             }},
            {"restored", [&] { x.SetMaximised(client, false); },
             [&](const Layout& l) {
                 return !l.maximised && l.window.width == restoredWidth && l.window.height == restoredHeight;
             }},
            {"resized to 1100x740", [&] { x.Resize(client, 1100, 740); },
             [](const Layout& l) {
                 return !l.maximised && l.window.width == 1100 && l.window.height == 740;
             }},
            {"resized to 1390x860", [&] { x.Resize(client, 1390, 860); },
             [](const Layout& l) {
                 return !l.maximised && l.window.width == 1390 && l.window.height == 860;
             }},
        };
        for (const Step& step : steps) {
            const std::string name = what + " " + step.name;
            step.act();
            const Layout layout = Settled(step.asked, webPage);
            ASSERT_TRUE(layout.valid && step.asked(layout)) << name << ": the window never became so";
            EXPECT_EQ(layout.view, layout.content) << name << ": the view beside the content area";
            if (webPage) {
                EXPECT_EQ(layout.innerWidth, layout.content.width) << name << ": the document's innerWidth";
                EXPECT_EQ(layout.innerHeight, layout.content.height)
                    << name << ": the document's innerHeight";
            }
            const std::array<int, 4> margins = Margins(layout);
            if (layout.maximised) {
                EXPECT_EQ(margins[0], 0) << name;
                EXPECT_EQ(margins[2], 0) << name;
            } else {
                EXPECT_EQ(margins, restoredMargins) << name << ": the frame around the content area";
            }
            ExpectTheScreenShowsTheViewOver(layout, webPage, name);
            std::string file = name;
            std::replace(file.begin(), file.end(), ' ', '-');
            SaveScreen("window-size-" + file);
        }
    }
};

TEST_F(ProgramWindowSizes, TheHomePageTheAlbumAndTheSlideshowFillTheWindowAfterEveryChangeOfItsSize) {
    ASSERT_NO_FATAL_FAILURE(StartOnADesktop());
    const PrivateXServer& x = *m_x;
    FollowTheWindowOn("home page", true);

    ASSERT_TRUE(PressUntilView(x, {XK_Return, XK_Tab}, "PhotoAlbum")) << m_view;
    FollowTheWindowOn("album page", true);

    const std::string album = "Folder|" + m_account + "|";
    EXPECT_EQ(Ask("run SetPhotoSlideshowTransition(Dissolve)"), "ok 1");
    EXPECT_EQ(Ask("run StartPhotoSlideshow(" + album + ")"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;
    FollowTheWindowOn("slideshow", false);
}

// From the window's first frame on, the page area shows the theme's page
// background (the default theme's is dark), never a white or light grey
// one while the home page loads.
TEST_F(ProgramEndToEnd, TheHomePageAreaIsTheThemesBackgroundFromTheFirstFrame) {
    m_x = std::make_unique<PrivateXServer>();
    const PrivateXServer& x = *m_x;
    ASSERT_TRUE(x.Connection());
    platform::testing::PrivateDBus bus;
    Start(x, bus);
    const auto light = [](const Rgb& p) { return p.red >= 200 && p.green >= 200 && p.blue >= 200; };
    int samples = 0;
    int lightSamples = 0;
    Rgb first{};
    std::optional<std::chrono::steady_clock::time_point> homeSince;
    const auto limit = std::chrono::steady_clock::now() + 180s;
    // Until the home page has stood for three seconds.
    while (std::chrono::steady_clock::now() < limit &&
           (!homeSince || std::chrono::steady_clock::now() - *homeSince < 3s)) {
        if (const Window window = x.MainWindow()) {
            XWindowAttributes size;
            if (XGetWindowAttributes(x.Connection(), window, &size) && size.width > 100 &&
                size.height > 100) {
                // The right-hand middle of the page area: background, left
                // free by the home page's tiles.
                const Rgb pixel = x.Pixel(window, size.width - 40, size.height / 2);
                if (samples == 0)
                    first = pixel;
                ++samples;
                if (light(pixel)) {
                    if (lightSamples == 0)
                        SaveScreen("first-paint-light");
                    ++lightSamples;
                }
            }
        }
        if (!homeSince && Ask("view").rfind("view Home", 0) == 0)
            homeSince = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(homeSince) << "the home page never came";
    EXPECT_GT(samples, 0);
    EXPECT_EQ(lightSamples, 0) << "of " << samples << " samples; the first was " << first.red << ","
                               << first.green << "," << first.blue;
}

// Keys reach the active view without a click first: the photo slider
// straight after it opens, after leaving full screen and after the window
// was activated again from another window.
TEST_F(ProgramWindowSizes, TheSlidersArrowKeysWorkWithoutAClickAfterOpeningFullScreenAndActivation) {
    ASSERT_NO_FATAL_FAILURE(StartOnADesktop());
    const PrivateXServer& x = *m_x;
    const Window client = x.ClientWindow();
    ASSERT_TRUE(PressUntilView(x, {XK_Return, XK_Tab}, "PhotoAlbum")) << m_view;
    ASSERT_TRUE(PressUntilView(x, {XK_Right, XK_Return}, "PhotoSlider")) << m_view;
    // The keys that opened the slider may still be on their way on a loaded
    // machine (one more Right pressed while the album page was opening the
    // slider): the photo it shows is taken once it has stood for 2 s.
    int expected = -1;
    auto stoodSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor(
        [&] {
            if (!WaitForView("PhotoSlider", 1s) || Showing() < 0 || Showing() != expected) {
                expected = Showing();
                stoodSince = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - stoodSince >= 2s;
        },
        180s))
        << m_view;
    const int count = int(kPhotoColours.size());

    // One press of `key` moves the slider to the next (Right) or previous
    // (Left) photo.
    const auto press = [&](KeySym key, const std::string& when) {
        expected = (expected + (key == XK_Right ? 1 : count - 1)) % count;
        x.TypeKey(key);
        EXPECT_TRUE(WaitFor([&] { return WaitForView("PhotoSlider", 1s) && Showing() == expected; }, 30s))
            << when << ": " << m_view << ", expected photo " << expected;
    };
    press(XK_Right, "straight after the slider opened");
    press(XK_Left, "straight after the slider opened");

    EXPECT_EQ(Ask("run SetFullScreen"), "ok 1");
    ASSERT_TRUE(WaitFor([&] { return CurrentLayout().window.width == 1600; }, 60s)) << "full screen";
    EXPECT_EQ(Ask("run SetFullScreen"), "ok 1");
    ASSERT_TRUE(WaitFor([&] { return CurrentLayout().window.width < 1600; }, 60s)) << "back from full screen";
    press(XK_Right, "after leaving full screen");

    // Another window takes the keyboard, then the program's is activated.
    Display* display = x.Connection();
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    x.Activate(other);
    ASSERT_TRUE(WaitFor(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return focus == other;
        },
        60s))
        << "the other window never took the keyboard";
    x.Activate(client);
    ASSERT_TRUE(WaitFor(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return focus != other && focus != None && focus != PointerRoot;
        },
        60s))
        << "the program's window never took the keyboard back";
    press(XK_Left, "after the window was activated");
    XDestroyWindow(display, other);
    XSync(display, False);
}

// Albums whose folder names hold '|' and "%7C": the slideshow started from
// each album's page shows that album's first photo first (never a later one),
// and the real stop button (clicked on the bottom bar) lands on the slider of
// that album at the photo the slideshow showed.
TEST_F(ProgramEndToEnd, AlbumsNamedWithABarOrAnEscapePlayFromTheirFirstPhotoAndStopOnTheirSlider) {
    // Each album: three photos of its own colours, in name order.
    const std::vector<std::pair<std::string, std::vector<int>>> albums = {
        {"Trips|2020", {2, 0, 4}},
        {"a%7Cb", {3, 1, 2}},
    };
    for (const auto& [folder, colours] : albums) {
        fs::create_directories(Pictures() / folder);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const Rgb& colour = kPhotoColours[std::size_t(colours[i])];
            cv::Mat photo(600, 800, CV_8UC3, cv::Scalar(colour.blue, colour.green, colour.red));
            const fs::path file = Pictures() / folder / ("p" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(cv::imwrite(file.string(), photo, {cv::IMWRITE_JPEG_QUALITY, 95}));
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(10 - int(i)));
        }
    }
    m_x = std::make_unique<PrivateXServer>();
    const PrivateXServer& x = *m_x;
    ASSERT_TRUE(x.Connection());
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x.Connection(), &event, &error, &major, &minor));
    platform::testing::PrivateDBus bus;
    slideshowtest::FakeDesktopServices desktop(bus, true, false);
    Start(x, bus);
    ASSERT_TRUE(WaitForView("Home")) << m_view;
    EXPECT_EQ(Ask("run SetPhotoSlideshowTransition(Dissolve)"), "ok 1");

    // Which photo of `colours` the middle of the window shows, or -1.
    const auto photoOnScreen = [&](const std::vector<int>& colours) {
        const Window window = x.MainWindow();
        XWindowAttributes size;
        if (!window || !XGetWindowAttributes(x.Connection(), window, &size))
            return -1;
        const Rgb pixel = x.Pixel(window, size.width / 2, size.height / 2);
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (Near(pixel, kPhotoColours[std::size_t(colours[i])], 24))
                return int(i);
        return -1;
    };
    // A click of the left button at (x, y) of the main window.
    const auto click = [&](int atX, int atY) {
        const Window window = x.MainWindow();
        Window child = 0;
        int rootX = 0, rootY = 0;
        if (!window || !XTranslateCoordinates(x.Connection(), window, DefaultRootWindow(x.Connection()), atX,
                                              atY, &rootX, &rootY, &child))
            return false;
        XTestFakeMotionEvent(x.Connection(), DefaultScreen(x.Connection()), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(x.Connection(), 1, True, CurrentTime);
        XTestFakeButtonEvent(x.Connection(), 1, False, CurrentTime);
        XSync(x.Connection(), False);
        return true;
    };

    for (const auto& [folder, colours] : albums) {
        SCOPED_TRACE(folder);
        const std::string fields =
            ToUTF8(JoinActionFields({L"Folder", ToWide(m_account), ToWide("/" + folder)}));
        EXPECT_EQ(Ask("run ShowView(PhotoAlbum|" + fields + ")"), "ok 1");
        ASSERT_TRUE(WaitForView("PhotoAlbum(Folder|")) << m_view;
        // The album page's start button: its action text.
        EXPECT_TRUE(WaitFor([&] { return Ask("run StartPhotoSlideshow(" + fields + ")") == "ok 1"; }, 60s));
        ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;
        // The first photo of the album on screen comes first.
        std::vector<int> seen;
        EXPECT_TRUE(WaitFor(
            [&] {
                const int shown = photoOnScreen(colours);
                if (shown >= 0 && (seen.empty() || seen.back() != shown))
                    seen.push_back(shown);
                return seen.size() >= 2;
            },
            180s))
            << seen.size();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), 0) << "the first slide on screen is the album's first photo";
        SaveScreen("program-slideshow-" + std::to_string(&folder - &albums.front().first));

        // The stop button, the one button of the bottom bar, in its middle.
        ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;
        const Window window = x.MainWindow();
        XWindowAttributes size;
        ASSERT_TRUE(XGetWindowAttributes(x.Connection(), window, &size));
        int shownAtStop = -1;
        ASSERT_TRUE(WaitFor(
            [&] {
                if (WaitForView("PhotoSlider", 1s))
                    return true;
                shownAtStop = Showing();
                EXPECT_TRUE(click(size.width / 2, size.height - 20));
                return WaitForView("PhotoSlider", 5s);
            },
            120s))
            << m_view;
        ASSERT_TRUE(WaitForView("PhotoSlider(Folder)")) << m_view;
        ASSERT_TRUE(WaitFor([&] { return WaitForView("PhotoSlider", 1s) && Showing() >= 0; }, 120s))
            << m_view;
        EXPECT_EQ(Showing(), shownAtStop) << "the slider opens at the photo the slideshow showed";
        EXPECT_TRUE(WaitFor([&] { return photoOnScreen(colours) == shownAtStop; }, 120s))
            << "the slider shows that photo of this album";
        EXPECT_EQ(Ask("run ReturnRootView"), "ok 1");
        ASSERT_TRUE(WaitForView("Home")) << m_view;
    }
}

} // namespace
