// An outside file opened once: only a regular file within its bound is
// kept (a FIFO without a writer is refused at once, never waited on), reads
// never go past the size it had when opened, a change since then is seen,
// and the stream over it seeks as the header readers need and stops when
// its work is stopped.

#include "framework/core/QXReadOnlyFile.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/testing/QXTestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(QXReadOnlyFile, OnlyARegularFileWithinItsBoundIsKept) {
    QXTestFolder folder;
    const LQXPath fifo = folder.Path("photo.jpg");
    ASSERT_EQ(::mkfifo(fifo.GetPath().c_str(), 0600), 0);
    (void)folder.Write("small.jpg", "0123456789");
    ASSERT_EQ(::mkdir((folder.Root() + "/album.jpg").c_str(), 0700), 0);
    struct Row {
        const char* what;
        LQXPath path;
        std::uint64_t bound;
        bool kept;
    };
    const Row rows[] = {
        {"a FIFO without a writer", fifo, 1 << 20, false},
        {"a folder", folder.Path("album.jpg"), 1 << 20, false},
        {"a missing file", folder.Path("missing.jpg"), 1 << 20, false},
        {"a file past its bound", folder.Path("small.jpg"), 9, false},
        {"a file at its bound", folder.Path("small.jpg"), 10, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Opened on another thread: a FIFO's open that waited for a writer
        // would hold it, and the test would tell rather than hang.
        auto opened = std::async(std::launch::async, [&row] {
            QXReadOnlyFile file;
            return file.Open(row.path, row.bound);
        });
        if (opened.wait_for(10s) != std::future_status::ready) {
            std::ofstream writer(fifo.GetPath()); // lets a waiting open go
            FAIL() << "the open waits";
        }
        EXPECT_EQ(opened.get(), row.kept);
    }
}

TEST(QXReadOnlyFile, ReadsStopAtTheSizeItHadWhenOpenedAndSeeAChange) {
    QXTestFolder folder;
    const LQXPath path = folder.Write("growing.jpg", "0123456789");
    QXReadOnlyFile file;
    ASSERT_TRUE(file.Open(path, 1 << 20));
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_FALSE(file.Changed());
    std::ofstream(path.GetPath(), std::ios::app) << "more bytes, still being copied in";
    char bytes[64] = {};
    EXPECT_EQ(file.ReadAt(6, bytes, sizeof bytes), 4);
    EXPECT_EQ(std::string(bytes, 4), "6789");
    EXPECT_EQ(file.ReadAt(10, bytes, sizeof bytes), 0) << "past the size it had";
    EXPECT_FALSE(file.ReadExactly(8, bytes, 3));
    EXPECT_TRUE(file.Changed());
    EXPECT_EQ(file.BytesRead(), 4u + 2u) << "of the three bytes asked at 8, the two there";
}

