/*
 * Runs the real program in surroundings of its own: a virtual X server, if wanted a window
 * manager, and a new user's folders under a temporary root. PrivateXServer finds windows, sends
 * them input and reads their pixels over one Xlib connection. ProgramFixture makes the folders,
 * starts the program and talks to it through a socket in the runtime folder, so SetUp must come
 * before Start and Start before Ask. Things happen asynchronously in other processes, so progress
 * is mostly awaited by polling with WaitFor.
 */
#include "shell/win/testing/ProgramTesting.h"

#include "platform/ActivationChannel.h"
#include "platform/testing/TestChild.h"
#include "shell/win/QXWinMFCActionRequests.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include <csignal>

#include <unistd.h>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace shelltest {

// The condition is tested before the clock, so it runs at least once and a condition already true
// returns without sleeping. The limit is looked at between calls: a condition that blocks for long
// can overrun it.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

PrivateXServer::PrivateXServer(const Options& options) {
    GError* error = nullptr;
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    GSubprocessLauncher* launcher = platform::testing::NewTestChildLauncher(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    // With -displayfd 1 the server picks a free display number itself and writes it to its stdout,
    // which is the pipe read below. -noreset keeps it from resetting when its last client
    // disconnects.
    m_server = g_subprocess_launcher_spawn(launcher, &error, "Xvfb", "-displayfd", "1", "-screen", "0",
                                           screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr);
    g_object_unref(launcher);
    if (!m_server) {
        ADD_FAILURE() << "Xvfb: " << (error ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_server));
    // Blocks until the server has written its number, which also tells that it is ready. The line
    // "7" becomes ":7"; if the server dies first the line is null, the name stays empty and no
    // display is opened.
    char* line = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
    if (line)
        m_name = std::string(":") + line;
    g_free(line);
    g_object_unref(lines);
    m_display = m_name.size() > 1 ? XOpenDisplay(m_name.c_str()) : nullptr;
    EXPECT_NE(m_display, nullptr) << "no display " << m_name;
    // A window that goes or moves off the screen while the test reads it
    // makes that read fail (an empty picture), not the test process end.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Made last, because its constructor already uses this object's connection and name.
    if (options.windowManager && m_display)
        m_windowManager = std::make_unique<PrivateWindowManager>(*this);
}

// The connection is closed before the server is stopped: Xlib's default handler for a lost
// connection ends the whole test process.
PrivateXServer::~PrivateXServer() {
    m_windowManager.reset(); // before its server
    if (m_display)
        XCloseDisplay(m_display);
    if (m_server) {
        g_subprocess_send_signal(m_server, SIGTERM);
        (void)g_subprocess_wait(m_server, nullptr, nullptr); // it ends on the signal
        g_object_unref(m_server);
    }
}

PrivateWindowManager::PrivateWindowManager(const PrivateXServer& server) {
    Display* display = server.Connection();
    if (!display)
        return;
    GSubprocessLauncher* launcher = platform::testing::NewTestChildLauncher(G_SUBPROCESS_FLAGS_NONE);
    g_subprocess_launcher_setenv(launcher, "DISPLAY", server.Name().c_str(), TRUE);
    g_subprocess_launcher_unsetenv(launcher, "WAYLAND_DISPLAY");
    GError* error = nullptr;
    const gchar* argv[] = {"openbox", "--sm-disable", nullptr};
    m_manager = g_subprocess_launcher_spawnv(launcher, argv, &error);
    g_object_unref(launcher);
    if (!m_manager) {
        ADD_FAILURE() << "openbox: " << (error ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    // A window manager that runs names itself on the root window.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // Other tests of windows rely on the manager's properties, so the constructor holds until it
    // has announced itself, or records a failure after 60 s.
    m_running = WaitFor(
        [&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // XGetWindowProperty returns Success for a property that does not exist too, with no
            // items, so the count has to be checked as well.
            const bool named =
                XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                   &type, &format, &count, &after, &data) == Success &&
                count == 1;
            if (data)
                XFree(data);
            return named;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(m_running) << "openbox did not take the screen";
}

PrivateWindowManager::~PrivateWindowManager() {
    if (!m_manager)
        return;
    g_subprocess_send_signal(m_manager, SIGTERM);
    (void)g_subprocess_wait(m_manager, nullptr, nullptr); // it ends on the signal
    g_object_unref(m_manager);
}

// Children come from the server bottom to top, and the result keeps that order. Unmapped windows
// and InputOnly ones, which have nothing to show, are left out.
std::vector<XWindowId> PrivateXServer::Stacking() const {
    std::vector<XWindowId> mapped;
    Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
        return mapped;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.c_class == InputOutput)
            mapped.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return mapped;
}

// Takes the largest by area; between equals the lower one in the stacking stays, as the comparison
// is strict. Under a window manager that reparents, this is the frame and not the program's own
// window, for which there is ClientWindow. Gives 0 when nothing is shown.
XWindowId PrivateXServer::MainWindow() const {
    XWindowId best = 0;
    long bestArea = 0;
    for (XWindowId window : Stacking()) {
        XWindowAttributes attributes;
        // The window may have gone since Stacking listed it; then it is passed over.
        if (XGetWindowAttributes(m_display, window, &attributes) &&
            long(attributes.width) * attributes.height > bestArea) {
            bestArea = long(attributes.width) * attributes.height;
            best = window;
        }
    }
    return best;
}

XWindowId PrivateXServer::FocusedTopLevel() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    const Window root = DefaultRootWindow(m_display);
    // None and PointerRoot are special values and no windows, and the root has no parent to climb
    // to.
    if (focus == None || focus == PointerRoot || focus == root)
        return 0;
    // Focus is often on an inner window, so this climbs until the parent is the root. With focus
    // on C inside B inside frame A, it returns A.
    for (;;) {
        Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, focus, &rootOut, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return focus;
        focus = parent;
    }
}

// Expects a child of the root: the position from XGetWindowAttributes is relative to the parent,
// and is used here as a place on the screen. The focus is set before the key because the server
// sends key events to the focused window.
void PrivateXServer::PressKey(XWindowId window, XKeySym key) const {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return;
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), attributes.x + attributes.width / 2,
                         attributes.y + attributes.height / 2, CurrentTime);
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    // A keycode names a key and not a character. No modifier is pressed with it, so a keysym that
    // needs Shift arrives as the key's unshifted one.
    const KeyCode code = XKeysymToKeycode(m_display, key);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    // XSync sends the queued requests and waits until the server has handled them. The program may
    // still have the events before it, so callers must wait for their effect.
    XSync(m_display, False);
}

