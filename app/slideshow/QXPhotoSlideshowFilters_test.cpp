/*
 * Compares the eight filters byte for byte with a separate Python calculation, then checks Apply's
 * contract, known pixel values and the sizes derived from the resolution. Pictures travel to the
 * script and back as raw files, listed in one batch so that Python starts once for all runs. Most
 * filters are reached by name through one shared service; the two that depend on the screen are
 * called directly where a test needs a fixed dpi.
 */
#include "app/slideshow/QXPhotoSlideshowFilters.h"

#include "app/album/QXImageFile.h"
#include "app/slideshow/QXPhotoSlideshowFilterService.h"
#include "app/slideshow/testing/FilterTestImages.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestFolder.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

using namespace filtertest;

namespace {

// Raw pictures as the reference script reads them.
void WriteRaw(const std::string& path, const cv::Mat& image) {
    // Layout: rows and columns as two 32-bit integers in the machine's byte order, then the pixels
    // row by row without padding. ReadRaw expects the same.
    std::ofstream out(path, std::ios::binary);
    const std::int32_t size[2] = {image.rows, image.cols};
    out.write(reinterpret_cast<const char*>(size), sizeof size);
    // A view into a larger matrix has gaps between its rows. clone packs them, so that the single
    // write below covers just the pixels.
    const cv::Mat continuous = image.isContinuous() ? image : image.clone();
    out.write(reinterpret_cast<const char*>(continuous.data),
              static_cast<std::streamsize>(continuous.total() * continuous.elemSize()));
}

// Returns an empty matrix for a missing file, a short header, a size that is not positive, or
// fewer pixels than the header promises. Callers have to test for it before comparing.
cv::Mat ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::int32_t size[2] = {0, 0};
    in.read(reinterpret_cast<char*>(size), sizeof size);
    if (!in || size[0] <= 0 || size[1] <= 0)
        return {};
    cv::Mat image(size[0], size[1], CV_8UC4);
    // A freshly allocated matrix is one continuous block, so all rows are read at once. With 4
    // bytes per pixel, 61 by 37 pixels take 9028 bytes.
    in.read(reinterpret_cast<char*>(image.data), static_cast<std::streamsize>(image.total() * 4));
    return in ? image : cv::Mat();
}

std::shared_ptr<IQXPhotoSlideshowFilter> FilterNamed(const std::wstring& name) {
    // Static, so the service is made on first use and shared by the tests. `initialised` is static
    // too, because a second Initialize would append the eight filters again.
    static QXPhotoSlideshowFilterService service;
    static const bool initialised = service.Initialize() == QXResult::Ok;
    std::shared_ptr<IQXPhotoSlideshowFilter> filter;
    EXPECT_TRUE(initialised);
    EXPECT_EQ(service.FindFilter(name, filter), QXResult::Ok) << ToUTF8(name);
    return filter;
}

cv::Mat ApplyFilter(const std::wstring& name, const cv::Mat& input) {
    std::shared_ptr<LQXCVImage> out;
    // EXPECT_EQ records a failed Apply but goes on, hence the check of `out` before its picture is
    // read.
    EXPECT_EQ(FilterNamed(name)->Apply(Wrap(input), out), QXResult::Ok) << ToUTF8(name);
    return out ? out->m_image : cv::Mat();
}

// A camera photo, made small so that the step-by-step reference stays quick.
cv::Mat CameraPhoto() {
    std::shared_ptr<LQXCVImage> photo;
    const std::string path = std::string(GLIMMERBOX_SOURCE_DIR) + "/testdata/exif/camera/Canon_40D.jpg";
    EXPECT_TRUE(LoadImageFile(LQXPath(ToWide(path)), photo, true));
    if (!photo)
        return {};
    cv::Mat small;
    // cv::Size takes the width first. 150 is not a multiple of 4, so the photo also exercises
    // Magazine's cut, to 148 by 100.
    cv::resize(photo->m_image, small, cv::Size(150, 100), 0, 0, cv::INTER_AREA);
    return small;
}

// The loops below cover just the names listed here, so a new filter has to be added to be tested.
const wchar_t* const kAllFilters[] = {L"Normal",   L"Sepia", L"Gray",         L"Manga",
                                      L"Magazine", L"HDR",   L"HighContrast", L"ColorHalftone"};

// Apply gives these two the resolution of the screen, so a run at a chosen dpi must call their
// step directly.
bool UsesDpi(const std::wstring& name) {
    return name == L"Magazine" || name == L"ColorHalftone";
}

} // namespace

