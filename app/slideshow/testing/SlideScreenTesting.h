// What the picture-road tests share about slides: a 1920 x 1080 screen whose
// fallback picture is a 48 x 48 magenta square written into the test's
// folder, where that square lands, and the box a slide's picture covers.
#pragma once

#include "app/slideshow/QXSlideImage.h"
#include "framework/core/testing/QXTestFolder.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace slidetesting {

// The fallback picture centred on a 1920 x 1080 slide.
inline const cv::Rect kFallbackBox(936, 516, 48, 48);

// A screen whose fallback picture is written into `folder`; empty when it
// could not be written.
inline bool ScreenWithFallback(QXTestFolder& folder, QXSlideScreen& screen) {
    screen.fallbackPicture = folder.Path("fallback.png");
    return cv::imwrite(screen.fallbackPicture.GetPath().native(),
                       cv::Mat(48, 48, CV_8UC3, cv::Scalar(255, 0, 255)));
}

// Prepares the 1920 x 1080 slide of the picture file `source`, unfiltered.
inline bool PrepareSlideOfFile(const LQXPath& source, const QXSlideScreen& screen,
                               std::shared_ptr<LQXCVImage>& image) {
    QXSlideImageFiles slide;
    slide.contentPath = source.GetPath().wstring();
    return PrepareSlideImage(slide, nullptr, 1920, 1080, screen, image);
}

// The box of non-black pixels of a slide.
inline cv::Rect PlacedBox(const cv::Mat& slide) {
    cv::Mat grey;
    cv::cvtColor(slide, grey, cv::COLOR_RGBA2GRAY);
    return cv::boundingRect(grey);
}

} // namespace slidetesting
