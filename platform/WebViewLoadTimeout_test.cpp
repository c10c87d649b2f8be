// The web view's load failures and its load timeout: hosts that refuse or
// never answer, and loads the engine cancels by itself.

#include "platform/WebView.h"

#include "platform/testing/WebTesting.h"
#include "platform/testing/WebViewFixture.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

using WebViewTest = platform::testing::WebViewFixture;

// A loopback port that refuses every connection and one that takes them
// and never answers, each with an address on it; closed with the object.
struct UnreachableHosts {
    UnreachableHosts() {
        int refusingPort = 0, silentPort = 0;
        refusing = platform::testing::LoopbackSocket(false, refusingPort);
        silent = platform::testing::LoopbackSocket(true, silentPort);
        refused = "http://127.0.0.1:" + std::to_string(refusingPort) + "/sign-in";
        unanswered = "http://127.0.0.1:" + std::to_string(silentPort) + "/sign-in";
    }
    ~UnreachableHosts() {
        if (refusing >= 0)
            close(refusing);
        if (silent >= 0)
            close(silent);
    }
    UnreachableHosts(const UnreachableHosts&) = delete;
    UnreachableHosts& operator=(const UnreachableHosts&) = delete;
    bool Made() const { return refusing >= 0 && silent >= 0; }

    int refusing = -1;
    int silent = -1;
    std::string refused;
    std::string unanswered;
};

// Failures to reach a page: a port that refuses, a host that takes the
// connection and never answers (cut by the load timeout); a navigation that
// another replaces is no failure. The engine's own error page shows only
// when the handler shows nothing of its own.
TEST_F(WebViewTest, AFailedLoadIsReportedAndTheEnginesErrorPageOnlyShowsWhenNobodyElseShowsOne) {
    const UnreachableHosts hosts;
    ASSERT_TRUE(hosts.Made());
    const std::string& refused = hosts.refused;
    const std::string& unanswered = hosts.unanswered;
    const std::string local = platform::testing::FileUri(WritePage("local.html", "local"));

    std::vector<std::pair<std::string, platform::LoadFailure>> failures;
    bool showOwn = false;
    std::chrono::steady_clock::duration engineErrorPage{};
    view->SetLoadFailed([&](const std::string& uri, platform::LoadFailure why) {
        failures.emplace_back(uri, why);
        return showOwn;
    });
    struct Case {
        const std::string& uri;
        bool showOwn;
        std::chrono::milliseconds loadTimeout;
        platform::LoadFailure why;
        int engineDocuments; // the engine's error page
    };
    const Case cases[] = {
        {refused, false, 0ms, platform::LoadFailure::Unreachable, 1},
        {refused, true, 0ms, platform::LoadFailure::Unreachable, 0},
        {unanswered, true, 1000ms, platform::LoadFailure::TimedOut, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri + (c.showOwn ? " shown" : " not shown"));
        failures.clear();
        showOwn = c.showOwn;
        view->SetLoadTimeout(c.loadTimeout);
        const int before = documents;
        const auto start = std::chrono::steady_clock::now();
        view->LoadUri(c.uri);
        ASSERT_TRUE(RunUntil([&] { return !failures.empty(); }, kLoadTimeout));
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.loadTimeout);
        EXPECT_EQ(failures[0].first, c.uri);
        EXPECT_EQ(failures[0].second, c.why);
        if (c.engineDocuments > 0) {
            const auto reported = std::chrono::steady_clock::now();
            EXPECT_TRUE(RunUntil([&] { return documents == before + c.engineDocuments; }, kLoadTimeout));
            engineErrorPage = std::chrono::steady_clock::now() - reported;
        } else {
            // Thrice as long as the engine took to show its own error page:
            // none comes.
            RunFor(std::chrono::duration_cast<std::chrono::milliseconds>(3 * engineErrorPage) + 500ms);
            EXPECT_EQ(documents, before);
        }
        // A later page completes, and nothing came between.
        ASSERT_TRUE(Load(local));
        EXPECT_EQ(documents, before + c.engineDocuments + 1);
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_EQ(view->DocumentUri(), local);
    }
    // A navigation replaced before its answer, and one stopped at its
    // timeout by a page that came first, are no failures.
    failures.clear();
    view->SetLoadTimeout(0ms);
    view->LoadUri(unanswered);
    ASSERT_TRUE(Load(local));
    view->SetLoadTimeout(60s);
    view->LoadUri(unanswered);
    ASSERT_TRUE(Load(local));
    RunUntilIdle();
    EXPECT_TRUE(failures.empty());
}

