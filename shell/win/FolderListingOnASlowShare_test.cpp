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
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXFolderListing.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "shell/win/testing/FuseShare.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
        RegisterSettingsServices(m_preferences);
    }
    void TearDown() override {
        m_share.reset();
        EXPECT_FALSE(shelltest::IsMountPoint(Share())) << "the slow share is still mounted";
        QXAlbumServicesTest::TearDown();
    }

    fs::path Share() const { return fs::path(m_folder.Root()) / "share"; }

    std::shared_ptr<QXXMLPreferenceService> m_preferences = std::make_shared<QXXMLPreferenceService>();
    std::unique_ptr<shelltest::FuseShare> m_share;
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
    // Thirty photos taken on three days, each with its EXIF date.
    const fs::path source = fs::path(m_folder.Root()) / "source";
    fs::create_directories(source);
    std::vector<std::string> names;
    std::map<std::wstring, QXDateTime> taken;
    for (int i = 0; i < kPhotoCount; ++i) {
        char name[32], date[32];
        std::snprintf(name, sizeof name, "photo%02d.jpg", i);
        std::snprintf(date, sizeof date, "2016:05:%02d 10:%02d:00", 3 + 3 * i / kPhotoCount, i % 60);
        QXExifFileBuilder builder(false);
        builder.exif = {QXExifFileBuilder::Ascii(0x9003, date)};
        ASSERT_TRUE(albumtesting::WriteBytes(source / name, builder.File()));
        names.push_back(name);
        LQXExif exif;
        ASSERT_TRUE(exif.Read(LQXPath(ToWide((source / name).string()))));
        ASSERT_TRUE(exif.GetDateTime(taken[ToWide(name)])) << name;
    }
    fs::create_directories(Share());
    m_share = std::make_unique<shelltest::FuseShare>(
        Share(),
        shelltest::FuseShare::Options{names, fs::path(m_folder.Root()) / "share.log", kReadTime, source});
    if (!m_share->NoFuse().empty())
        GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                     << m_share->NoFuse();
    ASSERT_TRUE(m_share->Mounted()) << "the slow share did not mount: " << m_share->Errors();
    auto account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
    (void)account->SetData(L"RootFolder", ToWide(Share().string())); // always Ok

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
        ASSERT_EQ(m_preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", c.sort), QXResult::Ok);
        ASSERT_EQ(m_preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.autoFilter.kind", c.grouping),
                  QXResult::Ok);
        const std::size_t eventsBefore = m_share->Events().size();
        QXPhotoItemList items;
        const auto start = std::chrono::steady_clock::now();
        const QXResult listed = ListFolderOnAWorker(account, items);
        const auto took = std::chrono::steady_clock::now() - start;
        RecordProperty(std::string("listed_ms ") + c.name,
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        ASSERT_EQ(listed, QXResult::Ok);
        ASSERT_EQ(items.size(), std::size_t{kPhotoCount});

        int reads = 0;
        std::size_t readers = 0;
        CountReads(m_share->Events(), eventsBefore, reads, readers);
        if (c.dated) {
            EXPECT_LT(took, kListingBound);
            EXPECT_EQ(reads, kPhotoCount) << "one read a photo";
            EXPECT_GT(readers, 1u) << "the photos are read several at a time";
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
                EXPECT_EQ(time, taken[title]) << "its EXIF date";
            } else {
                EXPECT_EQ(item->GetTakenTime(time), QXResult::False) << "not read";
                EXPECT_EQ(item->GetCreatedTime(time), QXResult::Ok) << "the file's time, from the listing";
            }
        }
    }
}

} // namespace
