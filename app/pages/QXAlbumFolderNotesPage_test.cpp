// What the album and slider pages say about their folder, and show while
// they wait for it, in the real WebKit view: a folder account made by the
// test over photos on disk, the pages filled by the real loaders, and every
// worker of the thread service held at a gate until the test lets it go, as
// a folder on a share that does not answer holds the workers that look at
// it. Both pages show that they wait from the start; a folder that has not
// answered says so in its time and nothing more, the page still showing
// that it waits; a folder that has answered never says so, however long its
// photos take to list; a folder that could not be opened at first and then
// lists shows its photos without a note that it cannot be found; a folder
// that is gone says so, with no photo listed before. Tiles whose pictures
// have not come keep still.

#include "app/pages/QXViewBuilders.h"
#include "app/pages/testing/PageTesting.h"
#include "app/pages/testing/QXBaseView.h"

#include "app/accounts/QXPhotoService.h"
#include "app/album/QXPhotoAlbumDataLoaderThread.h"
#include "app/album/QXPhotoAlbumPreferenceKeys.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string N(const std::wstring& text) {
    return ToUTF8(text);
}

// What the pages promise: a folder that has listed nothing four seconds
// after its page came up says that it has not answered yet. On a loaded
// machine the note may come this much later.
constexpr auto kNoteAfter = 4s;
constexpr auto kNoteLateness = 5s;

constexpr int kPhotos = 5;

enum class Page { Album, Slider };

const char* Name(Page page) {
    return page == Page::Album ? "album" : "slider";
}

// The script that tells whether the page shows its element `id`.
std::wstring ShowsScript(const wchar_t* id) {
    return std::wstring(L"(function(){var e=document.getElementById('") + id +
           L"');if(!e)return false;var r=e.getBoundingClientRect();"
           L"return getComputedStyle(e).display!=='none'&&r.width>0&&r.height>0;})()";
}

// Each page in each of the program's languages.
struct PageInLanguage {
    Page page;
    const char* locale;
    const char* language;
};
const PageInLanguage kPagesInEachLanguage[] = {{Page::Album, "en_US.UTF-8", "en"},
                                               {Page::Album, "ja_JP.UTF-8", "ja"},
                                               {Page::Slider, "en_US.UTF-8", "en"},
                                               {Page::Slider, "ja_JP.UTF-8", "ja"}};

class AlbumFolderNotesTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        photos = StartPhotoService();
        gate = std::make_shared<QXGatedThreadService>(std::make_shared<QXThreadService>());
        ASSERT_EQ(GetServiceManager().RegisterService<IQXThreadService>(gate), QXResult::Ok);
        ASSERT_EQ(gate->Initialize(), QXResult::Ok);
        for (const auto& builder : MakeGlimmerboxViewBuilders())
            ASSERT_EQ(world->views->RegisterViewBuilder(builder), QXResult::Ok);
        // A page below, as the home page is below them in the program.
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<QXBaseViewBuilder>()), QXResult::Ok);
        ASSERT_EQ(world->views->ShowView(L"Base", L""), QXResult::Ok);
        // Grouped by day, in the order the folder gives them.
        ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, 1), QXResult::Ok);
        ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumSortKindKey, 0), QXResult::Ok);
        // Photos on days three weeks apart, over four months.
        for (int i = 0; i < kPhotos; ++i) {
            const cv::Mat photo(240, 320, CV_8UC3, cv::Scalar(40 * i, 200 - 30 * i, 60 + 30 * i));
            const fs::path file = Folder() / ("photo" + std::to_string(i) + ".jpg");
            fs::create_directories(file.parent_path());
            ASSERT_TRUE(cv::imwrite(file.string(), photo));
            const time_t taken = 1705320000 + i * 21 * 86400; // from 2024-01-15 12:00 UTC
            const timespec times[2] = {{taken, 0}, {taken, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        account = pagetest::AddFolderAccount(*photos, user.Path() / "Pictures");
        ASSERT_FALSE(account.empty());
    }
    void TearDown() override {
        if (gate)
            gate->Open(); // what was held runs, and the loaders end
        (void)world->views->ReturnRootView();
        RunUntilIdle();
        PageFixture::TearDown();
    }

    fs::path Folder() const { return user.Path() / "Pictures" / "Trip"; }
    fs::path Away() const { return user.Path() / "Away"; }

    // Shows the album's page over the base and waits for its document.
    std::shared_ptr<IQXBrowser> Open(Page page, const std::wstring& album = L"/Trip") {
        const std::wstring fields = JoinActionFields({L"Folder", account, album});
        EXPECT_EQ(page == Page::Album ? world->views->ShowView(L"PhotoAlbum", fields)
                                      : world->views->ShowView(L"PhotoSlider", fields + L"|0"),
                  QXResult::Ok);
        std::shared_ptr<IQXView> view;
        EXPECT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        auto browser = std::dynamic_pointer_cast<IQXBrowser>(view);
        EXPECT_TRUE(browser);
        if (browser) {
            EXPECT_TRUE(WaitForDocument(*browser, page == Page::Album ? L"PhotoAlbum/index.html"
                                                                      : L"PhotoSlider/index.html"));
        }
        return browser;
    }
    // Back to the base; the gate shut again, and the album's photos
    // forgotten, so that its next page lists its folder anew.
    void Leave() {
        EXPECT_EQ(world->views->PreviousView(), QXResult::Ok);
        gate->Shut();
        std::shared_ptr<IQXPhotoAccount> folder;
        std::shared_ptr<IQXPhotoAlbumLoader> loader;
        ASSERT_EQ(photos->FindAccount(L"Folder", account, folder), QXResult::Ok);
        ASSERT_EQ(folder->GetAlbumLoader(L"/Trip", loader), QXResult::Ok);
        EXPECT_EQ(loader->Reset(), QXResult::Ok);
    }

    bool Shows(IQXBrowser& page, const wchar_t* id) { return Evaluate(page, ShowsScript(id)) == L"true"; }
    // The page shows that it waits and for what: its spinner, and beside it
    // that it loads the photos (`silent` false) or that the folder has not
    // answered yet, in the page's words in `language`.
    void ExpectWaiting(Page kind, IQXBrowser& page, const char* language, bool silent, const char* when) {
        SCOPED_TRACE(when);
        const std::string file = kind == Page::Album ? "PhotoAlbum" : "PhotoSlider";
        const std::string prefix = kind == Page::Album ? "album." : "slider.";
        EXPECT_TRUE(Shows(page, L"spinner")) << "the page does not show that it waits";
        EXPECT_EQ(Shows(page, L"loading"), !silent);
        EXPECT_EQ(Shows(page, L"silent"), silent);
        const std::wstring loading = pagetest::ShippedPageText(language, file, prefix + "loading");
        const std::wstring silence = pagetest::ShippedPageText(language, file, prefix + "folderSilent");
        EXPECT_FALSE(loading.empty());
        EXPECT_FALSE(silence.empty());
        EXPECT_EQ(Evaluate(page, L"document.getElementById('loading').textContent"), loading);
        EXPECT_EQ(Evaluate(page, L"document.getElementById('silent').textContent"), silence);
    }
    // Waits until the look at the folder is held at the gate.
    bool LookHeld() {
        return RunUntil([&] { return !gate->held.empty(); }, 60s);
    }

    // The page shows the folder's photos: the album every tile with its
    // picture (in `groups` groups), the slider `first` in its front slide.
    bool ShowsThePhotos(Page page, IQXBrowser& browser, int groups, const std::wstring& first) {
        if (page == Page::Album) {
            const std::wstring n = std::to_wstring(kPhotos);
            return WaitForScript(browser,
                                 L"document.querySelectorAll('.album-tile').length === " + n +
                                     L" && document.querySelectorAll('.album-frame img.shown').length === " +
                                     n + L" && document.querySelectorAll('.album-group').length === " +
                                     std::to_wstring(groups),
                                 120s);
        }
        return WaitForScript(
            browser,
            L"(function(){var s=[...document.querySelectorAll('.slide')].find(function(e){"
            L"return e.style.transform==='translateX(0%)';});var i=s&&s.querySelector('img');"
            L"return !!(i&&i.complete&&i.naturalWidth>0&&"
            L"decodeURIComponent(i.src.split('?')[0].split('/').pop()).indexOf(" +
                ScriptStringLiteral(first) + L")===0);})()",
            120s);
    }
    std::wstring Describe(Page page, IQXBrowser& browser) {
        return page == Page::Album
                   ? Evaluate(browser, L"document.querySelectorAll('.album-tile').length+' tiles, '+"
                                       L"document.querySelectorAll('img.shown').length+' pictures, '+"
                                       L"document.querySelectorAll('.album-group').length+' groups'")
                   : Evaluate(browser, L"[...document.querySelectorAll('.slide img')].map(function(i){"
                                       L"return i.getAttribute('src');}).join(' ')");
    }

    std::shared_ptr<QXPhotoService> photos;
    std::shared_ptr<QXGatedThreadService> gate;
    std::wstring account;
};

// The look at the folder does not answer: from the start, in each language,
// the page shows that it waits; in its time it says that the folder has not
// answered yet, its spinner still turning; when the folder answers, the
// page says again that it loads the photos, and when they list, the notes
// go and the photos show.
TEST_F(AlbumFolderNotesTest, AFolderThatHasNotAnsweredSaysSoInItsTimeAndKeepsWaiting) {
    for (const PageInLanguage& c : kPagesInEachLanguage) {
        SCOPED_TRACE(std::string(Name(c.page)) + " " + c.language);
        qxtesting::ScopedEnvironment language("LC_ALL", c.locale);
        const std::wstring expected =
            c.page == Page::Album
                ? pagetest::ShippedPageText(c.language, "PhotoAlbum", "album.folderSilent")
                : pagetest::ShippedPageText(c.language, "PhotoSlider", "slider.folderSilent");
        if (std::string(c.language) == "en") {
            EXPECT_EQ(expected, L"This folder has not answered yet.");
        }
        ASSERT_FALSE(expected.empty());
        const auto asked = std::chrono::steady_clock::now();
        auto page = Open(c.page);
        ASSERT_TRUE(page);
        const auto up = std::chrono::steady_clock::now();
        // From the start the page shows that it waits (looked at, once the
        // script reaches the new document, while the note's time is surely
        // still to come).
        ASSERT_TRUE(WaitForScript(*page, L"document.getElementById('silent') !== null"));
        if (std::chrono::steady_clock::now() - asked < kNoteAfter - 1s) {
            ExpectWaiting(c.page, *page, c.language, false, "at first");
            EXPECT_FALSE(SaveScreenshot(std::string(Name(c.page)) + "-waits-" + c.language).empty());
        }
        ASSERT_TRUE(LookHeld()) << "the page never looked at its folder";
        ASSERT_TRUE(RunUntil([&] { return Shows(*page, L"silent"); }, kNoteAfter + kNoteLateness + 30s))
            << "the page never said that its folder has not answered yet";
        const auto seen = std::chrono::steady_clock::now();
        EXPECT_GE(seen - asked, kNoteAfter - 100ms)
            << "said after " << std::chrono::duration_cast<std::chrono::milliseconds>(seen - asked).count()
            << " ms";
        EXPECT_LE(seen - up, kNoteAfter + kNoteLateness)
            << "said after " << std::chrono::duration_cast<std::chrono::milliseconds>(seen - up).count()
            << " ms";
        EXPECT_EQ(Evaluate(*page, L"document.getElementById('silent').textContent"), expected);
        ExpectWaiting(c.page, *page, c.language, true, "once the folder was silent a while");
        EXPECT_FALSE(
            SaveScreenshot(std::string(Name(c.page)) + "-folder-not-answered-yet-" + c.language).empty());

        // The folder answers; its listing is held: the page loads its photos.
        ASSERT_TRUE(gate->LetOneGo());
        ASSERT_TRUE(RunUntil([&] { return gate->Holds<QXPhotoAlbumDataLoaderThread>(); }, 60s))
            << "the page did not list its folder once it answered";
        EXPECT_TRUE(RunUntil([&] { return !Shows(*page, L"silent"); }, 30s))
            << "the page still says that its folder has not answered";
        ExpectWaiting(c.page, *page, c.language, false, "once the folder answered");

        gate->Open();
        EXPECT_TRUE(ShowsThePhotos(c.page, *page, kPhotos, L"photo0.jpg")) << N(Describe(c.page, *page));
        EXPECT_FALSE(Shows(*page, L"silent"));
        EXPECT_FALSE(Shows(*page, L"spinner"));
        if (c.page == Page::Album) {
            EXPECT_FALSE(Shows(*page, L"status"));
        }
        page.reset();
        Leave();
    }
}

// The look at the folder answers at once, and its listing takes long (a
// large folder whose photos' dates are read, grouped by day): the page says
// well past the note's time that it loads the photos, in each language,
// never that the folder has not answered; the photos come and the note goes.
TEST_F(AlbumFolderNotesTest, AFolderThatAnsweredNeverSaysItHasNotWhileItsPhotosList) {
    for (const PageInLanguage& c : kPagesInEachLanguage) {
        SCOPED_TRACE(std::string(Name(c.page)) + " " + c.language);
        qxtesting::ScopedEnvironment language("LC_ALL", c.locale);
        auto page = Open(c.page);
        ASSERT_TRUE(page);
        ASSERT_TRUE(LookHeld()) << "the page never looked at its folder";
        ASSERT_TRUE(gate->LetOneGo());
        ASSERT_TRUE(RunUntil([&] { return gate->Holds<QXPhotoAlbumDataLoaderThread>(); }, 60s))
            << "the page did not list its folder once it answered";
        // Past the time the note would come, with a loaded machine's slack.
        const auto until = std::chrono::steady_clock::now() + kNoteAfter + kNoteLateness;
        bool said = false;
        (void)RunUntil(
            [&] {
                said = said || Shows(*page, L"silent");
                return said || std::chrono::steady_clock::now() > until;
            },
            kNoteAfter + kNoteLateness + 30s);
        EXPECT_FALSE(said) << "the page said that its folder, which answered, has not answered yet";
        ExpectWaiting(c.page, *page, c.language, false, "while the photos list");
        EXPECT_FALSE(
            SaveScreenshot(std::string(Name(c.page)) + "-folder-answered-photos-listing-" + c.language)
                .empty());

        gate->Open();
        EXPECT_TRUE(ShowsThePhotos(c.page, *page, kPhotos, L"photo0.jpg")) << N(Describe(c.page, *page));
        EXPECT_FALSE(Shows(*page, L"spinner"));
        EXPECT_FALSE(Shows(*page, L"silent"));
        page.reset();
        Leave();
    }
}

// Tiles whose pictures have not come (the contents loader held, as by a
// share whose photos never answer) shimmer a moment as they are made, then
// keep still: the page runs no animation while it waits for them.
TEST_F(AlbumFolderNotesTest, TilesWhosePicturesHaveNotComeKeepStill) {
    auto page = Open(Page::Album);
    ASSERT_TRUE(page);
    ASSERT_TRUE(LookHeld()) << "the page never looked at its folder";
    ASSERT_TRUE(gate->LetOneGo());
    ASSERT_TRUE(RunUntil([&] { return gate->Holds<QXPhotoAlbumDataLoaderThread>(); }, 60s));
    ASSERT_TRUE(gate->LetOneGo());
    ASSERT_TRUE(WaitForScript(*page, L"document.querySelectorAll('.album-tile.empty').length === " +
                                         std::to_wstring(kPhotos)))
        << N(Describe(Page::Album, *page));
    const std::wstring running =
        L"document.getAnimations().filter(function(a){return a.playState==='running';}).length";
    EXPECT_NE(Evaluate(*page, running), L"0") << "the tiles did not shimmer as they were made";
    EXPECT_TRUE(WaitForScript(*page, running + L" === 0", 20s))
        << "the page still animates " << N(Evaluate(*page, running)) << " things after 20 s";
    RunFor(2s); // a while later
    EXPECT_EQ(Evaluate(*page, running), L"0") << "an animation started again";
    EXPECT_EQ(Evaluate(*page, L"String(document.querySelectorAll('.album-tile.empty').length)"),
              std::to_wstring(kPhotos))
        << "a picture came: the test shows nothing";
    EXPECT_FALSE(SaveScreenshot("album-tiles-wait-still").empty());
}

// The look at the folder fails (a share that answers again with errors, as
// soft network mounts do when their waits time out) and the folder lists
// right after: the page says for a moment that the folder cannot be found or
// opened, then shows the photos in the order and groups of the album's
// settings, without that note.
TEST_F(AlbumFolderNotesTest, AFolderThatCouldNotBeOpenedAndThenListsShowsItsPhotosWithoutTheNote) {
    struct Setting {
        const char* name;
        std::int32_t grouping, sort, order;
        int groups;           // on the album page
        const wchar_t* first; // in the slider
    };
    const Setting settings[] = {
        {"ByDay", 1, 0, 0, kPhotos, L"photo0.jpg"},
        {"OneGroupByTitle", 0, 1, 0, 1, L"photo0.jpg"},
        {"ByMonthLatestPhotoFirst", 2, 2, 1, 4, L"photo4.jpg"},
    };
    for (const Page kind : {Page::Album, Page::Slider})
        for (const Setting& s : settings) {
            SCOPED_TRACE(std::string(Name(kind)) + " " + s.name);
            ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, s.grouping), QXResult::Ok);
            ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumSortKindKey, s.sort), QXResult::Ok);
            ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumSortOrderKey, s.order), QXResult::Ok);
            auto page = Open(kind);
            ASSERT_TRUE(page);
            ASSERT_TRUE(LookHeld()) << "the page never looked at its folder";
            fs::rename(Folder(), Away());
            ASSERT_FALSE(gate->Holds<QXPhotoAlbumDataLoaderThread>()) << "the page listed before its look";
            ASSERT_TRUE(gate->LetOneGo());
            // The look has answered that the folder cannot be opened, and the
            // page lists: its listing is held.
            ASSERT_TRUE(RunUntil([&] { return gate->Holds<QXPhotoAlbumDataLoaderThread>(); }, 60s));
            EXPECT_TRUE(Shows(*page, kind == Page::Album ? L"empty" : L"notice"));
            fs::rename(Away(), Folder());
            gate->Open();
            EXPECT_TRUE(ShowsThePhotos(kind, *page, s.groups, s.first)) << N(Describe(kind, *page));
            EXPECT_FALSE(Shows(*page, kind == Page::Album ? L"empty" : L"notice"))
                << "the page still says that the folder cannot be found or opened";
            if (kind == Page::Slider) {
                EXPECT_TRUE(Shows(*page, L"stage"));
            }
            EXPECT_FALSE(
                SaveScreenshot(std::string(Name(kind)) + "-folder-answers-after-an-error-" + s.name).empty());
            page.reset();
            Leave();
        }
}

