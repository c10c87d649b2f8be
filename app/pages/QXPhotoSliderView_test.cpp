#include "app/pages/QXPhotoSliderView.h"

#include "app/pages/QXDesktopHandOff.h"
#include "app/pages/testing/QXSliderFakes.h"
#include "app/pages/testing/QXStackViewService.h"

#include "app/album/testing/QXPumpedMessageCallbackService.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/QXTestFolder.h"
#include "framework/core/testing/ScopedTimeZone.h"
#include "framework/view/IQXToolbar.h"
#include "framework/view/testing/RecordingPlatformBrowserView.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>

namespace {

using slidertest::FakePhoto;
using slidertest::PhotoSetup;
using slidertest::ScriptedAlbumLoader;
using viewtest::FullScreenClient;
using viewtest::Log;
using viewtest::N;

// Bars of a set height that the test shows or hides.
class Bars final : public IQXApplicationBarService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"Bars";
        return QXResult::Ok;
    }
    QXResult SetVisible(bool value) override {
        visible = value;
        return QXResult::Ok;
    }
    QXResult IsVisible(bool& value) override {
        value = visible;
        return QXResult::Ok;
    }
    // Bar 1 and the other bars differ in height on purpose of the checks: a caption padding of
    // 48px shows that bar 1 was asked, since another bar would give 30px.
    QXResult GetBarHeight(int bar, int& height) override {
        height = bar == 1 ? 48 : 30;
        return QXResult::Ok;
    }
    QXResult SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>&) override { return QXResult::Ok; }
    bool visible = true;
};

// Notes the action texts it is asked to run.
class NotingActions final : public IQXActionService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"NotingActions";
        return QXResult::Ok;
    }
    QXResult RegisterAction(std::shared_ptr<IQXAction>) override { return QXResult::Ok; }
    QXResult FindAction(const wchar_t*, std::shared_ptr<IQXAction>&) override { return QXResult::NotFound; }
    // Both lookups answer NotFound, so the text given to ExecuteAction is the one trace an action
    // can leave here.
    QXResult FindActionAndArguments(const wchar_t*, std::shared_ptr<IQXAction>&, std::wstring&) override {
        return QXResult::NotFound;
    }
    // The text is noted and nothing is run. The test of links that are not index reports needs
    // this list to stay empty.
    QXResult ExecuteAction(const wchar_t* text, bool) override {
        texts.push_back(text);
        return QXResult::Ok;
    }
    std::vector<std::wstring> texts;
};

