/*
 * Drives a WebKitGTK page view through real pages and checks what the program sees of it: event
 * order, script outcomes, recovery from a dead web process, focus and pixels. Each test writes its
 * pages into the fixture's folder, loads them, and turns the main loop until a condition holds,
 * since the engine's answers come through that loop. The view's callbacks add to the fixture's
 * shared events, titles and documents, so a test that counts from a certain point clears events
 * first. Script calls come in a waiting form, RunScript and CallFunction, and a form that answers
 * through a callback, RunScriptLater; the tests hold both to the same outcome rules.
 */
#include "platform/WebView.h"

#include "framework/core/QXSystemQueries.h"
#include "platform/MessageWindow.h"
#include "platform/testing/WebTesting.h"
#include "platform/testing/WebViewFixture.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using platform::ScriptStatus;
using WebViewTest = platform::testing::WebViewFixture;

// Blanks, umlauts and Japanese letters stand in the folder names as well as in the file name, so
// the whole path has to survive the way from string to address to file.
TEST_F(WebViewTest, LoadsAPageWhosePathHasABlankAndNonAsciiLetters) {
    std::string path = WritePage("Glimmer box/Vorlagen äöü/Größe 日本.html", "<p>ok</p>", "Grüße");
    // Both the plain form that path handles give and the percent-encoded form.
    for (const std::string& uri : {"file://" + path, platform::testing::FileUri(path)}) {
        ASSERT_TRUE(Load(uri)) << uri;
        // The title is waited for, not read at once, because it may reach the view later than the
        // load's end. The same holds for the titles list in the tests below.
        EXPECT_TRUE(RunUntil([&] { return view->Title() == "Grüße"; }));
        platform::ScriptOutcome text = view->RunScript("document.querySelector('p').textContent");
        EXPECT_EQ(text.status, ScriptStatus::Ok);
        EXPECT_EQ(text.text, "ok");
    }
}

// A navigation that goes through leaves three entries: before, navigate, document. One that is
// cancelled leaves its before entry alone.
TEST_F(WebViewTest, NavigationEventsComeInOrderAndACancelledOneEndsAtItsQuestion) {
    std::string first = platform::testing::FileUri(WritePage("first.html", "first", "First"));
    std::string second = platform::testing::FileUri(WritePage("second.html", "second", "Second"));
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(events,
              (std::vector<std::string>{"before " + first, "navigate " + first, "document " + first}));
    EXPECT_TRUE(RunUntil([&] { return !titles.empty() && titles.back() == "First"; }));

    // A cancelled navigation, from the program and from the page itself.
    events.clear();
    // The escapes %28 and %29 must come back unchanged in the event: the address is reported as it
    // was given, not decoded.
    view->LoadUri("http://vantile-action/ShowView%28Home%29");
    // Setting location.href only asks for a navigation; the script runs on to its last expression,
    // so the call still answers 'asked'.
    EXPECT_EQ(view->RunScript("location.href = 'http://vantile-action/Back'; 'asked'").text, "asked");
    // Both questions must have arrived before the next load starts, or the second one could mix
    // with the events of second.html and the order checked below would depend on timing.
    ASSERT_TRUE(RunUntil([&] { return events.size() == 2; }));
    ASSERT_TRUE(Load(second));
    // Five entries: two lone questions and one full load. A navigate or document entry for either
    // cancelled address would show that the cancelling came too late.
    EXPECT_EQ(events, (std::vector<std::string>{"before http://vantile-action/ShowView%28Home%29",
                                                "before http://vantile-action/Back", "before " + second,
                                                "navigate " + second, "document " + second}));
    EXPECT_EQ(view->Uri(), second);
    EXPECT_TRUE(RunUntil([&] { return !titles.empty() && titles.back() == "Second"; }));
}

