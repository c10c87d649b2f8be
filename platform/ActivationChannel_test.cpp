#include "platform/ActivationChannel.h"

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/testing/MainLoopFixture.h"
#include "platform/testing/UiHeartbeat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

class ActivationChannelTest : public testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        ASSERT_FALSE(m_dir.Path().empty());
        m_path = m_dir.String() + "/socket";
    }

    // Runs `client` on a worker while the loop serves the listener.
    template <typename Client> auto Serve(Client client) {
        auto answer = std::async(std::launch::async, client);
        RunUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return answer.get();
    }

    // Sends raw bytes, ends the sending side and gives back everything the
    // listener answers.
    std::string Exchange(const std::string& request) {
        return Serve([&] {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
            std::string answer;
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                shutdown(fd, SHUT_WR);
                char buffer[64];
                ssize_t got;
                while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
                    answer.append(buffer, static_cast<std::size_t>(got));
            }
            close(fd);
            return answer;
        });
    }

    qxtesting::TemporaryFolder m_dir{"activation"};
    std::string m_path;
};

TEST_F(ActivationChannelTest, HandlerAnswersEachRequest) {
    int calls = 0;
    bool take = true;
    auto listener = ActivationListener::Start(m_path, [&](const ActivationRequest&) {
        ++calls;
        return take;
    });
    ASSERT_NE(listener, nullptr);

    EXPECT_TRUE(Serve([&] { return RequestActivation(m_path, {}, std::chrono::seconds(5)); }));
    take = false;
    EXPECT_FALSE(Serve([&] { return RequestActivation(m_path, {}, std::chrono::seconds(5)); }));
    EXPECT_EQ(calls, 2);

    // Requests cut short, too long, or not requests at all.
    take = true;
    EXPECT_EQ(Exchange("activate\n"), "ok\n");
    EXPECT_EQ(Exchange("hello\n"), "");
    EXPECT_EQ(Exchange(std::string(200, 'a')), "");
    EXPECT_EQ(Exchange("activ"), "");
    EXPECT_EQ(calls, 3);

    listener.reset();
    EXPECT_FALSE(g_file_test(m_path.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_FALSE(RequestActivation(m_path, {}, std::chrono::milliseconds(200)));
}

TEST_F(ActivationChannelTest, HandlerGetsTheLaterStartsCommandLine) {
    std::vector<ActivationRequest> got;
    auto listener = ActivationListener::Start(m_path, [&](const ActivationRequest& request) {
        got.push_back(request);
        return true;
    });
    ASSERT_NE(listener, nullptr);
    const ActivationRequest sent{{"-PinToTaskBar", "two words", "100%\n", ""}, "launcher-1_TIME42"};
    EXPECT_TRUE(Serve([&] { return RequestActivation(m_path, sent, std::chrono::seconds(5)); }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], sent);

    // Lines that are no activation, and one past the limit, reach no handler.
    EXPECT_EQ(Exchange("activate %zz\n"), "");
    EXPECT_EQ(Exchange("activate a\tb\n"), "");
    EXPECT_EQ(Exchange("activate " + std::string(kMaxActivationLine, 'a') + "\n"), "");
    EXPECT_EQ(Exchange("activate " + std::string(kMaxActivationLine - 10, 'a') + "\n"), "ok\n");
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(ActivationChannelTest, RequestLinesAreServedOnlyWithARequestHandler) {
    std::vector<std::string> asked;
    auto listener = ActivationListener::Start(m_path, [](const ActivationRequest&) { return true; });
    ASSERT_NE(listener, nullptr);
    std::string answer;
    EXPECT_FALSE(Serve([&] { return SendListenerRequest(m_path, "view", std::chrono::seconds(5), answer); }));
    EXPECT_EQ(Exchange("request view\n"), "");

    listener->SetRequestHandler([&](const std::string& request) {
        asked.push_back(request);
        return request == "two lines" ? std::string("first\nsecond") : "answer to " + request;
    });
    const std::string longText(3000, 'x');
    const struct {
        std::string sent;
        std::string answer;
    } cases[] = {
        {"request view\n", "answer to view\n"},
        {"request run ShowView(Home)\n", "answer to run ShowView(Home)\n"},
        {"request two lines\n", "first second\n"}, // one answer line, whatever the handler says
        {"request " + longText + "\n", "answer to " + longText + "\n"},
        {"activate\n", "ok\n"},                           // activation works as before
        {"request " + std::string(5000, 'y') + "\n", ""}, // past the limit
        {"requestview\n", ""},
        {"request view", ""}, // no line end
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange(c.sent), c.answer) << c.sent.substr(0, 40);
    EXPECT_EQ(asked, (std::vector<std::string>{"view", "run ShowView(Home)", "two lines", longText}));

    EXPECT_TRUE(Serve([&] { return SendListenerRequest(m_path, "view", std::chrono::seconds(5), answer); }));
    EXPECT_EQ(answer, "answer to view");
    EXPECT_FALSE(SendListenerRequest(m_path, "a\nb", std::chrono::seconds(5), answer)); // never sent

    listener->SetRequestHandler(nullptr);
    EXPECT_EQ(Exchange("request view\n"), "");
}

// A request whose answer waits in a nested main loop (a page's script, as
// the program's requests may run) leaves the listener taking and answering
// other requests meanwhile, also when its line had come before the listener
// woke to accept it.
TEST_F(ActivationChannelTest, ARequestWaitingInANestedLoopLeavesTheListenerServingOthers) {
    auto listener = ActivationListener::Start(m_path, [](const ActivationRequest&) { return true; });
    ASSERT_NE(listener, nullptr);
    constexpr auto kSlow = std::chrono::seconds(3);
    std::atomic<bool> slowRunning{false};
    listener->SetRequestHandler([&](const std::string& request) {
        if (request == "slow") {
            slowRunning = true;
            RunFor(kSlow);
        }
        return "answer to " + request;
    });
    auto slow = std::async(std::launch::async, [&] {
        std::string answer;
        (void)SendListenerRequest(m_path, "slow", std::chrono::seconds(30), answer);
        return answer;
    });
    // The UI thread is busy while the line is sent: it is there at the accept.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto quick = std::async(std::launch::async, [&] {
        while (!slowRunning)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string answer;
        const auto sent = std::chrono::steady_clock::now();
        (void)SendListenerRequest(m_path, "view", std::chrono::seconds(30), answer);
        return std::make_pair(answer, std::chrono::steady_clock::now() - sent);
    });
    const auto ready = [](auto& future) {
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    ASSERT_TRUE(RunUntil([&] { return ready(slow) && ready(quick); }, std::chrono::seconds(60)));
    EXPECT_EQ(slow.get(), "answer to slow");
    const auto [answer, took] = quick.get();
    EXPECT_EQ(answer, "answer to view");
    EXPECT_LT(took, kSlow / 3) << "answered after "
                               << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                               << " ms";
}

TEST_F(ActivationChannelTest, ListenerEndedByItsHandlerStopsCleanly) {
    std::unique_ptr<ActivationListener> listener;
    listener = ActivationListener::Start(m_path, [&](const ActivationRequest&) {
        listener.reset();
        return true;
    });
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(Serve([&] { return RequestActivation(m_path, {}, std::chrono::seconds(5)); }));
    EXPECT_EQ(listener, nullptr);
}

// The CPU time the calling thread has used so far.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// How many descriptors the process has open.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A crowd of clients in processes of their own, run by a script of
// testing/activation/ that reports one line once the crowd is at work:
// idle_clients.py connects them and they send nothing; storm_clients.py runs
// loops that connect and hang up without end.
class ClientCrowd {
public:
    ClientCrowd(const std::string& script, const std::string& path, int count) {
        const std::string number = std::to_string(count);
        char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                        const_cast<char*>(path.c_str()), const_cast<char*>(number.c_str()), nullptr};
        GError* error = nullptr;
        m_started = g_spawn_async_with_pipes(
            nullptr, argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
            nullptr, nullptr, &m_pid, &m_input, &m_output, nullptr, &error);
        if (error)
            g_error_free(error);
    }
    ~ClientCrowd() {
        if (!m_started)
            return;
        close(m_input); // the clients let go and end
        close(m_output);
        int status = 0;
        waitpid(m_pid, &status, 0);
        g_spawn_close_pid(m_pid);
    }
    ClientCrowd(const ClientCrowd&) = delete;
    ClientCrowd& operator=(const ClientCrowd&) = delete;

    // The clients' report line once it is complete ("connected N", "skip:
    // ...", "storming"); empty until then.
    std::string Report() {
        char buffer[256];
        pollfd ready{m_output, POLLIN, 0};
        while (m_started && m_report.find('\n') == std::string::npos && poll(&ready, 1, 0) > 0) {
            ssize_t got = read(m_output, buffer, sizeof buffer);
            if (got <= 0)
                break;
            m_report.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t end = m_report.find('\n');
        return end == std::string::npos ? "" : m_report.substr(0, end);
    }
    bool Started() const { return m_started; }

private:
    bool m_started = false;
    GPid m_pid = 0;
    int m_input = -1;
    int m_output = -1;
    std::string m_report;
};

// 5,000 clients connect and send nothing, with the process's descriptors
// nearly all in use or plenty left: the listener keeps only a few of them,
// a later start still hands over within a second, and the UI thread stays
// idle meanwhile (its CPU time, not the wall clock, is what counts).
TEST_F(ActivationChannelTest, ACrowdOfIdleConnectionsNeitherKeepsOutALaterStartNorBusiesTheUiThread) {
    constexpr int kIdleClients = 5000;
    const struct {
        const char* name;
        int spareDescriptors; // 0: the limit is left as it is
    } cases[] = {{"descriptors nearly all in use", 40}, {"plenty of descriptors", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int taken = 0;
        auto listener = ActivationListener::Start(m_path, [&](const ActivationRequest&) {
            ++taken;
            return true;
        });
        ASSERT_NE(listener, nullptr);
        ClientCrowd clients(IDLE_CLIENTS_SCRIPT, m_path, kIdleClients);
        ASSERT_TRUE(clients.Started());
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
        if (c.spareDescriptors) {
            rlimit tight = before;
            tight.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + c.spareDescriptors);
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        }
        EXPECT_TRUE(RunUntil([&] { return !clients.Report().empty(); }, std::chrono::seconds(60)));
        if (clients.Report().rfind("skip", 0) == 0) {
            setrlimit(RLIMIT_NOFILE, &before);
            GTEST_SKIP() << clients.Report();
        }
        EXPECT_EQ(clients.Report(), "connected " + std::to_string(kIdleClients));
        EXPECT_LE(listener->ConnectionCount(), 16u);

        const auto cpuBefore = ThreadCpuTime();
        const auto wallBefore = std::chrono::steady_clock::now();
        EXPECT_TRUE(Serve([&] { return RequestActivation(m_path, {}, std::chrono::seconds(1)); }));
        EXPECT_LT(std::chrono::steady_clock::now() - wallBefore, std::chrono::seconds(1));
        EXPECT_EQ(taken, 1);
        RunFor(std::chrono::seconds(1));
        const auto busy = ThreadCpuTime() - cpuBefore;
        const auto wall = std::chrono::steady_clock::now() - wallBefore;
        EXPECT_LT(busy, wall / 5) << std::chrono::duration_cast<std::chrono::milliseconds>(busy).count()
                                  << " ms of CPU in "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()
                                  << " ms";
        setrlimit(RLIMIT_NOFILE, &before);
    }
}

// How often a heartbeat of `interval` on the UI thread runs in `duration`,
// as a share of how often it would on an idle thread: its pace.
double HeartbeatPace(std::chrono::milliseconds interval, std::chrono::milliseconds duration) {
    testing::UiHeartbeat heartbeat(interval);
    const auto start = std::chrono::steady_clock::now();
    testing::RunFor(duration);
    return heartbeat.Beats() /
           ((std::chrono::steady_clock::now() - start) / std::chrono::duration<double>(interval));
}

// Six processes of the user connect and hang up in loops as fast as the
// listener lets them: the listener takes a bounded number of them at each
// turn of the main loop, so the UI thread's heartbeat keeps at least half
// its pace of a moment before (on the same machine, under the same load),
// and each of ten later starts meanwhile hands over within a second.
TEST_F(ActivationChannelTest, AStormOfConnectionsNeitherKeepsOutALaterStartNorHoldsUpTheUiThread) {
    constexpr int kStormLoops = 6;
    constexpr int kLaterStarts = 10;
    constexpr auto kBeat = std::chrono::milliseconds(20);
    constexpr auto kWatch = std::chrono::seconds(1);
    int taken = 0;
    auto listener = ActivationListener::Start(m_path, [&](const ActivationRequest&) {
        ++taken;
        return true;
    });
    ASSERT_NE(listener, nullptr);
    const double calm = HeartbeatPace(kBeat, kWatch);

    ClientCrowd storm(STORM_CLIENTS_SCRIPT, m_path, kStormLoops);
    ASSERT_TRUE(storm.Started());
    ASSERT_TRUE(RunUntil([&] { return !storm.Report().empty(); }, std::chrono::seconds(60)));
    ASSERT_EQ(storm.Report(), "storming");
    const double stormy = HeartbeatPace(kBeat, kWatch);
    EXPECT_GE(stormy, calm / 2) << "the heartbeat ran at " << stormy << " of its pace in the storm, " << calm
                                << " before it";

    for (int start = 0; start < kLaterStarts; ++start) {
        SCOPED_TRACE("later start " + std::to_string(start + 1));
        const auto before = std::chrono::steady_clock::now();
        // The program's own wait for its hand-over.
        EXPECT_TRUE(Serve([&] { return RequestActivation(m_path, {}, std::chrono::seconds(2)); }));
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    }
    EXPECT_EQ(taken, kLaterStarts);
}

// A connection that sends no complete line is closed after the idle time;
// one that sends nothing at all likewise.
TEST_F(ActivationChannelTest, IdleConnectionsAreClosedAfterTheIdleTime) {
    constexpr auto kIdle = std::chrono::milliseconds(300);
    auto listener =
        ActivationListener::Start(m_path, [](const ActivationRequest&) { return true; }, {16, kIdle});
    ASSERT_NE(listener, nullptr);
    for (const std::string sent : {"", "activ"}) {
        SCOPED_TRACE("sent '" + sent + "'");
        const auto started = std::chrono::steady_clock::now();
        const bool closed = Serve([&] {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
            bool ended = false;
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
                pollfd ready{fd, POLLIN, 0};
                char byte;
                ended = poll(&ready, 1, 30000) == 1 && recv(fd, &byte, 1, 0) == 0;
            }
            close(fd);
            return ended;
        });
        EXPECT_TRUE(closed);
        EXPECT_GE(std::chrono::steady_clock::now() - started, kIdle - std::chrono::milliseconds(50));
        EXPECT_EQ(listener->ConnectionCount(), 0u);
    }
}

TEST_F(ActivationChannelTest, PathsThatCannotBeSocketsAreRefused) {
    std::string tooLong = m_dir.String() + "/" + std::string(120, 's');
    EXPECT_EQ(ActivationListener::Start(tooLong, [](const ActivationRequest&) { return true; }), nullptr);
    EXPECT_FALSE(RequestActivation(tooLong, {}, std::chrono::milliseconds(100)));

    // A plain file in the way is not replaced.
    ASSERT_TRUE(g_file_set_contents(m_path.c_str(), "keep", 4, nullptr));
    EXPECT_EQ(ActivationListener::Start(m_path, [](const ActivationRequest&) { return true; }), nullptr);
    EXPECT_FALSE(RequestActivation(m_path, {}, std::chrono::milliseconds(100)));
    gchar* text = nullptr;
    ASSERT_TRUE(g_file_get_contents(m_path.c_str(), &text, nullptr, nullptr));
    EXPECT_STREQ(text, "keep");
    g_free(text);
}

} // namespace
} // namespace platform