// Holds the services and one page under test. The services live in a manager reached through a
// global function, so each test registers its own set in SetUp and ends it in TearDown.
class PhotoSliderViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& manager = GetServiceManager();
        // The resources come from the source tree, so the page's script snippets are the real
        // ones. A changed snippet can therefore fail the tests that compare script text.
        const std::string resources = std::string(GLIMMERBOX_SOURCE_DIR) + "/resources";
        auto directories = std::make_shared<QXTestDirectoryService>(resources, m_folder.Root());
        ASSERT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXApplicationService>(std::make_shared<QXTestApplicationService>(
                      L"Glimmerbox", L"Vantile", nullptr, nullptr, m_client)),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXEventService>(m_events), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXViewService>(m_views), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXMessageCallbackService>(m_callbacks), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXActionService>(m_actions), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXApplicationBarService>(m_bars), QXResult::Ok);
        // The page finds its loader by service, account and album. "Folder", "me" and "/album"
        // must match what Open gives the constructor; with another account name the completed
        // document answers False and nothing loads.
        auto account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
        account->SetAlbumLoader(L"/album", m_loader);
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(std::make_shared<QXOneAccountPhotoService>(
                      account, L"Folder", QXResult::NotImplemented)),
                  QXResult::Ok);
        // Initialization comes after the last registration, so the whole set is there when the
        // first service starts.
        ASSERT_EQ(manager.InitializeAll(), QXResult::Ok);
        m_client->fullScreen = false;
        // Serves twice: as the start URL expected from Create, and as the browser's location,
        // without which the page takes no index report.
        m_pageURL =
            L"file://" + viewtest::W(resources) + L"/templates/Glimmerbox/views/PhotoSlider/index.html";
    }
    // The page goes before the services, because Destroy takes its listeners out of the event
    // service. A test that has dropped its page leaves m_page null, and one that destroyed but
    // kept it gets a second Destroy here, whose result is ignored.
    void TearDown() override {
        if (m_page)
            (void)m_page->Destroy(nullptr); // the test's own page; its result was checked where it mattered
        // Lets go of the page while the services it was made with are still running.
        m_page.reset();
        (void)GetServiceManager().TerminateAll(); // nothing to report at the end
    }

    // Makes and creates the page on `start`, its document completed and
    // the log of that cleared.
    void Open(std::uint32_t start, std::size_t photos = 3) {
        // A test may call Open twice. The old page is destroyed first, so that it no longer
        // listens beside the new one.
        if (m_page) {
            ASSERT_EQ(m_page->Destroy(nullptr), QXResult::Ok); // as the view service does
        }
        // Filling with 0 photos is useful too: tests can then report counts through OnItemsAdded
        // or place single photos with SetPhoto.
        m_loader->Fill(photos);
        m_page = std::make_shared<QXPhotoSliderView>(L"Folder", L"me", L"/album", start);
        ASSERT_EQ(m_page->Create(L"PhotoSlider", nullptr), QXResult::Ok);
        Platform()->locationURL = m_pageURL;
        // The slider reads a number from getCurrentIndex.
        Platform()->functionAnswers[L"getCurrentIndex"] = L"x";
        // Drops whatever came before, so the list checked below belongs to the document's
        // completion alone.
        m_loader->calls.clear();
        ASSERT_EQ(m_page->OnDocumentComplete(m_page, m_pageURL), QXResult::Ok);
        // The handler must be set before Load, or the answers to Load could come while the loader
        // has no page to tell.
        EXPECT_EQ(m_loader->calls, (std::vector<std::string>{"SetHandler", "Load"}));
        m_loader->calls.clear();
        // The completed document may have run scripts of its own; the tests count from an empty
        // list.
        Platform()->scripts.clear();
    }

    // The maker keeps a weak pointer to the platform view made last, so this is null when nothing
    // holds that view any more. Scripts() dereferences it unchecked and needs a page that was
    // created and is still held, though it may already be destroyed.
    std::shared_ptr<viewtest::RecordingPlatformBrowserView> Platform() { return m_maker.last.lock(); }
    std::vector<std::wstring>& Scripts() { return Platform()->scripts; }
    // The scripts run since the last call, each cut to its first 40 characters.
    std::vector<std::string> TakeScripts() {
        // A snippet opens with a block comment telling its purpose, so 40 characters are enough to
        // tell the scripts apart without comparing their whole text.
        std::vector<std::string> heads;
        for (auto& script : Scripts())
            heads.push_back(N(script.substr(0, 40)));
        // Scripts() returns a reference to the platform view's own list, so this empties the
        // recording itself and not a copy.
        Scripts().clear();
        return heads;
    }
    // Returns the calls noted so far and leaves an empty list, so two calls in a row never report
    // the same loader call twice.
    std::vector<std::string> TakeLoaderCalls() { return std::exchange(m_loader->calls, {}); }
    // The cast is unchecked: the loader's items have to be FakePhoto objects. An index past the
    // end throws from at().
    FakePhoto& Photo(std::size_t index) { return static_cast<FakePhoto&>(*m_loader->items.at(index)); }
    // The list is first filled to index + 1 photos so that the slot exists: for index 12 that is
    // 13 photos. Photos set earlier stay, which lets a test set 2 and then 3.
    void SetPhoto(std::size_t index, PhotoSetup setup) {
        m_loader->Fill(index + 1);
        m_loader->items[index] = std::make_shared<FakePhoto>(std::move(setup));
    }
    // Returns whether the page cancelled the navigation. The result must be Ok either way, so a
    // refused link is told by the cancel flag and not by an error.
    bool Navigate(const std::wstring& url) {
        bool cancel = false;
        EXPECT_EQ(m_page->OnBeforeNavigate(m_page, url.c_str(), cancel), QXResult::Ok);
        return cancel;
    }

    // Must stay declared before m_maker, which is built from it; members are constructed in the
    // order of declaration.
    Log m_log;
    viewtest::RecordingPlatformMaker m_maker{m_log};
    QXTestFolder m_folder;
    std::shared_ptr<FullScreenClient> m_client = std::make_shared<FullScreenClient>();
    std::shared_ptr<QXEventService> m_events = std::make_shared<QXEventService>();
    std::shared_ptr<QXStackViewService> m_views = std::make_shared<QXStackViewService>();
    std::shared_ptr<QXPumpedMessageCallbackService> m_callbacks =
        std::make_shared<QXPumpedMessageCallbackService>();
    std::shared_ptr<NotingActions> m_actions = std::make_shared<NotingActions>();
    std::shared_ptr<Bars> m_bars = std::make_shared<Bars>();
    std::shared_ptr<ScriptedAlbumLoader> m_loader = std::make_shared<ScriptedAlbumLoader>();
    std::wstring m_pageURL;
    std::shared_ptr<QXPhotoSliderView> m_page;
};