// The engine may send a load's start only after its commit and its end (a
// page loaded again right after its first load committed): the document
// that load committed is reported complete all the same, once. A real
// reload, whose load events are held back from the view while it runs and
// then handed to it in that order.
TEST_F(WebViewTest, ADocumentWhoseLoadStartsOnlyAfterItsCommitAndEndIsReportedCompleteOnce) {
    const std::string uri = platform::testing::FileUri(WritePage("again.html", "again"));
    ASSERT_TRUE(Load(uri));
    WebKitWebView* native = view->Native();
    // The match takes the signal's id and the handler's data pointer together, so only the handler
    // that was connected with this view as its data is blocked. The cast is needed because C++
    // turns the combined flags into an integer.
    const auto viewsOwn = GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
    const guint loadChanged = g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW);
    // The count returned must be exactly 1. With 0 the view would still hear the real events, and
    // the ones emitted by hand below would come on top of them.
    ASSERT_EQ(g_signal_handlers_block_matched(native, viewsOwn, loadChanged, 0, nullptr, nullptr, view.get()),
              1u);
    std::vector<WebKitLoadEvent> held;
    // This handler only records the events while the view's own is blocked. The plus sign turns
    // the lambda into a plain function pointer, which G_CALLBACK needs, so the vector travels as
    // the user data.
    const gulong holder = g_signal_connect(
        native, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer held) {
            static_cast<std::vector<WebKitLoadEvent>*>(held)->push_back(event);
        }),
        &held);
    events.clear();
    webkit_web_view_reload(native);
    const bool ended = RunUntil([&] { return !held.empty() && held.back() == WEBKIT_LOAD_FINISHED; });
    // The recorder goes and the view's handler comes back before the result of the wait is
    // asserted. Were the recorder left connected, it would also collect the events emitted by
    // hand.
    g_signal_handler_disconnect(native, holder);
    g_signal_handlers_unblock_matched(native, viewsOwn, loadChanged, 0, nullptr, nullptr, view.get());
    ASSERT_TRUE(ended);
    // Confirms that the engine sent its usual order this time, so the changed order below is made
    // by the test alone.
    ASSERT_EQ(held, (std::vector<WebKitLoadEvent>{WEBKIT_LOAD_STARTED, WEBKIT_LOAD_COMMITTED,
                                                  WEBKIT_LOAD_FINISHED}));
    // Commit, end, start: the late start must neither open a second load nor suppress the
    // completion of the document already committed.
    for (WebKitLoadEvent event : {WEBKIT_LOAD_COMMITTED, WEBKIT_LOAD_FINISHED, WEBKIT_LOAD_STARTED})
        g_signal_emit_by_name(native, "load-changed", event);
    // Lets work that the late start may have queued run first, so a second document entry would be
    // in the list when it is compared.
    RunUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"before " + uri, "navigate " + uri, "document " + uri}));
}

// Frames raise before entries of their own, yet navigate and document belong to the top page. The
// outer page therefore counts one document, although two frames ask while it loads.
TEST_F(WebViewTest, FramesAskBeforeTheyLoadButTheDocumentCompletesOnce) {
    std::string inner = platform::testing::FileUri(WritePage("inner.html", "inner"));
    std::string blocked = platform::testing::FileUri(WritePage("blocked.html", "blocked"));
    std::string outer = platform::testing::FileUri(WritePage(
        "outer.html", "<iframe src=\"inner.html\"></iframe><iframe src=\"blocked.html\"></iframe>"));
    // Set ahead of the load, because the frames ask while the outer page is still loading.
    cancelMark = "blocked.html";
    ASSERT_TRUE(Load(outer));
    // Give late events a chance to show up before counting.
    EXPECT_EQ(view->RunScript("document.readyState").text, "complete");
    RunUntilIdle();
    EXPECT_EQ(documents, 1);
    // The position of the frames' questions among the other events is left open; only their number
    // is fixed, one each. The last entry must still be the outer document.
    EXPECT_EQ(std::count(events.begin(), events.end(), "before " + inner), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "before " + blocked), 1);
    EXPECT_EQ(events.back(), "document " + outer);
}

// A load that fails still ends in a complete document, so Load returns true and code that waits
// for completion doesn't hang. The failure and the page shown for it must count as one document,
// not two.
TEST_F(WebViewTest, AMissingFileCompletesOneErrorDocument) {
    std::string missing = platform::testing::FileUri(folder.String() + "/missing.html");
    ASSERT_TRUE(Load(missing));
    RunUntilIdle();
    EXPECT_EQ(documents, 1);
}

