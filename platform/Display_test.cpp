#include "platform/Display.h"

#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <future>

namespace platform {
namespace {

class DisplayTest : public testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
    }
};

TEST_F(DisplayTest, DpiFollowsTheFontResolution) {
    GtkSettings* settings = gtk_settings_get_default();
    gint saved = 0;
    g_object_get(settings, "gtk-xft-dpi", &saved, nullptr);

    g_object_set(settings, "gtk-xft-dpi", 144 * 1024, nullptr);
    EXPECT_FLOAT_EQ(ScreenDpi(), 144.0f);
    // Other threads get what the UI thread read last, without touching GDK.
    EXPECT_FLOAT_EQ(std::async(std::launch::async, [] { return ScreenDpi(); }).get(), 144.0f);

    g_object_set(settings, "gtk-xft-dpi", 120 * 1024, nullptr);
    EXPECT_FLOAT_EQ(ScreenDpi(), 120.0f);

    g_object_set(settings, "gtk-xft-dpi", saved, nullptr);
}

TEST_F(DisplayTest, LargestMonitorDimensionCoversTheScreen) {
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    ASSERT_NE(monitor, nullptr);
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    int largest = LargestMonitorDimension();
    EXPECT_GE(largest, std::max(geometry.width, geometry.height));
    EXPECT_GT(largest, 0);
    EXPECT_EQ(std::async(std::launch::async, [] { return LargestMonitorDimension(); }).get(), 0);
}

TEST_F(DisplayTest, TheVirtualDisplayHasNoTouchScreen) {
    // Xvfb offers a core pointer and keyboard only.
    EXPECT_FALSE(HasTouchScreen());
    EXPECT_FALSE(std::async(std::launch::async, [] { return HasTouchScreen(); }).get());
}

} // namespace
} // namespace platform