TEST_F(PhotoSliderViewTest, CreateOpensTheTemplatePageOnBlackAndListens) {
    m_page = std::make_shared<QXPhotoSliderView>(L"Folder", L"me", L"/album", 0);
    ASSERT_EQ(m_page->Create(L"PhotoSlider", nullptr), QXResult::Ok);
    EXPECT_EQ(Platform()->GetStartURL(), m_pageURL);
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "SetBackgroundColor(0,0,0)"), m_log.end());
    for (const char* kind :
         {EQXView::kInterfaceName, EQXToolbar::kInterfaceName, EQXApplicationClient::kInterfaceName}) {
        QXListenerList listeners;
        ASSERT_EQ(m_events->GetListeners(kind, listeners), QXResult::Ok);
        // One entry for each interface: the page registers itself three times, and a double
        // registration would make it act twice on an event.
        EXPECT_EQ(listeners.size(), 1u) << kind;
    }
    std::wstring viewString;
    EXPECT_EQ(m_page->GetViewString(viewString), QXResult::Ok);
    EXPECT_EQ(viewString, L"PhotoSlider(Folder)");

    ASSERT_EQ(m_page->Destroy(nullptr), QXResult::Ok);
    for (const char* kind :
         {EQXView::kInterfaceName, EQXToolbar::kInterfaceName, EQXApplicationClient::kInterfaceName}) {
        QXListenerList listeners;
        (void)m_events->GetListeners(kind, listeners); // an emptied list is still a list
        EXPECT_TRUE(listeners.empty()) << kind;
    }
    // Already destroyed and checked above, so TearDown is left with no page to destroy again.
    m_page.reset();
}

TEST_F(PhotoSliderViewTest, DocumentWithoutTheAccountLeavesThePageEmptyUntilALaterDocument) {
    // The registered account is "me", so this page cannot get a loader.
    m_page = std::make_shared<QXPhotoSliderView>(L"Folder", L"someone else", L"/album", 0);
    ASSERT_EQ(m_page->Create(L"PhotoSlider", nullptr), QXResult::Ok);
    // A blank document is not the page's own and counts as no failure, hence Ok and not False.
    EXPECT_EQ(m_page->OnDocumentComplete(m_page, L"about:blank"), QXResult::Ok);
    EXPECT_EQ(m_page->OnDocumentComplete(m_page, m_pageURL), QXResult::False);
    // The second completion gives the same answer because it tries again; a failed attempt does
    // not mark the page as loaded.
    EXPECT_EQ(m_page->OnDocumentComplete(m_page, m_pageURL), QXResult::False);
    EXPECT_TRUE(m_loader->calls.empty());
}

TEST_F(PhotoSliderViewTest, CachedStartPhotoStartsTheSliderWithItsPreview) {
    Open(1);
    Photo(1).CacheContent();
    ASSERT_EQ(m_page->OnItemsAdded(0, 3, m_loader), QXResult::Ok);
    EXPECT_EQ(TakeScripts(), (std::vector<std::string>{"/* Makes room for the photos the album l"}));
    // The arguments are the first index, the count, the start photo and the pause after each
    // photo, here kThumbnailPauseMs.
    EXPECT_EQ(TakeLoaderCalls(), (std::vector<std::string>{"LoadItemThumbnails(0,3,1,1000)"}));

    // Photo 0 is not the start photo, so its preview goes to the page but leaves the slider's
    // state alone.
    EXPECT_EQ(m_page->OnItemPreviewLoaded(0, m_loader), QXResult::Ok);
    EXPECT_EQ(m_page->GetSliderState(), QXPhotoSliderView::SliderState::NotStarted);
    EXPECT_EQ(m_page->OnItemPreviewLoaded(1, m_loader), QXResult::Ok);
    EXPECT_EQ(m_page->GetSliderState(), QXPhotoSliderView::SliderState::Started);
    auto scripts = TakeScripts();
    // The four are the preview of photo 0, the preview of photo 1, the start and the caption
    // setting. The script that makes room was already taken above.
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_EQ(scripts[0].substr(0, 10), "/* Hands t");
    EXPECT_EQ(scripts[2], "/* Shows the first photo and starts taki");
    EXPECT_EQ(Platform()->scripts.size(), 0u);
    EXPECT_TRUE(TakeLoaderCalls().empty()) << "a cached picture is not asked for";
}

