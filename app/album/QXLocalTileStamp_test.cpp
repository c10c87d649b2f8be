// A local photo's tile follows the photo's file: it carries the identity of
// the file it was made from and is made again when the photo is written over
// in place (its time kept or a new one) or was still being copied in when
// its tile was made; a tile of an earlier version, without that stamp, is
// made again only for a photo written after it, and is stamped when kept;
// an earlier version's stamp is read by what a share keeps when it is
// mounted again. Where the photo cache keeps no user attributes, a tile has
// its photo's time and is made again when that differs, also for a photo
// dated ahead of now. What the UI thread is told of a photo before any
// worker looked at it names no file that is not there.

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
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

    // The photo (the picture of four quarters) with a tile of an earlier
    // version, unstamped, made from another picture (the same turned), so
    // whether it is made again shows; that tile's picture.
    cv::Mat PhotoWithAnEarlierTile() const {
        EXPECT_TRUE(albumtesting::WriteBytes(PhotoFile(), Photo(false)));
        fs::create_directories(fs::path(TileFile()).parent_path());
        (void)LQXPath(ToWide(TileFile())).RemoveFile(); // none the first time
        const std::string old = m_folder.Root() + "/old.jpg";
        EXPECT_TRUE(albumtesting::WriteBytes(old, Photo(true)));
        EXPECT_TRUE(MakeJpegThumbnailFile(LQXPath(ToWide(old)), LQXPath(ToWide(TileFile()))));
        return Tile();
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
        const cv::Mat oldTile = PhotoWithAnEarlierTile();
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

// A tile of an earlier version that is kept is stamped then: a later change
// of the photo in place with its time put back, which the times alone do
// not tell, gets a new tile at the next opening.
TEST_F(LocalTileStampTest, AnEarlierVersionsTileKeptIsStampedSoALaterChangeShows) {
    ASSERT_TRUE(albumtesting::WriteBytes(PhotoFile(), Photo(false)));
    fs::create_directories(fs::path(TileFile()).parent_path());
    ASSERT_TRUE(MakeJpegThumbnailFile(LQXPath(ToWide(PhotoFile())), LQXPath(ToWide(TileFile()))));
    const timespec written{StatusOf(TileFile()).st_mtim.tv_sec - 60, 0};
    SetTimes(PhotoFile(), written);
    const ino_t kept = StatusOf(TileFile()).st_ino;
    ASSERT_TRUE(TilesPass(*Listed()));
    ASSERT_EQ(StatusOf(TileFile()).st_ino, kept) << "an earlier version's tile made again";

    WriteOver(PhotoFile(), Photo(true));
    SetTimes(PhotoFile(), written);
    ASSERT_TRUE(TilesPass(*Listed()));
    EXPECT_TRUE(SamePicture(Tile(), TileOfThePhotoNow())) << "the tile still shows the photo as it was";
}

// The stamp an earlier version wrote: "D:I S bytes, written M.N, changed
// C.N", with the photo's device and inode.
std::string EarlierStamp(dev_t device, ino_t inode, off_t size, const timespec& modified,
                         const timespec& changed) {
    return std::to_string(device) + ":" + std::to_string(inode) + " " + std::to_string(size) +
           " bytes, written " + std::to_string(modified.tv_sec) + "." + std::to_string(modified.tv_nsec) +
           ", changed " + std::to_string(changed.tv_sec) + "." + std::to_string(changed.tv_nsec);
}

// A tile stamped by an earlier version is read by the size and times its
// stamp names: another device or inode (the share mounted again) keeps it,
// another size or time makes it again.
TEST_F(LocalTileStampTest, AnEarlierVersionsStampIsReadByTheSizeAndTimesItNames) {
    struct Case {
        const char* name;
        int device, inode, size, changedNs; // what the stamp names besides the photo's own
        bool kept;
    };
    const Case cases[] = {
        {"the photo's own", 0, 0, 0, 0, true},          {"another device", 7, 0, 0, 0, true},
        {"another device and inode", 7, 5, 0, 0, true}, {"another size", 0, 0, 1, 0, false},
        {"another change time", 0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat oldTile = PhotoWithAnEarlierTile();
        const struct stat photo = StatusOf(PhotoFile());
        const timespec changed{photo.st_ctim.tv_sec, photo.st_ctim.tv_nsec + c.changedNs};
        const std::string stamp = EarlierStamp(photo.st_dev + c.device, photo.st_ino + c.inode,
                                               photo.st_size + c.size, photo.st_mtim, changed);
        ASSERT_EQ(::setxattr(TileFile().c_str(), "user.glimmerbox.made-from", stamp.data(), stamp.size(), 0),
                  0)
            << std::strerror(errno);

        ASSERT_TRUE(TilesPass(*Listed()));
        if (c.kept)
            EXPECT_TRUE(SamePicture(Tile(), oldTile)) << "made again";
        else
            EXPECT_TRUE(SamePicture(Tile(), TileOfThePhotoNow())) << "taken for the photo's";
    }
}

// The photo cache on a file system that keeps no user attributes (a ramfs:
// mounting one needs root, and the test skips without it).
class LocalTileWithoutAttributesTest : public LocalTileStampTest {
protected:
    void SetUp() override {
        fs::create_directories(PhotosFolder());
        if (::mount("glimmerbox-test", PhotosFolder().c_str(), "ramfs", 0, "mode=0700") != 0)
            GTEST_SKIP() << "no ramfs can be mounted here: " << std::strerror(errno);
        m_mounted = true;
        const std::string probe = PhotosFolder() + "/probe";
        ASSERT_TRUE(albumtesting::WriteBytes(probe, "x"));
        ASSERT_NE(::setxattr(probe.c_str(), "user.glimmerbox.probe", "x", 1, 0), 0) << "attributes kept";
        LocalTileStampTest::SetUp();
    }
    void TearDown() override {
        LocalTileStampTest::TearDown();
        if (m_mounted) {
            EXPECT_EQ(::umount2(PhotosFolder().c_str(), MNT_DETACH), 0) << std::strerror(errno);
        }
    }
    bool m_mounted = false;
};

// The photo's time at first, and after it is written over.
struct DatedCase {
    const char* name;
    std::int64_t first, then; // seconds from now
};

void PrintTo(const DatedCase& c, std::ostream* out) {
    *out << c.name;
}

class LocalTileWithoutAttributes : public LocalTileWithoutAttributesTest,
                                   public ::testing::WithParamInterface<DatedCase> {};

// Its tile is made once, kept at every later opening (a photo dated ahead of
// now, as by a camera whose clock is ahead, too), and made again once the
// photo is written over, whether its new time is later or earlier.
TEST_P(LocalTileWithoutAttributes, TheTileIsMadeOnceAndAgainForAChangedPhoto) {
    const DatedCase& c = GetParam();
    const std::int64_t now = ::time(nullptr);
    ASSERT_TRUE(albumtesting::WriteBytes(PhotoFile(), Photo(false)));
    SetTimes(PhotoFile(), timespec{now + c.first, 123456789});
    auto photo = Listed();
    ASSERT_TRUE(TilesPass(*photo));
    ASSERT_TRUE(SamePicture(Tile(), TileOfThePhotoNow()));
    const ino_t made = StatusOf(TileFile()).st_ino;
    for (const char* opening : {"listed again", "the same photo again", "listed once more"}) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(TilesPass(std::string(opening) == "the same photo again" ? *photo : *Listed()));
        EXPECT_EQ(StatusOf(TileFile()).st_ino, made) << "made again for an unchanged photo";
    }

    WriteOver(PhotoFile(), Photo(true));
    SetTimes(PhotoFile(), timespec{now + c.then, 0});
    ASSERT_TRUE(TilesPass(*Listed()));
    EXPECT_TRUE(SamePicture(Tile(), TileOfThePhotoNow())) << "the tile still shows the photo as it was";
    const ino_t remade = StatusOf(TileFile()).st_ino;
    ASSERT_TRUE(TilesPass(*Listed()));
    EXPECT_EQ(StatusOf(TileFile()).st_ino, remade);
}

constexpr std::int64_t kDay = 24 * 3600;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Photos, LocalTileWithoutAttributes, ::testing::Values(
    DatedCase{"AheadThenEarlier", 365 * kDay, -kDay},
    DatedCase{"AheadThenLater", 365 * kDay, 2 * 365 * kDay},
    DatedCase{"PastThenNow", -5 * 365 * kDay, 0},
    DatedCase{"PastThenEarlier", -kDay, -5 * 365 * kDay}),
    [](const ::testing::TestParamInfo<DatedCase>& info) { return std::string(info.param.name); });
// clang-format on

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