// Sends the message by which a window manager asks a window to close, so the program runs its own
// closing code. With NoEventMask it goes to the client that created the window; given a manager's
// frame, it would reach the manager instead.
void PrivateXServer::Close(XWindowId window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

namespace {

// Sends a client message about `window` to the root window, as pagers and
// task bars ask the window manager for things.
void AskWindowManager(Display* display, XWindowId window, const char* message, long a, long b, long c) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    // The window manager is the client that selected substructure redirection on the root window,
    // so this mask gets the message to it.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(display, False);
}

} // namespace

// Reads the list of managed windows that the manager keeps on the root and takes the largest. It
// is 0 while the manager has no window yet, which StartOnADesktop uses to wait for one.
XWindowId PrivateXServer::ClientWindow() const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XWindowId best = 0;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display),
                           XInternAtom(m_display, "_NET_CLIENT_LIST", False), 0, 1024, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) != Success)
        return 0;
    long bestArea = 0;
    for (unsigned long i = 0; data && i < count; ++i) {
        // Xlib hands out 32-bit property items as C longs, eight bytes each on 64-bit Linux.
        // Window is an unsigned long and fits that; a 32-bit integer type would not.
        const Window window = reinterpret_cast<Window*>(data)[i];
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_display, window, &attributes) &&
            long(attributes.width) * attributes.height > bestArea) {
            bestArea = long(attributes.width) * attributes.height;
            best = window;
        }
    }
    if (data)
        XFree(data);
    return best;
}

// The first value is the action, 1 to add the state and 0 to remove it. Both directions go in one
// message, so the manager changes them together.
void PrivateXServer::SetMaximised(XWindowId client, bool maximised) const {
    AskWindowManager(m_display, client, "_NET_WM_STATE", maximised ? 1 : 0,
                     long(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                     long(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)));
}

// A window manager may intercept the request and grant another size, and XSync does not wait for
// that. Read the size back before relying on it.
void PrivateXServer::Resize(XWindowId client, int width, int height) const {
    XResizeWindow(m_display, client, unsigned(width), unsigned(height));
    XSync(m_display, False);
}

