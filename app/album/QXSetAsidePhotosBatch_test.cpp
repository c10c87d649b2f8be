// A contents loader batch over photos whose files answer their first look
// late, told from other threads as the photo readers tell it: the pass goes
// on with the others at once, the late ones are made when they answer, each
// once, and the batch ends when none is left, or when it is stopped or left.
// (Also run under ThreadSanitizer.)
#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXThreadService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A photo whose file answers its first look when the test says so (at
// once when `late` is false); its thumbnail is made, or its maker throws.
class QXLatePhoto : public QXPhotoItemCache {
public:
    QXLatePhoto(bool late, bool throws) : m_looked(!late), m_throws(throws) {}

    QXFirstLook GetFirstLook() override { return m_looked ? QXFirstLook::Answered : QXFirstLook::Out; }
    QXResult AskFirstLook(QXPhotoLookWait&, std::function<void()> answered, bool) override {
        std::lock_guard lock(m_lock);
        if (m_looked)
            return QXResult::Ok;
        ++m_asks;
        m_answered = std::move(answered);
        return QXResult::False;
    }
    // The look answers, on the calling thread.
    void Answer() {
        std::function<void()> answered;
        {
            std::lock_guard lock(m_lock);
            m_looked = true;
            answered = std::move(m_answered);
        }
        if (answered)
            answered();
    }
    int Asks() {
        std::lock_guard lock(m_lock);
        return m_asks;
    }

    QXResult IsThumbnailCached(bool& cached) override {
        cached = m_thumbnail;
        return QXResult::Ok;
    }
    QXResult DownloadThumbnail() override {
        if (!m_looked)
            ADD_FAILURE() << "made before its file answered";
        if (m_throws)
            throw std::runtime_error("a library gave up");
        m_thumbnail = true;
        return QXResult::Ok;
    }
    QXResult IsContentCached(bool& cached) override {
        cached = true;
        return QXResult::Ok;
    }

private:
    std::mutex m_lock;
    std::atomic<bool> m_looked;
    std::atomic<bool> m_thumbnail{false};
    bool m_throws;
    int m_asks = 0;
    std::function<void()> m_answered;
};

class SetAsidePhotosBatchTest : public QXAlbumServicesTest {
protected:
    void SetUp() override { RegisterAlbumServices(m_threads); }
    void TearDown() override {
        m_handler.reset();
        m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; });
        QXAlbumServicesTest::TearDown();
    }
    // A batch of tiles, or pictures, over `photos`, started.
    std::shared_ptr<QXPhotoAlbumContentsLoaderThread>
    Start(const std::vector<std::shared_ptr<QXLatePhoto>>& photos, bool pictures) {
        auto batch = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, m_handler);
        std::set<unsigned> requested;
        for (unsigned i = 0; i < photos.size(); ++i)
            (void)(pictures ? batch->AddItemContentRequest(i, photos[i], true, requested)
                            : batch->AddItemThumbnailRequest(i, photos[i])); // always Ok
        EXPECT_EQ(batch->Start(), QXResult::Ok);
        return batch;
    }
    bool Told(const std::wstring& call) {
        const auto calls = m_handler ? m_handler->Calls() : std::vector<std::wstring>();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    bool PumpUntilTold(const std::vector<std::wstring>& calls, std::chrono::milliseconds limit = 60s) {
        return m_callbacks->PumpUntil(
            [&] { return std::all_of(calls.begin(), calls.end(), [&](const auto& c) { return Told(c); }); },
            limit);
    }
    void PumpFor(std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until)
            (void)m_callbacks->PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    std::shared_ptr<QXThreadService> m_threads = std::make_shared<QXThreadService>();
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"site", L"me");
    std::shared_ptr<QXPhotoAlbumLoader> m_loader =
        std::make_shared<QXPhotoAlbumLoader>(m_account, L"", nullptr);
    std::shared_ptr<QXRecordingHandler> m_handler = std::make_shared<QXRecordingHandler>();
};

// The passes, and what a late photo gets from each.
struct LateBatch {
    const char* name;
    bool pictures;
    const wchar_t* told;
};

void PrintTo(const LateBatch& c, std::ostream* out) {
    *out << c.name;
}

