#pragma once

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/testing/PrivateDBus.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// Xlib's own names for these (Xlib.h is left out here: its macros clash
// with other headers; a test includes it last).
typedef struct _XDisplay Display;
using XWindowId = unsigned long;
using XKeySym = unsigned long;

// Helpers of the tests that run the real program, or a part of it against
// the desktop's own files and settings.
namespace shelltest {

// Waits for `done`, checking every 100 ms; false after `limit`.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit);

class PrivateWindowManager;

// An X server of the test's own (Xvfb, no window manager unless asked
// for), and a connection to it.
class PrivateXServer {
public:
    struct Options {
        int width = 1280;
        int height = 800;
        // Runs a window manager (openbox) on the server, as a desktop has
        // one: it frames, maximises, resizes and activates windows.
        bool windowManager = false;
    };
    PrivateXServer() : PrivateXServer(Options{}) {}
    explicit PrivateXServer(const Options& options);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& Name() const { return m_name; }
    Display* Connection() const { return m_display; }

    // The largest mapped top-level window (the program's main window; there
    // is no window manager to frame it), or 0.
    XWindowId MainWindow() const;
    // The mapped top-level windows, lowest first.
    std::vector<XWindowId> Stacking() const;
    // The top-level window that holds the keyboard (the focus window or the
    // top-level window it lies in), or 0.
    XWindowId FocusedTopLevel() const;

    // Gives `window` the keyboard, as a window manager would, with the
    // pointer inside it, and presses and releases `key`.
    void PressKey(XWindowId window, XKeySym key) const;
    // Asks `window` to close, as a window manager does when the user clicks
    // its close button (WM_DELETE_WINDOW).
    void Close(XWindowId window) const;

    // With a window manager: the largest client window it manages (the
    // program's main window inside the manager's frame), or 0.
    XWindowId ClientWindow() const;
    // Asks the window manager to maximise the client window or restore it,
    // as its maximise button does.
    void SetMaximised(XWindowId client, bool maximised) const;
    // Asks for a new size of the client window, as dragging its edge does.
    void Resize(XWindowId client, int width, int height) const;
    // Asks the window manager to activate the client window, as a click on
    // its task bar entry does.
    void Activate(XWindowId client) const;
    // Sends a key press and release to whatever holds the keyboard now.
    void TypeKey(XKeySym key) const;
    // What the screen shows of `window`, as an RGB picture.
    cv::Mat Grab(XWindowId window) const;
    struct Rgb {
        int red = 0;
        int green = 0;
        int blue = 0;
    };
    // The colour of one pixel of `window`, (x, y) from its top-left corner.
    Rgb Pixel(XWindowId window, int x, int y) const;

private:
    GSubprocess* m_server = nullptr;
    std::string m_name;
    Display* m_display = nullptr;
    std::unique_ptr<PrivateWindowManager> m_windowManager;
};

// A window manager (openbox) on a private X server, for as long as it
// lives; the constructor waits until it manages the screen.
class PrivateWindowManager {
public:
    explicit PrivateWindowManager(const PrivateXServer& server);
    ~PrivateWindowManager();
    PrivateWindowManager(const PrivateWindowManager&) = delete;
    PrivateWindowManager& operator=(const PrivateWindowManager&) = delete;

    bool IsRunning() const { return m_running; }

private:
    GSubprocess* m_manager = nullptr;
    bool m_running = false;
};

// A test that runs the real program once as a user new to it: the user's
// folders (home, data, config, cache and a private runtime folder) below a
// temporary root, the program started on a test's X server and desktop bus
// and asked through its request channel (QXWinMFCActionRequests.h). The
// program is ended at tear-down, and when the test failed the end of its
// log is printed.
class ProgramFixture : public ::testing::Test {
protected:
    // `rootPrefix` names the temporary root.
    explicit ProgramFixture(const std::string& rootPrefix) : m_root(rootPrefix) {}
    void SetUp() override;
    void TearDown() override;

    // Starts the program on `x` with the desktop bus `bus`, its standard
    // error going to the log; `environment` is set on top of a new user's.
    // A program the test started before is ended first.
    void Start(const PrivateXServer& x, const platform::testing::PrivateDBus& bus,
               const std::vector<std::pair<std::string, std::string>>& environment = {});
    // The program's answer to `request`; empty while it cannot answer.
    std::string Ask(const std::string& request) const;
    // Waits until the active view's answer (kept in m_view) begins with
    // `prefix`; asks once at least, also with no time to wait.
    bool WaitForView(const std::string& prefix, std::chrono::seconds limit = std::chrono::seconds(180));
    // The program's process id; 0 when it is not running.
    pid_t Pid() const;
    // The end of the program's log (its standard error).
    std::string Log() const;

    qxtesting::TemporaryFolder m_root;
    GSubprocess* m_program = nullptr;
    std::string m_view; // the last answer WaitForView had

private:
    void EndProgram();

    std::string m_socket;
};

// Writes `picture` (RGB) to <build>/screenshots/`name`.png for a person to
// look at; false when it cannot.
bool SaveScreenshot(const cv::Mat& picture, const std::string& name);

// Starts the program at `program` with `arguments`, its environment the
// test's own with `environment` set on top (WAYLAND_DISPLAY left out), and
// its standard output and error written to the files named (an empty name
// leaves that one as the test's). Null on
// failure, with the reason added to the test's failures.
GSubprocess* SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::pair<std::string, std::string>>& environment,
                          const std::string& stdoutPath, const std::string& stderrPath);

// The environment of the program as a user new to it runs it, on the X
// server `display` and the desktop bus `busAddress`, with the folders home,
// data, config, cache and runtime below `root` (the caller makes them) and
// the request channel of the test open (QXWinMFCActionRequests.h).
std::vector<std::pair<std::string, std::string>>
NewUserEnvironment(const std::string& root, const std::string& display, const std::string& busAddress);

// Writes `schemaXml` into `folder` and compiles the folder's settings
// schemas as the desktop does (glib-compile-schemas). False on failure.
bool CompileSettingsSchema(const std::string& folder, const std::string& name, const std::string& schemaXml);

// GNOME Shell's schema as far as a launcher needs it: "org.gnome.shell"
// with its "favorite-apps" of `type` ("as" as the shell has it) holding
// the file manager.
std::string ShellSchemaXml(const std::string& type = "as");

} // namespace shelltest
