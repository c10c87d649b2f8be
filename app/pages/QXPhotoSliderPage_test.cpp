// The photo slider in a real web view: a folder of generated photos linked
// as an account, the page stepped by click, key and swipe, and the
// slideshow started from the photo shown and stopped back on it, first a
// stand-in, then the real one on its canvas.

#include "app/pages/QXApplicationActions.h"
#include "app/pages/QXPhotoSliderView.h"
#include "app/pages/QXViewArguments.h"
#include "app/pages/testing/PageTesting.h"
#include "app/pages/testing/QXSliderFakes.h"
#include "app/slideshow/QXPhotoSlideshowFilterService.h"
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"
#include "app/slideshow/QXPhotoSlideshowView.h"
#include "app/slideshow/QXPlatformCanvasView.h"
#include "app/slideshow/QXSleepPreventerMaker.h"
#include "app/slideshow/win/LQXMFCSleepPreventer.h"
#include "app/slideshow/win/QXWinMFCCanvasView.h"
#include "app/slideshow/win/testing/FakeDesktopBus.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/view/QXPageEscaping.h"
#include "platform/testing/WebTesting.h"

#include "app/album/IQXShowingPhotoItem.h"
#include "app/album/LQXExif.h"
#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoAlbumPreferenceKeys.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPhotosFolder.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXDateTime.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <iterator>

#include <fstream>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using viewtest::N;
namespace fs = std::filesystem;

constexpr int kPhotoCount = 6;

class PhotosDirectory final : public IQXDirectory {
public:
    explicit PhotosDirectory(std::string root) : m_root(std::move(root)) {}
    QXResult GetCount(int& count) override {
        count = 1;
        return QXResult::Ok;
    }
    QXResult GetEntry(int, std::wstring& name, LQXPath& path) override {
        name = kQXDirPhotos;
        path = LQXPath(ToWide(m_root));
        return QXResult::Ok;
    }

private:
    std::string m_root;
};

// A page that shows nothing, or a slideshow that shows the photo it was
// opened on and nothing else.
class StandInSlideshow final : public IQXView, public IQXShowingPhotoItem {
public:
    explicit StandInSlideshow(std::uint32_t index) : m_index(index) {}
    QXResult Create(const std::wstring&, QXViewCompletion completion) override {
        if (completion)
            (void)completion(m_self.lock(), QXResult::Ok); // the view service's business
        return QXResult::Ok;
    }
    QXResult Destroy(QXViewCompletion) override { return QXResult::Ok; }
    QXResult GetViewString(std::wstring& name) override {
        name = L"PhotoSlideshow";
        return QXResult::Ok;
    }
    QXResult Activate(bool& bars) override {
        bars = false;
        return QXResult::Ok;
    }
    QXResult Show() override { return QXResult::Ok; }
    QXResult Hide() override { return QXResult::Ok; }
    QXResult Deactivate() override { return QXResult::Ok; }
    QXResult GetToolbar(int, std::shared_ptr<IQXToolbar>&) override { return QXResult::Ok; }
    QXResult Touch() override { return QXResult::Ok; }
    QXResult HasShowingPhotoItem(bool& has) override {
        has = true;
        return QXResult::Ok;
    }
    QXResult GetShowingPhotoItemIndex(std::uint32_t& index) override {
        index = m_index;
        return QXResult::Ok;
    }
    std::weak_ptr<StandInSlideshow> m_self;

private:
    std::uint32_t m_index;
};

// Makes stand-ins under `name`, at the index of a fourth field.
class StandInBuilder final : public IQXViewBuilder {
public:
    explicit StandInBuilder(std::wstring name) : m_name(std::move(name)) {}
    QXResult GetName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) override {
        std::vector<std::wstring> fields = SplitActionFields(parameters);
        auto index = fields.size() == 4 ? static_cast<std::uint32_t>(std::stoul(fields[3])) : 0u;
        if (real && fields.size() == 4) {
            opened.push_back(parameters);
            view = std::make_shared<QXPhotoSlideshowView>(fields[0], fields[1], fields[2],
                                                          static_cast<std::int32_t>(index));
            return QXResult::Ok;
        }
        auto made = std::make_shared<StandInSlideshow>(index);
        made->m_self = made;
        opened.push_back(parameters);
        view = made;
        return QXResult::Ok;
    }
    std::vector<std::wstring> opened;
    // Makes the real slideshow on its canvas instead.
    bool real = false;

