/*
 * Reports display properties through GDK and decides whether OpenGL can draw in hardware. The
 * functions that use GDK first check for the UI thread and return a fallback elsewhere; for the
 * DPI that is the last value read, shared through an atomic. The hardware question goes from cheap
 * to costly: device nodes are looked up first, and a GL context is made only if one exists. That
 * verdict is then kept for later calls.
 */
#include "platform/Display.h"

#include "platform/UiThread.h"

#include <epoxy/gl.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include <sys/socket.h>

namespace platform {

namespace {
constexpr float kDefaultDpi = 96.0f;
// Written on the UI thread and read from others, hence atomic.
std::atomic<float> g_lastDpi{kDefaultDpi};
} // namespace

float ScreenDpi() {
    if (!IsUiThread())
        return g_lastDpi.load();
    float dpi = kDefaultDpi;
    if (GdkScreen* screen = gdk_screen_get_default()) {
        double resolution = gdk_screen_get_resolution(screen);
        // GDK reports -1 when no resolution is set, and the default then stays.
        if (resolution > 0)
            dpi = static_cast<float>(resolution);
    }
    // The default is stored too, so other threads follow the latest reading even when it found no
    // screen.
    g_lastDpi.store(dpi);
    return dpi;
}

int LargestMonitorDimension() {
    if (!IsUiThread())
        return 0;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return 0;
    int largest = 0;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (!monitor)
            continue;
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        // Geometry comes in GDK's scaled pixels, so a monitor 1280 wide at scale 2 counts as 2560.
        int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
        largest = std::max({largest, geometry.width * scale, geometry.height * scale});
    }
    return largest;
}

bool HasTouchScreen() {
    if (!IsUiThread())
        return false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return false;
    GList* seats = gdk_display_list_seats(display);
    bool touch = false;
    for (GList* item = seats; item && !touch; item = item->next)
        touch = (gdk_seat_get_capabilities(GDK_SEAT(item->data)) & GDK_SEAT_CAPABILITY_TOUCH) != 0;
    // Only the list belongs to the caller; the seats stay with the display.
    g_list_free(seats);
    return touch;
}

bool PointerPosition(int& x, int& y) {
    if (!IsUiThread())
        return false;
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return false;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return true;
}

bool DisplayServer(int& connection, pid_t& server) {
    if (!IsUiThread())
        return false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return false;
    const int fd = ConnectionNumber(gdk_x11_display_get_xdisplay(display));
    // The process that listened on the server's socket, as the kernel saw
    // it when the connection was made; none for a server elsewhere.
    ucred peer{};
    socklen_t size = sizeof peer;
    // A pid of 0 means the kernel can name no peer process, which counts as no local server.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer || peer.pid <= 0)
        return false;
    // The descriptor still belongs to the X connection, so callers must not close it.
    connection = fd;
    server = peer.pid;
    return true;
}

bool IsSoftwareRenderer(const char* renderer) {
    if (!renderer)
        return true;
    // The names may stand anywhere in the string but are case-sensitive: "Mesa DRI swrast" matches
    // through its last word.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (std::strstr(renderer, name))
            return true;
    }
    return false;
}

bool HasGpuDevice(const char* devices) {
    namespace fs = std::filesystem;
    // Looks at the folder's direct entries only, and a name must start with the prefix. A folder
    // that is missing or cannot be read sets the error code, which ends the loop and gives false
    // rather than an exception.
    auto any = [](const fs::path& folder, std::initializer_list<const char*> prefixes) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            for (const char* prefix : prefixes) {
                if (name.rfind(prefix, 0) == 0)
                    return true;
            }
        }
        return false;
    };
    if (!devices || !*devices)
        return false;
    const fs::path root(devices);
    return any(root / "dri", {"card", "renderD"}) || any(root, {"nvidia"});
}

bool DecideHardwareGL(const char* devices, const std::function<bool()>& hardwareRenderer) {
    // The order matters: the right side may start a GL renderer and must not run without a device.
    return HasGpuDevice(devices) && hardwareRenderer();
}

bool HasHardwareGL() {
    if (!IsUiThread())
        return false;
    // -1 means not yet decided; 0 and 1 are the kept answers.
    static int known = -1; // UI thread only
    if (known >= 0)
        return known == 1;
    GdkWindow* root = gdk_get_default_root_window();
    if (!root)
        return false; // no display yet: ask again later
    const bool hardware = DecideHardwareGL("/dev", [root] {
        bool drawsInHardware = false;
        GError* error = nullptr;
        GdkGLContext* context = gdk_window_create_gl_context(root, &error);
        // Realizing is tried only when creation succeeded, so at most one of the two calls sets
        // the error.
        if (context && gdk_gl_context_realize(context, &error)) {
            // glGetString needs a current context. The context is released again before its last
            // reference is dropped.
            gdk_gl_context_make_current(context);
            drawsInHardware = !IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
            gdk_gl_context_clear_current();
        }
        g_clear_error(&error);
        if (context)
            g_object_unref(context);
        return drawsInHardware;
    });
    // A failed context is kept as "no" as well and is not tried again.
    known = hardware ? 1 : 0;
    return hardware;
}

} // namespace platform
