#include "app/album/QXParallelLoop.h"
#include "app/album/QXPhotoAlbumCache.h"
#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXThreadService.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::wstring>;

// What a stand-in photo does when the passes ask it.
struct ItemScript {
    bool thumbnailCached = false;
    bool makesPreview = false;   // CreatePreview writes one
    bool makesThumbnail = false; // DownloadThumbnail succeeds
    bool throws = false;         // DownloadThumbnail throws
    bool contentCached = false;
    bool downloadsContent = false;
};

class QXScriptedItem : public QXPhotoItemCache {
public:
    QXScriptedItem(ItemScript script, std::string previewFolder)
        : m_script(script), m_thumbnail(script.thumbnailCached), m_previewFolder(std::move(previewFolder)) {}
    QXResult IsThumbnailCached(bool& cached) override {
        cached = m_thumbnail;
        return QXResult::Ok;
    }
    QXResult DownloadThumbnail() override {
        if (m_script.throws)
            throw std::runtime_error("a library gave up");
        m_thumbnail = m_script.makesThumbnail;
        return m_thumbnail ? QXResult::Ok : QXResult::False;
    }
    QXResult GetPreviewPath(LQXPath& path) override {
        path = LQXPath(ToWide(m_previewFolder + "/preview.jpg"));
        return QXResult::Ok;
    }
    QXResult IsPreviewCached(bool& cached) override {
        cached = m_preview;
        return QXResult::Ok;
    }
    QXResult CreatePreview() override {
        if (m_script.makesPreview) {
            fs::create_directories(m_previewFolder);
            std::ofstream(m_previewFolder + "/preview.jpg") << "preview";
            m_preview = true;
        }
        return QXResult::Ok;
    }
    QXResult IsContentCached(bool& cached) override {
        cached = m_script.contentCached;
        return QXResult::Ok;
    }
    QXResult DownloadContent() override { return m_script.downloadsContent ? QXResult::Ok : QXResult::False; }

private:
    ItemScript m_script;
    std::atomic<bool> m_thumbnail;
    std::atomic<bool> m_preview{false};
    std::string m_previewFolder;
};

class QXScriptedAlbum : public QXPhotoAlbumCache {
public:
    explicit QXScriptedAlbum(bool cached) : m_cached(cached) {}
    QXResult IsThumbnailCached(bool& cached) override {
        cached = m_cached;
        return QXResult::Ok;
    }
    QXResult DownloadThumbnail() override { return QXResult::False; }

private:
    bool m_cached;
};

class QXContentsLoaderTest : public QXAlbumServicesTest {
protected:
    void SetUp() override { RegisterAlbumServices(m_threads); }
    void TearDown() override {
        m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; });
        QXAlbumServicesTest::TearDown();
    }

    std::shared_ptr<QXPhotoAlbumContentsLoaderThread> MakeThread() {
        return std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, m_handler);
    }
    std::shared_ptr<QXScriptedItem> Item(ItemScript script) {
        return std::make_shared<QXScriptedItem>(script, m_folder.Root() + "/previews/a");
    }
    bool RunToEnd() {
        return m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; });
    }
    // The kind of each report ("Album", "Preview", ...), to check the passes
    // follow each other.
    static int PassOf(const std::wstring& call) {
        static const std::vector<std::wstring> kinds = {L"Started",   L"Album",   L"Preview",
                                                        L"Thumbnail", L"Content", L"Finished"};
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (call.rfind(kinds[i], 0) == 0)
                return static_cast<int>(i);
        return -1;
    }

    std::shared_ptr<QXThreadService> m_threads = std::make_shared<QXThreadService>();
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"site", L"me");
    std::shared_ptr<QXPhotoAlbumLoader> m_loader =
        std::make_shared<QXPhotoAlbumLoader>(m_account, L"", nullptr);
    std::shared_ptr<QXRecordingHandler> m_handler = std::make_shared<QXRecordingHandler>();
};

