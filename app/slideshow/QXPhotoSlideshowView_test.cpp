#include "app/slideshow/QXPhotoSlideshowView.h"

#include "app/album/testing/QXAlbumLoaderFakes.h"

#include "app/slideshow/QXSleepPreventerMaker.h"
#include "app/slideshow/testing/FakeAlbumLoader.h"
#include "app/slideshow/testing/LoopViewTesting.h"
#include "app/slideshow/testing/SlideshowFakes.h"
#include "app/slideshow/testing/SlideshowViewStack.h"
#include "app/slideshow/testing/ViewStackFakes.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUiThread.h"
#include "framework/view/IQXToolbar.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXViewService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using namespace slideshowtest;

namespace {

class CountingThread final : public IQXThread {
public:
    QXResult Run(void*, std::uintptr_t&) override { return QXResult::Ok; }
    QXResult OnRunEnd(std::uintptr_t) override { return QXResult::Ok; }
    QXResult Pause() override {
        ++pauses;
        return QXResult::Ok;
    }
    QXResult Resume() override {
        ++resumes;
        return QXResult::Ok;
    }
    QXResult Stop() override {
        ++stops;
        return QXResult::Ok;
    }
    int pauses = 0, resumes = 0, stops = 0;
};

class Motion final : public IQXMotionEvent {
public:
    Motion(int action, int button) : m_action(action), m_button(button) {}
    QXResult GetPosition(QXPoint&) override { return QXResult::Ok; }
    QXResult GetAction(int& action) override {
        action = m_action;
        return QXResult::Ok;
    }
    QXResult GetButton(int& button) override {
        if (m_button == 0)
            return QXResult::NotImplemented; // a motion without a button
        button = m_button;
        return QXResult::Ok;
    }

private:
    int m_action, m_button;
};

// A slideshow view over the fake loader of account "Folder" / "me", album
// "album", shown by a real view service above a plain root page.
class PhotoSlideshowViewTest : public ::testing::Test {
protected:
    explicit PhotoSlideshowViewTest(bool noSleep = false) : world(false, noSleep) {}

    void SetUp() override {
        SetUiThreadToCurrent();
        auto& manager = GetServiceManager();
        photos = MakeOneAccountPhotoService(loader);
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(photos), QXResult::Ok);
        auto transition = std::make_shared<ScriptedTransition>(L"A", 40, 40);
        world.transitions->all.push_back(transition);
        world.transitions->current = L"A";
        StackSlideshowViews(views, [this] {
            view = std::make_shared<QXPhotoSlideshowView>(L"Folder", L"me", L"album", start,
                                                          std::make_shared<SteppingClock>());
            view->SetViewSize(QXSize{8, 6});
            return view;
        });
    }
    void TearDown() override {
        Close();
        SetSleepPreventerMaker({});
    }
    // Back to the root page: the slideshow is destroyed and its frame thread
    // ends (it may be waiting for an index change to be pumped).
    void Close() {
        if (view && !destroyed) {
            EXPECT_EQ(views->ReturnRootView(), QXResult::Ok);
            EXPECT_TRUE(
                world.messages->PumpUntil([&] { return canvas.made && canvas.made->destroyed.load(); }));
        }
        view.reset();
        destroyed = false;
    }
    // A new slideshow over a new loader.
    void Reopen(std::int32_t startIndex) {
        Close();
        loader = std::make_shared<FakeAlbumLoader>();
        photos->account->SetAlbumLoader(L"album", loader);
        Open(startIndex);
    }

    void Open(std::int32_t startIndex) {
        start = startIndex;
        ASSERT_EQ(views->ShowView(L"PhotoSlideshow", L""), QXResult::Ok);
        ASSERT_TRUE(view);
    }
    // Lists `count` photos whose colours tell them apart.
    void List(int count) {
        loader->AddItems(count, [this](int i) {
            return world.WritePhoto("t" + std::to_string(i) + ".png", 10 + 20 * (i % 12));
        });
    }
    void Preview(std::initializer_list<int> indexes) {
        for (int i : indexes)
            loader->Preview(i);
    }
    // Pumps until the loop has moved through `count` index changes.
    bool PumpUntilIndexChanges(std::size_t count) {
        return world.messages->PumpUntil([&] { return contentsAsked() >= count; });
    }
    std::size_t contentsAsked() {
        for (auto& call : loader->Take())
            if (call.rfind("contents", 0) == 0)
                contents.push_back(call);
        return contents.size();
    }
    std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& call : loader->calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    SlideshowWorld world;
    FakePlatformCanvas canvas;
    std::shared_ptr<FakeAlbumLoader> loader = std::make_shared<FakeAlbumLoader>();
    std::shared_ptr<QXOneAccountPhotoService> photos;
    std::shared_ptr<QXViewService> views;
    std::shared_ptr<QXPhotoSlideshowView> view;
    std::int32_t start = 0;
    bool destroyed = false;
    std::vector<std::string> contents;
};