// Every filter against testing/filter_reference.py, which takes the same steps
// with numpy and OpenCV's Python binding. Odd sizes (not multiples of 4),
// tiny pictures and a long strip are among the inputs; the screen-dependent
// filters run at several resolutions, the clamped ends included.
TEST(QXPhotoSlideshowFilters, EveryFilterEqualsTheStepByStepReferenceByteForByte) {
    QXTestFolder folder;
    struct Input {
        std::string name;
        cv::Mat image;
    };
    // Sizes are width, then height. 61 by 37 leaves a remainder of 1 in both directions, and 1 by
    // 1 and 3 by 3 are smaller than one group of 4. The flat grey of 100 lies between Manga's
    // limits of 70 and 120, so it shows the hatching.
    const std::vector<Input> inputs = {
        {"gradient", Gradient(64, 48)}, {"noise", Noise(61, 37, 19)},
        {"photo", CameraPhoto()},       {"grey100", Uniform(21, 13, 100, 100, 100)},
        {"one", Noise(1, 1, 3)},        {"three", Noise(3, 3, 4)},
        {"strip", Gradient(2, 4000)},   {"flat", Gradient(300, 2)},
    };
    // One filter on one input at one dpi. `input` is an index into `inputs`, and `output` is the
    // file in which the script's picture is expected.
    struct Run {
        std::wstring filter;
        float dpi;
        std::size_t input;
        std::string output;
    };
    std::vector<Run> runs;
    std::string batch;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ASSERT_FALSE(inputs[i].image.empty()) << inputs[i].name;
        WriteRaw(folder.Root() + "/" + inputs[i].name + ".in", inputs[i].image);
        for (const wchar_t* filter : kAllFilters) {
            // 120 and 144 dpi land on halves (a cell of 7.5, a dot of 1.5), where another rounding
            // rule would show. Two filters at six resolutions and six at one make 18 runs per
            // input, 144 in all.
            const std::vector<float> dpis =
                UsesDpi(filter) ? std::vector<float>{48, 96, 120, 144, 192, 480} : std::vector<float>{96};
            for (float dpi : dpis) {
                const std::string output = folder.Root() + "/" + inputs[i].name + "-" + ToUTF8(filter) + "-" +
                                           std::to_string(static_cast<int>(dpi)) + ".out";
                runs.push_back({filter, dpi, i, output});
                batch += ToUTF8(filter) + " " + std::to_string(dpi) + " " + folder.Root() + "/" +
                         inputs[i].name + ".in " + output + "\n";
            }
        }
    }
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script reads it.
    std::ofstream(folder.Root() + "/batch.txt") << batch;
    const std::string command = "/usr/bin/python3 '" + std::string(GLIMMERBOX_SOURCE_DIR) +
                                "/app/slideshow/testing/filter_reference.py' < '" + folder.Root() +
                                "/batch.txt'";
    // Stops here on a non-zero status, since the comparisons below need the script's pictures.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    for (const Run& run : runs) {
        const cv::Mat& input = inputs[run.input].image;
        // A deep copy; a plain assignment would share the pixels and hide a change to the input.
        const cv::Mat before = input.clone();
        cv::Mat ours;
        if (run.filter == L"Magazine")
            ours = qxfilter::Magazine(input, run.dpi);
        else if (run.filter == L"ColorHalftone")
            ours = qxfilter::ColorHalftone(input, run.dpi);
        else
            ours = ApplyFilter(run.filter, input);
        const cv::Mat expected = ReadRaw(run.output);
        const std::string where =
            ToUTF8(run.filter) + " on " + inputs[run.input].name + " at " + std::to_string(run.dpi) + " dpi";
        ASSERT_FALSE(expected.empty()) << where;
        EXPECT_EQ(ours.size(), expected.size()) << where;
        EXPECT_TRUE(SameBytes(ours, expected)) << where;
        EXPECT_TRUE(SameBytes(input, before)) << where << ": the input changed";
    }
}

