#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <cstdint>
#include <memory>
#include <string>

class LQXCVImage;

// How long a slide stands still and how the next one replaces it. Images are
// 8-bit red-green-blue-alpha matrices of the canvas size. `out` is the
// one-frame mailbox between the frame thread and the drawing: the drawing
// empties it; a transition puts a new image (or a shared slide image) into
// it, never one it changes later. Frame thread only, one run at a time.
class IQXPhotoSlideshowTransition : public IQXObject {
public:
    // The unique name: preference value, action argument, page placeholder.
    virtual QXResult GetName(std::wstring& name) = 0;
    virtual QXResult GetDisplayName(std::wstring& name) = 0;
    // Milliseconds the slide stands still before the transition starts (never
    // negative); also arms the still frame.
    virtual QXResult GetDisplayTime(std::int32_t& milliseconds) = 0;
    // Every frame of the still phase; the first after GetDisplayTime puts a
    // copy of `image` into `out`.
    virtual QXResult ShowFrame(std::uint32_t stepMs, const std::shared_ptr<LQXCVImage>& image,
                               std::shared_ptr<LQXCVImage>& out) = 0;
    // Starts a fresh run of the animation and gives its duration.
    virtual QXResult StartTransition(std::int32_t& durationMs) = 0;
    // Every frame of the transition phase: advances by `stepMs` and composes.
    virtual QXResult TransitionFrame(std::uint32_t stepMs, const std::shared_ptr<LQXCVImage>& outgoing,
                                     const std::shared_ptr<LQXCVImage>& incoming,
                                     std::shared_ptr<LQXCVImage>& out) = 0;
};

// Names, the still frame, and the display time of a transition of a given
// duration.
class QXPhotoSlideshowTransitionBase : public IQXPhotoSlideshowTransition {
public:
    // `displayNameKey` is looked up once, here.
    QXPhotoSlideshowTransitionBase(std::wstring name, const wchar_t* displayNameKey);

    QXResult GetName(std::wstring& name) override;
    QXResult GetDisplayName(std::wstring& name) override;
    // 3000 ms; every transition gives its own.
    QXResult GetDisplayTime(std::int32_t& milliseconds) override;
    QXResult ShowFrame(std::uint32_t stepMs, const std::shared_ptr<LQXCVImage>& image,
                       std::shared_ptr<LQXCVImage>& out) override;

protected:
    // Arms the still frame and gives interval × 1000 − duration, held at 0.
    QXResult DisplayTimeFor(std::int32_t durationMs, std::int32_t& milliseconds);

private:
    std::wstring m_name;
    std::wstring m_displayName;
    bool m_showStill = false;
};

// The display time of a slide shown `intervalSeconds` in all with a
// transition of `durationMs`: computed in 64 bits and held at 0 (a short
// interval must never wrap into a weeks-long still).
std::int32_t PhotoSlideshowDisplayTime(std::int64_t intervalSeconds, std::int32_t durationMs);