TEST_F(PhotoSlideshowViewTest, OpensOnTheAlbumLoaderAndAnswersAsASlideshow) {
    Open(0);
    EXPECT_EQ(loader->Take(), (std::vector<std::string>{"handler", "load"}));
    std::wstring name;
    ASSERT_EQ(view->GetViewString(name), QXResult::Ok);
    EXPECT_EQ(name, L"PhotoSlideshow(Folder)");
    bool bars = true;
    EXPECT_EQ(view->Activate(bars), QXResult::Ok);
    EXPECT_FALSE(bars);
    for (int section : {0, 1, 2}) {
        std::shared_ptr<IQXToolbar> toolbar;
        ASSERT_EQ(view->GetToolbar(section, toolbar), QXResult::Ok);
        ASSERT_EQ(toolbar != nullptr, section == 1) << section;
        if (toolbar) {
            std::wstring text;
            ASSERT_EQ(toolbar->GetItem(0, text), QXResult::Ok);
            EXPECT_EQ(text, L"StopPhotoSlideshow(Folder|me|album)");
        }
    }
    // Each listener list holds the view once.
    for (const char* type :
         {EQXView::kInterfaceName, EQXApplication::kInterfaceName, EQXApplicationClient::kInterfaceName,
          EQXToolbar::kInterfaceName, EQXApplicationMotion::kInterfaceName}) {
        QXListenerList listeners;
        ASSERT_EQ(world.events->GetListeners(type, listeners), QXResult::Ok);
        EXPECT_EQ(std::count_if(listeners.begin(), listeners.end(),
                                [&](const auto& l) { return dynamic_cast<QXPhotoSlideshowView*>(l.get()); }),
                  1)
            << type;
    }
}

// The stop button's action text names the album exactly, whatever its id
// holds: the action splits at every '|' and decodes each field.
TEST(PhotoSlideshowViewToolbar, TheStopButtonNamesTheAlbumWhateverItsIdHolds) {
    struct Case {
        const wchar_t* albumId;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"album", L"StopPhotoSlideshow(Folder|me|album)"},
        {L"/Trips|2020", L"StopPhotoSlideshow(Folder|me|/Trips%7C2020)"},
        {L"/a%7Cb", L"StopPhotoSlideshow(Folder|me|/a%257Cb)"},
        {L"", L"StopPhotoSlideshow(Folder|me|)"},
    };
    for (const Case& c : cases) {
        auto view = std::make_shared<QXPhotoSlideshowView>(L"Folder", L"me", c.albumId, 0);
        std::shared_ptr<IQXToolbar> toolbar;
        ASSERT_EQ(view->GetToolbar(1, toolbar), QXResult::Ok);
        ASSERT_TRUE(toolbar);
        std::wstring text;
        ASSERT_EQ(toolbar->GetItem(0, text), QXResult::Ok);
        EXPECT_EQ(text, c.text);
        const std::wstring arguments = text.substr(text.find(L'(') + 1, text.size() - text.find(L'(') - 2);
        EXPECT_EQ(SplitActionFields(arguments), (std::vector<std::wstring>{L"Folder", L"me", c.albumId}));
    }
}

