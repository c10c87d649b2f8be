// The view service beyond the order of its notices: captions per stack
// entry, views and builders by name, the application bar, the memory guard,
// views that finish creating later, the end of the application, and the
// service's place in the common activity.

#include "framework/core/QXUiThread.h"
#include "framework/core/testing/QXBareActivity.h"
#include "framework/view/QXViewFramework.h"
#include "framework/view/testing/ViewServiceWorld.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using viewtest::Log;
using viewtest::N;
using viewtest::RecordingView;
using viewtest::ViewServiceWorld;
using viewtest::W;

// Every world in this file is built from these three names. "Q" and "Nobody" are not among them,
// so a test that uses one of those two exercises the unknown-name path.
const std::vector<std::string> kNames = {"R", "P", "N"};

// The lines of the log that begin with `prefix`.
std::vector<std::string> Lines(const Log& log, std::string_view prefix) {
    // The matching lines are copied in log order, so comparing the result with a list checks
    // sequence and number as well as content. Other notices in between do not disturb the
    // comparison.
    std::vector<std::string> lines;
    for (const auto& line : log) {
        if (line.starts_with(prefix))
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Captions(const Log& log) {
    return Lines(log, "Caption(");
}

// The stack is P over R, so P is the active view. Both entries get a caption, but a caption notice
// is expected only for the one on top. The later pops then show that the silently stored texts
// were kept.
TEST(QXViewServiceCaptions, AreKeptPerEntryAndAnnouncedForTheActiveView) {
    ViewServiceWorld w(kNames);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    auto root = w.Find("R");
    auto top = w.Find("P");

    w.log.clear();
    EXPECT_EQ(w.service->SetCaption(top, L"Album"), QXResult::Ok);
    EXPECT_EQ(w.service->SetCaption(root, L"Home"), QXResult::Ok); // not active: stored silently
    EXPECT_EQ(Captions(w.log), (std::vector<std::string>{"Caption(Album)"}));

    // StoreCaption never announces, even for the active view.
    w.log.clear();
    EXPECT_EQ(w.service->StoreCaption(top, L"Album 2"), QXResult::Ok);
    EXPECT_TRUE(Captions(w.log).empty());

    // Each entry's caption comes back with its view.
    ASSERT_EQ(w.Show("N"), QXResult::Ok);
    w.log.clear();
    // The first pop removes N and brings back P with "Album 2", the text that StoreCaption left
    // without a notice. The second removes P and brings back R with "Home", which was set while R
    // was covered.
    ASSERT_EQ(w.service->PreviousView(), QXResult::Ok);
    ASSERT_EQ(w.service->PreviousView(), QXResult::Ok);
    EXPECT_EQ(Captions(w.log), (std::vector<std::string>{"Caption(Album 2)", "Caption(Home)"}));
}

// The caption is a field of the stack entry, not of the view, so destroying the view does not lose
// it. R is purged while active, covered by P, and rebuilt by the pop, which must announce "Home"
// without anyone setting it again.
TEST(QXViewServiceCaptions, SurviveAPurgeAndGoToTheRebuiltView) {
    ViewServiceWorld w(kNames);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    ASSERT_EQ(w.service->SetCaption(w.Find("R"), L"Home"), QXResult::Ok);
    ASSERT_EQ(w.service->PurgeViews(), QXResult::Ok);
    ASSERT_EQ(w.Show("P"), QXResult::Ok);

    w.log.clear();
    ASSERT_EQ(w.service->PreviousView(), QXResult::Ok);
    EXPECT_EQ(Captions(w.log), (std::vector<std::string>{"Caption(Home)"}));
    // The rebuilt view is a new object that owns the entry's caption now.
    w.log.clear();
    // Find is called again because the view from before the purge is gone. Captions are addressed
    // by view pointer, so the entry must now answer to the rebuilt object.
    EXPECT_EQ(w.service->SetCaption(w.Find("R"), L"Home 2"), QXResult::Ok);
    EXPECT_EQ(Captions(w.log), (std::vector<std::string>{"Caption(Home 2)"}));
}

// The two calls treat an unknown view differently: SetCaption answers Ok and StoreCaption answers
// False, and neither logs anything. A caller that needs to know whether the caption was kept has
// to use the result of StoreCaption.
TEST(QXViewServiceCaptions, OfAViewOffTheStack) {
    ViewServiceWorld w(kNames);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    auto stranger =
        std::make_shared<RecordingView>("S", viewtest::ViewConfig{}, w.log, w.records.emplace_back());
    w.log.clear();
    EXPECT_EQ(w.service->SetCaption(stranger, L"x"), QXResult::Ok);
    EXPECT_EQ(w.service->StoreCaption(stranger, L"x"), QXResult::False);
    // R is the sole entry and still has its view, so a null pointer matches no entry here. The
    // results are the same as for the stranger.
    EXPECT_EQ(w.service->SetCaption(nullptr, L"x"), QXResult::Ok);
    EXPECT_EQ(w.service->StoreCaption(nullptr, L"x"), QXResult::False);
    EXPECT_TRUE(w.log.empty());
}

// A builder whose GetName gives a fixed result and whose CreateView makes no view. It lets a test
// register a builder that fails to name itself.
class NamedBuilder final : public IQXViewBuilder {
public:
    NamedBuilder(QXResult nameResult, std::wstring name)
        : m_nameResult(nameResult), m_name(std::move(name)) {}
    QXResult GetName(std::wstring& name) override {
        // The name is written even when the result is a failure. Registration therefore has to go
        // by the result code, because the out string alone looks valid.
        name = m_name;
        return m_nameResult;
    }
    QXResult CreateView(std::shared_ptr<IQXView>&, const std::wstring&) override { return QXResult::Failed; }

private:
    QXResult m_nameResult;
    std::wstring m_name;
};

TEST(QXViewServiceNames, TheFirstBuilderOfANameWins) {
    ViewServiceWorld w(kNames);
    // A second builder for a name that is already taken. Its label "P2" would show up in the view
    // if it had replaced the first one.
    auto second = std::make_shared<viewtest::RecordingBuilder>("P", w.log, w.records);
    second->label = "P2";
    // A duplicate name still answers Ok, although the builder is not used. The result alone does
    // not tell the caller that its builder took effect.
    EXPECT_EQ(w.service->RegisterViewBuilder(second), QXResult::Ok);
    EXPECT_EQ(w.service->RegisterViewBuilder(nullptr), QXResult::False);
    EXPECT_EQ(w.service->RegisterViewBuilder(std::make_shared<NamedBuilder>(QXResult::NotFound, L"Q")),
              QXResult::NotFound);

    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    EXPECT_EQ(viewtest::Label(w.Find("P")), "P");
    EXPECT_EQ(w.Show("Q"), QXResult::False); // its GetName failed, so it was not entered
    EXPECT_EQ(w.Show("p"), QXResult::False); // names are case-sensitive
}

// Name and parameters are stored in the entry, so a purged view can be built again exactly as it
// was first asked for.
TEST(QXViewServiceNames, ParametersReachTheBuilderAndTheRebuild) {
    ViewServiceWorld w(kNames);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    ASSERT_EQ(w.Show("P", "dropbox|1234"), QXResult::Ok);
    // Short memory makes this ShowView purge R and P before N is built, which leaves P to be
    // rebuilt by the pop below.
    w.lowMemory = true;
    ASSERT_EQ(w.Show("N"), QXResult::Ok);
    w.lowMemory = false;
    ASSERT_EQ(w.service->PreviousView(), QXResult::Ok);
    EXPECT_NE(std::find(w.log.begin(), w.log.end(), "Build(P|dropbox|1234)"), w.log.end());
    // The log is never cleared in this test, so the count covers both builds: one from ShowView
    // and one from PreviousView after the purge.
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "Build(P|dropbox|1234)"), 2);
}

