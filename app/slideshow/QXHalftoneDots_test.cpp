#include "app/slideshow/QXHalftoneDots.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Stamped dots must equal cv::circle's byte for byte, wherever they fall
// and whatever lies beneath: overlapping dots of every stamped radius (and
// larger ones, which are drawn) over noise, in the middle and at every edge.
TEST(QXHalftoneDots, DotsEqualTheLibrarysCirclesByteForByte) {
    cv::Mat background(64, 80, CV_8U);
    cv::RNG rng(11);
    rng.fill(background, cv::RNG::UNIFORM, 0, 256);
    cv::Mat ours = background.clone(), library = background.clone();
    for (int radius : {1, 2, 3, 4, 9, 10, 12}) // 9 is the largest stamped radius
        for (const cv::Point& centre :
             {cv::Point(40, 32), cv::Point(43, 29), cv::Point(0, 0), cv::Point(79, 63),
              cv::Point(radius + 4, radius + 4), cv::Point(80 - radius - 4, 10),
              cv::Point(80 - radius - 5, 64 - radius - 5), cv::Point(2, 50)})
            for (int value : {0, 1, 128, 254, 255}) {
                const int shifted = (value + radius * 37) % 256;
                qxfilter::DrawHalftoneDot(ours, centre.x, centre.y, radius, shifted);
                cv::circle(library, centre, radius, cv::Scalar(shifted), cv::FILLED, cv::LINE_AA);
                ASSERT_EQ(cv::norm(ours, library, cv::NORM_INF), 0)
                    << "radius " << radius << " at " << centre << " value " << shifted;
            }
}

// Frame threads of two slideshows may meet a radius first at the same time:
// it is learnt once and every thread gets the library's dots.
TEST(QXHalftoneDots, ThreadsMeetingANewRadiusTogetherAllGetTheSameDots) {
    cv::Mat background(40, 40, CV_8U);
    cv::RNG rng(5);
    rng.fill(background, cv::RNG::UNIFORM, 0, 256);
    cv::Mat expected = background.clone();
    for (int radius : {5, 6})
        cv::circle(expected, cv::Point(20, 19), radius, cv::Scalar(200 - radius), cv::FILLED, cv::LINE_AA);
    std::vector<cv::Mat> planes(4);
    std::vector<std::thread> threads;
    for (cv::Mat& plane : planes)
        threads.emplace_back([&background, &plane] {
            plane = background.clone();
            for (int radius : {5, 6})
                qxfilter::DrawHalftoneDot(plane, 20, 19, radius, 200 - radius);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const cv::Mat& plane : planes)
        EXPECT_EQ(cv::norm(plane, expected, cv::NORM_INF), 0);
}

// Warming learns every radius the screen's cells can give (0.8 of the cell,
// at most the largest stamped radius); the dots stay the library's.
TEST(QXHalftoneDots, WarmingLearnsTheRadiiOfTheScreensCells) {
    for (const auto& [dpi, largest] : {std::pair{96.0f, 4}, {120.0f, 6}, {192.0f, 9}, {480.0f, 9}})
        EXPECT_EQ(qxfilter::WarmHalftoneDots(dpi), largest) << dpi;
    cv::Mat ours(30, 30, CV_8U, cv::Scalar(17)), library = ours.clone();
    qxfilter::DrawHalftoneDot(ours, 15, 15, 4, 99);
    cv::circle(library, cv::Point(15, 15), 4, cv::Scalar(99), cv::FILLED, cv::LINE_AA);
    EXPECT_EQ(cv::norm(ours, library, cv::NORM_INF), 0);
}