private:
    std::wstring m_name;
};

class CaptionListener final : public EQXApplicationCaption {
public:
    QXResult OnCaptionChanged(const std::wstring& caption) override {
        captions.push_back(caption);
        return QXResult::Ok;
    }
    std::vector<std::wstring> captions;
};

class PhotoSliderPageTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        m_root = user.String() + "/pictures";
        fs::create_directories(m_root + "/Trip");
        // Photos of one colour each, light to dark, with their number.
        for (int i = 0; i < kPhotoCount; ++i) {
            cv::Mat photo(480, 640, CV_8UC3, cv::Scalar(40 * i, 200 - 30 * i, 60 + 30 * i));
            cv::putText(photo, std::to_string(i), {260, 300}, cv::FONT_HERSHEY_SIMPLEX, 6, {255, 255, 255},
                        12);
            ASSERT_TRUE(cv::imwrite(m_root + "/Trip/photo" + std::to_string(i) + ".jpg", photo));
        }
        auto& manager = GetServiceManager();
        std::shared_ptr<IQXDirectoryService> directories;
        ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
        ASSERT_EQ(directories->AddDirectory(std::make_shared<PhotosDirectory>(user.String() + "/photos")),
                  QXResult::Ok);
        auto threads = std::make_shared<QXThreadService>();
        ASSERT_EQ(threads->Initialize(), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXThreadService>(threads), QXResult::Ok);
        m_account->SetPhotoSite(std::make_shared<QXTestPhotoSite>(
            L"Folder", [] { return std::make_shared<QXPhotoAlbumDataLoaderFolder>(); }));
        (void)m_account->SetData(L"RootFolder", ToWide(m_root)); // a plain field
        m_account->SetAlbumLoader(L"/Trip",
                                  std::make_shared<QXPhotoAlbumLoader>(m_account, L"/Trip", nullptr));
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(std::make_shared<QXOneAccountPhotoService>(
                      m_account, L"Folder", QXResult::NotImplemented)),
                  QXResult::Ok);
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<slidertest::SliderBuilder>()),
                  QXResult::Ok);
        ASSERT_EQ(world->views->RegisterViewBuilder(m_slideshows), QXResult::Ok);
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<StandInBuilder>(L"Home")), QXResult::Ok);
        ASSERT_EQ(AddAction(std::make_shared<QXActionShowView>()), QXResult::Ok);
        ASSERT_EQ(AddAction(std::make_shared<QXActionReplaceActiveView>()), QXResult::Ok);
        ASSERT_EQ(RegisterApplicationActions(), QXResult::Ok);
        ASSERT_EQ(AddEventListener<EQXApplicationCaption>(m_captions), QXResult::Ok);
    }
    void TearDown() override {
        m_slider.reset();
        // Every loader thread ends before the services go.
        (void)world->views->ReturnRootView(); // the test's views; nothing left to check
        PageFixture::TearDown();
    }

    // The slider on top of the stack, once its page has shown photo `index`.
    std::shared_ptr<QXPhotoSliderView> SliderShowing(std::uint32_t index) {
        std::shared_ptr<QXPhotoSliderView> slider;
        EXPECT_TRUE(RunUntil(
            [&] {
                std::shared_ptr<IQXView> view;
                slider = world->views->GetActiveView(view) == QXResult::Ok
                             ? std::dynamic_pointer_cast<QXPhotoSliderView>(view)
                             : nullptr;
                bool shown = false;
                std::uint32_t at = 0;
                return slider && slider->HasShowingPhotoItem(shown) == QXResult::Ok && shown &&
                       slider->GetShowingPhotoItemIndex(at) == QXResult::Ok && at == index;
            },
            60s))
            << "photo " << index;
        return slider;
    }

    // The picture in the page's front slide: its file name and whether it
    // has loaded.
    std::wstring FrontPicture(IQXBrowser& page) {
        return Evaluate(page,
                        L"(function(){var s=[...document.querySelectorAll('.slide')].find(function(e){"
                        L"return e.style.transform==='translateX(0%)';});var i=s&&s.querySelector('img');"
                        L"return "
                        L"i&&i.complete&&i.naturalWidth>0?decodeURIComponent(i.src.split('?')[0].split('/"
                        L"').pop()):'';})()");
    }

    bool WaitForFront(IQXBrowser& page, const std::wstring& name) {
        return RunUntil([&] { return FrontPicture(page) == name; }, 60s);
    }

    // The photo at `index` of the album as the loader ordered it.
    std::shared_ptr<IQXPhotoItem> PhotoAt(std::uint32_t index) {
        std::shared_ptr<IQXPhotoAlbumLoader> loader;
        std::shared_ptr<IQXPhotoItem> item;
        EXPECT_EQ(m_account->GetAlbumLoader(L"/Trip", loader), QXResult::Ok);
        EXPECT_EQ(loader->GetItem(index, item), QXResult::Ok);
        return item;
    }
    // Its file name, which the page shows whole: a local photo's picture is
    // the file itself.
    std::wstring FileAt(std::uint32_t index) {
        std::wstring title;
        auto item = PhotoAt(index);
        EXPECT_TRUE(item && item->GetTitle(title) == QXResult::Ok);
        return title;
    }
    // The page shows photo `index`, and the program knows.
    void ExpectShowing(IQXBrowser& page, std::uint32_t index) {
        ASSERT_TRUE(SliderShowing(index));
        EXPECT_TRUE(WaitForFront(page, FileAt(index))) << N(FrontPicture(page)) << " at " << index;
        ASSERT_FALSE(m_captions->captions.empty());
        EXPECT_EQ(m_captions->captions.back(), FormatSliderCaption(*PhotoAt(index)));
    }

    std::string m_root;
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
    std::shared_ptr<StandInBuilder> m_slideshows = std::make_shared<StandInBuilder>(L"PhotoSlideshow");
    std::shared_ptr<CaptionListener> m_captions = std::make_shared<CaptionListener>();
    std::shared_ptr<QXPhotoSliderView> m_slider;
};

