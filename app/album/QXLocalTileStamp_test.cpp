// A local photo's tile follows the photo's file: it carries the identity of
// the file it was made from and is made again when the photo is written over
// in place (its time kept or a new one) or was still being copied in when
// its tile was made; a tile of an earlier version, without that stamp, is
// made again only for a photo written after it. What the UI thread is told
// of a photo before any worker looked at it names no file that is not there.

#include "app/album/QXFallbackPicture.h"
#include "app/album/QXJpegThumbnail.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXUiThread.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A photo of four flat quarters, or the same turned half way round.
std::string Photo(bool turned) {
    cv::Mat picture(480, 640, CV_8UC3);
    picture(cv::Rect(0, 0, 320, 240)).setTo(cv::Scalar(0, 0, 220));
    picture(cv::Rect(320, 0, 320, 240)).setTo(cv::Scalar(0, 200, 0));
    picture(cv::Rect(0, 240, 320, 240)).setTo(cv::Scalar(210, 0, 0));
    picture(cv::Rect(320, 240, 320, 240)).setTo(cv::Scalar(30, 220, 230));
    if (turned)
        cv::flip(picture, picture, -1);
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", picture, bytes));
    return {bytes.begin(), bytes.end()};
}

struct stat StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

void SetTimes(const std::string& path, const timespec& modified) {
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Writes `bytes` over the file in place (the same inode), as an editor that
// saves into the file does.
void WriteOver(const std::string& path, const std::string& bytes) {
    const ino_t inode = StatusOf(path).st_ino;
    ASSERT_TRUE(albumtesting::WriteBytes(path, bytes));
    ASSERT_EQ(StatusOf(path).st_ino, inode);
}

class LocalTileStampTest : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        RegisterAlbumServices(nullptr);
        RegisterThemeService();
        (void)m_account->SetData(L"RootFolder", ToWide(Root())); // always Ok
        fs::create_directories(Root() + "/trip");
    }
    std::string Root() const { return m_folder.Root() + "/root"; }
    std::string PhotoFile() const { return Root() + "/trip/photo.jpg"; }
    std::string TileFile() const { return PhotosFolder() + "/site/me/trip/photo.jpg"; }

    // The photo as the folder's listing makes it (an album opened after a
    // Reload or a restart).
    std::shared_ptr<QXPhotoItemFile> Listed() {
        auto photo = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(PhotoFile())));
        (void)photo->SetAccount(m_account); // always Ok
        photo->LearnFileFacts(StatusOf(PhotoFile()));
        return photo;
    }

    // The tiles' pass of an opening of the album on a worker, as the
    // contents loader runs it: whether the photo has its tile after it.
    static bool TilesPass(QXPhotoItemFile& photo) {
        bool cached = false;
        std::thread worker([&] {
            (void)photo.IsThumbnailCached(cached); // always Ok
            if (!cached) {
                (void)photo.DownloadThumbnail(); // checked below
                (void)photo.IsThumbnailCached(cached);
            }
        });
        worker.join();
        return cached;
    }

    // The tile as the page shows it.
    cv::Mat Tile() const { return cv::imread(TileFile()); }

    // The tile the photo's file gives as it is now.
    cv::Mat TileOfThePhotoNow() const {
        const std::string fresh = m_folder.Root() + "/fresh.jpg";
        (void)LQXPath(ToWide(fresh)).RemoveFile(); // none the first time
        EXPECT_TRUE(MakeJpegThumbnailFile(LQXPath(ToWide(PhotoFile())), LQXPath(ToWide(fresh))));
        return cv::imread(fresh);
    }

    static bool SamePicture(const cv::Mat& a, const cv::Mat& b) {
        return !a.empty() && a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) <= 2;
    }

    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"site", L"me");
};

// How the photo changed after its tile was made.
enum class Change {
    WrittenOverTimeKept, // another picture in place, its time put back
    WrittenOverNewTime,  // another picture in place, a new time
    Completed,           // the first half was there when its album opened
};

