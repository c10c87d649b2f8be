#include "app/album/QXPictureFacts.h"

#include "app/album/testing/QXSlowPictures.h"
#include "framework/core/testing/QXTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A file's identity as fstat would tell it; only the fields the facts are
// kept by are set.
struct stat FileStatus(ino_t inode, off_t size = 1000, time_t changed = 100) {
    struct stat status {};
    status.st_dev = 42;
    status.st_ino = inode;
    status.st_size = size;
    status.st_mtim.tv_sec = changed;
    status.st_ctim.tv_sec = changed;
    return status;
}

QXPictureFacts HeaderFacts(unsigned width) {
    QXPictureFacts facts;
    facts.headerKnown = true;
    facts.header.type = QXImageType::JPEG;
    facts.header.width = width;
    facts.header.height = 10;
    return facts;
}

class QXPictureFactsTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetPictureFacts(); }
    void TearDown() override { ForgetPictureFacts(); }
};

// What each road learnt is added to what was kept, and a part it did not
// learn leaves the kept part as it was.
TEST_F(QXPictureFactsTest, EachRoadAddsWhatItLearntToWhatWasKept) {
    const struct stat status = FileStatus(1);
    KeepPictureFacts(status, HeaderFacts(640));
    QXPictureFacts end;
    end.endKnown = true;
    end.dataEnd = 900;
    end.jpegEnd = QXJpegEnd::CutShort;
    KeepPictureFacts(status, end);
    KeepPictureFacts(status, QXPictureFacts{}); // a road that learnt nothing

    QXPictureFacts found;
    ASSERT_TRUE(FindPictureFacts(status, found));
    EXPECT_TRUE(found.headerKnown);
    EXPECT_EQ(found.header.width, 640u);
    EXPECT_FALSE(found.decodableKnown);
    EXPECT_TRUE(found.endKnown);
    EXPECT_EQ(found.dataEnd, 900u);
    EXPECT_EQ(found.jpegEnd, QXJpegEnd::CutShort);
}

// A file that changed in any way its descriptor tells is a file not seen
// before.
TEST_F(QXPictureFactsTest, AFileThatChangedIsLookedAtAfresh) {
    const struct stat kept = FileStatus(7, 1000, 100);
    KeepPictureFacts(kept, HeaderFacts(640));
    struct stat otherDevice = kept;
    otherDevice.st_dev = 43;
    struct stat written = kept;
    written.st_mtim.tv_nsec = 1;
    struct stat renamedOver = kept;
    renamedOver.st_ctim.tv_sec = 101;
    // Written over with its modification time put back, in the same second.
    struct stat timeKept = kept;
    timeKept.st_ctim.tv_nsec = 1;
    for (const struct stat& changed :
         {FileStatus(8, 1000, 100), FileStatus(7, 1001, 100), otherDevice, written, renamedOver, timeKept}) {
        QXPictureFacts found;
        EXPECT_FALSE(FindPictureFacts(changed, found)) << changed.st_ino << " " << changed.st_size;
    }
    QXPictureFacts found;
    EXPECT_TRUE(FindPictureFacts(kept, found));
}

// A JPEG written over in place by another of the same size, its
// modification time put back within the same second of its change (a copy
// that keeps times), is read afresh: the header found is the new one's.
TEST_F(QXPictureFactsTest, AFileWrittenOverWithItsTimeKeptIsReadAfresh) {
    QXTestFolder folder;
    std::string first = albumtesting::EncodeTestJpeg(albumtesting::TestPictureBgr(64, 48), 64, 48,
                                                     albumtesting::JpegForm::Baseline);
    std::string second = albumtesting::EncodeTestJpeg(albumtesting::TestPictureBgr(48, 64), 48, 64,
                                                      albumtesting::JpegForm::Baseline);
    const std::size_t size = std::max(first.size(), second.size());
    first.resize(size, '\0'); // padding after the end marker
    second.resize(size, '\0');
    const LQXPath path = folder.Write("photo.jpg", first);
    QXPictureHeader header;
    ASSERT_TRUE(ReadPictureHeader(path, header));
    ASSERT_EQ(header.width, 64u);
    // Tried until the change falls in the second of the first one's change,
    // which is all its key sees when the nanoseconds are left out.
    struct stat before {};
    struct stat after {};
    for (int attempt = 0; attempt < 20; ++attempt) {
        (void)folder.Write("photo.jpg", attempt % 2 ? first : second); // the same file, written over
        ASSERT_EQ(::stat(path.GetPath().c_str(), &before), 0);
        ASSERT_TRUE(ReadPictureHeader(path, header));
        // Past the file system's tick of times, well within a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        (void)folder.Write("photo.jpg", attempt % 2 ? second : first);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.GetPath().c_str(), times, 0), 0);
        ASSERT_EQ(::stat(path.GetPath().c_str(), &after), 0);
        if (after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
            after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
            ASSERT_EQ(after.st_ino, before.st_ino);
            ASSERT_EQ(after.st_size, before.st_size);
            ASSERT_TRUE(ReadPictureHeader(path, header));
            EXPECT_EQ(header.width, attempt % 2 ? 48u : 64u) << "the header of the file written over";
            return;
        }
    }
    GTEST_SKIP() << "no change fell in the second of the one before";
}

// Past the most files kept the oldest is forgotten, and only it.
TEST_F(QXPictureFactsTest, PastTheMostFilesKeptTheOldestIsForgotten) {
    for (ino_t inode = 1; inode <= kQXMostPictureFactsKept + 1; ++inode)
        KeepPictureFacts(FileStatus(inode), HeaderFacts(static_cast<unsigned>(inode)));
    QXPictureFacts found;
    EXPECT_FALSE(FindPictureFacts(FileStatus(1), found));
    ASSERT_TRUE(FindPictureFacts(FileStatus(2), found));
    EXPECT_EQ(found.header.width, 2u);
    ASSERT_TRUE(FindPictureFacts(FileStatus(kQXMostPictureFactsKept + 1), found));
    EXPECT_EQ(found.header.width, static_cast<unsigned>(kQXMostPictureFactsKept + 1));
}

// Loader threads keep and look up facts at once while a test forgets them:
// every fact found is whole (a header found is the one kept for that file).
TEST(QXPictureFactsConcurrency, ThreadsKeepAndFindWhileOthersForget) {
    ForgetPictureFacts();
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &torn] {
            for (ino_t i = 0; i < 2000; ++i) {
                const ino_t inode = static_cast<ino_t>(t) * 100000 + i % 300;
                KeepPictureFacts(FileStatus(inode), HeaderFacts(static_cast<unsigned>(inode)));
                QXPictureFacts found;
                if (FindPictureFacts(FileStatus(inode), found) &&
                    (!found.headerKnown || found.header.width != static_cast<unsigned>(inode)))
                    torn = true;
            }
        });
    threads.emplace_back([] {
        for (int i = 0; i < 200; ++i)
            ForgetPictureFacts();
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(torn);
    ForgetPictureFacts();
}

} // namespace