TEST_F(QXContentsLoaderTest, PassesReportInTurnAndFailuresReportNothing) {
    auto thread = MakeThread();
    std::set<unsigned> requested;
    // Albums: one cached, one whose download fails (reported all the same).
    (void)thread->AddAlbumRequest(0, std::make_shared<QXScriptedAlbum>(true)); // queuing always answers Ok
    (void)thread->AddAlbumRequest(1, std::make_shared<QXScriptedAlbum>(false));
    // Items: a cached web thumbnail; a local file with a preview whose
    // thumbnail comes in pass 3; one whose thumbnail cannot be made; one
    // whose thumbnail maker throws; one made in pass 2.
    const ItemScript items[] = {
        {true}, {false, true, true}, {}, {false, false, false, true}, {false, false, true},
    };
    for (unsigned i = 0; i < std::size(items); ++i)
        (void)thread->AddItemThumbnailRequest(i, Item(items[i]));
    (void)thread->AddItemContentRequest(0, Item({false, false, false, false, true}), true, requested);
    (void)thread->AddItemContentRequest(1, Item({}), true, requested);
    (void)thread->AddItemContentRequest(2, Item({false, false, false, false, false, true}), true, requested);
    ASSERT_EQ(thread->Start(), QXResult::Ok);
    ASSERT_TRUE(RunToEnd());

    Calls calls = m_handler->Take();
    ASSERT_FALSE(calls.empty());
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_LE(PassOf(calls[i - 1]), PassOf(calls[i])) << "passes never overlap";
    std::set<std::wstring> reports(calls.begin(), calls.end());
    EXPECT_EQ(reports, (std::set<std::wstring>{L"Started", L"Album 0", L"Album 1", L"Preview 0", L"Preview 1",
                                               L"Preview 4", L"Thumbnail 1", L"Content 0", L"Content 2",
                                               L"Finished"}));
    EXPECT_EQ(calls.size(), reports.size()) << "each report once";
    EXPECT_EQ(m_callbacks->GetDelays(), (std::vector<int>{30000})) << "the previews go half a minute later";
    EXPECT_TRUE(fs::exists(m_folder.Root() + "/previews/a"));
    EXPECT_EQ(m_callbacks->RunDelayed(), 1);
    EXPECT_FALSE(fs::exists(m_folder.Root() + "/previews/a"));
    EXPECT_TRUE(fs::exists(m_folder.Root() + "/previews"));
}