TEST_F(WebViewTest, ScriptResultsTellSyntaxErrorsRunTimeErrorsAndStrings) {
    ASSERT_TRUE(Load(platform::testing::FileUri(WritePage("script.html", ""))));
    // The cases run in order on one page and build on each other: globalCount starts at 41, so
    // bump() later gives "42". The syntax error is found before a statement runs, so partly stays
    // undefined, while the throwing script has already set before to 1. The combined probe
    // therefore reads "undefined 1".
    struct Case {
        const char* code;
        ScriptStatus status;
        // Tells an empty string from a result that isn't a string: '' gives hasText true with
        // empty text, 1 + 1 gives hasText false with the same empty text.
        bool hasText;
        const char* text;
    } cases[] = {
        {"window.partly = 1; var = ;", ScriptStatus::SyntaxError, false, ""},
        {"window.before = 1; throw new Error('boom');", ScriptStatus::RuntimeError, false, ""},
        {"JSON.parse('{')", ScriptStatus::RuntimeError, false, ""},
        {"'glimmer' + 'box'", ScriptStatus::Ok, true, "glimmerbox"},
        {"'Grüße ' + '日本'", ScriptStatus::Ok, true, "Grüße 日本"},
        {"''", ScriptStatus::Ok, true, ""},
        {"1 + 1", ScriptStatus::Ok, false, ""},
        {"({ a: 1 })", ScriptStatus::Ok, false, ""},
        {"var globalCount = 41; function bump() { return String(++globalCount); }", ScriptStatus::Ok, false,
         ""},
        // A snippet sees the page's globals and its own earlier ones.
        {"bump()", ScriptStatus::Ok, true, "42"},
        {"typeof partly + ' ' + before", ScriptStatus::Ok, true, "undefined 1"},
        {"let scoped = 'x'; scoped", ScriptStatus::Ok, true, "x"},
        {"var a = 1\r\nvar b = a + 1\n\tString(b)", ScriptStatus::Ok, true, "2"},
    };
    for (const Case& c : cases) {
        platform::ScriptOutcome outcome = view->RunScript(c.code);
        EXPECT_EQ(outcome.status, c.status) << c.code;
        EXPECT_EQ(outcome.hasText, c.hasText) << c.code;
        EXPECT_EQ(outcome.text, c.text) << c.code;
    }
}

// Scripts sent without waiting return at once, run in the page in the order
// they were sent, and each answers once with its outcome, in a page whose
// policy forbids eval as the program's pages do. A page that takes longer
// than the script timeout is answered Failed when the time runs out.
TEST_F(WebViewTest, ScriptsSentWithoutWaitingRunInTheirOrderAndAnswerOnceEach) {
    // script-src names 'unsafe-inline' but not 'unsafe-eval'. The page's own inline script may
    // therefore define order and orderText, while eval stays forbidden.
    const std::string policy = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; "
                               "script-src 'self' 'unsafe-inline'; frame-src 'none'; object-src 'none'\">";
    // The page is written out whole because the policy has to stand in the head, ahead of the
    // script it governs.
    ASSERT_TRUE(Load(platform::testing::FileUri(
        platform::testing::WriteTextFile(folder.Path(), "later.html",
                                         "<!DOCTYPE html><html><head>" + policy +
                                             "<meta charset=\"utf-8\"><title>Later</title></head>"
                                             "<body><script>var order = []; function orderText() { return "
                                             "order.join(','); }</script></body></html>"))));
    struct Case {
        std::string code;
        ScriptStatus status;
    };
    // 23 cases: twenty that push 0 to 19, one that can't be parsed, one that throws after its
    // push, and a last one. A failure must not stop the scripts behind it.
    std::vector<Case> cases;
    for (int i = 0; i < 20; ++i)
        cases.push_back({"order.push(" + std::to_string(i) + ");", ScriptStatus::Ok});
    cases.push_back({"order.push('partly'); var = ;", ScriptStatus::SyntaxError});
    cases.push_back({"order.push('threw'); throw new Error('boom');", ScriptStatus::RuntimeError});
    cases.push_back({"order.push('last');", ScriptStatus::Ok});
    std::vector<std::pair<std::size_t, ScriptStatus>> answers;
    // The index is copied into each callback, as the loop variable is gone by the time the answers
    // come; answers itself is shared and outlives the wait.
    for (std::size_t i = 0; i < cases.size(); ++i)
        view->RunScriptLater(cases[i].code, [&answers, i](platform::ScriptOutcome outcome) {
            answers.push_back({i, outcome.status});
        });
    // The loop has not turned since the sending, so an answer here would mean that the callback
    // ran inside the call itself.
    EXPECT_TRUE(answers.empty()) << "no answer before the page has had the scripts";
    // The wait accepts more answers than cases so that a double answer ends it too; the exact
    // count after it then fails, before the answers are read by index.
    ASSERT_TRUE(RunUntil([&] { return answers.size() >= cases.size(); }));
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(answers[i].first, i);
        EXPECT_EQ(answers[i].second, cases[i].status) << cases[i].code;
    }
    // The script with the syntax error left no 'partly', as none of it ran; the throwing one left
    // 'threw', as its push came before the throw.
    EXPECT_EQ(view->CallFunction("orderText").text,
              "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,threw,last");

    // 200 ms against a script that keeps the page busy for 3000 ms: the limit runs out about 2.8
    // seconds before the page is free again.
    view->SetScriptTimeout(200ms);
    bool slowAnswered = false;
    int slowAnswers = 0;
    view->RunScriptLater("var until = Date.now() + 3000; while (Date.now() < until) {} order.push('slow');",
                         [&](platform::ScriptOutcome outcome) {
                             // Running out of time reaches the callback as NoAnswer, whereas the
                             // waiting RunScript reports Failed in its own test below. The counter
                             // beside it is read again at the end, when a late second answer would
                             // show.
                             slowAnswered = outcome.status == ScriptStatus::NoAnswer;
                             ++slowAnswers;
                         });
    ASSERT_TRUE(RunUntil([&] { return slowAnswers > 0; }));
    EXPECT_TRUE(slowAnswered);
    // Raised before the next script is sent: that one has to wait behind the slow loop still
    // running in the page, and 200 ms would run out for it as well.
    view->SetScriptTimeout(60s);
    bool afterRan = false;
    view->RunScriptLater("order.push('after');", [&](platform::ScriptOutcome outcome) {
        afterRan = outcome.status == ScriptStatus::Ok;
    });
    ASSERT_TRUE(RunUntil([&] { return afterRan; }));
    // The script whose answer did not come in time ran in its turn, before
    // the one sent after it; its late answer is dropped: the call answered
    // once.
    EXPECT_EQ(view->CallFunction("orderText").text,
              "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,threw,last,slow,after");
    EXPECT_EQ(slowAnswers, 1);
}

