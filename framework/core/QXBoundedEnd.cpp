#include "framework/core/QXBoundedEnd.h"

#include "framework/core/QXLifecycleTrace.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

// A signal handler stores into these: only lock-free atomics may be touched
// there.
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

namespace {

// How often the end thread is looked at while the clock runs.
constexpr auto kLookEvery = std::chrono::milliseconds(25);

// What the kernel says of a thread: whether it is running or ready to run,
// and the processor time it has used.
struct ThreadActivity {
    bool runnable = false;
    std::uint64_t ranNs = 0;
};

std::string TaskFolder(pid_t thread) {
    return "/proc/self/task/" + std::to_string(thread);
}

// The folder of another process's main thread.
std::string ProcessFolder(pid_t process) {
    return "/proc/" + std::to_string(process);
}

// Reads the whole of a small file of /proc into `text`; its length, or -1.
ssize_t ReadSmallFile(const std::string& path, char* text, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t n = ::read(fd, text, size - 1);
    ::close(fd);
    if (n >= 0)
        text[n] = 0;
    return n;
}

// False when the thread cannot be looked at (it has gone).
bool LookAt(const std::string& folder, ThreadActivity& activity) {
    char text[512];
    // "<tid> (<name>) <state> ...": the name may hold anything, the state
    // follows its last ')'.
    if (ReadSmallFile(folder + "/stat", text, sizeof text) <= 0)
        return false;
    const char* close = std::strrchr(text, ')');
    activity.runnable = close && close[1] == ' ' && close[2] == 'R';
    // "<ns on a processor> <ns waiting for one> <slices>"
    if (ReadSmallFile(folder + "/schedstat", text, sizeof text) <= 0)
        return false;
    activity.ranNs = std::strtoull(text, nullptr, 10);
    return true;
}

// At work since the look before: on a processor or ready for one, or more
// than a millisecond on one since.
bool AtWork(const ThreadActivity& now, const ThreadActivity& before) {
    return now.runnable || now.ranNs > before.ranNs + 1'000'000;
}

// The system call a thread of this process is in, as the kernel says.
struct SystemCall {
    bool known = false;   // the kernel said
    bool running = false; // in none: at work
    long number = -1;
    std::uint64_t arguments[6] = {};
};

SystemCall SystemCallOf(pid_t thread) {
    SystemCall call;
    char text[256];
    if (thread <= 0 || ReadSmallFile(TaskFolder(thread) + "/syscall", text, sizeof text) <= 0)
        return call;
    call.known = true;
    // "running", or "<number> <6 arguments> <stack> <instruction>" (the
    // arguments in hexadecimal).
    if (std::strncmp(text, "running", 7) == 0) {
        call.running = true;
        return call;
    }
    char* at = text;
    call.number = std::strtol(at, &at, 10);
    for (std::uint64_t& argument : call.arguments)
        argument = std::strtoull(at, &at, 0);
    return call;
}

// Whether `call` waits for an answer on `connection` alone: a poll of that
// one descriptor, as a round trip to the display server is.
bool WaitsOnlyFor(const SystemCall& call, int connection) {
    if (connection < 0 || (call.number != SYS_poll && call.number != SYS_ppoll) || call.arguments[1] != 1)
        return false;
    // The thread's own poll set, copied out of its memory by the kernel
    // (an address that has gone by now reads nothing).
    pollfd polled{};
    iovec local{&polled, sizeof polled};
    iovec remote{reinterpret_cast<void*>(call.arguments[0]), sizeof polled};
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == ssize_t(sizeof polled) &&
           polled.fd == connection;
}

std::atomic<const char*> g_endThreadNote{nullptr};
std::atomic<bool> g_endThreadInMainLoop{false};

// What the end thread waits in, from the system call the kernel says it is
// in: for the message of an end cut short.
std::string EndThreadWait(pid_t thread, int displayConnection) {
    const SystemCall call = SystemCallOf(thread);
    if (!call.known)
        return "the UI thread waits";
    if (call.running)
        return "the UI thread is at work";
    switch (call.number) {
    case SYS_futex:
        return "the UI thread waits on another thread: a worker that does not finish, or its lock";
    case SYS_poll:
    case SYS_ppoll:
        if (WaitsOnlyFor(call, displayConnection))
            return "the UI thread waits for the display server's answer";
        // Where the end's request would have ended it, or in a step of the
        // program that waits in a loop of its own.
        if (QXEndThreadMainLoopWait::Current())
            return "the UI thread waits in the program's main loop, which the end's request did not reach";
        return "the UI thread waits in a main loop of its own, nested in a step of the program's (a "
               "dialog's, or a wait for a page's answer)";
    case SYS_read:
    case SYS_pread64:
    case SYS_openat:
    case SYS_newfstatat:
    case SYS_statx:
    case SYS_getdents64:
    case SYS_close:
        return "the UI thread waits in a file operation that does not return";
    case SYS_wait4:
    case SYS_waitid:
        return "the UI thread waits for a process to end";
    default:
        return "the UI thread waits in system call " + std::to_string(call.number);
    }
}

// Says why on stderr with one write: a worker that hangs may hold the lock
// of any stdio stream, so none is used here.
void Say(const std::string& text) {
    (void)!::write(STDERR_FILENO, text.data(), text.size());
}

} // namespace

