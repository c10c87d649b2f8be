#pragma once

#include "platform/ActivationRequest.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
class ActivationListener;
}

// One running instance per user. The running instance holds an exclusive lock
// (flock) on the file "___<executable name>MutexName___" in the user's
// runtime folder ($XDG_RUNTIME_DIR, or the temporary folder when that is
// unset) for as long as it runs, and listens on the local socket
// "___<executable name>WindowClass___" beside it, through which a later
// instance asks it to bring its main window to the front, handing over its
// command line and startup-notification id.
class QXSingleInstance {
public:
    enum class Claim {
        Acquired,      // this object holds the lock: this is the running instance
        HeldElsewhere, // another open of the lock file holds it
        Failed         // the lock file cannot be made or locked: no answer
    };

    QXSingleInstance(std::string directory, const std::wstring& executableName);
    ~QXSingleInstance(); // gives up the lock and stops listening
    QXSingleInstance(const QXSingleInstance&) = delete;
    QXSingleInstance& operator=(const QXSingleInstance&) = delete;

    // Tries to take the lock; once taken it stays taken (Acquired again) and
    // the activation socket is served on the UI main loop.
    Claim ClaimInstance();
    // Asks the instance that holds the lock to come to the front, handing it
    // this instance's hand-over; true when it answered that its handler took
    // the request. When this object holds the lock, its own handler runs
    // here.
    bool ActivateOther(std::chrono::milliseconds timeout = std::chrono::seconds(2)) const;
    // What ActivateOther hands over: this start's command line and
    // startup-notification id. Nothing until set.
    void SetHandOver(platform::ActivationRequest handOver) { m_handOver = std::move(handOver); }
    // What this instance does when a later one asks it to come to the front,
    // given what that one handed over; runs on the UI thread. Without a
    // handler the request is answered as not taken.
    using ActivateHandler = std::function<void(const platform::ActivationRequest& handOver)>;
    void SetActivateHandler(ActivateHandler handler);
    // Lets the socket serve "request" lines (see platform::ActivationListener)
    // with `handler`, from now on or from the claim on; runs on the UI
    // thread. Only for driving the program from its tests.
    void SetRequestHandler(std::function<std::string(const std::string&)> handler);

    const std::string& LockPath() const { return m_lockPath; }
    const std::string& SocketPath() const { return m_socketPath; }

    // $XDG_RUNTIME_DIR when set to an absolute path, else $TMPDIR when so
    // set, else "/tmp".
    static std::string DefaultDirectory();

private:
    struct HandlerSlot {
        std::mutex mutex;
        ActivateHandler handler;
        // Runs the handler outside the lock; false when there is none.
        bool Run(const platform::ActivationRequest& handOver);
    };

    std::string m_lockPath;
    std::string m_socketPath;
    platform::ActivationRequest m_handOver;
    int m_lockFd = -1;
    std::shared_ptr<HandlerSlot> m_slot = std::make_shared<HandlerSlot>();
    std::function<std::string(const std::string&)> m_requests;
    std::unique_ptr<platform::ActivationListener> m_listener;
};

// The process-wide single-instance test of start-up, over one QXSingleInstance
// for the default folder and this executable's name, kept until the process
// ends. True means this process must end: the lock is held by another
// instance, which has been asked to come to the front. A lock file that
// cannot be made or locked gives false: start-up goes on.
bool IsAnotherInstanceRunning();
// Asks the running instance to bring its main window to the front, handing
// it what SetInstanceHandOver set.
void ActivateExistingInstance();
// This start's command line (after the program's name) and
// startup-notification id, handed to the running instance when there is
// one. Set before IsAnotherInstanceRunning.
void SetInstanceHandOver(platform::ActivationRequest handOver);
// Connects the running instance's main window: `handler` runs on the UI
// thread whenever a later instance asks for it, with what it handed over.
void SetActivateInstanceHandler(QXSingleInstance::ActivateHandler handler);
// Serves the running instance's "request" lines with `handler` (UI thread).
void SetInstanceRequestHandler(std::function<std::string(const std::string&)> handler);