// The program's pages forbid eval by their security policy; snippets run
// there all the same, in the page's global scope, and their failures are
// told apart as elsewhere.
TEST_F(WebViewTest, ScriptsRunInPagesWhosePolicyForbidsEval) {
    const std::string policy = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; "
                               "script-src 'self' 'unsafe-inline'; frame-src 'none'; object-src 'none'\">";
    ASSERT_TRUE(Load(platform::testing::FileUri(platform::testing::WriteTextFile(
        folder.Path(), "policy.html",
        "<!DOCTYPE html><html><head>" + policy +
            "<meta charset=\"utf-8\"><title>Policy</title></head>"
            "<body><p>page</p><script>var fromPage = 'page';</script></body></html>"))));
    struct Case {
        // The code here is sent as text from outside the page, yet must reach the page's own
        // globals: probe reads fromPage from the inline script and keeps its own count between
        // calls.
        const char* code;
        ScriptStatus status;
    } cases[] = {
        {"window.partly = 1; var = ;", ScriptStatus::SyntaxError},
        {"window.before = 1; throw new Error('boom');", ScriptStatus::RuntimeError},
        {"var count = 41; function probe() { return typeof partly + ' ' + before + ' ' + (++count) + ' ' + "
         "fromPage + ' ' + document.querySelector('p').textContent; }",
         ScriptStatus::Ok},
        {"document.querySelector('p').textContent = 'Grüße 日本';", ScriptStatus::Ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->RunScript(c.code).status, c.status) << c.code;
    // probe was defined by an earlier snippet, so finding it by name shows that snippet functions
    // become globals. Its count goes from 41 to 42 here and to 43 on the second call.
    platform::ScriptOutcome probe = view->CallFunction("probe");
    EXPECT_EQ(probe.status, ScriptStatus::Ok);
    EXPECT_EQ(probe.text, "undefined 1 42 page Grüße 日本");
    // Nothing of the snippets stays in the document.
    EXPECT_EQ(view->CallFunction("probe").text, "undefined 1 43 page Grüße 日本");
    // The snippet only defines the function, so its status is checked and its text is not. The one
    // script element expected afterwards is the page's own inline script.
    ASSERT_EQ(view->RunScript("function scripts() { return String(document.scripts.length); }").status,
              ScriptStatus::Ok);
    EXPECT_EQ(view->CallFunction("scripts").text, "1");
}

// NotFound means that the page has no global of that name. A function that throws, one that
// returns a number and a global that isn't a function all give Ok without text, so a caller who
// needs a result must look at hasText, not at the status alone.
TEST_F(WebViewTest, FunctionCallsHandBackStringsOnly) {
    ASSERT_TRUE(Load(platform::testing::FileUri(WritePage("functions.html",
                                                          "<script>function text() { return 'from page'; }"
                                                          "function number() { return 7; }"
                                                          "function fails() { throw new Error('no'); }"
                                                          "var notAFunction = 'plain';</script>"))));
    struct Case {
        const char* name;
        ScriptStatus status;
        bool hasText;
        const char* text;
    } cases[] = {
        {"text", ScriptStatus::Ok, true, "from page"},
        {"number", ScriptStatus::Ok, false, ""},
        {"fails", ScriptStatus::Ok, false, ""},
        {"notAFunction", ScriptStatus::Ok, false, ""},
        {"missing", ScriptStatus::NotFound, false, ""},
        {"text()", ScriptStatus::NotFound, false, ""}, // a name, never code
    };
    // For "text()" the whole string is looked up as a name. Were it evaluated, it would give "from
    // page" instead of NotFound.
    for (const Case& c : cases) {
        platform::ScriptOutcome outcome = view->CallFunction(c.name);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.hasText, c.hasText) << c.name;
        EXPECT_EQ(outcome.text, c.text) << c.name;
    }
}

