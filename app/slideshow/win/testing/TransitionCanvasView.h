#pragma once

// A main-loop canvas view that plays one transition between two images, for
// the canvas window's tests and benchmarks: the frame thread composes into a
// one-frame mailbox, the UI thread's drawing takes the frame out, copies it
// into the frame's pixel surface and draws an optional caption band on top.

#include "app/album/LQXCVImage.h"
#include "app/slideshow/IQXGraphics.h"
#include "app/slideshow/IQXPhotoSlideshowTransition.h"
#include "app/slideshow/QXCVMainLoopView.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace slideshowtest {

class TransitionCanvasView : public QXCVMainLoopView {
public:
    // With `repeat` the transition runs again and again, the two images
    // changing places each time; otherwise the incoming image stays.
    TransitionCanvasView(std::shared_ptr<IQXPhotoSlideshowTransition> transition,
                         std::shared_ptr<LQXCVImage> outgoing, std::shared_ptr<LQXCVImage> incoming,
                         bool repeat = false)
        : m_transition(std::move(transition)), m_outgoing(std::move(outgoing)),
          m_incoming(std::move(incoming)), m_repeat(repeat) {}

    void SetCaption(std::wstring caption) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_caption = std::move(caption);
    }
    // The caption's measured size at the last drawing.
    QXPixelSize MeasuredCaption() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_measured;
    }
    // Holds the transition's clock at `elapsedMs` from its start: frames keep
    // being composed there until the hold moves on. Negative lets it run free.
    void HoldAt(std::int64_t elapsedMs) { m_hold = elapsedMs; }
    // The running transition's duration in milliseconds, 0 before it starts.
    std::int64_t Duration() const { return m_startedDuration; }
    // Frame times handed to the frame thread so far.
    std::vector<std::int64_t> FrameTimes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frameTimes;
    }

    QXResult OnDraw(const std::shared_ptr<IQXGraphics>& graphics) override {
        std::wstring caption;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_mailbox)
                m_shown = std::move(m_mailbox);
            caption = m_caption;
        }
        ++draws;
        if (!m_shown)
            return QXResult::False;
        std::shared_ptr<IQXCVGraphics> surface;
        if (graphics->CreateCVGraphics(surface) != QXResult::Ok)
            return QXResult::Failed;
        (void)surface->Clear(); // the surface exists, so both answer Ok
        (void)surface->DrawImage(m_shown, QXRect{0, 0, m_shown->m_image.cols, m_shown->m_image.rows});
        surface.reset(); // into the painted frame
        if (!caption.empty())
            DrawCaption(*graphics, caption, m_shown->m_image.cols, m_shown->m_image.rows);
        return QXResult::Ok;
    }

    std::atomic<int> draws{0};
    std::atomic<int> composed{0};

protected:
    bool OnMainLoopBegin() override { return true; }
    bool OnMainLoopEnd() override { return true; }
    bool OnMainLoopFrame(std::int64_t frameTimeMs) override {
        std::uint32_t step = m_lastFrameMs < 0 ? 0 : static_cast<std::uint32_t>(frameTimeMs - m_lastFrameMs);
        m_lastFrameMs = frameTimeMs;
        std::shared_ptr<LQXCVImage> slot;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frameTimes.push_back(frameTimeMs);
            slot = m_mailbox;
        }
        const auto before = slot;
        if (!m_running) {
            if (m_finished)
                return true;
            std::int32_t duration = 0;
            (void)m_transition->StartTransition(duration);
            m_duration = duration;
            m_startedDuration = duration;
            m_elapsed = 0;
            m_running = true;
        } else {
            const std::int64_t hold = m_hold;
            std::uint32_t advance = step;
            if (hold >= 0)
                advance = static_cast<std::uint32_t>(std::clamp<std::int64_t>(hold - m_elapsed, 0, step));
            m_elapsed += advance;
            step = advance;
        }
        if (m_elapsed < m_duration) {
            (void)m_transition->TransitionFrame(step, m_outgoing, m_incoming, slot);
        } else {
            slot = m_incoming; // the run is over: the incoming image stands
            m_running = false;
            if (m_repeat)
                std::swap(m_outgoing, m_incoming);
            else
                m_finished = true;
        }
        if (slot != before) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_mailbox = slot;
            }
            ++composed;
            (void)Invalidate(); // answers NotAvailable only before Create
        }
        return true;
    }

private:
    void DrawCaption(IQXGraphics& graphics, const std::wstring& caption, int width, int height) {
        const QXPixelSize size{width, height};
        const int margin = 8;
        if (graphics.BeginDraw() != QXResult::Ok)
            return;
        QXPixelSize text;
        if (graphics.MeasureText(caption, QXRect{margin, 0, size.width - margin, size.height}, text) ==
            QXResult::Ok) {
            const int band = text.height + 2 * margin;
            (void)graphics.FillRect(QXRect{0, size.height - band, size.width, size.height}, 0x000000, 0.5f);
            (void)graphics.SetColor(0xFFFFFF, 1.0f);
            (void)graphics.DrawText(caption, QXRect{margin, size.height - band + margin, size.width - margin,
                                                    size.height - margin});
            std::lock_guard<std::mutex> lock(m_mutex);
            m_measured = text;
        }
        (void)graphics.EndDraw();
    }

    std::shared_ptr<IQXPhotoSlideshowTransition> m_transition;
    std::shared_ptr<LQXCVImage> m_outgoing;
    std::shared_ptr<LQXCVImage> m_incoming;
    bool m_repeat;
    // Frame thread only.
    std::int64_t m_lastFrameMs = -1;
    std::int64_t m_elapsed = 0;
    std::int64_t m_duration = 0;
    bool m_running = false;
    bool m_finished = false;
    // UI thread only.
    std::shared_ptr<LQXCVImage> m_shown;
    // Shared.
    std::atomic<std::int64_t> m_hold{-1};
    std::atomic<std::int64_t> m_startedDuration{0};
    std::mutex m_mutex;
    std::shared_ptr<LQXCVImage> m_mailbox;
    std::wstring m_caption;
    QXPixelSize m_measured;
    std::vector<std::int64_t> m_frameTimes;
};

} // namespace slideshowtest
