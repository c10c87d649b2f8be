/*
 * Tests the display queries on a real X display, expected to be Xvfb, and the graphics device
 * rules on made-up device folders. Tests on the DisplayTest fixture need GTK and are skipped
 * without a display, while the renderer name and device tests run anywhere. Many display tests
 * repeat the call from a std::async thread to check the fallback given off the UI thread.
 */
#include "platform/Display.h"

#include "platform/testing/MainLoopFixture.h"
#include "platform/testing/PointerTesting.h"

#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace platform {
namespace {

class DisplayTest : public testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        // A skip during set-up also keeps the test body from running, so the bodies can rely on an
        // open display.
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
    }
};

TEST_F(DisplayTest, DpiFollowsTheFontResolution) {
    GtkSettings* settings = gtk_settings_get_default();
    gint saved = 0;
    // The setting belongs to the whole process, so the old value is saved here and put back at the
    // end for later tests.
    g_object_get(settings, "gtk-xft-dpi", &saved, nullptr);

    // GTK holds this setting in 1024ths of a dot per inch, so 144 * 1024 reads back as 144.
    g_object_set(settings, "gtk-xft-dpi", 144 * 1024, nullptr);
    EXPECT_FLOAT_EQ(ScreenDpi(), 144.0f);
    // Other threads get what the UI thread read last, without touching GDK.
    EXPECT_FLOAT_EQ(std::async(std::launch::async, [] { return ScreenDpi(); }).get(), 144.0f);

    // A second value shows that the DPI is read again on each call rather than kept from the
    // first.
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
    // At least, not equal: another monitor may be larger, and the function also multiplies by the
    // scale factor.
    EXPECT_GE(largest, std::max(geometry.width, geometry.height));
    EXPECT_GT(largest, 0);
    EXPECT_EQ(std::async(std::launch::async, [] { return LargestMonitorDimension(); }).get(), 0);
}

TEST_F(DisplayTest, TheVirtualDisplayHasNoTouchScreen) {
    // Xvfb offers a core pointer and keyboard only.
    EXPECT_FALSE(HasTouchScreen());
    EXPECT_FALSE(std::async(std::launch::async, [] { return HasTouchScreen(); }).get());
}

// The virtual display's server is the machine's own Xvfb: the connection
// is the display's socket, the process Xvfb's. Off the UI thread, nothing.
TEST_F(DisplayTest, TheDisplayServerIsTheLocalXServerAtTheDisplaysSocket) {
    int connection = -1;
    pid_t server = 0;
    ASSERT_TRUE(DisplayServer(connection, server));
    EXPECT_EQ(connection, ConnectionNumber(gdk_x11_display_get_xdisplay(gdk_display_get_default())));
    std::string name;
    // The kernel gives a process's short name in comm, which ties the returned pid to the server's
    // program.
    std::ifstream(std::filesystem::path("/proc") / std::to_string(server) / "comm") >> name;
    EXPECT_EQ(name, "Xvfb");
    EXPECT_FALSE(std::async(std::launch::async, [] {
                     int connection = -1;
                     pid_t server = 0;
                     return DisplayServer(connection, server);
                 }).get());
}

// The AMD name contains "LLVM" but none of the software names, so it must count as hardware. A
// null name counts as software.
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

// A device folder laid out as a machine's /dev, gone with the fixture.
class DeviceFolder {
public:
    DeviceFolder() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/glimmerbox-devices-XXXXXX";
        if (mkdtemp(pattern))
            m_root = pattern;
    }
    ~DeviceFolder() {
        // The error code form keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    DeviceFolder(const DeviceFolder&) = delete;
    DeviceFolder& operator=(const DeviceFolder&) = delete;

    // Ordinary one-byte files are enough, because HasGpuDevice looks only at names. The path must
    // be relative: joining an absolute one would replace the root and write outside the folder.
    void Add(const std::string& relative) {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path).put('\0');
    }
    std::string Path() const { return m_root.string(); }

private:
    std::filesystem::path m_root;
};

// The by-path entry creates a dri folder that holds neither a card nor a renderD name, so the
// folder alone must not count. "nvidiactl" by itself does count, since only the prefix is
// compared.
TEST(DisplayGpuDeviceTest, OnlyADrmOrNvidiaDeviceCounts) {
    struct Case {
        std::vector<std::string> entries;
        bool gpu;
    } cases[] = {
        {{}, false},
        {{"null", "tty0", "fb0", "dri/by-path/pci-0000:00:02.0-render"}, false},
        {{"dri/renderD128"}, true},
        {{"dri/card0"}, true},
        {{"nvidia0", "nvidiactl"}, true},
        {{"nvidiactl"}, true},
        {{"renderD128", "card0"}, false}, // only inside dri/
    };
    for (const Case& c : cases) {
        DeviceFolder devices;
        for (const std::string& entry : c.entries)
            devices.Add(entry);
        std::string listed;
        for (const std::string& entry : c.entries)
            listed += entry + " ";
        EXPECT_EQ(HasGpuDevice(devices.Path().c_str()), c.gpu) << "with: " << listed;
    }
    EXPECT_FALSE(HasGpuDevice("/nonexistent/devices"));
    EXPECT_FALSE(HasGpuDevice(nullptr));
    EXPECT_FALSE(HasGpuDevice(""));
}

// On a machine without a graphics device the answer is known without
// starting a GL renderer, which would cost the start-up most of a second;
// with one, the renderer decides.
TEST(DisplayGpuDeviceTest, TheRendererIsAskedOnlyWhereAGraphicsDeviceExists) {
    // hardwareRenderer is what the callback would answer. It is true in the rows without a device,
    // so a false result there comes from the device check and not from the renderer.
    struct Case {
        std::vector<std::string> entries;
        bool hardwareRenderer;
        bool asked;
        bool hardware;
    } cases[] = {
        {{}, true, false, false},
        {{"null", "tty0"}, true, false, false},
        {{"dri/renderD128"}, true, true, true},
        {{"dri/renderD128"}, false, true, false},
        {{"nvidiactl"}, true, true, true},
    };
    for (const Case& c : cases) {
        DeviceFolder devices;
        for (const std::string& entry : c.entries)
            devices.Add(entry);
        // Set only inside the callback, so it records whether the renderer was consulted at all,
        // apart from the result.
        bool asked = false;
        const bool hardware = DecideHardwareGL(devices.Path().c_str(), [&] {
            asked = true;
            return c.hardwareRenderer;
        });
        EXPECT_EQ(asked, c.asked) << "devices: " << c.entries.size();
        EXPECT_EQ(hardware, c.hardware) << "devices: " << c.entries.size();
    }
}

TEST_F(DisplayTest, PointerPositionFollowsThePointer) {
    testing::ParkedPointer parked;
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    ASSERT_NE(pointer, nullptr);
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), 37, 23);
    // Waits until the X server has handled the warp; otherwise the position could be read before
    // the pointer moved.
    gdk_display_sync(display);
    // Starts at values the warp does not produce, and the two targets differ, so outputs left
    // unwritten or swapped would show.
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
