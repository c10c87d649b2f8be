/*
 * Checks the picture helpers end to end on real files: loading, turning by EXIF, fitting,
 * thumbnails, telling cut-short JPEGs, and the CSS transforms. Each test that needs files writes
 * its own into a QXTestFolder or takes samples from ExifSamples, runs a helper, then reads the
 * result back by size, pixels or bytes. Most tests are tables whose rows name the input and the
 * expected result, with SCOPED_TRACE naming the row that fails. Expected sizes are pinned to the
 * pixel, so a change of rounding in a size formula shows here first. Several tests run the
 * external `vips` command or compare with OpenCV's own reader, so both must be present and agree.
 */
#include "app/album/QXImageFile.h"

#include "app/album/QXFitSize.h"
#include "app/album/QXJpegThumbnail.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPictureHeader.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "framework/core/QXImageSize.h"
#include "framework/core/testing/QXTestFolder.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

using albumtesting::ExifSamples;
using albumtesting::JpegFilesIn;
using albumtesting::WritePicture;

namespace {

LQXPath PathOf(const std::filesystem::path& path) {
    return LQXPath(ToWide(path.string()));
}

// A file that cannot be read records a failure and gives the sizes as they stand, 0 x 0 at the
// start, so the comparison after it fails too instead of ending the test.
std::pair<std::uint32_t, std::uint32_t> SizeOf(const LQXPath& path) {
    std::uint32_t width = 0, height = 0;
    EXPECT_TRUE(GetImageSize(path, width, height));
    return {width, height};
}

// Size and type are compared first because cv::norm throws on arrays that do not match. The
// infinity norm is the largest difference of any one sample, so 0 means identical pixels, with no
// tolerance.
bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

// Compares exactly, not nearly: both sides must decode a JPEG to the same samples as well as turn
// it the same way.
TEST(QXImageFile, LoadedPicturesStandUprightAsOpenCVTurnsThem) {
    // OpenCV's own reader turns by EXIF when it is not told otherwise: an
    // independent path to the same upright picture.
    int checked = 0;
    for (const auto& file : JpegFilesIn(ExifSamples("orientation"))) {
        SCOPED_TRACE(file.filename().string());
        std::shared_ptr<LQXCVImage> ours;
        ASSERT_TRUE(LoadImageFile(PathOf(file), ours, false));
        cv::Mat reference = cv::imread(file.string(), cv::IMREAD_COLOR);
        EXPECT_TRUE(SamePixels(ours->m_image, reference));
        ++checked;
    }
    // Without this count an empty or partly missing sample folder would let the loop pass while
    // checking little or nothing.
    EXPECT_EQ(checked, 16);
}

TEST(QXImageFile, OnlyJpegNamesAreTurnedAndRgbaPutsRedFirst) {
    QXTestFolder folder;
    // A portrait picture stored sideways (orientation 6) under three names.
    const auto sideways = ExifSamples("orientation") / "portrait_6.jpg";
    // The same JPEG bytes go under every name, so the name alone decides whether the picture is
    // turned; the one called ".png" still has to load, from its content.
    std::string bytes = albumtesting::ReadBytes(sideways);
    // The sides as stored, before any turn. Orientation 6 is a quarter turn, so an upright load
    // must have them swapped: its columns are the stored rows.
    cv::Mat stored = cv::imread(sideways.string(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    const struct {
        const char* name;
        bool turned;
    } cases[] = {{"IMG.JPG", true}, {"写真.jpeg", true}, {"IMG.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<LQXCVImage> image;
        ASSERT_TRUE(LoadImageFile(folder.Write(c.name, bytes), image, false));
        EXPECT_EQ(image->m_image.cols, c.turned ? stored.rows : stored.cols);
        EXPECT_EQ(image->m_image.rows, c.turned ? stored.cols : stored.rows);
    }

    cv::Mat blue(4, 4, CV_8UC3, cv::Scalar(255, 0, 0)); // blue-green-red order
    ASSERT_TRUE(cv::imwrite(folder.Path("blue.png").GetPath().native(), blue));
    std::shared_ptr<LQXCVImage> rgba;
    ASSERT_TRUE(LoadImageFile(folder.Path("blue.png"), rgba, true));
    ASSERT_EQ(rgba->m_image.channels(), 4);
    // The blue sample moves from the first place to the third, and the fourth is the opaque alpha
    // the conversion adds.
    EXPECT_EQ(rgba->m_image.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 255, 255));

    // GIF has no OpenCV reader here: its first frame comes through all the same.
    std::string out;
    ASSERT_TRUE(albumtesting::ReadCommandOutput("vips gifsave '" +
                                                    folder.Path("blue.png").GetPath().native() + "' '" +
                                                    folder.Path("blue.gif").GetPath().native() + "'",
                                                out));
    std::shared_ptr<LQXCVImage> gif;
    ASSERT_TRUE(LoadImageFile(folder.Path("blue.gif"), gif, false));
    EXPECT_EQ(gif->m_image.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 0));

    // Starts out holding a picture, so the check below proves that a failed load empties the
    // result and does not merely leave it alone.
    std::shared_ptr<LQXCVImage> none = rgba;
    EXPECT_FALSE(LoadImageFile(folder.Path("missing.jpg"), none, false));
    EXPECT_FALSE(none);
    EXPECT_FALSE(LoadImageFile(folder.Write("text.jpg", "not a picture"), none, false));
}

TEST(QXImageFile, OrientationTurnsNeverTouchTheSourceAndRefuseAboveEight) {
    cv::Mat source = albumtesting::GradientPicture(3, 2);
    // A deep copy to compare with. For orientations 0 and 1 the output shares the source's pixels,
    // so a turn done in place would change the source, and only separate memory can show it.
    cv::Mat copy = source.clone();
    // Each orientation as where the top-left pixel of the stored picture ends.
    const struct {
        unsigned orientation;
        int cols, rows;
        // Given as x, then y, in the turned picture. Orientation 6 turns the 3 x 2 source
        // clockwise into 2 x 3, so its top-left pixel ends at the top right, (1, 0); orientation 8
        // takes it to the bottom left, (0, 2).
        cv::Point topLeftGoesTo;
    } cases[] = {
        {0, 3, 2, {0, 0}}, {1, 3, 2, {0, 0}}, {2, 3, 2, {2, 0}}, {3, 3, 2, {2, 1}}, {4, 3, 2, {0, 1}},
        {5, 2, 3, {0, 0}}, {6, 2, 3, {1, 0}}, {7, 2, 3, {1, 2}}, {8, 2, 3, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        cv::Mat out;
        ASSERT_TRUE(ApplyExifOrientation(source, out, c.orientation));
        EXPECT_EQ(out.cols, c.cols);
        EXPECT_EQ(out.rows, c.rows);
        EXPECT_EQ(out.at<cv::Vec3b>(c.topLeftGoesTo), copy.at<cv::Vec3b>(0, 0));
        EXPECT_TRUE(SamePixels(source, copy));
    }
    cv::Mat out;
    EXPECT_FALSE(ApplyExifOrientation(source, out, 9));
    // Orientation 1 asks for no turning at all, yet an empty source is still refused.
    EXPECT_FALSE(ApplyExifOrientation(cv::Mat(), out, 1));
}

TEST(QXFitSize, TheThreeFormulasAndTheScreenFit) {
    // -1: the helper refuses.
    const struct {
        int width, height;
        // The box is given to FitSizeIntoBox alone. That is why the row with a box width of 0
        // expects a refusal there and still 300 x 225 from the two thumbnail formulas.
        int boxW, boxH;   // FitSizeIntoBox
        // Fractions are cut off, but a side never falls to 0: 301 x 200 gives 200 * 300 / 301 =
        // 199.3, so 199, while 10000 x 1 gives 0.03, lifted to 1. Small pictures are enlarged: 250
        // x 200 becomes 300 x 240.
        int fitW, fitH;   //   its result
        int fileW, fileH; // FileThumbnailSize
        // Differs from the other two in two ways: a picture already inside 300 x 300 keeps its
        // size (250 x 200), and a shrunk one may end a pixel short of 300 (301 x 200 gives 299 x
        // 199).
        int jpegW, jpegH; // JpegThumbnailSize
        // One limit for both sides. A picture within it keeps its size, and a limit of 0 is
        // refused.
        int bound;        // FitSizeToScreen
        int screenW, screenH;
    } cases[] = {
        {4000, 3000, 300, 300, 300, 225, 300, 225, 300, 225, 1920, 1920, 1440},
        {3000, 4000, 300, 300, 225, 300, 225, 300, 225, 300, 1920, 1440, 1920},
        {301, 200, 300, 300, 300, 199, 300, 199, 299, 199, 1920, 301, 200},
        {300, 200, 300, 300, 300, 200, 300, 200, 300, 200, 300, 300, 200},
        {300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300},
        {250, 200, 300, 300, 300, 240, 300, 240, 250, 200, 1920, 250, 200},
        {800, 600, 1920, 1080, 1440, 1080, 300, 225, 300, 225, 1920, 800, 600},
        {1920, 1080, 1920, 1920, 1920, 1080, 300, 168, 299, 168, 1920, 1920, 1080},
        {10000, 1, 300, 300, 300, 1, 300, 1, 300, 1, 1920, 1920, 1},
        {1, 10000, 300, 300, 1, 300, 1, 300, 1, 300, 1920, 1, 1920},
        {2000, 5, 300, 300, 300, 1, 300, 1, 300, 1, 1920, 1920, 4},
        // The screen fit scales in single precision: 2127 x (1920 / 2127)
        // comes to just under 1920 there (1920 exactly in double).
        {2127, 1418, 1920, 1080, 1620, 1080, 300, 199, 299, 199, 1920, 1919, 1280},
        {4000, 3000, 0, 300, -1, -1, 300, 225, 300, 225, 0, -1, -1},
        {0, 3000, 300, 300, -1, -1, -1, -1, -1, -1, 1920, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The starting value is also what refused rows expect, so those rows check that a helper
        // that returns false leaves no size behind. It is set again before each call, or the
        // result of one formula could pass for the next.
        int w = -1, h = -1;
        EXPECT_EQ(FitSizeIntoBox(c.width, c.height, c.boxW, c.boxH, w, h), c.fitW >= 0);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.fitW, c.fitH));
        w = h = -1;
        EXPECT_EQ(FileThumbnailSize(c.width, c.height, w, h), c.fileW >= 0);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.fileW, c.fileH));
        w = h = -1;
        EXPECT_EQ(JpegThumbnailSize(c.width, c.height, w, h), c.jpegW >= 0);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.jpegW, c.jpegH));
        w = h = -1;
        EXPECT_EQ(FitSizeToScreen(c.width, c.height, c.bound, w, h), c.screenW >= 0);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.screenW, c.screenH));
    }
}

