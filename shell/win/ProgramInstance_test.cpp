// The real glimmerbox program started twice, and in pin mode, on an X
// server of the test's own with its desktop bus on a private dbus-daemon,
// as a new user with folders of the test's own. Every wait is for a
// condition, with generous limits.

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/ActivationChannel.h"
#include "platform/testing/PrivateDBus.h"
#include "shell/win/GlimmerboxApplicationId.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::WaitFor;

std::string ReadFile(const fs::path& path) {
    // A file that is missing or cannot be opened reads as an empty string, so a check on its text
    // fails with an empty message instead of an exception.
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One run of the program: started, then waited for.
class ProgramRun {
public:
    // The process starts in the initialiser list, with its output going to files named after
    // `name`. Runs of one test that share a log folder need different names to keep their output
    // apart.
    ProgramRun(const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment, const fs::path& logs,
               const std::string& name)
        : m_out(logs / (name + ".out")), m_err(logs / (name + ".err")),
          m_process(shelltest::SpawnProgram(GLIMMERBOX_PROGRAM, arguments, environment, m_out, m_err)) {}
    // Ends a program that is still running, so a failed assertion that leaves the test early does
    // not leave it behind on the X server and the bus.
    ~ProgramRun() {
        if (!m_process)
            return;
        // GLib gives no identifier once the process has ended, so the forced exit goes only to a
        // live one.
        if (g_subprocess_get_identifier(m_process))
            g_subprocess_force_exit(m_process);
        (void)g_subprocess_wait(m_process, nullptr, nullptr); // ended either way
        g_object_unref(m_process);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // False both for a run that never started and for one that has ended.
    bool Running() const { return m_process && g_subprocess_get_identifier(m_process); }
    // The exit status once it has ended by itself within `limit`; -1 when it
    // did not, or was ended by a signal.
    int Wait(std::chrono::seconds limit) {
        // The order matters: GLib can tell how a process ended only after it has ended, so the
        // wait comes before the question. The exit status in turn is valid only for a normal exit,
        // which is why death by a signal returns here.
        if (!m_process || !WaitFor([&] { return !Running(); }, limit) ||
            !g_subprocess_get_if_exited(m_process))
            return -1;
        return g_subprocess_get_exit_status(m_process);
    }
    void Signal(int signal) { g_subprocess_send_signal(m_process, signal); }
    std::string Out() const { return ReadFile(m_out); }
    std::string Err() const { return ReadFile(m_err); }

private:
    // Both paths are declared before m_process because members are initialised in this order and
    // the spawn reads them.
    std::string m_out;
    std::string m_err;
    GSubprocess* m_process;
};

// Each test gets its own folders, X server and bus. The folder is declared first, so it is removed
// last, after the server and the bus; the runs are locals of the test body and end before all
// three.
class ProgramInstance : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"home", "data", "config", "cache", "runtime", "logs", "system-data"})
            fs::create_directories(m_root.Path() / name);
        // This replaces the folder's mode with 0700, dropping group and others, as the XDG base
        // directory specification requires of a runtime folder.
        fs::permissions(m_root.Path() / "runtime", fs::perms::owner_all);
        ASSERT_TRUE(m_x.Connection());
    }

    // Every run of a test gets the same root, display and bus, which is how a second start can
    // meet the first. The list is a copy, so a test can append variables for its own runs.
    std::vector<std::pair<std::string, std::string>> Environment() const {
        return shelltest::NewUserEnvironment(m_root.String(), m_x.Name(), m_bus.Address());
    }

    // The running program's answer to `request`; empty while it cannot answer.
    std::string Ask(const std::string& request) const {
        // A failed request becomes an empty answer. Tests can therefore poll this while the
        // program starts, and take an empty answer after a run as a sign that nobody listens any
        // more.
        std::string answer;
        return platform::SendListenerRequest(
                   (m_root.Path() / "runtime" / "___glimmerboxWindowClass___").string(), request, 60s, answer)
                   ? answer
                   : std::string();
    }

    fs::path Entry() const {
        return m_root.Path() / "data" / "applications" / (std::string(kGlimmerboxApplicationId) + ".desktop");
    }
    fs::path Logs() const { return m_root.Path() / "logs"; }

    // A window of the test's own over all of `under`, given the keyboard.
    Window Cover(Window under) const {
        Display* display = m_x.Connection();
        XWindowAttributes attributes;
        XGetWindowAttributes(display, under, &attributes);
        const Window cover =
            XCreateSimpleWindow(display, DefaultRootWindow(display), attributes.x, attributes.y,
                                unsigned(attributes.width), unsigned(attributes.height), 0, 0, 0);
        XMapRaised(display, cover);
        XSync(display, False);
        // Stacking() lists windows from bottom to top, so back() is the topmost. Waiting for it
        // also ensures that the window is mapped before it gets the focus: X refuses the focus to
        // a window that is not viewable.
        EXPECT_TRUE(WaitFor([&] { return m_x.Stacking().back() == cover; }, 30s));
        XSetInputFocus(display, cover, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        return cover;
    }

    qxtesting::TemporaryFolder m_root{"glimmerbox-instance"};
    shelltest::PrivateXServer m_x;
    platform::testing::PrivateDBus m_bus;
};