QXBoundedEnd::QXBoundedEnd(Options options)
    : m_options(std::move(options)), m_saves(std::make_shared<Saves>()) {
    if (!m_options.exit)
        m_options.exit = [](int status) { ::_exit(status); };
    if (sem_init(&m_wake, 0, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "sem_init");
    // The watch and the saves block every signal (a thread made here takes
    // the mask of the thread that made it): no handler runs on the thread
    // that may end the process.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        m_watch = std::thread([this] { Watch(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        sem_destroy(&m_wake);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

QXBoundedEnd::~QXBoundedEnd() {
    Finish();
    sem_destroy(&m_wake);
}

std::int64_t QXBoundedEnd::Now() noexcept {
    // clock_gettime is async-signal-safe, std::chrono's clocks are not said
    // to be.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void QXBoundedEnd::RequestEnd() noexcept {
    std::int64_t unset = -1;
    if (m_requestedAt.compare_exchange_strong(unset, Now()))
        sem_post(&m_wake); // async-signal-safe
}

void QXBoundedEnd::EndStart() noexcept {
    std::int64_t unset = -1;
    if (m_startEndedAt.compare_exchange_strong(unset, Now()))
        sem_post(&m_wake);
}

void QXBoundedEnd::SetDisplayServer(int connection, pid_t server) noexcept {
    m_displayConnection.store(connection);
    m_displayServer.store(server);
}

void QXBoundedEnd::Finish() {
    if (!m_watch.joinable())
        return;
    {
        std::lock_guard lock(m_saves->mutex);
        m_saves->finished = true;
    }
    m_saves->changed.notify_all();
    m_finished.store(true);
    sem_post(&m_wake);
    m_watch.join();
}

void QXBoundedEnd::StartSave() {
    if (!m_options.save)
        return;
    {
        std::lock_guard lock(m_saves->mutex);
        ++m_saves->running;
    }
    // The save holds only what it shares with the watch: a save that hangs
    // (a settings folder on the same dead share) may outlive this object.
    auto run = [save = m_options.save, saves = m_saves] {
        save();
        {
            std::lock_guard lock(saves->mutex);
            --saves->running;
        }
        saves->changed.notify_all();
    };
    try {
        std::thread(run).detach(); // inherits the watch's blocked signals
    } catch (const std::system_error&) {
        run(); // no thread to spare: here, without a limit
    }
}

void QXBoundedEnd::Watch() {
    // Until the end has begun: woken by a request (also from a signal
    // handler, hence the semaphore), the start's end, or Finish.
    std::int64_t requested, startEnded;
    for (;;) {
        requested = m_requestedAt.load();
        startEnded = m_startEndedAt.load();
        if (requested >= 0 && startEnded >= 0)
            break;
        if (m_finished.load())
            return;
        while (sem_wait(&m_wake) != 0 && errno == EINTR) {
        }
    }
    // The end has begun. What it must not lose is written now, beside the
    // UI thread's orderly end, which saves first thing too but may be held
    // up before it gets there (waiting for a worker when the signal came).
    StartSave();
    using SteadyClock = std::chrono::steady_clock;
    const auto began = SteadyClock::now() - std::chrono::nanoseconds(Now() - std::max(requested, startEnded));
    const auto deadline = began + m_options.limit;
    const auto busyDeadline = began + std::max(m_options.limit, m_options.busyLimit);
    // When the end thread was last seen at work; asleep since the clock
    // started until seen otherwise.
    auto lastAtWork = began;
    ThreadActivity before;
    bool watching = m_options.endThread > 0 && LookAt(TaskFolder(m_options.endThread), before);
    // The display server as last looked at, and which process that was.
    ThreadActivity serverBefore;
    pid_t serverLooked = 0;
    for (;;) {
        {
            std::unique_lock lock(m_saves->mutex);
            // Through: the orderly end has finished and so have the saves.
            const auto next = watching ? std::min(SteadyClock::now() + kLookEvery, busyDeadline) : deadline;
            if (m_saves->changed.wait_until(lock, next,
                                            [&] { return m_saves->finished && m_saves->running == 0; }))
                return;
        }
        const auto now = SteadyClock::now();
        ThreadActivity activity;
        if (watching && LookAt(TaskFolder(m_options.endThread), activity)) {
            bool atWork = AtWork(activity, before);
            before = activity;
            // A wait for the display server's answer goes on with the end
            // while that server works: on a loaded machine it answers only
            // once it has got through what was asked before (a page's
            // drawing), which can take it longer than `asleep`.
            const pid_t server = m_displayServer.load();
            ThreadActivity serverNow;
            if (server > 0 && LookAt(ProcessFolder(server), serverNow)) {
                atWork =
                    atWork || (server == serverLooked && AtWork(serverNow, serverBefore) &&
                               WaitsOnlyFor(SystemCallOf(m_options.endThread), m_displayConnection.load()));
                serverBefore = serverNow;
                serverLooked = server;
            }
            if (atWork)
                lastAtWork = now;
        } else {
            watching = false; // gone, or never watched: the limit alone counts
        }
        if (now >= busyDeadline || (now >= deadline && (!watching || now - lastAtWork >= m_options.asleep))) {
            CutTheEndShort(std::chrono::duration_cast<std::chrono::milliseconds>(now - began));
            return;
        }
    }
}

void QXBoundedEnd::CutTheEndShort(std::chrono::milliseconds waited) {
    m_cutShort.store(true);
    const std::string after = std::to_string(waited.count()) + " ms";
    const char* note = QXEndThreadNote::Current();
    const std::string where = note ? std::string("the UI thread is in ") + note
                                   : EndThreadWait(m_options.endThread, m_displayConnection.load());
    Say("glimmerbox: the end did not get through in " + after + " (" + where +
        "); the settings are saved and the program ends now\n");
    TraceLifecycle("end cut short after " + after + ": " + where);
    // What changed since the first save (the UI thread may have gone on
    // meanwhile) is written too; a save still under way is waited for up to
    // the save limit, after which the file is the one saved before (each
    // save replaces it whole or not at all).
    StartSave();
    {
        std::unique_lock lock(m_saves->mutex);
        if (!m_saves->changed.wait_for(lock, m_options.saveLimit, [&] { return m_saves->running == 0; }))
            Say("glimmerbox: the settings were not written within " +
                std::to_string(m_options.saveLimit.count()) +
                " ms; the settings file is the one saved before\n");
    }
    TraceLifecycle("ended with _exit");
    m_options.exit(m_status.load());
}

QXEndThreadNote::QXEndThreadNote(const char* what) noexcept : m_previous(g_endThreadNote.exchange(what)) {}

QXEndThreadNote::~QXEndThreadNote() {
    g_endThreadNote.store(m_previous);
}

const char* QXEndThreadNote::Current() noexcept {
    return g_endThreadNote.load();
}

QXEndThreadMainLoopWait::QXEndThreadMainLoopWait() noexcept {
    g_endThreadInMainLoop.store(true);
}

QXEndThreadMainLoopWait::~QXEndThreadMainLoopWait() {
    g_endThreadInMainLoop.store(false);
}

bool QXEndThreadMainLoopWait::Current() noexcept {
    return g_endThreadInMainLoop.load();
}