TEST_F(PhotoSliderPageTest, OpensOnTheChosenPhotoStepsByClickKeyAndSwipeAndComesBackFromTheSlideshow) {
    ASSERT_EQ(ExecuteAction(L"ShowView(Home)"), QXResult::Ok);
    ASSERT_EQ(ExecuteAction(L"ShowView(PhotoSlider|Folder|me|/Trip|2)"), QXResult::Ok);
    m_slider = SliderShowing(2);
    ASSERT_TRUE(m_slider);
    IQXBrowser& page = *m_slider;
    ExpectShowing(page, 2);
    EXPECT_EQ(Evaluate(page, L"document.getElementById('position').textContent"), L"3 / 6");
    // The program turns pictures by their orientation; the browser must not.
    EXPECT_EQ(Evaluate(page, L"getComputedStyle(document.querySelector('.slide img')).imageOrientation"),
              L"none");
    EXPECT_FALSE(SaveScreenshot("photo-slider").empty());

    // Click: the next photo, its picture fetched while photo 2 was shown.
    EXPECT_EQ(Evaluate(page, L"document.getElementById('next').click(), 1"), L"1");
    ExpectShowing(page, 3);

    // Key: back to photo 2.
    EXPECT_EQ(Evaluate(page,
                       L"document.dispatchEvent(new KeyboardEvent('keydown',{key:'ArrowLeft',bubbles:true})),"
                       L" 1"),
              L"1");
    ExpectShowing(page, 2);

    // Swipe to the left: forward again.
    EXPECT_EQ(
        Evaluate(page,
                 L"(function(){var s=document.getElementById('slider');"
                 L"s.dispatchEvent(new PointerEvent('pointerdown',{clientX:700,clientY:300,isPrimary:true,"
                 L"bubbles:true}));s.dispatchEvent(new PointerEvent('pointerup',{clientX:300,clientY:310,"
                 L"isPrimary:true,bubbles:true}));return 1;})()"),
        L"1");
    ExpectShowing(page, 3);

    // The program's own steps, as the toolbar runs them.
    bool enabled = false;
    std::shared_ptr<IQXAction> previous;
    std::shared_ptr<IQXActionService> actions;
    ASSERT_EQ(GetActionService(actions), QXResult::Ok);
    ASSERT_EQ(actions->FindAction(L"PhotoSliderPrevious", previous), QXResult::Ok);
    EXPECT_EQ(previous->IsEnabled(L"", enabled), QXResult::Ok);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(ExecuteAction(L"PhotoSliderNext"), QXResult::Ok);
    ExpectShowing(page, 4);

    // The slideshow starts on the photo shown and stops back on it.
    m_slider.reset();
    ASSERT_EQ(ExecuteAction(L"StartPhotoSlideshow(Folder|me|/Trip)"), QXResult::Ok);
    EXPECT_EQ(m_slideshows->opened, (std::vector<std::wstring>{L"Folder|me|/Trip|4"}));
    std::shared_ptr<IQXView> top;
    ASSERT_EQ(world->views->GetActiveView(top), QXResult::Ok);
    EXPECT_TRUE(std::dynamic_pointer_cast<StandInSlideshow>(top)) << "the slideshow took the slider's place";
    ASSERT_EQ(ExecuteAction(L"StopPhotoSlideshow(Folder|me|/Trip)"), QXResult::Ok);
    m_slider = SliderShowing(4);
    ASSERT_TRUE(m_slider);
    ExpectShowing(*m_slider, 4);
}