TEST_F(QXContentsLoaderTest, StopPauseAndADepartedHandlerEndTheBatchWithoutWork) {
    struct Case {
        const char* name;
        std::function<void(QXPhotoAlbumContentsLoaderThread&)> before, after;
        Calls told;
    };
    const Case cases[] = {
        {"stopped before it runs", [](auto& t) { (void)t.Stop(); }, [](auto&) {}, {L"Started", L"Finished"}},
        {"stopped while paused, never resumed",
         [](auto& t) { (void)t.Pause(); },
         [](auto& t) { (void)t.Stop(); },
         {L"Started", L"Finished"}},
        {"paused and resumed",
         [](auto& t) { (void)t.Pause(); },
         [](auto& t) { (void)t.Resume(); },
         {L"Started", L"Preview 0", L"Thumbnail 0", L"Finished"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto thread = MakeThread();
        (void)thread->AddItemThumbnailRequest(0, Item({false, true, true})); // always Ok
        c.before(*thread);
        ASSERT_EQ(thread->Start(), QXResult::Ok);
        c.after(*thread);
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(m_handler->Take(), c.told);
        if (c.told.size() == 2)
            EXPECT_TRUE(m_callbacks->GetDelays().empty()) << "a stopped batch keeps its previews";
        (void)m_callbacks->RunDelayed();
    }

    // A handler that has gone: nothing starts.
    auto orphan =
        std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, std::weak_ptr<QXRecordingHandler>());
    EXPECT_EQ(orphan->Start(), QXResult::False);
    EXPECT_EQ(m_threads->GetThreadCount(), 0u);
}

// The page goes away while the first report is handled: the reports already
// on their way find nobody, the rest is cancelled and the end is told to
// nobody.
TEST_F(QXContentsLoaderTest, AHandlerThatLeavesMidwayCancelsTheRest) {
    class Leaving : public QXRecordingHandler {
    public:
        std::shared_ptr<Leaving>* self = nullptr;
        std::atomic<int> reports{0};
        QXResult OnAlbumThumbnailLoaded(int, std::shared_ptr<IQXPhotoAlbumLoader>) override {
            ++reports;
            self->reset();
            return QXResult::Ok;
        }
    };
    auto handler = std::make_shared<Leaving>();
    handler->self = &handler;
    std::weak_ptr<Leaving> watch = handler;
    auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
    for (unsigned i = 0; i < 40; ++i)
        (void)thread->AddAlbumRequest(i, std::make_shared<QXScriptedAlbum>(true)); // always Ok
    ASSERT_EQ(thread->Start(), QXResult::Ok);
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(handler, nullptr);
}

// Local pictures through the real objects: a JPEG with an EXIF thumbnail is
// previewed first and gets its thumbnail in pass 3; one without, and a PNG,
// get their thumbnail in pass 2.
TEST_F(QXContentsLoaderTest, LocalPicturesGetPreviewsAndThumbnails) {
    const std::string root = m_folder.Root() + "/root";
    fs::create_directories(root + "/trip");
    fs::copy_file(albumtesting::ExifSamples("camera") / "Canon_40D.jpg", root + "/trip/a.jpg");
    fs::copy_file(albumtesting::ExifSamples("camera") / "Fujifilm_FinePix_E500.jpg", root + "/trip/b.jpg");
    ASSERT_TRUE(albumtesting::WritePicture(root + "/trip/c.png", 640, 400));
    (void)m_account->SetData(L"RootFolder", ToWide(root)); // always Ok
    auto thread = MakeThread();
    std::vector<std::shared_ptr<QXPhotoItemFile>> files;
    for (const char* name : {"a.jpg", "b.jpg", "c.png"}) {
        files.push_back(std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(root + "/trip/" + name))));
        (void)files.back()->SetAccount(m_account); // always Ok
        (void)thread->AddItemThumbnailRequest(static_cast<unsigned>(files.size() - 1), files.back());
    }
    ASSERT_EQ(thread->Start(), QXResult::Ok);
    ASSERT_TRUE(RunToEnd());
    Calls calls = m_handler->Take();
    EXPECT_EQ(std::set<std::wstring>(calls.begin(), calls.end()),
              (std::set<std::wstring>{L"Started", L"Preview 0", L"Preview 1", L"Preview 2", L"Thumbnail 0",
                                      L"Finished"}));
    for (const char* name : {"a.jpg", "b.jpg", "c.png"})
        EXPECT_TRUE(fs::exists(PhotosFolder() + "/site/me/trip/" + name)) << name;
    const std::string previews = PhotosFolder() + "/LocalPreviews/site/me/trip";
    EXPECT_TRUE(fs::exists(previews + "/a.jpg"));
    EXPECT_EQ(m_callbacks->RunDelayed(), 1);
    EXPECT_FALSE(fs::exists(previews));
    EXPECT_TRUE(fs::exists(PhotosFolder() + "/site/me/trip/a.jpg"));
}

TEST(QXParallelLoop, EveryIterationRunsOnceOnAtMostFiveThreadsAndThrowsStayInside) {
    struct Case {
        std::size_t count;
        unsigned threads;
    };
    for (const Case& c : {Case{0, 5}, Case{1, 5}, Case{3, 5}, Case{200, 5}, Case{50, 1}}) {
        SCOPED_TRACE(c.count);
        std::vector<std::atomic<int>> runs(c.count);
        std::mutex lock;
        std::set<std::thread::id> workers;
        std::size_t failures = RunParallelLoop(c.count, c.threads, [&](std::size_t i) {
            {
                std::lock_guard guard(lock);
                workers.insert(std::this_thread::get_id());
            }
            ++runs[i];
            if (i % 7 == 3)
                throw std::runtime_error("one iteration fails");
        });
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << i;
        EXPECT_EQ(failures, (c.count + 3) / 7);
        EXPECT_LE(workers.size(), c.threads);
    }
}

} // namespace
