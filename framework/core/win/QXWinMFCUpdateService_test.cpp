/*
 * Runs the update service against a local HTTPS server and checks which address it asks, which
 * preferences it writes, and who is told the result. The fixture registers the services a check
 * needs and points the host preference at the server. Tests steer the server through files in its
 * folder and read back the requests it logged; the day comes from a clock they can set.
 * CheckUpdate starts the download on its own thread and the result returns through the
 * message-callback service, so a test has to run the main loop before it can see a new answer.
 */
#include "framework/core/win/QXWinMFCUpdateService.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"
#include "framework/core/win/testing/QXTrustingHttpClientFactory.h"
#include "platform/UiThread.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// An update counts as available only when the release number is strictly greater: 1301 is newer
// than this build, 1300 is not.
constexpr std::int32_t kOwnBuild = 1300;

// A local moment: the update preferences count local days.
Clock::time_point LocalTime(int year, int month, int day, int hour) {
    std::tm local{};
    // The C structure counts years from 1900 and months from 0, so March 2026 is stored as 126 and
    // 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    // Leaves it to mktime to find out whether daylight saving applies, so the hour stays the local
    // clock hour that was asked for.
    local.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&local));
}

// Remembers every answer and the thread it came on.
class RecordingHandler : public IQXUpdateHandler {
public:
    QXResult OnUpdateChecked(bool updateAvailable) override {
        answers.push_back(updateAvailable);
        // Once false it stays false, so a single answer on another thread is still visible after
        // later correct ones.
        onUiThread = onUiThread && platform::IsUiThread();
        return QXResult::Ok;
    }
    std::vector<bool> answers;
    bool onUiThread = true;
};

class UpdateServiceTest : public platform::testing::MainLoopFixture {
protected:
    static void SetUpTestSuite() {
        // Keeps a proxy set in the environment from taking the requests meant for the local
        // server. Both spellings are set, once, before the first test of the suite.
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
    }

