// A page that is left pauses its contents loader, and a page that is closed
// lets its handler go: the thumbnail decode the batch has in hand, waiting
// for its share of the decode budget, gives up then instead of running for
// a page nobody sees, and holds nothing the page on screen waits for. A
// paused batch makes that thumbnail once it is resumed.

#include "app/album/QXFitSize.h"
#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/QXThreadService.h"
#include "framework/view/QXThemeService.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include <opencv2/imgcodecs.hpp>

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::wstring>;

// A local photo that tells when its thumbnail is being made and when that
// ended.
class QXWatchedFile : public QXPhotoItemFile {
public:
    using QXPhotoItemFile::QXPhotoItemFile;
    QXResult DownloadThumbnail() override {
        ++begun;
        const QXResult made = QXPhotoItemFile::DownloadThumbnail();
        ++ended;
        return made;
    }
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};
};

// One local JPEG without an EXIF thumbnail (its thumbnail is decoded from
// it in the preview pass), the theme's fallback picture at hand as in the
// program, and the whole process decode budget held by the test, so that
// decode waits for its turn until the test lets the budget go.
class QXContentsLoaderTestPause : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        RegisterAlbumServices(m_threads);
        RegisterThemeService();

        const std::string root = m_folder.Root() + "/root";
        fs::create_directories(root + "/trip");
        ASSERT_TRUE(albumtesting::WritePicture(root + "/trip/a.jpg", 640, 480));
        (void)m_account->SetData(L"RootFolder", ToWide(root)); // always Ok
        m_item = std::make_shared<QXWatchedFile>(LQXPath(ToWide(root + "/trip/a.jpg")));
        (void)m_item->SetAccount(m_account); // always Ok

        ASSERT_EQ(ProcessDecodeBudget().InFlight(), 0u);
        m_wholeBudget.emplace(kQXDecodeBudgetBytes);
        ASSERT_TRUE(m_wholeBudget->Held());
    }
    void TearDown() override {
        m_wholeBudget.reset(); // a batch still waiting may finish
        (void)RunToEnd();      // a test that failed may leave its batch behind
        QXAlbumServicesTest::TearDown();
    }

    // Starts a batch for the photo's thumbnail, reporting to `handler`, and
    // waits until its decode is under way (waiting for the budget).
    std::shared_ptr<QXPhotoAlbumContentsLoaderThread>
    StartThumbnailBatch(const std::shared_ptr<IQXPhotoAlbumLoaderHandler>& handler) {
        auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
        (void)thread->AddItemThumbnailRequest(0, m_item); // always Ok
        EXPECT_EQ(thread->Start(), QXResult::Ok);
        EXPECT_TRUE(PumpUntil([this] { return m_item->begun.load() > 0; }, std::chrono::minutes(2)));
        // The decode reaches its wait for the budget within moments; should
        // it not yet be there, it meets the same end on its way.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return thread;
    }
    // Runs the page's side (the reports) until `condition` holds, looking
    // every 10 ms (the worker's state changes without a report); false when
    // it does not hold within `limit`.
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            (void)m_callbacks->Pump(); // how many ran is not looked at
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool RunToEnd() {
        return PumpUntil([this] { return m_threads->GetThreadCount() == 0; }, std::chrono::minutes(2));
    }
    // A batch for the photo's thumbnail, as the album shown (again) starts
    // one, run to its end.
    void RunThumbnailBatch() {
        auto handler = std::make_shared<QXRecordingHandler>();
        auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
        (void)thread->AddItemThumbnailRequest(0, m_item); // always Ok
        ASSERT_EQ(thread->Start(), QXResult::Ok);
        ASSERT_TRUE(RunToEnd());
    }
    // The photo's own thumbnail file in the photos folder.
    std::string ThumbnailFile() const { return PhotosFolder() + "/site/me/trip/a.jpg"; }
    // The photo shows its own thumbnail, decoded from it, and not the
    // fallback picture of a photo that cannot be shown.
    void ExpectItsOwnThumbnail() {
        LQXPath shown;
        ASSERT_EQ(m_item->GetThumbnailPath(shown), QXResult::Ok);
        EXPECT_EQ(shown.GetPath().string(), ThumbnailFile()) << "the photo's own thumbnail, not the fallback";
        int width = 0, height = 0;
        ASSERT_TRUE(JpegThumbnailSize(640, 480, width, height));
        EXPECT_EQ(cv::imread(ThumbnailFile()).size(), cv::Size(width, height));
    }
    // Whether anything of a thumbnail, finished or half written, is there.
    bool AnyThumbnailWritten() const {
        const std::string folder = PhotosFolder() + "/site/me/trip";
        return fs::exists(folder) && !fs::is_empty(folder);
    }

    std::shared_ptr<QXThreadService> m_threads = std::make_shared<QXThreadService>();
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"site", L"me");
    std::shared_ptr<QXPhotoAlbumLoader> m_loader =
        std::make_shared<QXPhotoAlbumLoader>(m_account, L"", nullptr);
    std::shared_ptr<QXWatchedFile> m_item;
    std::optional<QXDecodeTicket> m_wholeBudget;
};

