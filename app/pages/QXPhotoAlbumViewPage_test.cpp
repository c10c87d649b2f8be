// The album page in the real WebKit view: a local-folder account made by
// the test, photos generated on disk, the page filled by the real loaders.
#include "app/pages/QXPhotoAlbumDateGroups.h"
#include "app/pages/QXPhotoAlbumPreferences.h"
#include "app/pages/QXPhotoAlbumView.h"
#include "app/pages/testing/PageTesting.h"
#include "app/pages/testing/QXBaseView.h"

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"
#include "framework/view/QXBrowserLinks.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string N(const std::wstring& text) {
    return ToUTF8(text);
}

// A JPEG w x h whose top half is `top` and bottom half `bottom` (BGR), with
// an EXIF orientation when it is not 0.
std::string MakeJpeg(int width, int height, cv::Scalar top, cv::Scalar bottom, int orientation = 0) {
    cv::Mat picture(height, width, CV_8UC3, bottom);
    picture(cv::Rect(0, 0, width, height / 2)).setTo(top);
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", picture, bytes));
    std::string jpeg(bytes.begin(), bytes.end());
    if (orientation != 0) {
        QXExifFileBuilder exif(false);
        exif.ifd0.push_back(QXExifFileBuilder::Short(0x0112, static_cast<std::uint16_t>(orientation)));
        jpeg = exif.Into(jpeg);
    }
    return jpeg;
}

// Writes a photo whose file time (the date it was taken, for a photo without
// EXIF date) is `taken`.
void WritePhoto(const fs::path& file, const std::string& bytes, const QXDateTime& taken) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    const auto seconds = (taken - QXDateTime(QXDate(1970, 1, 1))).total_seconds();
    timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

class AlbumBuilder final : public IQXViewBuilder {
public:
    QXResult GetName(std::wstring& name) override {
        name = L"PhotoAlbum";
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) override {
        return MakePhotoAlbumView(parameters, view);
    }
};

class QXPhotoAlbumPageTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        if (const char* zone = std::getenv("TZ"))
            m_zone = zone;
        setenv("TZ", "UTC0", 1);
        tzset();
        PageFixture::SetUp();
        auto& manager = GetServiceManager();
        std::shared_ptr<IQXDirectoryService> directories;
        ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
        ASSERT_EQ(directories->AddDirectory(std::make_shared<QXTestPhotosDirectory>(user.String())),
                  QXResult::Ok);
        auto threads = std::make_shared<QXThreadService>();
        ASSERT_EQ(manager.RegisterService<IQXThreadService>(threads), QXResult::Ok);
        ASSERT_EQ(threads->Initialize(), QXResult::Ok);
        photos = std::make_shared<QXPhotoService>();
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(photos), QXResult::Ok);
        ASSERT_EQ(photos->Initialize(), QXResult::Ok);
        ASSERT_EQ(photos->OnApplicationStarted(), QXResult::Ok); // makes the sites
        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        ASSERT_EQ(actions->RegisterAction(std::make_shared<QXActionReplaceActiveView>()), QXResult::Ok);
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<AlbumBuilder>()), QXResult::Ok);
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<QXBaseViewBuilder>()), QXResult::Ok);
        ASSERT_EQ(world->views->ShowView(L"Base", L""), QXResult::Ok);
    }
    void TearDown() override {
        QXPhotoSiteFolder::SetChooser({});
        PageFixture::TearDown();
        if (m_zone)
            setenv("TZ", m_zone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::wstring AddFolderAccount(const fs::path& root) { return pagetest::AddFolderAccount(*photos, root); }

    // Shows (or, with `replace`, swaps in) the album page of the account.
    std::shared_ptr<QXPhotoAlbumView> Show(const std::wstring& account, const std::wstring& album,
                                           bool replace = false) {
        std::wstring arguments = JoinActionFields({L"Folder", account, album});
        QXResult shown = replace ? world->views->ReplaceActiveView(L"PhotoAlbum", arguments)
                                 : world->views->ShowView(L"PhotoAlbum", arguments);
        EXPECT_EQ(shown, QXResult::Ok);
        return ActivePage();
    }
    std::shared_ptr<QXPhotoAlbumView> ActivePage() {
        std::shared_ptr<IQXView> view;
        EXPECT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        auto page = std::dynamic_pointer_cast<QXPhotoAlbumView>(view);
        EXPECT_TRUE(page);
        if (page) {
            EXPECT_TRUE(WaitForDocument(*page, L"PhotoAlbum/index.html"));
        }
        return page;
    }
    // Waits until the page shows `count` tiles, each with its picture.
    bool WaitForPictures(IQXBrowser& page, std::size_t count) {
        const std::wstring n = std::to_wstring(count);
        bool shown =
            WaitForScript(page,
                          L"document.querySelectorAll('.album-tile').length === " + n +
                              L" && document.querySelectorAll('.album-frame img.shown').length === " + n,
                          std::chrono::seconds(180));
        if (!shown) {
            ADD_FAILURE() << "tiles " << N(Evaluate(page, L"document.querySelectorAll('.album-tile').length"))
                          << ", pictures "
                          << N(Evaluate(page, L"document.querySelectorAll('img.shown').length"))
                          << ", images " << N(Evaluate(page, L"document.querySelectorAll('img').length"));
        }
        return shown;
    }
    std::wstring Text(IQXBrowser& page, const std::wstring& expression) { return Evaluate(page, expression); }

    std::shared_ptr<QXPhotoService> photos;

private:
    std::optional<std::string> m_zone;
};

// Three hundred photos, two days apart from late 2023 into 2025: every
// grouping kind gives its groups with their exact headings, the tiles get
// their thumbnails, zoom changes the tile size, and each new grouping
// comes through a reload of the page.
TEST_F(QXPhotoAlbumPageTest, AnAlbumOfSomeHundredPhotosFillsInByGroupsZoomsAndReloads) {
    constexpr int kPhotos = 300;
    const fs::path root = user.Path() / "Pictures";
    const QXDate first(2023, 11, 20);
    std::set<QXDate> days, months, years;
    for (int i = 0; i < kPhotos; ++i) {
        QXDate day = first + boost::gregorian::days(2 * i);
        days.insert(day);
        months.insert(QXDate(day.year(), day.month(), 1));
        years.insert(QXDate(day.year(), 1, 1));
        cv::Scalar colour((i * 37) % 200 + 30, (i * 91) % 200 + 30, (i * 53) % 200 + 30);
        WritePhoto(root / "Trip" / ("photo" + std::to_string(1000 + i) + ".jpg"),
                   MakeJpeg(64, 48, colour, colour), QXDateTime(day, boost::posix_time::hours(12)));
    }
    const std::wstring account = AddFolderAccount(root);
    ASSERT_FALSE(account.empty());

    std::wstring day, month, year;
    ASSERT_TRUE(FormatDateDayHeading(first, day));
    ASSERT_TRUE(FormatDateMonthHeading(QXDate(2023, 11, 1), month));
    ASSERT_TRUE(FormatDateYearHeading(QXDate(2023, 1, 1), year));
    struct Grouping {
        std::uint32_t kind;
        std::size_t groups;
        std::wstring firstHeading;
    };
    const Grouping groupings[] = {
        {kGroupByDay, days.size(), day},
        {kGroupByMonth, months.size(), month},
        {kGroupByYear, years.size(), year},
        {kGroupAll, 1, L""},
    };
    // The account's album list is the view below the album, as when the
    // album is opened from it; its one tile is the folder.
    auto list = Show(account, L"");
    ASSERT_TRUE(list);
    ASSERT_TRUE(WaitForPictures(*list, 1));
    EXPECT_EQ(Text(*list, L"document.querySelector('.album-title').textContent"), L"Trip");
    std::wstring lastKey;
    GetGroupKey(*days.rbegin(), kGroupByDay, lastKey);

    std::shared_ptr<QXPhotoAlbumView> page;
    for (const Grouping& grouping : groupings) {
        SCOPED_TRACE(grouping.kind);
        ASSERT_EQ(
            SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, static_cast<std::int32_t>(grouping.kind)),
            QXResult::Ok);
        if (!page) {
            // The album replaces the list, as its tile's link would open it.
            list.reset();
            page = Show(account, L"/Trip", true);
        } else {
            // The grouping actions store the preference and reload the page.
            ASSERT_EQ(page->Refresh(L"Reload"), QXResult::Ok);
            auto old = page;
            ASSERT_TRUE(RunUntil(
                [&] {
                    std::shared_ptr<IQXView> view;
                    return world->views->GetActiveView(view) == QXResult::Ok &&
                           view.get() != static_cast<IQXView*>(old.get());
                },
                60s));
            old.reset();
            page = ActivePage();
        }
        ASSERT_TRUE(page);
        ASSERT_TRUE(WaitForPictures(*page, kPhotos));
        EXPECT_EQ(Text(*page, L"document.querySelectorAll('.album-group').length"),
                  std::to_wstring(grouping.groups));
        EXPECT_EQ(Text(*page, L"document.querySelector('.album-group-heading').innerHTML"),
                  grouping.firstHeading);
        if (grouping.kind == kGroupByMonth) {
            EXPECT_FALSE(SaveScreenshot("album-page").empty());
        }
        if (grouping.kind == kGroupByDay) {
            // The groups run from the earliest day; the last one is the latest.
            EXPECT_EQ(Text(*page, L"document.querySelector('.album-group').dataset.key"), L"20231120");
            EXPECT_EQ(Text(*page, L"document.querySelector('.album-group:last-child').dataset.key"), lastKey);
            bool has = false;
            EXPECT_EQ(page->HasShowingPhotoItem(has), QXResult::Ok);
            EXPECT_TRUE(has);

            // Zoom: the middle of the sizes for a 1015-pixel view, then one
            // step in and two out; the tiles follow and the size is kept.
            page->BuildThumbnailSizeList(1015);
            EXPECT_EQ(page->OnDisplayOrientationChanged(QXDisplayOrientation::Landscape), QXResult::Ok);
            EXPECT_EQ(page->GetCurrentThumbnailSize(), 83u);
            EXPECT_EQ(page->ZoomIn(), QXResult::Ok);
            EXPECT_EQ(Text(*page, L"document.querySelector('.album-frame').getBoundingClientRect().width"),
                      L"90");
            EXPECT_EQ(page->ZoomOut(), QXResult::Ok);
            EXPECT_EQ(page->ZoomOut(), QXResult::Ok);
            EXPECT_EQ(Text(*page, L"document.querySelector('.album-frame').getBoundingClientRect().width"),
                      L"76");
            std::int32_t stored = 0;
            EXPECT_EQ(GetPreferenceInteger(kPhotoAlbumLandscapeSizeKey, stored), QXResult::Ok);
            EXPECT_EQ(stored, 76);
            bool can = false;
            EXPECT_EQ(page->CanZoomIn(can), QXResult::Ok);
            EXPECT_TRUE(can);
        }
    }
}

