#include "app/slideshow/QXSlideImage.h"

#include "app/album/QXImageFile.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXMemoryPeak.h"
#include "app/slideshow/QXPhotoSlideshowFilterService.h"
#include "app/slideshow/QXPhotoSlideshowFilters.h"
#include "app/slideshow/testing/FilterTestImages.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/QXTestFolder.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/QXThemeService.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

using namespace filtertest;

namespace {

// Pictures in one solid colour, so the placed picture is the box of
// non-black pixels whatever the resizing.
const cv::Scalar kPhotoBgr(50, 100, 200);    // red 200, green 100, blue 50
const cv::Scalar kThumbnailBgr(20, 180, 90); // red 90
const cv::Scalar kFallbackBgr(255, 0, 255);  // red 255

void WriteSolid(const LQXPath& path, int cols, int rows, const cv::Scalar& bgr) {
    ASSERT_TRUE(cv::imwrite(path.GetPath().native(), cv::Mat(rows, cols, CV_8UC3, bgr)));
}

// The box of non-black pixels of a prepared slide, as left, top, width,
// height; and the red of its centre.
struct Placed {
    cv::Rect box;
    int red = -1;
};

Placed PlacedPicture(const cv::Mat& slide) {
    cv::Mat grey;
    cv::cvtColor(slide, grey, cv::COLOR_RGBA2GRAY);
    Placed placed;
    placed.box = cv::boundingRect(grey);
    if (!placed.box.empty()) {
        const cv::Point centre(placed.box.x + placed.box.width / 2, placed.box.y + placed.box.height / 2);
        placed.red = slide.at<cv::Vec4b>(centre)[0];
    }
    return placed;
}

class SlideImageTest : public ::testing::Test {
protected:
    SlideImageTest() {
        WriteSolid(folder.Path("fallback.png"), 48, 48, kFallbackBgr);
        screen.fallbackPicture = folder.Path("fallback.png");
    }
    std::wstring PathOf(const std::string& name) const { return folder.Path(name).GetPath().wstring(); }

    QXTestFolder folder;
    QXSlideScreen screen;
};

} // namespace

TEST_F(SlideImageTest, PicturesAreFittedForTheScreenAndCentredOnBlack) {
    enum Source { Content, Thumbnail, Unreadable };
    struct Row {
        const char* what;
        Source source;
        int fileCols, fileRows;   // the file on disk
        int slideCols, slideRows; // the picture size the slide list gives
        float dpi;
        int canvasCols, canvasRows;
        cv::Rect expected;
        int red;
    };
    // clang-format off
    const Row rows[] = {
        {"as loaded at 96 dpi",          Content,   300,  200,  300,  200,  96, 1920, 1080, {810, 440, 300, 200},   200},
        {"as loaded below 144 dpi",      Content,   300,  200,  300,  200, 120, 1920, 1080, {810, 440, 300, 200},   200},
        {"enlarged from 144 dpi",        Content,   300,  200,  300,  200, 144, 1920, 1080, {735, 390, 450, 300},   200},
        {"enlarged at 192 dpi",          Content,   300,  200,  300,  200, 192, 1920, 1080, {660, 340, 600, 400},   200},
        {"larger than the canvas",       Content,  4000, 3000, 4000, 3000,  96, 1920, 1080, {240, 0, 1440, 1080},  200},
        {"enlarged past the canvas",     Content,  1000,  600, 1000,  600, 192, 1920, 1080, {60, 0, 1800, 1080},   200},
        {"odd canvas, integer halves",   Content,    21,   11,   21,   11,  96,  101,   51, {40, 20, 21, 11},      200},
        {"preview of a large picture",   Thumbnail, 160,  120, 4000, 3000,  96, 1920, 1080, {240, 0, 1440, 1080},   90},
        {"preview, no picture size",     Thumbnail, 160,  120,    0,    0,  96, 1920, 1080, {880, 480, 160, 120},   90},
        {"preview at the picture size",  Thumbnail, 160,  120,  400,  300,  96, 1920, 1080, {760, 390, 400, 300},   90},
        // A square thumbnail of a wide picture larger than the canvas: the
        // box is the whole canvas, not the picture's height.
        {"preview in the whole canvas",  Thumbnail, 100,  100, 3000,  500,  96, 1920, 1080, {420, 0, 1080, 1080},   90},
        {"fallback at its own size",     Unreadable,  0,    0,  300,  200, 192, 1920, 1080, {936, 516, 48, 48},    255},
        {"fallback cut by the canvas",   Unreadable,  0,    0,  300,  200,  96,   20,   10, {0, 0, 20, 10},        255},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QXTestFolder files;
        QXSlideImageFiles slide;
        slide.width = row.slideCols;
        slide.height = row.slideRows;
        slide.contentPath = files.Path("photo.png").GetPath().wstring();
        slide.thumbnailPath = files.Path("thumb.png").GetPath().wstring();
        if (row.source == Content)
            WriteSolid(files.Path("photo.png"), row.fileCols, row.fileRows, kPhotoBgr);
        if (row.source == Thumbnail)
            WriteSolid(files.Path("thumb.png"), row.fileCols, row.fileRows, kThumbnailBgr);
        if (row.source == Unreadable)
            (void)files.Write("photo.png",
                              "\x89PNG but nothing after"); // the file exists: no fallback to the preview
        screen.dpi = row.dpi;
        std::shared_ptr<LQXCVImage> image;
        ASSERT_TRUE(PrepareSlideImage(slide, nullptr, row.canvasCols, row.canvasRows, screen, image));
        ASSERT_EQ(image->m_image.size(), cv::Size(row.canvasCols, row.canvasRows));
        const Placed placed = PlacedPicture(image->m_image);
        EXPECT_EQ(placed.box, row.expected);
        EXPECT_EQ(placed.red, row.red);
    }
}