TEST_F(PhotoSlideshowViewTest, WaitsForTheStartPhotoAndTheNextThenPlaysAndAsksForPictures) {
    Open(2);
    List(5);
    EXPECT_EQ(Calls("thumbnails"), std::vector<std::string>{"thumbnails 0+5 from 2 pause 1000"});
    Preview({0, 2, 4});
    EXPECT_FALSE(view->IsStarted());
    std::uint32_t shown = 99;
    ASSERT_EQ(view->GetShowingPhotoItemIndex(shown), QXResult::Ok);
    EXPECT_EQ(shown, 2u); // the chosen photo until playback starts
    Preview({3});
    EXPECT_TRUE(view->IsStarted());
    ASSERT_TRUE(PumpUntilIndexChanges(3));
    // The start photo first, then on; pictures of each and the 3 after it.
    EXPECT_EQ(contents[0], "contents 2 r3");
    EXPECT_EQ(contents[1], "contents 3 r3");
    EXPECT_EQ(contents[2], "contents 4 r3");
    EXPECT_GT(canvas.made->invalidations.load(), 0);
    auto graphics = std::make_shared<RecordingGraphics>(8, 6);
    EXPECT_TRUE(world.messages->PumpUntil([&] {
        (void)view->OnDraw(graphics); // Ok with or without a frame
        return !graphics->drawn.empty();
    }));
}

// A picture that reaches the photo cache while its slide is shown from the
// thumbnail is the slide from the next reload on.
TEST_F(PhotoSlideshowViewTest, APictureThatArrivesReplacesTheThumbnailAtTheNextReload) {
    Open(0);
    List(2);
    Preview({0, 1});
    ASSERT_TRUE(view->IsStarted());
    auto graphics = std::make_shared<RecordingGraphics>(8, 6);
    const auto redDrawn = [&] {
        (void)view->OnDraw(graphics); // Ok with or without a frame
        return graphics->drawn.empty() ? -1 : int(graphics->drawn.back()->m_image.at<cv::Vec4b>(3, 4)[0]);
    };
    EXPECT_TRUE(world.messages->PumpUntil([&] { return redDrawn() == 10; })); // photo 0's thumbnail
    loader->items[0]->content = world.WritePhoto("picture0.png", 250);
    EXPECT_EQ(view->OnItemContentLoaded(0, loader), QXResult::Ok);
    EXPECT_EQ(view->OnItemContentLoaded(1, loader), QXResult::False); // not cached yet
    ASSERT_EQ(view->OnClientLayoutChanged(), QXResult::Ok);
    EXPECT_TRUE(world.messages->PumpUntil([&] { return redDrawn() == 250; }));
}

// A new window size, a turned display: the view reads its size again and
// the slide images are made again at that size.
TEST_F(PhotoSlideshowViewTest, AResizeOrATurnedDisplayMakesTheSlideImagesAgain) {
    const std::function<QXResult(QXPhotoSlideshowView&)> events[] = {
        [](QXPhotoSlideshowView& v) { return v.OnApplicationResized(); },
        [](QXPhotoSlideshowView& v) { return v.OnDisplayOrientationChanged(QXDisplayOrientation::Portrait); },
        [](QXPhotoSlideshowView& v) { return v.OnClientLayoutChanged(); },
    };
    for (std::size_t i = 0; i < std::size(events); ++i) {
        SCOPED_TRACE(i);
        Reopen(0); // idle: nothing clears the flag
        world.client->viewSize = QXSize{16, 12};
        ASSERT_FALSE(view->Loop().IsReloadSet());
        EXPECT_EQ(events[i](*view), QXResult::Ok);
        EXPECT_TRUE(view->Loop().IsReloadSet());
        // The resize itself comes with a layout change; a turned display
        // reads the size at once.
        const QXSize size = view->GetViewSize();
        EXPECT_EQ(size.width == 16 && size.height == 12, i != 0);
    }
}

TEST_F(PhotoSlideshowViewTest, ThePhotoAfterTheLastIsTheFirstAndAOnePhotoAlbumShowsItsPhoto) {
    struct Case {
        int listed, startAt;
        std::vector<int> previews;
        bool starts;
    };
    const Case cases[] = {
        {5, 4, {4}, false},   // the first photo is not there yet
        {5, 4, {4, 0}, true}, // last photo, then the first
        {1, 0, {0}, true},    // one photo: it is also the next one
        {5, 9, {0}, false},   // past the end: plays from the first photo
        {5, 9, {0, 1}, true},
    };
    for (const Case& c : cases) {
        Reopen(c.startAt);
        List(c.listed);
        for (int i : c.previews)
            Preview({i});
        EXPECT_EQ(view->IsStarted(), c.starts) << c.listed << " from " << c.startAt;
    }
}