// Tiles whose dates taken came after they were placed go to their days'
// groups, made with their headings where there were none, each keeping its
// picture (the same element: nothing is loaded or painted again) and the
// focus; a group left without tiles goes, and a group's blocks of rows stay
// full but for its last, in the order of the tiles' indexes.
TEST_F(QXPhotoAlbumPageTest, TilesOfLateDatesMoveToTheirDaysGroupsKeepingTheirPictures) {
    constexpr int kFirstDay = 150; // photos 0 .. 149; 150 and 151 a day later
    const fs::path root = user.Path() / "Pictures";
    const QXDateTime first(QXDate(2021, 3, 1), boost::posix_time::hours(12));
    for (int i = 0; i < kFirstDay + 2; ++i) {
        const cv::Scalar colour((i * 37) % 200 + 30, (i * 91) % 200 + 30, (i * 53) % 200 + 30);
        WritePhoto(root / "Trip" / ("photo" + std::to_string(1000 + i) + ".jpg"),
                   MakeJpeg(48, 36, colour, colour),
                   i < kFirstDay ? first : first + boost::gregorian::days(1));
    }
    const std::wstring account = AddFolderAccount(root);
    ASSERT_FALSE(account.empty());
    ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, static_cast<std::int32_t>(kGroupByDay)),
              QXResult::Ok);
    auto page = Show(account, L"/Trip");
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForPictures(*page, kFirstDay + 2));
    const auto groupOf = [&](int i) {
        return Text(*page, L"document.getElementById('tile-" + std::to_wstring(i) +
                               L"').closest('.album-group').dataset.key");
    };
    ASSERT_EQ(groupOf(151), L"20210302");
    // Marked, and the tile that moves has the focus.
    Text(*page, L"(function(){var t=document.getElementById('tile-151');"
                L"t.querySelector('img').dataset.mark='kept';t.focus();return 1;})()");

    // Photo 151 to the first day, 0 to a day of its own after the others,
    // then 150 to the first day too: its day's group goes.
    const std::pair<int, QXDate> moves[] = {{151, QXDate(2021, 3, 1)}, {0, QXDate(2021, 3, 5)}};
    QXPhotoGroupMap groups;
    for (const auto& [index, day] : moves)
        groups[day].push_back(static_cast<std::uint32_t>(index));
    std::wstring text;
    WriteGroupsText(groups, kGroupByDay, false, text);
    Text(*page, L"QXAlbum.moveItems([" + text + L"]), 1");
    EXPECT_EQ(groupOf(151), L"20210301");
    EXPECT_EQ(groupOf(0), L"20210305");
    EXPECT_EQ(Text(*page, L"document.getElementById('tile-151').querySelector('img').dataset.mark"), L"kept")
        << "the tile's picture was made again";
    EXPECT_EQ(Text(*page, L"document.activeElement.id"), L"tile-151") << "the moved tile lost the focus";
    EXPECT_EQ(Text(*page, L"Array.prototype.map.call(document.querySelectorAll('.album-group'),"
                          L"function(g){return g.dataset.key;}).join(' ')"),
              L"20210301 20210302 20210305");
    std::wstring heading;
    ASSERT_TRUE(FormatDateDayHeading(QXDate(2021, 3, 5), heading));
    EXPECT_EQ(
        Text(*page, L"document.querySelector('.album-group:last-child .album-group-heading').innerHTML"),
        heading);

    groups.clear();
    groups[QXDate(2021, 3, 1)].push_back(150);
    WriteGroupsText(groups, kGroupByDay, false, text);
    Text(*page, L"QXAlbum.moveItems([" + text + L"]), 1");
    EXPECT_EQ(Text(*page, L"document.querySelectorAll('.album-group').length"), L"2")
        << "the emptied group stayed";
    // The first day's tiles: 1 .. 151 in their order, every block full but
    // the last.
    EXPECT_EQ(
        Text(
            *page,
            L"(function(){var box=document.querySelector('.album-group .album-tiles');"
            L"var blocks=box.children, full=blocks[0].childElementCount, last=-1, ok=true;"
            L"for(var "
            L"b=0;b<blocks.length;b++){if(b<blocks.length-1&&blocks[b].childElementCount!==full)ok=false;"
            L"for(var t=0;t<blocks[b].children.length;t++){var i=Number(blocks[b].children[t].dataset.index);"
            L"if(i<=last)ok=false;last=i;}}"
            L"return ok+' '+box.querySelectorAll('.album-tile').length+' '+blocks.length;})()"),
        L"true 151 2");
    EXPECT_FALSE(SaveScreenshot("album-page-late-dates").empty());
}

