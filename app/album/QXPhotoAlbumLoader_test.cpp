/*
 * Drives the album loader with scripted pages and threads that are held until a test runs them, so
 * each state between start and end of a page can be examined. A test serves pages, makes a loader,
 * calls Load or LoadNext, releases a thread with RunNext and compares what the recording handler
 * and the site log took down. The cases cover replay, paging, parts, empty and failed pages, the
 * page cache, takeover by a new loader, contents requests and Stop. One further test checks the
 * thread registry by itself.
 */
#include "app/album/PhotoAlbumLoaderThreadManager.h"
#include "app/album/QXAlbumPageCache.h"
#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXTestPhotoAccount.h"

#include <climits>
#include <filesystem>
#include <fstream>

namespace {

using Calls = std::vector<std::wstring>;
using Pages = std::map<std::wstring, QXScriptedPage>;

// Pages and caption are fixture state that the site's factory reads whenever a loader asks for a
// data loader, so Serve must come before the Load it is meant for. Starting a thread only queues
// it in m_threads; nothing of a page happens until RunNext.
class QXPhotoAlbumLoaderTest : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        RegisterAlbumServices(m_threads);
        m_account->SetPhotoSite(m_site);
    }
    // A data loader thread and its loader hold each other until the thread
    // has ended: every thread still held runs before the end.
    void TearDown() override {
        // Dropped first, so that the loaders' weak references to it expire and the threads run
        // below have no recorder to tell.
        m_handler.reset();
        while (m_threads->RunNext()) {
        }
        // Comes last, so the remaining threads still run with the fixture's services in place.
        QXAlbumServicesTest::TearDown();
    }

    void Serve(Pages pages) { m_pages = std::move(pages); }

    std::shared_ptr<QXPhotoAlbumLoader> MakeLoader(const std::wstring& albumId = L"album",
                                                   std::shared_ptr<QXPhotoAlbumLoader> previous = nullptr) {
        auto loader = std::make_shared<QXPhotoAlbumLoader>(m_account, albumId, previous);
        // Keeps each contents thread alive in m_contents, so a test can read its request lists
        // after the call that made it has returned.
        loader->SetContentsThreadObserver([this](const auto& thread) { m_contents.push_back(thread); });
        return loader;
    }
    // A loader holding what one page gave, told to nobody.
    std::shared_ptr<QXPhotoAlbumLoader> LoaderHolding(int albums, int items, const std::wstring& title) {
        // An empty token is the key of the first page. One page without a next token is enough to
        // fill the loader.
        Serve({{L"", {albums, items}}});
        m_title = title;
        auto loader = MakeLoader();
        // No handler is set, so Load goes straight to starting a thread and the page is stored
        // without any notice.
        EXPECT_EQ(loader->Load(), QXResult::Ok);
        EXPECT_TRUE(m_threads->RunNext());
        // Cleared so that a test compares only the site calls made after this setup.
        m_log->calls.clear();
        return loader;
    }
    // The folder is built from site, account and album id, the id in its escaped form.
    std::string AlbumFolder(const std::string& safeName = "album") const {
        return PhotosFolder() + "/site/me/" + safeName;
    }

    std::shared_ptr<QXHeldThreadService> m_threads = std::make_shared<QXHeldThreadService>();
    std::shared_ptr<QXScriptedLoaderLog> m_log = std::make_shared<QXScriptedLoaderLog>();
    Pages m_pages;
    std::wstring m_title = L"Trip";
    // The lambda captures the fixture and reads the members at each call, so a page set or title
    // changed between two loads takes effect.
    std::shared_ptr<QXTestPhotoSite> m_site = std::make_shared<QXTestPhotoSite>(
        L"site", [this]() { return std::make_shared<QXScriptedDataLoader>(m_pages, m_log, m_title); });
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"site", L"me");
    std::shared_ptr<QXRecordingHandler> m_handler = std::make_shared<QXRecordingHandler>();
    std::vector<std::shared_ptr<QXPhotoAlbumContentsLoaderThread>> m_contents;
};