// The stack ends as P, N, P, R from the top, with two entries of the same name. The search has to
// stop at the upper P, which is also the active view. The result is Ok in all cases here, so
// callers must look at the pointer.
TEST(QXViewServiceNames, FindViewTakesTheNewestAndAnswersOkAlways) {
    ViewServiceWorld w(kNames);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    auto older = w.Find("P");
    ASSERT_EQ(w.Show("N"), QXResult::Ok);
    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    std::shared_ptr<IQXView> found;
    EXPECT_EQ(w.service->FindView(L"P", found), QXResult::Ok);
    EXPECT_NE(found, older);
    std::shared_ptr<IQXView> active;
    EXPECT_EQ(w.service->GetActiveView(active), QXResult::Ok);
    EXPECT_EQ(found, active);

    // No such entry: the out pointer is left alone.
    EXPECT_EQ(w.service->FindView(L"Nobody", found), QXResult::Ok);
    EXPECT_EQ(found, active);

    // A purged entry is found with an empty view.
    ASSERT_EQ(w.service->PurgeViews(), QXResult::Ok);
    EXPECT_EQ(w.service->FindView(L"R", found), QXResult::Ok);
    EXPECT_EQ(found, nullptr);
    // The pointer starts out non-null, so the null seen afterwards proves that GetActiveView wrote
    // it. A purged active entry gives Ok with an empty view, while an empty stack gives False.
    active = older;
    EXPECT_EQ(w.service->GetActiveView(active), QXResult::Ok);
    EXPECT_EQ(active, nullptr);
}

