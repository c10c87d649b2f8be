// The web cache takes a JPEG's size from libjpeg's own header reader, as the
// decoder later sees the file: a file whose frame header libjpeg does not
// get to an image with is refused, even where it is small enough to be kept
// as it is, which needs no decode.

#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/testing/QXPictureBombs.h"
#include "app/album/testing/QXSlowPictures.h"
#include "framework/core/testing/QXTestFolder.h"

#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

namespace {

using albumtesting::BE16;
using albumtesting::Segment;

// The frame header of a 1000 x 800 baseline colour picture.
std::string FrameHeader() {
    return Segment(0xC0, std::string("\x08", 1) + BE16(800) + BE16(1000) +
                             std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10));
}

TEST(QXPhotoCacheJpegSize, AFileIsTakenOnlyWhenLibjpegFindsItsImage) {
    const std::string soi("\xFF\xD8", 2), eoi("\xFF\xD9", 2);
    const std::vector<std::uint8_t> pixels = albumtesting::TestPictureBgr(1000, 800);
    const struct {
        const char* what;
        std::string bytes;
        bool stored;
    } cases[] = {
        {"a 1000 x 800 photo",
         albumtesting::EncodeTestJpeg(pixels, 1000, 800, albumtesting::JpegForm::Baseline), true},
        {"a frame header and no image data", soi + FrameHeader() + eoi, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QXTestFolder folder;
        const LQXPath source = folder.Write("photo.jpg", c.bytes);
        LQXPath target = folder.Path("cached");
        std::wstring extension;
        // Within the bound: a readable file would be kept as it is.
        EXPECT_EQ(StorePictureFileToCache(source, target, extension, 1920, ContentFitMutex()), c.stored);
        EXPECT_EQ(extension, c.stored ? L"jpg" : L"");
        EXPECT_EQ(folder.Path("cached.jpg").Exists(), c.stored);
        if (c.stored) {
            EXPECT_EQ(folder.Read("cached.jpg"), c.bytes) << "kept as it is";
        }
        EXPECT_EQ(folder.Read("photo.jpg"), c.bytes) << "the source stays";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Root()),
                                std::filesystem::directory_iterator()),
                  c.stored ? 2 : 1)
            << "nothing else is left behind";
    }
}

} // namespace