// The 2 marks the request as coming from a pager or the like, on the user's behalf, rather than
// from an application.
void PrivateXServer::Activate(XWindowId client) const {
    AskWindowManager(m_display, client, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
}

// Unlike PressKey it moves neither pointer nor focus, so the key goes to whatever has the focus;
// use Activate first where that matters.
void PrivateXServer::TypeKey(XKeySym key) const {
    const KeyCode code = XKeysymToKeycode(m_display, key);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XSync(m_display, False);
}

// Copies the window's rectangle out of the root window, so anything lying over it is in the
// picture too. A rectangle partly off the screen makes XGetImage fail and the result empty.
cv::Mat PrivateXServer::Grab(XWindowId window) const {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), attributes.x, attributes.y,
                              unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    cv::Mat picture(attributes.height, attributes.width, CV_8UC3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            // The screen is 24 bits deep with red on top: 0xDC2828 gives 220, 40, 40. The picture
            // is therefore in RGB order, unlike OpenCV's usual BGR, and SaveScreenshot counts on
            // that.
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(
                static_cast<uchar>(pixel >> 16), static_cast<uchar>(pixel >> 8), static_cast<uchar>(pixel));
        }
    XDestroyImage(image);
    return picture;
}

// x and y count from the window's corner: for a window at 100,50 the point 5,7 is read at 105,57
// of the screen. Asking for a single pixel spares copying the whole window.
PrivateXServer::Rgb PrivateXServer::Pixel(XWindowId window, int x, int y) const {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), attributes.x + x, attributes.y + y, 1,
                              1, AllPlanes, ZPixmap);
    if (!image)
        return {};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return Rgb{int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
}

// The names are those NewUserEnvironment points the program to. A derived SetUp has to call this
// one before it puts anything into them.
void ProgramFixture::SetUp() {
    for (const char* name : {"home", "data", "config", "cache", "runtime"})
        std::filesystem::create_directories(m_root.Path() / name);
    // The XDG rules want the runtime folder open to its owner alone.
    std::filesystem::permissions(m_root.Path() / "runtime", std::filesystem::perms::owner_all);
}

// The signal is sent only while GLib still has an identifier, that is, before the process was
// reaped. Clearing m_program makes a second call do nothing, as when both Start and TearDown call
// it.
void ProgramFixture::EndProgram() {
    if (!m_program)
        return;
    if (g_subprocess_get_identifier(m_program))
        g_subprocess_force_exit(m_program);
    (void)g_subprocess_wait(m_program, nullptr, nullptr); // ended either way
    g_object_unref(m_program);
    m_program = nullptr;
}

void ProgramFixture::TearDown() {
    // Ended before the log is read, so that the log holds all the program wrote.
    EndProgram();
    if (HasFailure())
        std::cerr << "program log:\n" << Log() << "\n";
}

void ProgramFixture::Start(const PrivateXServer& x, const platform::testing::PrivateDBus& bus,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
    EndProgram(); // one of an earlier run of the test
    const std::string root = m_root.String();
    auto variables = NewUserEnvironment(root, x.Name(), bus.Address());
    // The caller's variables come last and SpawnProgram sets them in order with overwriting, so
    // they win over the new user's defaults.
    variables.insert(variables.end(), environment.begin(), environment.end());
    m_program = SpawnProgram(GLIMMERBOX_PROGRAM, {}, variables, "", root + "/program.log");
    ASSERT_TRUE(m_program);
    m_socket = root + "/runtime/___glimmerboxWindowClass___";
}

// A failed request gives an empty string, which matches no view prefix, so the polling callers
// simply ask again.
std::string ProgramFixture::Ask(const std::string& request) const {
    std::string answer;
    return platform::SendListenerRequest(m_socket, request, std::chrono::seconds(60), answer) ? answer
                                                                                              : std::string();
}

// Stores each answer in m_view, so after a timeout the last one is there for the failure message.
bool ProgramFixture::WaitForView(const std::string& prefix, std::chrono::seconds limit) {
    return WaitFor([&] { return (m_view = Ask("view")).rfind("view " + prefix, 0) == 0; }, limit);
}

pid_t ProgramFixture::Pid() const {
    const char* id = m_program ? g_subprocess_get_identifier(m_program) : nullptr;
    return id ? static_cast<pid_t>(std::atoi(id)) : 0;
}