// Whether the album's next opening keeps the photo objects (the loader
// keeps them) or lists them afresh (Reload, a restart).
enum class Opening { SameObjects, Listed };

struct ChangeCase {
    const char* name;
    Change change;
    Opening opening;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class LocalTileFollowsItsFile : public LocalTileStampTest,
                                public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(LocalTileFollowsItsFile, AtTheNextOpening) {
    const ChangeCase& c = GetParam();
    const std::string whole = Photo(c.change == Change::Completed ? false : true);
    ASSERT_TRUE(albumtesting::WriteBytes(
        PhotoFile(), c.change == Change::Completed ? whole.substr(0, whole.size() / 2) : Photo(false)));
    const timespec before = StatusOf(PhotoFile()).st_mtim;
    auto photo = Listed();
    ASSERT_TRUE(TilesPass(*photo));
    const cv::Mat first = Tile();
    ASSERT_TRUE(SamePicture(first, TileOfThePhotoNow()));

    // Unchanged: the tile stays as it is (not made again).
    const ino_t tileInode = StatusOf(TileFile()).st_ino;
    ASSERT_TRUE(TilesPass(c.opening == Opening::Listed ? *Listed() : *photo));
    ASSERT_EQ(StatusOf(TileFile()).st_ino, tileInode) << "a tile made again for an unchanged photo";

    switch (c.change) {
    case Change::WrittenOverTimeKept:
        WriteOver(PhotoFile(), whole);
        SetTimes(PhotoFile(), before);
        break;
    case Change::WrittenOverNewTime:
        WriteOver(PhotoFile(), whole);
        break;
    case Change::Completed: {
        std::ofstream out(PhotoFile(), std::ios::binary | std::ios::app);
        out << whole.substr(whole.size() / 2);
        break;
    }
    }
    const cv::Mat now = TileOfThePhotoNow();
    ASSERT_FALSE(SamePicture(first, now)) << "the change shows in the photo's picture";

    auto next = c.opening == Opening::Listed ? Listed() : photo;
    ASSERT_TRUE(TilesPass(*next));
    EXPECT_TRUE(SamePicture(Tile(), now)) << "the tile still shows the photo as it was";
    // And it stays so: the new tile is taken as it is at the opening after.
    const ino_t remade = StatusOf(TileFile()).st_ino;
    ASSERT_TRUE(TilesPass(*next));
    EXPECT_EQ(StatusOf(TileFile()).st_ino, remade);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Photos, LocalTileFollowsItsFile, ::testing::Values(
    ChangeCase{"WrittenOverTimeKept", Change::WrittenOverTimeKept, Opening::SameObjects},
    ChangeCase{"WrittenOverTimeKeptListed", Change::WrittenOverTimeKept, Opening::Listed},
    ChangeCase{"WrittenOverNewTime", Change::WrittenOverNewTime, Opening::SameObjects},
    ChangeCase{"WrittenOverNewTimeListed", Change::WrittenOverNewTime, Opening::Listed},
    ChangeCase{"Completed", Change::Completed, Opening::SameObjects},
    ChangeCase{"CompletedListed", Change::Completed, Opening::Listed}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });
// clang-format on

// A tile of an earlier version carries no stamp: it is kept for a photo
// written before it, and made again for one written after it.
TEST_F(LocalTileStampTest, AnUnstampedTileIsMadeAgainOnlyForAPhotoWrittenAfterIt) {
    for (const bool photoNewer : {false, true}) {
        SCOPED_TRACE(photoNewer ? "photo written after its tile" : "photo written before its tile");
        ASSERT_TRUE(albumtesting::WriteBytes(PhotoFile(), Photo(false)));
        fs::create_directories(fs::path(TileFile()).parent_path());
        (void)LQXPath(ToWide(TileFile())).RemoveFile(); // none the first time
        // The tile of an earlier version: made from another picture, so
        // whether it is made again shows; no stamp.
        const std::string old = m_folder.Root() + "/old.jpg";
        ASSERT_TRUE(albumtesting::WriteBytes(old, Photo(true)));
        ASSERT_TRUE(MakeJpegThumbnailFile(LQXPath(ToWide(old)), LQXPath(ToWide(TileFile()))));
        const cv::Mat oldTile = Tile();
        const timespec tileTime = StatusOf(TileFile()).st_mtim;
        SetTimes(PhotoFile(), timespec{tileTime.tv_sec + (photoNewer ? 60 : -60), 0});

        auto photo = Listed();
        ASSERT_TRUE(TilesPass(*photo));
        if (photoNewer)
            EXPECT_TRUE(SamePicture(Tile(), TileOfThePhotoNow()));
        else
            EXPECT_TRUE(SamePicture(Tile(), oldTile)) << "an earlier version's tile made again";
    }
}

// A photo that gave no thumbnail (damaged) shows the fallback picture; one
// repaired in place at the same size with its time put back (a copy that
// keeps times) is another file, and gets its own tile at the next opening.
TEST_F(LocalTileStampTest, APhotoRepairedInPlaceWithItsTimePutBackGetsItsTile) {
    const std::string good = Photo(false);
    ASSERT_TRUE(albumtesting::WriteBytes(PhotoFile(), std::string(good.size(), '\x5A')));
    const timespec before = StatusOf(PhotoFile()).st_mtim;
    auto photo = Listed();
    ASSERT_TRUE(TilesPass(*photo)) << "the fallback picture stands in";
    LQXPath fallback, shown;
    ASSERT_TRUE(FindFallbackPicture(fallback));
    ASSERT_EQ(photo->GetThumbnailPath(shown), QXResult::Ok);
    ASSERT_EQ(shown.GetPath(), fallback.GetPath());

    WriteOver(PhotoFile(), good);
    SetTimes(PhotoFile(), before);
    ASSERT_EQ(StatusOf(PhotoFile()).st_size, static_cast<off_t>(good.size()));

    ASSERT_TRUE(TilesPass(*photo));
    ASSERT_EQ(photo->GetThumbnailPath(shown), QXResult::Ok);
    EXPECT_EQ(shown.GetPath().string(), TileFile()) << "still taken for the damaged file";
    EXPECT_TRUE(SamePicture(Tile(), TileOfThePhotoNow()));
}

// Before any worker has looked at the photo, the UI thread is told it has
// no preview (none was made: a tile naming one would show nothing) and that
// its picture is there (it was listed: the slider has no load to wait for).
TEST_F(LocalTileStampTest, TheUiThreadIsToldNoPreviewAndAPictureThereBeforeAnyWorkerLooked) {
    ASSERT_TRUE(albumtesting::WriteBytes(PhotoFile(), Photo(false))); // no EXIF thumbnail: no preview
    auto photo = Listed();
    bool preview = true, content = false;
    LQXPath previewPath;
    // Asked on a thread that stands as the UI thread and is then parked for
    // the rest of the process, so no later thread takes its id for the UI
    // thread's.
    std::promise<void> asked;
    std::thread([&] {
        SetUiThreadToCurrent();
        EXPECT_EQ(photo->IsPreviewCached(preview), QXResult::Ok);
        EXPECT_EQ(photo->IsContentCached(content), QXResult::Ok);
        EXPECT_EQ(photo->GetPreviewPath(previewPath), QXResult::Ok);
        asked.set_value();
        for (;;)
            ::pause();
    }).detach();
    asked.get_future().wait();
    EXPECT_FALSE(preview) << "a tile would name " << previewPath.GetPath() << ", which is not there";
    EXPECT_FALSE(previewPath.Exists());
    EXPECT_TRUE(content) << "the slider would wait for a load the listed photo does not need";
}

} // namespace
