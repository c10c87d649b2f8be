/*
 * Decides which process is the running instance by a file lock, and lets later ones reach it over
 * a local socket. ClaimInstance takes the lock and then starts the listener, whose callback
 * reaches the activate handler through a shared slot. ActivateOther sends the hand-over to the
 * socket, or runs the own handler when this object holds the lock. The free functions at the end
 * apply all this to one object per process.
 */
#include "framework/core/win/QXSingleInstance.h"

#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUtf.h"
#include "platform/ActivationChannel.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A relative value counts as unset, since its meaning would change with the working directory.
std::string AbsoluteDirectoryFrom(const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

} // namespace

QXSingleInstance::QXSingleInstance(std::string directory, const std::wstring& executableName) {
    std::string name = ToUTF8(executableName);
    if (!directory.empty() && directory.back() != '/')
        directory.push_back('/');
    m_lockPath = directory + "___" + name + "MutexName___";
    m_socketPath = directory + "___" + name + "WindowClass___";
}

QXSingleInstance::~QXSingleInstance() {
    // The listener goes while the lock is still held, so the next holder cannot start listening on
    // the same path before this one has stopped.
    m_listener.reset();
    if (m_lockFd >= 0)
        close(m_lockFd); // closing the last descriptor releases the lock
}

std::string QXSingleInstance::DefaultDirectory() {
    std::string directory = AbsoluteDirectoryFrom("XDG_RUNTIME_DIR");
    if (directory.empty())
        directory = AbsoluteDirectoryFrom("TMPDIR");
    return directory.empty() ? std::string("/tmp") : directory;
}

QXSingleInstance::Claim QXSingleInstance::ClaimInstance() {
    if (m_lockFd >= 0)
        return Claim::Acquired;
    // The lock is the sign of a running instance, not the file, so a leftover file is simply
    // opened again. O_CLOEXEC keeps programs started from here from inheriting the descriptor,
    // which would hold the lock after this process ends.
    int fd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Claim::Failed;
    // In a shared temporary folder the file may be someone else's.
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return Claim::Failed;
    }
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // errno is read before close, which may change it.
        bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Claim::HeldElsewhere : Claim::Failed;
    }
    m_lockFd = fd;
    // The callback holds only a weak reference, so a request that arrives after this object is
    // gone is answered as not taken.
    std::weak_ptr<HandlerSlot> slot = m_slot;
    m_listener = platform::ActivationListener::Start(m_socketPath,
                                                     [slot](const platform::ActivationRequest& handOver) {
                                                         auto held = slot.lock();
                                                         return held && held->Run(handOver);
                                                     });
    // A handler set before the claim had no listener to go to; it is passed on here.
    if (m_listener && m_requests)
        m_listener->SetRequestHandler(m_requests);
    return Claim::Acquired;
}

bool QXSingleInstance::ActivateOther(std::chrono::milliseconds timeout) const {
    if (m_lockFd >= 0) {
        // This is the running instance: asking itself over the socket would
        // wait on its own UI thread.
        return m_slot->Run(m_handOver);
    }
    return platform::RequestActivation(m_socketPath, m_handOver, timeout);
}

void QXSingleInstance::SetActivateHandler(ActivateHandler handler) {
    std::lock_guard lock(m_slot->mutex);
    m_slot->handler = std::move(handler);
}

void QXSingleInstance::SetRequestHandler(std::function<std::string(const std::string&)> handler) {
    m_requests = std::move(handler);
    if (m_listener)
        m_listener->SetRequestHandler(m_requests);
}

bool QXSingleInstance::HandlerSlot::Run(const platform::ActivationRequest& handOver) {
    // The handler is copied and called with the mutex released, so it may itself call
    // SetActivateHandler without a deadlock.
    ActivateHandler copy;
    {
        std::lock_guard lock(mutex);
        copy = handler;
    }
    if (copy)
        copy(handOver);
    return static_cast<bool>(copy);
}

namespace {

// Kept until the process ends: its open lock is what the next instance finds.
QXSingleInstance& ProcessInstance() {
    // The folder and name are fixed at the first use; later changes to the environment have no
    // effect.
    static QXSingleInstance* instance = [] {
        std::wstring name;
        GetExecutableName(name);
        return new QXSingleInstance(QXSingleInstance::DefaultDirectory(), name);
    }();
    return *instance;
}

} // namespace

bool IsAnotherInstanceRunning() {
    if (ProcessInstance().ClaimInstance() != QXSingleInstance::Claim::HeldElsewhere)
        return false;
    // The answer is not looked at: the lock alone decides, so the result is true even when the
    // other instance does not reply in time.
    ActivateExistingInstance();
    return true;
}

void ActivateExistingInstance() {
    ProcessInstance().ActivateOther();
}

void SetInstanceHandOver(platform::ActivationRequest handOver) {
    ProcessInstance().SetHandOver(std::move(handOver));
}

void SetActivateInstanceHandler(QXSingleInstance::ActivateHandler handler) {
    ProcessInstance().SetActivateHandler(std::move(handler));
}

void SetInstanceRequestHandler(std::function<std::string(const std::string&)> handler) {
    ProcessInstance().SetRequestHandler(std::move(handler));
}
