// The JPEG reader at the edges of its bounds: a file of as many scans as
// the bound allows and one of one more, a header read and an end check that
// are stopped while they walk marker segments or a tail (they give up
// within a few blocks, whatever the rest of the file holds), and a file that
// grows past the byte bound while it is decoded (a photo still being copied
// in).

#include "app/album/QXJpegDecoder.h"
#include "app/album/QXPictureHeader.h"
#include "app/album/testing/QXSlowPictures.h"
#include "app/album/testing/QXThreadReads.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXImageSize.h"
#include "framework/core/testing/QXTestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using albumtesting::ThreadBytesRead;

constexpr std::uintmax_t kKiB = 1024;
constexpr std::uintmax_t kMiB = kKiB * 1024;

// A stop predicate that lets `asks - 1` questions pass and answers true
// from the `asks`th on: work stopped a little way in.
std::function<bool()> StopsFromAsk(int asks) {
    auto asked = std::make_shared<int>(0);
    return [asked, asks] { return ++*asked >= asks; };
}

// What each step of a whole decode gave.
struct Decoded {
    bool opened = false;
    bool started = false;
    bool read = false;
    bool aborted = false;
};

Decoded DecodeWhole(const LQXPath& path) {
    Decoded out;
    QXJpegDecoder decoder;
    out.opened = decoder.Open(path) && decoder.SetOutput(QXJpegOutput::Bgr);
    if (out.opened)
        out.started = decoder.Start();
    if (out.started) {
        const jpeg_decompress_struct& info = decoder.Info();
        const std::size_t stride = std::size_t{info.output_width} * 3;
        std::vector<std::uint8_t> pixels(stride * info.output_height);
        out.read = decoder.ReadAllRows(pixels.data(), stride);
    }
    out.aborted = decoder.WasAborted();
    return out;
}

const char* Name(QXJpegEnd end) {
    switch (end) {
    case QXJpegEnd::Whole:
        return "Whole";
    case QXJpegEnd::CutShort:
        return "CutShort";
    case QXJpegEnd::Stopped:
        return "Stopped";
    }
    return "?";
}

} // namespace

// Bare scans (a start-of-scan header and no coded data) up to the bound
// decode; the scan after the bound is refused when it begins, as a failure
// of the file, not a stop.
TEST(QXJpegDecoder, DecodesAsManyScansAsTheBoundAllowsAndRefusesOneMore) {
    static_assert(kQXJpegScanBound == 32, "the rows below name the bound's figures");
    QXTestFolder folder;
    struct Row {
        int scans;
        bool decoded;
    };
    const Row rows[] = {{1, true}, {31, true}, {32, true}, {33, false}, {34, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.scans) + " scans");
        const LQXPath source =
            folder.Write("scans.jpg", albumtesting::ProgressiveBareScans(64, 64, row.scans));
        const Decoded decoded = DecodeWhole(source);
        EXPECT_TRUE(decoded.opened);
        EXPECT_EQ(decoded.started, row.decoded);
        EXPECT_EQ(decoded.read, row.decoded);
        EXPECT_FALSE(decoded.aborted);
    }
}

// libjpeg calls no progress monitor while it reads a header, so only the
// reader's own look at each block stops a header read: one stopped while it
// reads 3 MiB of quantisation tables before the frame fails as stopped
// within a few blocks, and the same file unstopped opens.
TEST(QXJpegDecoder, AStoppedHeaderReadGivesUpWithinAFewBlocks) {
    QXTestFolder folder;
    const std::string photo = albumtesting::EncodeTestJpeg(albumtesting::TestPictureBgr(640, 480), 640, 480,
                                                           albumtesting::JpegForm::Baseline);
    const LQXPath source = folder.Write("tables.jpg", albumtesting::JpegAfterTableSegments(photo, 48));
    {
        SCOPED_TRACE("unstopped");
        const std::uintmax_t before = ThreadBytesRead();
        QXJpegDecoder decoder;
        EXPECT_TRUE(decoder.Open(source));
        EXPECT_EQ(decoder.Info().image_width, 640u);
        EXPECT_GT(ThreadBytesRead() - before, 3 * kMiB) << "read through every table segment";
    }
    {
        SCOPED_TRACE("stopped from the fourth ask on");
        const QXAbortScope stopped(StopsFromAsk(4));
        const std::uintmax_t before = ThreadBytesRead();
        QXJpegDecoder decoder;
        EXPECT_FALSE(decoder.Open(source));
        EXPECT_TRUE(decoder.WasAborted());
        EXPECT_LT(ThreadBytesRead() - before, 1 * kMiB);
    }
}

