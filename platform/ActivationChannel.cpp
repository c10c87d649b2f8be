#include "platform/ActivationChannel.h"

#include <glib-unix.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view kTaken = "ok\n";
constexpr std::string_view kNotTaken = "none\n";
constexpr std::size_t kMaxAnswer = 64;
constexpr std::string_view kRequestPrefix = "request ";
constexpr std::size_t kMaxServedRequest = 4096;
constexpr std::size_t kReadChunk = 1024;
// How long the listener stops accepting when the process has no descriptor
// left and no connection of its own to close.
constexpr guint kOutOfDescriptorsPauseMs = 250;
// Connections taken in one wake-up: a crowd that connects without end must
// leave the UI thread its other work between wake-ups.
constexpr int kAcceptsPerWake = 16;
// Connections the kernel holds for us between wake-ups: room for a burst of
// starts, yet a start that waits behind a full queue is served within a few
// wake-ups.
constexpr int kBacklog = 128;

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Whether what `fd` has received so far may be the start of a request line
// (nothing yet counts too); nothing is taken from it.
bool MayBeRequest(int fd) {
    char head[kRequestPrefix.size()];
    const ssize_t got = recv(fd, head, sizeof head, MSG_PEEK);
    return got <= 0 || kRequestPrefix.substr(0, static_cast<std::size_t>(got)) ==
                           std::string_view(head, static_cast<std::size_t>(got));
}

bool PeerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == geteuid();
}

} // namespace

struct ActivationListener::Connection {
    ActivationListener* owner;
    int fd;
    std::uint64_t serial; // accept order
    guint source = 0;
    guint idle = 0;
    std::string received;
};

std::unique_ptr<ActivationListener> ActivationListener::Start(const std::string& socketPath,
                                                              Handler handler) {
    return Start(socketPath, std::move(handler), Limits{});
}

std::unique_ptr<ActivationListener> ActivationListener::Start(const std::string& socketPath, Handler handler,
                                                              Limits limits) {
    sockaddr_un address;
    if (!MakeAddress(socketPath, address))
        return nullptr;
    struct stat existing;
    if (lstat(socketPath.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode))
        unlink(socketPath.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, kBacklog) != 0) {
        close(fd);
        return nullptr;
    }
    chmod(socketPath.c_str(), 0600);
    limits.connections = std::max<std::size_t>(limits.connections, 1);
    std::unique_ptr<ActivationListener> listener(
        new ActivationListener(socketPath, fd, std::move(handler), limits));
    struct stat bound;
    if (lstat(socketPath.c_str(), &bound) == 0) {
        listener->m_device = bound.st_dev;
        listener->m_inode = bound.st_ino;
    }
    return listener;
}

ActivationListener::ActivationListener(std::string path, int fd, Handler handler, Limits limits)
    : m_path(std::move(path)), m_fd(fd), m_limits(limits), m_handler(std::move(handler)) {
    m_source = g_unix_fd_add(m_fd, G_IO_IN, OnListenReady, this);
}

ActivationListener::~ActivationListener() {
    *m_alive = false;
    while (!m_connections.empty())
        CloseConnection(m_connections.begin()->first);
    if (m_source)
        g_source_remove(m_source);
    if (m_resume)
        g_source_remove(m_resume);
    close(m_fd);
    // Only our own socket: a later instance may have bound the path since.
    struct stat current;
    if (lstat(m_path.c_str(), &current) == 0 && current.st_dev == m_device && current.st_ino == m_inode)
        unlink(m_path.c_str());
}

gboolean ActivationListener::OnListenReady(gint, GIOCondition, gpointer self) {
    static_cast<ActivationListener*>(self)->Accept();
    return G_SOURCE_CONTINUE;
}

void ActivationListener::Accept() {
    std::weak_ptr<bool> alive = m_alive;
    // The rest waits for the next wake-up, which comes at once while the
    // socket stays ready, after the main loop's other sources had their turn.
    for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
        int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The waiting connection stays ready, so the loop would wake
                // us at once again: make room, or look again a moment later.
                if (CloseOldestConnection())
                    continue;
                g_source_remove(m_source);
                m_source = 0;
                m_resume = g_timeout_add(kOutOfDescriptorsPauseMs, OnResumeListening, this);
            }
            return; // EAGAIN: all taken
        }
        if (!PeerIsThisUser(fd)) {
            close(fd);
            continue;
        }
        if (m_connections.size() >= m_limits.connections)
            (void)CloseOldestConnection(); // always one to close here
        auto connection = std::make_unique<Connection>(Connection{this, fd, ++m_accepted, 0, 0, {}});
        Connection* added = connection.get();
        m_connections[fd] = std::move(connection);
        // A start sends its line as soon as it has connected: it is often
        // here already. A request is served in its own turn instead: its
        // answer may wait in a nested main loop (a page's script), during
        // which this wake-up's source cannot run again to take the next
        // connections.
        if (!(m_requests && MayBeRequest(fd)) && Serve(added)) {
            if (alive.expired())
                return; // a handler ended the listener
            continue;
        }
        added->source =
            g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnClientReady, added);
        added->idle = g_timeout_add(static_cast<guint>(m_limits.idle.count()), OnIdle, added);
    }
}