// Paused while its decode waits: the turn that comes while the page is
// hidden is not taken, and nothing is made or told; once resumed the batch
// decodes the photo's own thumbnail (not the picture of a photo that cannot
// be shown) and the page hears of it.
TEST_F(QXContentsLoaderTestPause, APausedBatchGivesUpItsDecodeAndMakesThePhotoOnceResumed) {
    auto handler = std::make_shared<QXRecordingHandler>();
    auto thread = StartThumbnailBatch(handler);
    ASSERT_EQ(thread->Pause(), QXResult::Ok);
    // The wait looks at the pause every 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_wholeBudget.reset();
    (void)PumpUntil([] { return false; }, std::chrono::milliseconds(500)); // runs the page's side that long
    EXPECT_FALSE(AnyThumbnailWritten()) << "decoded while the page was hidden";
    EXPECT_EQ(handler->Calls(), (Calls{L"Started"}));
    EXPECT_EQ(ProcessDecodeBudget().InFlight(), 0u) << "a paused batch holds none of the budget";

    ASSERT_EQ(thread->Resume(), QXResult::Ok);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(handler->Take(), (Calls{L"Started", L"Preview 0", L"Finished"}));
    ExpectItsOwnThumbnail();
    EXPECT_EQ(ProcessDecodeBudget().InFlight(), 0u);
}

// The page goes away while the decode waits: the wait ends at once, though
// the budget stays taken, and nothing is made for the page that is gone,
// also once the budget is free again. The album opened again (its loader
// keeps the photo objects) makes the photo's thumbnail.
TEST_F(QXContentsLoaderTestPause, ABatchWhosePageWentGivesUpItsWaitingDecode) {
    auto handler = std::make_shared<QXRecordingHandler>();
    auto thread = StartThumbnailBatch(handler);
    ASSERT_EQ(m_item->ended.load(), 0) << "the decode did not wait for the budget";
    handler.reset();
    // The budget stays taken all this while: a wait that did not look at the
    // page would never end. (Generous for a loaded machine.)
    EXPECT_TRUE(PumpUntil([this] { return m_item->ended.load() > 0; }, std::chrono::seconds(20)))
        << "the decode still waits for a page that is gone";
    m_wholeBudget.reset();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_item->begun.load(), 1) << "not tried again";
    EXPECT_FALSE(AnyThumbnailWritten());
    EXPECT_EQ(ProcessDecodeBudget().InFlight(), 0u);

    auto reopened = std::make_shared<QXRecordingHandler>();
    auto again = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, reopened);
    (void)again->AddItemThumbnailRequest(0, m_item); // always Ok
    ASSERT_EQ(again->Start(), QXResult::Ok);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(reopened->Take(), (Calls{L"Started", L"Preview 0", L"Finished"}));
    ExpectItsOwnThumbnail();
}

// A stop that is lifted again before the stopped decode has unwound (the
// page shown again at once, the slideshow taken off): the photo is not taken
// for one that cannot be shown, for its work says it was stopped; it simply
// has no thumbnail yet, and the next batch makes its own.
TEST_F(QXContentsLoaderTestPause, AStopLiftedBeforeTheDecodeUnwoundSaysNothingOfThePhoto) {
    m_wholeBudget.reset();
    {
        // The first look (the header's first read) stops the decode; every
        // look after it finds the page shown again.
        std::atomic<int> looks{0};
        QXAbortScope stoppedOnce([&looks] { return looks.fetch_add(1) == 0; });
        EXPECT_EQ(m_item->DownloadThumbnail(), QXResult::False);
        ASSERT_GE(looks.load(), 1);
    }
    LQXPath shown;
    ASSERT_EQ(m_item->GetThumbnailPath(shown), QXResult::Ok);
    EXPECT_EQ(shown.GetPath().string(), ThumbnailFile()) << "taken for a photo that cannot be shown";
    bool cached = true;
    ASSERT_EQ(m_item->IsThumbnailCached(cached), QXResult::Ok);
    EXPECT_FALSE(cached) << "the fallback picture would stand as its thumbnail";

    RunThumbnailBatch();
    ExpectItsOwnThumbnail();
}

// A photo that gave no picture (still being copied in: its first bytes
// only) shows the fallback picture; once it is whole, the album opened
// again (its loader keeps the photo objects) gives it its own thumbnail.
TEST_F(QXContentsLoaderTestPause, APhotoThatFailedWhileCopiedInGetsItsTileOnceWhole) {
    m_wholeBudget.reset();
    const std::string photo = m_folder.Root() + "/root/trip/a.jpg";
    std::string whole;
    {
        std::ifstream in(photo, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(whole.size(), 64u);
    std::ofstream(photo, std::ios::binary | std::ios::trunc) << whole.substr(0, 20);
    RunThumbnailBatch();
    LQXPath shown;
    ASSERT_EQ(m_item->GetThumbnailPath(shown), QXResult::Ok);
    ASSERT_NE(shown.GetPath().string(), ThumbnailFile()) << "the fallback picture stands in";
    EXPECT_FALSE(AnyThumbnailWritten());

    std::ofstream(photo, std::ios::binary | std::ios::trunc) << whole; // the copy is done
    RunThumbnailBatch();
    ExpectItsOwnThumbnail();
}

} // namespace