// Load with nothing running: replay what is held, or start a page.
TEST_F(QXPhotoAlbumLoaderTest, LoadReplaysWhatIsHeldOrStartsAPage) {
    // `told` is what the second Load reports at once, before any thread runs; `starts` is how many
    // threads that Load starts. A row with no albums and no items, or without a handler, expects
    // one.
    struct Case {
        const char* name;
        int albums, items;
        std::wstring title;
        bool handler;
        Calls told;
        int starts;
    };
    const Case cases[] = {
        {"albums and items",
         2,
         3,
         L"Trip",
         true,
         {L"OnTitle(Trip,https://example.invalid/album)", L"OnAlbumsAdded(0,2)", L"OnItemsAdded(0,3)"},
         0},
        {"an album list with albums only",
         2,
         0,
         L"Trip",
         true,
         {L"OnTitle(Trip,https://example.invalid/album)", L"OnAlbumsAdded(0,2)"},
         0},
        {"items only",
         0,
         4,
         L"",
         true,
         {L"OnTitle(,https://example.invalid/album)", L"OnItemsAdded(0,4)"},
         0},
        {"nothing but a title", 0, 0, L"Trip", true, {L"OnTitle(Trip,https://example.invalid/album)"}, 1},
        {"everything but no handler", 2, 3, L"Trip", false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = LoaderHolding(c.albums, c.items, c.title);
        // The count includes the thread that filled the loader, so the row is judged by the
        // difference.
        int before = m_threads->starts;
        if (c.handler) {
            ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
        }
        EXPECT_EQ(loader->Load(), QXResult::Ok);
        EXPECT_EQ(m_handler->Take(), c.told);
        EXPECT_EQ(m_threads->starts - before, c.starts);
        // A started thread is still held here, so the loader counts as loading exactly in the rows
        // that start one.
        EXPECT_EQ(loader->IsLoading(), c.starts == 1);
        // Runs the page a row may have started, so that its thread does not end up in the next
        // row.
        while (m_threads->RunNext()) {
        }
        (void)m_handler->Take(); // what the started page told belongs to this row only
    }
}

// The first Load starts the page and the later ones only post a message. The posted Load posts
// itself again while the thread is held; once the page has ended it finds the loader idle and
// replays. The handler therefore hears the same content twice, first from the page and then from
// the replay.
TEST_F(QXPhotoAlbumLoaderTest, LoadWhileAPageLoadsLooksAgainEvery100msAndThenReplays) {
    Serve({{L"", {1, 2}}});
    auto loader = MakeLoader();
    ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
    ASSERT_EQ(loader->Load(), QXResult::Ok);
    ASSERT_TRUE(loader->IsLoading());

    // The answer is the post's own.
    m_callbacks->SetDelayedAnswer(QXResult::Failed);
    // Passing the post's failure on lets the caller know that no second look will come.
    EXPECT_EQ(loader->Load(), QXResult::Failed);
    m_callbacks->SetDelayedAnswer(QXResult::Ok);
    // Two calls but one delay: the refused post left nothing in the queue.
    EXPECT_EQ(m_callbacks->GetDelays(), (std::vector<int>{100}));
    EXPECT_EQ(m_callbacks->RunDelayed(), 1);
    // RunDelayed took one message out and the Load it ran put one back.
    EXPECT_EQ(m_callbacks->GetDelays(), (std::vector<int>{100})) << "still loading: posted again";
    EXPECT_TRUE(m_handler->Take().empty());

    ASSERT_TRUE(m_threads->RunNext());
    EXPECT_EQ(m_handler->Take(), (Calls{L"OnTitle(Trip,https://example.invalid/album)", L"OnAlbumsAdded(0,1)",
                                        L"OnItemsAdded(0,2)"}));
    EXPECT_EQ(m_callbacks->RunDelayed(), 1);
    EXPECT_EQ(m_handler->Take(), (Calls{L"OnTitle(Trip,https://example.invalid/album)", L"OnAlbumsAdded(0,1)",
                                        L"OnItemsAdded(0,2)"}))
        << "the replay after the thread ended";
    EXPECT_TRUE(m_callbacks->GetDelays().empty());
    // Neither the waiting nor the replay started a second thread.
    EXPECT_EQ(m_threads->starts, 1);
}

TEST_F(QXPhotoAlbumLoaderTest, PagesAppendWithTheirFirstIndexAndTheCaptionComesWithTheFirstOnly) {
    // The third value of a page is the token of the next one, so the chain runs from the empty key
    // over p2 to p3, whose missing token ends it. The totals are 2 + 0 + 1 = 3 albums and 3 + 4 +
    // 0 = 7 items.
    Serve({{L"", {2, 3, L"p2"}}, {L"p2", {0, 4, L"p3"}}, {L"p3", {1, 0}}});
    auto loader = MakeLoader();
    ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
    struct Step {
        Calls told;
        bool hasNext;
        std::uint16_t pages;
    };
    // Each index is the number held before the page: the items of p2 start at 3 and the album of
    // p3 at 2. Only the first step has a caption.
    const Step steps[] = {
        {{L"OnTitle(Trip,https://example.invalid/album)", L"OnAlbumsAdded(0,2)", L"OnItemsAdded(0,3)"},
         true,
         1},
        {{L"OnItemsAdded(3,4)"}, true, 2},
        {{L"OnAlbumsAdded(2,1)"}, false, 3},
    };
    EXPECT_EQ(loader->Load(), QXResult::Ok);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pages);
        // Called while the thread is held. In the first step the token is still empty, hence
        // False; in the later steps the old token is still there and the running page makes the
        // answer Ok.
        EXPECT_EQ(loader->LoadNext(), step.pages == 1 ? QXResult::False : QXResult::Ok)
            << "the first page has no token yet; later ones are already loading";
        EXPECT_EQ(m_threads->held.size(), 1u) << "one thread at a time";
        ASSERT_TRUE(m_threads->RunNext());
        EXPECT_EQ(m_handler->Take(), step.told);
        bool hasNext = false;
        EXPECT_EQ(loader->HasNext(hasNext), QXResult::Ok);
        EXPECT_EQ(hasNext, step.hasNext);
        EXPECT_EQ(loader->GetPageCount(), step.pages);
        if (step.hasNext) {
            // Starts the thread that the next step finds held.
            EXPECT_EQ(loader->LoadNext(), QXResult::Ok);
        }
    }
    EXPECT_EQ(loader->LoadNext(), QXResult::False);
    // Each page is asked for with the token of the one before and then parsed from a file numbered
    // by the page count, starting at 0.
    EXPECT_EQ(m_log->calls, (Calls{L"first", L"parse:photos_00000.dat", L"next:p2", L"parse:photos_00001.dat",
                                   L"next:p3", L"parse:photos_00002.dat"}));

    int albums = 0, items = 0;
    std::shared_ptr<IQXPhotoAlbum> album;
    std::shared_ptr<IQXPhotoItem> item;
    EXPECT_EQ(loader->GetAlbumCount(albums), QXResult::Ok);
    EXPECT_EQ(loader->GetItemCount(items), QXResult::Ok);
    EXPECT_EQ(albums, 3);
    EXPECT_EQ(items, 7);
    EXPECT_EQ(loader->GetAlbum(2, album), QXResult::Ok);
    EXPECT_EQ(loader->GetAlbum(3, album), QXResult::InvalidArgument);
    EXPECT_EQ(loader->GetItem(6, item), QXResult::Ok);
    EXPECT_EQ(loader->GetItem(7, item), QXResult::InvalidArgument);
    // The failed GetItem(7) left `item` untouched, so this is item 6: three items came from the
    // first page, which makes it number 3 of p2.
    std::wstring id;
    (void)item->GetId(id);
    EXPECT_EQ(id, L"p2i3");
}