class SetAsidePhotosBatch : public SetAsidePhotosBatchTest,
                            public ::testing::WithParamInterface<LateBatch> {};

// Every other photo is late, and their looks answer together from several
// threads, one of them while the others are still being made: each is made
// and reported once, after it answered, and the batch ends then.
TEST_P(SetAsidePhotosBatch, LatePhotosAreMadeOnceWhenTheyAnswerFromAnyThread) {
    constexpr int kPhotos = 24;
    std::vector<std::shared_ptr<QXLatePhoto>> photos;
    std::vector<std::wstring> onTime, late;
    for (int i = 0; i < kPhotos; ++i) {
        photos.push_back(std::make_shared<QXLatePhoto>(i % 2 == 1, false));
        (i % 2 == 1 ? late : onTime).push_back(std::wstring(GetParam().told) + L" " + std::to_wstring(i));
    }
    auto batch = Start(photos, GetParam().pictures);
    ASSERT_TRUE(PumpUntilTold(onTime)) << ::testing::PrintToString(m_handler->Calls());
    PumpFor(300ms);
    for (const std::wstring& call : late)
        EXPECT_FALSE(Told(call)) << "before its answer";
    EXPECT_FALSE(Told(L"Finished")) << "the batch ended with photos still to answer";

    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&, r] {
            for (int i = 1 + 2 * r; i < kPhotos; i += 8)
                photos[std::size_t(i)]->Answer();
        });
    for (auto& reader : readers)
        reader.join();
    ASSERT_TRUE(PumpUntilTold(late)) << ::testing::PrintToString(m_handler->Calls());
    ASSERT_TRUE(PumpUntilTold({L"Finished"}));
    const auto calls = m_handler->Take();
    for (const std::wstring& call : late)
        EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 1) << "reported again";
    for (int i = 1; i < kPhotos; i += 2)
        EXPECT_EQ(photos[std::size_t(i)]->Asks(), 1) << "asked again for the look of " << i;
}

INSTANTIATE_TEST_SUITE_P(Passes, SetAsidePhotosBatch,
                         ::testing::Values(LateBatch{"Tiles", false, L"Preview"},
                                           LateBatch{"Pictures", true, L"Content"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A late photo whose thumbnail's maker throws when it is taken up loses
// its own tile only: the others are made and the batch ends.
TEST_F(SetAsidePhotosBatchTest, ALatePhotoThatThrowsLosesOnlyItsOwnTile) {
    std::vector<std::shared_ptr<QXLatePhoto>> photos = {
        std::make_shared<QXLatePhoto>(true, true),
        std::make_shared<QXLatePhoto>(true, false),
        std::make_shared<QXLatePhoto>(false, false),
    };
    auto batch = Start(photos, false);
    ASSERT_TRUE(PumpUntilTold({L"Preview 2"}));
    photos[0]->Answer();
    photos[1]->Answer();
    EXPECT_TRUE(PumpUntilTold({L"Preview 1", L"Finished"}, 30s))
        << ::testing::PrintToString(m_handler->Calls());
    EXPECT_FALSE(Told(L"Preview 0"));
}

// A batch stopped, or left by its page, while photos wait for their looks
// ends at once and asks nothing of them when they answer later.
TEST_F(SetAsidePhotosBatchTest, AStoppedOrLeftBatchEndsAtOnceAndMakesNothingLate) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "left");
        m_handler = std::make_shared<QXRecordingHandler>();
        std::vector<std::shared_ptr<QXLatePhoto>> photos = {std::make_shared<QXLatePhoto>(true, false),
                                                            std::make_shared<QXLatePhoto>(false, false)};
        auto batch = Start(photos, false);
        ASSERT_TRUE(PumpUntilTold({L"Preview 1"}));
        if (stop)
            (void)batch->Stop();
        else
            m_handler.reset();
        const auto left = std::chrono::steady_clock::now();
        EXPECT_TRUE(m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; }, 30s));
        EXPECT_LT(std::chrono::steady_clock::now() - left, 2s) << "the batch went on waiting";
        photos[0]->Answer();
        bool made = true;
        (void)photos[0]->IsThumbnailCached(made); // always Ok
        EXPECT_FALSE(made) << "made for a batch that had ended";
    }
}

} // namespace
