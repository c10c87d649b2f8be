#pragma once

#include "platform/testing/MainLoopFixture.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::testing {

// Opens GTK once for the process (and lets WebKit run without its sandbox
// when the tests run as root, where it cannot set one up). False without a
// display.
bool EnsureGtk();

// A main-loop fixture for tests that need GTK and WebKit; fails the test
// when there is no display (run under xvfb-run).
class GtkFixture : public MainLoopFixture {
protected:
    void SetUp() override;
};

// Writes `content` to `relative` below `folder`, making folders as needed;
// the full path.
std::string WriteTextFile(const std::filesystem::path& folder, const std::string& relative,
                          const std::string& content);

// "file://" URL of an absolute path, percent-encoded.
std::string FileUri(const std::string& path);

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Tests run side by side on one display, and their windows may cover each
// other. A test that reads the screen holds this lock (one per display,
// across processes) while it does, so no other reader raises its window
// meanwhile.
class ScreenLock {
public:
    ScreenLock();
    ~ScreenLock();
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

private:
    int m_fd = -1;
};

// The colour on screen at (x, y) of `widget` (read from the X root window,
// so it is what is really shown), after raising the widget's window above
// other windows of the display; poll it, as a raised window needs a moment
// to repaint. Hold a ScreenLock meanwhile. False when it cannot be read.
bool ReadScreenPixel(GtkWidget* widget, int x, int y, Rgb& out);
// Writes the window as it is shown on screen (read from the X root window,
// after raising it) to a PNG file at `path`, making its folder. Hold a
// ScreenLock meanwhile, and give the raised window a moment to repaint
// first. False when the screen cannot be read or the file not written.
bool SaveWindowScreenshot(GtkWindow* window, const std::string& path);
// Each channel within `tolerance` of the other colour's.
bool Near(const Rgb& a, const Rgb& b, int tolerance = 8);

// The web content processes this process started.
std::vector<pid_t> ChildWebProcesses();

// Lets every web view of the process trust the PEM certificate at `path`
// for the loopback hosts 127.0.0.1 and localhost (a test server's own
// certificate). False when it cannot be read.
bool TrustCertificateForLoopback(const std::string& path);

// A TCP socket on a free loopback port (written to `port`). Listening, it
// takes connections that nobody answers until they are accepted; not
// listening, it refuses every connection. -1 when none could be had.
int LoopbackSocket(bool listening, int& port);

} // namespace platform::testing