// A site may hand a long page over in parts while it parses: each part is
// told as it comes, the caption with the first, and the page counts once.
TEST_F(QXPhotoAlbumLoaderTest, APageHandedOverInPartsIsToldPartByPartAndCountedOnce) {
    // Every part carries one album and two items, so three parts start at albums 0, 1, 2 and items
    // 0, 2, 4. The following page then starts at item 6.
    QXScriptedPage page{1, 2, L"p2"};
    page.parts = 3;
    Serve({{L"", page}, {L"p2", {0, 1}}});
    auto loader = MakeLoader();
    ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
    ASSERT_EQ(loader->Load(), QXResult::Ok);
    ASSERT_TRUE(m_threads->RunNext());
    EXPECT_EQ(m_handler->Take(), (Calls{L"OnTitle(Trip,https://example.invalid/album)", L"OnAlbumsAdded(0,1)",
                                        L"OnItemsAdded(0,2)", L"OnAlbumsAdded(1,1)", L"OnItemsAdded(2,2)",
                                        L"OnAlbumsAdded(2,1)", L"OnItemsAdded(4,2)"}));
    // TakePart leaves the count alone; only the end of the page raises it.
    EXPECT_EQ(loader->GetPageCount(), 1);
    EXPECT_FALSE(loader->IsLoading());
    ASSERT_EQ(loader->LoadNext(), QXResult::Ok) << "the token came with the last part";
    ASSERT_TRUE(m_threads->RunNext());
    EXPECT_EQ(m_handler->Take(), (Calls{L"OnItemsAdded(6,1)"}));
    // One download but three parse calls on the same file, one for each part.
    EXPECT_EQ(m_log->calls, (Calls{L"first", L"parse:photos_00000.dat", L"parse:photos_00000.dat",
                                   L"parse:photos_00000.dat", L"next:p2", L"parse:photos_00001.dat"}));
}

