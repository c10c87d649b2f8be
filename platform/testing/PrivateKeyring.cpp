/*
 * Reruns the current gtest in a child process whose session bus is a private dbus-daemon with its
 * own gnome-keyring-daemon. Construction starts the bus, reads the address it prints, then starts
 * the keyring on that address and waits until the Secret Service name has an owner. The address
 * and the keyring's pid travel to the child in environment variables, and the pid variable also
 * marks the process as the child. The parent blocks until the child exits, so it tears the daemons
 * down only after the test body is done.
 */
#include "platform/testing/PrivateKeyring.h"

#include <gio/gio.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform::testing {

namespace {

constexpr const char* kPassword = "keyring-test-password";
constexpr const char* kChildMark = "GLIMMERBOX_PRIVATE_KEYRING_PID";

// Starts `arguments` with exactly `environment`; the child's standard input
// and output are the given descriptors (-1: /dev/null), its errors go to
// `log`. The child's ends are closed here.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int input,
            int output, const std::string& log) {
    // Both arrays point into the caller's strings and are complete before the fork, so the child
    // allocates nothing between fork and exec.
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const auto& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int errors = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // The death signal set in the child is tied to the thread that forks here, not to the whole
    // process, so that thread must live as long as the daemon is needed.
    const pid_t child = fork();
    if (child == 0) {
        // A test that dies does not leave its bus and keyring behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The copies made by dup2 lose the close-on-exec flag, so the program keeps just 0, 1 and
        // 2 of the descriptors handled here.
        dup2(input >= 0 ? input : nothing, 0);
        dup2(output >= 0 ? output : nothing, 1);
        dup2(errors >= 0 ? errors : nothing, 2);
        // The program is looked up in this process's PATH, not in the one inside envp.
        execvpe(argv[0], argv.data(), envp.data());
        // Leaves without running the exit handlers or flushing the buffers copied from the test
        // process.
        _exit(127);
    }
    // The parent must drop its copy of a pipe's write end, or reading the other end would never
    // see end of file when the child dies.
    for (int fd : {nothing, errors, input, output})
        if (fd >= 0)
            close(fd);
    return child;
}

// Ends and reaps the child. Until waitpid the pid cannot be reused, even if the daemon has already
// exited; setting it to -1 makes a second call do nothing.
void End(pid_t& child) {
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    kill(child, SIGCONT); // a stopped daemon takes the end only once it runs
    int status = 0;
    waitpid(child, &status, 0);
    child = -1;
}

// A new connection to the bus at `address`; null when there is none.
GDBusConnection* ConnectTo(const char* address) {
    // The error text is dropped, as null already tells the caller of the failure; a connection
    // returned here is the caller's to unref.
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    return bus;
}

// Waits up to a minute until the Secret Service's name has an owner on the
// bus at `address` (`present`) or has none; true when it came to that.
bool WaitForSecretService(const char* address, bool present) {
    GDBusConnection* bus = ConnectTo(address);
    if (!bus)
        return false;
    bool reached = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        GError* error = nullptr;
        // The bus daemon answers this call itself, so a stopped keyring daemon cannot hold it up.
        // One call may take 5 seconds, so the wait can run slightly past its deadline.
        GVariant* owned = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
            5000, nullptr, &error);
        g_clear_error(&error);
        if (owned) {
            gboolean has = FALSE;
            g_variant_get(owned, "(b)", &has);
            g_variant_unref(owned);
            // Waiting for the name to go (present false) succeeds when has is FALSE. A failed call
            // does not get here, so it is not taken for an absent service.
            reached = (has != FALSE) == present;
        }
        if (!reached)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    g_object_unref(bus);
    return reached;
}

} // namespace

PrivateKeyring::PrivateKeyring() {
    if (!StartBus()) {
        ADD_FAILURE() << "the private session bus did not start (dbus-daemon, see " << m_folder.String()
                      << "/bus.log)";
        // m_serving stays false, which makes RunCurrentTest refuse to start a child.
        return;
    }
    if (!StartService())
        ADD_FAILURE() << "the Secret Service did not answer on the private bus (gnome-keyring-daemon)";
}

