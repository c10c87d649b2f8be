// A linked folder on a network share (glimmerbox_hung_share, a FUSE file
// system of the test's own; testing/HungShare.cpp) where the reads of one
// photo are held back, as those of a cloud placeholder whose download comes
// late, and let go long after the album's batch of tiles and pictures
// reached it: the batch has gone on with the others at once, and makes that
// photo's tile, its picture and its date when its file answers, for as long
// as the page that asked is there. A batch whose page is left, or that is
// stopped, lets go of it at once; a paused one takes it up on resuming. On a
// share whose reads never answer, the photos of a local disk beside them
// have their tiles without waiting for the share.

#include "app/album/QXContentCheck.h"
#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoAlbumPreferenceKeys.h"
#include "app/album/QXPhotoFileLooks.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXFolderListing.h"
#include "app/album/testing/QXSlowPictures.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "shell/win/testing/FuseShare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kPhotos = 6;
// The photo whose reads are held back.
constexpr int kLate = 2;

// A small JPEG of one colour whose EXIF data says it was taken at `taken`
// ("YYYY:MM:DD hh:mm:ss").
std::string DatedJpeg(int shade, const std::string& taken) {
    const std::vector<std::uint8_t> bgr(std::size_t{64} * 48 * 3, static_cast<std::uint8_t>(shade));
    QXExifFileBuilder exif(false);
    exif.exif.push_back(QXExifFileBuilder::Ascii(0x9003, taken));
    return exif.Into(albumtesting::EncodeTestJpeg(bgr, 64, 48, albumtesting::JpegForm::Baseline));
}

std::string Name(int i) {
    return "photo" + std::to_string(10 + i) + ".jpg";
}

std::wstring Told(const wchar_t* report, int index) {
    return std::wstring(report) + L" " + std::to_wstring(index);
}