TEST_F(PhotoSlideshowViewTest, AStartPastTheListedPhotosWaitsForMorePagesThenFallsBackToTheFirst) {
    Open(7);
    loader->hasNext = true;
    List(5);
    Preview({0, 1});
    EXPECT_FALSE(view->IsStarted());
    EXPECT_EQ(Calls("next").size(), 1u); // the photo after the start is not listed yet
    loader->hasNext = false;
    List(1);
    Preview({5});
    EXPECT_TRUE(view->IsStarted());
    EXPECT_EQ(view->GetStartIndex(), 0);
}

TEST_F(PhotoSlideshowViewTest, AnIndexWithinFiveOfTheListedEndAsksForTheNextPage) {
    Open(0);
    List(20);
    loader->Take();
    for (const auto& [index, more, next] : {std::tuple{15, true, true},
                                            {14, true, false},
                                            {19, true, true},
                                            {15, false, false},
                                            {0, true, false}}) {
        loader->hasNext = more;
        ASSERT_EQ(view->OnChangePhotoSlideshowIndex(index), QXResult::Ok);
        const auto calls = loader->Take();
        EXPECT_EQ(calls.front(), "contents " + std::to_string(index) + " r3");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "next"), next ? 1 : 0) << index << " " << more;
    }
    loader->items.resize(1); // a single photo asks for nothing
    ASSERT_EQ(view->OnChangePhotoSlideshowIndex(0), QXResult::Ok);
    EXPECT_TRUE(loader->Take().empty());
}

TEST_F(PhotoSlideshowViewTest, HidingPausesTheLoaderThreadsAndTheLoopAndShowingResumesThem) {
    Open(0);
    auto thread = std::make_shared<CountingThread>();
    ASSERT_EQ(view->OnLoaderThreadStarted(thread), QXResult::Ok);
    ASSERT_EQ(views->ShowView(L"Plain", L""), QXResult::Ok); // on top: the slideshow is hidden
    EXPECT_EQ(thread->pauses, 1);
    EXPECT_TRUE(view->Loop().IsPaused());
    ASSERT_EQ(views->PreviousView(), QXResult::Ok);
    EXPECT_EQ(thread->resumes, 1);
    EXPECT_FALSE(view->Loop().IsPaused());
    // Suspension pauses only the frames, and only of the active view.
    ASSERT_EQ(view->OnApplicationSuspended(true), QXResult::Ok);
    EXPECT_TRUE(view->Loop().IsPaused());
    ASSERT_EQ(view->OnApplicationSuspended(false), QXResult::Ok);
    EXPECT_FALSE(view->Loop().IsPaused());
    EXPECT_EQ(thread->pauses, 1);
}

TEST_F(PhotoSlideshowViewTest, DestroyedWhileLoadingItStopsItsThreadsAndIgnoresLateResults) {
    Open(1);
    auto thread = std::make_shared<CountingThread>();
    ASSERT_EQ(view->OnLoaderThreadStarted(thread), QXResult::Ok);
    List(3);
    Preview({1});
    auto keep = view;
    ASSERT_EQ(views->ReturnRootView(), QXResult::Ok);
    destroyed = true;
    EXPECT_GE(thread->stops, 1);
    EXPECT_EQ(Calls("unhandler").size(), 1u);
    // Results that were on their way reach a destroyed view: ignored.
    EXPECT_EQ(keep->OnItemsAdded(3, 2, loader), QXResult::Ok);
    EXPECT_EQ(keep->OnItemPreviewLoaded(2, loader), QXResult::Ok);
    EXPECT_EQ(keep->OnItemContentLoaded(2, loader), QXResult::Ok);
    EXPECT_FALSE(keep->IsStarted());
    EXPECT_TRUE(world.messages->PumpUntil([&] { return canvas.made->destroyed.load(); }));
}

TEST_F(PhotoSlideshowViewTest, TheCaptionOffsetComesFromTheBarServiceAndIsZeroWithoutIt) {
    Open(0);
    ASSERT_EQ(view->OnToolbarVisibilityChanged(true), QXResult::Ok);
    EXPECT_EQ(view->Loop().GetCaptionOffset(), 0); // no bar service
    world.AddBars();
    world.client->fullScreen = true;
    ASSERT_EQ(view->OnToolbarVisibilityChanged(true), QXResult::Ok);
    EXPECT_EQ(view->Loop().GetCaptionOffset(), ScaleForDPI(48));
    world.bars->visible = false;
    ASSERT_EQ(view->OnFullScreenChanged(true), QXResult::Ok);
    EXPECT_EQ(view->Loop().GetCaptionOffset(), 0);
    EXPECT_EQ(world.messages->GetDelays(), std::vector<int>{300}); // the size is read again later
}

