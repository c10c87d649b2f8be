/*
 * Runs the steps of the application's activity by hand and checks what they leave in the service
 * manager. OnCreate brings the framework's services, OnCreateApplication adds the application's
 * services, view builders, actions and sign-in sites, and OnPostStartApplication asks for the home
 * view after a delay. The tests look things up between these steps to tell which step brought
 * what. The service manager is shared by the tests, so those that register services end with
 * TerminateAll.
 */
#include "app/pages/QXApplicationActions.h"
#include "app/pages/QXGlimmerboxApplicationActivity.h"
#include "app/pages/testing/QXTestGlimmerboxApplicationService.h"
#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/IQXPhotoService.h"

#include "app/slideshow/IQXPhotoSlideshowFilterService.h"
#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"
#include "framework/core/QXActionService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/IQXViewService.h"

#include "platform/UiThread.h"
#include "platform/testing/MainLoopFixture.h"

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Takes the place of the ShowView action and notes how it was called. The thread and the time are
// read inside Execute, since neither could be told afterwards.
class FirstViewProbe : public QXAction {
public:
    // ExecuteAction finds the action by this name: "ShowView(Home)" reaches the probe, with "Home"
    // as its arguments.
    FirstViewProbe() : QXAction(L"ShowView", kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override {
        runs.push_back(arguments);
        onUiThread = platform::IsUiThread();
        at = std::chrono::steady_clock::now();
        return QXResult::Ok;
    }
    std::vector<std::wstring> runs;
    bool onUiThread = false;
    std::chrono::steady_clock::time_point at;
};

class PostStartTest : public platform::testing::MainLoopFixture {
protected:
    // Ends the services while the main loop is still there, and before the next test registers the
    // same names, which would be refused if they were still taken.
    void TearDown() override {
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        MainLoopFixture::TearDown();
    }
    QXGlimmerboxApplicationActivity activity;
};

TEST_F(PostStartTest, ShowsTheHomeViewAMomentLaterOnTheUiThread) {
    auto& manager = GetServiceManager();
    // Registers just the two services the request passes through: the callback service holds it
    // back, and the action service then finds ShowView. The rest of the application is not needed.
    EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(
                  std::make_shared<QXWinMFCMessageCallbackService>()),
              QXResult::Ok);
    EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
    auto probe = std::make_shared<FirstViewProbe>();
    ASSERT_EQ(AddAction(probe), QXResult::Ok);

    // Taken before the request is made, so the time measured covers the whole delay of 100 ms and
    // the check below cannot fall short because of a late start.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(activity.OnPostStartApplication(), QXResult::Ok);
    // Handles what is ready now. The request is not due yet, so an empty list shows that the view
    // is not asked for straight away.
    RunUntilIdle();
    EXPECT_TRUE(probe->runs.empty());
    ASSERT_TRUE(RunUntil([&] { return !probe->runs.empty(); }));
    EXPECT_GE(probe->at - start, 100ms);
    EXPECT_EQ(probe->runs, (std::vector<std::wstring>{L"Home"}));
    EXPECT_TRUE(probe->onUiThread);
    // Waits longer than the delay once more. A timer that repeated every 100 ms would have run the
    // probe a second time by then.
    RunFor(150ms);
    EXPECT_EQ(probe->runs.size(), 1u);
}

TEST_F(PostStartTest, WithoutAShowViewActionTheDelayedRequestDoesNothing) {
    auto& manager = GetServiceManager();
    EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()), QXResult::Ok);
    // Kept under its concrete type because DelayedCount is read from it below.
    auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
    EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
    EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
    EXPECT_EQ(activity.OnPostStartApplication(), QXResult::Ok);
    // With no action to observe, the count of waiting calls is the only sign: it drops to 0 once
    // the delayed call has been taken, and the missing action must not disturb that.
    ASSERT_TRUE(RunUntil([&] { return messages->DelayedCount() == 0; }));
}

