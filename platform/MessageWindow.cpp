#include "platform/MessageWindow.h"

#include <atomic>
#include <utility>

namespace platform {

namespace {
std::atomic<int> g_holds{0};

// Threads take the shards in turn as they first post, so a few busy threads
// each have one of their own.
std::atomic<unsigned> g_nextShard{0};
std::size_t ThisThreadsShard(std::size_t shards) {
    thread_local const unsigned shard = g_nextShard.fetch_add(1, std::memory_order_relaxed);
    return shard % shards;
}

struct QueueSource {
    GSource base;
    MessageWindow* window;
};
} // namespace

struct MessageWindow::SendState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;

    void Finish(bool hasRun) {
        std::lock_guard lock(mutex);
        ran = hasRun;
        finished = true;
        done.notify_all();
    }
};

// Runs the sender's task and tells the sender; one dropped unrun tells the
// sender so as it goes.
class MessageWindow::SendTask {
public:
    SendTask(Task task, std::shared_ptr<SendState> state)
        : m_task(std::move(task)), m_state(std::move(state)) {}
    SendTask(SendTask&&) noexcept = default;
    SendTask& operator=(SendTask&&) = delete;
    SendTask(const SendTask&) = delete;
    SendTask& operator=(const SendTask&) = delete;
    ~SendTask() {
        if (m_state)
            m_state->Finish(false);
    }

    void operator()() {
        if (m_task)
            m_task();
        m_task.Reset();
        std::exchange(m_state, nullptr)->Finish(true);
    }

private:
    Task m_task;
    std::shared_ptr<SendState> m_state;
};

class MessageWindow::AllShardsLock {
public:
    explicit AllShardsLock(std::array<Shard, kShards>& shards) : m_shards(shards) {
        for (Shard& shard : m_shards)
            shard.mutex.lock();
    }
    ~AllShardsLock() {
        for (Shard& shard : m_shards)
            shard.mutex.unlock();
    }
    AllShardsLock(const AllShardsLock&) = delete;
    AllShardsLock& operator=(const AllShardsLock&) = delete;

private:
    std::array<Shard, kShards>& m_shards;
};

struct MessageWindow::TimerRecord {
    MessageWindow* window;
    TimerId id;
    std::function<void(TimerId)> onFire;
};

ScopedDispatchHold::ScopedDispatchHold() {
    g_holds.fetch_add(1);
}
ScopedDispatchHold::~ScopedDispatchHold() {
    if (g_holds.fetch_sub(1) == 1)
        g_main_context_wakeup(g_main_context_default());
}
bool ScopedDispatchHold::Active() {
    return g_holds.load() > 0;
}

MessageWindow::MessageWindow(GMainContext* context)
    : m_context(context ? context : g_main_context_default()), m_owner(std::this_thread::get_id()) {
    static GSourceFuncs funcs = {SourcePrepare, SourceCheck, SourceDispatch, nullptr, nullptr, nullptr};
    m_source = g_source_new(&funcs, sizeof(QueueSource));
    reinterpret_cast<QueueSource*>(m_source)->window = this;
    g_source_set_priority(m_source, G_PRIORITY_DEFAULT);
    g_source_set_name(m_source, "glimmerbox-message-window");
    g_source_attach(m_source, m_context);
}

MessageWindow::~MessageWindow() {
    Close();
    g_source_destroy(m_source);
    g_source_unref(m_source);
}

bool MessageWindow::Enqueue(Task&& task) {
    Shard& shard = m_shards[ThisThreadsShard(kShards)];
    {
        std::lock_guard lock(shard.mutex);
        if (m_refusing || m_closed.load(std::memory_order_relaxed))
            return false;
        // Taken under the shard's lock, the tickets of one shard rise along
        // its queue; a post that ended before another began has the lower.
        shard.queue.push_back(
            Ticketed{m_nextTicket.fetch_add(1, std::memory_order_relaxed), std::move(task)});
    }
    // Pairs with the fence in DispatchBatch: either this post sees the mark
    // cleared and wakes the loop, or the owner, looking again after clearing
    // it, finds this task.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!m_signalled.load(std::memory_order_relaxed) && !m_signalled.exchange(true))
        g_main_context_wakeup(m_context);
    return true;
}

