#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace {

using Image = std::shared_ptr<LQXCVImage>;

Image Solid(int width, int height, cv::Scalar rgba) {
    return std::make_shared<LQXCVImage>(cv::Mat(height, width, CV_8UC4, rgba));
}

// Column x holds (x, 255 − x, tag, 255 − tag) in every row, so a column of a
// frame tells which image and column it came from.
Image Columns(int width, int height, int tag) {
    cv::Mat image(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec4b>(y, x) = cv::Vec4b(x & 0xFF, (255 - x) & 0xFF, tag, 255 - tag);
    return std::make_shared<LQXCVImage>(image);
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST(DissolveTransition, BlendsWithAShiftByEightAndKeepsTheOutgoingAlpha) {
    struct Case {
        cv::Scalar outgoing, incoming;
        int alpha;
        cv::Vec4b expected;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, {255, 255, 255, 255}, 128, {254, 254, 254, 255}}, // white over white is 254
        {{0, 0, 0, 77}, {255, 255, 255, 200}, 128, {127, 127, 127, 77}},
        {{200, 100, 0, 10}, {0, 50, 255, 20}, 1, {198, 99, 0, 10}},
        {{200, 100, 0, 10}, {0, 50, 255, 20}, 254, {0, 50, 253, 10}},
    };
    for (const Case& c : cases) {
        // 7 × 3 pixels: 84 bytes, more than one pass of the wide loop plus a
        // tail; and the same as views into larger images, whose rows are not
        // continuous and go through one by one.
        cv::Mat frame;
        BlendDissolveFrame(Solid(7, 3, c.outgoing)->m_image, Solid(7, 3, c.incoming)->m_image, c.alpha,
                           frame);
        cv::Mat rowByRow;
        BlendDissolveFrame(Solid(9, 3, c.outgoing)->m_image(cv::Rect(1, 0, 7, 3)),
                           Solid(9, 3, c.incoming)->m_image(cv::Rect(2, 0, 7, 3)), c.alpha, rowByRow);
        for (const cv::Mat* result : {&frame, &rowByRow})
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x)
                    ASSERT_EQ(result->at<cv::Vec4b>(y, x), c.expected)
                        << "alpha " << c.alpha << " at " << x << "," << y;
    }
}

