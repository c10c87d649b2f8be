/*
 * Helpers for tests that drive GTK and WebKit on an X display. GtkFixture opens GTK through
 * EnsureGtk before a test body runs, and the screen readers count on that, as they use the default
 * display. They raise a window, wait for the X server and copy pixels from the root window, so
 * what they return depends on stacking and repainting; a ScreenLock held around them keeps other
 * holders out. The rest write page files, turn paths into URLs, find web processes, and set up
 * loopback certificates and sockets.
 */
#include "platform/testing/WebTesting.h"

#include "platform/ChildProcesses.h"
#include "platform/WidgetOrigin.h"

#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::testing {

bool EnsureGtk() {
    // The static runs its initialiser once, so a failed start is remembered and not retried. The
    // environment is set before GTK starts, and the final 0 of setenv keeps a value that is
    // already there.
    static const bool ready = [] {
        // As root WebKit cannot build its sandbox in a container.
        if (geteuid() == 0)
            setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
        setenv("NO_AT_BRIDGE", "1", 0);
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return ready;
}

void GtkFixture::SetUp() {
    MainLoopFixture::SetUp();
    if (!EnsureGtk())
        GTEST_FAIL() << "no display: run the test under xvfb-run";
}

std::string WriteTextFile(const std::filesystem::path& folder, const std::string& relative,
                          const std::string& content) {
    std::filesystem::path full = folder / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
    return full.string();
}

std::string FileUri(const std::string& path) {
    // Null for a relative path, which the caller gets as an empty string.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

ScreenLock::ScreenLock() {
    std::string display = gdk_display_get_name(gdk_display_get_default());
    // A display such as :99.0 becomes _99_0, which keeps a slash or other special character out of
    // the file name.
    for (char& c : display) {
        if (!g_ascii_isalnum(c))
            c = '_';
    }
    std::string path = std::string(g_get_tmp_dir()) + "/glimmerbox-screen-" + display + ".lock";
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Waits without limit while another holder has the lock; on failure the test is marked failed
    // but runs on unlocked.
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0)
        ADD_FAILURE() << "cannot lock " << path;
}

ScreenLock::~ScreenLock() {
    // Closing the descriptor drops the lock; the file itself stays for the next holder.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReadScreenPixel(GtkWidget* widget, int x, int y, Rgb& out) {
    int originX = 0;
    int originY = 0;
    if (!WidgetScreenOrigin(widget, originX, originY))
        return false;
    // Another test's window may lie above this one. Raised, this window is
    // read once it has been repainted (a caller that polls sees it on its
    // next try).
    if (GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(widget)))
        gdk_window_raise(top);
    // Makes sure the server has handled the raise before the read, though the window may not have
    // repainted yet.
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + x, originY + y, 1, 1);
    if (!pixbuf)
        return false;
    const guchar* pixel = gdk_pixbuf_get_pixels(pixbuf);
    out = Rgb{pixel[0], pixel[1], pixel[2]};
    g_object_unref(pixbuf);
    return true;
}

bool SaveWindowScreenshot(GtkWindow* window, const std::string& path) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (!native)
        return false;
    gdk_window_raise(native);
    gdk_display_sync(gdk_display_get_default());
    int x = 0;
    int y = 0;
    gdk_window_get_origin(native, &x, &y);
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(
        gdk_get_default_root_window(), x, y, gdk_window_get_width(native), gdk_window_get_height(native));
    if (!pixels)
        return false;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const bool saved = gdk_pixbuf_save(pixels, path.c_str(), "png", nullptr, nullptr) != FALSE;
    g_object_unref(pixels);
    return saved;
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    // The channels widen to int before the subtraction, so 4 against 250 gives -246 and not a
    // wrapped byte.
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

std::vector<pid_t> ChildWebProcesses() {
    return platform::ChildProcesses(platform::kWebProcessName);
}

bool TrustCertificateForLoopback(const std::string& path) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(path.c_str(), &error);
    if (!certificate) {
        g_clear_error(&error);
        return false;
    }
    for (const char* host : {"127.0.0.1", "localhost"})
        webkit_web_context_allow_tls_certificate_for_host(webkit_web_context_get_default(), certificate,
                                                          host);
    g_object_unref(certificate);
    return true;
}

int LoopbackSocket(bool listening, int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the zeroed address lets the system pick a free one, which getsockname then reads
    // back; `port` is written only on success.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && listen(fd, 64) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace platform::testing