PrivateKeyring::~PrivateKeyring() {
    // The keyring goes first, while the bus it is connected to still runs.
    End(m_service);
    End(m_bus);
}

bool PrivateKeyring::StartBus() {
    const auto folder = m_folder.Path();
    std::filesystem::create_directories(folder / "bus");
    // No service folders: nothing is started on demand, so no daemon of the
    // user's can come up on this bus.
    std::ofstream(folder / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        << (folder / "bus").string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    int address[2];
    if (pipe2(address, O_CLOEXEC) != 0)
        return false;
    m_bus = Spawn(
        {"dbus-daemon", "--config-file=" + (folder / "bus.conf").string(), "--nofork", "--print-address=1"},
        {"PATH=/usr/bin:/bin", "HOME=" + folder.string()}, -1, address[1], (folder / "bus.log").string());
    std::string line;
    pollfd ready{address[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The address may arrive in pieces, so reading goes on until a newline. Polling for at most a
    // second at a time keeps the deadline in force, and a daemon that exits early ends the loop
    // through end of file.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&ready, 1, 1000) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(address[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    close(address[0]);
    const auto end = line.find('\n');
    if (m_bus <= 0 || end == std::string::npos)
        return false;
    m_address = line.substr(0, end);
    return !m_address.empty();
}

bool PrivateKeyring::StartService() {
    const auto folder = m_folder.Path();
    std::filesystem::create_directories(folder / "home" / "data");
    std::filesystem::create_directories(folder / "run");
    // The mode is set explicitly because create_directories follows the umask, while a runtime
    // directory is meant for its owner alone.
    chmod((folder / "run").c_str(), 0700);
    int password[2];
    if (pipe2(password, O_CLOEXEC) != 0)
        return false;
    const std::string home = (folder / "home").string();
    m_service = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                      {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                       "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + (folder / "run").string(),
                       "DBUS_SESSION_BUS_ADDRESS=" + m_address},
                      password[0], -1, (folder / "keyring.log").string());
    // The short password fits in the pipe's buffer, so the write does not wait for the daemon to
    // read. Closing the write end afterwards gives the daemon end of file.
    const std::string text = kPassword;
    const bool given = write(password[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(password[1]);
    if (m_service <= 0 || !given)
        return false;
    m_serving = WaitForSecretService(m_address.c_str(), true);
    return m_serving;
}

bool PrivateKeyring::RunCurrentTest() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test || !m_serving)
        return false;
    // The full suite and test name restrict the child to this one test.
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        // Old entries are dropped rather than left beside the new ones, since a lookup could find
        // the first of two. rfind with position 0 matches only at the start of the text.
        if (text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 && text.rfind(kChildMark, 0) != 0)
            environment.push_back(text);
    }
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_address);
    environment.push_back(std::string(kChildMark) + "=" + std::to_string(m_service));
    // In the forked child /proc/self/exe still names the running test program. Only the filter is
    // passed on, not the other arguments of this run.
    std::vector<char*> argv{const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execve("/proc/self/exe", argv.data(), envp.data());
        _exit(127);
    }
    if (child < 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    // A child killed by a signal counts as failed, as does a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HandedToPrivateKeyring() {
    // The mark stops the recursion: the child finds it and goes on to the test body.
    if (std::getenv(kChildMark))
        return false;
    PrivateKeyring keyring;
    EXPECT_TRUE(keyring.IsServing());
    EXPECT_TRUE(keyring.RunCurrentTest()) << "the test failed on the private bus (its output is above)";
    // True even after a failure, so the body does not run in this process against the user's bus.
    return true;
}

bool SignalPrivateKeyring(int signal) {
    const char* pid = std::getenv(kChildMark);
    return pid && kill(static_cast<pid_t>(std::atoi(pid)), signal) == 0;
}

bool EndPrivateKeyring() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // SIGCONT follows SIGTERM so that a stopped daemon can act on it. The daemon is not a child of
    // this process and cannot be waited for with waitpid, so its name leaving the bus shows the
    // end.
    return address && SignalPrivateKeyring(SIGTERM) && SignalPrivateKeyring(SIGCONT) &&
           WaitForSecretService(address, false);
}

} // namespace platform::testing