// The folder listed once, then went away: the album's next opening says that
// it cannot be found or opened, and shows none of the photos listed before.
TEST_F(AlbumFolderNotesTest, AFolderGoneSinceItListedSaysSoWithoutItsOldPhotos) {
    gate->Open();
    auto page = Open(Page::Album);
    ASSERT_TRUE(page);
    ASSERT_TRUE(ShowsThePhotos(Page::Album, *page, kPhotos, {})) << N(Describe(Page::Album, *page));
    page.reset();
    EXPECT_EQ(world->views->PreviousView(), QXResult::Ok);
    fs::rename(Folder(), Away());
    page = Open(Page::Album);
    ASSERT_TRUE(page);
    // The listing has come back empty (the page then holds its album group).
    EXPECT_TRUE(WaitForScript(*page, L"document.getElementById('grid').classList.contains('albums')"))
        << N(Describe(Page::Album, *page));
    EXPECT_TRUE(Shows(*page, L"empty"));
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('empty').classList.contains('folder-missing')"),
              L"true");
    EXPECT_EQ(Evaluate(*page, L"String(document.querySelectorAll('.album-tile').length)"), L"0");
}

// Another album of the account is opened while the look at the first one's
// folder still waits: its own folder is looked at, and it takes that look's
// answer, not the other album's: an album whose folder is gone says so.
TEST_F(AlbumFolderNotesTest, AnAlbumOpenedWhileTheLookAtAnotherAlbumWaitsTakesItsOwnAnswer) {
    auto trip = Open(Page::Album);
    ASSERT_TRUE(trip);
    ASSERT_TRUE(LookHeld()) << "the page never looked at its folder";
    trip.reset();
    Leave();
    auto gone = Open(Page::Album, L"/Gone");
    ASSERT_TRUE(gone);
    (void)RunUntil([&] { return gate->held.size() >= 2; }, 10s); // its own look, held too
    gate->Open();
    EXPECT_TRUE(WaitForScript(*gone, L"document.getElementById('grid').classList.contains('albums')"))
        << N(Describe(Page::Album, *gone));
    EXPECT_TRUE(Shows(*gone, L"empty"));
    EXPECT_EQ(Evaluate(*gone, L"document.getElementById('empty').classList.contains('folder-missing')"),
              L"true")
        << "the gone album does not say that its folder cannot be found";
    EXPECT_FALSE(SaveScreenshot("album-gone-beside-a-waiting-look").empty());
}

} // namespace
