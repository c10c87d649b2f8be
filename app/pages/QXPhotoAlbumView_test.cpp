// The album page's own logic over a recording browser: what it runs in the
// page and when, with a pumped message-callback service and a fixed loader.
#include "app/pages/QXPhotoAlbumPreferences.h"
#include "app/pages/QXPhotoAlbumView.h"

#include "app/pages/QXDesktopHandOff.h"
#include "app/pages/testing/QXAlbumPageFakes.h"

#include "app/accounts/QXPhotoService.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXPumpedMessageCallbackService.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/IQXBrowserLaterScripts.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/QXToolbar.h"
#include "framework/view/testing/RecordingPlatformBrowserView.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace {

std::size_t Count(const std::wstring& text, const std::wstring& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class QXPhotoAlbumViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUiThreadToCurrent();
        SetPlatformBrowserViewMaker([this](std::shared_ptr<IQXView>& view) {
            auto made = MakeBrowser();
            browser = made;
            view = made;
            return QXResult::Ok;
        });
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXTestDirectoryService>(
                      std::string(GLIMMERBOX_SOURCE_DIR) + "/resources", m_folder.String())),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXMessageCallbackService>(callbacks), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXPreferenceService>(std::make_shared<QXXMLPreferenceService>()),
                  QXResult::Ok);
        auto photos = std::make_shared<QXPhotoService>();
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(photos), QXResult::Ok);
        ASSERT_EQ(manager.InitializeAll(), QXResult::Ok);
        auto account = std::make_shared<QXTestPhotoAccount>(L"Site", L"acct");
        account->SetPhotoSite(std::make_shared<QXTestPhotoSite>(L"Site", nullptr));
        account->SetAlbumLoader(L"album", loader);
        ASSERT_EQ(photos->AddAccount(account), QXResult::Ok);
        for (int i = 0; i < 300; ++i) {
            auto item = std::make_shared<QXFakeTileItem>();
            item->previewCached = true;
            item->taken = QXDateTime(QXDate(2016, 1, 1) + boost::gregorian::days(i / 120));
            items.push_back(item);
            loader->items.push_back(item);
        }
        page = std::make_shared<QXPhotoAlbumView>(L"Site", L"acct", L"album");
        page->SetTileClock([this] { return now; });
        ASSERT_EQ(page->Create(L"PhotoAlbum", [](const std::shared_ptr<IQXView>&, QXResult r) { return r; }),
                  QXResult::Ok);
        ASSERT_EQ(page->OnDocumentComplete(browser, L"file:///t/Glimmerbox/views/PhotoAlbum/index.html"),
                  QXResult::Ok);
        browser->scripts.clear();
    }
    virtual std::shared_ptr<viewtest::RecordingPlatformBrowserView> MakeBrowser() {
        return std::make_shared<viewtest::RecordingPlatformBrowserView>(m_log);
    }
    void TearDown() override {
        if (page)
            (void)page->Destroy({}); // a test may have destroyed it already
        page.reset();
        SetPlatformBrowserViewMaker({});
        (void)GetServiceManager().TerminateAll(); // nothing to report at the end
    }
    // The tiles of each script run so far (setItemPicture calls), in order.
    std::vector<std::size_t> TilesPerScript() const {
        std::vector<std::size_t> tiles;
        for (const auto& script : browser->scripts)
            tiles.push_back(Count(script, L"QXAlbum.setItemPicture("));
        return tiles;
    }

    viewtest::Log m_log;
    qxtesting::TemporaryFolder m_folder;
    std::shared_ptr<QXPumpedMessageCallbackService> callbacks =
        std::make_shared<QXPumpedMessageCallbackService>();
    std::shared_ptr<QXFakeAlbumLoader> loader = std::make_shared<QXFakeAlbumLoader>();
    std::vector<std::shared_ptr<QXFakeTileItem>> items;
    std::shared_ptr<viewtest::RecordingPlatformBrowserView> browser;
    std::shared_ptr<QXPhotoAlbumView> page;
    std::uint64_t now = 1000;
};