// What a call hands the page (a script's text, a function's name) is let go
// once the call has answered: a page that runs scripts all the time (an
// album's tiles, every page's texts) keeps nothing of them. Each road runs a
// call of a megabyte many times; the heap holds no more afterwards than a
// few of them would take.
TEST_F(WebViewTest, WhatACallHandsThePageIsLetGoOnceItHasAnswered) {
    ASSERT_TRUE(Load(platform::testing::FileUri(WritePage("calls.html", "<script>var ran = 0;</script>"))));
    // One mebibyte, used both as a comment inside a script and as a function name, so that a
    // single kept copy stands out clearly in the heap count.
    const std::string filler(1 << 20, 'x');
    // The filler sits in a comment, so the script is large to hand over but does almost nothing
    // when it runs.
    const std::string script = "/*" + filler + "*/ ++ran;";
    struct Road {
        const char* name;
        // A function object per way of calling lets one loop measure all three alike. The callback
        // form waits for its answer inside the call, so nothing is pending when the heap is read.
        std::function<void()> call;
    } roads[] = {
        {"RunScript", [&] { EXPECT_EQ(view->RunScript(script).status, ScriptStatus::Ok); }},
        {"CallFunction", [&] { EXPECT_EQ(view->CallFunction(filler).status, ScriptStatus::NotFound); }},
        {"RunScriptLater",
         [&] {
             bool answered = false;
             view->RunScriptLater(script, [&](platform::ScriptOutcome outcome) {
                 EXPECT_EQ(outcome.status, ScriptStatus::Ok);
                 answered = true;
             });
             EXPECT_TRUE(RunUntil([&] { return answered; }));
         }},
    };
    constexpr int kCalls = 16;
    // Sixteen calls that each kept their text would add at least 16 MiB; the limit of 4 MiB lies
    // well below that but leaves room for ordinary movement in the heap.
    constexpr std::size_t kMostKept = 4u << 20;
    for (const Road& road : roads) {
        road.call(); // whatever the first call sets up for good
        const std::size_t before = GetProcessHeapInUse();
        for (int i = 0; i < kCalls; ++i)
            road.call();
        const std::size_t after = GetProcessHeapInUse();
        // The difference is worked out only when the check fails. Then after is larger than
        // before, so the unsigned subtraction can't wrap.
        EXPECT_LT(after, before + kMostKept) << road.name << " kept " << (after - before) / 1024 << " KB for "
                                             << kCalls << " calls of " << filler.size() / 1024 << " KB";
    }
}