// The whole road in one window: the slider opened by its action text, the
// slideshow started from the photo shown by the program's own action text,
// at least three slides with Dissolve on the real canvas (the screen
// changes between slides) with the display kept awake through the desktop's
// ScreenSaver service on a private bus, then stopped back onto the slider at
// the photo the slideshow showed, the display let go.
TEST_F(PhotoSliderPageTest, SlideshowFromTheSliderPlaysKeepsTheDisplayAwakeAndStopsBackOnItsPhoto) {
    slideshowtest::PrivateDBus bus;
    slideshowtest::FakeDesktopServices desktop(bus, true, false);
    GDBusConnection* connection = bus.Connect();
    ASSERT_TRUE(connection);
    SetSleepPreventerMaker(
        [connection] { return std::make_shared<LQXMFCSleepPreventer>(connection, false); });
    InstallWinMFCCanvasView(frame);
    auto& manager = GetServiceManager();
    auto transitions = std::make_shared<QXPhotoSlideshowTransitionService>();
    auto filters = std::make_shared<QXPhotoSlideshowFilterService>();
    ASSERT_EQ(transitions->Initialize(), QXResult::Ok);
    ASSERT_EQ(filters->Initialize(), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXPhotoSlideshowTransitionService>(transitions), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXPhotoSlideshowFilterService>(filters), QXResult::Ok);
    ASSERT_EQ(SetPreferenceBoolean(L"glimmerBox.qxPhotoSlideshow.noSleep", true), QXResult::Ok);
    ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 1), QXResult::Ok);
    m_slideshows->real = true;

    ASSERT_EQ(ExecuteAction(L"SetPhotoSlideshowTransition(Dissolve)"), QXResult::Ok);
    ASSERT_EQ(ExecuteAction(L"ShowView(Home)"), QXResult::Ok);
    ASSERT_EQ(ExecuteAction(L"ShowView(PhotoSlider|Folder|me|/Trip|1)"), QXResult::Ok);
    m_slider = SliderShowing(1);
    ASSERT_TRUE(m_slider);
    ExpectShowing(*m_slider, 1);
    m_slider.reset();

    ASSERT_EQ(ExecuteAction(L"StartPhotoSlideshow(Folder|me|/Trip)"), QXResult::Ok);
    std::shared_ptr<IQXView> top;
    ASSERT_EQ(world->views->GetActiveView(top), QXResult::Ok);
    auto slideshow = std::dynamic_pointer_cast<QXPhotoSlideshowView>(top);
    ASSERT_TRUE(slideshow) << "the slideshow took the slider's place";
    EXPECT_EQ(slideshow->GetStartIndex(), 1);
    top.reset();

    // Until three photos have been shown: the screen, sampled inside the
    // photos and away from their numbers, takes the colour of each (and the blends of
    // Dissolve between them).
    GtkWidget* window = GTK_WIDGET(frame->Native());
    std::set<std::uint32_t> indices;
    std::vector<platform::testing::Rgb> colours;
    {
        platform::testing::ScreenLock screen;
        EXPECT_TRUE(RunUntil(
            [&] {
                std::uint32_t index = 0;
                if (slideshow->GetShowingPhotoItemIndex(index) == QXResult::Ok)
                    indices.insert(index);
                platform::testing::Rgb pixel{};
                if (platform::testing::ReadScreenPixel(window, 300, 200, pixel) &&
                    !platform::testing::Near(pixel, platform::testing::Rgb{}, 24) &&
                    std::none_of(colours.begin(), colours.end(),
                                 [&](const auto& seen) { return platform::testing::Near(seen, pixel, 24); }))
                    colours.push_back(pixel);
                return indices.size() >= 3 && colours.size() >= 3;
            },
            120s))
            << indices.size() << " photos, " << colours.size() << " colours ";
    }
    EXPECT_TRUE(slideshow->IsKeepingAwake());
    EXPECT_EQ(desktop.Calls(), (std::vector<std::string>{"Inhibit Glimmerbox Slideshow"}));
    EXPECT_FALSE(SaveScreenshot("photo-slideshow").empty());

    std::uint32_t shown = 0;
    ASSERT_EQ(slideshow->GetShowingPhotoItemIndex(shown), QXResult::Ok);
    slideshow.reset();
    ASSERT_EQ(ExecuteAction(L"StopPhotoSlideshow(Folder|me|/Trip)"), QXResult::Ok);
    m_slider = SliderShowing(shown);
    ASSERT_TRUE(m_slider);
    ExpectShowing(*m_slider, shown);
    EXPECT_TRUE(RunUntil([&] { return desktop.Calls().size() == 2; }, 30s));
    ASSERT_EQ(desktop.Calls().size(), 2u);
    EXPECT_EQ(desktop.Calls()[1].rfind("UnInhibit ", 0), 0u) << desktop.Calls()[1];
    m_slider.reset();
    (void)world->views->ReturnRootView(); // the canvas goes before the bus
    SetSleepPreventerMaker({});
    SetPlatformCanvasViewMaker({});
    g_object_unref(connection);
}