// A photo still being copied in: opened while it held its header and first
// scan, it grows past the byte bound (into marker segments the decoder skips
// by their length, then an end marker) before its decode starts. The decode
// fails as a file past the bound, never as a stopped one, and reads no more
// than the bound in all.
TEST(QXJpegDecoder, AFileThatGrowsPastTheByteBoundWhileItIsReadIsRefusedWithinIt) {
    QXTestFolder folder;
    std::string head = albumtesting::ProgressiveBareScans(64, 64, 1);
    head.resize(head.size() - 2); // its end marker comes with the rest
    const LQXPath source = folder.Write("growing.jpg", head);
    const std::uintmax_t before = ThreadBytesRead();
    QXJpegDecoder decoder;
    ASSERT_TRUE(decoder.Open(source));
    ASSERT_TRUE(decoder.SetOutput(QXJpegOutput::Bgr));

    // The rest, sparse: APP1 segments of 65,536 bytes in all past the bound
    // by 1 MiB (only their four bytes of marker and length are written),
    // then the end marker. Each segment fills one block of the reader's,
    // so the decoder skips each within the block it read, and never seeks.
    const int file = open(source.GetPath().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    constexpr std::uintmax_t kSegmentBytes = 65536;
    const char marker[] = {'\xFF', '\xE1', '\xFF', '\xFE'};
    bool written = true;
    std::uintmax_t at = head.size();
    for (; written && at < kQXMaxPictureFileBytes + kMiB; at += kSegmentBytes)
        written = pwrite(file, marker, sizeof marker, static_cast<off_t>(at)) == 4;
    written = written && pwrite(file, "\xFF\xD9", 2, static_cast<off_t>(at)) == 2;
    close(file);
    ASSERT_TRUE(written);

    EXPECT_FALSE(decoder.Start());
    EXPECT_FALSE(decoder.WasAborted());
    // (1 KiB for the reads of the count itself.)
    EXPECT_LE(ThreadBytesRead() - before, kQXMaxPictureFileBytes + kKiB) << "read past the bound";
}

// The look for a JPEG's end marker, stopped while it walks the 900 MiB
// sparse tail of a cut file (whose frame declares 14000 x 14000, so that
// no bound drawn from its pixels ends the walk first), says it was stopped
// and reads a few blocks; unstopped, it finds the file cut short.
TEST(QXJpegEnd, AStoppedLookAtACutJpegGivesUpWithinAFewBlocks) {
    QXTestFolder folder;
    const std::string head = albumtesting::JpegHeaderBomb(14000, 14000);
    const LQXPath shortTail = folder.Path("short-tail.jpg");
    ASSERT_TRUE(albumtesting::WriteWithSparseTail(shortTail.GetPath(), head, 1 * kMiB));
    EXPECT_STREQ(Name(CheckJpegEnd(shortTail)), "CutShort");

    const LQXPath longTail = folder.Path("long-tail.jpg");
    ASSERT_TRUE(albumtesting::WriteWithSparseTail(longTail.GetPath(), head, 900 * kMiB));
    const QXAbortScope stopped(StopsFromAsk(4));
    const std::uintmax_t before = ThreadBytesRead();
    EXPECT_STREQ(Name(CheckJpegEnd(longTail)), "Stopped");
    EXPECT_LT(ThreadBytesRead() - before, 1 * kMiB);
}