TEST_F(QXPhotoAlbumViewTest, NamesToolbarsAndRefreshModes) {
    std::wstring name;
    EXPECT_EQ(page->GetViewString(name), QXResult::Ok);
    EXPECT_EQ(name, L"PhotoAlbum(Site|Sub)");
    struct Bar {
        int index;
        std::vector<std::wstring> texts;
    };
    const Bar bars[] = {
        {0, {L"RefreshView(Reload)", L"NoAction", L"NoAction"}},
        {1, {L"StartPhotoSlideshow(Site|acct|album)"}},
        {2,
         {L"PhotoAlbumResizeThumbnail(ZoomOut)", L"PhotoAlbumResizeThumbnail(ZoomIn)",
          L"ShowMenu(templates/Glimmerbox/views/PhotoAlbum/menu.xml)"}},
        {3, {}},
    };
    for (const Bar& bar : bars) {
        std::shared_ptr<IQXToolbar> toolbar;
        ASSERT_EQ(page->GetToolbar(bar.index, toolbar), QXResult::Ok);
        ASSERT_TRUE(toolbar);
        int count = 0;
        ASSERT_EQ(toolbar->GetCount(count), QXResult::Ok);
        std::vector<std::wstring> texts(static_cast<std::size_t>(count));
        for (unsigned i = 0; i < texts.size(); ++i)
            EXPECT_EQ(toolbar->GetItem(i, texts[i]), QXResult::Ok);
        EXPECT_EQ(texts, bar.texts) << bar.index;
    }
    struct Mode {
        std::wstring text;
        QXResult result;
    };
    const Mode modes[] = {{L"LoadNextItem|x", QXResult::False},
                          {L"reload", QXResult::InvalidArgument},
                          {L"", QXResult::InvalidArgument}};
    for (const Mode& mode : modes)
        EXPECT_EQ(page->Refresh(mode.text), mode.result) << ToUTF8(mode.text);

    auto list = std::make_shared<QXPhotoAlbumView>(L"S", L"a", L"");
    EXPECT_EQ(list->GetViewString(name), QXResult::Ok);
    EXPECT_EQ(name, L"(S|Root)"); // not created: no view name yet
    EXPECT_EQ(list->Refresh(L"Reload"), QXResult::Failed);
}

// 25 previews within a moment: the first tile at once in a script of its
// own, the rest lowest index first in scripts of at most ten, each at least
// 130 ms after the one before; no tile twice.
TEST_F(QXPhotoAlbumViewTest, PreviewsGoOutTenAtMostPerSpacedScript) {
    for (int i = 24; i >= 0; --i)
        EXPECT_EQ(page->OnItemPreviewLoaded(i, loader), QXResult::Ok);
    EXPECT_EQ(TilesPerScript(), (std::vector<std::size_t>{1}));
    // The first script's completion asks again after 150 ms; the refused
    // attempts of the queued tiles after 130 ms each.
    EXPECT_EQ(callbacks->GetDelays().front(), 150);
    now += 100;
    (void)callbacks->RunDelayed(); // still inside the spacing: only new retries
    EXPECT_EQ(TilesPerScript().size(), 1u);
    for (int round = 0; round < 6; ++round) {
        now += 130;
        (void)callbacks->RunDelayed();
    }
    EXPECT_EQ(TilesPerScript(), (std::vector<std::size_t>{1, 10, 10, 4}));
    std::wstring all;
    for (const auto& script : browser->scripts)
        all += script;
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(Count(all, L"setItemPicture(" + std::to_wstring(i) + L","), 1u) << i;
    EXPECT_LT(all.find(L"setItemPicture(1,"), all.find(L"setItemPicture(2,"));
    // The chain ends: what is still queued runs out without queuing more
    // or sending a tile again.
    for (int round = 0; round < 4 && !callbacks->GetDelays().empty(); ++round) {
        now += 150;
        (void)callbacks->RunDelayed();
    }
    EXPECT_TRUE(callbacks->GetDelays().empty());
    EXPECT_EQ(TilesPerScript(), (std::vector<std::size_t>{1, 10, 10, 4}));
}