// Only an album whose pages together hold nothing is empty: a last page
// with nothing on it after sub-albums or photos is just the end.
TEST_F(QXPhotoAlbumLoaderTest, AnEmptyAlbumIsToldOnceWithItsCaption) {
    // The caption of each case's own album.
    const auto title = [](const wchar_t* album) {
        return L"OnTitle(Trip,https://example.invalid/" + std::wstring(album) + L")";
    };
    const struct {
        const wchar_t* album;
        Pages pages;
        // An empty inner list means that the page told nothing: it brought no content, it is not
        // the first page, and the album already holds something.
        std::vector<Calls> told; // page by page
    } cases[] = {
        {L"nothing", {{L"", {0, 0}}}, {{L"OnEmpty", title(L"nothing")}}},
        {L"subalbums", // then an empty page
         {{L"", {2, 0, L"p2"}}, {L"p2", {0, 0}}},
         {{title(L"subalbums"), L"OnAlbumsAdded(0,2)"}, {}}},
        {L"photos", // then an empty page
         {{L"", {0, 3, L"p2"}}, {L"p2", {0, 0}}},
         {{title(L"photos"), L"OnItemsAdded(0,3)"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.album));
        Serve(c.pages);
        auto loader = MakeLoader(c.album);
        ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
        ASSERT_EQ(loader->Load(), QXResult::Ok);
        for (std::size_t page = 0; page < c.told.size(); ++page) {
            // Page 0 was started by Load; each later page needs its own LoadNext with the token
            // the page before it left.
            if (page > 0) {
                ASSERT_EQ(loader->LoadNext(), QXResult::Ok);
            }
            ASSERT_TRUE(m_threads->RunNext());
            EXPECT_EQ(m_handler->Take(), c.told[page]) << "page " << page;
        }
    }
}

// A failed page ends the listing but keeps what it gave; its answer is not
// kept as a page file, so the next load asks the site again.
TEST_F(QXPhotoAlbumLoaderTest, AFailedPageEndsTheListingAndIsNeverKept) {
    struct Case {
        const char* name;
        QXScriptedPage bad;
        Calls told;
    };
    // Two good pages come first and give 1 + 2 = 3 items, so the items rescued from the third page
    // start at index 3. Its token "more" must not survive the failure.
    const Case cases[] = {
        {"download fails", {0, 0, L"", true}, {}},
        {"the answer does not parse, after giving two items",
         {0, 2, L"more", false, true},
         {L"OnItemsAdded(3,2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({{L"", {0, 1, L"p2"}}, {L"p2", {0, 2, L"p3"}}, {L"p3", c.bad}});
        auto loader = MakeLoader(L"fail");
        // Both rows use the same album folder, so page files left by the row before must go, or
        // they would be parsed instead of downloaded.
        ASSERT_EQ(loader->ClearCache(), QXResult::Ok);
        ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
        ASSERT_EQ(loader->Load(), QXResult::Ok);
        ASSERT_TRUE(m_threads->RunNext());
        ASSERT_EQ(loader->LoadNext(), QXResult::Ok);
        ASSERT_TRUE(m_threads->RunNext());
        (void)m_handler->Take();
        ASSERT_EQ(loader->LoadNext(), QXResult::Ok);
        ASSERT_TRUE(m_threads->RunNext());
        EXPECT_EQ(m_handler->Take(), c.told);
        // Starts as true so that the check proves HasNext wrote the answer.
        bool hasNext = true;
        EXPECT_EQ(loader->HasNext(hasNext), QXResult::Ok);
        EXPECT_FALSE(hasNext);
        // The failed page is counted as well, although it leaves no file.
        EXPECT_EQ(loader->GetPageCount(), 3);
        EXPECT_TRUE(std::filesystem::exists(AlbumFolder("fail") + "/photos_00001.dat"));
        EXPECT_FALSE(std::filesystem::exists(AlbumFolder("fail") + "/photos_00002.dat"));
        // Nothing but the page files is left in the folder.
        int entries = 0;
        // A foreign entry adds 100, so the total is 2 only when the two page files are all there
        // is; a temporary file left behind would show at once.
        for (const auto& entry : std::filesystem::directory_iterator(AlbumFolder("fail")))
            entries += entry.path().filename().string().rfind("photos_", 0) == 0 ? 1 : 100;
        EXPECT_EQ(entries, 2);
    }
}

TEST_F(QXPhotoAlbumLoaderTest, StoredPagesAreParsedWithoutAskingTheSite) {
    Serve({{L"", {1, 2, L"p2"}}, {L"p2", {0, 1}}});
    auto first = MakeLoader();
    ASSERT_EQ(first->Load(), QXResult::Ok);
    ASSERT_TRUE(m_threads->RunNext());
    ASSERT_EQ(first->LoadNext(), QXResult::Ok);
    ASSERT_TRUE(m_threads->RunNext());
    // Two pages with two calls each, the request to the site and the parse.
    EXPECT_EQ(m_log->calls.size(), 4u);
    m_log->calls.clear();

    // The site is unreachable now: every page comes from the cache.
    Serve({{L"", {1, 2, L"p2", true}}, {L"p2", {0, 1, L"", true}}});
    // Made without a previous loader, so it begins with an empty token and page count 0 and has to
    // go through the pages again.
    auto again = MakeLoader();
    ASSERT_EQ(again->SetHandler(m_handler), QXResult::Ok);
    ASSERT_EQ(again->Load(), QXResult::Ok);
    ASSERT_TRUE(m_threads->RunNext());
    ASSERT_EQ(again->LoadNext(), QXResult::Ok);
    ASSERT_TRUE(m_threads->RunNext());
    EXPECT_EQ(m_handler->Take(), (Calls{L"OnTitle(Trip,https://example.invalid/album)", L"OnAlbumsAdded(0,1)",
                                        L"OnItemsAdded(0,2)", L"OnItemsAdded(2,1)"}));
    // No "first" and no "next:p2": the scripted downloads, which would fail now, were never asked
    // for.
    EXPECT_EQ(m_log->calls, (Calls{L"parse:photos_00000.dat", L"parse:photos_00001.dat"}));
}

TEST_F(QXPhotoAlbumLoaderTest, ClearCacheRemovesOnlyThePageFilesSoTheNextLoadDownloadsAgain) {
    Serve({{L"", {0, 1}}});
    auto loader = MakeLoader(L"a/b:c");
    LQXPath page12;
    ASSERT_TRUE(GetAlbumPageFilePath(*m_account, L"a/b:c", 12, page12));
    // The slash and the colon of the album id are escaped, so the id stays a single folder name;
    // the page number is padded to five digits.
    EXPECT_EQ(page12.GetPath().native(), AlbumFolder("a%2Fb%3Ac") + "/photos_00012.dat");
    ASSERT_EQ(loader->Load(), QXResult::Ok);
    ASSERT_TRUE(m_threads->RunNext());
    const std::string folder = AlbumFolder("a%2Fb%3Ac");
    ASSERT_TRUE(std::filesystem::exists(folder + "/photos_00000.dat"));
    for (const char* name :
         {"/photos_00012.dat", "/photos_x.DAT", "/Photos_1.dat", "/photos_dt_a.txt", "/other.dat"})
        std::ofstream(folder + name) << "x";
    std::filesystem::create_directories(folder + "/sub");
    std::ofstream(folder + "/sub/photos_00000.dat") << "x";

    EXPECT_EQ(loader->ClearCache(), QXResult::Ok);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        left.push_back(std::filesystem::relative(entry.path(), folder).string());
    // Directory iteration has no fixed order, so the names are sorted; by byte value the capital P
    // comes first.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Photos_1.dat", "other.dat", "photos_dt_a.txt", "photos_x.DAT",
                                              "sub", "sub/photos_00000.dat"}));
    // Starts at -1 so that the 0 below must have been written by GetItemCount.
    int items = -1;
    EXPECT_EQ(loader->GetItemCount(items), QXResult::Ok);
    EXPECT_EQ(items, 0);
    EXPECT_EQ(loader->GetPageCount(), 0);

    m_log->calls.clear();
    ASSERT_EQ(loader->Load(), QXResult::Ok);
    ASSERT_TRUE(m_threads->RunNext());
    // "first" is back in the log: with its file gone, the page is asked from the site again.
    EXPECT_EQ(m_log->calls, (Calls{L"first", L"parse:photos_00000.dat"}));
}

