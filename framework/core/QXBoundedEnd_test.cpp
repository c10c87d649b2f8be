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
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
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

// A stand-in for the display server: a process of its own at the other end
// of a socket, which works (spins on a processor) for `works` and then
// answers one byte, or, without `works`, never answers and does nothing.
class DisplayServerStandIn {
public:
    explicit DisplayServerStandIn(std::optional<std::chrono::milliseconds> works) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_socket) != 0)
            return;
        m_process = ::fork();
        if (m_process != 0)
            return;
        ::close(m_socket[0]);
        if (works) {
            const auto until = Clock::now() + *works;
            while (Clock::now() < until) {
            }
            (void)!::write(m_socket[1], "x", 1);
        }
        char byte;
        (void)!::read(m_socket[1], &byte, 1); // until the test's end is closed
        ::_exit(0);
    }
    ~DisplayServerStandIn() {
        Stop();
        for (int fd : m_socket)
            if (fd >= 0)
                ::close(fd);
    }
    // The server goes: a wait for its answer ends (the connection hangs up).
    void Stop() {
        if (m_process > 0) {
            ::kill(m_process, SIGKILL);
            ::waitpid(m_process, nullptr, 0);
        }
        m_process = -1;
    }
    int Connection() const { return m_socket[0]; }
    pid_t Process() const { return m_process; }

private:
    int m_socket[2] = {-1, -1};
    pid_t m_process = -1;
};

// A thread of the test that stands for the UI thread in a round trip: it
// waits for an answer on `fds` (asleep), then works (spins) until it is
// let go.
class RoundTrip {
public:
    explicit RoundTrip(std::vector<int> fds)
        : m_fds(fds), m_thread([this, fds] {
              m_id = gettid();
              std::vector<pollfd> polled;
              for (int fd : fds)
                  polled.push_back({fd, POLLIN, 0});
              while (::poll(polled.data(), polled.size(), -1) < 0 && errno == EINTR) {
              }
              m_answered = true;
              while (!m_released.load()) {
              }
          }) {
        while (m_id.load() == 0)
            std::this_thread::yield();
    }
    ~RoundTrip() {
        // A wait still under way ends: its connection is read to its end.
        ::shutdown(m_fds.front(), SHUT_RDWR);
        m_released = true;
        m_thread.join();
    }
    pid_t Id() const { return m_id.load(); }
    bool Answered() const { return m_answered.load(); }

private:
    std::vector<int> m_fds;
    std::atomic<pid_t> m_id{0};
    std::atomic<bool> m_answered{false};
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// A wait for the display server's answer alone (a round trip) goes on with
// the end while that server is at work: on a loaded machine it works
// through the drawing asked before the round trip first. It goes on up to
// the busy limit and no further: a server that works on without answering
// holds the end no longer than a UI thread at work does. A server that does
// nothing, or a wait on more than its answer (a loop of its own), is cut
// short at the limit as any other wait.
TEST(QXBoundedEnd, ARoundTripToTheDisplayServerGoesOnWhileTheServerWorksUpToTheBusyLimit) {
    constexpr auto kServerWorks = kLimit * 5;
    constexpr auto kBusyLimit = kLimit * 10;
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> works;
        bool alsoAnotherDescriptor;
        // Cut short within [notBefore, before) of the request; not cut when
        // empty.
        std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> cut;
    };
    const Case cases[] = {
        {"the server works, then answers", kServerWorks, false, std::nullopt},
        {"the server works on without answering", kPatience, false,
         std::pair{kBusyLimit, kBusyLimit + 1000ms}},
        {"the server does nothing", std::nullopt, false, std::pair{kLimit, kLimit + 1000ms}},
        {"a wait for more than the server's answer", kServerWorks, true, std::pair{kLimit, kLimit + 1000ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto serverStarted = Clock::now();
        DisplayServerStandIn server(c.works);
        ASSERT_GT(server.Process(), 0);
        int other[2];
        ASSERT_EQ(::pipe(other), 0);
        std::vector<int> fds{server.Connection()};
        if (c.alsoAnotherDescriptor)
            fds.push_back(other[0]);
        RoundTrip ui(fds);
        auto record = std::make_shared<Record>();
        QXBoundedEnd::Options options = Recording(record);
        options.endThread = ui.Id();
        options.asleep = 200ms;
        options.busyLimit = kBusyLimit;
        QXBoundedEnd end(std::move(options));
        end.SetDisplayServer(server.Connection(), server.Process());
        const auto requested = Clock::now();
        end.RequestEnd();
        end.EndStart();
        auto exited = record->exited.get_future();
        if (c.cut) {
            ASSERT_EQ(exited.wait_for(kPatience), std::future_status::ready);
            const auto cutAt = record->Time(record->Events().size() - 1) - requested;
            EXPECT_GE(cutAt, c.cut->first);
            EXPECT_LT(cutAt, c.cut->second);
        } else {
            while (!ui.Answered() && Clock::now() - requested < kPatience)
                std::this_thread::sleep_for(5ms);
            EXPECT_TRUE(ui.Answered());
            EXPECT_EQ(exited.wait_for(0ms), std::future_status::timeout) << "cut while the server worked";
            EXPECT_GE(Clock::now() - serverStarted, kServerWorks);
        }
        end.Finish();
        EXPECT_EQ(end.CutShort(), c.cut.has_value());
        server.Stop();
        ::close(other[0]);
        ::close(other[1]);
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
    enum class Wait { OnAnotherThread, InALoop, ForTheDisplayServer };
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
        {nullptr, nullptr, true, Wait::ForTheDisplayServer,
         "the UI thread waits for the display server's answer"},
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
                if (c.wait == Wait::ForTheDisplayServer) {
                    // A round trip that no server answers.
                    int connection[2];
                    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, connection) != 0)
                        ::_exit(92);
                    end.SetDisplayServer(connection[0], 0);
                    pollfd answer{};
                    answer.fd = connection[0];
                    answer.events = POLLIN;
                    for (;;)
                        ::poll(&answer, 1, -1);
                }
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
