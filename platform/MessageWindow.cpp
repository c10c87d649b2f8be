#include "platform/MessageWindow.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int> g_holds{0};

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

bool MessageWindow::Enqueue(Item item) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_refusing || m_closed.load(std::memory_order_relaxed))
            return false;
        // A loop that was told of the queue runs it or looks at it again
        // before it sleeps.
        wake = !m_told;
        m_told = true;
        m_queue.push_back(std::move(item));
        m_hasWork.store(true);
    }
    if (wake)
        g_main_context_wakeup(m_context);
    return true;
}

bool MessageWindow::Post(Task task) {
    return Enqueue(Item{std::move(task), nullptr});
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
    if (!Enqueue(Item{std::move(task), state}))
        return false;
    std::unique_lock lock(state->mutex);
    state->done.wait(lock, [&] { return state->finished; });
    return state->ran;
}

void MessageWindow::Run(Item& item) {
    if (item.task)
        item.task();
    if (item.sender) {
        std::lock_guard lock(item.sender->mutex);
        item.sender->ran = true;
        item.sender->finished = true;
        item.sender->done.notify_all();
    }
}

void MessageWindow::Release(Item& item) {
    if (item.sender) {
        std::lock_guard lock(item.sender->mutex);
        item.sender->finished = true;
        item.sender->done.notify_all();
    }
}

void MessageWindow::ReleaseAll(Queue& items) {
    for (auto& item : items)
        Release(item);
    items.clear();
}

bool MessageWindow::Ready() const {
    return !ScopedDispatchHold::Active() && m_hasWork.load();
}

bool MessageWindow::TakeQueue(Queue& batch) {
    if (m_queue.empty()) {
        // Seen empty: the next post wakes the loop.
        m_told = false;
        return false;
    }
    batch.swap(m_queue);
    m_hasWork.store(false);
    return true;
}

bool MessageWindow::DispatchBatch() {
    // Work posted while a batch runs is taken by the next round without a
    // wake-up; after a few rounds the loop's other sources get their turn,
    // and the queue's check brings it back here.
    constexpr int kRounds = 4;
    for (int round = 0;; ++round) {
        Queue batch;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty() || round == kRounds || ScopedDispatchHold::Active() || m_closed.load()) {
                // Left for the next turn (the queue's check sees it) or for
                // the end of the hold (which wakes the loop); an empty queue
                // is looked at here for the last time, so the next post
                // wakes the loop.
                m_told = !m_queue.empty();
                return true;
            }
            (void)TakeQueue(batch); // holds work
        }
        if (!RunBatch(batch))
            return false;
    }
}

bool MessageWindow::RunBatch(Queue& batch) {
    std::weak_ptr<bool> alive = m_alive;
    for (size_t next = 0; next < batch.size();) {
        Run(batch[next++]);
        if (alive.expired()) {
            // The task destroyed the window: touch nothing of it.
            batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(next));
            ReleaseAll(batch);
            return false;
        }
        if (next < batch.size() && (ScopedDispatchHold::Active() || m_closed.load())) {
            // Hand the rest back in order; it runs when the hold ends, or is
            // released now when the window closed under us.
            std::lock_guard lock(m_mutex);
            m_queue.insert(m_queue.begin(),
                           std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(next)),
                           std::make_move_iterator(batch.end()));
            batch.clear();
            if (m_closed)
                ReleaseAll(m_queue);
            m_hasWork.store(!m_queue.empty());
        }
    }
    batch.clear();
    return true;
}

void MessageWindow::DispatchPending() {
    // Work queued by the tasks themselves runs as well, like a message pump
    // that empties the queue.
    while (!IsClosed()) {
        Queue batch;
        {
            std::lock_guard lock(m_mutex);
            if (!TakeQueue(batch))
                return;
        }
        if (!RunBatch(batch))
            return;
    }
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
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        dropped.swap(m_queue);
        m_hasWork.store(false);
    }
    ReleaseAll(dropped);
    KillAllTimers();
}

void MessageWindow::RunAcceptedAndClose() {
    {
        std::lock_guard lock(m_mutex);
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
    return m_queue.size();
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