// A run of 250 photos: batches of 100, 100 and 50, 25 ms apart, then the
// thumbnails of the whole run, once.
TEST_F(QXPhotoAlbumViewTest, ARunGoesOutInBatchesThenAsksForItsThumbnailsOnce) {
    ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, 1), QXResult::Ok); // by day
    EXPECT_EQ(page->OnItemsAdded(0, 250, loader), QXResult::Ok);
    for (int round = 0; round < 5; ++round) {
        for (int delay : callbacks->GetDelays())
            EXPECT_EQ(delay, QXPhotoAlbumView::kBatchDelayMs);
        (void)callbacks->RunDelayed();
    }
    std::vector<std::size_t> perBatch;
    for (const auto& script : browser->scripts)
        perBatch.push_back(Count(script, L"{'uid':'") - Count(script, L"',items:"));
    EXPECT_EQ(perBatch, (std::vector<std::size_t>{100, 100, 50}));
    ASSERT_EQ(loader->thumbnailRequests.size(), 1u);
    const auto& request = loader->thumbnailRequests[0];
    EXPECT_EQ(request.first, 0u);
    EXPECT_EQ(request.count, 250u);
    EXPECT_EQ(request.pivot, 0u);
    EXPECT_EQ(request.delayMs, 0);
    // Photo 100..119 share their day with 0..99's last day: one key in two batches.
    EXPECT_NE(browser->scripts[0].find(L"{'uid':'20160101'"), std::wstring::npos);
    EXPECT_NE(browser->scripts[1].find(L"{'uid':'20160101'"), std::wstring::npos);
    // This site does not let the order change: earliest first, flag false.
    EXPECT_NE(browser->scripts[0].find(L"], true, false, false);"), std::wstring::npos);
    bool has = false;
    EXPECT_EQ(page->HasShowingPhotoItem(has), QXResult::Ok);
    EXPECT_TRUE(has);
}

// Photos placed in their day's group by the time their files were written
// (their dates taken were not known: their files had not answered), whose
// dates taken workers learn later: at their next tile report, the tiles
// whose day changed move to their days' groups, all those of one flush in
// one script before its tiles; a date that leaves a photo in its group, a
// date still unknown, and a photo placed by its date taken move nothing.
TEST_F(QXPhotoAlbumViewTest, ALateDateTakenMovesItsTileToItsDaysGroup) {
    ASSERT_EQ(SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, 1), QXResult::Ok); // by day
    const QXDateTime written(QXDate(2024, 1, 1), boost::posix_time::hours(12));
    const QXDateTime june(QXDate(2020, 6, 1), boost::posix_time::hours(12));
    struct Late {
        const char* name;
        QXDateTime placedBy; // the date taken when it was placed (none: its file's time)
        QXDateTime learnt;   // its date taken when it is reported
        bool moves;
    };
    const Late cases[] = {
        {"another day", {}, june, true},
        {"the same day", {}, written + boost::posix_time::hours(3), false},
        {"still unknown", {}, {}, false},
        {"placed by its date taken", written, june, false},
        {"another day too", {}, june + boost::posix_time::hours(1), true},
    };
    const auto count = static_cast<int>(std::size(cases));
    for (int i = 0; i < count; ++i) {
        items[i]->created = written;
        items[i]->taken = cases[i].placedBy;
    }
    EXPECT_EQ(page->OnItemsAdded(0, count, loader), QXResult::Ok);
    for (int round = 0; round < 3 && loader->thumbnailRequests.empty(); ++round)
        (void)callbacks->RunDelayed();
    ASSERT_EQ(loader->thumbnailRequests.size(), 1u) << "the empty tiles did not all go out";
    EXPECT_EQ(Count(browser->scripts[0], L"{'uid':'20240101'"), 1u);
    for (int i = 0; i < count; ++i)
        items[i]->taken = cases[i].learnt;
    // The first report starts the spacing of the tile scripts; the others
    // come within it and go out together.
    EXPECT_EQ(page->OnItemPreviewLoaded(100, loader), QXResult::Ok);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(page->OnItemPreviewLoaded(i, loader), QXResult::Ok);
    for (int round = 0; round < 3; ++round) {
        now += 150;
        (void)callbacks->RunDelayed();
    }
    std::wstring moves;
    std::size_t moveScripts = 0;
    for (const auto& script : browser->scripts)
        if (script.find(L"QXAlbum.moveItems(") != std::wstring::npos) {
            ++moveScripts;
            moves = script;
        }
    ASSERT_EQ(moveScripts, 1u) << "the moves of one flush went out in " << moveScripts << " scripts";
    EXPECT_EQ(Count(moves, L"QXAlbum.moveItems("), 1u);
    EXPECT_LT(moves.find(L"QXAlbum.moveItems("), moves.find(L"QXAlbum.setItemPicture("))
        << "the tiles went before the moves";
    EXPECT_NE(moves.find(L"QXAlbum.moveItems([{'uid':'20200601',"), std::wstring::npos) << ToUTF8(moves);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Count(moves, L"{'uid':'" + std::to_wstring(i) + L"'}"), cases[i].moves ? 1u : 0u)
            << cases[i].name;
    // A tile moves once: later reports of the same photos move nothing.
    const std::size_t sent = browser->scripts.size();
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(page->OnItemThumbnailLoaded(i, loader), QXResult::Ok);
    for (int round = 0; round < 3; ++round) {
        now += 150;
        (void)callbacks->RunDelayed();
    }
    for (std::size_t i = sent; i < browser->scripts.size(); ++i)
        EXPECT_EQ(browser->scripts[i].find(L"QXAlbum.moveItems("), std::wstring::npos) << "moved again";
}