TEST_F(PhotoSliderViewTest, SnippetsAreFilledAndRunAsOneLine) {
    Open(1);
    Photo(1).CacheContent();
    ASSERT_EQ(m_page->OnItemsAdded(0, 3, m_loader), QXResult::Ok);
    ASSERT_EQ(m_page->OnItemPreviewLoaded(1, m_loader), QXResult::Ok);
    ASSERT_EQ(Scripts().size(), 4u);
    // A line comment in a snippet would swallow the rest of the script once the line breaks are
    // gone, so snippets need block comments.
    for (auto& script : Scripts())
        EXPECT_EQ(script.find_first_of(L"\r\n"), std::wstring::npos) << N(script);
    EXPECT_NE(Scripts()[0].find(L"addEmptyItems(3);"), std::wstring::npos);
    EXPECT_NE(Scripts()[1].find(L"addItems([{\"index\":1,"), std::wstring::npos);
    EXPECT_NE(Scripts()[1].find(L"\"content\":"), std::wstring::npos);
    // The items are handed over before the start, so the page already has photo 1 and its picture
    // when the slider opens on it.
    EXPECT_NE(Scripts()[2].find(L"startSlider(1);"), std::wstring::npos);
    // The typeof test makes the script do nothing in a page that does not define showCaption.
    EXPECT_EQ(Scripts()[3], L"if(typeof showCaption == 'function'){ showCaption(false);}");
}

TEST_F(PhotoSliderViewTest, MissingStartPictureIsFetchedAndStartsTheSliderWhenItArrives) {
    Open(2);
    ASSERT_EQ(m_page->OnItemsAdded(0, 3, m_loader), QXResult::Ok);
    (void)TakeLoaderCalls();
    (void)TakeScripts();
    EXPECT_EQ(m_page->OnItemPreviewLoaded(2, m_loader), QXResult::Ok);
    EXPECT_EQ(m_page->GetSliderState(), QXPhotoSliderView::SliderState::WaitingForPicture);
    // Radius 0 asks for the start photo's picture alone; the neighbours are fetched after an index
    // report, with radius 10.
    EXPECT_EQ(TakeLoaderCalls(), (std::vector<std::string>{"LoadItemContents(2,0)"}));
    EXPECT_EQ(TakeScripts().size(), 1u) << "the preview only";
    // One delayed call of kStartWaitMs is pending. It is the fallback in case the picture never
    // arrives.
    EXPECT_EQ(m_callbacks->GetDelays(), (std::vector<int>{2000}));

    Photo(2).CacheContent();
    EXPECT_EQ(m_page->OnItemContentLoaded(2, m_loader), QXResult::Ok);
    EXPECT_EQ(m_page->GetSliderState(), QXPhotoSliderView::SliderState::Started);
    // The arriving picture starts the slider first and is then handed to the page, the reverse of
    // the order for a cached picture.
    EXPECT_NE(Scripts().at(0).find(L"startSlider(2);"), std::wstring::npos);
    EXPECT_NE(Scripts().at(1).find(L"\"content\":"), std::wstring::npos) << "sent again with its picture";
    Scripts().clear();
    // The delayed call is not withdrawn by the early start. It still runs, finds the slider
    // started and leaves it so.
    EXPECT_EQ(m_callbacks->RunDelayed(), 1);
    EXPECT_TRUE(Scripts().empty()) << "the slider starts once";
}

TEST_F(PhotoSliderViewTest, WithoutItsPictureTheSliderStartsAfterTwoSecondsAndOnlyOnce) {
    Open(2);
    EXPECT_EQ(m_page->OnItemPreviewLoaded(2, m_loader), QXResult::Ok);
    Scripts().clear();
    EXPECT_EQ(m_callbacks->RunDelayed(), 1);
    // The delayed start runs one script; the caption setting that follows a start from a cached
    // picture is not among them.
    ASSERT_EQ(Scripts().size(), 1u);
    EXPECT_NE(Scripts()[0].find(L"startSlider(2);"), std::wstring::npos);
    EXPECT_EQ(m_page->GetSliderState(), QXPhotoSliderView::SliderState::Started);
    Scripts().clear();
    Photo(2).CacheContent();
    // A picture that comes after the fallback still reaches the page, but must not open the slider
    // on the start photo a second time.
    EXPECT_EQ(m_page->OnItemContentLoaded(2, m_loader), QXResult::Ok);
    ASSERT_EQ(Scripts().size(), 1u);
    EXPECT_EQ(Scripts()[0].find(L"startSlider"), std::wstring::npos);
    EXPECT_EQ(m_page->OnItemPreviewLoaded(2, m_loader), QXResult::False)
        << "the slider has left its first state";
}