// Apply's contract, the same for every filter.
TEST(QXPhotoSlideshowFilters, ApplyRefusesMissingInputsAndFullOutputsAndNeverChangesTheInput) {
    // 1003 and 602 leave remainders of 3 and 2 when divided by 4, so Magazine's cut is visible in
    // both directions.
    const cv::Mat picture = Noise(1003, 602, 7);
    for (const wchar_t* name : kAllFilters) {
        SCOPED_TRACE(ToUTF8(name));
        auto filter = FilterNamed(name);
        std::shared_ptr<LQXCVImage> out;
        EXPECT_EQ(filter->Apply(nullptr, out), QXResult::NullArgument);
        EXPECT_EQ(filter->Apply(Wrap(cv::Mat()), out), QXResult::NullArgument);
        // Three channels in place of four: the picture is not empty, so it passes ApplyWith's
        // first check and fails on its type.
        EXPECT_EQ(filter->Apply(Wrap(cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))), out),
                  QXResult::InvalidArgument);
        EXPECT_FALSE(out);

        const cv::Mat held = Uniform(2, 2, 9, 9, 9);
        auto occupied = Wrap(held);
        // The input is valid, so the occupied `out` alone causes the refusal. The data pointer and
        // the bytes are both compared, to notice a replaced image as well as one written over.
        EXPECT_EQ(filter->Apply(Wrap(picture), occupied), QXResult::InvalidArgument);
        EXPECT_EQ(occupied->m_image.data, held.data);
        EXPECT_TRUE(SameBytes(held, Uniform(2, 2, 9, 9, 9)));

        const cv::Mat before = picture.clone();
        ASSERT_EQ(filter->Apply(Wrap(picture), out), QXResult::Ok);
        ASSERT_TRUE(out);
        EXPECT_TRUE(SameBytes(picture, before));
        EXPECT_NE(out->m_image.data, picture.data);
        EXPECT_EQ(out->m_image.type(), CV_8UC4);
        // Magazine cuts to multiples of 4; everything else keeps the size.
        EXPECT_EQ(out->m_image.size(),
                  std::wstring(name) == L"Magazine" ? cv::Size(1000, 600) : picture.size());
        // The screen-dependent filters read the screen's clamped resolution.
        if (std::wstring(name) == L"Magazine") {
            // Computed again at ScreenDPI() rather than compared with fixed bytes, because the
            // result depends on the machine's screen.
            EXPECT_TRUE(SameBytes(out->m_image, qxfilter::Magazine(picture, qxfilter::ScreenDPI())));
        } else if (std::wstring(name) == L"ColorHalftone") {
            EXPECT_TRUE(SameBytes(out->m_image, qxfilter::ColorHalftone(picture, qxfilter::ScreenDPI())));
        }
    }
    // A separate copy: changing Normal's result leaves the input alone.
    cv::Mat normal = ApplyFilter(L"Normal", picture);
    const cv::Mat before = picture.clone();
    // setTo writes into the existing pixels, so it would reach the input if the two shared memory.
    // Assigning a new matrix would prove nothing.
    normal.setTo(cv::Scalar(0, 0, 0, 0));
    EXPECT_TRUE(SameBytes(picture, before));
}

