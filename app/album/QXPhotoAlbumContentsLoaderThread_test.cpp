#include "app/album/QXImageFile.h"
#include "app/album/QXParallelLoop.h"
#include "app/album/QXPhotoAlbumCache.h"
#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXShownPictures.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXDateTime.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUiThread.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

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
        ++m_asked;
        cached = m_cached;
        return QXResult::Ok;
    }
    QXResult DownloadThumbnail() override { return QXResult::False; }
    // How often the batch looked at this album.
    int Asked() const { return m_asked; }

private:
    bool m_cached;
    std::atomic<int> m_asked{0};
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
    // The local picture file, a photo of the account.
    std::shared_ptr<QXPhotoItemFile> LocalFile(const std::string& path) {
        auto item = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(path)));
        (void)item->SetAccount(m_account); // always Ok
        return item;
    }
    // Runs one batch over the files (below `root`, the account's root folder)
    // in that order, to its end; their photos.
    std::vector<std::shared_ptr<QXPhotoItemFile>> RunLocalBatch(const std::string& root,
                                                                const std::vector<std::string>& paths) {
        (void)m_account->SetData(L"RootFolder", ToWide(root)); // always Ok
        auto thread = MakeThread();
        std::vector<std::shared_ptr<QXPhotoItemFile>> files;
        for (const std::string& path : paths) {
            files.push_back(LocalFile(root + "/" + path));
            (void)thread->AddItemThumbnailRequest(static_cast<unsigned>(files.size() - 1), files.back());
        }
        EXPECT_EQ(thread->Start(), QXResult::Ok);
        EXPECT_TRUE(RunToEnd());
        return files;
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
        std::atomic<int>* reportsSeen = nullptr;
        QXResult OnAlbumThumbnailLoaded(int, std::shared_ptr<IQXPhotoAlbumLoader>) override {
            ++*reportsSeen;
            self->reset();
            return QXResult::Ok;
        }
    };
    auto handler = std::make_shared<Leaving>();
    handler->self = &handler;
    Leaving* told = handler.get();
    std::weak_ptr<Leaving> watch = handler;
    auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
    std::vector<std::shared_ptr<QXScriptedAlbum>> albums;
    for (unsigned i = 0; i < 40; ++i) {
        albums.push_back(std::make_shared<QXScriptedAlbum>(true));
        (void)thread->AddAlbumRequest(i, albums.back()); // always Ok
    }
    // The handler stays alive through the first report only, so nothing
    // but that report is counted: watch it through the albums instead.
    std::atomic<int> reportsSeen{0};
    told->reportsSeen = &reportsSeen;
    ASSERT_EQ(thread->Start(), QXResult::Ok);
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(handler, nullptr);
    EXPECT_EQ(reportsSeen.load(), 1) << "only the report before the handler left reached it";
    int asked = 0;
    for (const auto& album : albums)
        asked += album->Asked();
    // Besides the first request, at most the four the other loop threads had
    // begun when the handler left.
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, static_cast<int>(QXPhotoAlbumContentsLoaderThread::kLoopThreads))
        << "the rest is cancelled, not worked through";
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
    (void)RunLocalBatch(root, {"trip/a.jpg", "trip/b.jpg", "trip/c.png"});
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