TEST_F(ProgramInstance, ASecondStartHandsItsCommandLineOverRaisesTheFirstAndEndsWithZero) {
    ProgramRun first({}, Environment(), Logs(), "first");
    // Both conditions are needed before going on: the zero shows that no command line has been
    // handed over yet, and the main window must exist for its id to be taken below.
    ASSERT_TRUE(WaitFor([&] { return Ask("handover") == "handover 0" && m_x.MainWindow() != 0; }, 180s))
        << first.Err();
    const Window window = m_x.MainWindow();
    const Window cover = Cover(window);
    // Without the focus on the cover at this point, finding it on the first window later would
    // prove nothing.
    ASSERT_EQ(m_x.FocusedTopLevel(), cover);

    // With the pin flag too: a second start only brings the first forward.
    ProgramRun second({"-PinToTaskBar", "plain", "/x"}, Environment(), Logs(), "second");
    EXPECT_EQ(second.Wait(180s), 0) << second.Err();
    EXPECT_NE(second.Err().find("already running"), std::string::npos) << second.Err();

    EXPECT_TRUE(WaitFor(
        [&] {
            // One snapshot serves both searches, since the iterators can be compared only within
            // the same list. A later position means nearer the front.
            const auto stacking = m_x.Stacking();
            const auto main = std::find(stacking.begin(), stacking.end(), window);
            const auto over = std::find(stacking.begin(), stacking.end(), cover);
            return main != stacking.end() && over != stacking.end() && main > over &&
                   m_x.FocusedTopLevel() == window;
        },
        60s))
        << "the first instance's window is not in front with the keyboard";
    const std::string handOver = Ask("handover");
    EXPECT_EQ(handOver.substr(0, 9), "handover ");
    // The count starts after the nine characters of "handover ", and atoi stops at the next space:
    // "handover 1 PinToTaskBar(plain) x()" gives 1.
    EXPECT_GE(std::atoi(handOver.c_str() + 9), 1) << handOver;
    // The flag carries the plain word after it as its argument, and "/x", with nothing after it,
    // has empty brackets.
    EXPECT_TRUE(handOver.ends_with(" PinToTaskBar(plain) x()")) << handOver;
    EXPECT_FALSE(fs::exists(Entry())) << "a second start pinned";
    EXPECT_TRUE(first.Running());

    first.Signal(SIGTERM);
    // Wait gives -1 for a process killed by the signal, so 0 shows that the program handled
    // SIGTERM and left by itself.
    EXPECT_EQ(first.Wait(180s), 0) << first.Err();
}

// Returns what the validator printed, so an empty result means that it succeeded without a remark.
// A failure always has a prefix and can never look like success, even when nothing was printed.
std::string Validate(const fs::path& entry) {
    const std::string path = entry.string();
    const gchar* argv[] = {"desktop-file-validate", path.c_str(), nullptr};
    gchar* said = nullptr;
    gint status = -1;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                      nullptr, &said, nullptr, &status, nullptr))
        return "cannot run desktop-file-validate";
    std::string text = said ? said : "";
    g_free(said);
    // The status is a raw wait status rather than an exit code, so GLib has to interpret it.
    return g_spawn_check_wait_status(status, nullptr) ? text : "failed: " + text;
}

