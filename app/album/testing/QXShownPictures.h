#pragma once

#include "app/album/QXImageFile.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXSlowPictures.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

// JPEGs that pages are not handed as they are (cut short, in the colours of
// print) and what the program's own decode of them looks like, for the
// tests of the pictures shown in their place.

namespace albumtesting {

// The kinds of picture file of those tests: TestPictureBgr (four flat
// quarters) at a given size, encoded so.
enum class ShownKind {
    Ordinary,   // a whole baseline JPEG: handed over as it is
    CutShort,   // the same cut after two thirds of its bytes
    PlainCmyk,  // CMYK with its inks as they are and no Adobe marker (APP14)
    AdobeCmyk,  // CMYK with Adobe's marker, inverted
    AdobeYcck,  // YCCK with Adobe's marker, inverted
    HeaderOnly, // the first 200 bytes of the whole JPEG: no picture at all
};

// A CMYK JPEG with no Adobe marker: each ink is stored as it is (C is the
// complement of red, and so on, K 0), as print tools other than Adobe's
// write them. Browsers take every CMYK JPEG for Adobe's inverted form.
inline std::string PlainCmykJpeg(const std::vector<std::uint8_t>& bgr, int width, int height) {
    return CompressJpegRows(
        width, height, 4, JCS_CMYK,
        [](jpeg_compress_struct& compressor) {
            jpeg_set_quality(&compressor, 95, TRUE);
            compressor.write_Adobe_marker = FALSE;
        },
        [&](int y, JSAMPLE* row) {
            const std::uint8_t* from = bgr.data() + std::size_t(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                row[x * 4] = static_cast<JSAMPLE>(255 - from[x * 3 + 2]);
                row[x * 4 + 1] = static_cast<JSAMPLE>(255 - from[x * 3 + 1]);
                row[x * 4 + 2] = static_cast<JSAMPLE>(255 - from[x * 3]);
                row[x * 4 + 3] = 0;
            }
        });
}

inline std::string ShownKindJpeg(ShownKind kind, int width, int height) {
    const std::vector<std::uint8_t> bgr = TestPictureBgr(width, height);
    switch (kind) {
    case ShownKind::PlainCmyk:
        return PlainCmykJpeg(bgr, width, height);
    case ShownKind::AdobeCmyk:
        return EncodeTestJpeg(bgr, width, height, JpegForm::Cmyk);
    case ShownKind::AdobeYcck:
        return EncodeTestJpeg(bgr, width, height, JpegForm::Ycck);
    default:
        break;
    }
    std::string jpeg = EncodeTestJpeg(bgr, width, height, JpegForm::Baseline);
    if (kind == ShownKind::CutShort)
        jpeg.resize(jpeg.size() * 2 / 3);
    else if (kind == ShownKind::HeaderOnly)
        jpeg.resize(200);
    return jpeg;
}

// The JPEG with an EXIF segment saying `orientation` right after its start.
inline std::string WithOrientation(const std::string& jpeg, std::uint16_t orientation) {
    QXExifFileBuilder exif(false);
    exif.ifd0 = {QXExifFileBuilder::Short(0x0112, orientation)};
    return exif.Into(jpeg);
}

// The colour (blue-green-red) at the middle of each quarter of a picture.
inline std::vector<cv::Vec3b> QuarterColours(const cv::Mat& picture) {
    std::vector<cv::Vec3b> colours;
    for (int q = 0; q < 4; ++q)
        colours.push_back(picture.at<cv::Vec3b>((q / 2) * picture.rows / 2 + picture.rows / 4,
                                                (q % 2) * picture.cols / 2 + picture.cols / 4));
    return colours;
}

// Expects the quarters' colours within 8 of each other in every channel.
inline void ExpectColoursNear(const std::vector<cv::Vec3b>& seen, const std::vector<cv::Vec3b>& wanted) {
    ASSERT_EQ(seen.size(), wanted.size());
    for (std::size_t q = 0; q < seen.size(); ++q)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(seen[q][c], wanted[q][c], 8) << "quarter " << q << " channel " << c;
}

// The program's own decode of `path` (upright, as the slideshow shows it),
// turned back by `orientation` as the page turns it: what a shown picture
// of the file must look like, at its size.
inline cv::Mat OwnDecodeAsStored(const std::string& path, unsigned orientation, const cv::Size& size) {
    std::shared_ptr<LQXCVImage> upright;
    EXPECT_TRUE(LoadImageFile(LQXPath(ToWide(path)), upright, false)) << path;
    if (!upright)
        return {};
    cv::Mat stored = upright->m_image;
    const unsigned back = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
    EXPECT_TRUE(ApplyExifOrientation(upright->m_image, stored, back));
    cv::Mat sized;
    cv::resize(stored, sized, size, 0, 0, cv::INTER_AREA);
    return sized;
}

// Expects the picture file at `shown` to be a JPEG of `size` whose
// quarters have the colours of the program's own decode of `source`.
inline void ExpectShownPictureOf(const std::string& shown, const std::string& source, unsigned orientation,
                                 const cv::Size& size) {
    const cv::Mat picture = cv::imread(shown, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    ASSERT_FALSE(picture.empty()) << shown;
    EXPECT_EQ(picture.size(), size);
    const cv::Mat reference = OwnDecodeAsStored(source, orientation, picture.size());
    ASSERT_FALSE(reference.empty());
    ExpectColoursNear(QuarterColours(picture), QuarterColours(reference));
}

} // namespace albumtesting