// An action text whose page the builder refuses (too few fields, an index
// that is no number) or that names no page replaces nothing: the slider
// stays the active view, its photo on screen.
TEST_F(PhotoSliderPageTest, ARefusedReplacementLeavesTheSliderOnScreen) {
    ASSERT_EQ(ExecuteAction(L"ShowView(Home)"), QXResult::Ok);
    ASSERT_EQ(ExecuteAction(L"ShowView(PhotoSlider|Folder|me|/Trip|2)"), QXResult::Ok);
    m_slider = SliderShowing(2);
    ASSERT_TRUE(m_slider);
    ExpectShowing(*m_slider, 2);
    for (const wchar_t* refused :
         {L"ReplaceActiveView(PhotoSlider|Folder)", L"ReplaceActiveView(PhotoSlider|Folder|me|/Trip|two)",
          L"ReplaceActiveView(Nowhere|x)"}) {
        (void)ExecuteAction(refused); // refused by the builder, whatever the queue answers
        RunFor(300ms);
        std::shared_ptr<IQXView> active;
        ASSERT_EQ(world->views->GetActiveView(active), QXResult::Ok);
        EXPECT_EQ(active.get(), static_cast<IQXView*>(m_slider.get())) << N(refused);
        ExpectShowing(*m_slider, 2);
        EXPECT_EQ(Evaluate(*m_slider, L"document.visibilityState + ' ' + document.body.childElementCount"),
                  Evaluate(*m_slider, L"'visible ' + document.body.childElementCount"));
    }
}