// RunScript turns the loop while it waits, but work posted to a MessageWindow must not run inside
// that wait. Callers can rely on their state not being changed by posted work in the middle of a
// script call.
TEST_F(WebViewTest, QueuedWorkWaitsUntilTheScriptCallReturns) {
    ASSERT_TRUE(Load(platform::testing::FileUri(WritePage("wait.html", ""))));
    platform::MessageWindow window;
    std::vector<std::string> order;
    // Posted before the script call, so it is already due while the call waits. If the wait let it
    // through, "posted" would come first in the list.
    window.Post([&] { order.push_back("posted"); });
    // A script that takes a while, so the wait spins the loop many times.
    platform::ScriptOutcome outcome =
        view->RunScript("var end = Date.now() + 150; while (Date.now() < end) {} 'done'");
    order.push_back("script " + outcome.text);
    ASSERT_TRUE(RunUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"script done", "posted"}));
}

// The time limit ends the caller's wait, not the script: the page goes on with its loop, and the
// view must stay usable afterwards.
TEST_F(WebViewTest, AScriptCallGivesUpAfterItsTimeLimit) {
    ASSERT_TRUE(Load(platform::testing::FileUri(WritePage("slow.html", ""))));
    view->SetScriptTimeout(100ms);
    platform::ScriptOutcome slow =
        view->RunScript("var end = Date.now() + 2000; while (Date.now() < end) {} 'late'");
    EXPECT_EQ(slow.status, ScriptStatus::Failed);
    EXPECT_FALSE(slow.hasText);
    // The page stays busy for about 1900 ms more, so the next call needs a longer limit to outlast
    // it. Its answer must be its own 'again', not the 'late' of the script that was given up.
    view->SetScriptTimeout(60s);
    EXPECT_EQ(view->RunScript("'again'").text, "again");
}

// Both ways for a page to ask for a window are tried, window.open and a link with target _blank.
// Each may raise a before entry, but no window may appear and this page must stay where it is.
TEST_F(WebViewTest, NewWindowRequestsAskButOpenNothing) {
    std::string start =
        platform::testing::FileUri(WritePage("start.html", "<a id=\"blank\" href=\"target.html\" "
                                                           "target=\"_blank\">new</a>"));
    std::string target = platform::testing::FileUri(WritePage("target.html", "target"));
    ASSERT_TRUE(Load(start));
    GList* toplevels = gtk_window_list_toplevels();
    guint windowsBefore = g_list_length(toplevels);
    // Only the list belongs to the caller, not the windows in it, so the list alone is freed.
    g_list_free(toplevels);

    events.clear();
    view->RunScript("window.open('target.html?opened'); document.getElementById('blank').click();");
    // The query part tells the window.open request from the link's, which goes to the same file
    // without it.
    ASSERT_TRUE(RunUntil(
        [&] { return std::count(events.begin(), events.end(), "before " + target + "?opened") == 1; }));
    // Nothing followed: no window, no navigation of this page.
    EXPECT_EQ(view->RunScript("'still here'").text, "still here");
    RunUntilIdle();
    // Counted again only after a script round trip and an idle loop, so a window opened with some
    // delay would be included.
    toplevels = gtk_window_list_toplevels();
    EXPECT_EQ(g_list_length(toplevels), windowsBefore);
    g_list_free(toplevels);
    EXPECT_EQ(view->Uri(), start);
    EXPECT_EQ(documents, 1);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    for (const std::string& event : events)
        EXPECT_EQ(event.rfind("before ", 0), 0u) << event;
}

TEST_F(WebViewTest, AKilledWebProcessReloadsItsPage) {
    std::string uri = platform::testing::FileUri(WritePage("crash.html", "<p>again</p>", "Crash"));
    ASSERT_TRUE(Load(uri));
    // The marker lives only in the page's memory. If it reads undefined later, the page was really
    // loaded anew and is not the old document.
    ASSERT_EQ(view->RunScript("window.marker = 'set'").text, "set");
    std::vector<pid_t> processes = platform::testing::ChildWebProcesses();
    ASSERT_FALSE(processes.empty());
    events.clear();
    // SIGKILL can't be caught, so the process gets no chance to end in an orderly way, much as in
    // a real crash.
    for (pid_t pid : processes)
        kill(pid, SIGKILL);
    // One document from the first load and one from the reload that the view starts by itself; the
    // test asks for no second load.
    ASSERT_TRUE(RunUntil([&] { return documents == 2; }, kLoadTimeout));
    EXPECT_EQ(view->CrashReloadCount(), 1);
    EXPECT_EQ(events.back(), "document " + uri);
    EXPECT_EQ(view->RunScript("typeof marker + ' ' + document.querySelector('p').textContent").text,
              "undefined again");
}