// The load timeout is there for hosts that may never answer. The program's
// own pages (files of this machine, a reload of one, the engine's error
// page) are never cut, however short the limit and whatever address the
// view named before; an address on the network is.
TEST_F(WebViewTest, TheLoadTimeoutCutsOnlyNavigationsToTheNetwork) {
    const UnreachableHosts hosts;
    ASSERT_TRUE(hosts.Made());
    const std::string& refused = hosts.refused;
    const std::string& unanswered = hosts.unanswered;
    const std::string opening = platform::testing::FileUri(WritePage("opening.html", "opening"));
    const std::string failed = platform::testing::FileUri(WritePage("failed.html", "failed"));

    std::vector<std::pair<std::string, platform::LoadFailure>> failures;
    bool shortenAfterFailure = false;
    view->SetLoadFailed([&](const std::string& uri, platform::LoadFailure why) {
        failures.emplace_back(uri, why);
        if (shortenAfterFailure)
            view->SetLoadTimeout(1ms);
        return false;
    });
    view->SetLoadTimeout(1ms);
    const auto reload = [&] {
        const int before = documents;
        webkit_web_view_reload(view->Native());
        return RunUntil([&] { return documents > before; }, kLoadTimeout);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Load(opening));
        ASSERT_TRUE(reload());
        ASSERT_TRUE(Load(failed));
    }
    EXPECT_TRUE(failures.empty());

    // The network address is cut and reported under its own address.
    view->LoadUri(unanswered);
    ASSERT_TRUE(RunUntil([&] { return !failures.empty(); }, kLoadTimeout));
    EXPECT_EQ(failures, (std::vector<std::pair<std::string, platform::LoadFailure>>{
                            {unanswered, platform::LoadFailure::TimedOut}}));
    // While the view still names the address that was cut, the next page of
    // this machine completes.
    ASSERT_TRUE(Load(failed));
    ASSERT_TRUE(reload());
    // A load cut by the limit is reported once, even when the host's
    // refusal was already on its way.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        failures.clear();
        view->LoadUri(refused);
        ASSERT_TRUE(RunUntil([&] { return !failures.empty(); }, kLoadTimeout));
        RunFor(200ms);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, refused);
        ASSERT_TRUE(Load(opening));
    }
    // Refused before any limit, the address fails as unreachable; the
    // engine's error page that follows is not cut by the limit set now.
    failures.clear();
    view->SetLoadTimeout(0ms);
    shortenAfterFailure = true;
    const int before = documents;
    view->LoadUri(refused);
    ASSERT_TRUE(RunUntil([&] { return documents > before; }, kLoadTimeout));
    EXPECT_EQ(failures, (std::vector<std::pair<std::string, platform::LoadFailure>>{
                            {refused, platform::LoadFailure::Unreachable}}));
    ASSERT_TRUE(Load(opening));
    EXPECT_EQ(failures.size(), 1u);
}

// Stands in for the engine cancelling a network load by itself: for each of
// the next `count` loads that start, the cancel and the end the engine sends
// for `uri`, at the load's start or `after` it, while the real load goes on.
class EngineCancels {
public:
    explicit EngineCancels(WebKitWebView* view)
        : m_view(view), m_handler(g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this)) {}
    ~EngineCancels() {
        g_signal_handler_disconnect(m_view, m_handler);
        if (m_timer != 0)
            g_source_remove(m_timer);
    }
    EngineCancels(const EngineCancels&) = delete;
    EngineCancels& operator=(const EngineCancels&) = delete;

    void Arm(std::string uri, int count, std::chrono::milliseconds after = 0ms) {
        m_uri = std::move(uri);
        m_left = count;
        m_after = after;
    }
    int Left() const { return m_left; }

private:
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto& self = *static_cast<EngineCancels*>(data);
        if (event != WEBKIT_LOAD_STARTED || self.m_left == 0 || self.m_timer != 0)
            return;
        if (self.m_after.count() == 0) {
            self.Cancel();
            return;
        }
        self.m_timer = g_timeout_add(static_cast<guint>(self.m_after.count()), OnTime, &self);
    }
    static gboolean OnTime(gpointer data) {
        auto& self = *static_cast<EngineCancels*>(data);
        self.m_timer = 0;
        self.Cancel();
        return G_SOURCE_REMOVE;
    }
    void Cancel() {
        --m_left;
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
        gboolean handled = FALSE;
        g_signal_emit_by_name(m_view, "load-failed", WEBKIT_LOAD_STARTED, m_uri.c_str(), error, &handled);
        g_error_free(error);
        g_signal_emit_by_name(m_view, "load-changed", WEBKIT_LOAD_FINISHED);
    }

    WebKitWebView* m_view;
    gulong m_handler;
    guint m_timer = 0;
    std::string m_uri;
    int m_left = 0;
    std::chrono::milliseconds m_after{0};
};