TEST_F(PhotoSliderViewTest, DelayedStartAfterThePageIsGoneDoesNothing) {
    Open(2);
    EXPECT_EQ(m_page->OnItemPreviewLoaded(2, m_loader), QXResult::Ok);
    std::weak_ptr<QXPhotoSliderView> weak = m_page;
    ASSERT_EQ(m_page->Destroy(nullptr), QXResult::Ok);
    m_page.reset();
    // Neither the pending delayed call nor the loader may own the page, or a closed page would
    // live on until the two seconds were over.
    EXPECT_TRUE(weak.expired()) << "nothing but the view service holds the page";
    // The call still runs and has to cope with a page that no longer exists.
    EXPECT_EQ(m_callbacks->RunDelayed(), 1);

    // Destroyed but still held: the stopped page stays as it is.
    Open(2);
    EXPECT_EQ(m_page->OnItemPreviewLoaded(2, m_loader), QXResult::Ok);
    ASSERT_EQ(m_page->Destroy(nullptr), QXResult::Ok);
    Scripts().clear();
    EXPECT_EQ(m_callbacks->RunDelayed(), 1);
    EXPECT_TRUE(Scripts().empty());
    // WaitingForPicture would normally lead to a start here, so the unchanged state shows that
    // Destroy stops it.
    EXPECT_EQ(m_page->GetSliderState(), QXPhotoSliderView::SliderState::WaitingForPicture);
}

TEST_F(PhotoSliderViewTest, AfterDestroyLoaderCallbacksDoNothing) {
    Open(0);
    ASSERT_EQ(m_page->Destroy(nullptr), QXResult::Ok);
    // Destroy takes the page off the loader, yet calls already on their way can still come in,
    // which the next lines act out.
    EXPECT_EQ(TakeLoaderCalls(), (std::vector<std::string>{"RemoveHandler"}));
    // Results differ after the stop: added items and a finished loader answer Ok, while a loaded
    // preview or picture answers False. None of them may touch the page or the loader.
    EXPECT_EQ(m_page->OnItemsAdded(0, 3, m_loader), QXResult::Ok);
    EXPECT_EQ(m_page->OnItemPreviewLoaded(0, m_loader), QXResult::False);
    EXPECT_EQ(m_page->OnItemContentLoaded(0, m_loader), QXResult::False);
    EXPECT_EQ(m_page->OnContentsLoaderFinished(nullptr), QXResult::Ok);
    EXPECT_TRUE(Scripts().empty());
    EXPECT_TRUE(TakeLoaderCalls().empty());
}

TEST_F(PhotoSliderViewTest, NextPageIsAskedForUntilTheStartPhotoIsLoaded) {
    Open(150, 0);
    m_loader->hasNext = true;
    // Photos 0 to 99 do not reach start photo 150, so the next page is asked for at once. The
    // counts come from the arguments, as the loader was filled with no photos.
    ASSERT_EQ(m_page->OnItemsAdded(0, 100, m_loader), QXResult::Ok);
    EXPECT_EQ(TakeLoaderCalls(),
              (std::vector<std::string>{"LoadItemThumbnails(0,100,150,1000)", "LoadNext"}));
    ASSERT_EQ(m_page->OnItemsAdded(100, 100, m_loader), QXResult::Ok);
    // Now 100 + 100 = 200 photos are there and 150 is among them, so LoadNext is not called
    // although the loader still has more.
    EXPECT_EQ(TakeLoaderCalls(), (std::vector<std::string>{"LoadItemThumbnails(100,100,150,1000)"}));
    // The start photo is the last one loaded.
    Open(199, 0);
    m_loader->hasNext = true;
    // Index 199 is the last of 200, so nothing would follow the start photo. One more page is
    // asked for even though the start photo itself is loaded.
    ASSERT_EQ(m_page->OnItemsAdded(100, 100, m_loader), QXResult::Ok);
    EXPECT_EQ(TakeLoaderCalls(),
              (std::vector<std::string>{"LoadItemThumbnails(100,100,199,1000)", "LoadNext"}));
}