TEST_F(PhotoSlideshowViewTest, ALeftClickInFullScreenTurnsTheBarsOver) {
    Open(0);
    world.AddBars();
    bool handled = false;
    struct Case {
        bool fullScreen;
        int action, button;
        bool toggles;
    };
    for (const Case& c : {Case{true, 1, 1, true}, Case{true, 1, 0, true}, Case{true, 1, 2, false},
                          Case{true, 0, 1, false}, Case{false, 1, 1, false}}) {
        world.client->fullScreen = c.fullScreen;
        const bool before = world.bars->visible;
        ASSERT_EQ(view->OnMotion(std::make_shared<Motion>(c.action, c.button), handled), QXResult::Ok);
        EXPECT_EQ(world.bars->visible != before, c.toggles) << c.action << " " << c.button;
    }
}

// Only the start of the worker is looked at here: the learning itself runs
// the image library's thread pool (tested with the dots, outside the
// ThreadSanitizer run, whose reports about that pool are the library's).
TEST_F(PhotoSlideshowViewTest, TheHalftoneStampsAreLearntOnAWorkerWhenTheFilterMayBeUsed) {
    auto threads = std::make_shared<QXHeldThreadService>();
    ASSERT_EQ(GetServiceManager().RegisterService<IQXThreadService>(threads), QXResult::Ok);
    for (const auto& [filter, warms] : {std::pair{L"", true}, {L"ColorHalftone", true}, {L"Normal", false}}) {
        world.filters->current = filter;
        threads->held.clear();
        Reopen(0);
        ASSERT_EQ(threads->held.size(), warms ? 1u : 0u) << std::wstring(filter).size();
    }
}

// With the preference "keep awake" on or off.
class PhotoSlideshowViewSleepTest : public PhotoSlideshowViewTest {
protected:
    explicit PhotoSlideshowViewSleepTest(bool noSleep) : PhotoSlideshowViewTest(noSleep) {}

    // Shows the slideshow, covers it with another view, shows it again and
    // closes it: while it is shown, `keepers` keep the display awake (one
    // with keep-awake on, none with it off), and none after each step away.
    void ExpectKeptAwakeWhileShown(int keepers) {
        auto alive = std::make_shared<std::atomic<int>>(0);
        struct Keeper final : IQXObject {
            explicit Keeper(std::shared_ptr<std::atomic<int>> count) : m_count(std::move(count)) {
                ++*m_count;
            }
            ~Keeper() override { --*m_count; }
            std::shared_ptr<std::atomic<int>> m_count;
        };
        SetSleepPreventerMaker([alive] { return std::make_shared<Keeper>(alive); });
        Open(0);
        EXPECT_EQ(alive->load(), keepers);
        ASSERT_EQ(views->ShowView(L"Plain", L""), QXResult::Ok);
        EXPECT_EQ(alive->load(), 0);
        ASSERT_EQ(views->PreviousView(), QXResult::Ok);
        EXPECT_EQ(alive->load(), keepers);
        ASSERT_EQ(views->ReturnRootView(), QXResult::Ok);
        EXPECT_EQ(alive->load(), 0);
        destroyed = true;
        EXPECT_TRUE(world.messages->PumpUntil([&] { return canvas.made->destroyed.load(); }));
    }
};

class PhotoSlideshowViewKeepAwakeTest : public PhotoSlideshowViewSleepTest {
protected:
    PhotoSlideshowViewKeepAwakeTest() : PhotoSlideshowViewSleepTest(true) {}
};

TEST_F(PhotoSlideshowViewKeepAwakeTest, TheDisplayIsKeptAwakeWhileTheSlideshowIsShown) {
    ExpectKeptAwakeWhileShown(1);
}

class PhotoSlideshowViewAllowSleepTest : public PhotoSlideshowViewSleepTest {
protected:
    PhotoSlideshowViewAllowSleepTest() : PhotoSlideshowViewSleepTest(false) {}
};

TEST_F(PhotoSlideshowViewAllowSleepTest, WithKeepAwakeOffTheDisplayIsLeftToSleep) {
    ExpectKeptAwakeWhileShown(0);
}

} // namespace