TEST_F(SlideImageTest, FailuresPrepareNothingAndAThumbnailIsTriedAgain) {
    QXSlideImageFiles slide;
    slide.thumbnailPath = PathOf("thumb.jpg");
    slide.contentPath = PathOf("not-cached-yet.jpg");
    slide.width = 400;
    slide.height = 300;
    std::shared_ptr<LQXCVImage> image;
    // An empty canvas.
    WriteSolid(folder.Path("thumb.jpg"), 40, 30, kThumbnailBgr);
    EXPECT_FALSE(PrepareSlideImage(slide, nullptr, 0, 1080, screen, image));
    EXPECT_FALSE(PrepareSlideImage(slide, nullptr, 1920, -1, screen, image));
    EXPECT_FALSE(image);

    // An unreadable thumbnail: nothing, and no fallback; once the thumbnail
    // is there the next try succeeds.
    (void)folder.Write("thumb.jpg", std::string("\xff\xd8\xff\xe0 cut short", 14));
    EXPECT_FALSE(PrepareSlideImage(slide, nullptr, 800, 600, screen, image));
    EXPECT_FALSE(image);
    WriteSolid(folder.Path("thumb.jpg"), 40, 30, kThumbnailBgr);
    ASSERT_TRUE(PrepareSlideImage(slide, nullptr, 800, 600, screen, image));
    EXPECT_EQ(PlacedPicture(image->m_image).box, cv::Rect(200, 150, 400, 300));

    // An unreadable picture without a fallback picture.
    (void)folder.Write("broken.png", "nothing");
    slide.contentPath = PathOf("broken.png");
    screen.fallbackPicture = LQXPath();
    image.reset();
    EXPECT_FALSE(PrepareSlideImage(slide, nullptr, 800, 600, screen, image));
    EXPECT_FALSE(image);
}

// A filter that refuses, throws or succeeds.
class ScriptedFilter : public QXPhotoSlideshowFilterBase {
public:
    enum Mode { Refuse, Throw };
    explicit ScriptedFilter(Mode mode) : QXPhotoSlideshowFilterBase(L"Scripted", L"Scripted"), m_mode(mode) {}
    QXResult Apply(const std::shared_ptr<LQXCVImage>&, std::shared_ptr<LQXCVImage>&) override {
        if (m_mode == Throw)
            throw cv::Exception(cv::Error::StsNoMem, "no memory", "Apply", __FILE__, __LINE__);
        return QXResult::Failed;
    }

private:
    Mode m_mode;
};