TEST_F(ProgramInstance, PinToTaskBarWritesAValidEntryAddsItToTheFavouritesAndEnds) {
    // No favourites list on this desktop: the schema is nowhere.
    auto environment = Environment();
    // GLib searches the folders of this variable for compiled schemas, and this one is empty.
    environment.emplace_back("XDG_DATA_DIRS", (m_root.Path() / "system-data").string());
    {
        ProgramRun pin({"/PinToTaskBar"}, environment, Logs(), "pin-alone");
        ASSERT_EQ(pin.Wait(180s), 0) << pin.Err();
        EXPECT_NE(pin.Out().find("keeps no favourites"), std::string::npos) << pin.Out();
        EXPECT_NE(pin.Out().find(Entry().string()), std::string::npos) << pin.Out();
    }
    ASSERT_TRUE(fs::exists(Entry()));
    EXPECT_EQ(Validate(Entry()), "");
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, Entry().c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    gchar* icon = g_key_file_get_string(file, "Desktop Entry", "Icon", nullptr);
    gchar* windowClass = g_key_file_get_string(file, "Desktop Entry", "StartupWMClass", nullptr);
    // Exec must be the bare path of the program, with symbolic links resolved and no arguments
    // after it.
    EXPECT_EQ(fs::path(exec ? exec : ""), fs::canonical(GLIMMERBOX_PROGRAM));
    EXPECT_TRUE(icon && fs::is_regular_file(icon)) << (icon ? icon : "no icon");
    EXPECT_STREQ(windowClass, kGlimmerboxApplicationId);
    g_free(exec);
    g_free(icon);
    g_free(windowClass);
    g_key_file_free(file);
    EXPECT_TRUE(Ask("view").empty()) << "the pin left a program running";

    // GNOME Shell's favourites, in a key file, once and only once.
    ASSERT_TRUE(shelltest::CompileSettingsSchema((m_root.Path() / "schemas").string(), "org.gnome.shell",
                                                 shelltest::ShellSchemaXml()));
    // GLib searches this folder in addition to the data folders, so the schema is now found
    // although XDG_DATA_DIRS still points to the empty one.
    environment.emplace_back("GSETTINGS_SCHEMA_DIR", (m_root.Path() / "schemas").string());
    // This backend keeps settings in a plain text file under the user's configuration folder,
    // where the test can read them back.
    environment.emplace_back("GSETTINGS_BACKEND", "keyfile");
    const fs::path keyfile = m_root.Path() / "config" / "glib-2.0" / "settings" / "keyfile";
    // The closing bracket is part of the expected text, so an id added a second time would break
    // the match.
    const std::string favourites =
        "['org.gnome.Nautilus.desktop', '" + std::string(kGlimmerboxApplicationId) + ".desktop']";
    const struct {
        const char* name;
        const char* says;
    } runs[] = {{"pin-favourites", "pinned to the favourites in the dash too"},
                {"pin-again", "pinned to the favourites in the dash already"}};
    // The order counts: the second run must find the list that the first one saved.
    for (const auto& run : runs) {
        ProgramRun pin({"-PinToTaskBar"}, environment, Logs(), run.name);
        ASSERT_EQ(pin.Wait(180s), 0) << pin.Err();
        EXPECT_NE(pin.Out().find(run.says), std::string::npos) << pin.Out();
        EXPECT_NE(ReadFile(keyfile).find("favorite-apps=" + favourites), std::string::npos)
            << ReadFile(keyfile);
    }
}

// An entry that cannot be written is a failed pin: the program says why and
// ends with 1, never reporting it as done.
TEST_F(ProgramInstance, APinThatCannotWriteItsEntryEndsWithOne) {
    fs::create_directories(m_root.Path() / "data");
    // A regular file in the folder's place blocks the write whatever the user's rights are, where
    // a read-only folder would not stop root. The temporary stream closes at the end of the
    // statement, before the program starts.
    std::ofstream(m_root.Path() / "data" / "applications") << "a file where the folder should be";
    auto environment = Environment();
    environment.emplace_back("XDG_DATA_DIRS", (m_root.Path() / "system-data").string());
    ProgramRun pin({"-PinToTaskBar"}, environment, Logs(), "pin-blocked");
    EXPECT_EQ(pin.Wait(180s), 1) << pin.Err();
    EXPECT_NE(pin.Err().find("could not be added to your applications"), std::string::npos) << pin.Err();
    EXPECT_TRUE(Ask("view").empty()) << "the pin left a program running";
}

} // namespace