class LateAnswersOnAShare : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        SetUiThreadToCurrent();
        RegisterAlbumServices(m_threads);
        ASSERT_NO_FATAL_FAILURE(RegisterPreferenceServices(m_preferences));
        (void)m_account->SetData(L"RootFolder", ToWide(Album().string())); // always Ok
    }
    void TearDown() override {
        m_handler.reset();
        m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; });
        m_share.reset();
        EXPECT_FALSE(shelltest::IsMountPoint(Share())) << "the share is still mounted";
        QXAlbumServicesTest::TearDown();
    }

    fs::path Root() const { return fs::path(m_folder.Root()); }
    fs::path Share() const { return Root() / "share"; }
    fs::path Album() const { return Root() / "album"; }

    // Mounts the share on Share(): `options` with the test's log. False
    // (the test skips) where FUSE cannot be had.
    bool Mount(shelltest::FuseShare::Options options) {
        fs::create_directories(Share());
        options.log = Root() / "share.log";
        m_share = std::make_unique<shelltest::FuseShare>(Share(), options);
        if (!m_share->NoFuse().empty())
            return false;
        EXPECT_TRUE(m_share->Mounted()) << "the share did not mount: " << m_share->Errors();
        return m_share->Mounted();
    }
    // kPhotos dated photos served by a share that answers each read at
    // once, but holds those of kLate back until AnswerAgain; the album is
    // the share's folder itself.
    bool ShareWithALatePhoto() {
        const fs::path source = Root() / "source";
        fs::create_directories(source);
        std::vector<std::string> names;
        for (int i = 0; i < kPhotos; ++i) {
            names.push_back(Name(i));
            EXPECT_TRUE(albumtesting::WriteBytes(
                source / names.back(),
                DatedJpeg(30 * i + 20, "2020:06:0" + std::to_string(1 + i) + " 12:00:00")));
        }
        shelltest::FuseShare::Options options{names, {}, 1ms, source};
        options.neverAnswered = Name(kLate);
        (void)m_account->SetData(L"RootFolder", ToWide(Share().string())); // always Ok
        return Mount(options);
    }

    // The folder listed as the album's loader lists it, grouped by day
    // (the listing reads the photos' dates) or not at all (it reads none).
    QXPhotoItemList List(bool grouped) {
        EXPECT_EQ(SetPreferenceInteger(kPhotoAlbumAutoFilterKindKey, grouped ? 1 : 0), QXResult::Ok);
        QXPhotoItemList items;
        EXPECT_EQ(ListFolderOnAWorker(m_account, items), QXResult::Ok);
        return items;
    }
    // Starts a batch over `items`: their tiles, or their pictures as the
    // slider asks for them.
    std::shared_ptr<QXPhotoAlbumContentsLoaderThread> Start(const QXPhotoItemList& items, bool pictures) {
        auto batch = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, m_handler);
        std::set<unsigned> requested;
        for (unsigned i = 0; i < items.size(); ++i)
            (void)(pictures ? batch->AddItemContentRequest(i, items[i], true, requested)
                            : batch->AddItemThumbnailRequest(i, items[i])); // queuing always answers Ok
        EXPECT_EQ(batch->Start(), QXResult::Ok);
        return batch;
    }
    // Runs the UI thread until `told` has been reported for each index
    // of `indexes`; false after `limit`.
    bool PumpUntilTold(const wchar_t* told, const std::vector<int>& indexes, std::chrono::seconds limit) {
        return m_callbacks->PumpUntil(
            [&] {
                const auto calls = m_handler ? m_handler->Calls() : std::vector<std::wstring>();
                return std::all_of(indexes.begin(), indexes.end(), [&](int i) {
                    return std::find(calls.begin(), calls.end(), Told(told, i)) != calls.end();
                });
            },
            limit);
    }
    bool Finished() {
        const auto calls = m_handler ? m_handler->Calls() : std::vector<std::wstring>();
        return std::find(calls.begin(), calls.end(), L"Finished") != calls.end();
    }
    // Runs the UI thread for `span`.
    void PumpFor(std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until)
            (void)m_callbacks->PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    // The share with its late photo, the album listed grouped by day and
    // its batch of tiles started, the others' tiles made. False (the test
    // skips) where FUSE cannot be had.
    bool TilesBesideTheLatePhoto(QXPhotoItemList& items,
                                 std::shared_ptr<QXPhotoAlbumContentsLoaderThread>& batch) {
        if (!ShareWithALatePhoto())
            return false;
        items = List(true);
        batch = Start(items, false);
        EXPECT_TRUE(PumpUntilTold(L"Preview", Others(), 120s))
            << ::testing::PrintToString(m_handler->Calls());
        return true;
    }
    std::vector<int> Others() const {
        std::vector<int> others;
        for (int i = 0; i < kPhotos; ++i)
            if (i != kLate)
                others.push_back(i);
        return others;
    }

    std::shared_ptr<QXThreadService> m_threads = std::make_shared<QXThreadService>();
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
    std::shared_ptr<QXPhotoAlbumLoader> m_loader =
        std::make_shared<QXPhotoAlbumLoader>(m_account, L"", nullptr);
    std::shared_ptr<QXRecordingHandler> m_handler = std::make_shared<QXRecordingHandler>();
    std::unique_ptr<shelltest::FuseShare> m_share;
};

// Who asked first for the late photo's look, and what the batch makes of it.
struct LateCase {
    const char* name;
    bool grouped;  // the listing asked for its date (the batch joins that look)
    bool pictures; // the slider's pictures, not the album's tiles
};

void PrintTo(const LateCase& c, std::ostream* out) {
    *out << c.name;
}

class LatePhoto : public LateAnswersOnAShare, public ::testing::WithParamInterface<LateCase> {};