TEST_F(PostStartTest, CreateRegistersTheActionService) {
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    std::shared_ptr<IQXActionService> actions;
    ASSERT_EQ(GetActionService(actions), QXResult::Ok);
    std::wstring name;
    EXPECT_EQ(actions->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXActionService");
}

TEST_F(PostStartTest, CreateRegistersTheNineFrameworkServicesThenTheSignInSites) {
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    int count = 0;
    ASSERT_EQ(GetServiceManager().GetServiceCount(count), QXResult::Ok);
    // Counted before OnCreateApplication, which registers three more services. Together with the
    // nine rows below it shows that OnCreate brings no service outside the table.
    EXPECT_EQ(count, 9);
    const std::vector<std::pair<const char*, const wchar_t*>> table = {
        {"IQXLocaleService", L"QXLocaleService"},   {"IQXActionService", L"QXActionService"},
        {"IQXViewService", L"QXViewService"},       {"IQXEventService", L"QXEventService"},
        {"IQXThemeService", L"QXThemeService"},     {"IQXPreferenceService", L"QXXMLPreferenceService"},
        {"IQXOAuth10Service", L"QXOAuth10Service"}, {"IQXOAuth20Service", L"QXOAuth20Service"},
        {"IQXThreadService", L"QXThreadService"},
    };
    for (const auto& [interfaceName, serviceName] : table) {
        std::shared_ptr<IQXService> service;
        // Looked up by interface name, while the name compared below is the service's own. The two
        // need not match, as the preference service shows.
        ASSERT_EQ(GetServiceManager().GetService(interfaceName, service), QXResult::Ok) << interfaceName;
        std::wstring name;
        EXPECT_EQ(service->GetName(name), QXResult::Ok);
        EXPECT_EQ(name, serviceName);
    }

    std::shared_ptr<IQXOAuth10Service> oauth10;
    std::shared_ptr<IQXOAuth20Service> oauth20;
    ASSERT_EQ(GetOAuth10Service(oauth10), QXResult::Ok);
    ASSERT_EQ(GetOAuth20Service(oauth20), QXResult::Ok);
    std::shared_ptr<IQXOAuth10Site> site10;
    std::shared_ptr<IQXOAuth20Site> site20;
    // The OAuth services exist after OnCreate but know no site yet, so the sites found below come
    // from OnCreateApplication.
    EXPECT_EQ(oauth10->FindSite(L"Flickr", site10), QXResult::NotFound);
    ASSERT_EQ(activity.OnCreateApplication(), QXResult::Ok);
    for (const wchar_t* name : {L"Flickr", L"Tumblr", L"500px"})
        EXPECT_EQ(oauth10->FindSite(name, site10), QXResult::Ok);
    for (const wchar_t* name : {L"Picasa", L"Facebook", L"Mixi", L"OneDrive", L"Dropbox"})
        EXPECT_EQ(oauth20->FindSite(name, site20), QXResult::Ok);
    // Site names are matched with their case: "Mixi" is found, "mixi" is not.
    EXPECT_EQ(oauth20->FindSite(L"mixi", site20), QXResult::NotFound);
    std::shared_ptr<IQXPhotoService> photos;
    std::wstring photoServiceName;
    ASSERT_EQ(GetPhotoService(photos), QXResult::Ok);
    EXPECT_EQ(photos->GetName(photoServiceName), QXResult::Ok);
    EXPECT_EQ(photoServiceName, L"QXPhotoService");
    // A second registration of a name is refused and keeps the first.
    std::shared_ptr<IQXOAuth10Site> first;
    ASSERT_EQ(oauth10->FindSite(L"500px", first), QXResult::Ok);
    // The second run answers Ok although its registrations are refused, because the step ignores
    // their results. Comparing the pointers shows that the site from the first run is still the
    // one in place.
    EXPECT_EQ(activity.OnCreateApplication(), QXResult::Ok);
    ASSERT_EQ(oauth10->FindSite(L"500px", site10), QXResult::Ok);
    EXPECT_EQ(site10, first);
    EXPECT_EQ(oauth10->RegisterSite(nullptr), QXResult::NullArgument);
}

// The registration table: every view name of the application has its
// builder (a name without one answers False; the arguments are chosen so
// that a builder refuses them or its page is not made), and the actions the
// application brings.
TEST_F(PostStartTest, CreateRegistersTheTwelveViewBuildersAndTheApplicationsActions) {
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    std::shared_ptr<IQXViewService> views;
    ASSERT_EQ(GetViewService(views), QXResult::Ok);
    // The view service is there but has no builder for Home yet. The same name must stop answering
    // False once OnCreateApplication has run.
    EXPECT_EQ(views->ShowView(L"Home", L""), QXResult::False);
    ASSERT_EQ(activity.OnCreateApplication(), QXResult::Ok);
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> table = {
        {L"About", L""},
        {L"NewAccount", L"NoSuchSite"},
        {L"Home", L""},
        {L"Setting", L""},
        {L"PhotoAlbum", L"Folder"},
        {L"PhotoSlider", L"Folder|me"},
        {L"PhotoSlideshow", L"Folder|me"},
        {L"SettingTheme", L""},
        {L"SettingSlideshow", L""},
        {L"SettingSlideshowFilter", L""},
        {L"SettingSlideshowTransition", L""},
        {L"Message", L"x.json"},
    };
    // Asks only that the answer is not False, the one that means no builder. A builder that
    // refuses its arguments, such as "NoSuchSite" for NewAccount, passes.
    for (const auto& [name, arguments] : table)
        EXPECT_NE(views->ShowView(name, arguments), QXResult::False) << "no builder for " << ToUTF8(name);
    // Differs from "PhotoAlbum" in the case of one letter, which is enough for no builder to be
    // found.
    EXPECT_EQ(views->ShowView(L"Photoalbum", L"Folder|me"), QXResult::False);

    std::shared_ptr<IQXActionService> actions;
    ASSERT_EQ(GetActionService(actions), QXResult::Ok);
    // A freshly made list serves as the expectation, so an action added to
    // CreateApplicationActions is checked without a change here. Only the names are looked up, as
    // the registered actions are other objects than these.
    for (const auto& action : CreateApplicationActions()) {
        std::wstring name;
        std::wstring owner;
        ASSERT_EQ(action->GetName(name), QXResult::Ok);
        EXPECT_EQ(action->GetOwnerName(owner), QXResult::Ok);
        EXPECT_EQ(owner, L"Glimmerbox");
        std::shared_ptr<IQXAction> found;
        EXPECT_EQ(actions->FindAction(name.c_str(), found), QXResult::Ok);
    }
}

// Needs no fixture, because the service is asked directly and never registered.
TEST(GlimmerboxApplicationService, AnswersTheApplicationsNames) {
    QXTestGlimmerboxApplicationService service;
    using Getter = QXResult (QXGlimmerboxApplicationService::*)(std::wstring&);
    const std::vector<std::pair<Getter, const wchar_t*>> table = {
        {&QXGlimmerboxApplicationService::GetName, L"QXApplicationService"},
        {&QXGlimmerboxApplicationService::GetApplicationName, L"Glimmerbox"},
        {&QXGlimmerboxApplicationService::GetApplicationDisplayName, L"Glimmerbox"},
        {&QXGlimmerboxApplicationService::GetVendorName, L"Vantile"},
    };
    for (const auto& [get, expected] : table) {
        // Fresh for each getter, so one that answers Ok without filling in its text fails instead
        // of passing on the text of the row before.
        std::wstring text;
        EXPECT_EQ((service.*get)(text), QXResult::Ok);
        EXPECT_EQ(text, expected);
    }
}

// The fixture registers no services, so the lookup of the callback service fails and the step ends
// there, before anything is posted.
TEST_F(PostStartTest, WithoutMessageCallbacksNothingIsAskedFor) {
    EXPECT_EQ(activity.OnPostStartApplication(), QXResult::NotAvailable);
}

} // namespace

namespace {

// Calls OnCreateApplication without OnCreate, so the framework's services are absent. The step
// passes over the view builders and sign-in sites it cannot place, still registers its own
// services and answers Ok.
TEST(GlimmerboxActivityCreate, RegistersTheTransitionAndFilterServices) {
    QXGlimmerboxApplicationActivity activity;
    ASSERT_EQ(activity.OnCreateApplication(), QXResult::Ok);
    std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
    EXPECT_EQ(GetPhotoSlideshowTransitionService(transitions), QXResult::Ok);
    std::wstring name;
    // Checked before the pointer is used, since the lookup above is only an EXPECT and lets the
    // test go on when it fails.
    ASSERT_TRUE(transitions);
    EXPECT_EQ(transitions->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXPhotoSlideshowTransitionService");
    std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
    EXPECT_EQ(GetPhotoSlideshowFilterService(filters), QXResult::Ok);
    ASSERT_TRUE(filters);
    EXPECT_EQ(filters->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXPhotoSlideshowFilterService");
    // Done by hand because this test has no fixture whose TearDown would end the services.
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
}

} // namespace
