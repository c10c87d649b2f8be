#include "shell/win/QXWinMFCApplicationClient.h"

#include "framework/core/QXSystemQueries.h"
#include "platform/CoreScreenQueries.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class QXWinMFCApplicationClientTest : public platform::testing::GtkFixture {
protected:
    void TearDown() override {
        platform::InstallCoreScreenQueries(); // the display's own DPI again
        GtkFixture::TearDown();
    }
    static void SetDpi(float dpi) {
        SetScreenQueries(
            {[dpi] { return dpi; }, [] { return 0; }, [](std::int32_t&, std::int32_t&) { return false; }});
    }
};

TEST_F(QXWinMFCApplicationClientTest, WithoutAFrameOnlyTheDisplayAnswers) {
    QXWinMFCApplicationClient client(nullptr);
    QXSize size{5, 5};
    EXPECT_EQ(client.GetViewSize(size), QXResult::NotAvailable);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    size = QXSize{5, 5};
    EXPECT_EQ(client.GetViewSizeDip(size), QXResult::NotAvailable);
    EXPECT_EQ(size.width, 0);
    bool fullScreen = true;
    EXPECT_EQ(client.IsFullScreen(fullScreen), QXResult::NotAvailable);
    EXPECT_FALSE(fullScreen);
    EXPECT_EQ(client.SetFullScreen(true), QXResult::NotAvailable);
    EXPECT_EQ(client.UpdateLayout(), QXResult::NotAvailable);
    // Xvfb's one screen is wider than tall.
    auto orientation = QXDisplayOrientation::PortraitFlipped;
    EXPECT_EQ(client.GetDisplayOrientation(orientation), QXResult::Ok);
    EXPECT_EQ(orientation, QXDisplayOrientation::Landscape);
}

TEST_F(QXWinMFCApplicationClientTest, TheViewSizeInPixelsAndInDip) {
    auto frame = std::make_shared<platform::MainFrameWindow>("client", 300, 150);
    QXWinMFCApplicationClient client(frame);
    GtkWidget* page = gtk_drawing_area_new();
    ASSERT_TRUE(frame->AddPage(page));
    QXSize size{5, 5};
    frame->Show();
    frame->ShowPage(page);
    frame->SetActivePage(page);
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_allocated_width(page) == 300; }));

    struct Case {
        float dpi;
        QXSize dip;
    };
    // 300 x 150 device pixels; halves round away from zero.
    for (const Case& c : {Case{96, {300, 150}}, Case{144, {200, 100}}, Case{192, {150, 75}},
                          Case{120, {240, 120}}, Case{288, {100, 50}}, Case{168, {171, 86}}}) {
        SetDpi(c.dpi);
        ASSERT_EQ(client.GetViewSize(size), QXResult::Ok);
        EXPECT_EQ(size.width, 300);
        EXPECT_EQ(size.height, 150);
        ASSERT_EQ(client.GetViewSizeDip(size), QXResult::Ok) << c.dpi;
        EXPECT_EQ(size.width, c.dip.width) << c.dpi;
        EXPECT_EQ(size.height, c.dip.height) << c.dpi;
    }

    // A fresh layout follows a change of the content area at once.
    frame->SetContentInsets(10, 20, 30, 40);
    ASSERT_EQ(client.UpdateLayout(), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_allocated_width(page) == 260; }));
    ASSERT_EQ(client.GetViewSize(size), QXResult::Ok);
    EXPECT_EQ(size.width, 260);
    EXPECT_EQ(size.height, 90);
    frame->RemovePage(page);
}

// The view size is the area the pages are laid over, not the whole window:
// space the window gives to something else (bars) is no part of a canvas.
TEST_F(QXWinMFCApplicationClientTest, TheViewSizeIsTheContentAreaOnceItHasOne) {
    auto frame = std::make_shared<platform::MainFrameWindow>("client", 640, 480);
    QXWinMFCApplicationClient client{frame};
    QXSize size{7, 7};
    ASSERT_EQ(client.GetViewSize(size), QXResult::Ok);
    EXPECT_EQ(size.width, 640) << "before the window is shown: its own size";
    EXPECT_EQ(size.height, 480);

    gtk_widget_set_margin_top(frame->ContentArea(), 40);
    gtk_widget_set_margin_bottom(frame->ContentArea(), 30);
    frame->Show();
    ASSERT_TRUE(RunUntil(
        [&] {
            return client.GetViewSize(size) == QXResult::Ok && size.width == 640 && size.height == 480 - 70;
        },
        30s))
        << size.width << " x " << size.height;

    QXDisplayOrientation orientation = QXDisplayOrientation::Portrait;
    ASSERT_EQ(client.GetDisplayOrientation(orientation), QXResult::Ok);
    EXPECT_EQ(orientation, QXDisplayOrientation::Landscape);
    frame->Hide();

    QXWinMFCApplicationClient frameless{nullptr};
    size = QXSize{7, 7};
    EXPECT_EQ(frameless.GetViewSize(size), QXResult::NotAvailable);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
}

// The main window on a monitor taller than wide (an X server of the
// test's own with a portrait screen) answers Portrait; on the shared
// screen, wider than tall, Landscape.
TEST_F(QXWinMFCApplicationClientTest, AMonitorTallerThanWideIsPortrait) {
    shelltest::PrivateXServer x(shelltest::PrivateXServer::Options{800, 1280, false});
    ASSERT_TRUE(x.Connection());
    GdkDisplay* display = gdk_display_open(x.Name().c_str());
    ASSERT_NE(display, nullptr);
    {
        auto frame = std::make_shared<platform::MainFrameWindow>("portrait", 300, 400);
        gtk_window_set_screen(frame->Native(), gdk_display_get_default_screen(display));
        QXWinMFCApplicationClient client(frame);
        frame->Show();
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(frame->Native())); }));
        auto orientation = QXDisplayOrientation::Landscape;
        EXPECT_EQ(client.GetDisplayOrientation(orientation), QXResult::Ok);
        EXPECT_EQ(orientation, QXDisplayOrientation::Portrait);

        gtk_window_set_screen(frame->Native(), gdk_screen_get_default());
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(frame->Native())); }));
        orientation = QXDisplayOrientation::Portrait;
        EXPECT_EQ(client.GetDisplayOrientation(orientation), QXResult::Ok);
        EXPECT_EQ(orientation, QXDisplayOrientation::Landscape);
    }
    RunUntilIdle();
    gdk_display_close(display);
}

// The orientation is asked at every opening of an album. On a display of
// one monitor that monitor is the window's: answering asks the X server
// nothing, so a busy server does not hold the UI thread for it.
TEST_F(QXWinMFCApplicationClientTest, OnOneMonitorTheOrientationAsksTheServerNothing) {
    auto frame = std::make_shared<platform::MainFrameWindow>("one monitor", 320, 240);
    QXWinMFCApplicationClient client{frame};
    frame->Show();
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(frame->Native())); }));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(frame->Native()));
    ASSERT_EQ(gdk_display_get_n_monitors(display), 1);
    Display* server = GDK_DISPLAY_XDISPLAY(display);
    const unsigned long before = XNextRequest(server);
    auto orientation = QXDisplayOrientation::Portrait;
    EXPECT_EQ(client.GetDisplayOrientation(orientation), QXResult::Ok);
    EXPECT_EQ(orientation, QXDisplayOrientation::Landscape);
    EXPECT_EQ(XNextRequest(server) - before, 0u) << "requests sent to the X server";
    frame->Hide();
}

} // namespace