TEST_F(SlideImageTest, TheSlidesFilterIsUsedWhenItAnswersAndSkippedWhenItFails) {
    const cv::Mat photo = Gradient(64, 40);
    cv::Mat bgr;
    cv::cvtColor(photo, bgr, cv::COLOR_RGBA2BGR);
    ASSERT_TRUE(cv::imwrite(folder.Path("photo.png").GetPath().native(), bgr));
    QXSlideImageFiles slide;
    slide.contentPath = PathOf("photo.png");
    const cv::Rect middle(68, 30, 64, 40);
    const cv::Mat opaque = [&] {
        cv::Mat m;
        cv::cvtColor(bgr, m, cv::COLOR_BGR2RGBA);
        return m;
    }();

    struct Row {
        const char* what;
        std::shared_ptr<IQXPhotoSlideshowFilter> filter;
        cv::Mat expected;
    };
    const Row rows[] = {
        {"no filter", nullptr, opaque},
        {"Normal: the fitted picture centred on black", std::make_shared<QXPhotoSlideshowFilterNormal>(),
         opaque},
        {"Gray", std::make_shared<QXPhotoSlideshowFilterGray>(), qxfilter::Grayscale(opaque)},
        {"a refusing filter", std::make_shared<ScriptedFilter>(ScriptedFilter::Refuse), opaque},
        {"a throwing filter", std::make_shared<ScriptedFilter>(ScriptedFilter::Throw), opaque},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::shared_ptr<LQXCVImage> image;
        ASSERT_TRUE(PrepareSlideImage(slide, row.filter, 200, 100, screen, image));
        EXPECT_TRUE(SameBytes(image->m_image(middle), row.expected));
        cv::Mat outside = image->m_image.clone();
        outside(middle).setTo(cv::Scalar::all(0));
        EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);
    }
}

// Tiny, huge and odd pictures through every filter: a slide or a clean
// failure, never a crash.
TEST_F(SlideImageTest, OddPicturesNeverCrashPreparationOrAFilter) {
    QXTestFolder files;
    WriteSolid(files.Path("one.png"), 1, 1, kPhotoBgr);
    ASSERT_TRUE(cv::imwrite(files.Path("three.png").GetPath().native(), Noise(3, 3, 5)));
    WriteSolid(files.Path("strip.png"), 2, 4000, kPhotoBgr);
    WriteSolid(files.Path("band.png"), 4000, 2, kPhotoBgr);
    WriteSolid(files.Path("small.png"), 4, 4, kPhotoBgr);
    ASSERT_EQ(std::system(("vips gifsave '" + files.Path("small.png").GetPath().native() + "' '" +
                           files.Path("small.gif").GetPath().native() + "'")
                              .c_str()),
              0);
    cv::Mat photo = Noise(640, 480, 9);
    cv::cvtColor(photo, photo, cv::COLOR_RGBA2BGR);
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", photo, jpeg));
    (void)files.Write("truncated.jpg", std::string(jpeg.begin(), jpeg.begin() + jpeg.size() / 3));

    struct Row {
        const char* file;
        bool slide; // a picture is made (the fallback for the unreadable ones)
    };
    const Row rows[] = {{"one.png", true},  {"three.png", true}, {"strip.png", true},
                        {"band.png", true}, {"small.gif", true}, {"truncated.jpg", true}};
    QXPhotoSlideshowFilterService service;
    ASSERT_EQ(service.Initialize(), QXResult::Ok);
    std::vector<std::shared_ptr<IQXPhotoSlideshowFilter>> filters(1); // no filter first
    for (std::uint32_t i = 0; i < 8; ++i)
        ASSERT_EQ(service.GetFilterAt(i, filters.emplace_back()), QXResult::Ok);
    for (const Row& row : rows)
        for (float dpi : {48.0f, 96.0f, 480.0f})
            for (const auto& filter : filters) {
                std::wstring name = L"none";
                if (filter)
                    (void)filter->GetName(name); // always Ok
                SCOPED_TRACE(std::string(row.file) + " at " + std::to_string(dpi) + " with " + ToUTF8(name));
                QXSlideImageFiles slide;
                slide.contentPath = files.Path(row.file).GetPath().wstring();
                screen.dpi = dpi;
                std::shared_ptr<LQXCVImage> image;
                EXPECT_EQ(PrepareSlideImage(slide, filter, 1280, 720, screen, image), row.slide);
                if (image) {
                    EXPECT_EQ(image->m_image.size(), cv::Size(1280, 720));
                }
            }

    // A 12000 × 12000 photo: shrunk into the canvas before the filter runs.
    screen.dpi = 96;
    WriteSolid(files.Path("huge.jpg"), 12000, 12000, kPhotoBgr);
    QXSlideImageFiles slide;
    slide.contentPath = files.Path("huge.jpg").GetPath().wstring();
    std::shared_ptr<LQXCVImage> image;
    ASSERT_TRUE(PrepareSlideImage(slide, std::make_shared<QXPhotoSlideshowFilterColorHalftone>(), 1920, 1080,
                                  screen, image));
    EXPECT_EQ(PlacedPicture(image->m_image).box, cv::Rect(420, 0, 1080, 1080));
}