TEST_F(PhotoSliderViewTest, IndexReportPrefetchesCaptionsAndReadsTheNavigation) {
    qxtesting::ScopedTimeZone utc("UTC0"); // the caption tells local time
    Open(0, 0);
    PhotoSetup beach;
    SetPhoto(12, beach);
    ASSERT_EQ(Photo(12).SetTakenTime(boost::posix_time::time_from_string("2015-07-04 10:20:30")),
              QXResult::Ok);
    ASSERT_EQ(Photo(12).SetTitle(L"Beach"), QXResult::Ok);
    bool has = true;
    EXPECT_EQ(m_page->HasShowingPhotoItem(has), QXResult::Ok);
    EXPECT_FALSE(has) << "no photo is shown before the page says so";
    Platform()->functionAnswers = {
        {L"getCurrentIndex", L"x"}, {L"hasPrevious", L"false"}, {L"hasNext", L"TRUE"}};
    m_log.clear();

    // Prefix and number form the link by which the page reports its photo. It is a message and not
    // a place to go, so the navigation is cancelled.
    EXPECT_TRUE(Navigate(std::wstring(kSliderIndexEventPrefix) + L"12"));
    // The photo shown and kPrefetchRadius, 10, on each side of it.
    EXPECT_EQ(TakeLoaderCalls(), (std::vector<std::string>{"LoadItemContents(12,10)"}));
    ASSERT_EQ(m_views->captions.size(), 1u);
    // The taken time 10:20:30 is shown to the minute, followed by the title.
    EXPECT_EQ(m_views->captions[0].second, L"2015/07/04 10:20 - Beach");
    EXPECT_EQ(m_views->captions[0].first.get(), static_cast<IQXView*>(m_page.get()));
    std::vector<std::string> calls;
    for (auto& line : m_log)
        if (line.rfind("CallJavaScriptFunction", 0) == 0)
            calls.push_back(line);
    // The index is read back first, then the two directions. Their answers are read without regard
    // to case: "TRUE" counts as true below.
    EXPECT_EQ(calls, (std::vector<std::string>{"CallJavaScriptFunction(getCurrentIndex)",
                                               "CallJavaScriptFunction(hasPrevious)",
                                               "CallJavaScriptFunction(hasNext)"}));
    std::uint32_t index = 0;
    EXPECT_EQ(m_page->HasShowingPhotoItem(has), QXResult::Ok);
    EXPECT_TRUE(has);
    EXPECT_EQ(m_page->GetShowingPhotoItemIndex(index), QXResult::Ok);
    EXPECT_EQ(index, 12u) << "an answer that is no number leaves the index from the report";
    EXPECT_EQ(m_page->HasPrevious(has), QXResult::Ok);
    EXPECT_FALSE(has);
    EXPECT_EQ(m_page->HasNext(has), QXResult::Ok);
    EXPECT_TRUE(has);

    // The page's own count wins over the report.
    Platform()->functionAnswers[L"getCurrentIndex"] = L"11";
    // The link says 12 but getCurrentIndex answers 11, and 11 is kept.
    EXPECT_TRUE(Navigate(std::wstring(kSliderIndexEventPrefix) + L"12"));
    EXPECT_EQ(m_page->GetShowingPhotoItemIndex(index), QXResult::Ok);
    EXPECT_EQ(index, 11u);
}

// A photo's date learnt after it was shown (its picture's pass read it
// from its file) reaches the caption while the page shows that photo, and
// only then; its file's time stands in meanwhile. A page that is gone takes
// nothing.
TEST_F(PhotoSliderViewTest, ADateLearntLaterReachesTheCaptionOfThePhotoStillShown) {
    using boost::posix_time::time_from_string;
    qxtesting::ScopedTimeZone utc("UTC0"); // the caption tells local time
    Open(0, 0);
    for (std::size_t index : {2u, 3u}) {
        SetPhoto(index, {});
        ASSERT_EQ(Photo(index).SetTitle(L"DSC_200" + std::to_wstring(index) + L".jpg"), QXResult::Ok);
        // Only the created time is set; with no taken time yet, the caption has to fall back on
        // it.
        ASSERT_EQ(Photo(index).SetCreatedTime(time_from_string("2026-12-17 15:00:00")), QXResult::Ok);
    }
    Platform()->functionAnswers = {
        {L"getCurrentIndex", L"x"}, {L"hasPrevious", L"true"}, {L"hasNext", L"true"}};
    EXPECT_TRUE(Navigate(std::wstring(kSliderIndexEventPrefix) + L"2"));
    ASSERT_EQ(m_views->captions.size(), 1u);
    EXPECT_EQ(m_views->captions.back().second, L"2026/12/17 15:00 - DSC_2002.jpg");

    // The next photo's date comes: photo 2 is shown, its caption stays.
    ASSERT_EQ(Photo(3).SetTakenTime(time_from_string("2025-03-10 08:05:00")), QXResult::Ok);
    (void)m_page->OnItemContentLoaded(3, m_loader); // sends its picture, which is not there
    // Still the one caption from the index report: a date learnt for photo 3 must not replace the
    // text of photo 2.
    EXPECT_EQ(m_views->captions.size(), 1u);
    // Photo 2's own date comes.
    ASSERT_EQ(Photo(2).SetTakenTime(time_from_string("2025-03-10 08:00:00")), QXResult::Ok);
    (void)m_page->OnItemContentLoaded(2, m_loader); // as above
    // The same callback for the photo shown sets the caption anew, now with the taken time 08:00
    // in place of the created time 15:00.
    ASSERT_EQ(m_views->captions.size(), 2u);
    EXPECT_EQ(m_views->captions.back().second, L"2025/03/10 08:00 - DSC_2002.jpg");
    EXPECT_EQ(m_views->captions.back().first.get(), static_cast<IQXView*>(m_page.get()));

    ASSERT_EQ(m_page->Destroy(nullptr), QXResult::Ok);
    // The stopped page turns the callback away before it reaches the caption, so the count stays
    // at 2.
    EXPECT_EQ(m_page->OnItemContentLoaded(2, m_loader), QXResult::False);
    EXPECT_EQ(m_views->captions.size(), 2u);
    m_page.reset();
}

