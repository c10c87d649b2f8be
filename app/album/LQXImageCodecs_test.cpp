#include "app/album/LQXImageCodecs.h"

#include "framework/core/testing/QXTestFolder.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

namespace {

cv::Mat Gradient() {
    cv::Mat picture(24, 32, CV_8UC3);
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            picture.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>(x * 8), static_cast<uchar>(y * 10), 90);
    return picture;
}

double Difference(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() ? cv::norm(a, b, cv::NORM_INF) : 1e9;
}

} // namespace

// The readers and writers loaded on first use are OpenCV's own: what one
// writes, the other reads, as the linked functions would, for each kind the
// program writes; kinds without a writer say so.
TEST(LQXImageCodecs, WriteReadAndEncodeAsOpenCVDoes) {
    ASSERT_TRUE(lqx::ImageCodecsLoaded());
    QXTestFolder folder;
    const cv::Mat picture = Gradient();
    struct Case {
        const char* name;
        double tolerance; // JPEG is lossy
    };
    for (const Case& c : {Case{"a.png", 0}, Case{"a.bmp", 0}, Case{"a.jpg", 24}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.name).GetPath().native();
        EXPECT_TRUE(lqx::HaveImageWriter(path));
        ASSERT_TRUE(lqx::WriteImageFile(path, picture));
        EXPECT_LE(Difference(lqx::ReadImageFile(path, cv::IMREAD_COLOR), picture), c.tolerance);
        EXPECT_LE(Difference(cv::imread(path, cv::IMREAD_COLOR), lqx::ReadImageFile(path, cv::IMREAD_COLOR)),
                  0);
        // The decoder's own reduction.
        EXPECT_EQ(lqx::ReadImageFile(path, cv::IMREAD_REDUCED_COLOR_2).size(), cv::Size(16, 12));
    }
    EXPECT_FALSE(lqx::HaveImageWriter(folder.Path("a.gif").GetPath().native()));
    EXPECT_TRUE(lqx::ReadImageFile(folder.Path("missing.png").GetPath().native(), cv::IMREAD_COLOR).empty());

    std::vector<uchar> png;
    ASSERT_TRUE(lqx::EncodeImage(".png", picture, png));
    EXPECT_EQ(Difference(cv::imdecode(png, cv::IMREAD_COLOR), picture), 0);
    // An extension without a writer throws, as OpenCV's own call does.
    EXPECT_THROW((void)lqx::EncodeImage(".nothing", picture, png), cv::Exception);
}