    void SetUp() override {
        MainLoopFixture::SetUp();
        // The order of the steps matters: the server needs the certificate and its folder to
        // start, its port is known only afterwards, and the host can be set only once the
        // preference service exists.
        ASSERT_TRUE(qxtesting::MakeTestCertificate(m_certFolder.Path(), m_cert));
        std::filesystem::create_directories(ServerFolder());
        m_server.SetCommand({"python3", std::string(GLIMMERBOX_SOURCE_DIR) +
                                            "/framework/core/win/testing/update_fake_server.py"});
        ASSERT_TRUE(m_server.Start(&m_cert, ServerFolder().string()));

        auto& manager = GetServiceManager();
        auto directories = std::make_shared<QXTestDirectoryService>(
            std::string(GLIMMERBOX_SOURCE_DIR) + "/resources", m_folder.String() + "/user");
        ASSERT_EQ(directories->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
        m_preferences = std::make_shared<QXXMLPreferenceService>();
        ASSERT_EQ(m_preferences->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXPreferenceService>(m_preferences), QXResult::Ok);
        auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
        ASSERT_EQ(messages->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
        UseFactory(std::make_shared<qxtesting::QXTrustingHttpClientFactory>(m_cert.certificate));
        SetHost(L"127.0.0.1:" + std::to_wstring(m_server.Port()));
        // The check reads only NewestRelease, so 1301 against build 1300 means an update. The
        // larger NewestTest number must not influence the result.
        Answer("[Update]\nNewestRelease=1301\nNewestTest=1400\n");
    }
    void TearDown() override {
        // The update services end first. Their Terminate joins the download thread, which still
        // uses the client factory and the message service that the manager ends next.
        for (auto& service : m_services)
            EXPECT_EQ(service->Terminate(), QXResult::Ok);
        m_services.clear();
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        MainLoopFixture::TearDown();
    }

    std::filesystem::path ServerFolder() const { return m_folder.Path() / "server"; }
    void Answer(const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the whole text is in the
        // file before the next request can be made. An earlier answer is replaced.
        std::ofstream(ServerFolder() / "answer.ini", std::ios::binary) << text;
    }
    void SetHost(const std::wstring& host) {
        ASSERT_EQ(m_preferences->SetString(kUpdateHostPreference, host.c_str()), QXResult::Ok);
    }
    void UseFactory(std::shared_ptr<IQXHttpClientFactoryService> factory) {
        // The registry keeps its first entry: swap by starting over with it.
        auto& manager = GetServiceManager();
        std::shared_ptr<IQXService> existing;
        // The first call registers the switchable factory; a later one finds it and replaces only
        // what it forwards to. A check reads that pointer on its own thread without a lock, so
        // swap it only while no check is running.
        if (manager.GetService(IQXHttpClientFactoryService::kInterfaceName, existing) == QXResult::Ok)
            m_factory = std::dynamic_pointer_cast<SwitchableFactory>(existing);
        if (!m_factory) {
            m_factory = std::make_shared<SwitchableFactory>();
            EXPECT_EQ(manager.RegisterService<IQXHttpClientFactoryService>(m_factory), QXResult::Ok);
        }
        m_factory->inner = std::move(factory);
    }
    // The request lines the server has seen.
    std::vector<std::string> Requests() const {
        // If no request has been logged the file does not exist, the first read fails, and the
        // list is empty.
        std::ifstream in(ServerFolder() / "requests.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::int32_t Preference(const wchar_t* key) {
        // A value no test expects, so a read that leaves it untouched cannot pass for a stored
        // number.
        std::int32_t value = -99;
        EXPECT_EQ(m_preferences->GetInteger(key, value), QXResult::Ok);
        return value;
    }
    std::shared_ptr<QXWinMFCUpdateService> NewService() {
        // The service must be owned by a shared pointer, because a check passes a weak pointer to
        // itself to its thread and could otherwise never deliver a result. The clock reads m_now
        // at every call, so a test can move to another day while the service lives.
        auto service = std::make_shared<QXWinMFCUpdateService>(kOwnBuild, [this] { return m_now; });
        m_services.push_back(service);
        return service;
    }
    bool WaitForAnswers(const RecordingHandler& handler, std::size_t count) {
        // Runs the loop while it waits, which is what delivers the answers.
        return RunUntil([&] { return handler.answers.size() >= count; });
    }
    // Lets a check that should tell nobody run to its end.
    void WaitForRequests(std::size_t count) {
        // Returns as soon as the log holds enough requests. The check itself may still be waiting
        // for its answer then, and the tests that hold the answer back rely on that.
        ASSERT_TRUE(RunUntil([&] { return Requests().size() >= count; }));
    }

    // Stands in the registry for the whole test and forwards to a factory that can be exchanged.
    // The inner pointer has to be set before a client is requested.
    class SwitchableFactory : public IQXHttpClientFactoryService {
    public:
        QXResult Initialize() override { return QXResult::Ok; }
        QXResult Stop() override { return QXResult::Ok; }
        QXResult Terminate() override { return QXResult::Ok; }
        QXResult GetName(std::wstring& name) override {
            name = L"SwitchableFactory";
            return QXResult::Ok;
        }
        QXResult CreateHttpClient(std::shared_ptr<IQXHttpClient>& client) override {
            return inner->CreateHttpClient(client);
        }
        std::shared_ptr<IQXHttpClientFactoryService> inner;
    };

    // Members are destroyed in reverse order, so the update services go before the server, and the
    // server before the folders it uses.
    qxtesting::TemporaryFolder m_folder{"qxupdate"};
    qxtesting::TemporaryFolder m_certFolder{"qxupdatecert"};
    qxtesting::TestCertificate m_cert;
    qxtesting::QXTestHttpServer m_server;
    std::shared_ptr<QXXMLPreferenceService> m_preferences;
    std::shared_ptr<SwitchableFactory> m_factory;
    std::vector<std::shared_ptr<QXWinMFCUpdateService>> m_services;
    // The local time 7 March 2026, 09:00, gives the day number 20260307 and the stamp
    // 20260307090000 that the tests expect.
    Clock::time_point m_now = LocalTime(2026, 3, 7, 9);
};

TEST_F(UpdateServiceTest, FirstCheckOfTheDayReportsThePreviousBuildAndFindsTheNewerRelease) {
    ASSERT_EQ(m_preferences->SetInteger(kUpdateLastBuildPreference, 1234), QXResult::Ok);
    // The stored day 20260306 is lower than today's 20260307, so this check is the first of the
    // day: it uses the start-up page and reports the stored build 1234.
    ASSERT_EQ(m_preferences->SetInteger(kUpdateLastCheckDatePreference, 20260306), QXResult::Ok);
    auto service = NewService();
    auto handler = std::make_shared<RecordingHandler>();

    EXPECT_EQ(service->CheckUpdate(handler), QXResult::Ok);
    // Both preferences are rewritten before the download, and no answer
    // comes inside the call.
    EXPECT_EQ(Preference(kUpdateLastCheckDatePreference), 20260307);
    // The old build was read before this write, which is why the address below still carries 1234
    // while the preference already says 1300.
    EXPECT_EQ(Preference(kUpdateLastBuildPreference), kOwnBuild);
    // The result can arrive only through the main loop, which has not run since the request.
    EXPECT_TRUE(handler->answers.empty());

    ASSERT_TRUE(WaitForAnswers(*handler, 1));
    EXPECT_EQ(handler->answers, std::vector<bool>{true});
    EXPECT_TRUE(handler->onUiThread);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(
        requests[0].rfind(
            "/glimmerbox/startup.php?buildversion=1300&lastbuildversion=1234&no-cache=20260307090000", 0),
        0u)
        << requests[0];

    // Answered at once from now on, without asking again.
    auto later = std::make_shared<RecordingHandler>();
    // The finished check is from the same local day, so the handler is called inside this very
    // call. That is why its answer is checked without running the loop.
    EXPECT_EQ(service->CheckUpdate(later), QXResult::Ok);
    EXPECT_EQ(later->answers, std::vector<bool>{true});
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(UpdateServiceTest, LaterChecksOfTheDayAskTheMenuFormAndTheNextDayChecksAgain) {
    // The stored day is already today, so the check uses the menu page, which carries no previous
    // build, and leaves both preferences alone. The 1234 is therefore still there at the end of
    // the day.
    ASSERT_EQ(m_preferences->SetInteger(kUpdateLastCheckDatePreference, 20260307), QXResult::Ok);
    ASSERT_EQ(m_preferences->SetInteger(kUpdateLastBuildPreference, 1234), QXResult::Ok);
    Answer("[Update]\nNewestRelease=1300\n"); // the same build: nothing newer
    auto service = NewService();
    auto handler = std::make_shared<RecordingHandler>();
    EXPECT_EQ(service->CheckUpdate(handler), QXResult::Ok);
    ASSERT_TRUE(WaitForAnswers(*handler, 1));
    EXPECT_EQ(handler->answers, std::vector<bool>{false});
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].rfind("/glimmerbox/menu.php?buildversion=1300&no-cache=", 0), 0u)
        << Requests()[0];
    EXPECT_EQ(Preference(kUpdateLastBuildPreference), 1234);

    // A frame left running into the next day asks again, with the day's report.
    m_now = LocalTime(2026, 3, 8, 7);
    // On the new day the remembered answer no longer counts, and 20260307 is below 20260308, so
    // the service asks the start-up page again. It reports 1234 because the menu check did not
    // overwrite it.
    Answer("[Update]\nNewestRelease=1310\n");
    EXPECT_EQ(service->CheckUpdate(handler), QXResult::Ok);
    ASSERT_TRUE(WaitForAnswers(*handler, 2));
    EXPECT_EQ(handler->answers, (std::vector<bool>{false, true}));
    ASSERT_EQ(Requests().size(), 2u);
    // The expected text stops after the date, so the time of day in the stamp is left open.
    EXPECT_EQ(Requests()[1].rfind(
                  "/glimmerbox/startup.php?buildversion=1300&lastbuildversion=1234&no-cache=20260308", 0),
              0u)
        << Requests()[1];
    EXPECT_EQ(Preference(kUpdateLastCheckDatePreference), 20260308);
}

TEST_F(UpdateServiceTest, WithoutAValidHostNothingIsSent) {
    // Each entry breaks the host rule in its own way: empty, with a path, a user part, a second
    // port, a query, a fragment, a letter outside ASCII, or a port without a name.
    const wchar_t* hosts[] = {L"",
                              L"evil.example/path",
                              L"user@127.0.0.1",
                              L"127.0.0.1:1:2",
                              L"127.0.0.1?x=1",
                              L"127.0.0.1#frag",
                              L"h\u00e9te.example",
                              L":443"};
    for (const wchar_t* host : hosts) {
        SetHost(host);
        auto service = NewService();
        auto handler = std::make_shared<RecordingHandler>();
        // False comes back before a thread is started or the handler is stored, so there is
        // nothing to wait for.
        EXPECT_EQ(service->CheckUpdate(handler), QXResult::False);
        EXPECT_TRUE(handler->answers.empty());
    }
    RunFor(200ms);
    EXPECT_TRUE(Requests().empty());
    // No day was counted as reported either.
    EXPECT_EQ(Preference(kUpdateLastCheckDatePreference), 0);
}

TEST_F(UpdateServiceTest, AFailedCheckTellsNoOneAndTheNextRequestTriesAgain) {
    qxtesting::QXTestHttpServer plain;
    plain.SetCommand({"python3", std::string(GLIMMERBOX_SOURCE_DIR) +
                                     "/framework/core/win/testing/update_fake_server.py"});
    // Started without a certificate, so it speaks plain HTTP. It shares the folder with the main
    // server, so a request that got through would appear in the same log.
    ASSERT_TRUE(plain.Start(nullptr, ServerFolder().string()));

    struct Case {
        const char* name;
        std::function<void()> arrange;
        // Tells failures before a request is read, 0, from failures in the answer, 1.
        std::size_t requestsSeen; // requests that reached a page
    };
    const Case cases[] = {
        // Plain HTTP is never spoken: the TLS handshake fails on a plain server.
        {"plain HTTP server", [&] { SetHost(L"127.0.0.1:" + std::to_wstring(plain.Port())); }, 0},
        // The system's bundle does not know the test certificate.
        {"untrusted certificate", [&] { UseFactory(std::make_shared<QXWinMFCHttpClientFactoryService>()); },
         0},
        {"server error", [&] { std::ofstream(ServerFolder() / "status") << "500"; }, 1},
        {"no answer file", [&] { std::filesystem::remove(ServerFolder() / "answer.ini"); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log starts empty for each case, because the retry of the case before has left its
        // own request in it.
        std::filesystem::remove(ServerFolder() / "requests.log");
        c.arrange();
        auto service = NewService();
        auto handler = std::make_shared<RecordingHandler>();
        ASSERT_EQ(service->CheckUpdate(handler), QXResult::Ok);
        // The running flag is cleared on the UI thread when the result is delivered, so this waits
        // for the delivery and not just for the end of the download.
        ASSERT_TRUE(RunUntil([&] { return !service->IsChecking(); }));
        RunUntilIdle();
        EXPECT_TRUE(handler->answers.empty());
        EXPECT_EQ(Requests().size(), c.requestsSeen);

        // ...and once the fault is gone the retry finds the answer.
        SetHost(L"127.0.0.1:" + std::to_wstring(m_server.Port()));
        UseFactory(std::make_shared<qxtesting::QXTrustingHttpClientFactory>(m_cert.certificate));
        std::filesystem::remove(ServerFolder() / "status");
        Answer("[Update]\nNewestRelease=1301\n");
        // The failed check has already let go of its waiting handlers. The retry therefore answers
        // only this new one, and the first handler must still be empty afterwards.
        auto watcher = std::make_shared<RecordingHandler>();
        EXPECT_EQ(service->CheckUpdate(watcher), QXResult::Ok);
        ASSERT_TRUE(WaitForAnswers(*watcher, 1));
        EXPECT_EQ(watcher->answers, std::vector<bool>{true});
        EXPECT_TRUE(handler->answers.empty());
    }
}

TEST_F(UpdateServiceTest, RequestsWhileACheckRunsJoinIt) {
    // The test relies on the server to keep its answer back while this file exists, so the check
    // is still running when the other requests arrive.
    std::ofstream(ServerFolder() / "hold") << "";
    auto service = NewService();
    auto first = std::make_shared<RecordingHandler>();
    auto second = std::make_shared<RecordingHandler>();
    auto gone = std::make_shared<RecordingHandler>();
    std::weak_ptr<RecordingHandler> goneWeak = gone;
    EXPECT_EQ(service->CheckUpdate(first), QXResult::Ok);
    // Finds a check running, so it only adds its handler to the waiting list. One request serves
    // all three calls.
    EXPECT_EQ(service->CheckUpdate(second), QXResult::Ok);
    EXPECT_EQ(service->CheckUpdate(gone), QXResult::Ok);
    gone.reset(); // a page closed meanwhile: not kept alive, not told
    EXPECT_TRUE(goneWeak.expired());
    // Waits until the request has reached the server before letting the answer go.
    WaitForRequests(1);
    std::filesystem::remove(ServerFolder() / "hold");
    ASSERT_TRUE(WaitForAnswers(*first, 1));
    ASSERT_TRUE(WaitForAnswers(*second, 1));
    EXPECT_EQ(first->answers, std::vector<bool>{true});
    EXPECT_EQ(second->answers, std::vector<bool>{true});
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(UpdateServiceTest, EndingTheServiceWhileACheckRunsStopsItAndTellsNoOne) {
    std::ofstream(ServerFolder() / "hold") << "";
    auto handler = std::make_shared<RecordingHandler>();
    {
        auto service = NewService();
        EXPECT_EQ(service->CheckUpdate(handler), QXResult::Ok);
        // Makes sure the download is really under way, so Terminate has to interrupt it and not
        // merely a thread that has yet to send.
        WaitForRequests(1);
        EXPECT_EQ(service->Terminate(), QXResult::Ok); // the download is cut short and its thread joined
        // Drops the fixture's reference; the local one goes at the end of the block. After that
        // the weak pointer in a result that was still handed over no longer leads to a service.
        m_services.clear();
    }
    std::filesystem::remove(ServerFolder() / "hold");
    RunFor(300ms); // whatever was handed over finds the service gone
    // The handler itself is still alive, so its empty list shows that the ended service did not
    // tell it, not that it was gone.
    EXPECT_TRUE(handler->answers.empty());
}

} // namespace