TEST(QXImageFile, ResizeToFitShrinksEnlargesAndRefusesEmptyBoxes) {
    // The row 80 x 60 in 192 x 108 shows the enlarging case: the factors are 2.4 and 1.8, the
    // smaller one wins, and the result is 144 x 108.
    const struct {
        int width, height, boxW, boxH;
        int outW, outH; // 0: refused
    } cases[] = {
        {301, 200, 300, 300, 300, 199}, {300, 300, 300, 300, 300, 300}, {80, 60, 192, 108, 144, 108},
        {10000, 1, 300, 300, 300, 1},   {2000, 5, 300, 300, 300, 1},    {100, 100, 0, 300, 0, 0},
        {100, 100, 300, -5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        LQXCVImage source(albumtesting::GradientPicture(c.width, c.height));
        // Starts as a 1 x 1 picture so that the refused rows, which expect 0 x 0, prove the output
        // is emptied.
        cv::Mat out(1, 1, CV_8UC3);
        EXPECT_EQ(ResizeImageToFit(source, out, c.boxW, c.boxH), c.outW > 0);
        EXPECT_EQ(out.cols, c.outW);
        EXPECT_EQ(out.rows, c.outH);
    }
    cv::Mat out;
    EXPECT_FALSE(ResizeImageToFit(LQXCVImage(cv::Mat()), out, 300, 300));
}

TEST(QXImageFile, ThumbnailFilesOfEverySize) {
    QXTestFolder folder;
    const struct {
        const char* source;
        int width, height;
        const char* target;
        // Pinned to what the helper gives, which can be a pixel under the exact proportion: 1200 x
        // 1600 would be 225 x 300 and comes out as 224 x 300.
        int outW, outH;
        // Copying needs both sides below 300, so 299 x 299 is the largest square copied. At 300 x
        // 300 the size stays the same but the file is encoded again.
        bool copied; // the target holds the source's bytes
    } cases[] = {
        {"big.png", 1000, 750, "big-thumb.png", 300, 225, false},
        {"tall.bmp", 1200, 1600, "tall-thumb.jpg", 224, 300, false},
        {"small.png", 299, 299, "small-thumb.png", 299, 299, true},
        {"square.jpg", 300, 300, "square-thumb.png", 300, 300, false},
        {"thin.png", 2000, 5, "thin-thumb.png", 300, 1, false},
        {"名前.png", 600, 400, "名前-thumb.png", 300, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(WritePicture(folder.Path(c.source).GetPath(), c.width, c.height));
        ASSERT_TRUE(MakeThumbnailFile(folder.Path(c.source), folder.Path(c.target)));
        EXPECT_EQ(SizeOf(folder.Path(c.target)),
                  std::make_pair(std::uint32_t(c.outW), std::uint32_t(c.outH)));
        // Checked in both directions: a row that is not a copy must differ from its source even
        // where the size is unchanged.
        EXPECT_EQ(folder.Read(c.target) == folder.Read(c.source), c.copied);
    }
    EXPECT_FALSE(MakeThumbnailFile(folder.Path("missing.png"), folder.Path("x.png")));
    EXPECT_FALSE(MakeThumbnailFile(folder.Write("bad.png", "\x89PNG broken"), folder.Path("y.png")));
    // A source that fails to decode must not leave an empty or partial target, which would later
    // pass for a thumbnail that exists.
    EXPECT_FALSE(folder.Path("y.png").Exists());
    // OpenCV has no GIF writer: a thumbnail named ".gif" is written as PNG,
    // which the pages and the program's readers tell by its first bytes.
    ASSERT_TRUE(MakeThumbnailFile(folder.Path("big.png"), folder.Path("big-thumb.gif")));
    EXPECT_EQ(SizeOf(folder.Path("big-thumb.gif")), std::make_pair(std::uint32_t(300), std::uint32_t(225)));
    EXPECT_EQ(folder.Read("big-thumb.gif").substr(0, 4), "\x89PNG");
    EXPECT_FALSE(LQXCVImage(cv::Mat()).Save(folder.Path("empty.png")));
    // Saving does not create missing folders; it reports the failure.
    EXPECT_FALSE(LQXCVImage(albumtesting::GradientPicture(2, 2)).Save(folder.Path("no/such/folder.png")));
}

TEST(QXJpegThumbnail, ScaledDecodingGivesTheIntegerSizes) {
    QXTestFolder folder;
    // One channel, 600 wide and 400 high (cv::Mat takes rows first), to see that a grey JPEG is
    // not widened to colour on the way.
    cv::Mat grey(400, 600, CV_8UC1, cv::Scalar(77));
    ASSERT_TRUE(cv::imwrite(folder.Path("grey.jpg").GetPath().native(), grey));
    const struct {
        const char* name;
        int width, height;
        int outW, outH;
    } cases[] = {
        {"big.jpg", 4000, 3000, 300, 225}, {"odd.jpg", 301, 200, 299, 199}, {"small.jpg", 250, 200, 250, 200},
        {"thin.jpg", 2000, 5, 300, 1},     {"grey.jpg", 0, 0, 300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A width of 0 marks the file already written above, which must not be replaced by a
        // colour picture.
        if (c.width) {
            ASSERT_TRUE(WritePicture(folder.Path(c.name).GetPath(), c.width, c.height));
        }
        LQXPath target = folder.Path(std::string("thumb-") + c.name);
        ASSERT_TRUE(MakeJpegThumbnailFile(folder.Path(c.name), target));
        EXPECT_EQ(SizeOf(target), std::make_pair(std::uint32_t(c.outW), std::uint32_t(c.outH)));
    }
    // Read unchanged because the colour flag would always give three channels and hide what was
    // stored.
    cv::Mat thumbnail = cv::imread(folder.Path("thumb-grey.jpg").GetPath().native(), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(thumbnail.channels(), 1);
    // The colours survive the trip: the gradient's corners stay near theirs.
    cv::Mat big = cv::imread(folder.Path("thumb-big.jpg").GetPath().native(), cv::IMREAD_COLOR);
    // JPEG loses exact values, so the bottom-right corner is held to a lower limit for blue and
    // green instead of to equality.
    cv::Vec3b corner = big.at<cv::Vec3b>(big.rows - 1, big.cols - 1);
    EXPECT_GT(corner[0], 230);
    EXPECT_GT(corner[1], 230);
}

namespace {

// The JPEG with the size in its frame header (SOF0 or SOF2) replaced.
std::string WithFrameSize(std::string jpeg, int width, int height) {
    // Starts after the two bytes of the start marker. The bound keeps the furthest byte touched, i
    // + 8, inside the data. This is a plain byte search in which the first match wins, so it suits
    // a JPEG whose first frame header is the picture's own.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // After the marker come two bytes of length and one of precision, then the height
            // before the width, high byte first. 60000 is 0xEA60, so each side is written as EA
            // 60.
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    // Fails the test instead of returning quietly, since unchanged bytes would make the caller's
    // case test an intact picture.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

} // namespace

TEST(QXJpegThumbnail, DamagedFilesFailWithoutATarget) {
    QXTestFolder folder;
    std::string good = albumtesting::ReadBytes(ExifSamples("orientation") / "landscape_1.jpg");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "just some text"},
        {"header only", good.substr(0, 600)},
        {"SOI and garbage", "\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xFF\xFF\xFF\x03 garbage"},
        {"a header claiming 60000 x 60000", WithFrameSize(good, 60000, 60000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LQXPath target = folder.Path("thumb.jpg");
        EXPECT_FALSE(MakeJpegThumbnailFile(folder.Write("damaged.jpg", c.bytes), target));
        // The rows share one target name, so a file left by any of them would also fail the rows
        // after it.
        EXPECT_FALSE(target.Exists());
    }
    EXPECT_FALSE(MakeJpegThumbnailFile(folder.Path("missing.jpg"), folder.Path("t.jpg")));
    // Here the source is whole and only the target's folder is missing, so the failure comes from
    // the writing side.
    EXPECT_FALSE(MakeJpegThumbnailFile(folder.Write("ok.jpg", good), folder.Path("no/folder/t.jpg")));
}

// Results are ignored on purpose: some of these files may still decode in part, and the test asks
// only that each helper returns.
TEST(QXImageFile, DamagedSamplesAndTruncatedCamerasNeverCrashTheImageHelpers) {
    QXTestFolder folder;
    std::vector<std::filesystem::path> files = JpegFilesIn(ExifSamples("invalid"));
    for (const auto& file : JpegFilesIn(ExifSamples("orientation"))) {
        std::string bytes = albumtesting::ReadBytes(file);
        // The cuts fall at different stages: the start marker alone, early in the file, a third of
        // the way in, and 10 bytes before the end, where nearly all of the picture is present.
        for (std::size_t cut : {std::size_t(2), std::size_t(100), bytes.size() / 3, bytes.size() - 10}) {
            std::string name = file.stem().string() + "-" + std::to_string(cut) + ".jpg";
            folder.Write(name, bytes.substr(0, cut));
            files.push_back(folder.Path(name).GetPath());
        }
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::shared_ptr<LQXCVImage> image;
        (void)LoadImageFile(PathOf(file), image, true);
        // Both thumbnail helpers write to this name, and it is removed after each so that neither
        // meets a file left by the other.
        LQXPath thumbnail = folder.Path("thumb.jpg");
        (void)MakeJpegThumbnailFile(PathOf(file), thumbnail);
        (void)thumbnail.RemoveFile();
        (void)MakeThumbnailFile(PathOf(file), thumbnail);
        (void)thumbnail.RemoveFile();
    }
}

// A JPEG cut short is told from a whole one by its end-of-image marker after
// the scans: not the one of the thumbnail inside its EXIF segment, and
// whatever a camera writes after the end.
TEST(QXPictureHeader, JpegsCutShortAreToldFromWholeOnes) {
    QXTestFolder folder;
    const std::string exif = albumtesting::ReadBytes(ExifSamples("camera") / "Canon_40D.jpg");
    const std::size_t thumbnailEnd = exif.find("\xFF\xD9");
    // The first end marker must belong to the embedded thumbnail. If it closed the file, the row
    // cut just after it would be a whole JPEG and its expectation would be wrong.
    ASSERT_LT(thumbnailEnd + 2, exif.size()) << "the sample holds a thumbnail of its own";
    cv::Mat bands(240, 320, CV_8UC3);
    for (int y = 0; y < bands.rows; ++y)
        bands.row(y).setTo(cv::Scalar(y % 200, 100, 200 - y % 150));
    std::vector<uchar> encoded;
    // A progressive JPEG holds several scans, so the end of the first one must not be taken for
    // the end of the picture.
    ASSERT_TRUE(cv::imencode(".jpg", bands, encoded, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
    const std::string progressive(encoded.begin(), encoded.end());
    // A photo as a camera's sensor gives it, noisy in every pixel: its scans
    // are full of stuffed 0xFF bytes, each of which the walk passes.
    cv::Mat noisy(1500, 2000, CV_8UC3);
    // The fixed seed gives the same noise, and so the same file, on every run.
    cv::RNG(54).fill(noisy, cv::RNG::NORMAL, cv::Scalar(128, 120, 110), cv::Scalar(60, 60, 60));
    ASSERT_TRUE(cv::imencode(".jpg", noisy, encoded, {cv::IMWRITE_JPEG_QUALITY, 95}));
    const std::string photo(encoded.begin(), encoded.end());
    // Restart markers also begin with 0xFF and stand inside the scan data, where they must be
    // passed without being taken for an end.
    ASSERT_TRUE(cv::imencode(".jpg", noisy, encoded,
                             {cv::IMWRITE_JPEG_QUALITY, 95, cv::IMWRITE_JPEG_RST_INTERVAL, 4}));
    const std::string restarts(encoded.begin(), encoded.end());
    const std::string png = "\x89PNG\r\n\x1A\n";
    const struct {
        const char* name;
        std::string bytes;
        // False for empty and non-JPEG files as well: only data that begins as a JPEG can be
        // called cut short. The row of 5 bytes holds the start marker, the next marker and one of
        // its two length bytes.
        bool cutShort;
    } cases[] = {
        {"whole, with a thumbnail in its EXIF", exif, false},
        {"whole, with a trailer after the end", exif + "trailer\xFF\xD8 bytes", false},
        {"whole, progressive", progressive, false},
        {"whole, a noisy 2000 x 1500 photo", photo, false},
        {"whole, a noisy 2000 x 1500 photo with restart markers", restarts, false},
        {"a noisy 2000 x 1500 photo, cut just before the end marker", photo.substr(0, photo.size() - 2),
         true},
        {"cut after two thirds", exif.substr(0, exif.size() * 2 / 3), true},
        {"cut just before the end marker", exif.substr(0, exif.size() - 2), true},
        {"cut after the thumbnail's end marker", exif.substr(0, thumbnailEnd + 2), true},
        {"cut inside a segment's length", exif.substr(0, 5), true},
        {"progressive, cut after half", progressive.substr(0, progressive.size() / 2), true},
        {"the start marker alone", "\xFF\xD8", true},
        {"empty", "", false},
        {"not a JPEG", png, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckJpegEnd(folder.Write("photo.jpg", c.bytes)) == QXJpegEnd::CutShort, c.cutShort);
    }
    // A file that cannot be opened is not reported as cut short.
    EXPECT_EQ(CheckJpegEnd(folder.Path("missing.jpg")), QXJpegEnd::Whole);
}

TEST(QXImageFile, CssTransformsOfEveryOrientation) {
    // The index is the orientation; the last entry, 9, stands for unknown values. CSS applies the
    // rightmost function first: for 5, the quarter turn anticlockwise takes the top-left corner to
    // the bottom left, and the flip about the horizontal axis brings it back to the top left,
    // which is a transpose.
    const wchar_t* expected[] = {L"",
                                 L"",
                                 L"rotateY(180deg)",
                                 L"rotateZ(180deg)",
                                 L"rotateX(180deg)",
                                 L"rotateX(180deg) rotateZ(-90deg)",
                                 L"rotateZ(90deg)",
                                 L"rotateX(180deg) rotateZ(90deg)",
                                 L"rotateZ(-90deg)",
                                 L""};
    for (unsigned orientation = 0; orientation < std::size(expected); ++orientation) {
        // The text already there must survive, which shows that the transform is appended and not
        // assigned.
        std::wstring out = L"x:";
        OrientationToCssTransform(orientation, out);
        EXPECT_EQ(out, std::wstring(L"x:") + expected[orientation]) << orientation;
    }
}

namespace {

// Writes a picture of four coloured quarters as a GIF (OpenCV has no GIF
// writer) through libvips; with `frames` above 1, an animation whose later
// frames are darker.
void WriteGif(const QXTestFolder& folder, const std::string& name, int width, int height, int frames = 1) {
    // Fills the whole picture; the three quarters painted next leave this colour only at the
    // bottom right. The order is blue-green-red, so an RGBA load shows it as 128, 40, 250.
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(250, 40, 128)); // the bottom-right quarter
    picture(cv::Rect(0, 0, width / 2, height / 2)).setTo(cv::Scalar(200, 0, 0));
    picture(cv::Rect(width / 2, 0, width - width / 2, height / 2)).setTo(cv::Scalar(0, 200, 0));
    picture(cv::Rect(0, height / 2, width / 2, height - height / 2)).setTo(cv::Scalar(0, 0, 200));
    // The frames are stacked into one tall picture, which `--page-height` below cuts apart again.
    // Three frames have the brightness factors 1.0, 0.6 and 0.2, so a load that took a later frame
    // would show in the colours.
    cv::Mat strip;
    for (int frame = 0; frame < frames; ++frame)
        strip.push_back(cv::Mat(picture * (1.0 - 0.4 * frame)));
    const std::string png = folder.Path(name + ".png").GetPath().native();
    // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on and
    // fails on the GIF that is not there.
    ASSERT_TRUE(cv::imwrite(png, strip));
    std::string out;
    ASSERT_TRUE(albumtesting::ReadCommandOutput("vips gifsave '" + png + "' '" +
                                                    folder.Path(name).GetPath().native() +
                                                    "' --page-height " + std::to_string(height) + " 2>&1",
                                                out))
        << out;
}

} // namespace

// GIFs of every size get a thumbnail (written as PNG when fitted) and load
// as their first frame, fitted like any photo, with nothing on stderr.
TEST(QXImageFile, GifsOfEverySizeGetThumbnailsAndLoadQuietly) {
    QXTestFolder folder;
    const struct {
        const char* name;
        int width, height, frames;
        int thumbW, thumbH;
        bool copied;
    } cases[] = {
        {"small.gif", 120, 80, 1, 120, 80, true},    {"mid.gif", 400, 300, 1, 300, 225, false},
        {"big.gif", 4000, 3000, 1, 300, 225, false}, {"animated.gif", 640, 480, 3, 300, 224, false},
        {"tall.gif", 300, 900, 1, 99, 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteGif(folder, c.name, c.width, c.height, c.frames);
        LQXPath thumbnail = folder.Path(std::string("thumb-") + c.name);
        ::testing::internal::CaptureStderr();
        // The capture starts only after the GIF is written, so that just the program's helpers are
        // held to silence. Results are kept in variables until it ends: an ASSERT that returned
        // earlier would leave the capture running.
        const bool made = MakeLocalThumbnail(folder.Path(c.name), thumbnail);
        std::shared_ptr<LQXCVImage> loaded;
        const bool loadedOk = LoadImageFile(folder.Path(c.name), loaded, true);
        std::shared_ptr<LQXCVImage> fitted;
        const bool fittedOk = LoadImageFileAtSize(
            folder.Path(c.name), [](const cv::Size& upright) { return FitPictureIntoBox(upright, 192, 108); },
            fitted, false);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(made);
        EXPECT_EQ(SizeOf(thumbnail), std::make_pair(std::uint32_t(c.thumbW), std::uint32_t(c.thumbH)));
        EXPECT_EQ(folder.Read(std::string("thumb-") + c.name) == folder.Read(c.name), c.copied);
        ASSERT_TRUE(loadedOk);
        // The stacked strip of the animation is 1440 high; a load that gave every frame in one
        // picture would miss the expected 480.
        EXPECT_EQ(loaded->m_image.size(), cv::Size(c.width, c.height)); // the first frame only
        ASSERT_TRUE(fittedOk);
        // Taken from the same helper the rule uses, so this checks that the load obeys its rule,
        // not the formula itself.
        cv::Size box = FitPictureIntoBox({c.width, c.height}, 192, 108);
        EXPECT_EQ(fitted->m_image.size(), box);
        // The first frame's colours, red first: the bottom-right quarter.
        EXPECT_EQ(loaded->m_image.at<cv::Vec4b>(c.height - 1, c.width - 1), cv::Vec4b(128, 40, 250, 255));
        EXPECT_EQ(loaded->m_image.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 200, 255));
    }
}
