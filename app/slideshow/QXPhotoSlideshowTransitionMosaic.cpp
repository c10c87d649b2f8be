/*
 * Breaks the outgoing picture into growing blocks, then brings in the incoming one as they shrink.
 * One scale runs from 0.1 to 0.05 and back in two tweens; the end of the first starts the second
 * and switches the picture. StartTransition resets the scale and the counter, so it comes before
 * the frames of each run.
 */
#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// Both tweens together, 2 × 0.15 s; the three lengths have to change together.
constexpr std::int32_t kMosaicMs = 300;

} // namespace

QXPhotoSlideshowTransitionMosaic::QXPhotoSlideshowTransitionMosaic()
    : QXPhotoSlideshowTransitionBase(L"Mosaic", L"string.QXPhotoSlideshowTransitionMosaic.000000") {}

QXResult QXPhotoSlideshowTransitionMosaic::GetDisplayTime(std::int32_t& milliseconds) {
    return DisplayTimeFor(kMosaicMs, milliseconds);
}

QXResult QXPhotoSlideshowTransitionMosaic::StartTransition(std::int32_t& durationMs) {
    m_scale = 0.1f;
    m_finished = 0;
    m_tweener = std::make_unique<CQmTweener>();
    m_tweener->AddTween(CQmTweener::Cubic(), CQmTweener::EASE_IN, 0.15f, &m_scale, 0.05f);
    m_tweener->AddListener(this);
    durationMs = kMosaicMs;
    return QXResult::Ok;
}

// The first call adds the return tween; the second only raises the count to 2, after which
// TransitionFrame makes no more frames.
void QXPhotoSlideshowTransitionMosaic::OnTweenFinished(CQmTweener::CTweenItem*) {
    if (m_finished == 0 && m_tweener) {
        m_scale = 0.05f;
        m_tweener->AddTween(CQmTweener::Cubic(), CQmTweener::EASE_OUT, 0.15f, &m_scale, 0.1f);
    }
    ++m_finished;
}

QXResult QXPhotoSlideshowTransitionMosaic::TransitionFrame(std::uint32_t stepMs,
                                                           const std::shared_ptr<LQXCVImage>& outgoing,
                                                           const std::shared_ptr<LQXCVImage>& incoming,
                                                           std::shared_ptr<LQXCVImage>& out) {
    // Time moves on before the early returns, so a frame still waiting to be drawn does not delay
    // the transition.
    if (m_tweener)
        m_tweener->Advance(static_cast<float>(stepMs) * 0.001f);
    if (out)
        return QXResult::Ok; // the last frame still waits to be drawn
    if (m_finished >= 2)
        return QXResult::Ok;
    const std::shared_ptr<LQXCVImage>& source = m_finished == 0 ? outgoing : incoming;
    if (!source || source->m_image.empty())
        return QXResult::InvalidArgument;
    const cv::Mat& image = source->m_image;
    try {
        // Close to 0.1 the picture goes out whole, without blocks.
        if (m_scale >= 0.0995f) {
            out = std::make_shared<LQXCVImage>(image.clone());
            return QXResult::Ok;
        }
        // A canvas under 20 pixels would shrink to nothing; one block is the
        // least there is.
        const int smallWidth = std::max(1, static_cast<int>(static_cast<float>(image.cols) * m_scale));
        const int smallHeight = std::max(1, static_cast<int>(static_cast<float>(image.rows) * m_scale));
        cv::Mat small;
        // Nearest-neighbour both ways gives flat blocks: at scale 0.05 a 1920 × 1080 picture
        // shrinks to 96 × 54 and returns as squares of 20 pixels.
        cv::resize(image, small, cv::Size(smallWidth, smallHeight), 0, 0, cv::INTER_NEAREST);
        cv::Mat big;
        cv::resize(small, big, image.size(), 0, 0, cv::INTER_NEAREST);
        out = std::make_shared<LQXCVImage>(big);
    } catch (const std::exception&) {
        // The image library refused (cv::Exception derives from std::exception):
        // no frame this time.
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