// The page groups its photos by date and turns them upright without the UI
// thread opening, reading or looking at any photo: a share that stops
// answering then holds only the workers. Every look the UI thread takes at
// a file outside the program's own folders is noted here.
TEST_F(QXPhotoAlbumPageTest, TheUiThreadTouchesNoPhotoWhileTheAlbumFillsIn) {
    std::mutex lock;
    std::vector<std::string> touched;
    QXUiThreadFileAccessRecorder recorder([&](const char* what, const std::string& native) {
        std::lock_guard hold(lock);
        touched.push_back(std::string(what) + " " + native);
    });
    const fs::path root = user.Path() / "Share";
    const QXDateTime dates[] = {QXDateTime(QXDate(2022, 4, 1), boost::posix_time::hours(9)),
                                QXDateTime(QXDate(2022, 4, 3), boost::posix_time::hours(9))};
    for (int i = 0; i < 4; ++i)
        WritePhoto(root / "Trip" / ("photo" + std::to_string(i) + ".jpg"),
                   MakeJpeg(64, 48, {40, 90, 200}, {200, 90, 40}, i % 2 == 0 ? 6 : 0), dates[i % 2]);
    const std::wstring account = AddFolderAccount(root);
    ASSERT_FALSE(account.empty());
    ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, static_cast<std::int32_t>(kGroupByDay)),
              QXResult::Ok);
    auto list = Show(account, L"");
    ASSERT_TRUE(list);
    ASSERT_TRUE(WaitForPictures(*list, 1));
    list.reset();
    auto page = Show(account, L"/Trip", true);
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForPictures(*page, 4));
    EXPECT_EQ(Text(*page, L"document.querySelectorAll('.album-group').length"), L"2");
    // The photos stored sideways are turned in their tiles.
    EXPECT_EQ(Text(*page, L"document.querySelectorAll('[style*=\"image-orientation\"]').length"), L"2");
    std::lock_guard hold(lock);
    std::string all;
    for (const std::string& look : touched)
        all += "\n  " + look;
    EXPECT_TRUE(touched.empty()) << touched.size() << " looks:" << all;
}

