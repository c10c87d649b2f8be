/*
 * Runs a Python HTTP server as a child process for tests and builds URLs that reach it. Start
 * spawns the child with a pipe as its stdout and takes the port from the first line printed there;
 * Stop kills the child and clears the port. The URL methods use the port and scheme left by Start,
 * so they are useful only after it has returned true and until Stop. The same spawn helper runs
 * one-off programs, such as the openssl call that makes a certificate.
 */
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace qxtesting {

namespace {

// Generous: a busy machine may take long to start Python.
constexpr auto kStartTimeout = std::chrono::seconds(120);

std::filesystem::path ServerScript() {
    return std::filesystem::path(GLIMMERBOX_SOURCE_DIR) / "framework/core/win/testing/http_test_server.py";
}

// The system's interpreter for "python3": a version manager's shim in PATH
// is a shell script that costs a shell at every start and, with a locale
// the machine lacks (the Japanese runs), floods the test's output with
// warnings that hide its failures.
std::string ProgramPath(const std::string& program) {
    constexpr const char* kSystemPython = "/usr/bin/python3";
    // Only the exact name "python3" is replaced; other names, or a missing system interpreter, go
    // on to the PATH search in posix_spawnp.
    if (program == "python3" && access(kSystemPython, X_OK) == 0)
        return kSystemPython;
    return program;
}

// Starts argv with stdin from /dev/null, stdout to `stdoutFd` (or /dev/null
// when -1) and stderr to /dev/null unless `keepStderr`.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd, int closeFd, bool keepStderr) {
    // args points into this string and into argv, so both must live until the spawn call. An empty
    // argv throws here.
    const std::string program = ProgramPath(argv.at(0));
    std::vector<char*> args{const_cast<char*>(program.c_str())};
    for (std::size_t i = 1; i < argv.size(); ++i)
        args.push_back(const_cast<char*>(argv[i].c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate made by dup2 does not inherit close-on-exec, so the child keeps its stdout
    // although Start's pipe is O_CLOEXEC.
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!keepStderr)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (closeFd >= 0)
        posix_spawn_file_actions_addclose(&actions, closeFd);
    pid_t pid = -1;
    // posix_spawnp returns an error number and may leave pid unspecified on failure, so pid is set
    // back to -1 for the callers' checks.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads one line from `fd` within the deadline.
bool ReadLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline) {
    line.clear();
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // The extra millisecond makes up for truncation: 0.4 ms left becomes 0, and would spin
        // without it. Timeouts and interrupted polls both return to the deadline check.
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0)
            continue;
        char c;
        ssize_t n = read(fd, &c, 1);
        // End of file means the writer has gone, so this fails at once instead of using up the
        // deadline.
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line.push_back(c);
    }
    return false;
}

} // namespace

// Waits for the program and returns its exit code, or -1 if it could not start or was ended by a
// signal.
int RunProgram(const std::vector<std::string>& argv) {
    pid_t pid = Spawn(argv, -1, -1, false);
    if (pid < 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MakeTestCertificate(const std::filesystem::path& folder, TestCertificate& out,
                         const std::vector<std::string>& moreNames) {
    out.certificate = folder / "test-cert.pem";
    out.key = folder / "test-key.pem";
    std::string names = "subjectAltName=IP:127.0.0.1";
    for (const std::string& name : moreNames)
        names += "," + name;
    return RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                       out.key.string(), "-out", out.certificate.string(), "-days", "2", "-subj",
                       "/CN=127.0.0.1", "-addext", names}) == 0;
}

QXTestHttpServer::~QXTestHttpServer() {
    Stop();
}

bool QXTestHttpServer::Start(const TestCertificate* tls, const std::string& filesFolder) {
    // A second Start replaces the running server, whose pid would otherwise be lost.
    Stop();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::vector<std::string> argv = m_command;
    if (argv.empty())
        argv = {"python3", ServerScript().string()};
    // Port 0 lets the system pick a free port, which is why it must be read back. A command set in
    // m_command gets these same options and must print its port too.
    argv.insert(argv.end(), {"--port", "0"});
    if (tls) {
        argv.insert(argv.end(), {"--cert", tls->certificate.string(), "--key", tls->key.string()});
    }
    if (!filesFolder.empty())
        argv.insert(argv.end(), {"--files", filesFolder});
    if (!m_bind.empty())
        argv.insert(argv.end(), {"--bind", m_bind});
    m_pid = Spawn(argv, fds[1], fds[0], true);
    // The parent's write end has to go before reading; while it is open, a child that dies gives
    // no end of file and ReadLine waits out the whole timeout.
    close(fds[1]);
    std::string line;
    bool ok = m_pid > 0 && ReadLine(fds[0], line, std::chrono::steady_clock::now() + kStartTimeout);
    close(fds[0]);
    if (ok) {
        // atoi gives 0 for text that is not a number, so such a line counts as a failed start.
        m_port = std::atoi(line.c_str());
        ok = m_port > 0;
    }
    m_tls = tls != nullptr;
    if (!ok)
        Stop();
    return ok;
}

void QXTestHttpServer::Stop() {
    // The guard matters because kill with -1 would signal every process the user may signal.
    // Waiting after the kill reaps the child, and resetting the pid makes a repeated Stop
    // harmless.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
    m_port = 0;
}

std::string QXTestHttpServer::Url(std::string_view path) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) +
           std::string(path);
}

std::wstring QXTestHttpServer::WideUrl(std::string_view path) const {
    std::string url = Url(path);
    // Widens byte by byte, which is right for ASCII, so other characters in the path should be
    // percent-encoded.
    return std::wstring(url.begin(), url.end());
}

} // namespace qxtesting