TEST(DissolveTransition, AFrameLargerThanTheCachesBlendsTheSame) {
    // 2048 × 2048 pixels (16 MiB) take the path that writes past the caches.
    cv::Mat outgoing(2048, 2048, CV_8UC4);
    cv::Mat incoming(2048, 2048, CV_8UC4);
    cv::randu(outgoing, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::randu(incoming, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::Mat frame;
    BlendDissolveFrame(outgoing, incoming, 77, frame);
    const std::size_t bytes = outgoing.total() * 4;
    for (std::size_t k = 0; k < bytes; ++k) {
        const unsigned o = outgoing.data[k];
        const unsigned i = incoming.data[k];
        const unsigned expected = k % 4 == 3 ? o : (o * (255 - 77) + i * 77) >> 8;
        ASSERT_EQ(frame.data[k], expected) << "byte " << k;
    }
}

TEST(DissolveTransition, ComposesOnlyIntoAnEmptyMailboxAndEndsOnTheIncomingImage) {
    QXPhotoSlideshowTransitionDissolve dissolve;
    std::int32_t duration = 0;
    ASSERT_EQ(dissolve.StartTransition(duration), QXResult::Ok);
    EXPECT_EQ(duration, 2000);
    const Image from = Solid(4, 2, {0, 0, 0, 255});
    const Image to = Solid(4, 2, {200, 200, 200, 255});
    Image out;
    ASSERT_EQ(dissolve.TransitionFrame(0, from, to, out), QXResult::Ok);
    ASSERT_TRUE(out); // alpha 0: a copy of the outgoing image
    EXPECT_TRUE(SamePixels(out->m_image, from->m_image));
    EXPECT_NE(out->m_image.data, from->m_image.data);

    // A frame still waiting is kept, while the fade goes on.
    const Image waiting = out;
    ASSERT_EQ(dissolve.TransitionFrame(1000, from, to, out), QXResult::Ok);
    EXPECT_EQ(out, waiting);
    EXPECT_NEAR(dissolve.Alpha(), 127.5f, 0.01f);

    out.reset();
    ASSERT_EQ(dissolve.TransitionFrame(16, from, to, out), QXResult::Ok);
    ASSERT_TRUE(out);
    EXPECT_GT(out->m_image.at<cv::Vec4b>(0, 0)[0], 90);
    EXPECT_LT(out->m_image.at<cv::Vec4b>(0, 0)[0], 110);

    out.reset();
    ASSERT_EQ(dissolve.TransitionFrame(1500, from, to, out), QXResult::Ok);
    EXPECT_TRUE(SamePixels(out->m_image, to->m_image));

    // A second run starts from the beginning.
    ASSERT_EQ(dissolve.StartTransition(duration), QXResult::Ok);
    EXPECT_EQ(dissolve.Alpha(), 0.0f);
}

TEST(SlideTransition, JoinsTheOutgoingTailToTheIncomingHead) {
    QXPhotoSlideshowTransitionSlide slide;
    std::int32_t duration = 0;
    ASSERT_EQ(slide.StartTransition(duration), QXResult::Ok);
    EXPECT_EQ(duration, 700);
    const Image from = Columns(200, 3, 1);
    const Image to = Columns(200, 3, 2);
    struct Case {
        float position;
        int cut; // columns of the incoming image shown
    };
    for (const Case c :
         {Case{0.0f, 0}, Case{0.5f, 100}, Case{0.333f, 66}, Case{1.0f, 200}, Case{1.2f, 200}}) {
        slide.SetPosition(c.position);
        Image out = Solid(1, 1, {9, 9, 9, 9}); // a waiting frame is replaced
        ASSERT_EQ(slide.TransitionFrame(0, from, to, out), QXResult::Ok);
        ASSERT_TRUE(out);
        if (c.cut == 0) {
            EXPECT_EQ(out->m_image.data, from->m_image.data) << "shares the outgoing pixels";
            continue;
        }
        if (c.cut == 200) {
            EXPECT_EQ(out->m_image.data, to->m_image.data) << "shares the incoming pixels";
            continue;
        }
        ASSERT_EQ(out->m_image.size(), from->m_image.size());
        for (int x = 0; x < 200; ++x) {
            const bool incoming = x >= 200 - c.cut;
            const int column = incoming ? x - (200 - c.cut) : x + c.cut;
            const cv::Vec4b expected = (incoming ? to : from)->m_image.at<cv::Vec4b>(2, column);
            ASSERT_EQ(out->m_image.at<cv::Vec4b>(2, x), expected)
                << "position " << c.position << " column " << x;
        }
    }
}

TEST(SlideTransition, ImagesOfDifferentSizesGiveNoFrame) {
    QXPhotoSlideshowTransitionSlide slide;
    slide.SetPosition(0.5f);
    Image out;
    EXPECT_EQ(slide.TransitionFrame(0, Columns(100, 10, 1), Columns(30, 10, 2), out),
              QXResult::InvalidArgument);
    EXPECT_EQ(slide.TransitionFrame(0, Columns(100, 10, 1), Columns(100, 4, 2), out),
              QXResult::InvalidArgument);
    EXPECT_FALSE(out);
}

TEST(MosaicTransition, BlocksTheOutgoingThenTheIncomingImageAndStops) {
    QXPhotoSlideshowTransitionMosaic mosaic;
    std::int32_t duration = 0;
    ASSERT_EQ(mosaic.StartTransition(duration), QXResult::Ok);
    EXPECT_EQ(duration, 300);
    EXPECT_EQ(mosaic.Scale(), 0.1f);
    const Image from = Columns(200, 40, 1);
    const Image to = Columns(200, 40, 2);

    // At the start (scale 0.1) a plain copy of the outgoing image.
    Image out;
    ASSERT_EQ(mosaic.TransitionFrame(0, from, to, out), QXResult::Ok);
    EXPECT_TRUE(SamePixels(out->m_image, from->m_image));

    // Through the first half, coarse blocks of the outgoing image.
    out.reset();
    ASSERT_EQ(mosaic.TransitionFrame(100, from, to, out), QXResult::Ok);
    EXPECT_LT(mosaic.Scale(), 0.0995f);
    EXPECT_EQ(out->m_image.at<cv::Vec4b>(0, 0)[2], 1);
    EXPECT_FALSE(SamePixels(out->m_image, from->m_image));

    // At 0.05 (set on a transition with no run going, so no tween moves it)
    // a row of 200 pixels shows 10 blocks of about 20.
    QXPhotoSlideshowTransitionMosaic still;
    still.SetScale(0.05f);
    out.reset();
    ASSERT_EQ(still.TransitionFrame(0, from, to, out), QXResult::Ok);
    std::vector<int> runs{1};
    for (int x = 1; x < 200; ++x) {
        if (out->m_image.at<cv::Vec4b>(5, x) == out->m_image.at<cv::Vec4b>(5, x - 1))
            ++runs.back();
        else
            runs.push_back(1);
    }
    ASSERT_EQ(runs.size(), 10u);
    for (int run : runs)
        EXPECT_NEAR(run, 20, 1);

    // The first tween ends: the second half shows the incoming image.
    out.reset();
    ASSERT_EQ(mosaic.TransitionFrame(60, from, to, out), QXResult::Ok);
    EXPECT_EQ(mosaic.Finished(), 1);
    out.reset();
    ASSERT_EQ(mosaic.TransitionFrame(50, from, to, out), QXResult::Ok);
    EXPECT_EQ(out->m_image.at<cv::Vec4b>(0, 0)[2], 2);

    // A waiting frame is kept.
    const Image waiting = out;
    ASSERT_EQ(mosaic.TransitionFrame(10, from, to, out), QXResult::Ok);
    EXPECT_EQ(out, waiting);

    // The end: sharp again, then nothing more is composed.
    out.reset();
    ASSERT_EQ(mosaic.TransitionFrame(200, from, to, out), QXResult::Ok);
    EXPECT_EQ(mosaic.Finished(), 2);
    EXPECT_FALSE(out);
}

TEST(MosaicTransition, TinyCanvasesGiveOneBlockInsteadOfFailing) {
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(19, 5), cv::Size(3, 200)}) {
        QXPhotoSlideshowTransitionMosaic mosaic;
        mosaic.SetScale(0.05f);
        Image out;
        ASSERT_EQ(mosaic.TransitionFrame(0, Columns(size.width, size.height, 1),
                                         Columns(size.width, size.height, 2), out),
                  QXResult::Ok)
            << size;
        ASSERT_TRUE(out);
        EXPECT_EQ(out->m_image.size(), size);
    }
}