// Folder and file names chosen by someone else reach the page as text and
// in links that carry them back exactly; nothing in them runs.
TEST_F(QXPhotoAlbumPageTest, HostileNamesShowAsTextAndRunNothing) {
    const fs::path root = user.Path() / "Shared";
    const std::vector<std::string> names = {"<img src=x onerror=window.__qxRan=1>", "'); ShowView(Home); ('",
                                            "a|b", "%2e%2e", "it's #1 %20?"};
    const QXDateTime taken(QXDate(2020, 5, 1), boost::posix_time::hours(9));
    for (const std::string& name : names) {
        WritePhoto(root / name / "inside.jpg", MakeJpeg(40, 30, {90, 160, 60}, {90, 160, 60}), taken);
        WritePhoto(root / (name + ".jpg"), MakeJpeg(40, 30, {60, 120, 160}, {60, 120, 160}), taken);
    }
    const std::wstring account = AddFolderAccount(root);
    ASSERT_FALSE(account.empty());
    auto page = Show(account, L"");
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForPictures(*page, 2 * names.size()));

    EXPECT_EQ(Text(*page, L"typeof window.__qxRan"), L"undefined");
    // No element came from a name: every picture is a tile's own.
    EXPECT_EQ(Text(*page, L"document.querySelectorAll('img').length"), std::to_wstring(2 * names.size()));
    std::set<std::string> titles;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::wstring tile = L"document.getElementById('album-" + std::to_wstring(i) + L"')";
        std::wstring title = Text(*page, tile + L".querySelector('.album-title').textContent");
        titles.insert(N(title));
        // The link gives back the site, the account and the folder (the
        // album id of a first-level folder is "/" and its name) exactly.
        std::wstring action;
        ASSERT_TRUE(ParseActionLink(Text(*page, tile + L".href"), action)) << N(title);
        const std::wstring prefix = L"ShowView(PhotoAlbum|";
        ASSERT_EQ(action.rfind(prefix, 0), 0u) << N(action);
        auto fields = SplitActionFields(action.substr(prefix.size(), action.size() - prefix.size() - 1));
        EXPECT_EQ(fields, (std::vector<std::wstring>{L"Folder", account, L"/" + title}));
    }
    EXPECT_EQ(titles, std::set<std::string>(names.begin(), names.end()));
    // Photos named so still load their thumbnails (their file URLs are whole).
    EXPECT_EQ(Text(*page, L"Array.from(document.querySelectorAll('.album-frame img')).every("
                          L"function (i) { return i.complete && i.naturalWidth > 0; })"),
              L"true");
    EXPECT_FALSE(SaveScreenshot("album-page-hostile-names").empty());
}

// A photo stored sideways with EXIF orientation 6 shows upright on screen:
// the program turns its thumbnail once, and the browser does not turn it
// again. Stored: red above blue; upright (turned a quarter clockwise) the
// red half is on the right.
TEST_F(QXPhotoAlbumPageTest, ASidewaysPhotoShowsUprightOnScreen) {
    const fs::path root = user.Path() / "Turned";
    WritePhoto(root / "sideways.jpg", MakeJpeg(240, 160, {0, 0, 255}, {255, 0, 0}, 6),
               QXDateTime(QXDate(2021, 3, 3), boost::posix_time::hours(9)));
    const std::wstring account = AddFolderAccount(root);
    auto page = Show(account, L"");
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForPictures(*page, 1));
    // The picture fades in, and a window another test opens meanwhile may
    // lie above this one for a moment: read the screen again until both
    // halves show.
    cv::Rect redBox, blueBox;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        RunFor(400ms);
        const std::string shot = SaveScreenshot("album-page-turned-photo");
        ASSERT_FALSE(shot.empty());
        cv::Mat screen = cv::imread(shot, cv::IMREAD_COLOR);
        ASSERT_FALSE(screen.empty());
        cv::Mat red, blue;
        cv::inRange(screen, cv::Scalar(0, 0, 180), cv::Scalar(80, 80, 255), red);
        cv::inRange(screen, cv::Scalar(180, 0, 0), cv::Scalar(255, 80, 80), blue);
        redBox = cv::boundingRect(red);
        blueBox = cv::boundingRect(blue);
    } while ((redBox.area() <= 100 || blueBox.area() <= 100) && std::chrono::steady_clock::now() < giveUp);
    ASSERT_GT(redBox.area(), 100);
    ASSERT_GT(blueBox.area(), 100);
    // Side by side, blue on the left, red on the right, at the same height.
    EXPECT_LT(blueBox.x + blueBox.width / 2, redBox.x + redBox.width / 2);
    EXPECT_LE(blueBox.x + blueBox.width, redBox.x + 4);
    EXPECT_LT(std::abs(blueBox.y - redBox.y), 6);
    EXPECT_LT(std::abs(blueBox.height - redBox.height), 6);
}

