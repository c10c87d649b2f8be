#include "shell/win/testing/DisplayServerRelay.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shelltest {

namespace {

// The display numbers the relay tries, far above those Xvfb -displayfd and
// xvfb-run -a pick.
constexpr int kFirstDisplay = 700;
constexpr int kLastDisplay = 799;
constexpr int kMaxConnections = 32;
// How long the test waits for the relay to take a change.
constexpr int kAnswerMs = 10000;

sockaddr_un SocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

std::string SocketPath(int display) {
    return "/tmp/.X11-unix/X" + std::to_string(display);
}

// The relay's own process runs only what a child of a process with threads
// may run: system calls, no allocation, no lock.

bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Passes what `from` has for `to`; false once either side has gone.
bool Pass(int from, int to) {
    static char buffer[1 << 16];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    return n > 0 && WriteAll(to, buffer, n);
}

// On a processor for a millisecond.
void Work() {
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    do
        clock_gettime(CLOCK_MONOTONIC, &now);
    while ((now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec) < 1'000'000L);
}

struct Connection {
    int client = -1;
    int server = -1;
};

void Close(Connection& connection) {
    ::close(connection.client);
    ::close(connection.server);
    connection = {};
}

// 'p' passes everything, 'w' holds every byte back and works, 'n' holds
// them back and waits for the test alone. Each change is answered 'k'.
[[noreturn]] void Relay(int control, const sockaddr_un& own, const sockaddr_un& server) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Only the relay's own descriptors: a copy of one of the test's (a
    // pipe's end) would keep it open.
    if (::dup2(control, 3) != 3)
        ::_exit(1);
    control = 3;
    ::close_range(4, ~0U, 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The program finds this process at the other end of its connection:
    // the one that listens.
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0 ||
        ::listen(listener, 16) != 0) {
        (void)!::write(control, "e", 1);
        ::_exit(1);
    }
    (void)!::write(control, "k", 1);
    Connection connections[kMaxConnections];
    char answers = 'p';
    for (;;) {
        pollfd polled[2 + 2 * kMaxConnections];
        Connection* of[2 + 2 * kMaxConnections] = {};
        nfds_t count = 0;
        polled[count++] = {control, POLLIN, 0};
        if (answers == 'p') {
            polled[count++] = {listener, POLLIN, 0};
            for (Connection& connection : connections)
                if (connection.client >= 0) {
                    of[count] = &connection;
                    polled[count++] = {connection.client, POLLIN, 0};
                    of[count] = &connection;
                    polled[count++] = {connection.server, POLLIN, 0};
                }
        }
        if (::poll(polled, count, answers == 'w' ? 0 : -1) < 0 && errno != EINTR)
            ::_exit(1);
        if (polled[0].revents) {
            char asked = 0;
            if (::read(control, &asked, 1) != 1)
                ::_exit(0); // the test has gone
            answers = asked;
            (void)!::write(control, "k", 1);
            continue;
        }
        if (answers == 'w') {
            Work();
            continue;
        }
        if (answers != 'p')
            continue;
        if (polled[1].revents & POLLIN) {
            const int client = ::accept(listener, nullptr, nullptr);
            const int upstream = client >= 0 ? ::socket(AF_UNIX, SOCK_STREAM, 0) : -1;
            Connection* free = nullptr;
            for (Connection& connection : connections)
                if (!free && connection.client < 0)
                    free = &connection;
            if (free && upstream >= 0 &&
                ::connect(upstream, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0) {
                *free = {client, upstream};
            } else {
                ::close(client);
                ::close(upstream);
            }
        }
        for (nfds_t i = 2; i < count; ++i) {
            Connection* connection = of[i];
            if (!polled[i].revents || connection->client < 0)
                continue;
            const bool fromClient = polled[i].fd == connection->client;
            if (!Pass(polled[i].fd, fromClient ? connection->server : connection->client))
                Close(*connection);
        }
    }
}

bool Await(int control, char expected) {
    pollfd polled{control, POLLIN, 0};
    char answer = 0;
    return ::poll(&polled, 1, kAnswerMs) == 1 && ::read(control, &answer, 1) == 1 && answer == expected;
}

} // namespace

DisplayServerRelay::DisplayServerRelay(const std::string& display) {
    if (display.size() < 2 || display[0] != ':')
        return;
    const sockaddr_un server = SocketAddress(SocketPath(std::atoi(display.c_str() + 1)));
    // A display number of its own, held by a lock file as an X server holds
    // one, so that no server started meanwhile takes it.
    int number = kFirstDisplay;
    for (; number <= kLastDisplay; ++number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0)
            continue;
        char pid[16];
        const int length = std::snprintf(pid, sizeof pid, "%10d\n", int(::getpid()));
        const bool written = ::write(fd, pid, std::size_t(length)) == length;
        ::close(fd);
        if (!written) {
            ::unlink(lock.c_str());
            continue;
        }
        m_lock = lock;
        break;
    }
    if (m_lock.empty())
        return;
    m_socket = SocketPath(number);
    ::unlink(m_socket.c_str()); // left by a server that has gone
    const sockaddr_un own = SocketAddress(m_socket);
    int control[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0)
        return;
    m_process = ::fork();
    if (m_process == 0) {
        ::close(control[0]);
        Relay(control[1], own, server);
    }
    ::close(control[1]);
    m_control = control[0];
    if (m_process > 0 && Await(m_control, 'k'))
        m_name = ":" + std::to_string(number);
}

DisplayServerRelay::~DisplayServerRelay() {
    if (m_control >= 0)
        ::close(m_control); // the relay ends on it
    if (m_process > 0) {
        ::kill(m_process, SIGKILL);
        ::waitpid(m_process, nullptr, 0);
    }
    if (!m_socket.empty())
        ::unlink(m_socket.c_str());
    if (!m_lock.empty())
        ::unlink(m_lock.c_str());
}

bool DisplayServerRelay::Set(Answers answers) {
    const char asked = answers == Answers::Passed ? 'p' : answers == Answers::HeldAtWork ? 'w' : 'n';
    return m_control >= 0 && ::write(m_control, &asked, 1) == 1 && Await(m_control, 'k');
}

} // namespace shelltest