TEST_F(QXPhotoAlbumLoaderTest, ThreadsThatCannotStartLeaveTheLoaderIdle) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QXResult expected;
    };
    // Each row breaks one link of the chain that StartDataLoaderThread walks, and Load must return
    // the answer belonging to that link.
    const Case cases[] = {
        {"the thread service refuses", [this] { m_threads->answer = QXResult::Failed; }, QXResult::Failed},
        {"the account has no site", [this] { m_account->SetPhotoSite(nullptr); }, QXResult::NotAvailable},
        {"the site makes no loader",
         [this] { m_account->SetPhotoSite(std::make_shared<QXTestPhotoSite>(L"site", nullptr)); },
         QXResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is put back in order before each row changes it, so the faults do not add
        // up.
        m_threads->answer = QXResult::Ok;
        m_account->SetPhotoSite(m_site);
        c.arrange();
        auto loader = MakeLoader();
        ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
        EXPECT_EQ(loader->Load(), c.expected);
        EXPECT_FALSE(loader->IsLoading());
        // The second call shows that m_runningThread was let go: had it stayed set, Load would
        // have posted a message and returned the answer of the post.
        EXPECT_EQ(loader->Load(), c.expected) << "tried again at once, never re-posted";
        EXPECT_TRUE(m_callbacks->GetDelays().empty());
    }
    std::weak_ptr<IQXPhotoAccount> gone;
    {
        auto account = std::make_shared<QXTestPhotoAccount>(L"site", L"gone");
        gone = account;
    }
    // The account died with the block above, so the loader's weak reference cannot be locked and
    // both calls answer False.
    auto orphan = std::make_shared<QXPhotoAlbumLoader>(gone, L"", nullptr);
    EXPECT_EQ(orphan->Load(), QXResult::False);
    EXPECT_EQ(orphan->ClearCache(), QXResult::False);
}