// A batch stopped after it made a preview keeps it: nothing is scheduled
// for removal, and the file stays; the same batch run to its end removes it.
TEST_F(QXContentsLoaderTest, OnlyABatchThatRanToItsEndRemovesItsPreviews) {
    // Stops its batch from the report named, once the batch has made its
    // preview.
    class Stopping : public QXRecordingHandler {
    public:
        std::shared_ptr<QXPhotoAlbumContentsLoaderThread> thread;
        std::wstring stopAt;
        QXResult OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override {
            StopAt(L"Preview");
            return QXRecordingHandler::OnItemPreviewLoaded(index, loader);
        }
        QXResult OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override {
            StopAt(L"Content");
            return QXRecordingHandler::OnItemContentLoaded(index, loader);
        }

    private:
        void StopAt(const std::wstring& report) {
            if (thread && report == stopAt)
                (void)thread->Stop(); // always Ok
        }
    };
    const std::string preview = m_folder.Root() + "/previews/a/preview.jpg";
    const struct {
        const char* what;
        std::wstring stopAt;
        Calls told;
        bool removes;
    } cases[] = {
        {"stopped at the first preview", L"Preview", {L"Started", L"Preview 0", L"Finished"}, false},
        {"stopped at the content, the last report",
         L"Content",
         {L"Started", L"Preview 0", L"Thumbnail 0", L"Content 0", L"Finished"},
         false},
        {"run to its end", L"", {L"Started", L"Preview 0", L"Thumbnail 0", L"Content 0", L"Finished"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_folder.Root() + "/previews");
        auto handler = std::make_shared<Stopping>();
        auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
        handler->thread = thread;
        handler->stopAt = c.stopAt;
        const auto item = Item({false, true, true, false, false, true});
        (void)thread->AddItemThumbnailRequest(0, item); // always Ok
        std::set<unsigned> requested;
        (void)thread->AddItemContentRequest(0, item, true, requested); // always Ok
        ASSERT_EQ(thread->Start(), QXResult::Ok);
        ASSERT_TRUE(RunToEnd());
        handler->thread.reset();
        EXPECT_EQ(handler->Take(), c.told);
        ASSERT_TRUE(fs::exists(preview));
        EXPECT_EQ(m_callbacks->GetDelays(), c.removes ? std::vector<int>{30000} : std::vector<int>{});
        (void)m_callbacks->RunDelayed();
        EXPECT_EQ(fs::exists(preview), !c.removes);
    }
}

// A batch removes the previews it made and no others: not those of the
// album's sub-albums, nor those another page made for its own photos.
TEST_F(QXContentsLoaderTest, ABatchRemovesOnlyThePreviewsItMade) {
    const std::string root = m_folder.Root() + "/root";
    fs::create_directories(root + "/trip");
    for (const char* name : {"a.jpg", "c.jpg", "trip/b.jpg"})
        fs::copy_file(albumtesting::ExifSamples("camera") / "Canon_40D.jpg", root + "/" + name);
    (void)m_account->SetData(L"RootFolder", ToWide(root)); // always Ok
    // Another page shows the sub-album and the top-level photo c.jpg: their
    // previews are there before the batch.
    for (const char* name : {"c.jpg", "trip/b.jpg"})
        ASSERT_EQ(LocalFile(root + "/" + name)->CreatePreview(), QXResult::Ok);
    const std::string previews = PhotosFolder() + "/LocalPreviews/site/me";
    ASSERT_TRUE(fs::exists(previews + "/c.jpg"));
    ASSERT_TRUE(fs::exists(previews + "/trip/b.jpg"));

    (void)RunLocalBatch(root, {"a.jpg", "c.jpg"});
    ASSERT_TRUE(fs::exists(previews + "/a.jpg"));
    EXPECT_EQ(m_callbacks->GetDelays(), (std::vector<int>{30000}));
    EXPECT_EQ(m_callbacks->RunDelayed(), 1);
    EXPECT_FALSE(fs::exists(previews + "/a.jpg")) << "made by the batch";
    EXPECT_TRUE(fs::exists(previews + "/c.jpg")) << "made before it";
    EXPECT_TRUE(fs::exists(previews + "/trip/b.jpg")) << "a sub-album's";
}

// A batch that paces its reports (the slider's and the slideshow's) pauses
// after each report of the preview and thumbnail passes, and nowhere else.
TEST_F(QXContentsLoaderTest, ThePauseFollowsEachPreviewAndThumbnailReport) {
    class Watched : public QXPhotoAlbumContentsLoaderThread {
    public:
        using QXPhotoAlbumContentsLoaderThread::QXPhotoAlbumContentsLoaderThread;
        std::mutex lock;
        std::vector<int> pauses;

    protected:
        void PauseAfterReport(std::chrono::milliseconds delay) override {
            std::lock_guard guard(lock);
            pauses.push_back(static_cast<int>(delay.count()));
        }
    };
    for (int delay : {1000, 0}) {
        SCOPED_TRACE(delay);
        auto thread = std::make_shared<Watched>(m_loader, m_handler);
        thread->SetDelay(delay);
        std::set<unsigned> requested;
        (void)thread->AddAlbumRequest(0, std::make_shared<QXScriptedAlbum>(true)); // always Ok
        // A thumbnail made in the preview pass; a preview, then a thumbnail;
        // one that cannot be made (no report, no pause).
        (void)thread->AddItemThumbnailRequest(0, Item({false, false, true}));
        (void)thread->AddItemThumbnailRequest(1, Item({false, true, true}));
        (void)thread->AddItemThumbnailRequest(2, Item({}));
        (void)thread->AddItemContentRequest(0, Item({false, false, false, false, true}), true, requested);
        ASSERT_EQ(thread->Start(), QXResult::Ok);
        ASSERT_TRUE(RunToEnd());
        Calls calls = m_handler->Take();
        EXPECT_EQ(std::set<std::wstring>(calls.begin(), calls.end()),
                  (std::set<std::wstring>{L"Started", L"Album 0", L"Preview 0", L"Preview 1", L"Thumbnail 1",
                                          L"Content 0", L"Finished"}));
        EXPECT_EQ(thread->pauses, delay ? std::vector<int>(3, delay) : std::vector<int>{});
        (void)m_callbacks->RunDelayed();
    }
}

// Every pass is spread over five threads: five requests are worked on at
// the same time.
TEST_F(QXContentsLoaderTest, APassWorksOnFiveRequestsAtOnce) {
    class Meeting : public QXScriptedItem {
    public:
        Meeting(std::atomic<int>& inside, std::atomic<int>& most,
                std::chrono::steady_clock::time_point deadline)
            : QXScriptedItem({}, "unused"), m_inside(inside), m_most(most), m_deadline(deadline) {}
        QXResult DownloadContent() override {
            const int now = ++m_inside;
            int seen = m_most.load();
            while (now > seen && !m_most.compare_exchange_weak(seen, now)) {
            }
            // Waits, within a generous limit shared by all, until five are
            // at work.
            while (m_most.load() < 5 && std::chrono::steady_clock::now() < m_deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --m_inside;
            return QXResult::Ok;
        }

    private:
        std::atomic<int>& m_inside;
        std::atomic<int>& m_most;
        std::chrono::steady_clock::time_point m_deadline;
    };
    std::atomic<int> inside{0}, most{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto thread = MakeThread();
    std::set<unsigned> requested;
    for (unsigned i = 0; i < 12; ++i)
        (void)thread->AddItemContentRequest(i, std::make_shared<Meeting>(inside, most, deadline), true,
                                            requested); // always Ok
    ASSERT_EQ(thread->Start(), QXResult::Ok);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(most.load(), 5);
    EXPECT_EQ(m_handler->Take().size(), 14u) << "started, twelve pictures, finished";
}

// A file name may be 255 bytes long: pictures with names that long (in
// ASCII and in three-byte characters) get their preview and thumbnail like
// any other, and their pictures open where they lie.
// A handler that notes, as each preview and picture report arrives on the
// UI thread, what the reported photo's picture check says, and " made" when
// the photo's shown picture is there by then.
class CheckNotingHandler : public QXRecordingHandler {
public:
    explicit CheckNotingHandler(std::vector<std::shared_ptr<QXPhotoItemFile>>& items) : m_items(items) {}
    QXResult OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override {
        Note(L"Preview", index);
        return QXRecordingHandler::OnItemPreviewLoaded(index, loader);
    }
    QXResult OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override {
        Note(L"Content", index);
        return QXRecordingHandler::OnItemContentLoaded(index, loader);
    }
    std::vector<std::wstring> seen;

private:
    void Note(const std::wstring& kind, int index) {
        QXPhotoItemFile& item = *m_items.at(static_cast<std::size_t>(index));
        QXContentCheck check;
        EXPECT_EQ(item.GetCheckedContent(check), QXResult::Ok);
        std::wstring path;
        (void)check.path.GetString(path); // empty when none
        LQXPath shown;
        const bool made = item.GetShownPicturePath(shown) == QXResult::Ok && shown.Exists();
        seen.push_back(kind + L" " + std::to_wstring(index) + L": " +
                       std::to_wstring(static_cast<int>(check.state)) + L" " + path + L" " +
                       std::to_wstring(check.width) + L"x" + std::to_wstring(check.height) +
                       (made ? L" made" : L""));
    }
    std::vector<std::shared_ptr<QXPhotoItemFile>>& m_items;
};

// Each photo comes to its page with its picture file already looked at on
// the worker: a photo ready at its size, a file of words as no picture. A
// JPEG cut short, which pages get from the program's own decode, has that
// decode made only in the pictures' pass: its tile's report comes before
// any second decode of it, with the size it will have (a tile's pass that
// decoded it again held every tile of an album of large photos behind it).
TEST_F(QXContentsLoaderTest, ReportsComeWithThePictureLookedAt) {
    const std::string root = m_folder.Root() + "/root";
    fs::create_directories(root + "/trip");
    ASSERT_TRUE(albumtesting::WritePicture(root + "/trip/a.jpg", 320, 240));
    albumtesting::WriteBytes(root + "/trip/b.jpg", "No picture, only words.\n");
    ASSERT_TRUE(albumtesting::WriteBytes(
        root + "/trip/c.jpg", albumtesting::ShownKindJpeg(albumtesting::ShownKind::CutShort, 640, 480)));
    (void)m_account->SetData(L"RootFolder", ToWide(root)); // always Ok
    std::vector<std::shared_ptr<QXPhotoItemFile>> items = {
        LocalFile(root + "/trip/a.jpg"), LocalFile(root + "/trip/b.jpg"), LocalFile(root + "/trip/c.jpg")};
    auto handler = std::make_shared<CheckNotingHandler>(items);
    auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
    std::set<unsigned> requested;
    for (unsigned index = 0; index < items.size(); ++index) {
        (void)thread->AddItemThumbnailRequest(index, items[index]);
        (void)thread->AddItemContentRequest(index, items[index], true, requested);
    }
    ASSERT_EQ(thread->Start(), QXResult::Ok);
    ASSERT_TRUE(RunToEnd());
    const std::wstring ready = std::to_wstring(static_cast<int>(QXContentCheck::State::Ready));
    const std::wstring none = std::to_wstring(static_cast<int>(QXContentCheck::State::NoPicture));
    const std::wstring unmade = std::to_wstring(static_cast<int>(QXContentCheck::State::Unmade));
    const std::wstring a = L": " + ready + L" " + ToWide(root) + L"/trip/a.jpg 320x240";
    const std::wstring shown = ToWide(PhotosFolder()) + L"/site/me/trip/c.jpg.shown.jpe";
    std::vector<std::wstring> seen = handler->seen;
    std::sort(seen.begin(), seen.end());
    // The file of words has no preview (and no thumbnail) to report. The
    // cut-short JPEG's tile comes before its decode, or, where its first read
    // answered after the tiles' pass reached it (that pass went on without
    // it), with the picture the pictures' pass made: never a decode of its own.
    const std::wstring previewBefore = L"Preview 2: " + unmade + L" " + ToWide(root) + L"/trip/c.jpg 640x480";
    const std::wstring previewAfter = L"Preview 2: " + ready + L" " + shown + L" 640x480 made";
    ASSERT_EQ(seen.size(), 5u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(seen[4] == previewBefore || seen[4] == previewAfter) << ::testing::PrintToString(seen[4]);
    seen.pop_back();
    EXPECT_EQ(seen, (std::vector<std::wstring>{
                        L"Content 0" + a, L"Content 1: " + none + L" " + ToWide(root) + L"/trip/b.jpg 0x0",
                        L"Content 2: " + ready + L" " + shown + L" 640x480 made", L"Preview 0" + a}));
}

// The tiles' passes alone make no shown picture: a JPEG cut short without
// a thumbnail of its own (its tile made in the previews' pass) and a
// JPEG cut short with a camera's thumbnail (its preview from that
// thumbnail, its tile made in the thumbnails' pass) get their tiles and are
// Unmade, with nothing beside the tiles; only the pictures' pass decodes
// them a second time.
TEST_F(QXContentsLoaderTest, TheTilesPassesAloneMakeNoShownPicture) {
    const std::string root = m_folder.Root() + "/root";
    fs::create_directories(root + "/trip");
    ASSERT_TRUE(albumtesting::WriteBytes(
        root + "/trip/a.jpg", albumtesting::ShownKindJpeg(albumtesting::ShownKind::CutShort, 640, 480)));
    // The same after an EXIF segment holding a thumbnail, as a camera writes.
    QXExifFileBuilder exif(false);
    exif.thumbnail = albumtesting::ShownKindJpeg(albumtesting::ShownKind::Ordinary, 160, 120);
    const std::string cut = albumtesting::ShownKindJpeg(albumtesting::ShownKind::CutShort, 640, 480);
    ASSERT_TRUE(albumtesting::WriteBytes(root + "/trip/b.jpg", exif.Into(cut)));
    const auto files = RunLocalBatch(root, {"trip/a.jpg", "trip/b.jpg"});
    Calls calls = m_handler->Take();
    EXPECT_EQ(std::set<std::wstring>(calls.begin(), calls.end()),
              (std::set<std::wstring>{L"Started", L"Preview 0", L"Preview 1", L"Thumbnail 1", L"Finished"}));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        bool cached = false;
        EXPECT_EQ(files[i]->IsThumbnailCached(cached), QXResult::Ok);
        EXPECT_TRUE(cached);
        QXContentCheck check;
        ASSERT_EQ(files[i]->GetCheckedContent(check), QXResult::Ok);
        EXPECT_EQ(static_cast<int>(check.state), static_cast<int>(QXContentCheck::State::Unmade));
    }
    for (const char* name : {"a.jpg", "b.jpg"}) {
        EXPECT_TRUE(fs::exists(PhotosFolder() + "/site/me/trip/" + name)) << name;
        EXPECT_FALSE(fs::exists(PhotosFolder() + "/site/me/trip/" + name + ".shown.jpe")) << name;
    }
}

TEST_F(QXContentsLoaderTest, PicturesWithTheLongestFileNamesGetPreviewsAndThumbnails) {
    std::string wide;
    for (int i = 0; i < 83; ++i)
        wide += "写"; // three bytes each
    const std::string names[] = {std::string(251, 'a') + ".jpg", wide + "xx.jpg",
                                 std::string(251, 'b') + ".png"};
    const std::string root = m_folder.Root() + "/root";
    fs::create_directories(root + "/trip");
    for (const std::string& name : names) {
        ASSERT_EQ(name.size(), 255u);
        if (name.ends_with(".png"))
            ASSERT_TRUE(albumtesting::WritePicture(root + "/trip/" + name, 640, 400));
        else
            fs::copy_file(albumtesting::ExifSamples("camera") / "Canon_40D.jpg", root + "/trip/" + name);
    }
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back("trip/" + name);
    const auto files = RunLocalBatch(root, paths);
    Calls calls = m_handler->Take();
    EXPECT_EQ(std::set<std::wstring>(calls.begin(), calls.end()),
              (std::set<std::wstring>{L"Started", L"Preview 0", L"Preview 1", L"Preview 2", L"Thumbnail 0",
                                      L"Thumbnail 1", L"Finished"}));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        bool cached = false;
        EXPECT_EQ(files[i]->IsThumbnailCached(cached), QXResult::Ok);
        EXPECT_TRUE(cached);
        EXPECT_TRUE(fs::exists(PhotosFolder() + "/site/me/trip/" + names[i]));
        LQXPath content;
        ASSERT_EQ(files[i]->GetContentPath(content), QXResult::Ok);
        std::shared_ptr<LQXCVImage> picture;
        EXPECT_TRUE(LoadImageFile(content, picture, true));
    }
    // Nothing is left of the temporary files.
    for (const auto& entry : fs::recursive_directory_iterator(PhotosFolder()))
        EXPECT_EQ(entry.path().filename().string().find("___"), std::string::npos) << entry.path();
}

// The pictures' pass learns each photo's date where it reads the photo
// for its picture: when its report reaches the page, on the UI thread
// (which reads no photo itself), the photo tells its EXIF date taken, or
// its file's time when it has none. The slider's caption shows it so.
TEST_F(QXContentsLoaderTest, ThePicturesPassLearnsEachPhotosDateBeforeItsReport) {
    class DateNotingHandler : public QXRecordingHandler {
    public:
        explicit DateNotingHandler(std::vector<std::shared_ptr<QXPhotoItemFile>>& items) : m_items(items) {}
        QXResult OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override {
            EXPECT_TRUE(IsUiThread());
            QXDateTime taken;
            std::wstring text = L"none";
            if (m_items.at(static_cast<std::size_t>(index))->GetTakenTime(taken) == QXResult::Ok)
                EXPECT_TRUE(FormatDateTime(taken, text));
            dates[index] = text;
            return QXRecordingHandler::OnItemContentLoaded(index, loader);
        }
        std::map<int, std::wstring> dates;

    private:
        std::vector<std::shared_ptr<QXPhotoItemFile>>& m_items;
    };
    const std::string root = m_folder.Root() + "/root";
    fs::create_directories(root + "/trip");
    // Taken at 08:00 on the camera's clock, in UTC (its offset written
    // beside it, so the machine's zone plays no part).
    const std::string plain = albumtesting::ShownKindJpeg(albumtesting::ShownKind::Ordinary, 320, 240);
    QXExifFileBuilder exif(false);
    exif.exif = {QXExifFileBuilder::Ascii(0x9003, "2025:03:10 08:00:00"),
                 QXExifFileBuilder::Ascii(0x9011, "+00:00")};
    ASSERT_TRUE(albumtesting::WriteBytes(root + "/trip/dated.jpg", exif.Into(plain)));
    ASSERT_TRUE(albumtesting::WriteBytes(root + "/trip/plain.jpg", plain));
    ASSERT_TRUE(albumtesting::WritePicture(root + "/trip/plain.png", 32, 24));
    const timespec written[2] = {{1704164645, 0}, {1704164645, 0}}; // 2024-01-02 03:04:05 UTC
    for (const char* name : {"plain.jpg", "plain.png"})
        ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/trip/" + name).c_str(), written, 0), 0) << name;
    (void)m_account->SetData(L"RootFolder", ToWide(root)); // always Ok
    std::vector<std::shared_ptr<QXPhotoItemFile>> items = {LocalFile(root + "/trip/dated.jpg"),
                                                           LocalFile(root + "/trip/plain.jpg"),
                                                           LocalFile(root + "/trip/plain.png")};
    auto handler = std::make_shared<DateNotingHandler>(items);
    auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
    std::set<unsigned> requested;
    for (unsigned index = 0; index < items.size(); ++index)
        (void)thread->AddItemContentRequest(index, items[index], true, requested); // always Ok
    SetUiThreadToCurrent(); // the reports come here, as to the program's UI thread
    ASSERT_EQ(thread->Start(), QXResult::Ok);
    const bool ended = RunToEnd();
    ForgetUiThread();
    ASSERT_TRUE(ended);
    EXPECT_EQ(handler->dates,
              (std::map<int, std::wstring>{
                  {0, L"2025/03/10 08:00:00"}, {1, L"2024/01/02 03:04:05"}, {2, L"2024/01/02 03:04:05"}}));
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
        // The first iterations wait (within a generous limit) until as many
        // threads as the loop may use are at work.
        const std::size_t together = std::min<std::size_t>(c.count, c.threads);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::size_t failures = RunParallelLoop(c.count, c.threads, [&](std::size_t i) {
            for (;;) {
                {
                    std::lock_guard guard(lock);
                    workers.insert(std::this_thread::get_id());
                    if (workers.size() >= together || std::chrono::steady_clock::now() > deadline)
                        break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ++runs[i];
            if (i % 7 == 3)
                throw std::runtime_error("one iteration fails");
        });
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << i;
        EXPECT_EQ(failures, (c.count + 3) / 7);
        EXPECT_EQ(workers.size(), together);
    }
}

} // namespace