bool MessageWindow::Post(Task task) {
    return Enqueue(std::move(task));
}

bool MessageWindow::Send(Task task) {
    if (IsOwnerThread()) {
        if (IsClosed())
            return false;
        if (task)
            task();
        return true;
    }
    auto state = std::make_shared<SendState>();
    // Refused, the task goes here and tells the state so.
    if (!Enqueue(SendTask(std::move(task), state)))
        return false;
    std::unique_lock lock(state->mutex);
    state->done.wait(lock, [&] { return state->finished; });
    return state->ran;
}

bool MessageWindow::Ready() const {
    return !ScopedDispatchHold::Active() && m_signalled.load(std::memory_order_acquire);
}

void MessageWindow::Collect() {
    {
        AllShardsLock all(m_shards);
        for (std::size_t i = 0; i < kShards; ++i)
            m_taken[i].swap(m_shards[i].queue);
    }
    // Merge by ticket; usually one or two shards hold anything.
    std::array<std::size_t, kShards> next{};
    for (;;) {
        std::size_t from = kShards;
        for (std::size_t i = 0; i < kShards; ++i) {
            if (next[i] < m_taken[i].size() &&
                (from == kShards || m_taken[i][next[i]].ticket < m_taken[from][next[from]].ticket))
                from = i;
        }
        if (from == kShards)
            break;
        m_queue.push_back(std::move(m_taken[from][next[from]++].task));
    }
    for (ShardQueue& taken : m_taken)
        taken.clear();
}

bool MessageWindow::TakeQueue(Queue& batch) {
    if (m_queue.empty())
        return false;
    batch.swap(m_queue);
    return true;
}

MessageWindow::Queue MessageWindow::TakeSpare() {
    if (!IsOwnerThread())
        return {};
    Queue spare;
    spare.swap(m_spare);
    return spare;
}

void MessageWindow::KeepSpare(Queue&& batch) {
    // Room for a usual burst is kept; a rare flood's is given back.
    constexpr std::size_t kMostKept = std::size_t{1} << 16;
    batch.clear();
    if (IsOwnerThread() && batch.capacity() <= kMostKept && batch.capacity() > m_spare.capacity())
        m_spare.swap(batch);
}

bool MessageWindow::DispatchBatch() {
    // One batch a turn: work posted while it runs is left for the loop's
    // next turn (the queue's check sees it, no wake-up needed). Going back
    // for it at once only fights the posting threads for the lock, and the
    // loop's other sources get their turn between batches.
    constexpr int kRounds = 1;
    Queue batch = TakeSpare();
    for (int round = 0;; ++round) {
        {
            std::lock_guard lock(m_mutex);
            // Left for the next turn (the loop still counts on work) or for
            // the end of the hold (which wakes the loop).
            if (round == kRounds || ScopedDispatchHold::Active() || m_closed.load())
                break;
            Collect();
            if (m_queue.empty()) {
                // Nothing: the next post wakes the loop. Looked at once more
                // after the mark is cleared, for a post that saw it still set.
                m_signalled.store(false);
                std::atomic_thread_fence(std::memory_order_seq_cst);
                Collect();
                if (m_queue.empty())
                    break;
                m_signalled.store(true);
            }
            (void)TakeQueue(batch); // holds work
        }
        if (!RunBatch(batch))
            return false;
    }
    KeepSpare(std::move(batch));
    return true;
}

bool MessageWindow::RunBatch(Queue& batch) {
    std::weak_ptr<bool> alive = m_alive;
    for (size_t next = 0; next < batch.size();) {
        // Each task goes as soon as it has run, while it is still at hand.
        Task& task = batch[next++];
        if (task)
            task();
        task.Reset();
        if (alive.expired()) {
            // The task destroyed the window: touch nothing of it. The rest
            // is dropped, its senders told.
            batch.clear();
            return false;
        }
        if (next < batch.size() && (ScopedDispatchHold::Active() || m_closed.load())) {
            // Hand the rest back in order; it runs when the hold ends, or is
            // dropped (out of the lock) when the window closed under us.
            Queue dropped;
            {
                std::lock_guard lock(m_mutex);
                m_queue.insert(m_queue.begin(),
                               std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(next)),
                               std::make_move_iterator(batch.end()));
                if (m_closed)
                    dropped.swap(m_queue);
                else
                    m_signalled.store(true);
            }
            batch.clear();
        }
    }
    batch.clear();
    return true;
}

