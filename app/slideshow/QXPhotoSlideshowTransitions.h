#pragma once

#include "app/slideshow/CQmTweener.h"
#include "app/slideshow/IQXPhotoSlideshowTransition.h"

#include <opencv2/core/mat.hpp>

#include <memory>

// The four transitions, in their registration order. Each run starts with a
// fresh tweener. A frame that cannot be composed (images of different sizes
// or layouts, the image library refusing) leaves `out` alone: no frame rather
// than a crash of the frame thread.

// A cut: the slide stands the whole interval.
class QXPhotoSlideshowTransitionNormal final : public QXPhotoSlideshowTransitionBase {
public:
    QXPhotoSlideshowTransitionNormal();
    QXResult GetDisplayTime(std::int32_t& milliseconds) override;
    QXResult StartTransition(std::int32_t& durationMs) override;
    QXResult TransitionFrame(std::uint32_t, const std::shared_ptr<LQXCVImage>&,
                             const std::shared_ptr<LQXCVImage>&, std::shared_ptr<LQXCVImage>&) override {
        return QXResult::Ok;
    }
};

// A two-second cross-fade: alpha 0 → 255, quintic in-out.
class QXPhotoSlideshowTransitionDissolve final : public QXPhotoSlideshowTransitionBase {
public:
    QXPhotoSlideshowTransitionDissolve();
    QXResult GetDisplayTime(std::int32_t& milliseconds) override;
    QXResult StartTransition(std::int32_t& durationMs) override;
    // Composes only into an empty mailbox.
    QXResult TransitionFrame(std::uint32_t stepMs, const std::shared_ptr<LQXCVImage>& outgoing,
                             const std::shared_ptr<LQXCVImage>& incoming,
                             std::shared_ptr<LQXCVImage>& out) override;

    float Alpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }

private:
    std::unique_ptr<CQmTweener> m_tweener;
    float m_alpha = 0.0f;
};

// The new picture pushes the old one out to the left: position 0 → 1.2 of the
// width, quartic out, 0.7 s.
class QXPhotoSlideshowTransitionSlide final : public QXPhotoSlideshowTransitionBase {
public:
    QXPhotoSlideshowTransitionSlide();
    QXResult GetDisplayTime(std::int32_t& milliseconds) override;
    QXResult StartTransition(std::int32_t& durationMs) override;
    // Composes on every call, replacing a waiting frame.
    QXResult TransitionFrame(std::uint32_t stepMs, const std::shared_ptr<LQXCVImage>& outgoing,
                             const std::shared_ptr<LQXCVImage>& incoming,
                             std::shared_ptr<LQXCVImage>& out) override;

    float Position() const { return m_position; }
    void SetPosition(float position) { m_position = position; }

private:
    std::unique_ptr<CQmTweener> m_tweener;
    float m_position = 0.0f;
};

// The old picture breaks into blocks (scale 0.1 → 0.05, cubic in, 0.15 s),
// then the new one sharpens out of blocks (0.05 → 0.1, cubic out, 0.15 s).
class QXPhotoSlideshowTransitionMosaic final : public QXPhotoSlideshowTransitionBase,
                                               public CQmTweener::IListener {
public:
    QXPhotoSlideshowTransitionMosaic();
    QXResult GetDisplayTime(std::int32_t& milliseconds) override;
    QXResult StartTransition(std::int32_t& durationMs) override;
    // Composes only into an empty mailbox, and nothing once both halves ended.
    QXResult TransitionFrame(std::uint32_t stepMs, const std::shared_ptr<LQXCVImage>& outgoing,
                             const std::shared_ptr<LQXCVImage>& incoming,
                             std::shared_ptr<LQXCVImage>& out) override;
    void OnTweenFinished(CQmTweener::CTweenItem* item) override;

    float Scale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    int Finished() const { return m_finished; }

private:
    std::unique_ptr<CQmTweener> m_tweener;
    float m_scale = 0.0f;
    int m_finished = 0;
};

// The cross-fade of one frame: channels 0–2 are (o × (255 − a) + i × a) >> 8,
// channel 3 is the outgoing one. Both images 8-bit, 4 channels, of one size.
void BlendDissolveFrame(const cv::Mat& outgoing, const cv::Mat& incoming, int alpha, cv::Mat& frame);
