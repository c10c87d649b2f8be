#include "framework/core/QXBoundedEnd.h"

#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = 300ms;
// Far more than any step here needs, even on a loaded machine.
constexpr auto kPatience = 20s;

// What the bounded end did, in order: "save" when a save ended and
// "exit <status>", and when.
struct Record {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<Clock::time_point> times;
    std::promise<void> exited;

    void Add(const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
        times.push_back(Clock::now());
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
    Clock::time_point Time(std::size_t index) {
        std::lock_guard lock(mutex);
        return times.at(index);
    }
};

// Shared with the saves, which may outlive the test when they hang.
QXBoundedEnd::Options Recording(const std::shared_ptr<Record>& record, std::function<void()> save = {}) {
    QXBoundedEnd::Options options;
    options.limit = kLimit;
    options.save = [record, save] {
        if (save)
            save();
        record->Add("save");
    };
    options.saveLimit = 300ms;
    options.exit = [record](int status) {
        record->Add("exit " + std::to_string(status));
        record->exited.set_value();
    };
    return options;
}

QXBoundedEnd* g_signalled = nullptr;

extern "C" void RequestEndOnSignal(int) {
    if (g_signalled)
        g_signalled->RequestEnd();
}

// The end is asked for by a signal handler, as the program's SIGTERM
// handler does.
void RequestBySignal(QXBoundedEnd& end) {
    g_signalled = &end;
    struct sigaction action {
    }, previous{};
    action.sa_handler = RequestEndOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous);
    raise(SIGUSR1);
    sigaction(SIGUSR1, &previous, nullptr);
    g_signalled = nullptr;
}

struct Order {
    const char* name;
    std::function<void(QXBoundedEnd&)> first;
    std::function<void(QXBoundedEnd&)> second;
};

void PrintTo(const Order& order, std::ostream* out) {
    *out << order.name;
}

const Order kOrders[] = {
    {"RequestAfterTheStart", [](QXBoundedEnd& end) { end.EndStart(); },
     [](QXBoundedEnd& end) { end.RequestEnd(); }},
    // A signal during the start: the end's limit counts from the start's end.
    {"RequestDuringTheStart", [](QXBoundedEnd& end) { end.RequestEnd(); },
     [](QXBoundedEnd& end) { end.EndStart(); }},
    {"RequestFromASignalHandler", [](QXBoundedEnd& end) { end.EndStart(); }, RequestBySignal},
};

class QXBoundedEndOrder : public ::testing::TestWithParam<Order> {};

// The settings are saved as soon as the end begins; an end that does not
// get through saves them once more and exits with the status set, no
// sooner than the limit after the later of the request and the start's
// end, and only once.
TEST_P(QXBoundedEndOrder, SavesAtOnceAndCutsAnEndThatDoesNotGetThroughShortAfterTheLimit) {
    auto record = std::make_shared<Record>();
    QXBoundedEnd end(Recording(record));
    end.SetStatus(4);
    GetParam().first(end);
    // Half a limit later the clock has not started yet.
    std::this_thread::sleep_for(kLimit / 2);
    EXPECT_TRUE(record->Events().empty());
    const auto later = Clock::now();
    GetParam().second(end);
    end.RequestEnd(); // a second request changes nothing
    ASSERT_EQ(record->exited.get_future().wait_for(kPatience), std::future_status::ready);
    ASSERT_EQ(record->Events(), (std::vector<std::string>{"save", "save", "exit 4"}));
    EXPECT_GE(record->Time(2) - later, kLimit);
    EXPECT_LT(record->Time(0) - later, kLimit) << "the first save waited for the limit";
    EXPECT_TRUE(end.CutShort());
    end.Finish();
    EXPECT_EQ(record->Events().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Orders, QXBoundedEndOrder, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order>& info) { return info.param.name; });

