#pragma once

#include "platform/Task.h"

#include <glib.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A queue of work for the thread that owns a GLib main context, standing in
// for a hidden message window: tasks posted from any thread run on the owner
// thread in posting order when its main loop gets to them; a send waits until
// its task has run; one-shot timers run their task on the owner thread.
//
// A task may destroy the window; the rest of its batch is then dropped (a
// waiting sender is released).
//
// Closing the window runs nothing more: queued tasks are dropped (a waiting
// sender is released), timers are cancelled, and later requests are refused.
//
// Posting threads do not queue behind one another: each thread posts into
// one of a few shards, under that shard's own lock, and takes a ticket from
// one counter. The owner thread takes every shard at once (all their locks
// held together, so what it takes is a cut that no earlier post is missing)
// and runs the work in ticket order: in the order it was posted on each
// thread, and after any post that ended before it began. In a steady stream
// a post allocates nothing (but a task too big to live inline): the vectors
// are swapped with emptied ones that keep their room. A post wakes the main
// loop only when the loop has not been told of work yet; the owner runs a
// batch a turn and clears that mark only once it finds nothing, so posts
// that come while it runs wake nobody.
class MessageWindow {
public:
    using Task = platform::Task;
    using TimerId = std::uint64_t;

    // Attaches to `context` (the default main context when null). The calling
    // thread becomes the owner: a send from it runs the task inline.
    explicit MessageWindow(GMainContext* context = nullptr);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    bool IsOwnerThread() const { return std::this_thread::get_id() == m_owner; }

    // Queues the task; false (task dropped) once the window is closed.
    bool Post(Task task);
    // Runs the task on the owner thread and waits for it; inline on the owner
    // thread. False when the task did not run because the window was closed
    // before it got there.
    bool Send(Task task);

    // Calls `onFire(id)` once on the owner thread after `delayMs`. Returns 0
    // when the window is closed.
    TimerId SetTimer(int delayMs, std::function<void(TimerId)> onFire);
    bool KillTimer(TimerId id);
    void KillAllTimers();

    // Runs every task queued so far on the calling (owner) thread.
    void DispatchPending();
    // Drops queued work, cancels timers and refuses new requests.
    void Close();
    // Refuses new requests at once, runs on the calling (owner) thread every
    // task accepted before, then closes. A sender waiting from another thread
    // is thus either refused or has its task run, and no post that was
    // accepted is lost.
    void RunAcceptedAndClose();
    bool IsClosed() const;

    std::size_t QueuedCount() const;

private:
    struct SendState;
    class SendTask;
    struct TimerRecord;
    // A send is queued as a task that tells its sender when it ran, or when
    // it is dropped unrun.
    using Queue = std::vector<Task>;
    // A posted task and its ticket.
    struct Ticketed {
        std::uint64_t ticket;
        Task task;
    };
    using ShardQueue = std::vector<Ticketed>;
    struct alignas(64) Shard {
        std::mutex mutex;
        ShardQueue queue;
    };
    static constexpr std::size_t kShards = 8;

    // Queues the task; false (task left with the caller) when the window is
    // closed.
    bool Enqueue(Task&& task);
    bool Ready() const;
    // Moves every shard's work into m_queue in ticket order. Under m_mutex.
    void Collect();
    // Holds every shard's lock (in order) for the life of the guard.
    class AllShardsLock;
    // Takes the collected work; false when there is none. Under m_mutex.
    bool TakeQueue(Queue& batch);
    // False when one of the tasks destroyed the window.
    bool DispatchBatch();
    // Runs the batch; false when one of its tasks destroyed the window.
    bool RunBatch(Queue& batch);
    // The emptied batch kept for its room, handed out to one dispatch at a
    // time (a task may dispatch inside a dispatch), and taken back.
    Queue TakeSpare();
    void KeepSpare(Queue&& batch);

    static gboolean SourcePrepare(GSource* source, gint* timeout);
    static gboolean SourceCheck(GSource* source);
    static gboolean SourceDispatch(GSource* source, GSourceFunc, gpointer);
    static gboolean TimerFired(gpointer data);

    GMainContext* m_context;
    std::thread::id m_owner;
    GSource* m_source = nullptr;

    // The posting side: a thread's posts go to one shard.
    mutable std::array<Shard, kShards> m_shards;
    alignas(64) std::atomic<std::uint64_t> m_nextTicket{0};
    // The loop has been told of work: it runs a batch, or looks again
    // before it sleeps, so a post needs no wake-up. Set by posts, cleared by
    // the owner only when it finds every shard empty.
    alignas(64) std::atomic<bool> m_signalled{false};

    // Guards the owner's side: m_queue and m_taken; taken before any
    // shard's lock.
    alignas(64) mutable std::mutex m_mutex;
    // The collected work, in ticket order.
    Queue m_queue;
    // The shards' queues as Collect took them, emptied and kept for their
    // room.
    std::array<ShardQueue, kShards> m_taken;
    // The owner thread's, outside the lock.
    Queue m_spare;
    // Written with every shard's lock held; read without it by the dispatch
    // between tasks.
    std::atomic<bool> m_closed{false};
    // New requests are refused while the accepted ones still run. Written
    // with every shard's lock held, read under one.
    bool m_refusing = false;

    std::mutex m_timerMutex;
    TimerId m_nextTimer = 1;
    std::map<TimerId, GSource*> m_timers;

    // Expires with the window, so a dispatch can tell that a task it ran
    // destroyed the window (the last owner let go of it inside the task).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// While any hold exists, no message window runs queued work, so a nested wait
// on the UI thread (a synchronous script call) does not run other work inside
// it. Timers still fire and queue their work, which then waits as well.
class ScopedDispatchHold {
public:
    ScopedDispatchHold();
    ~ScopedDispatchHold();
    ScopedDispatchHold(const ScopedDispatchHold&) = delete;
    ScopedDispatchHold& operator=(const ScopedDispatchHold&) = delete;
    static bool Active();
};

} // namespace platform