// The grid shows the photos in the loader's order, the order the slider and
// the slideshow step through: the folders first, as the loader hands them
// over first, then the date groups (earliest or latest first), each holding
// its photos in the loader's order, also when batches of tiles reach the
// page out of turn; photos without a date sit where the loader's date order
// puts them.
TEST_F(QXPhotoAlbumPageTest, TheGridKeepsTheLoadersOrderWithTheFoldersFirst) {
    const fs::path root = user.Path() / "Mixed";
    const QXDateTime early(QXDate(2021, 6, 1), boost::posix_time::hours(10));
    const QXDateTime late(QXDate(2021, 6, 2), boost::posix_time::hours(10));
    // Made in another order than their names': the loader lists by name,
    // a (index 0), b, c, d.
    const std::pair<const char*, QXDateTime> photos[] = {{"d.jpg", early},      {"b.jpg", early},
                                                         {"c.jpg", late},       {"a.jpg", late},
                                                         {"Zoo/in.jpg", early}, {"Alps/in.jpg", early}};
    for (const auto& [name, taken] : photos)
        WritePhoto(root / name, MakeJpeg(40, 30, {90, 160, 60}, {90, 160, 60}), taken);
    const std::wstring account = AddFolderAccount(root);
    ASSERT_FALSE(account.empty());
    const std::wstring order = L"Array.from(document.querySelectorAll('.album-tile')).map(function (t) {"
                               L" return t.id; }).join(' ')";
    struct Case {
        std::uint32_t kind, groupOrder;
        std::wstring tiles;
    };
    const Case cases[] = {
        {kGroupAll, 0, L"album-0 album-1 tile-0 tile-1 tile-2 tile-3"},
        {kGroupByDay, 0, L"album-0 album-1 tile-1 tile-3 tile-0 tile-2"},
        {kGroupByDay, 1, L"album-0 album-1 tile-0 tile-2 tile-1 tile-3"},
    };
    std::shared_ptr<QXPhotoAlbumView> page;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grouping " << c.kind << ", order " << c.groupOrder);
        ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, static_cast<std::int32_t>(c.kind)),
                  QXResult::Ok);
        ASSERT_EQ(
            SetPreferenceInteger(kPhotoAlbumAutoFilterOrderKey, static_cast<std::int32_t>(c.groupOrder)),
            QXResult::Ok);
        const bool replace = page != nullptr; // a new page in the old one's place, as a reload makes
        page.reset();
        page = Show(account, L"", replace);
        ASSERT_TRUE(page);
        ASSERT_TRUE(WaitForPictures(*page, 6));
        EXPECT_EQ(Text(*page, order), c.tiles);
    }

    // Later batches that arrive before earlier ones, and photos without a
    // date, in a grid whose latest groups come first.
    const std::wstring late1 = L"{'uid':'20210602','dsp':'',items:[";
    EXPECT_EQ(
        Text(*page,
             L"QXAlbum.addEmptyItems([" + late1 +
                 L"{'uid':'9'}]}], true, false, false),"
                 L"QXAlbum.addEmptyItems([" +
                 late1 +
                 L"{'uid':'7'},{'uid':'8'}]}], true, false, false),"
                 L"QXAlbum.addEmptyItems([{'uid':'','dsp':'',items:[{'uid':'6'}]}], true, false, false),"
                 L"QXAlbum.addEmptyAlbums(2, 1), " +
                 order),
        L"album-0 album-1 album-2 tile-6 tile-0 tile-2 tile-7 tile-8 tile-9 tile-1 tile-3");
}