TEST(QXViewServiceNames, AnEmptyStack) {
    ViewServiceWorld w(kNames);
    std::shared_ptr<IQXView> view;
    EXPECT_EQ(w.service->GetActiveView(view), QXResult::False);
    // Starting from true shows that CanGoBack really writes its answer when the stack is empty.
    bool canGoBack = true;
    EXPECT_EQ(w.service->CanGoBack(canGoBack), QXResult::Ok);
    EXPECT_FALSE(canGoBack);
    // With nothing to pop, PreviousView reports False, whereas ReturnRootView and PurgeViews count
    // an empty stack as already done and answer Ok.
    EXPECT_EQ(w.service->PreviousView(), QXResult::False);
    EXPECT_EQ(w.service->ReturnRootView(), QXResult::Ok);
    EXPECT_EQ(w.service->PurgeViews(), QXResult::Ok);
    EXPECT_TRUE(w.log.empty());
}

std::vector<std::string> Bars(const Log& log) {
    return Lines(log, "Bars(");
}

// The bars are switched on for R, off for P, whose configuration rejects them, and on again when R
// returns. The log still holds the first show of R, hence three lines. Once the client leaves full
// screen, showing P sends the bars nothing.
TEST(QXViewServiceBars, FollowTheActiveViewOnlyInFullScreen) {
    ViewServiceWorld w(kNames);
    w.builders["P"]->viewConfig.barsInFullScreen = false;
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    ASSERT_EQ(w.service->PreviousView(), QXResult::Ok);
    EXPECT_EQ(Bars(w.log), (std::vector<std::string>{"Bars(on)", "Bars(off)", "Bars(on)"}));

    w.log.clear();
    w.client->fullScreen = false;
    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    EXPECT_TRUE(Bars(w.log).empty());
}

// Without an application bar, showing and popping must still succeed and leave the right stack.
TEST(QXViewServiceBars, TheirAbsenceIsNormal) {
    ViewServiceWorld w(kNames, /*withBars=*/false);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    ASSERT_EQ(w.service->PreviousView(), QXResult::Ok);
    EXPECT_EQ(w.Stack(), (std::vector<std::string>{"R"}));
}

TEST(QXViewServiceMemory, AsksFor150MiBBeforeEachShowView) {
    ViewServiceWorld w(kNames);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    // 150 × 1,048,576 = 157,286,400 bytes. The number is spelled out rather than taken from
    // kFreeMemoryLimit, so a change to that limit fails here.
    EXPECT_EQ(w.askedBytes, 157286400u);
}

TEST(QXViewServiceDeferred, AViewIsStackedWhenItsCreationEnds) {
    ViewServiceWorld w(kNames);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    w.builders["P"]->viewConfig.deferCreate = true;
    // Ok means that creation has begun, not that P is up. The stack still holds just R until the
    // view reports that its creation has ended.
    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    EXPECT_EQ(w.Stack(), (std::vector<std::string>{"R"}));

    // Moving the pointer out leaves the builder without a reference, and the reset below drops the
    // test's own. After that the test no longer keeps the view alive.
    auto pending = std::move(w.builders["P"]->creating);
    ASSERT_TRUE(pending);
    pending->FinishCreate(QXResult::Ok);
    pending.reset();
    EXPECT_EQ(w.Stack(), (std::vector<std::string>{"P", "R"}));
    // R is taken down after P is up, so the last line of the log is the end of R's deactivation.
    EXPECT_EQ(w.log.back(), "Deactivated(R)");
}