// Further views in the one web process of the program's pages, drawing
// with or without the GPU as the program sets them up: each loads its page
// and no process dies on the way.
TEST_F(WebViewTest, FurtherViewsOfTheSharedProcessLoadTheirPages) {
    std::string uri = platform::testing::FileUri(WritePage("first.html", "<p>first</p>"));
    ASSERT_TRUE(Load(uri));
    for (bool gpu : {false, true}) {
        struct Further {
            std::unique_ptr<platform::WebView> view;
            GtkWidget* window = nullptr;
            int documents = 0;
        };
        // Sized once and never grown: the callbacks keep a reference to their element, which would
        // dangle if the vector moved its contents.
        std::vector<Further> further(3);
        for (Further& one : further) {
            platform::WebViewOptions options;
            options.hardwareAcceleration = gpu;
            options.shareProcess = true;
            one.view = std::make_unique<platform::WebView>(options);
            one.view->SetDocumentComplete([&one](const std::string&) { ++one.documents; });
            one.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_default_size(GTK_WINDOW(one.window), 300, 200);
            gtk_container_add(GTK_CONTAINER(one.window), one.view->Widget());
            gtk_widget_show_all(one.window);
            one.view->LoadUri(uri);
            // Each view finishes its page before the next is made, and the earlier ones stay
            // alive, so by the third round three further views exist beside the fixture's own.
            EXPECT_TRUE(RunUntil([&] { return one.documents == 1; }, kLoadTimeout)) << gpu;
        }
        for (Further& one : further) {
            EXPECT_EQ(one.view->CrashReloadCount(), 0) << gpu;
            // The view is let go while its window still exists; only then is the window destroyed.
            one.view.reset();
            gtk_widget_destroy(one.window);
        }
    }
    // The fixture's own view is asked as well, since a web process dying under the others could
    // have taken its page along.
    EXPECT_EQ(view->CrashReloadCount(), 0);
}