TEST(SlideImageTheme, EveryThemeShipsItsFallbackPictureAt48By48) {
    int themeCount = 0;
    for (const auto& theme :
         std::filesystem::directory_iterator(std::string(GLIMMERBOX_SOURCE_DIR) + "/resources/themes")) {
        if (!theme.is_directory())
            continue;
        ++themeCount;
        const cv::Mat picture =
            cv::imread((theme.path() / "Glimmerbox/Application48.png").string(), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(picture.size(), cv::Size(48, 48)) << theme.path();
    }
    EXPECT_GT(themeCount, 0);

    // Without a theme service there is no fallback picture; with one it is
    // the selected theme's. The screen's resolution is in range either way.
    QXSlideScreen screen = CurrentSlideScreen();
    EXPECT_TRUE(screen.fallbackPicture.GetPath().empty());
    EXPECT_GE(screen.dpi, 48.0f);
    EXPECT_LE(screen.dpi, 480.0f);

    qxtesting::TemporaryFolder user{"slide-theme-user"};
    auto directories = std::make_shared<QXTestDirectoryService>(
        std::string(GLIMMERBOX_SOURCE_DIR) + "/resources", user.String());
    ASSERT_EQ(directories->Initialize(), QXResult::Ok);
    auto& manager = GetServiceManager();
    ASSERT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
    auto theme = std::make_shared<QXThemeService>(QXThemeSystem{[] { return 96.0f; }, [] { return false; }});
    ASSERT_EQ(theme->Initialize(), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXThemeService>(theme), QXResult::Ok);
    screen = CurrentSlideScreen();
    EXPECT_EQ(screen.fallbackPicture.GetPath().filename(), "Application48.png");
    std::shared_ptr<LQXCVImage> fallback;
    ASSERT_TRUE(LoadImageFile(screen.fallbackPicture, fallback, true));
    EXPECT_EQ(fallback->m_image.size(), cv::Size(48, 48));
    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
}

namespace {

// A photograph-like picture: smooth light, fine detail and sharp edges.
cv::Mat ReferencePicture(int width, int height) {
    cv::Mat picture = albumtesting::GradientPicture(width, height);
    cv::Mat detail(height, width, CV_8UC3);
    cv::randu(detail, cv::Scalar::all(0), cv::Scalar::all(40));
    picture += detail;
    for (int i = 0; i < 12; ++i)
        cv::circle(picture, {width * (i + 1) / 13, height / 3}, width / 40,
                   cv::Scalar(255 - 20 * i, 30 * i, 90), width / 200 + 1);
    cv::putText(picture, "Glimmerbox", {width / 10, height * 3 / 4}, cv::FONT_HERSHEY_SIMPLEX, width / 500.0,
                {250, 250, 250}, width / 300 + 1);
    return picture;
}

// The JPEG of the picture.
std::string ReferenceJpeg(const cv::Mat& picture) {
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, 92}));
    return std::string(bytes.begin(), bytes.end());
}

// The JPEG with an EXIF orientation when it is not 0.
std::string WithOrientation(const std::string& jpeg, int orientation) {
    if (orientation == 0)
        return jpeg;
    QXExifFileBuilder exif(false);
    exif.ifd0.push_back(QXExifFileBuilder::Short(0x0112, static_cast<std::uint16_t>(orientation)));
    return exif.Into(jpeg);
}