// A photo's date in the caption is the date it was taken, in every sort and
// grouping, at a next start with every tile kept: nothing has read the
// photos then, and the listing reads no dates where the page needs none.
// A photo without an EXIF date tells its file's time.
TEST_F(PhotoSliderPageTest, TheCaptionTellsTheDateTakenInEverySortAndGroupingWithEveryTileKept) {
    struct Dated {
        const char* name;
        const char* taken; // its EXIF DateTimeOriginal; none: its file's time
    };
    const Dated photos[] = {{"DSC_2000.jpg", "2025:03:10 08:00:00"},
                            {"DSC_2001.jpg", "2025:03:11 09:30:00"},
                            {"IMG_0001.jpg", nullptr}};
    const QXDateTime fileTime = boost::posix_time::time_from_string("2024-01-02 03:04:05");
    const std::string folder = m_root + "/Dated";
    fs::create_directories(folder);
    std::map<std::wstring, std::wstring> captions; // by title
    for (std::size_t i = 0; i < std::size(photos); ++i) {
        const std::string path = folder + "/" + photos[i].name;
        cv::Mat picture(240, 320, CV_8UC3, cv::Scalar(60 + 60 * i, 200 - 50 * i, 90));
        std::vector<uchar> bytes;
        ASSERT_TRUE(cv::imencode(".jpg", picture, bytes));
        std::string jpeg(bytes.begin(), bytes.end());
        QXDateTime shown = fileTime;
        if (photos[i].taken) {
            QXExifFileBuilder exif(false);
            exif.exif = {QXExifFileBuilder::Ascii(0x9003, photos[i].taken)};
            jpeg = exif.Into(jpeg);
        }
        ASSERT_TRUE(albumtesting::WriteBytes(path, jpeg));
        if (photos[i].taken) {
            LQXExif exif; // the date as the program reads it, in this machine's zone
            ASSERT_TRUE(exif.Read(LQXPath(ToWide(path))));
            ASSERT_TRUE(exif.GetDateTime(shown));
        } else {
            const auto seconds = (fileTime - QXDateTime(QXDate(1970, 1, 1))).total_seconds();
            const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        std::wstring text;
        ASSERT_TRUE(FormatDateTime(shown, text));
        captions[ToWide(photos[i].name)] = text.substr(0, text.size() - 3) + L" - " + ToWide(photos[i].name);
    }
    // Every tile made, on a worker, as at an earlier opening.
    std::thread([&] {
        for (const Dated& photo : photos) {
            QXPhotoItemFile made(LQXPath(ToWide(folder + "/" + photo.name)));
            (void)made.SetAccount(m_account); // always Ok
            EXPECT_EQ(made.DownloadThumbnail(), QXResult::Ok) << photo.name;
        }
    }).join();

    struct Case {
        int sort;     // as listed, by title, by date, by size
        int grouping; // none, by day, by month, by year
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 1}, {1, 2}, {1, 3}};
    ASSERT_EQ(ExecuteAction(L"ShowView(Home)"), QXResult::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sort " << c.sort << ", grouping " << c.grouping);
        ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumSortKindKey, c.sort), QXResult::Ok);
        ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, c.grouping), QXResult::Ok);
        // The next start: photos that nothing has read yet.
        auto loader = std::make_shared<QXPhotoAlbumLoader>(m_account, L"/Dated", nullptr);
        m_account->SetAlbumLoader(L"/Dated", loader);
        ASSERT_EQ(ExecuteAction(L"ShowView(PhotoSlider|Folder|me|/Dated|0)"), QXResult::Ok);
        for (std::uint32_t index = 0; index < std::size(photos); ++index) {
            m_slider = SliderShowing(index);
            ASSERT_TRUE(m_slider);
            std::shared_ptr<IQXPhotoItem> item;
            std::wstring title;
            ASSERT_EQ(loader->GetItem(index, item), QXResult::Ok);
            ASSERT_EQ(item->GetTitle(title), QXResult::Ok);
            const std::wstring& wanted = captions.at(title);
            EXPECT_TRUE(RunUntil(
                [&] { return !m_captions->captions.empty() && m_captions->captions.back() == wanted; }, 30s))
                << N(m_captions->captions.empty() ? L"no caption" : m_captions->captions.back()) << ", not "
                << N(wanted);
            if (index + 1 < std::size(photos)) {
                EXPECT_EQ(ExecuteAction(L"PhotoSliderNext"), QXResult::Ok);
            }
        }
        m_slider.reset();
        ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
    }
}