gboolean ActivationListener::OnResumeListening(gpointer self) {
    auto* listener = static_cast<ActivationListener*>(self);
    listener->m_resume = 0;
    listener->m_source = g_unix_fd_add(listener->m_fd, G_IO_IN, OnListenReady, listener);
    return G_SOURCE_REMOVE;
}

gboolean ActivationListener::OnIdle(gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    connection->idle = 0; // removed by returning G_SOURCE_REMOVE
    connection->owner->CloseConnection(connection->fd);
    return G_SOURCE_REMOVE;
}

void ActivationListener::CloseConnection(int fd) {
    auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    if (found->second->source)
        g_source_remove(found->second->source);
    if (found->second->idle)
        g_source_remove(found->second->idle);
    close(fd);
    m_connections.erase(found);
}

bool ActivationListener::CloseOldestConnection() {
    auto oldest =
        std::min_element(m_connections.begin(), m_connections.end(),
                         [](const auto& a, const auto& b) { return a.second->serial < b.second->serial; });
    if (oldest == m_connections.end())
        return false;
    CloseConnection(oldest->first);
    return true;
}

gboolean ActivationListener::OnClientReady(gint, GIOCondition, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    if (!Serve(connection))
        return G_SOURCE_CONTINUE;
    // Closed, and its source with it: a source removed while it dispatches
    // ends after this return.
    return G_SOURCE_REMOVE;
}

bool ActivationListener::Serve(Connection* connection) {
    ActivationListener* owner = connection->owner;
    const int fd = connection->fd;
    const std::size_t limit = std::max(kMaxActivationLine, owner->m_requests ? kMaxServedRequest : 0);
    char buffer[kReadChunk];
    ssize_t got = recv(fd, buffer, std::min(sizeof buffer, limit - connection->received.size()), 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return false;
    if (got > 0) {
        connection->received.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = connection->received.find('\n');
        if (end == std::string::npos && connection->received.size() < limit)
            return false;
        std::weak_ptr<bool> alive = owner->m_alive;
        std::string answer;
        ActivationRequest activation;
        if (end != std::string::npos &&
            DecodeActivationRequest(std::string_view(connection->received).substr(0, end), activation)) {
            Handler handler = owner->m_handler;
            bool taken = handler && handler(activation);
            answer = taken ? kTaken : kNotTaken;
        } else if (end != std::string::npos && end < kMaxServedRequest && owner->m_requests &&
                   connection->received.compare(0, kRequestPrefix.size(), kRequestPrefix) == 0) {
            RequestHandler handler = owner->m_requests;
            answer = handler(connection->received.substr(kRequestPrefix.size(), end - kRequestPrefix.size()));
            std::replace(answer.begin(), answer.end(), '\n', ' ');
            answer.push_back('\n');
        }
        if (alive.expired())
            return true; // a handler ended the listener and its connections
        if (!answer.empty())
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // Answered, refused, closed by the client or failed: this connection ends.
    owner->CloseConnection(fd);
    return true;
}

namespace {

// Sends `line` to the listener at `socketPath` and reads until its answer
// line is complete, it ends, `limit` bytes came or the time is up.
bool Exchange(const std::string& socketPath, std::string_view line, std::size_t limit,
              std::chrono::milliseconds timeout, std::string& answer) {
    answer.clear();
    sockaddr_un address;
    if (!MakeAddress(socketPath, address))
        return false;
    struct stat target;
    if (lstat(socketPath.c_str(), &target) != 0 || !S_ISSOCK(target.st_mode) || target.st_uid != geteuid())
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The connect waits while the listener's queue is full (a crowd of other
    // connections), in the kernel's line of waiting starts, until the time
    // is up, rather than take a full queue for no listener.
    int connected = -1;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        timeval wait{static_cast<time_t>(left.count() / 1000000),
                     static_cast<suseconds_t>(left.count() % 1000000)};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (connected == 0 || errno != EINTR)
            break;
    }
    // The answer is waited for with poll.
    if (connected == 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    bool sent = connected == 0 &&
                send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    while (sent && answer.find('\n') == std::string::npos && answer.size() < limit) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{fd, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[kReadChunk];
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return sent;
}

} // namespace

bool RequestActivation(const std::string& socketPath, const ActivationRequest& request,
                       std::chrono::milliseconds timeout) {
    std::string answer;
    return Exchange(socketPath, EncodeActivationRequest(request), kMaxAnswer, timeout, answer) &&
           answer == kTaken;
}

bool SendListenerRequest(const std::string& socketPath, const std::string& request,
                         std::chrono::milliseconds timeout, std::string& answer) {
    const std::string line = std::string(kRequestPrefix) + request + "\n";
    if (request.find('\n') != std::string::npos || line.size() > kMaxServedRequest ||
        !Exchange(socketPath, line, kMaxServedRequest, timeout, answer) || answer.empty() ||
        answer.back() != '\n')
        return false;
    answer.pop_back();
    return true;
}

} // namespace platform