// An end that gets through in time saves once and ends nothing; without a
// request, or while the program still starts, nothing happens at all.
TEST(QXBoundedEnd, LeavesAnEndThatGetsThroughOrWasNeverAskedForAlone) {
    struct Case {
        const char* name;
        std::function<void(QXBoundedEnd&)> run;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"got through",
         [](QXBoundedEnd& end) {
             end.RequestEnd();
             end.EndStart();
             end.Finish(); // waits for the save
         },
         {"save"}},
        {"no end asked for", [](QXBoundedEnd& end) { end.EndStart(); }, {}},
        {"still starting", [](QXBoundedEnd& end) { end.RequestEnd(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<Record>();
        QXBoundedEnd end(Recording(record));
        c.run(end);
        std::this_thread::sleep_for(kLimit * 2);
        EXPECT_EQ(record->Events(), c.events);
        EXPECT_FALSE(end.CutShort());
        end.Finish();
        EXPECT_EQ(record->Events(), c.events);
    }
}

// A save that hangs (a settings folder on the same dead share) holds the
// end up no longer than the limit and the save limit.
TEST(QXBoundedEnd, ASaveThatHangsDoesNotHoldTheEndUp) {
    auto record = std::make_shared<Record>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QXBoundedEnd end(Recording(record, [released] { released.wait(); }));
    // The saves are let go before the end is finished, also when the test
    // failed: Finish waits for them.
    struct LetGo {
        explicit LetGo(std::promise<void>& promise) : release(promise) {}
        ~LetGo() { release.set_value(); }
        std::promise<void>& release;
    };
    std::optional<LetGo> letGo(std::in_place, release);
    const auto requested = Clock::now();
    end.RequestEnd();
    end.EndStart();
    ASSERT_EQ(record->exited.get_future().wait_for(kPatience), std::future_status::ready);
    EXPECT_GE(record->Time(0) - requested, kLimit + 300ms);
    EXPECT_EQ(record->Events(), std::vector<std::string>{"exit 0"});
    // Let go, the saves end on their own threads.
    letGo.reset();
    const auto releasedAt = Clock::now();
    while (record->Events().size() < 3 && Clock::now() - releasedAt < kPatience)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(record->Events(), (std::vector<std::string>{"exit 0", "save", "save"}));
    end.Finish();
}

// A thread of the test that stands for the UI thread: it works (spins on
// a processor) until told to wait, then waits (asleep) until told to end.
class EndThread {
public:
    EndThread()
        : m_thread([this] {
              m_id = gettid();
              while (m_phase.load() == 0) {
              }
              std::unique_lock lock(m_mutex);
              m_changed.wait(lock, [this] { return m_phase.load() == 2; });
          }) {
        while (m_id.load() == 0)
            std::this_thread::yield();
    }
    ~EndThread() {
        Release();
        m_thread.join();
    }
    pid_t Id() const { return m_id.load(); }
    void Wait() { Set(1); }
    void Release() { Set(2); }

private:
    void Set(int phase) {
        {
            std::lock_guard lock(m_mutex);
            m_phase.store(phase);
        }
        m_changed.notify_all();
    }

    std::atomic<pid_t> m_id{0};
    std::atomic<int> m_phase{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

// With an end thread, the limit is one for waiting: an end thread at work
// when it passes (the UI thread in the middle of a long step) gets on with
// the end, which is cut short once the thread has waited for `asleep`, or
// at the busy limit; one that waits is cut short at the limit.
TEST(QXBoundedEnd, CutsShortOnlyOnceTheEndThreadWaits) {
    struct Case {
        const char* name;
        std::chrono::milliseconds works; // then it waits; -1: works on
        std::chrono::milliseconds notBefore, before;
    };
    const Case cases[] = {
        {"waits from the start", 0ms, kLimit, kLimit + 1000ms},
        {"works past the limit, then waits", kLimit * 3, kLimit * 3 + 200ms, kLimit * 3 + 1500ms},
        {"works on", -1ms, 1500ms, 3000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<Record>();
        EndThread ui;
        QXBoundedEnd::Options options = Recording(record);
        options.endThread = ui.Id();
        options.asleep = 200ms;
        options.busyLimit = 1500ms;
        QXBoundedEnd end(std::move(options));
        const auto requested = Clock::now();
        end.RequestEnd();
        end.EndStart();
        if (c.works >= 0ms) {
            std::this_thread::sleep_for(c.works);
            ui.Wait();
        }
        ASSERT_EQ(record->exited.get_future().wait_for(kPatience), std::future_status::ready);
        const auto exited = record->Time(record->Events().size() - 1) - requested;
        EXPECT_GE(exited, c.notBefore);
        EXPECT_LT(exited, c.before);
        ui.Release();
        end.Finish();
    }
}

// The real thing, in a child process: the UI thread's end waits for a
// worker blocked in a read that never returns (a pipe nobody writes), and
// the process ends all the same, with the status set, once the settings
// (here a file) are written, with what changed after the end began; no
// destructor runs. (The child is forked: the folder's name is the parent's.)
TEST(QXBoundedEndDeathTest, EndsTheProcessWhileTheEndWaitsOnAWorkerForEver) {
    qxtesting::TemporaryFolder folder("bounded-end");
    const std::string settings = (folder.Path() / "Prefs.xml").string();
    const auto read = [settings] {
        std::ifstream saved(settings);
        std::string text;
        saved >> text;
        return text;
    };
    EXPECT_EXIT(
        {
            // Without a limit the end would wait for ever: the alarm fails
            // the test instead of holding it up.
            ::alarm(60);
            int pipe[2];
            if (::pipe(pipe) != 0)
                ::_exit(90);
            std::thread worker([&] {
                char byte;
                (void)!::read(pipe[0], &byte, 1); // never returns
            });
            static std::atomic<int> setting{1};
            QXBoundedEnd::Options options;
            // Long enough for the change below to come before it passes.
            options.limit = 2s;
            options.save = [settings] { std::ofstream(settings) << "saved" << setting.load(); };
            // The real _exit (options.exit left empty).
            static QXBoundedEnd end(std::move(options));
            end.SetStatus(3);
            end.RequestEnd();
            end.EndStart();
            // The UI thread changes a setting after the first save (a step
            // of its end), then waits on the worker.
            while (read() != "saved1")
                std::this_thread::sleep_for(1ms);
            setting = 2;
            worker.join(); // the orderly end's wait
            ::_exit(91);
        },
        ::testing::ExitedWithCode(3), "the end did not get through in");
    EXPECT_EQ(read(), "saved2");
}

// An end cut short says what its thread was in: what the innermost note in
// force names (a modal dialog's loop; once an inner note has gone, the one
// it was made in), else the wait the kernel says it is in, and of a wait in
// a main loop, whether it is the program's own or one nested in one of its
// steps.
TEST(QXBoundedEndDeathTest, SaysWhatTheEndThreadWasInWhenItCutsTheEndShort) {
    enum class Wait { OnAnotherThread, InALoop };
    struct Case {
        const char* note;
        const char* innerNote; // made and gone again before the end is asked for
        bool mainLoop;         // the wait is the program's main loop's
        Wait wait;
        const char* said;
    } cases[] = {
        {nullptr, nullptr, false, Wait::OnAnotherThread, "the UI thread waits on another thread"},
        {"the folder chooser", nullptr, false, Wait::OnAnotherThread,
         "the UI thread is in the folder chooser"},
        {"the folder chooser", "a pop-up menu", false, Wait::OnAnotherThread,
         "the UI thread is in the folder chooser"},
        {nullptr, "a pop-up menu", false, Wait::OnAnotherThread, "the UI thread waits on another thread"},
        {nullptr, nullptr, true, Wait::InALoop,
         "the UI thread waits in the program's main loop, which the end's request did not reach"},
        {nullptr, nullptr, false, Wait::InALoop,
         "the UI thread waits in a main loop of its own, nested in a step"},
        {"the folder chooser", nullptr, false, Wait::InALoop, "the UI thread is in the folder chooser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EXIT(
            {
                ::alarm(60);
                QXBoundedEnd::Options options;
                options.limit = 100ms;
                options.asleep = 50ms;
                options.endThread = static_cast<pid_t>(::syscall(SYS_gettid));
                QXBoundedEnd end(std::move(options));
                std::optional<QXEndThreadNote> note;
                if (c.note)
                    note.emplace(c.note);
                if (c.innerNote)
                    QXEndThreadNote inner(c.innerNote);
                std::optional<QXEndThreadMainLoopWait> mainLoop;
                if (c.mainLoop)
                    mainLoop.emplace();
                end.RequestEnd();
                end.EndStart();
                if (c.wait == Wait::InALoop) {
                    // A loop's wait for its sources: nothing comes.
                    for (;;)
                        ::poll(nullptr, 0, -1);
                }
                std::mutex mutex;
                std::condition_variable never;
                std::unique_lock lock(mutex);
                never.wait(lock, [] { return false; }); // a worker that does not finish
                ::_exit(91);
            },
            ::testing::ExitedWithCode(0), c.said);
    }
}

} // namespace