// A browser whose page answers the paced scripts only when the test says so,
// as a page in another process answers when it gets to them.
class LaterAnsweringBrowser final : public viewtest::RecordingPlatformBrowserView,
                                    public IQXBrowserLaterScripts {
public:
    using RecordingPlatformBrowserView::RecordingPlatformBrowserView;
    void RunJavaScriptLater(const std::wstring& script, std::function<void(QXLaterScript)> done) override {
        scripts.push_back(script);
        unanswered.push_back(std::move(done));
    }
    // The page answers the oldest script still waiting (or the time to wait
    // for its answer runs out).
    void Answer(QXLaterScript outcome = QXLaterScript::Ran) {
        ASSERT_FALSE(unanswered.empty());
        auto done = std::move(unanswered.front());
        unanswered.erase(unanswered.begin());
        done(outcome);
    }
    std::vector<std::function<void(QXLaterScript)>> unanswered;
};

class QXPhotoAlbumViewLaterTest : public QXPhotoAlbumViewTest {
protected:
    std::shared_ptr<viewtest::RecordingPlatformBrowserView> MakeBrowser() override {
        later = std::make_shared<LaterAnsweringBrowser>(m_log);
        return later;
    }
    std::shared_ptr<LaterAnsweringBrowser> later;
};

// The paced scripts go without the UI thread waiting for the page. The next
// script of a chain follows its delay counted from the sending of the one
// before, but never before the page has answered it, or the time to wait
// for that answer has run out (the page still runs that script first); a
// script the page did not run ends its chain until the next callback.
TEST_F(QXPhotoAlbumViewLaterTest, PacedScriptsFollowTheirSendingAndNeverOvertakeTheirAnswer) {
    for (int i = 24; i >= 0; --i)
        EXPECT_EQ(page->OnItemPreviewLoaded(i, loader), QXResult::Ok);
    EXPECT_EQ(TilesPerScript(), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(callbacks->GetDelays().empty()) << "waiting for the answer, nothing else is posted";
    struct Step {
        std::uint64_t answerAfterMs; // from the sending
        QXLaterScript outcome;
        std::vector<int> delays; // posted by the answer
    };
    const Step steps[] = {
        {200, QXLaterScript::Ran, {0}},       // answered late: the next flush at once
        {40, QXLaterScript::Ran, {110}},      // the rest of the 150 ms
        {5000, QXLaterScript::NoAnswer, {0}}, // no answer in time: the next flush at once
        {150, QXLaterScript::NotRun, {}},     // did not run: no follow-up
    };
    std::size_t sent = 1;
    for (const Step& step : steps) {
        now += step.answerAfterMs;
        later->Answer(step.outcome);
        EXPECT_EQ(callbacks->GetDelays(), step.delays) << step.answerAfterMs;
        for (int delay : step.delays)
            now += static_cast<std::uint64_t>(delay);
        (void)callbacks->RunDelayed();
        if (!step.delays.empty()) {
            EXPECT_EQ(browser->scripts.size(), ++sent);
        }
    }
    EXPECT_EQ(TilesPerScript(), (std::vector<std::size_t>{1, 10, 10, 4}));
    EXPECT_TRUE(later->unanswered.empty());
    // The next callback starts the chain again with what is still queued.
    now += 150;
    EXPECT_EQ(page->OnItemPreviewLoaded(25, loader), QXResult::Ok);
    EXPECT_EQ(page->OnItemPreviewLoaded(26, loader), QXResult::Ok);
    EXPECT_EQ(TilesPerScript(), (std::vector<std::size_t>{1, 10, 10, 4, 1}));
    now += 10;
    later->Answer();
    EXPECT_EQ(callbacks->GetDelays(), (std::vector<int>{140}));
    now += 140;
    (void)callbacks->RunDelayed();
    EXPECT_EQ(TilesPerScript(), (std::vector<std::size_t>{1, 10, 10, 4, 1, 1}));
    now += 10;
    later->Answer();
    EXPECT_EQ(callbacks->GetDelays(), (std::vector<int>{140}));
    (void)callbacks->RunDelayed(); // the queue is empty: the chain ends

    // Empty tiles: the next batch 25 ms after the sending of the one before,
    // also after a batch whose answer did not come in time; the thumbnails
    // once, after the last batch's answer.
    browser->scripts.clear();
    EXPECT_EQ(page->OnItemsAdded(0, 250, loader), QXResult::Ok);
    now += 10;
    later->Answer();
    EXPECT_EQ(callbacks->GetDelays(), (std::vector<int>{15}));
    (void)callbacks->RunDelayed();
    EXPECT_EQ(browser->scripts.size(), 2u);
    now += 5000;
    later->Answer(QXLaterScript::NoAnswer);
    EXPECT_EQ(callbacks->GetDelays(), (std::vector<int>{0}));
    (void)callbacks->RunDelayed();
    EXPECT_EQ(browser->scripts.size(), 3u);
    EXPECT_TRUE(loader->thumbnailRequests.empty()) << "not before the last batch has run";
    later->Answer();
    ASSERT_EQ(loader->thumbnailRequests.size(), 1u);
    EXPECT_EQ(loader->thumbnailRequests[0].count, 250u);
    EXPECT_TRUE(callbacks->GetDelays().empty());
}

// An answer that comes after the page was destroyed runs nothing.
TEST_F(QXPhotoAlbumViewLaterTest, AnAnswerAfterDestroyRunsNothing) {
    EXPECT_EQ(page->OnItemsAdded(0, 50, loader), QXResult::Ok);
    EXPECT_EQ(page->OnItemPreviewLoaded(3, loader), QXResult::Ok);
    ASSERT_EQ(later->unanswered.size(), 2u);
    auto kept = later;
    ASSERT_EQ(page->Destroy({}), QXResult::Ok);
    kept->Answer();
    kept->Answer();
    (void)callbacks->RunDelayed();
    EXPECT_TRUE(loader->thumbnailRequests.empty());
    EXPECT_TRUE(callbacks->GetDelays().empty());
    page.reset();
}

TEST_F(QXPhotoAlbumViewTest, AfterDestroyCallbacksRunNothing) {
    EXPECT_EQ(page->OnItemPreviewLoaded(3, loader), QXResult::Ok);
    const std::size_t before = browser->scripts.size();
    auto kept = browser;
    ASSERT_EQ(page->Destroy({}), QXResult::Ok);
    EXPECT_EQ(page->OnItemsAdded(0, 10, loader), QXResult::Ok);
    EXPECT_EQ(page->OnAlbumsAdded(0, 10, loader), QXResult::Ok);
    EXPECT_EQ(page->OnItemPreviewLoaded(4, loader), QXResult::Ok);
    EXPECT_EQ(page->OnItemThumbnailLoaded(4, loader), QXResult::Ok);
    EXPECT_EQ(page->ZoomIn(), QXResult::Ok);
    (void)callbacks->RunDelayed(); // flushes posted before find the page stopped
    EXPECT_EQ(kept->scripts.size(), before);
    EXPECT_TRUE(loader->thumbnailRequests.empty());
    page.reset();
}

// Tiles and thumbnails that come faster than the scripts may go share one
// posted flush per queue: a callback that finds a flush posted only queues
// its item, so the retries do not multiply with the callbacks.
TEST_F(QXPhotoAlbumViewTest, ManyCallbacksShareOnePostedFlushPerQueue) {
    for (int i = 0; i < 25; ++i)
        items[i]->thumbnailCached = true;
    for (int i = 24; i >= 0; --i) {
        EXPECT_EQ(page->OnItemPreviewLoaded(i, loader), QXResult::Ok);
        EXPECT_EQ(page->OnItemThumbnailLoaded(i, loader), QXResult::Ok);
    }
    // One tile script and one update script went; each queue has one flush posted.
    EXPECT_EQ(browser->scripts.size(), 2u);
    EXPECT_EQ(callbacks->GetDelays(), (std::vector<int>{150, 150}));
    std::size_t rounds = 0;
    while (!callbacks->GetDelays().empty() && rounds++ < 20) {
        EXPECT_LE(callbacks->GetDelays().size(), 2u) << rounds;
        now += 150;
        (void)callbacks->RunDelayed();
    }
    EXPECT_TRUE(callbacks->GetDelays().empty()); // both chains end with their queues
    std::wstring all;
    for (const auto& script : browser->scripts)
        all += script;
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(Count(all, L"setItemPicture(" + std::to_wstring(i) + L","), 1u) << i;
        EXPECT_EQ(Count(all, L"updateItemPicture(" + std::to_wstring(i) + L","), 1u) << i;
    }
    EXPECT_EQ(TilesPerScript().size(), 8u); // 1, 10, 10, 4 tiles; 1, 10, 10, 4 updates
}