// Keeps the last 20000 bytes, where the end of the run is: a log of 25000 starts at offset 5000. A
// missing file gives an empty log.
std::string ProgramFixture::Log() const {
    gchar* text = nullptr;
    std::string log;
    if (g_file_get_contents((m_root.String() + "/program.log").c_str(), &text, nullptr, nullptr))
        log = text;
    g_free(text);
    return log.size() > 20000 ? log.substr(log.size() - 20000) : log;
}

bool SaveScreenshot(const cv::Mat& picture, const std::string& name) {
    if (picture.empty())
        return false;
    const std::filesystem::path folder = GLIMMERBOX_SCREENSHOT_DIR;
    std::error_code error;
    // A failure here lands in `error` instead of being thrown; the imwrite below then returns
    // false.
    std::filesystem::create_directories(folder, error);
    cv::Mat bgr;
    cv::cvtColor(picture, bgr, cv::COLOR_RGB2BGR);
    return cv::imwrite((folder / (name + ".png")).string(), bgr);
}

// The child inherits the test's environment with the changes below. The caller owns the returned
// process; on failure it is null and a test failure is already recorded.
GSubprocess* SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::pair<std::string, std::string>>& environment,
                          const std::string& stdoutPath, const std::string& stderrPath) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    // The test process keeps GDK's GL off (it opens and closes displays); the
    // program draws with the machine's GL as it does for its users.
    g_subprocess_launcher_unsetenv(launcher, "GDK_GL");
    for (const auto& [name, value] : environment)
        g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    // GTK would prefer a Wayland session to the test's X server. This comes after the caller's
    // variables, so they cannot bring it back, whereas they can set GDK_GL again.
    g_subprocess_launcher_unsetenv(launcher, "WAYLAND_DISPLAY");
    if (geteuid() == 0) // as the web view tests: no sandbox can be set up for root
        g_subprocess_launcher_setenv(launcher, "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", TRUE);
    if (!stdoutPath.empty())
        g_subprocess_launcher_set_stdout_file_path(launcher, stdoutPath.c_str());
    if (!stderrPath.empty())
        g_subprocess_launcher_set_stderr_file_path(launcher, stderrPath.c_str());
    // Holds bare pointers into `program` and `arguments`, which outlive the spawn. The list must
    // end with a null.
    std::vector<const gchar*> argv{program.c_str()};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process) {
        ADD_FAILURE() << program << ": " << (error ? error->message : "?");
        g_clear_error(&error);
    }
    return process;
}

std::vector<std::pair<std::string, std::string>>
NewUserEnvironment(const std::string& root, const std::string& display, const std::string& busAddress) {
    return {
        {"DISPLAY", display},
        {"HOME", root + "/home"},
        {"XDG_DATA_HOME", root + "/data"},
        {"XDG_CONFIG_HOME", root + "/config"},
        {"XDG_CACHE_HOME", root + "/cache"},
        {"XDG_RUNTIME_DIR", root + "/runtime"},
        {"DBUS_SESSION_BUS_ADDRESS", busAddress},
        // No system bus: the program does without logind's sleep signal.
        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root + "/runtime/no-system-bus"},
        {kQXActionRequestsVariable, "1"},
        {"NO_AT_BRIDGE", "1"},
    };
}

bool CompileSettingsSchema(const std::string& folder, const std::string& name, const std::string& schemaXml) {
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the compiler below reads it.
    std::ofstream(std::filesystem::path(folder) / (name + ".gschema.xml")) << schemaXml;
    const gchar* argv[] = {"glib-compile-schemas", folder.c_str(), nullptr};
    gint status = -1;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                      nullptr, nullptr, &status, &error)) {
        ADD_FAILURE() << "glib-compile-schemas: " << error->message;
        g_error_free(error);
        return false;
    }
    // g_spawn_sync succeeds once the tool has run at all; whether it accepted the schema is in its
    // wait status.
    return g_spawn_check_wait_status(status, nullptr);
}

// The default has to parse as the given type or the schema won't compile: "as" gets a list of one
// name, any other type a quoted empty string, which suits "s".
std::string ShellSchemaXml(const std::string& type) {
    return "<schemalist><schema id='org.gnome.shell' path='/org/gnome/shell/'><key name='favorite-apps' "
           "type='" +
           type + "'><default>" + (type == "as" ? "['org.gnome.Nautilus.desktop']" : "''") +
           "</default></key></schema></schemalist>\n";
}

} // namespace shelltest