// The others are made at once; the late photo, whose file answers only well
// past the time a page waits for it, is made (tile or picture, checked,
// with its date taken) when it answers, and the batch ends then.
TEST_P(LatePhoto, IsMadeWhenItsFileAnswers) {
    const LateCase& c = GetParam();
    if (!ShareWithALatePhoto())
        GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse)";
    const QXPhotoItemList items = List(c.grouped);
    ASSERT_EQ(items.size(), std::size_t{kPhotos});
    const wchar_t* told = c.pictures ? L"Content" : L"Preview";
    auto batch = Start(items, c.pictures);
    ASSERT_TRUE(PumpUntilTold(told, Others(), 120s)) << ::testing::PrintToString(m_handler->Calls());
    // Well past the page's wait for a look.
    PumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(kQXPhotoLookGrace) + 1500ms);
    EXPECT_FALSE(PumpUntilTold(told, {kLate}, 0s)) << "made before its file answered";
    EXPECT_FALSE(Finished()) << "the batch ended before its late photo answered";
    EXPECT_EQ(m_share->HeldReads(), 1u) << "the late photo was read again while it waited";

    ASSERT_TRUE(m_share->AnswerAgain());
    ASSERT_TRUE(PumpUntilTold(told, {kLate}, 120s))
        << "not made after its file answered: " << ::testing::PrintToString(m_handler->Calls());
    EXPECT_TRUE(m_callbacks->PumpUntil([&] { return Finished(); }, 120s)) << "the batch did not end";
    QXDateTime taken;
    EXPECT_EQ(items[kLate]->GetTakenTime(taken), QXResult::Ok);
    EXPECT_EQ(taken.date(), QXDate(2020, 6, 1 + kLate)) << "its date taken was not learnt";
    QXContentCheck check;
    (void)items[kLate]->GetCheckedContent(check); // always Ok
    EXPECT_EQ(check.state, QXContentCheck::State::Ready) << "its picture was not checked";
    bool tile = false;
    (void)items[kLate]->IsThumbnailCached(tile); // always Ok
    EXPECT_EQ(tile, !c.pictures);
}