TEST_F(PhotoSliderViewTest, NearTheEndTheNextPageIsAskedFor) {
    Open(0, 20);
    m_loader->hasNext = true;
    EXPECT_TRUE(Navigate(std::wstring(kSliderIndexEventPrefix) + L"9"));
    // 9 + 10 = 19 is the last of the 20 photos, so the range still fits and no further page is
    // needed.
    EXPECT_EQ(TakeLoaderCalls(), (std::vector<std::string>{"LoadItemContents(9,10)"}));
    EXPECT_TRUE(Navigate(std::wstring(kSliderIndexEventPrefix) + L"10"));
    // 10 + 10 = 20 lies one past the last index, which is what triggers LoadNext.
    EXPECT_EQ(TakeLoaderCalls(), (std::vector<std::string>{"LoadItemContents(10,10)", "LoadNext"}));
    // A photo the loader does not have: no prefetch, no caption; the
    // navigation is still read.
    m_log.clear();
    EXPECT_TRUE(Navigate(std::wstring(kSliderIndexEventPrefix) + L"25"));
    EXPECT_TRUE(TakeLoaderCalls().empty());
    // The two captions are those of photos 9 and 10; photo 25 added none.
    EXPECT_EQ(m_views->captions.size(), 2u);
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "CallJavaScriptFunction(hasNext)"), m_log.end());
}

TEST_F(PhotoSliderViewTest, OnlyTheIndexReportIsTaken) {
    Open(0, 20);
    struct Case {
        std::wstring url;
        bool cancelled;
    };
    // The first three cases have the right prefix but no plain number after it: trailing text,
    // nothing at all, a minus sign. They are cancelled like a report and then dropped. Other
    // program links are cancelled too, while ordinary addresses go through.
    const std::wstring prefix = kSliderIndexEventPrefix;
    const Case cases[] = {
        {prefix + L"12&x=1", true},
        {prefix, true},
        {prefix + L"-1", true},
        {L"http://vantile-action/ShowView%28Setting%29", true},
        {L"http://vantile-event/OnSomethingElse/?a=1", true},
        {L"https://example.com/photo?currentIndex=3", false},
        {L"file:///somewhere/index.html", false},
    };
    for (const Case& c : cases) {
        m_log.clear();
        EXPECT_EQ(Navigate(c.url), c.cancelled) << N(c.url);
        EXPECT_TRUE(TakeLoaderCalls().empty()) << N(c.url);
        EXPECT_TRUE(m_views->captions.empty()) << N(c.url);
        EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(),
                                [](const std::string& line) { return line.rfind("CallJava", 0) == 0; }),
                  0)
            << N(c.url);
    }
    // Runs what was posted for later, so that an action put off rather than run at once would show
    // up in the list.
    m_callbacks->Pump();
    EXPECT_TRUE(m_actions->texts.empty()) << "this page runs no action links";
    bool has = true;
    EXPECT_EQ(m_page->HasShowingPhotoItem(has), QXResult::Ok);
    EXPECT_FALSE(has);

    // A report from a page that is not the program's own is not taken.
    Platform()->locationURL = L"https://example.com/";
    // Still cancelled, since it is a program link, but the number is ignored because of where the
    // browser stands.
    EXPECT_TRUE(Navigate(prefix + L"3"));
    EXPECT_TRUE(TakeLoaderCalls().empty());
}