// The tiles of a date group come in blocks of whole rows, which the browser
// may skip while they are away from the view: hundreds of tiles in a group,
// some batches out of turn, lie exactly where one grid of the group's tiles
// would put them, keep the loader's order, and give the page the height of
// its rows while skipped, also after the tile size changes.
TEST_F(QXPhotoAlbumPageTest, TheTilesOfAGroupLieAsOneGridOfRowsWhateverTheirSize) {
    const fs::path root = user.Path() / "Many";
    WritePhoto(root / "a.jpg", MakeJpeg(40, 30, {90, 160, 60}, {90, 160, 60}),
               QXDateTime(QXDate(2021, 6, 1), boost::posix_time::hours(10)));
    const std::wstring account = AddFolderAccount(root);
    ASSERT_FALSE(account.empty());
    auto page = Show(account, L"");
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForPictures(*page, 1));
    // Group 20210602: 1100-1449 before 1000-1099; group 20210603: 2000-2236.
    ASSERT_EQ(Text(*page,
                   L"(function () {"
                   L"  function add(key, from, to) {"
                   L"    var items = [];"
                   L"    for (var i = from; i < to; i++) items.push({ uid: String(i) });"
                   L"    QXAlbum.addEmptyItems([{ uid: key, dsp: '', items: items }], true, true, false);"
                   L"  }"
                   L"  add('20210602', 1100, 1450); add('20210602', 1000, 1100); add('20210603', 2000, 2237);"
                   L"  return document.querySelectorAll('.album-tile').length;"
                   L"})()"),
              L"688");
    // Every tile of a group against a single grid of as many tiles, side
    // by side in the group's place; '' when all lie where that grid puts
    // them, in the order of their indices.
    ASSERT_EQ(Text(*page,
                   L"window.__qxGridMismatch = function () {"
                   L"  var out = [];"
                   L"  document.querySelectorAll('.album-group').forEach(function (group) {"
                   L"    var tiles = group.querySelectorAll('.album-tile');"
                   L"    var box = group.querySelector('.album-tiles');"
                   L"    var single = document.createElement('div');"
                   L"    single.style.cssText = 'display: grid; justify-content: start;"
                   L"      grid-template-columns: repeat(auto-fill, var(--tile-size));"
                   L"      grid-auto-rows: var(--tile-size); gap: var(--tile-gap)';"
                   L"    for (var i = 0; i < tiles.length; i++)"
                   L"      single.appendChild(document.createElement('div'));"
                   L"    box.parentNode.insertBefore(single, box);"
                   L"    var at = single.getBoundingClientRect(), mine = box.getBoundingClientRect();"
                   L"    for (var i = 0; i < tiles.length; i++) {"
                   L"      var want = single.children[i].getBoundingClientRect();"
                   L"      var got = tiles[i].firstChild.getBoundingClientRect();"
                   L"      if (got.left - mine.left !== want.left - at.left ||"
                   L"          got.top - mine.top !== want.top - at.top || got.width !== want.width)"
                   L"        out.push(tiles[i].id + ' at ' + i);"
                   L"      if (i > 0 && Number(tiles[i].dataset.index) <= Number(tiles[i - 1].dataset.index))"
                   L"        out.push(tiles[i].id + ' out of order');"
                   L"    }"
                   L"    if (Math.round(mine.height) !== Math.round(at.height))"
                   L"      out.push(group.dataset.key + ' is ' + mine.height + ' high, not ' + at.height);"
                   L"    single.remove();"
                   L"  });"
                   L"  return out.slice(0, 5).join('; ');"
                   L"}, 'ok'"),
              L"ok");
    // The page's height with the blocks away from the view skipped, and
    // with every block laid out.
    const std::wstring heights = L"(function () {"
                                 L"  var skipped = document.documentElement.scrollHeight;"
                                 L"  var blocks = document.querySelectorAll('.album-rows');"
                                 L"  blocks.forEach(function (b) { b.style.contentVisibility = 'visible'; });"
                                 L"  var all = document.documentElement.scrollHeight;"
                                 L"  blocks.forEach(function (b) { b.style.contentVisibility = ''; });"
                                 L"  return skipped + ' ' + all;"
                                 L"})()";
    const auto sameHeights = [&] {
        const std::wstring both = Text(*page, heights);
        const std::size_t space = both.find(L' ');
        return space != std::wstring::npos && both.substr(0, space) == both.substr(space + 1);
    };
    for (const wchar_t* size : {L"0", L"83", L"200", L"120"}) {
        SCOPED_TRACE(N(size));
        (void)Text(*page, std::wstring(L"QXAlbum.setThumbnailSize(") + size + L")");
        EXPECT_TRUE(WaitForScript(*page, L"window.__qxGridMismatch() === ''", std::chrono::seconds(10)))
            << N(Text(*page, L"window.__qxGridMismatch()"));
        EXPECT_TRUE(sameHeights()) << N(Text(*page, heights));
    }
    // The larger group is in several blocks, so the above crossed their edges.
    EXPECT_EQ(Text(*page, L"document.querySelector('.album-group[data-key=\"20210602\"]')"
                          L".querySelectorAll('.album-rows').length > 2"),
              L"true");
}

// A page that answers later than a script may wait (a web process that gets
// little of a busy machine's time) still gets every empty tile and then
// every picture: a batch whose answer did not come in time runs all the
// same when the page gets to it, before anything sent after it. Here each
// batch of empty tiles keeps the page busy for twice the time a script
// waits for its answer.
TEST_F(QXPhotoAlbumPageTest, APageThatAnswersLateStillGetsEveryTileAndPicture) {
    constexpr int kPhotos = 250; // three batches of empty tiles
    const fs::path root = user.Path() / "Slow";
    for (int i = 0; i < kPhotos; ++i)
        WritePhoto(root / ("photo" + std::to_string(1000 + i) + ".jpg"),
                   MakeJpeg(40, 30, {90, 160, 60}, {90, 160, 60}),
                   QXDateTime(QXDate(2025, 6, 1), boost::posix_time::hours(10)));
    const std::wstring account = AddFolderAccount(root);
    ASSERT_FALSE(account.empty());
    std::ofstream(fs::path(resources.Root()) / "templates/Glimmerbox/views/PhotoAlbum/scripts/album.js",
                  std::ios::app)
        << "\n(function () { var add = QXAlbum.addEmptyItems;"
           " QXAlbum.addEmptyItems = function () { var until = Date.now() + 2000;"
           " while (Date.now() < until) {} return add.apply(this, arguments); }; })();\n";
    scriptTimeout = std::chrono::seconds(1); // for the page made now
    auto page = Show(account, L"");
    ASSERT_TRUE(page);
    EXPECT_TRUE(WaitForPictures(*page, kPhotos));
}