// A view whose load failures are written down, its handler showing a page
// of its own, with hosts out of reach and the engine's cancels stood in for.
class WebViewCancelTest : public WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        ASSERT_TRUE(hosts.Made());
        view->SetLoadFailed([this](const std::string& uri, platform::LoadFailure why) {
            failures.emplace_back(uri, why);
            return true;
        });
        cancels = std::make_unique<EngineCancels>(view->Native());
    }
    void TearDown() override {
        cancels.reset();
        WebViewTest::TearDown();
    }

    const UnreachableHosts hosts;
    std::vector<std::pair<std::string, platform::LoadFailure>> failures;
    std::unique_ptr<EngineCancels> cancels;
};

// The engine at times cancels a network load by itself and ends it as any
// failed load ends, with nothing of the load after it. That is no failure of
// the host: the load is started again and what it meets is reported (a
// refusal); cancelled every time it is started again (three times), it is
// left to the load timeout that ran on through the cancels, so a host that
// never answers is still reported as timed out. Stood in for by the cancel
// and the end the engine sends, at the start of the first loads, while the
// real load goes on.
TEST_F(WebViewCancelTest, ALoadTheEngineCancelsByItselfIsStartedAgainAndReportedByWhatItMeets) {
    const struct Case {
        const std::string& uri;
        int cancels;
        std::chrono::milliseconds loadTimeout;
        platform::LoadFailure why;
    } cases[] = {
        {hosts.refused, 1, 60s, platform::LoadFailure::Unreachable},
        {hosts.unanswered, 1, 1500ms, platform::LoadFailure::TimedOut},
        {hosts.unanswered, 4, 1500ms, platform::LoadFailure::TimedOut},
    };
    const std::string local = platform::testing::FileUri(WritePage("local.html", "local"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri + " cancelled " + std::to_string(c.cancels));
        failures.clear();
        events.clear();
        view->SetLoadTimeout(c.loadTimeout);
        cancels->Arm(c.uri, c.cancels);
        const auto start = std::chrono::steady_clock::now();
        view->LoadUri(c.uri);
        // Asked for once, and again after each of the engine's cancels but
        // the fourth.
        const std::vector<std::string> asked(1 + std::min(c.cancels, 3), "before " + c.uri);
        ASSERT_TRUE(
            RunUntil([&] { return !failures.empty() && events.size() >= asked.size(); }, kLoadTimeout));
        EXPECT_EQ(cancels->Left(), 0);
        if (c.why == platform::LoadFailure::TimedOut) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, c.loadTimeout);
        }
        ASSERT_TRUE(Load(local));
        EXPECT_EQ(std::vector<std::string>(events.begin(), events.end() - 3), asked); // before the local page
        // The first load, which the stand-in cancel does not really stop,
        // may meet the refusal before the load started again replaces it:
        // then each reports it.
        ASSERT_GE(failures.size(), 1u);
        EXPECT_LE(failures.size(), c.why == platform::LoadFailure::TimedOut ? 1u : 2u);
        for (const auto& failure : failures)
            EXPECT_EQ(failure, std::make_pair(c.uri, c.why));
    }
}

// The time a load of the network is given counts from the program's ask,
// across the starts again after the engine's own cancels: a host that takes
// the connection and never answers is reported as timed out when that time
// is up, not a whole timeout after the last start again. Over https the
// engine gives up the handshake with such a host by itself after some ten
// seconds; over http that is stood in for by cancels a while after each
// start, four of them (the last is not started again).
TEST_F(WebViewCancelTest, ALoadsTimeCountsFromItsAskAcrossTheStartsAgainAfterTheEnginesCancels) {
    const std::string secure = "https" + hosts.unanswered.substr(4);
    const struct Case {
        const char* what;
        std::string uri;
        std::chrono::milliseconds loadTimeout;
        int standInCancels;
        std::chrono::milliseconds cancelAfter;
        // Sooner than a start again given the whole timeout anew could end:
        // the first cancel's time and the timeout.
        std::chrono::milliseconds latest;
    } cases[] = {
        {"the engine's own cancel of the handshake", secure, 12s, 0, 0ms, 18s},
        {"cancels stood in for", hosts.unanswered, 3000ms, 4, 2000ms, 4500ms},
    };
    const std::string local = platform::testing::FileUri(WritePage("local.html", "local"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failures.clear();
        view->SetLoadTimeout(c.loadTimeout);
        cancels->Arm(c.uri, c.standInCancels, c.cancelAfter);
        const auto start = std::chrono::steady_clock::now();
        view->LoadUri(c.uri);
        ASSERT_TRUE(RunUntil([&] { return !failures.empty(); }, 2 * kLoadTimeout));
        const auto reported = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(failures, (std::vector<std::pair<std::string, platform::LoadFailure>>{
                                {c.uri, platform::LoadFailure::TimedOut}}));
        EXPECT_GE(reported, c.loadTimeout);
        EXPECT_LT(reported, c.latest)
            << "reported after " << std::chrono::duration_cast<std::chrono::milliseconds>(reported).count()
            << " ms";
        ASSERT_TRUE(Load(local));
        EXPECT_EQ(failures.size(), 1u);
    }
}

} // namespace