// With too little memory the page runs nothing and holds nothing up: it
// asks for the memory once (no wait on the UI thread) and tries the work
// again a second later, when it runs. 60 MiB available is enough, however
// much this process holds.
TEST_F(QXPhotoAlbumViewTest, ShortMemoryDefersTheScriptWithoutWaiting) {
    std::uint64_t available = 10u << 20;
    int asked = 0;
    page->SetMemoryProbe([&](std::uint64_t& bytes) {
        ++asked;
        bytes = available;
        return true;
    });
    page->BuildThumbnailSizeList(1015);
    items[7]->thumbnailCached = true;
    struct Case {
        const char* name;
        std::function<QXResult()> run;
        const wchar_t* script; // a text of the script the work runs
    };
    const Case cases[] = {
        {"tile", [&] { return page->OnItemPreviewLoaded(5, loader); }, L"setItemPicture(5,"},
        {"thumbnail update", [&] { return page->OnItemThumbnailLoaded(7, loader); }, L"updateItemPicture(7,"},
        {"empty tiles", [&] { return page->OnItemsAdded(0, 3, loader); }, L"QXAlbum.addEmptyItems("},
        {"nothing in the album", [&] { return page->OnEmpty(); }, L"QXAlbum.addEmptyAlbums("},
        {"zoom", [&] { return page->ZoomIn(); }, L"setThumbnailSize("},
    };
    for (const Case& c : cases) {
        available = 10u << 20;
        now += QXScriptMemoryGuard::kRefreshMs; // a new answer from the probe
        browser->scripts.clear();
        asked = 0;
        (void)c.run(); // Failed or Ok, as the operation passes it on
        EXPECT_TRUE(browser->scripts.empty()) << c.name;
        EXPECT_EQ(asked, 1) << c.name;
        EXPECT_EQ(callbacks->GetDelays(), (std::vector<int>{QXPhotoAlbumView::kMemoryRetryMs})) << c.name;
        available = 60u << 20;
        now += QXPhotoAlbumView::kMemoryRetryMs;
        EXPECT_EQ(callbacks->RunDelayed(), 1) << c.name;
        ASSERT_FALSE(browser->scripts.empty()) << c.name;
        EXPECT_NE(browser->scripts.front().find(c.script), std::wstring::npos) << c.name;
        while (callbacks->RunDelayed() > 0) // the chains that followed
            now += 150;
    }
    bool can = false;
    EXPECT_EQ(page->CanZoomIn(can), QXResult::Ok);
    EXPECT_NE(page->GetCurrentThumbnailSize(), 0u); // the zoom took when its script ran
}

