// A linked folder on a network share behind a poor link: every read of a
// photo's bytes is answered 200 ms after it was asked (glimmerbox_hung_share's
// slow mode, a FUSE file system of the test's own; testing/HungShare.cpp).
// The folder loader lists an album of thirty photos there, on a worker as
// the album's loader does, under each album sort and date grouping: where
// the page groups or sorts by date, every photo's EXIF date is known when
// the listing ends, each photo read once and several at a time, so the
// album lists in about a second instead of a read after another (eight
// small reads a photo: 48 s); where it does neither, no photo is read at
// all.

#include "app/album/LQXExif.h"
#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "app/album/QXPhotoFileLooks.h"
#include "app/album/QXPictureFacts.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXUiThread.h"
#include "shell/win/testing/FuseShare.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kPhotoCount = 30;
// How long the share takes to answer each read.
constexpr auto kReadTime = 200ms;
// Far above what a listing that reads the photos together takes (about a
// second), far below one that reads them one small read after another.
constexpr auto kListingBound = 10s;

class FolderListingOnASlowShare : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        SetUiThreadToCurrent();
        RegisterAlbumServices(nullptr);
        RegisterPreferenceService();
    }
    void TearDown() override {
        m_share.reset();
        EXPECT_FALSE(shelltest::IsMountPoint(Share())) << "the slow share is still mounted";
        QXAlbumServicesTest::TearDown();
    }

    fs::path Share() const { return fs::path(m_folder.Root()) / "share"; }

    // Thirty photos taken on three days, each with its EXIF date, in
    // `source`, their names in m_names and their dates in m_taken.
    void MakeDatedPhotos(const fs::path& source) {
        fs::create_directories(source);
        for (int i = 0; i < kPhotoCount; ++i) {
            char name[32], date[32];
            std::snprintf(name, sizeof name, "photo%02d.jpg", i);
            std::snprintf(date, sizeof date, "2016:05:%02d 10:%02d:00", 3 + 3 * i / kPhotoCount, i % 60);
            QXExifFileBuilder builder(false);
            builder.exif = {QXExifFileBuilder::Ascii(0x9003, date)};
            ASSERT_TRUE(albumtesting::WriteBytes(source / name, builder.File()));
            m_names.push_back(name);
            LQXExif exif;
            ASSERT_TRUE(exif.Read(LQXPath(ToWide((source / name).string()))));
            ASSERT_TRUE(exif.GetDateTime(m_taken[ToWide(name)])) << name;
        }
    }
    // Mounts the share, serving the photos of `source`; skips the test
    // where FUSE cannot be had.
    void MountShare(const fs::path& source, const std::string& neverAnswered = {}) {
        fs::create_directories(Share());
        shelltest::FuseShare::Options options{m_names, fs::path(m_folder.Root()) / "share.log", kReadTime,
                                              source};
        options.neverAnswered = neverAnswered;
        m_share = std::make_unique<shelltest::FuseShare>(Share(), options);
        if (!m_share->NoFuse().empty())
            GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                         << m_share->NoFuse();
        ASSERT_TRUE(m_share->Mounted()) << "the slow share did not mount: " << m_share->Errors();
        (void)m_account->SetData(L"RootFolder", ToWide(Share().string())); // always Ok
    }
    // Lists the share's folder on a worker, as the album's loader does, with
    // the sort and grouping given; how long it took. A listing that has not
    // returned after a minute fails the test and is left to the share's
    // end, which answers its reads.
    std::chrono::steady_clock::duration List(int sort, int order, int grouping, QXPhotoItemList& items) {
        EXPECT_EQ(m_preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", sort), QXResult::Ok);
        EXPECT_EQ(m_preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.order", order), QXResult::Ok);
        EXPECT_EQ(m_preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.autoFilter.kind", grouping),
                  QXResult::Ok);
        struct Listing {
            std::mutex lock;
            std::condition_variable ended;
            bool done = false;
            QXResult result = QXResult::Failed;
            QXPhotoItemList items;
        };
        auto listing = std::make_shared<Listing>();
        const auto start = std::chrono::steady_clock::now();
        std::thread([listing, account = m_account] {
            QXPhotoAlbumDataLoaderFolder loader;
            QXPhotoAlbumList albums;
            QXPhotoItemList items;
            std::wstring token;
            bool done = false;
            const QXResult result = loader.ParsePage(LQXPath(), L"", account, albums, items, token, done);
            std::lock_guard lock(listing->lock);
            listing->result = result;
            listing->items = std::move(items);
            listing->done = true;
            listing->ended.notify_all();
        }).detach();
        std::unique_lock lock(listing->lock);
        EXPECT_TRUE(listing->ended.wait_for(lock, 60s, [&] { return listing->done; }))
            << "the listing did not return within a minute";
        EXPECT_EQ(listing->result, QXResult::Ok);
        items = listing->items;
        return std::chrono::steady_clock::now() - start;
    }

    std::unique_ptr<shelltest::FuseShare> m_share;
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
    std::vector<std::string> m_names;
    std::map<std::wstring, QXDateTime> m_taken;
};

// The reads the share saw from the event `from` on, and by how many threads.
void CountReads(const std::vector<std::string>& events, std::size_t from, int& reads, std::size_t& readers) {
    reads = 0;
    std::set<std::string> threads;
    for (std::size_t i = from; i < events.size(); ++i) {
        if (events[i].rfind("read ", 0) == 0) {
            ++reads;
            threads.insert(events[i].substr(5));
        }
    }
    readers = threads.size();
}

TEST_F(FolderListingOnASlowShare, ThePhotosAreReadOnceAndTogetherOnlyWhereThePageNeedsTheirDates) {
    const fs::path source = fs::path(m_folder.Root()) / "source";
    ASSERT_NO_FATAL_FAILURE(MakeDatedPhotos(source));
    ASSERT_NO_FATAL_FAILURE(MountShare(source));
    if (IsSkipped())
        return;

    struct Case {
        const char* name;
        int sort, grouping;
        bool dated; // the page needs the dates
    };
    const Case cases[] = {
        {"grouped by day, the site's order", 0, 1, true},
        {"grouped by month, by title", 1, 2, true},
        {"one group, by date", 2, 0, true},
        {"one group, the site's order", 0, 0, false},
        {"one group, by title", 1, 0, false},
        {"one group, by size", 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is known of the files yet: the listing reads each.
        ForgetPictureFacts();
        const std::size_t eventsBefore = m_share->Events().size();
        QXPhotoItemList items;
        const auto took = List(c.sort, 0, c.grouping, items);
        RecordProperty(std::string("listed_ms ") + c.name,
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        ASSERT_EQ(items.size(), std::size_t{kPhotoCount});

        int reads = 0;
        std::size_t readers = 0;
        CountReads(m_share->Events(), eventsBefore, reads, readers);
        if (c.dated) {
            EXPECT_LT(took, kListingBound);
            EXPECT_EQ(reads, kPhotoCount) << "one read a photo";
            // A share that answers is read by as many readers as one may
            // have once it answered.
            EXPECT_GE(readers, std::size_t{kQXPhotoReadersWhileAnswering})
                << "the photos are read several at a time, as many as the share may have";
        } else {
            EXPECT_EQ(reads, 0) << "nothing needs the photos' dates";
        }
        // What the page learns on the UI thread, without reading anything.
        for (const auto& item : items) {
            std::wstring title;
            ASSERT_EQ(item->GetTitle(title), QXResult::Ok);
            SCOPED_TRACE(title);
            QXDateTime time;
            if (c.dated) {
                EXPECT_EQ(item->GetTakenTime(time), QXResult::Ok);
                EXPECT_EQ(time, m_taken[title]) << "its EXIF date";
            } else {
                EXPECT_EQ(item->GetTakenTime(time), QXResult::False) << "not read";
                EXPECT_EQ(item->GetCreatedTime(time), QXResult::Ok) << "the file's time, from the listing";
            }
        }
    }
}

// One of the thirty photos is a cloud placeholder whose read never
// answers. Under every sort and grouping that reads the photos' dates, the
// listing gives all thirty a few seconds after the others' dates came: the
// twenty-nine with their EXIF dates, the one by its file's time (its date
// taken not known), its read begun once however often the album is listed.
// Once that read answers, the next listing has its EXIF date.
TEST_F(FolderListingOnASlowShare, APhotoWhoseReadNeverAnswersIsPlacedByItsFileTimeAndHoldsNoListing) {
    const fs::path source = fs::path(m_folder.Root()) / "source";
    ASSERT_NO_FATAL_FAILURE(MakeDatedPhotos(source));
    const std::wstring silent = L"photo07.jpg";
    ASSERT_NO_FATAL_FAILURE(MountShare(source, ToUTF8(silent)));
    if (IsSkipped())
        return;

    struct Case {
        const char* name;
        int sort, order, grouping;
    };
    const Case cases[] = {
        {"grouped by day, the site's order", 0, 0, 1},  {"grouped by month, the site's order", 0, 0, 2},
        {"grouped by year, the site's order", 0, 0, 3}, {"grouped by day, by title", 1, 0, 1},
        {"grouped by day, by date", 2, 0, 1},           {"grouped by day, latest first", 2, 1, 1},
        {"grouped by day, by size", 3, 0, 1},           {"one group, by date", 2, 0, 0},
        {"one group, latest first", 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXPhotoItemList items;
        const auto took = List(c.sort, c.order, c.grouping, items);
        RecordProperty(std::string("listed_ms ") + c.name,
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_LT(took, kListingBound) << "the photo that never answers held the listing";
        ASSERT_EQ(items.size(), std::size_t{kPhotoCount});
        struct stat file {};
        ASSERT_EQ(stat((Share() / ToUTF8(silent)).c_str(), &file), 0);
        const QXDateTime fileTime =
            QXDateTime(QXDate(1970, 1, 1)) + boost::posix_time::seconds(file.st_mtime);
        std::vector<QXDateTime> placed; // by the date taken, else the file's time, as the page places them
        for (const auto& item : items) {
            std::wstring title;
            ASSERT_EQ(item->GetTitle(title), QXResult::Ok);
            SCOPED_TRACE(ToUTF8(title));
            QXDateTime time;
            if (title != silent) {
                EXPECT_EQ(item->GetTakenTime(time), QXResult::Ok);
                EXPECT_EQ(time, m_taken[title]) << "its EXIF date";
                placed.push_back(time);
                continue;
            }
            EXPECT_EQ(item->GetTakenTime(time), QXResult::False) << "its date taken is not known";
            ASSERT_EQ(item->GetCreatedTime(time), QXResult::Ok);
            // (The share's file times move with its clock.)
            EXPECT_LE(std::abs((time - fileTime).total_seconds()), 60) << "placed by its file's time";
            placed.push_back(time);
        }
        if (c.sort == 2) {
            EXPECT_TRUE(c.order == 0 ? std::is_sorted(placed.begin(), placed.end())
                                     : std::is_sorted(placed.rbegin(), placed.rend()))
                << "sorted by the dates taken and the file's time";
        }
    }
    EXPECT_EQ(m_share->HeldReads(), 1u) << "its read was begun again while it waited";

    // The placeholder's download comes: its read answers, and the next
    // listing gives the photo its EXIF date.
    ASSERT_TRUE(m_share->AnswerAgain());
    ASSERT_TRUE(shelltest::WaitFor(
        [&] {
            QXPhotoItemList items;
            (void)List(0, 0, 1, items);
            for (const auto& item : items) {
                std::wstring title;
                QXDateTime time;
                if (item->GetTitle(title) == QXResult::Ok && title == silent)
                    return item->GetTakenTime(time) == QXResult::Ok && time == m_taken[silent];
            }
            return false;
        },
        std::chrono::seconds(60)))
        << "the photo never got its EXIF date";
}

} // namespace