TEST(MosaicTransition, AnImageTheLibraryRefusesGivesNoFrame) {
    QXPhotoSlideshowTransitionMosaic mosaic;
    mosaic.SetScale(0.05f);
    // A picture of three dimensions: the library's resize takes only two.
    const int sizes[] = {4, 40, 40};
    cv::Mat cube(3, sizes, CV_8UC4, cv::Scalar::all(1));
    auto odd = std::make_shared<LQXCVImage>(cube);
    Image out;
    QXResult result = QXResult::Ok;
    EXPECT_NO_THROW(result = mosaic.TransitionFrame(0, odd, odd, out));
    EXPECT_EQ(result, QXResult::Failed);
    EXPECT_FALSE(out); // no frame, and nothing half made
    // The next frame of pictures the library takes is composed as ever.
    ASSERT_EQ(mosaic.TransitionFrame(0, Columns(40, 40, 1), Columns(40, 40, 2), out), QXResult::Ok);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->m_image.size(), cv::Size(40, 40));
}

TEST(NormalTransition, HasNoAnimationAndNeverWritesAFrame) {
    QXPhotoSlideshowTransitionNormal normal;
    std::int32_t duration = -1;
    ASSERT_EQ(normal.StartTransition(duration), QXResult::Ok);
    EXPECT_EQ(duration, 0);
    Image out;
    ASSERT_EQ(normal.TransitionFrame(16, Columns(4, 4, 1), Columns(4, 4, 2), out), QXResult::Ok);
    EXPECT_FALSE(out);
}

TEST(TransitionStillFrame, OneCopyAfterEachDisplayTime) {
    QXPhotoSlideshowTransitionSlide slide;
    const Image image = Columns(8, 2, 3);
    Image out;
    ASSERT_EQ(slide.ShowFrame(16, image, out), QXResult::Ok);
    EXPECT_FALSE(out) << "not armed yet";
    std::int32_t display = 0;
    ASSERT_EQ(slide.GetDisplayTime(display), QXResult::Ok);
    ASSERT_EQ(slide.ShowFrame(16, image, out), QXResult::Ok);
    ASSERT_TRUE(out);
    EXPECT_TRUE(SamePixels(out->m_image, image->m_image));
    EXPECT_NE(out->m_image.data, image->m_image.data);
    const Image first = out;
    out.reset();
    ASSERT_EQ(slide.ShowFrame(16, image, out), QXResult::Ok);
    EXPECT_FALSE(out);
}

} // namespace