TEST_F(QXPhotoAlbumLoaderTest, ANewLoaderStartsFromWhatThePreviousOneHeld) {
    Serve({{L"", {1, 2, L"p2"}}});
    auto previous = LoaderHolding(1, 2, L"Trip");
    ASSERT_EQ(previous->SetHandler(m_handler), QXResult::Ok);
    // Takes over title, lists, token and page count, but not the handler, which has to be set
    // again.
    auto next = MakeLoader(L"album", previous);
    ASSERT_EQ(next->SetHandler(m_handler), QXResult::Ok);
    EXPECT_EQ(next->Load(), QXResult::Ok);
    EXPECT_EQ(m_handler->Take(), (Calls{L"OnTitle(Trip,https://example.invalid/album)", L"OnAlbumsAdded(0,1)",
                                        L"OnItemsAdded(0,2)"}));
    EXPECT_EQ(next->GetPageCount(), 1);
    // The one start is the page that filled the previous loader.
    EXPECT_EQ(m_threads->starts, 1) << "nothing loaded again";
}

TEST_F(QXPhotoAlbumLoaderTest, AHandlerThatWentAwayMissesResultsButALaterLoadReplaysThem) {
    Serve({{L"", {0, 2}}});
    auto loader = MakeLoader();
    auto handler = std::make_shared<QXRecordingHandler>();
    ASSERT_EQ(loader->SetHandler(handler), QXResult::Ok);
    // The null handler is refused and the one set before stays in place.
    ASSERT_EQ(loader->SetHandler(nullptr), QXResult::InvalidArgument);
    ASSERT_EQ(loader->Load(), QXResult::Ok);
    // The loader holds the handler weakly, so this ends it while the page is still on its way; the
    // page is stored all the same.
    handler.reset();
    ASSERT_TRUE(m_threads->RunNext());
    ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
    EXPECT_EQ(loader->Load(), QXResult::Ok);
    EXPECT_EQ(m_handler->Take(),
              (Calls{L"OnTitle(Trip,https://example.invalid/album)", L"OnItemsAdded(0,2)"}));
    EXPECT_EQ(loader->RemoveHandler(), QXResult::Ok);
    EXPECT_EQ(loader->Load(), QXResult::Ok) << "no handler: a new page is asked for";
    // The page started by the last Load is still held, and this handler has been removed, so it
    // hears nothing.
    EXPECT_TRUE(m_handler->Take().empty());
}