INSTANTIATE_TEST_SUITE_P(Batches, LatePhoto,
                         ::testing::Values(LateCase{"TilesJoiningTheListingsLook", true, false},
                                           LateCase{"TilesAskingTheirOwnLook", false, false},
                                           LateCase{"SliderPictures", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// How the page that asked stops asking, while the late photo waits.
struct LeftCase {
    const char* name;
    std::function<void(QXPhotoAlbumContentsLoaderThread&, std::shared_ptr<QXRecordingHandler>&)> leave;
};

void PrintTo(const LeftCase& c, std::ostream* out) {
    *out << c.name;
}

class LatePhotoLeft : public LateAnswersOnAShare, public ::testing::WithParamInterface<LeftCase> {};

// A batch whose page is left or that is stopped while its late photo waits
// ends at once, makes nothing of the photo when it answers later, and
// leaves no thread behind.
TEST_P(LatePhotoLeft, NothingWaitsAndNothingIsMade) {
    QXPhotoItemList items;
    std::shared_ptr<QXPhotoAlbumContentsLoaderThread> batch;
    if (!TilesBesideTheLatePhoto(items, batch))
        GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse)";
    PumpFor(500ms);
    GetParam().leave(*batch, m_handler);
    const auto left = Clock::now();
    EXPECT_TRUE(m_callbacks->PumpUntil([&] { return m_threads->GetThreadCount() == 0; }, 60s))
        << "the batch went on waiting";
    EXPECT_LT(Clock::now() - left, 2s) << "the batch took its time to end";

    ASSERT_TRUE(m_share->AnswerAgain());
    PumpFor(1500ms);
    if (m_handler) {
        EXPECT_FALSE(PumpUntilTold(L"Preview", {kLate}, 0s)) << "made for a batch that was stopped";
    }
    bool tile = true;
    (void)items[kLate]->IsThumbnailCached(tile); // always Ok
    EXPECT_FALSE(tile) << "a tile was made for a page that had gone";
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, LatePhotoLeft,
    ::testing::Values(
        LeftCase{"PageLeft", [](QXPhotoAlbumContentsLoaderThread&,
                                std::shared_ptr<QXRecordingHandler>& handler) { handler.reset(); }},
        LeftCase{"Stopped", [](QXPhotoAlbumContentsLoaderThread& batch,
                               std::shared_ptr<QXRecordingHandler>&) { (void)batch.Stop(); }},
        // Hidden under another page, then left: the page
        // stops its batches as it goes.
        LeftCase{"HiddenThenLeft",
                 [](QXPhotoAlbumContentsLoaderThread& batch, std::shared_ptr<QXRecordingHandler>& handler) {
                     (void)batch.Pause();
                     std::this_thread::sleep_for(300ms);
                     handler.reset();
                     (void)batch.Stop();
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A paused batch (its page hidden under the slider) takes the late photo
// up when it resumes, not before.
TEST_F(LateAnswersOnAShare, APausedBatchMakesTheLatePhotoOnResuming) {
    QXPhotoItemList items;
    std::shared_ptr<QXPhotoAlbumContentsLoaderThread> batch;
    if (!TilesBesideTheLatePhoto(items, batch))
        GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse)";
    (void)batch->Pause();
    ASSERT_TRUE(m_share->AnswerAgain());
    PumpFor(2000ms);
    EXPECT_FALSE(PumpUntilTold(L"Preview", {kLate}, 0s)) << "made while the batch was paused";
    (void)batch->Resume();
    EXPECT_TRUE(PumpUntilTold(L"Preview", {kLate}, 120s)) << ::testing::PrintToString(m_handler->Calls());
}

// Photos on a share whose reads never answer come first in the album, more
// of them than a pass has workers, the others on the local disk: the local
// ones have their tiles at once, in the time such photos take alone, not a
// look's grace later, and the batch waits for the silent ones for as long as
// its page is there.
TEST_F(LateAnswersOnAShare, PhotosThatNeverAnswerHoldNoWorkerOfThePass) {
    constexpr int kSilent = 7;
    constexpr int kLocal = 5;
    std::vector<std::string> silent;
    for (int i = 0; i < kSilent; ++i)
        silent.push_back("x" + std::to_string(i) + ".jpg");
    if (!Mount({silent, {}, {}, {}}))
        GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse)";
    fs::create_directories(Album());
    // First, local photos of their own, alone: the time their tiles take on
    // this machine now (a loaded one under a sanitizer may take seconds).
    for (int i = 0; i < kLocal; ++i)
        ASSERT_TRUE(albumtesting::WriteBytes(Album() / ("c" + std::to_string(i) + ".jpg"),
                                             DatedJpeg(40 * i + 35, "2021:03:05 10:00:00")));
    std::vector<int> alone;
    for (int i = 0; i < kLocal; ++i)
        alone.push_back(i);
    auto started = Clock::now();
    auto batch = Start(List(false), false);
    ASSERT_TRUE(PumpUntilTold(L"Preview", alone, 120s)) << ::testing::PrintToString(m_handler->Calls());
    const auto aloneTook = Clock::now() - started;
    ASSERT_TRUE(m_callbacks->PumpUntil([&] { return Finished(); }, 120s))
        << "the batch of local photos did not end";
    batch.reset();
    m_handler = std::make_shared<QXRecordingHandler>();

    for (int i = 0; i < kSilent; ++i)
        fs::create_symlink(Share() / silent[i], Album() / ("a" + std::to_string(i) + ".jpg"));
    for (int i = 0; i < kLocal; ++i)
        ASSERT_TRUE(albumtesting::WriteBytes(Album() / ("b" + std::to_string(i) + ".jpg"),
                                             DatedJpeg(40 * i + 30, "2021:03:04 10:00:00")));
    const QXPhotoItemList items = List(false); // a*, then b*, then the c* kept from before
    ASSERT_EQ(items.size(), std::size_t{kSilent + 2 * kLocal});
    std::vector<int> local;
    for (int i = kSilent; i < kSilent + kLocal; ++i)
        local.push_back(i);

    started = Clock::now();
    batch = Start(items, false);
    ASSERT_TRUE(PumpUntilTold(L"Preview", local, 120s)) << ::testing::PrintToString(m_handler->Calls());
    const auto took = Clock::now() - started;
    const auto ms = [](auto span) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
    };
    RecordProperty("local_tiles_alone_ms", ms(aloneTook));
    RecordProperty("local_tiles_ms", ms(took));
    // Held behind the silent ones, they would come a grace later than alone;
    // a loaded machine may add a second or two besides.
    EXPECT_LT(took, aloneTook + std::chrono::milliseconds(kQXPhotoLookGrace) * 9 / 10)
        << "the local photos waited for the silent ones: " << ms(took) << " ms, alone " << ms(aloneTook)
        << " ms";
    PumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(kQXPhotoLookGrace));
    EXPECT_FALSE(Finished()) << "the batch gave up on the silent photos while its page is there";
    m_handler.reset();
    EXPECT_TRUE(m_callbacks->PumpUntil([&] { return m_threads->GetThreadCount() == 0; }, 60s))
        << "the batch went on waiting once its page had gone";
}

} // namespace
