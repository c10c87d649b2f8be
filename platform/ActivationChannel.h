#pragma once

#include "platform/ActivationRequest.h"

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <sys/types.h>

namespace platform {

// The listening end of a local (unix) socket through which a later process of
// the same user asks the running one to bring its window to the front.
// Requests are served on the default main context, so the handler runs on
// the UI thread. A client sends an activation line (see
// EncodeActivationRequest: "activate", its startup id and its command line,
// at most kMaxActivationLine bytes) and gets "ok\n" when the handler took
// the request, "none\n" when it did not; anything else, a longer line
// included, closes the connection. Connections from other users are
// refused.
//
// A connection that sends no complete line within the idle time is closed,
// and at most a bounded number are open at once: past it the oldest goes
// for the newest, so a crowd of idle connections never keeps a later start
// out. A connection whose activation line has come already is served on the
// spot (a request line in its own turn, see below). When
// the process runs out of descriptors, the listener closes its oldest
// connection, or else pauses a moment, rather than be woken over and over.
//
// For tests of the whole program the listener can also take requests of
// another kind: a line "request <text>\n" (at most 4 KiB in all) gets the
// request handler's answer and a line feed. Only a listener that was given a
// request handler serves them; without one such a line closes the
// connection like any other unknown request. While one request's answer
// waits in a nested main loop, the listener takes and serves the next.
class ActivationListener {
public:
    // Given the later start's request, decoded; the handler only reads it.
    using Handler = std::function<bool(const ActivationRequest& request)>;
    // The answer to the request text (without the "request " prefix and the
    // line feed); runs on the UI thread. Line feeds in the answer are sent
    // as spaces.
    using RequestHandler = std::function<std::string(const std::string& request)>;

    struct Limits {
        std::size_t connections = 16;
        std::chrono::milliseconds idle = std::chrono::seconds(5);
    };

    // Binds `socketPath`, replacing a socket an earlier run left there (the
    // caller holds the single-instance lock, so no live process owns it).
    // Null when the socket cannot be made.
    static std::unique_ptr<ActivationListener> Start(const std::string& socketPath, Handler handler);
    static std::unique_ptr<ActivationListener> Start(const std::string& socketPath, Handler handler,
                                                     Limits limits);
    ~ActivationListener();
    ActivationListener(const ActivationListener&) = delete;
    ActivationListener& operator=(const ActivationListener&) = delete;

    const std::string& SocketPath() const { return m_path; }
    // Serves "request" lines from now on; an empty handler stops serving them.
    void SetRequestHandler(RequestHandler handler) { m_requests = std::move(handler); }
    // The connections open now.
    std::size_t ConnectionCount() const { return m_connections.size(); }

private:
    struct Connection;

    ActivationListener(std::string path, int fd, Handler handler, Limits limits);
    static gboolean OnListenReady(gint fd, GIOCondition condition, gpointer self);
    static gboolean OnClientReady(gint fd, GIOCondition condition, gpointer connection);
    static gboolean OnIdle(gpointer connection);
    static gboolean OnResumeListening(gpointer self);
    void Accept();
    // Reads what the connection sent; true when it is done with (answered,
    // refused, closed or failed) and has been closed.
    static bool Serve(Connection* connection);
    void CloseConnection(int fd);
    // Closes the connection that was accepted first; false when none is open.
    bool CloseOldestConnection();

    std::string m_path;
    int m_fd;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    guint m_source = 0;
    guint m_resume = 0;
    Limits m_limits;
    std::uint64_t m_accepted = 0;
    Handler m_handler;
    RequestHandler m_requests;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Asks the listener at `socketPath` to activate, handing it `request`, and
// waits up to `timeout` for its answer. True when the listener's handler
// took the request; false when there is no listener of this user there, or
// it does not answer.
bool RequestActivation(const std::string& socketPath, const ActivationRequest& request,
                       std::chrono::milliseconds timeout);

// Sends `request` as a "request" line to the listener at `socketPath` and
// waits up to `timeout` for its answer line, given back without its line
// feed. False when there is no listener of this user there, it serves no
// requests, or it does not answer in time.
bool SendListenerRequest(const std::string& socketPath, const std::string& request,
                         std::chrono::milliseconds timeout, std::string& answer);

} // namespace platform
