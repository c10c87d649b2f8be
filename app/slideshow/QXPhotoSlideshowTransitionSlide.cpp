/*
 * Composes the frames of a push to the left. StartTransition sets up a tween that moves
 * m_position, and each TransitionFrame advances it and turns the position into a number of columns
 * to take from the incoming image. At either end of the movement a source image is handed out
 * itself, without a copy.
 */
#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"

#include <cstring>

namespace {

// Keep equal to the 0.7 s of the tween in StartTransition; GetDisplayTime passes the same number
// on.
constexpr std::int32_t kSlideMs = 700;

} // namespace

QXPhotoSlideshowTransitionSlide::QXPhotoSlideshowTransitionSlide()
    : QXPhotoSlideshowTransitionBase(L"Slide", L"string.QXPhotoSlideshowTransitionSlide.000000") {}

QXResult QXPhotoSlideshowTransitionSlide::GetDisplayTime(std::int32_t& milliseconds) {
    return DisplayTimeFor(kSlideMs, milliseconds);
}

QXResult QXPhotoSlideshowTransitionSlide::StartTransition(std::int32_t& durationMs) {
    m_position = 0.0f;
    m_tweener = std::make_unique<CQmTweener>();
    // The target lies past 1, so the incoming picture already fills the frame before the tween
    // ends.
    m_tweener->AddTween(CQmTweener::Quartic(), CQmTweener::EASE_OUT, 0.7f, &m_position, 1.2f);
    durationMs = kSlideMs;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowTransitionSlide::TransitionFrame(std::uint32_t stepMs,
                                                          const std::shared_ptr<LQXCVImage>& outgoing,
                                                          const std::shared_ptr<LQXCVImage>& incoming,
                                                          std::shared_ptr<LQXCVImage>& out) {
    // Advanced before the images are checked, so a missing image does not hold up the movement.
    if (m_tweener)
        m_tweener->Advance(static_cast<float>(stepMs) * 0.001f);
    if (!outgoing || !incoming)
        return QXResult::InvalidArgument;
    const cv::Mat& from = outgoing->m_image;
    const cv::Mat& to = incoming->m_image;
    const int width = from.cols;
    const int height = from.rows;
    // Rounded down: a width of 200 at position 0.333 gives 66 columns.
    const int cut = from.empty() ? 0 : static_cast<int>(static_cast<float>(width) * m_position);
    if (cut <= 0) {
        out = outgoing;
        return QXResult::Ok;
    }
    if (cut >= width) {
        out = incoming;
        return QXResult::Ok;
    }
    // The two parts are joined row by row; the incoming picture must cover
    // the rows and columns taken from it.
    if (from.type() != CV_8UC4 || to.type() != CV_8UC4 || to.rows < height || to.cols < cut)
        return QXResult::InvalidArgument;
    try {
        cv::Mat frame(height, width, CV_8UC4);
        // Bytes at 4 per pixel: width 200 and cut 66 give 536 kept and 264 entering, together one
        // row of 800.
        const std::size_t keep = static_cast<std::size_t>(width - cut) * 4;
        const std::size_t enter = static_cast<std::size_t>(cut) * 4;
        for (int row = 0; row < height; ++row) {
            std::uint8_t* d = frame.ptr<std::uint8_t>(row);
            std::memcpy(d, from.ptr<std::uint8_t>(row) + enter, keep);
            std::memcpy(d + keep, to.ptr<std::uint8_t>(row), enter);
        }
        out = std::make_shared<LQXCVImage>(frame);
    } catch (const std::exception&) {
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