// How the slide's picture was made at 96 dpi before large JPEGs were
// decoded at a smaller scale: the whole picture decoded, turned, converted
// to red-green-blue-alpha, then fitted when it is larger than the canvas.
cv::Mat WholeDecodeThenFit(const std::string& file, int orientation, int width, int height) {
    cv::Mat decoded = cv::imread(file, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    cv::Mat turned;
    EXPECT_TRUE(ApplyExifOrientation(decoded, turned, static_cast<unsigned>(orientation)));
    cv::cvtColor(turned, turned, cv::COLOR_BGR2RGBA);
    if (turned.cols <= width && turned.rows <= height)
        return turned;
    cv::Mat fitted;
    EXPECT_TRUE(ResizeImageToFit(LQXCVImage(turned), fitted, width, height));
    return fitted;
}

} // namespace

// Large JPEGs are decoded at the decoder's smallest scale that still covers
// the slide, turned and fitted before the colour conversion: the slide stays
// what the whole decode gave, within a tolerance, straight and turned, and
// the decode never holds the whole picture.
TEST(SlideImageScaledDecode, LargeJpegsMatchTheWholeDecodeWithinToleranceAndNeverDecodeWhole) {
    struct Row {
        int cols, rows, orientation;
        int canvasCols, canvasRows;
        cv::Size shown;
        std::int64_t peakMiB; // the whole decode alone takes cols x rows x 3 bytes
    };
    // clang-format off
    const Row table[] = {
        {6000, 4000, 0, 1920, 1080, {1620, 1080}, 56},
        {6000, 4000, 1, 1920, 1080, {1620, 1080}, 56},
        {6000, 4000, 6, 1920, 1080, {720, 1080}, 56},
        {6000, 4000, 8, 1920, 1080, {720, 1080}, 56},
        {6000, 4000, 3, 1920, 1080, {1620, 1080}, 56},
        // No reduced scale covers a 4K slide: decoded whole, but fitted
        // before it is turned and converted (turn and convert first: ~156).
        {4000, 3000, 6, 3840, 2160, {1620, 2160}, 104},
        {4000, 3000, 0, 1280, 720, {960, 720}, 32},
        {1000, 700, 0, 1920, 1080, {1000, 700}, 16},  // fits: as decoded
        {2000, 1500, 5, 1920, 1080, {810, 1080}, 32}, // just above: the whole decode
    };
    // clang-format on
    QXTestFolder folder;
    QXSlideScreen screen;
    screen.dpi = 96;
    albumtesting::MemoryPeak memory;
    std::map<std::pair<int, int>, std::string> pictures;
    for (const Row& row : table) {
        SCOPED_TRACE(std::to_string(row.cols) + "x" + std::to_string(row.rows) + " orientation " +
                     std::to_string(row.orientation) + " on " + std::to_string(row.canvasCols) + "x" +
                     std::to_string(row.canvasRows));
        // One picture per size: each orientation is only its own EXIF
        // segment before the same data.
        std::string& jpeg = pictures[{row.cols, row.rows}];
        if (jpeg.empty())
            jpeg = ReferenceJpeg(ReferencePicture(row.cols, row.rows));
        const LQXPath file = folder.Write("photo.jpg", WithOrientation(jpeg, row.orientation));
        const cv::Mat before =
            WholeDecodeThenFit(file.GetPath().native(), row.orientation, row.canvasCols, row.canvasRows);
        memory.Reset();
        std::shared_ptr<LQXCVImage> now;
        ASSERT_TRUE(LoadSlideContentImage(file, row.canvasCols, row.canvasRows, screen, now));
        EXPECT_LE(memory.GrowthMiB(), row.peakMiB);
        ASSERT_EQ(now->m_image.size(), row.shown);
        ASSERT_EQ(before.size(), row.shown);
        ASSERT_EQ(now->m_image.type(), CV_8UC4);
        EXPECT_GE(cv::PSNR(now->m_image, before), 34.0);
        cv::Mat difference;
        cv::absdiff(now->m_image, before, difference);
        const cv::Scalar mean = cv::mean(difference);
        EXPECT_LE(std::max({mean[0], mean[1], mean[2]}), 2.0);
        EXPECT_EQ(mean[3], 0.0); // opaque
    }
}
