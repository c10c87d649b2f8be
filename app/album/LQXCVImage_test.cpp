/*
 * Checks that wrapping a matrix copies no pixels: both headers give one data pointer, and later
 * writes show through.
 */
#include "app/album/LQXCVImage.h"

#include <memory>

#include <gtest/gtest.h>

TEST(LQXCVImage, SharesThePixelsOfTheMatrixItIsMadeFrom) {
    cv::Mat pixels(2, 3, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    auto image = std::make_shared<LQXCVImage>(pixels);
    EXPECT_EQ(image->m_image.data, pixels.data);
    pixels.at<cv::Vec4b>(0, 0)[0] = 200;
    EXPECT_EQ(image->m_image.at<cv::Vec4b>(0, 0)[0], 200);
}