void MessageWindow::DispatchPending() {
    // Work queued by the tasks themselves runs as well, like a message pump
    // that empties the queue.
    Queue batch = TakeSpare();
    while (!IsClosed()) {
        {
            std::lock_guard lock(m_mutex);
            Collect();
            if (!TakeQueue(batch))
                break;
        }
        if (!RunBatch(batch))
            return;
    }
    KeepSpare(std::move(batch));
}

MessageWindow::TimerId MessageWindow::SetTimer(int delayMs, std::function<void(TimerId)> onFire) {
    // Checked under the timer lock: Close marks the window closed before it
    // takes this lock to kill the timers, so a timer filed by another thread
    // while the window closes is either refused here or killed there, never
    // left to fire into a destroyed window.
    std::lock_guard lock(m_timerMutex);
    if (IsClosed())
        return 0;
    TimerId id = m_nextTimer++;
    auto* record = new TimerRecord{this, id, std::move(onFire)};
    GSource* timer = g_timeout_source_new(static_cast<guint>(delayMs < 0 ? 0 : delayMs));
    g_source_set_callback(timer, TimerFired, record,
                          [](gpointer data) { delete static_cast<TimerRecord*>(data); });
    m_timers.emplace(id, timer);
    g_source_attach(timer, m_context);
    return id;
}

gboolean MessageWindow::TimerFired(gpointer data) {
    auto* record = static_cast<TimerRecord*>(data);
    MessageWindow* window = record->window;
    {
        std::lock_guard lock(window->m_timerMutex);
        auto it = window->m_timers.find(record->id);
        if (it == window->m_timers.end())
            return G_SOURCE_REMOVE;
        g_source_unref(it->second);
        window->m_timers.erase(it);
    }
    window->Post([onFire = record->onFire, id = record->id] { onFire(id); });
    return G_SOURCE_REMOVE;
}

bool MessageWindow::KillTimer(TimerId id) {
    GSource* timer = nullptr;
    {
        std::lock_guard lock(m_timerMutex);
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return false;
        timer = it->second;
        m_timers.erase(it);
    }
    g_source_destroy(timer);
    g_source_unref(timer);
    return true;
}

void MessageWindow::KillAllTimers() {
    std::map<TimerId, GSource*> timers;
    {
        std::lock_guard lock(m_timerMutex);
        timers.swap(m_timers);
    }
    for (auto& [id, timer] : timers) {
        g_source_destroy(timer);
        g_source_unref(timer);
    }
}

void MessageWindow::Close() {
    Queue dropped;
    std::array<ShardQueue, kShards> droppedPosts;
    {
        std::lock_guard lock(m_mutex);
        {
            AllShardsLock all(m_shards);
            m_closed = true;
            for (std::size_t i = 0; i < kShards; ++i)
                droppedPosts[i].swap(m_shards[i].queue);
        }
        dropped.swap(m_queue);
        m_signalled.store(false);
    }
    // Out of the locks: their senders are told.
    dropped.clear();
    for (ShardQueue& posts : droppedPosts)
        posts.clear();
    KillAllTimers();
}

void MessageWindow::RunAcceptedAndClose() {
    {
        std::lock_guard lock(m_mutex);
        AllShardsLock all(m_shards);
        m_refusing = true;
    }
    // Nothing joins the queue now, so this ends once the queue is empty.
    DispatchPending();
    Close();
}

bool MessageWindow::IsClosed() const {
    return m_closed.load();
}

std::size_t MessageWindow::QueuedCount() const {
    std::lock_guard lock(m_mutex);
    std::size_t count = m_queue.size();
    AllShardsLock all(m_shards);
    for (const Shard& shard : m_shards)
        count += shard.queue.size();
    return count;
}

gboolean MessageWindow::SourcePrepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<QueueSource*>(source)->window->Ready();
}

gboolean MessageWindow::SourceCheck(GSource* source) {
    return reinterpret_cast<QueueSource*>(source)->window->Ready();
}

gboolean MessageWindow::SourceDispatch(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<QueueSource*>(source)->window->DispatchBatch();
    return G_SOURCE_CONTINUE;
}

} // namespace platform
