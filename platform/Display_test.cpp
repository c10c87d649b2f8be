#include "platform/Display.h"

#include "platform/testing/MainLoopFixture.h"
#include "platform/testing/PointerTesting.h"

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

TEST(DisplayRendererTest, SoftwareRenderersAreKnownByName) {
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Software Rasterizer", true},
        {nullptr, true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << (c.renderer ? c.renderer : "(none)");
}

// Xvfb draws GL with Mesa's software renderer, so web pages draw without
// the GPU there.
TEST_F(DisplayTest, TheVirtualDisplayDrawsGLInSoftware) {
    EXPECT_FALSE(HasHardwareGL());
    EXPECT_FALSE(std::async(std::launch::async, [] { return HasHardwareGL(); }).get());
}

TEST_F(DisplayTest, PointerPositionFollowsThePointer) {
    testing::ParkedPointer parked;
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    ASSERT_NE(pointer, nullptr);
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), 37, 23);
    gdk_display_sync(display);
    int x = -1, y = -1;
    ASSERT_TRUE(PointerPosition(x, y));
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, 23);
    // Not off the UI thread, where GDK is not touched.
    EXPECT_FALSE(std::async(std::launch::async, [] {
                     int ox = 0, oy = 0;
                     return PointerPosition(ox, oy);
                 }).get());
}

} // namespace
} // namespace platform