TEST(QXPhotoSlideshowFilters, PixelValuesTablesAndBlendsOfKnownCases) {
    struct Pixel {
        const wchar_t* filter;
        cv::Vec4b in, out;
    };
    for (const Pixel& p : {
             // The grey weights follow the channel position: 0.114 for the first and 0.299 for the
             // third, so 255 gives 29 in one and 76 in the other. The alpha values of 17 and 40
             // must pass through unchanged.
             Pixel{L"Gray", {255, 0, 0, 255}, {29, 29, 29, 255}},
             Pixel{L"Gray", {0, 0, 255, 255}, {76, 76, 76, 255}},
             Pixel{L"Gray", {255, 255, 255, 17}, {255, 255, 255, 17}},
             Pixel{L"Sepia", {255, 0, 0, 255}, {68, 53, 30, 255}},
             Pixel{L"Sepia", {255, 255, 255, 40}, {229, 178, 102, 40}},
             Pixel{L"Normal", {1, 2, 3, 4}, {1, 2, 3, 4}},
         }) {
        const cv::Mat out = ApplyFilter(p.filter, Uniform(3, 2, p.in[0], p.in[1], p.in[2], p.in[3]));
        // `at` takes the row first, so (1, 2) is the last pixel of the picture, which is 3 wide
        // and 2 high.
        EXPECT_EQ(out.at<cv::Vec4b>(1, 2), p.out) << ToUTF8(p.filter) << " " << p.in;
    }

    const auto gamma = qxfilter::GammaTable(1.5);
    EXPECT_EQ(gamma[0], 0);
    EXPECT_EQ(gamma[64], 101);
    EXPECT_EQ(gamma[255], 255);
    // Unlike the gamma table, this curve does not reach the ends of the range: with a gain of 8 it
    // runs from 4 to 250.
    const auto sigmoid = qxfilter::SigmoidTable(8);
    EXPECT_EQ(sigmoid[0], 4);
    EXPECT_EQ(sigmoid[128], 127);
    EXPECT_EQ(sigmoid[255], 250);
    EXPECT_EQ(qxfilter::OverlayValue(200, 100), 192);
    EXPECT_EQ(qxfilter::OverlayValue(100, 100), 84);
    EXPECT_EQ(qxfilter::OverlayValue(255, 255), 255);
    EXPECT_EQ(qxfilter::OverlayValue(0, 255), 0);

    // Magazine's dot grid at 96 dpi: (0, 0) dark, its neighbours not.
    const cv::Mat magazine = qxfilter::Magazine(Uniform(1003, 602, 200, 120, 60), 96);
    ASSERT_EQ(magazine.size(), cv::Size(1000, 600));
    const cv::Vec4b dot = magazine.at<cv::Vec4b>(0, 0), right = magazine.at<cv::Vec4b>(0, 1),
                    below = magazine.at<cv::Vec4b>(1, 0);
    EXPECT_EQ(right, below);
    // The picture is flat, so the dark pixel and its neighbour differ only by the grid. The
    // expected colour is the neighbour's divided by 25 in whole numbers; alpha is left out.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(dot[k], right[k] / 25);

    // Manga: flat mid grey is hatching only, black stays black, white white.
    const cv::Mat grey = ApplyFilter(L"Manga", Uniform(16, 8, 100, 100, 100));
    // 100 lies between 70 and 120 and a flat picture has no edges, so (x + y) % 4 alone decides: 0
    // here is black, 1 at the next pixel is white, and 3 + 1 = 4 in the second row is black again.
    EXPECT_EQ(grey.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(grey.at<cv::Vec4b>(0, 1), cv::Vec4b(255, 255, 255, 0));
    EXPECT_EQ(grey.at<cv::Vec4b>(1, 3), cv::Vec4b(0, 0, 0, 0)); // the line from (4, 0)
    // countNonZero accepts one channel only, so reshape(1) lays the four channels side by side.
    // The count of 0 then covers alpha too.
    EXPECT_EQ(cv::countNonZero(ApplyFilter(L"Manga", Uniform(16, 8, 0, 0, 0)).reshape(1)), 0);
    EXPECT_TRUE(
        SameBytes(ApplyFilter(L"Manga", Uniform(16, 8, 255, 255, 255)), Uniform(16, 8, 255, 255, 255, 0)));

    // Color Halftone: black stays black; white dots of 255 over 0.6 white.
    EXPECT_TRUE(SameBytes(qxfilter::ColorHalftone(Uniform(12, 12, 0, 0, 0), 96), Uniform(12, 12, 0, 0, 0)));
    // At 96 dpi the cell is 6 and its mean 255, so the radius is 6 × 0.8 cut to 4, and the dot's
    // value is held to 255. Inside a dot 0.4 × 255 + 0.6 × 255 gives 255; a pixel without one
    // would get 153.
    const cv::Mat white = qxfilter::ColorHalftone(Uniform(12, 12, 255, 255, 255), 96);
    EXPECT_EQ(white.at<cv::Vec4b>(0, 0)[0], 255); // inside the first screen's dot
    EXPECT_EQ(white.at<cv::Vec4b>(0, 0)[3], 255);
}

// The screen's resolution reaches the filters held to 48 ... 480 dpi, and the
// dot and cell sizes derived from it are never 0 (a dot of 0 would divide by
// zero, a cell of 0 would never end its loop).
TEST(QXPhotoSlideshowFilters, DotAndCellSizesPerResolutionWithTheirClamps) {
    // `screen` is the resolution before ClampDPI and `used` the one after it; `cell` and `dot` are
    // worked out from `used`.
    struct Row {
        float screen;
        float used;
        int cell, dot;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Row& row :
         {Row{96, 96, 6, 1}, Row{120, 120, 8, 1}, Row{144, 144, 9, 2}, Row{192, 192, 12, 2},
          Row{72, 72, 5, 1}, Row{48, 48, 3, 1}, Row{47, 48, 3, 1}, Row{0, 48, 3, 1}, Row{-5, 48, 3, 1},
          Row{nan, 96, 6, 1}, Row{480, 480, 30, 5}, Row{9600, 480, 30, 5}}) {
        const float used = qxfilter::ClampDPI(row.screen);
        EXPECT_EQ(used, row.used) << row.screen;
        // 72 dpi gives 4.5 and so 5, while 9600 is first held to 480 and gives 30.
        EXPECT_EQ(qxfilter::HalftoneCellSize(used), row.cell) << row.screen;
        EXPECT_EQ(qxfilter::MagazineDotSize(used), row.dot) << row.screen;
    }
    // Unclamped resolutions still give usable sizes.
    for (float dpi : {0.0f, 1.0f, 20.0f, 39.0f, 47.0f}) {
        EXPECT_EQ(qxfilter::MagazineDotSize(dpi), 1) << dpi;
        // 39 dpi gives 2.44, which rounds to 2 and is lifted to 3; 47 gives 2.94 and reaches 3 by
        // rounding alone.
        EXPECT_EQ(qxfilter::HalftoneCellSize(dpi), 3) << dpi;
    }
    // The exact value depends on the machine, so only the range is checked.
    EXPECT_GE(qxfilter::ScreenDPI(), 48.0f);
    EXPECT_LE(qxfilter::ScreenDPI(), 480.0f);
}