// The available memory is read at most four times a second however many
// scripts go, and an answer older than that is read again.
TEST_F(QXPhotoAlbumViewTest, TheMemoryIsReadAFewTimesASecondAtMost) {
    int asked = 0;
    page->SetMemoryProbe([&](std::uint64_t& bytes) {
        ++asked;
        bytes = 1ull << 32;
        return true;
    });
    for (int i = 0; i < 300; ++i)
        items[i]->thumbnailCached = true;
    for (int i = 0; i < 300; ++i) {
        (void)page->OnItemPreviewLoaded(i, loader);
        (void)page->OnItemThumbnailLoaded(i, loader);
    }
    EXPECT_EQ(asked, 1);
    const std::uint64_t start = now;
    for (int round = 0; round < 40 && !callbacks->GetDelays().empty(); ++round) {
        now += 150;
        (void)callbacks->RunDelayed();
    }
    EXPECT_LE(asked, static_cast<int>((now - start) / QXScriptMemoryGuard::kRefreshMs) + 1);
    EXPECT_GE(asked, 2);
}

TEST_F(QXPhotoAlbumViewTest, TheLinkOfTheAlbumOpensTheOriginal) {
    bool can = true;
    EXPECT_EQ(page->CanOpenOriginal(can), QXResult::Ok);
    EXPECT_FALSE(can);
    (void)page->OnTitle(L"Trip", L"https://example.test/album");
    EXPECT_EQ(page->CanOpenOriginal(can), QXResult::Ok);
    EXPECT_TRUE(can);
    // Opened through the desktop, as the slider's photo is: the link once.
    std::vector<std::wstring> opened;
    std::vector<std::wstring> messages;
    bool opens = true;
    QXDesktopHandOff previous =
        SetDesktopHandOff({[&](const std::wstring& url) {
                               opened.push_back(url);
                               return opens;
                           },
                           [&](const std::wstring& text) { messages.push_back(text); }});
    EXPECT_EQ(page->OpenOriginal(), QXResult::Ok);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"https://example.test/album"});
    EXPECT_TRUE(messages.empty());
    opens = false; // no program on the desktop opens it: the user is told
    EXPECT_EQ(page->OpenOriginal(), QXResult::False);
    EXPECT_EQ(messages, std::vector<std::wstring>{GetLocalizedString(L"string.QXDesktopHandOff.000000")});
    (void)page->OnTitle(L"Trip", L"");
    EXPECT_EQ(page->CanOpenOriginal(can), QXResult::Ok);
    EXPECT_FALSE(can);
    EXPECT_EQ(page->OpenOriginal(), QXResult::False);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(messages.size(), 1u) << "nothing to open is not told";
    (void)SetDesktopHandOff(previous);
}

} // namespace
