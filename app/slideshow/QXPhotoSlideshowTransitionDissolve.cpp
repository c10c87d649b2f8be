#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace {

constexpr std::int32_t kDissolveMs = 2000;

bool SameLayout(const cv::Mat& a, const cv::Mat& b) {
    return !a.empty() && a.type() == CV_8UC4 && b.type() == CV_8UC4 && a.size() == b.size();
}

// One row of bytes. The alpha channel takes weights 256 and 0, which copy the
// outgoing byte exactly, so every byte follows one formula in 16 bits and the
// loop vectorises.
void BlendRow(const std::uint8_t* o, const std::uint8_t* in, std::uint8_t* d, int bytes, int alpha) {
    const auto a = static_cast<std::uint16_t>(alpha);
    const auto na = static_cast<std::uint16_t>(255 - alpha);
    constexpr int kLanes = 16;
    std::uint16_t wo[kLanes];
    std::uint16_t wi[kLanes];
    for (int j = 0; j < kLanes; ++j) {
        const bool isAlpha = j % 4 == 3;
        wo[j] = isAlpha ? 256 : na;
        wi[j] = isAlpha ? 0 : a;
    }
    int k = 0;
    for (; k + kLanes <= bytes; k += kLanes)
        for (int j = 0; j < kLanes; ++j)
            d[k + j] = static_cast<std::uint8_t>((o[k + j] * wo[j] + in[k + j] * wi[j]) >> 8);
    for (; k < bytes; ++k)
        d[k] = static_cast<std::uint8_t>((o[k] * wo[k % 4] + in[k] * wi[k % 4]) >> 8);
}

} // namespace

void BlendDissolveFrame(const cv::Mat& outgoing, const cv::Mat& incoming, int alpha, cv::Mat& frame) {
    frame.create(outgoing.size(), CV_8UC4);
    const int bytes = outgoing.cols * 4;
    for (int row = 0; row < outgoing.rows; ++row)
        BlendRow(outgoing.ptr<std::uint8_t>(row), incoming.ptr<std::uint8_t>(row),
                 frame.ptr<std::uint8_t>(row), bytes, alpha);
}

QXPhotoSlideshowTransitionDissolve::QXPhotoSlideshowTransitionDissolve()
    : QXPhotoSlideshowTransitionBase(L"Dissolve", L"string.QXPhotoSlideshowTransitionDissolve.000000") {}

QXResult QXPhotoSlideshowTransitionDissolve::GetDisplayTime(std::int32_t& milliseconds) {
    return DisplayTimeFor(kDissolveMs, milliseconds);
}

QXResult QXPhotoSlideshowTransitionDissolve::StartTransition(std::int32_t& durationMs) {
    m_alpha = 0.0f;
    m_tweener = std::make_unique<CQmTweener>();
    m_tweener->AddTween(CQmTweener::Quintic(), CQmTweener::EASE_INOUT, 2.0f, &m_alpha, 255.0f);
    durationMs = kDissolveMs;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowTransitionDissolve::TransitionFrame(std::uint32_t stepMs,
                                                             const std::shared_ptr<LQXCVImage>& outgoing,
                                                             const std::shared_ptr<LQXCVImage>& incoming,
                                                             std::shared_ptr<LQXCVImage>& out) {
    if (m_tweener)
        m_tweener->Advance(static_cast<float>(stepMs) * 0.001f);
    if (out)
        return QXResult::Ok; // the last frame still waits to be drawn
    if (!outgoing || !incoming || !SameLayout(outgoing->m_image, incoming->m_image))
        return QXResult::InvalidArgument;
    const int a = static_cast<int>(m_alpha);
    try {
        if (a >= 255) {
            out = std::make_shared<LQXCVImage>(incoming->m_image.clone());
        } else if (a <= 0) {
            out = std::make_shared<LQXCVImage>(outgoing->m_image.clone());
        } else {
            cv::Mat frame;
            BlendDissolveFrame(outgoing->m_image, incoming->m_image, a, frame);
            out = std::make_shared<LQXCVImage>(frame);
        }
    } catch (const std::exception&) {
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