// A web process that dies while the view loads its first document: the view
// asks for that address again and shows it.
TEST_F(WebViewTest, AProcessThatDiesBeforeTheFirstDocumentLoadsItsAddressAgain) {
    // A loopback server that leaves every request unanswered until told.
    int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so the system picks a free one; getsockname then writes it back
    // into address for the URL below.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 8), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> requests; // connections that sent a request
    std::vector<int> open;
    // Takes in new connections, moves those that have sent something from open to requests, and
    // returns how many requests have come so far. It never blocks, so it can serve as a RunUntil
    // condition.
    auto take = [&] {
        for (int client; (client = accept4(server, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;)
            open.push_back(client);
        for (auto it = open.begin(); it != open.end();) {
            char buffer[4096];
            // A connection with nothing to read gives -1 and a closed one gives 0; both stay in
            // open and are not counted. A connection opened without a request therefore doesn't
            // pass for one.
            if (recv(*it, buffer, sizeof buffer, 0) > 0) {
                requests.push_back(*it);
                it = open.erase(it);
            } else {
                ++it;
            }
        }
        return requests.size();
    };
    const std::string uri = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/slow.html";
    view->LoadUri(uri);
    ASSERT_TRUE(RunUntil([&] { return take() == 1; }, kLoadTimeout));
    // The request has arrived but has no answer, so the process dies before any document was
    // committed and the view has only the address it was asked for to go by.
    for (pid_t pid : platform::testing::ChildWebProcesses())
        kill(pid, SIGKILL);
    // The first request stays in the list after the kill, so the view's second attempt brings the
    // count to 2.
    ASSERT_TRUE(RunUntil([&] { return take() >= 2; }, kLoadTimeout));
    const std::string answer =
        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<title>Back</title><p>back</p>";
    // The newest request is the one answered. MSG_NOSIGNAL makes a closed peer show up as a failed
    // send instead of a SIGPIPE that would end the test program.
    EXPECT_EQ(send(requests.back(), answer.data(), answer.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(answer.size()));
    // The HTTP/1.0 answer carries no length, so closing the connection is what marks its end. The
    // entry is then removed, or the cleanup below would close the same descriptor twice.
    close(requests.back());
    requests.pop_back();
    EXPECT_TRUE(RunUntil([&] { return documents == 1; }, kLoadTimeout));
    EXPECT_EQ(view->CrashReloadCount(), 1);
    EXPECT_EQ(view->DocumentUri(), uri);
    for (int client : requests)
        close(client);
    for (int client : open)
        close(client);
    close(server);
}

// Before a document has loaded, the call returns false. Afterwards it must take the focus away
// from an element inside the page and give it to the body.
TEST_F(WebViewTest, FocusWaitsForTheDocument) {
    EXPECT_FALSE(view->FocusDocumentBody());
    ASSERT_TRUE(Load(platform::testing::FileUri(WritePage("focus.html", "<input id=\"field\">"))));
    // Focus is put into the field first, so that a later reading of body can't be just the state
    // of a freshly loaded page.
    view->RunScript("document.getElementById('field').focus()");
    EXPECT_TRUE(view->FocusDocumentBody());
    // Polled, because the focus change need not have reached the page when the call returns.
    EXPECT_TRUE(RunUntil(
        [&] { return view->RunScript("String(document.activeElement === document.body)").text == "true"; }));
}

// What is on the screen: the page's colour, and the page box's cover above it
// until the cover goes.
TEST_F(WebViewTest, APageShowsItsColourOnScreenAndTheCoverHidesIt) {
    platform::testing::ScreenLock screen;
    // The same colour as the page's background, rgb(30,160,90), while the cover's red is far from
    // it, so a pixel can't be taken for both.
    const platform::testing::Rgb green{30, 160, 90};
    const platform::testing::Rgb red{200, 20, 40};
    // The cover is up before the load begins, so the page loads beneath it and its green must not
    // show through.
    page->CreateCover(red.red, red.green, red.blue);
    page->ShowCover();
    std::string coloured = platform::testing::FileUri(platform::testing::WriteTextFile(
        folder.Path(), "coloured.html",
        "<!DOCTYPE html><html><body style=\"margin:0;background:rgb(30,160,90)\"></body></html>"));
    ASSERT_TRUE(Load(coloured));
    platform::testing::Rgb seen;
    // Reads one pixel again and again until it is near the colour wanted or 30 seconds are over,
    // since drawing reaches the screen some time after the load. A failed read counts as not yet.
    // The last colour read stays in seen for the failure message.
    auto shows = [&](const platform::testing::Rgb& colour) {
        return RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(page->Widget(), 50, 50, seen) &&
                       platform::testing::Near(seen, colour);
            },
            30s);
    };
    EXPECT_TRUE(shows(red)) << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
    page->DestroyCover();
    EXPECT_TRUE(shows(green)) << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
}

// Pages fill themselves from their document-complete event, inside WebKit's
// own signal.
TEST_F(WebViewTest, ScriptsRunFromInsideTheDocumentCompleteEvent) {
    std::vector<std::string> answers;
    // The callback set here adds to the documents count itself. The script calls in it wait for
    // their answers while the signal is still being handled, so the view must be able to turn the
    // loop from inside its own event.
    view->SetDocumentComplete([&](const std::string&) {
        // Setting textContent removes the page's script element along with the rest of the body,
        // yet hello can still be called next: a function once defined stays global.
        answers.push_back(view->RunScript("document.body.textContent = 'filled'; document.title").text);
        answers.push_back(view->CallFunction("hello").text);
        ++documents;
    });
    ASSERT_TRUE(Load(platform::testing::FileUri(
        WritePage("fill.html", "<script>function hello() { return 'hi'; }</script>", "Fill me"))));
    EXPECT_EQ(answers, (std::vector<std::string>{"Fill me", "hi"}));
    EXPECT_EQ(view->RunScript("document.body.textContent").text, "filled");
}

// A view that has loaded nothing answers from its empty document at once.
TEST_F(WebViewTest, ScriptsBeforeAnyPageRunInAnEmptyDocument) {
    // A view of its own, apart from the fixture's, with no load asked of it and no window around
    // it.
    platform::WebView fresh;
    fresh.SetScriptTimeout(60s);
    EXPECT_EQ(fresh.RunScript("document.body ? 'body' : 'none'").text, "body");
    EXPECT_EQ(fresh.CallFunction("missing").status, ScriptStatus::NotFound);
}
} // namespace