// Coming back to an album whose tile size is already the one kept changes no
// setting: the settings file is written (and flushed to disk, on the UI
// thread) at the next hidden view only when something changed, and a
// return to the album is no change.
TEST_F(QXPhotoAlbumPageTest, ComingBackToTheAlbumChangesNoSetting) {
    const fs::path root = user.Path() / "Again";
    for (int i = 0; i < 3; ++i)
        WritePhoto(root / ("photo" + std::to_string(i) + ".jpg"),
                   MakeJpeg(40, 30, {90, 160, 60}, {90, 160, 60}),
                   QXDateTime(QXDate(2021, 6, 1), boost::posix_time::hours(10 + i)));
    const std::wstring account = AddFolderAccount(root);
    ASSERT_FALSE(account.empty());
    std::shared_ptr<IQXPreferenceService> preferences;
    ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
    std::shared_ptr<IQXDirectoryService> directories;
    ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
    LQXPath settings;
    ASSERT_EQ(directories->GetDirectory(kQXDirUserSettings, settings, true), QXResult::Ok);
    const fs::path file = settings.GetPath() / "Prefs.xml";
    const std::string marker = "left as it was";
    const auto read = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        auto page = Show(account, L"");
        ASSERT_TRUE(page);
        ASSERT_TRUE(WaitForPictures(*page, 3));
        if (opening == 0) {
            // The first opening keeps the tile size it chose.
            std::int32_t kept = 0;
            EXPECT_EQ(GetPreferenceInteger(kPhotoAlbumLandscapeSizeKey, kept), QXResult::Ok);
            EXPECT_EQ(static_cast<std::uint32_t>(kept), page->GetCurrentThumbnailSize());
        }
        // Back to the view below, as the home button goes: the album is hidden.
        page.reset();
        ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
        ASSERT_EQ(preferences->Save(), QXResult::Ok);
        if (opening > 0) {
            EXPECT_EQ(read(), marker) << "the settings file was written again";
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << marker;
    }
}

// A folder that is gone (moved, renamed or removed since it was linked): the
// album page says so, in each language, in place of the empty album's words.
// A folder that is there but empty keeps those words.
TEST_F(QXPhotoAlbumPageTest, AFolderThatIsGoneSaysSoInEachLanguage) {
    const fs::path root = user.Path() / "Linked";
    fs::create_directories(root / "Kept");
    fs::create_directories(root / "Moved");
    const std::wstring account = AddFolderAccount(root);
    ASSERT_FALSE(account.empty());
    fs::rename(root / "Moved", user.Path() / "Elsewhere");
    struct Case {
        const char* locale;
        const char* language;
        const wchar_t* album;
        const char* key; // the note's title
    };
    const Case cases[] = {
        {"en_US.UTF-8", "en", L"/Moved", "album.folderMissing"},
        {"ja_JP.UTF-8", "ja", L"/Moved", "album.folderMissing"},
        {"en_US.UTF-8", "en", L"/Kept", "album.empty"},
        {"ja_JP.UTF-8", "ja", L"/Kept", "album.empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + ToUTF8(c.album));
        qxtesting::ScopedEnvironment language("LC_ALL", c.locale);
        const std::wstring expected = pagetest::ShippedPageText(c.language, "PhotoAlbum", c.key);
        ASSERT_FALSE(expected.empty());
        auto page = Show(account, c.album);
        ASSERT_TRUE(page);
        EXPECT_TRUE(WaitForScript(*page,
                                  L"!document.getElementById('empty').hidden && "
                                  L"document.querySelector('#empty .album-empty-title').textContent === " +
                                      ScriptStringLiteral(expected),
                                  std::chrono::seconds(60)))
            << N(Text(*page, L"document.querySelector('#empty .album-empty-title').textContent"));
        if (std::string(c.key) == "album.folderMissing" && std::string(c.language) == "ja") {
            EXPECT_FALSE(SaveScreenshot("album-folder-missing-ja").empty());
        }
        ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
    }
    // The whole linked folder gone: its top album says so too.
    fs::rename(root, user.Path() / "Gone");
    auto page = Show(account, L"");
    ASSERT_TRUE(page);
    EXPECT_TRUE(WaitForScript(*page,
                              L"document.getElementById('empty').classList.contains('folder-missing') && "
                              L"!document.getElementById('empty').hidden"));
}

} // namespace