TEST_F(QXPhotoAlbumLoaderTest, ContentsRequestsQueueInTheirOrderAndOnlyOnce) {
    auto loader = LoaderHolding(3, 20, L"Trip");
    // Contents requests are remembered per loader. With a second, shorter list the neighbour
    // ranges reach an end after a few items.
    auto list = LoaderHolding(3, 10, L"Trip");
    ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
    ASSERT_EQ(list->SetHandler(m_handler), QXResult::Ok);
    using Indexes = std::vector<unsigned>;

    ASSERT_EQ(loader->LoadItemThumbnails(10, 5, 12, 1000, true), QXResult::Ok);
    ASSERT_EQ(m_contents.size(), 1u);
    // The range is 10 to 14 and the pivot 12, so the queue starts there and wraps to 10.
    EXPECT_EQ(m_contents.back()->GetItemThumbnailRequestIndexes(), (Indexes{12, 13, 14, 10, 11}));
    EXPECT_TRUE(m_contents.back()->GetFlag());
    // Pivot 0 lies below the range and pivot 9 in the next call above it; both are clamped and
    // give the plain order.
    ASSERT_EQ(loader->LoadItemThumbnails(2, 3, 0, 0, false), QXResult::Ok);
    EXPECT_EQ(m_contents.back()->GetItemThumbnailRequestIndexes(), (Indexes{2, 3, 4}));
    ASSERT_EQ(loader->LoadItemThumbnails(2, 3, 9, 0, false), QXResult::Ok);
    EXPECT_EQ(m_contents.back()->GetItemThumbnailRequestIndexes(), (Indexes{2, 3, 4}));

    ASSERT_EQ(list->LoadItemContents(5, 2), QXResult::Ok);
    EXPECT_EQ(m_contents.back()->GetContentRequestIndexes(), (Indexes{5, 6, 7, 4, 3}));
    ASSERT_EQ(list->LoadItemContents(5, 2), QXResult::Ok);
    EXPECT_EQ(m_contents.back()->GetContentRequestIndexes(), Indexes{}) << "a repeat queues nothing";
    ASSERT_EQ(list->LoadItemContents(8, 3), QXResult::Ok);
    // The reach is 5 to 11, cut to 9 at the end of the list; 7, 6 and 5 were queued by the first
    // request, which leaves 8 and 9.
    EXPECT_EQ(m_contents.back()->GetContentRequestIndexes(), (Indexes{8, 9}));
    ASSERT_EQ(list->LoadItemContents(1, 0), QXResult::Ok);
    EXPECT_EQ(m_contents.back()->GetContentRequestIndexes(), (Indexes{1}));

    ASSERT_EQ(loader->LoadAlbumThumbnails(1, 2), QXResult::Ok);
    EXPECT_EQ(m_contents.back()->GetAlbumRequestIndexes(), (Indexes{1, 2}));
    const std::size_t made = m_contents.size();
    // One notice for each contents thread, although none of the held threads has been run since.
    EXPECT_EQ(m_handler->Take(), Calls(made, L"Started"));

    // Ranges outside the lists, including ones whose end wraps around.
    EXPECT_EQ(loader->LoadAlbumThumbnails(2, 2), QXResult::InvalidArgument);
    // In 32 bits this end would wrap to 1 and look valid.
    EXPECT_EQ(loader->LoadAlbumThumbnails(UINT_MAX, 2), QXResult::InvalidArgument);
    EXPECT_EQ(loader->LoadItemThumbnails(19, 2, 0, 0, false), QXResult::InvalidArgument);
    EXPECT_EQ(loader->LoadItemThumbnails(UINT_MAX, 2, 0, 0, false), QXResult::InvalidArgument);
    EXPECT_EQ(loader->LoadItemThumbnails(1, UINT_MAX, 0, 0, false), QXResult::InvalidArgument);
    EXPECT_EQ(list->LoadItemContents(-1, 2), QXResult::InvalidArgument);
    EXPECT_EQ(list->LoadItemContents(10, 2), QXResult::InvalidArgument);
    EXPECT_EQ(list->LoadItemContents(INT_MIN, INT_MAX), QXResult::InvalidArgument);
    // A refused range is turned down before a thread is made, so the observer saw none.
    EXPECT_EQ(m_contents.size(), made);
    ASSERT_EQ(list->LoadItemContents(9, INT_MAX), QXResult::Ok) << "a radius past both ends stops at them";
    // The walk goes from 9 down to 0. The earlier requests covered 1 and 3 to 8, so 9, 2 and 0 are
    // left, and 9 itself heads the list.
    EXPECT_EQ(m_contents.back()->GetContentRequestIndexes(), (Indexes{2, 0}))
        << "all others were queued before";

    // Without a handler nothing starts.
    ASSERT_EQ(loader->RemoveHandler(), QXResult::Ok);
    // The range is valid; the answer comes from starting a thread whose handler has gone.
    EXPECT_EQ(loader->LoadItemThumbnails(0, 1, 0, 0, false), QXResult::False);
}

