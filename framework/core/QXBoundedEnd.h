#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <semaphore.h>
#include <sys/types.h>

// The bound on the program's end. The orderly end waits for workers in many
// places (an album loader's Halt for the file work in progress, the thread
// service's join, the slideshow's frame threads, the update check), and a
// worker blocked in a call that never returns (a read from a network share
// whose server has gone, a decode that does not look at its abort) would
// hold it up for ever. So the end has a limit: once an end has been asked
// for and the start is over, the orderly end has `limit` to get through.
//
// The moment the end begins, `save` runs on a thread of its own (the
// program writes its settings), beside the UI thread's orderly end, which
// may be held up before it gets to its own save. When the orderly end has
// not got through by the limit, `save` runs once more (what changed since
// is written; a save still under way is given up to `saveLimit`), and the
// process ends at once with _exit and the status given. _exit runs no
// destructor and no atexit handler, so nothing is pulled from under a
// worker that still runs; the kernel takes back what the process held.
//
// The clock starts at the later of the request and the end of the start: a
// start is not a wait for a worker, and an end asked for while the program
// is still starting gets its limit once the start is over. The request comes
// from the thread that takes the end signals (QXEndSignalWaiter.h) or a
// signal handler, so the clock runs even when the UI thread itself is held
// up by a worker and never gets to its end.
//
// The limit is one for waiting. The thread that does the end (`endThread`,
// the UI thread) may still be at work when it passes: a UI thread that takes
// the signal in the middle of a long step (building its first page on a
// loaded machine) gets to its end later but does get there, and its end
// stays orderly. So the end is cut short only once that thread has been
// asleep (waiting: not on a processor nor ready for one, and no processor
// time used) for the last `asleep`, or at `busyLimit` after the clock
// started, whichever comes first; without an end thread, at the limit.
// Each look has its reason: a thread ready for a processor it does not get
// (a loaded machine) uses no time, and one whose end is a run of short
// waits (the X server's and the web processes' answers) is seldom seen
// ready, so either counts as at work; a wait for the display server's
// answer counts too while that server is at work (SetDisplayServer).
// `asleep` is long enough to see a few of those short waits, and short
// enough that a UI thread that waits on a worker from the signal on is cut
// at the limit itself. `busyLimit` is the end's ceiling: it bounds the end
// of a thread that never looks asleep (one that polls for a worker in a
// loop, one that a loaded machine gives little processor time, one that
// waits for a display server that works on without answering), which would
// otherwise never be cut, and so holds the whole end to a bound a desktop
// session can wait for.
class QXBoundedEnd {
public:
    struct Options {
        std::chrono::milliseconds limit{1000};
        // Writes what the end must not lose, whole or not at all (an atomic
        // replace), and only what changed since it last wrote; any thread.
        std::function<void()> save;
        std::chrono::milliseconds saveLimit{300};
        // Ends the process; _exit unless a test records the call instead.
        std::function<void(int status)> exit;
        // The thread id (gettid) of the thread that does the end, or 0.
        pid_t endThread = 0;
        std::chrono::milliseconds asleep{250};
        std::chrono::milliseconds busyLimit{10000};
    };

    explicit QXBoundedEnd(Options options);
    // Finish.
    ~QXBoundedEnd();
    QXBoundedEnd(const QXBoundedEnd&) = delete;
    QXBoundedEnd& operator=(const QXBoundedEnd&) = delete;

    // The end is asked for; the first request counts. Async-signal-safe: a
    // signal handler may call it.
    void RequestEnd() noexcept;
    // The start is over (the main loop is about to run, or the start ended
    // early): from now on an end asked for is bounded. The first call counts.
    void EndStart() noexcept;
    // The display server: `connection`, this process's socket to it, and
    // `server`, the process at its other end (a server of this machine).
    // While the end thread waits for its answer alone (a poll of that one
    // descriptor: a round trip to the X server) and that server is at work,
    // the end thread counts as at work too: the server answers once it has
    // got through what was asked of it before (a page's drawing), which on a
    // loaded machine takes longer than `asleep`; up to `busyLimit`, as a
    // thread at work. A server that does nothing does not answer; the end
    // is cut as for any other wait. Any thread.
    void SetDisplayServer(int connection, pid_t server) noexcept;
    // The status the process ends with when the limit passes; 0 until set.
    void SetStatus(int status) noexcept { m_status.store(status); }
    // The orderly end got through: this waits for the save the end began
    // with (within the limit: past it the process ends all the same), and
    // for the watch's thread. Nothing happens after that, and no thread of
    // this object is left. UI thread; not from `save`.
    void Finish();

    // Whether the limit passed and the process was ended (for tests, whose
    // exit returns).
    bool CutShort() const noexcept { return m_cutShort.load(); }

private:
    // What the saves share with the watch; a save may outlive the object.
    struct Saves {
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
        bool finished = false; // Finish was called
    };

    void Watch();
    void StartSave();
    void CutTheEndShort(std::chrono::milliseconds waited);
    static std::int64_t Now() noexcept;

    Options m_options;
    std::shared_ptr<Saves> m_saves;
    sem_t m_wake;
    // Nanoseconds on the monotonic clock; -1 until it happened.
    std::atomic<std::int64_t> m_requestedAt{-1};
    std::atomic<std::int64_t> m_startEndedAt{-1};
    std::atomic<bool> m_finished{false}; // Finish was called
    std::atomic<bool> m_cutShort{false};
    std::atomic<int> m_status{0};
    std::atomic<int> m_displayConnection{-1};
    std::atomic<pid_t> m_displayServer{0};
    std::thread m_watch;
};

// Names, for as long as it lives, what the thread that does the end is in
// while it may wait for the user or the desktop (a modal dialog's loop of
// its own): an end cut short says so. `what` outlives the note (a literal);
// notes nest on that one thread, and the note in force when an inner one
// was made is in force again once that one has gone.
class QXEndThreadNote {
public:
    explicit QXEndThreadNote(const char* what) noexcept;
    ~QXEndThreadNote();
    QXEndThreadNote(const QXEndThreadNote&) = delete;
    QXEndThreadNote& operator=(const QXEndThreadNote&) = delete;

    // The innermost note in force, or null.
    static const char* Current() noexcept;

private:
    const char* m_previous;
};

// Says, for as long as it lives, that the thread that does the end waits in
// the program's main loop itself, not in a loop of its own that one of the
// loop's steps runs (a dialog's, a script's wait for its page's answer): an
// end cut short while that thread waits there says which. The main loop's
// wait makes one for each of its waits (platform/ProgramMainLoop.h); on the
// end thread only.
class QXEndThreadMainLoopWait {
public:
    QXEndThreadMainLoopWait() noexcept;
    ~QXEndThreadMainLoopWait();
    QXEndThreadMainLoopWait(const QXEndThreadMainLoopWait&) = delete;
    QXEndThreadMainLoopWait& operator=(const QXEndThreadMainLoopWait&) = delete;

    // Whether one is in force.
    static bool Current() noexcept;
};