TEST_F(PhotoSliderViewTest, ToolbarsStepStartTheSlideshowOfThisAlbumAndOpenTheMenu) {
    // The toolbars depend on the constructor's values alone, so the page is not created. The album
    // id holds a "|", the sign that separates the action's arguments, and has to come out as %7C
    // or it would be read as one more argument.
    m_page = std::make_shared<QXPhotoSliderView>(L"Folder", L"me", L"/a|b", 0);
    struct Case {
        int index;
        std::vector<std::wstring> texts;
    };
    const Case cases[] = {
        {0, {L"NoAction"}},
        {1, {L"PhotoSliderPrevious", L"StartPhotoSlideshow(Folder|me|/a%7Cb)", L"PhotoSliderNext"}},
        {2, {L"ShowMenu(templates/Glimmerbox/views/PhotoSlider/menu.xml)"}},
        {5, {}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<IQXToolbar> toolbar;
        ASSERT_EQ(m_page->GetToolbar(c.index, toolbar), QXResult::Ok);
        // An index without a toolbar, such as 5, gives an empty toolbar and not a null pointer.
        ASSERT_TRUE(toolbar);
        int count = -1;
        ASSERT_EQ(toolbar->GetCount(count), QXResult::Ok);
        std::vector<std::wstring> texts(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(toolbar->GetItem(i, texts[static_cast<std::size_t>(i)]), QXResult::Ok);
        EXPECT_EQ(texts, c.texts) << c.index;
    }
    // This page was never created, so it is dropped here before TearDown would call Destroy on it.
    m_page.reset();
}

TEST_F(PhotoSliderViewTest, CaptionKeepsClearOfTheBarsOnlyInFullScreenWithBarsShown) {
    Open(0);
    struct Case {
        bool fullScreen;
        bool barsShown;
        const wchar_t* script;
    };
    const Case cases[] = {
        {true, true, L"addPaddingForCaption('48px');"},
        {true, false, L"addPaddingForCaption('0px');"},
        {false, true, L"addPaddingForCaption('0px');"},
    };
    for (const Case& c : cases) {
        m_client->fullScreen = c.fullScreen;
        m_bars->visible = c.barsShown;
        EXPECT_EQ(m_page->OnFullScreenChanged(c.fullScreen), QXResult::Ok);
        EXPECT_EQ(m_page->OnToolbarVisibilityChanged(c.barsShown), QXResult::Ok);
        // Each of the two events sends the padding by itself, hence the same script twice. In full
        // screen with bars shown it is bar 1's height, 48; in a window it is 0 even with the bars
        // shown.
        EXPECT_EQ(Scripts(), (std::vector<std::wstring>{c.script, c.script}));
        Scripts().clear();
    }
}

TEST_F(PhotoSliderViewTest, CaptionSettingReachesThePageOnlyOnceTheSliderRuns) {
    Open(0);
    // The activation is accepted, but the slider has not started, so nothing is sent; the setting
    // goes out with the start.
    EXPECT_EQ(m_page->OnViewActivated(m_page), QXResult::Ok);
    EXPECT_TRUE(Scripts().empty());
    EXPECT_EQ(m_page->OnViewActivated(nullptr), QXResult::NullArgument);
    Photo(0).CacheContent();
    ASSERT_EQ(m_page->OnItemPreviewLoaded(0, m_loader), QXResult::Ok);
    Scripts().clear();
    EXPECT_EQ(m_page->OnViewActivated(m_page), QXResult::Ok);
    EXPECT_EQ(Scripts(),
              (std::vector<std::wstring>{L"if(typeof showCaption == 'function'){ showCaption(false);}"}));
    Scripts().clear();
    // Views hear of each other's activation through the shared event service, so the page must
    // compare the view it is given with itself.
    auto other = std::make_shared<QXPhotoSliderView>(L"Folder", L"me", L"/album", 0);
    EXPECT_EQ(m_page->OnViewActivated(other), QXResult::Ok);
    EXPECT_TRUE(Scripts().empty()) << "another view's activation";
}

TEST_F(PhotoSliderViewTest, OpensTheWebPageOfThePhotoShown) {
    std::vector<std::wstring> opened;
    std::vector<std::wstring> messages;
    bool opens = true;
    // Replaces the program-wide hand-off and keeps the one before it. The lambdas refer to this
    // test's local variables, so the old hand-off must be back before those go out of scope.
    QXDesktopHandOff previous =
        SetDesktopHandOff({[&](const std::wstring& url) {
                               opened.push_back(url);
                               return opens;
                           },
                           [&](const std::wstring& text) { messages.push_back(text); }});
    Open(0, 3);
    ASSERT_EQ(Photo(1).SetLinkUrl(L"https://photos.example/1"), QXResult::Ok);
    bool can = true;
    // No report has come yet, so the current index is its initial 0 and photo 0 is the one asked
    // about.
    EXPECT_EQ(m_page->CanOpenOriginal(can), QXResult::Ok);
    EXPECT_FALSE(can) << "photo 0 has no web page";
    EXPECT_EQ(m_page->OpenOriginal(), QXResult::False);
    EXPECT_TRUE(Navigate(std::wstring(kSliderIndexEventPrefix) + L"1"));
    EXPECT_EQ(m_page->CanOpenOriginal(can), QXResult::Ok);
    EXPECT_TRUE(can);
    EXPECT_EQ(m_page->OpenOriginal(), QXResult::Ok);
    // One entry only: the refused OpenOriginal for photo 0 handed nothing to the desktop.
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"https://photos.example/1"}));
    EXPECT_TRUE(messages.empty());
    // A local photo with no program registered for its kind: the user is told.
    opens = false;
    // The link exists but the hand-off reports failure, which gives the same False as a missing
    // link and, unlike that case, a message.
    EXPECT_EQ(m_page->OpenOriginal(), QXResult::False);
    EXPECT_EQ(messages, std::vector<std::wstring>{GetLocalizedString(L"string.QXDesktopHandOff.000000")});
    (void)SetDesktopHandOff(previous);
}

} // namespace