// A file held in memory is read once, whole; later reads are answered from
// what was read, whatever the file holds since. What is held is bounded by
// the file's bound and by the process's ceiling, which a file let go of
// frees again.
TEST(QXReadOnlyFile, AFileHeldInMemoryIsReadOnceWithinItsBounds) {
    QXTestFolder folder;
    const LQXPath path = folder.Write("photo.jpg", "0123456789");
    auto small = std::make_unique<QXReadOnlyFile>();
    QXReadOnlyFile& file = *small;
    ASSERT_TRUE(file.Open(path, 1 << 20));
    EXPECT_FALSE(file.HoldInMemory(9)) << "a file past the bound given";
    ASSERT_TRUE(file.HoldInMemory(10));
    EXPECT_TRUE(file.HeldInMemory());
    EXPECT_EQ(file.BytesRead(), 10u);
    std::ofstream(path.GetPath(), std::ios::in | std::ios::out) << "abcdefghij"; // written over in place
    char bytes[16] = {};
    EXPECT_EQ(file.ReadAt(3, bytes, sizeof bytes), 7);
    EXPECT_EQ(std::string(bytes, 7), "3456789") << "read again from the file";
    EXPECT_EQ(file.ReadAt(10, bytes, sizeof bytes), 0);
    EXPECT_EQ(file.BytesRead(), 10u) << "read again from the file";

    // Large files of nothing (sparse): two fill the process's ceiling.
    const auto large = [&](const char* name) {
        const LQXPath at = folder.Write(name, "");
        EXPECT_EQ(::truncate(at.GetPath().c_str(), off_t(kQXMostFileBytesHeld / 2)), 0);
        auto opened = std::make_unique<QXReadOnlyFile>();
        EXPECT_TRUE(opened->Open(at, kQXMostFileBytesHeld));
        return opened;
    };
    auto first = large("first.jpg");
    auto second = large("second.jpg");
    auto third = std::make_unique<QXReadOnlyFile>();
    ASSERT_TRUE(third->Open(folder.Write("third.jpg", "0123456789"), 1 << 20));
    // The small one above is held still: one of the large ones finds the
    // ceiling.
    EXPECT_TRUE(first->HoldInMemory(kQXMostFileBytesHeld));
    EXPECT_FALSE(second->HoldInMemory(kQXMostFileBytesHeld)) << "past the process's ceiling";
    small.reset();
    EXPECT_TRUE(second->HoldInMemory(kQXMostFileBytesHeld)) << "the small file let go of freed its bytes";
    EXPECT_FALSE(third->HoldInMemory(1 << 20)) << "past the process's ceiling";
    first.reset();
    EXPECT_TRUE(third->HoldInMemory(1 << 20)) << "a large file let go of freed its bytes";
    char byte = 1;
    EXPECT_EQ(second->ReadAt(kQXMostFileBytesHeld / 2 - 1, &byte, 1), 1);
    EXPECT_EQ(byte, 0);
}

// A file written over in place by another of the same size, its
// modification time put back (a copy that keeps times), is changed: only its
// change time tells it.
TEST(QXReadOnlyFile, AFileWrittenOverWithItsTimeKeptIsChanged) {
    QXTestFolder folder;
    const LQXPath path = folder.Write("photo.jpg", "0123456789");
    struct stat before {};
    ASSERT_EQ(::stat(path.GetPath().c_str(), &before), 0);
    QXReadOnlyFile file;
    ASSERT_TRUE(file.Open(path, 1 << 20));
    // Past the file system's tick of times.
    std::this_thread::sleep_for(20ms);
    (void)folder.Write("photo.jpg", "9876543210"); // the same file, written over
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.GetPath().c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.GetPath().c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(file.Changed());
}

TEST(QXReadOnlyFile, TheStreamSeeksWithinItsLimitAndEndsWhenItsWorkIsStopped) {
    QXTestFolder folder;
    std::string bytes(200 * 1024, 'a');
    bytes[150 * 1024] = 'b';
    const LQXPath path = folder.Write("picture.bin", bytes);
    QXReadOnlyFile file;
    ASSERT_TRUE(file.Open(path, 1 << 20));
    {
        QXReadOnlyFileStream stream(file, 160 * 1024);
        stream.seekg(0, std::ios::end);
        EXPECT_EQ(stream.tellg(), std::streamoff(160 * 1024)) << "the limit is its end";
        stream.seekg(150 * 1024);
        EXPECT_EQ(stream.get(), 'b');
        stream.seekg(-1, std::ios::cur);
        EXPECT_EQ(stream.get(), 'b');
        stream.seekg(160 * 1024 - 1);
        EXPECT_EQ(stream.get(), 'a');
        EXPECT_EQ(stream.get(), std::char_traits<char>::eof()) << "nothing past the limit";
        EXPECT_FALSE(stream.Stopped());
    }
    QXAbortScope stopped([] { return true; });
    QXReadOnlyFileStream stream(file, file.Size());
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof());
    EXPECT_TRUE(stream.Stopped());
}

} // namespace