// The album's folder moved away after its photos were listed: the slider
// says so, in each language, and shows no thumbnail as if it were the photo.
TEST_F(PhotoSliderPageTest, AFolderThatIsGoneSaysSoInsteadOfShowingThumbnails) {
    ASSERT_EQ(ExecuteAction(L"ShowView(Home)"), QXResult::Ok);
    ASSERT_EQ(ExecuteAction(L"ShowView(PhotoSlider|Folder|me|/Trip|1)"), QXResult::Ok);
    m_slider = SliderShowing(1);
    ASSERT_TRUE(m_slider);
    EXPECT_EQ(Evaluate(*m_slider, L"document.getElementById('notice').hidden"), L"true");
    m_slider.reset();
    ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
    fs::rename(m_root + "/Trip", m_root + "/Moved");
    for (const auto& [locale, language] : {std::pair{"en_US.UTF-8", "en"}, std::pair{"ja_JP.UTF-8", "ja"}}) {
        SCOPED_TRACE(language);
        qxtesting::ScopedEnvironment setting("LC_ALL", locale);
        const std::wstring expected =
            pagetest::ShippedPageText(language, "PhotoSlider", "slider.folderMissing");
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(ExecuteAction(L"ShowView(PhotoSlider|Folder|me|/Trip|1)"), QXResult::Ok);
        std::shared_ptr<IQXView> view;
        ASSERT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        auto page = std::dynamic_pointer_cast<IQXBrowser>(view);
        ASSERT_TRUE(page);
        EXPECT_TRUE(WaitForScript(*page, L"!document.getElementById('notice').hidden && "
                                         L"document.getElementById('notice').textContent === " +
                                             ScriptStringLiteral(expected)))
            << N(Evaluate(*page, L"document.getElementById('notice').textContent"));
        // No photo shows, whatever the album listed before.
        EXPECT_EQ(Evaluate(*page, L"getComputedStyle(document.getElementById('stage')).display"), L"none");
        // The note stands in the middle of the page, not at a paragraph's
        // measure from its left edge.
        EXPECT_EQ(Evaluate(*page, L"(function () { var box = document.getElementById('notice')."
                                  L"getBoundingClientRect(); return String(Math.abs(box.left + box.right - "
                                  L"innerWidth) <= 2); })()"),
                  L"true")
            << N(Evaluate(*page,
                          L"JSON.stringify(document.getElementById('notice').getBoundingClientRect())"));
        if (std::string(language) == "ja") {
            EXPECT_FALSE(SaveScreenshot("photo-slider-folder-missing-ja").empty());
        }
        ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
    }
}

} // namespace