// P has left the stack but is kept until the rebuild of R ends, because retiring it is the last
// step of the pop. A late failure must still reach that step, or P would never be destroyed.
TEST(QXViewServiceDeferred, ARebuildThatFailsLaterStillEndsThePoppedView) {
    ViewServiceWorld w(kNames);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    w.lowMemory = true;
    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    w.lowMemory = false;
    w.builders["R"]->viewConfig.deferCreate = true;
    ASSERT_EQ(w.service->PreviousView(), QXResult::Ok);
    // While its creation is pending, the entry already holds the new view and is not marked as
    // purged. The failure below empties it again, giving "-R".
    EXPECT_EQ(w.Stack(), (std::vector<std::string>{"R"}));

    w.log.clear();
    auto pending = std::move(w.builders["R"]->creating);
    pending->FinishCreate(QXResult::Failed);
    pending.reset();
    EXPECT_EQ(w.Stack(), (std::vector<std::string>{"-R"}));
    EXPECT_EQ(w.log.back(), "P.Destroy");
}

TEST(QXViewServiceLifecycle, TheEndPopsToTheRootSilentlyAndTerminateDestroysIt) {
    ViewServiceWorld w(kNames);
    ASSERT_EQ(w.Show("R"), QXResult::Ok);
    ASSERT_EQ(w.Show("P"), QXResult::Ok);
    ASSERT_EQ(w.Show("N"), QXResult::Ok);

    w.log.clear();
    // The event goes through the listener list instead of calling the service directly, so this
    // also checks that the service is registered for it.
    FireEvent<EQXApplication>([](EQXApplication& listener) { return listener.OnApplicationDestroying(); });
    EXPECT_EQ(w.Stack(), (std::vector<std::string>{"R"}));
    for (const auto& line : w.log) {
        EXPECT_FALSE(line.starts_with("Activated(") || line.starts_with("Shown(")) << line;
    }
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "Destroying(N)"), 1);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "Destroying(P)"), 1);

    w.log.clear();
    EXPECT_EQ(w.service->Terminate(), QXResult::Ok);
    // The whole log is compared: on Terminate the root gets the destroying notice and Destroy,
    // without the Hide and Deactivate steps of a pop.
    EXPECT_EQ(w.log, (Log{"Destroying(R)", "R.Destroy"}));
    EXPECT_EQ(w.Stack(), std::vector<std::string>{});

    // No longer a listener of the application's end.
    std::shared_ptr<IQXEventService> events;
    ASSERT_EQ(GetEventService(events), QXResult::Ok);
    QXListenerList listeners;
    EXPECT_EQ(events->GetListeners(EQXApplication::kInterfaceName, listeners), QXResult::Ok);
    EXPECT_TRUE(listeners.empty());
}

TEST(QXViewServiceRegistration, TheCommonActivityRegistersItOnceTheViewLayerIsInstalled) {
    SetUiThreadToCurrent(); // the services end on the UI thread
    {
        QXBareActivity activity;
        ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
        std::shared_ptr<IQXViewService> service;
        EXPECT_EQ(GetViewService(service), QXResult::False);
        // The service manager is shared by both activities, so the services of the first are ended
        // before the second one starts.
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    }
    QXBareActivity activity;
    // The view layer has to be installed before OnCreate, as that is when the activity registers
    // its services. The block above shows the result without it: GetViewService answers False.
    InstallViewFramework(activity);
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    ASSERT_EQ(activity.OnStart(), QXResult::Ok);
    std::shared_ptr<IQXViewService> service;
    ASSERT_EQ(GetViewService(service), QXResult::Ok);
    std::wstring name;
    EXPECT_EQ(service->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXViewService");
    // The test's reference is dropped first so that it cannot keep the service alive beyond
    // OnDestroy.
    service.reset();
    EXPECT_EQ(activity.OnDestroy(), QXResult::Ok);
    EXPECT_EQ(GetViewService(service), QXResult::False);
}

} // namespace