// A thread that joins after PauseAll or StopAll must not run on as if nothing had happened. Each
// row therefore adds one thread before the call and one after it and expects the same flags on
// both.
TEST(PhotoAlbumLoaderThreadManager, ThreadsAddedLaterTakeOnTheRegistryState) {
    // The smallest concrete thread: it is never started here, only its pause and stop flags are
    // read.
    class Flags : public QXThread {
    public:
        QXResult Run(void*, std::uintptr_t&) override { return QXResult::Ok; }
        QXResult OnRunEnd(std::uintptr_t) override { return QXResult::Ok; }
    };
    struct Case {
        const char* name;
        std::function<void(PhotoAlbumLoaderThreadManager&)> before;
        bool paused, stopped;
    };
    const Case cases[] = {
        {"running", [](auto&) {}, false, false},
        {"paused", [](auto& m) { m.PauseAll(); }, true, false},
        {"stopped", [](auto& m) { m.StopAll(); }, false, true},
        {"paused and resumed", [](auto& m) { m.PauseAll(), m.ResumeAll(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto early = std::make_shared<Flags>(), late = std::make_shared<Flags>();
        {
            PhotoAlbumLoaderThreadManager manager;
            manager.AddThread(early);
            c.before(manager);
            manager.AddThread(late);
            // Added twice on purpose; the count of 2 shows that a known thread is not entered
            // again.
            manager.AddThread(late);
            EXPECT_EQ(manager.GetThreadCount(), 2u);
            for (const auto& thread : {early, late}) {
                EXPECT_EQ(thread->IsPaused(), c.paused);
                EXPECT_EQ(thread->IsStopRequested(), c.stopped);
            }
        }
        // The manager went out of scope with the inner block, while the two threads are still
        // owned here and can be asked.
        EXPECT_TRUE(early->IsStopRequested() && late->IsStopRequested())
            << "the registry stops all as it goes";
    }
}

// A stopped loader's threads touch the cache no more, even when they only
// get to run after the cache has gone: the page download and the thumbnail
// batch it queued, stopped through the loader itself or through a later
// loader of the album that took over from it.
TEST_F(QXPhotoAlbumLoaderTest, AStoppedLoadersThreadsWriteNothingIntoTheCache) {
    const struct {
        const char* name;
        bool thumbnails;
        bool takenOver;
    } cases[] = {
        {"page download", false, false},
        {"page download, taken over", false, true},
        {"thumbnail batch", true, false},
        {"thumbnail batch, taken over", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<QXPhotoAlbumLoader> loader;
        if (c.thumbnails) {
            // The page that fills the loader has already run, so the thumbnail batch is the one
            // thread held below.
            loader = LoaderHolding(0, 2, L"Trip");
            ASSERT_EQ(loader->SetHandler(m_handler), QXResult::Ok);
            ASSERT_EQ(loader->LoadItemThumbnails(0, 2, 0, 0, false), QXResult::Ok);
        } else {
            Serve({{L"", {0, 1}}});
            loader = MakeLoader();
            ASSERT_EQ(loader->Load(), QXResult::Ok);
        }
        ASSERT_EQ(m_threads->held.size(), 1u);
        (c.takenOver ? MakeLoader(L"album", loader) : loader)->Stop();
        // The cache goes after Stop and before the threads run, so any write of theirs would bring
        // the folder back and show in the check below.
        std::filesystem::remove_all(PhotosFolder());
        while (m_threads->RunNext()) {
        }
        EXPECT_FALSE(std::filesystem::exists(PhotosFolder()));
        (void)m_handler->Take(); // the start notices of the batch
    }
}

} // namespace
