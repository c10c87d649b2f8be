#include "app/slideshow/SlideshowMainLoop.h"

#include "app/slideshow/IQXPhotoSlideshowFilterService.h"
#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"
#include "app/slideshow/QXCVGraphics.h"
#include "app/slideshow/QXPhotoSlideshowPreferences.h"
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"
#include "app/slideshow/QXSlideImage.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/view/IQXApplicationBarService.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <utility>

namespace {

std::uint32_t CalendarSeconds() {
    return static_cast<std::uint32_t>(std::time(nullptr));
}

// A uniform pick below `count` from `engine`; false for an empty list.
bool PickBelow(int count, std::mt19937& engine, std::uint32_t& index) {
    if (count <= 0)
        return false;
    std::uniform_int_distribution<int> pick(0, count - 1);
    index = static_cast<std::uint32_t>(pick(engine));
    return true;
}

// The filters' random picks share one generator for the whole run, seeded
// on first use; any frame thread may pick.
bool PickFilterIndex(int count, std::uint32_t& index) {
    static std::mutex lock;
    static std::mt19937 engine{CalendarSeconds()};
    std::lock_guard guard(lock);
    return PickBelow(count, engine, index);
}

std::int32_t NextIndex(std::int32_t index, std::size_t count) {
    return static_cast<std::size_t>(index) + 1 < count ? index + 1 : 0;
}

// A slide image that could not be made is tried again after this long,
// doubling up to the longest wait, rather than on every frame.
constexpr std::int64_t kFirstRetryMs = 250;
constexpr std::int64_t kLongestRetryMs = 2000;

} // namespace

SlideshowMainLoop::SlideshowMainLoop(SlideshowMainLoopHandler& handler, std::mutex& slideLock,
                                     std::vector<SlideshowSlide>& slides, std::function<QXSize()> viewSize,
                                     QXSlidePreparation preparation)
    : m_handler(handler), m_slideLock(slideLock), m_slides(slides), m_viewSize(std::move(viewSize)),
      m_preparer(preparation) {}

void SlideshowMainLoop::RequestStart(std::int32_t startIndex) {
    {
        std::lock_guard lock(m_slideLock);
        m_requestedStart = startIndex;
    }
    // Released only now: the frame thread that sees the flag finds the index.
    m_startRequested.store(true);
    Wake();
}

void SlideshowMainLoop::RequestRefresh() {
    m_refreshRequested.store(true);
    Wake();
}

std::int32_t SlideshowMainLoop::GetIndex() const {
    std::lock_guard lock(m_slideLock);
    return m_index;
}

SlideshowMainLoop::State SlideshowMainLoop::GetState() const {
    std::lock_guard lock(m_slideLock);
    return m_state;
}

void SlideshowMainLoop::SetPhase(State state, std::int64_t phaseStart, std::uint32_t duration) {
    std::lock_guard lock(m_slideLock);
    m_state = state;
    m_phaseStart = phaseStart;
    m_duration = duration;
}

std::uint32_t SlideshowMainLoop::StepSince(std::int64_t nowMs) {
    const auto step = static_cast<std::uint32_t>(nowMs) - static_cast<std::uint32_t>(m_lastFrame);
    std::lock_guard lock(m_slideLock);
    m_lastFrame = nowMs;
    return step;
}

void SlideshowMainLoop::Tick(std::int64_t nowMs) {
    if (m_paused.load())
        return;
    m_nowMs = nowMs;
    m_stillComposed = false;
    if (m_stopRequested.load()) {
        SetPhase(Stopped, nowMs, 0);
        return;
    }
    if (m_refreshRequested.exchange(false))
        RunRequestedRefresh();
    if (m_startRequested.load()) {
        std::int32_t start = 0;
        {
            std::lock_guard lock(m_slideLock);
            start = m_requestedStart;
        }
        SetIndex(start);
        RefreshSelectionNames();
        SetPhase(Showing, nowMs, 0);
        (void)StepSince(nowMs); // the first step counts from here, not from before the start
        // Both picks of the start draw from the same second, so they agree
        // however long the first took.
        const std::uint32_t second = CalendarSeconds();
        if (PickTransition(second) && m_transition) {
            std::int32_t displayTime = 0;
            if (m_transition->GetDisplayTime(displayTime) == QXResult::Ok)
                SetPhase(Showing, nowMs, static_cast<std::uint32_t>(displayTime));
        }
        (void)PickTransition(second); // a missing transition shows up at the next frame
        AdvanceFilters();
        m_retryAtMs = 0;
        m_retryWaitMs = 0;
        // The images are made from the next frame on: the start photo's
        // first, which goes on screen at once, then the next one's.
        m_showAgain.store(true);
        m_reload.store(true);
        m_startRequested.store(false);
        return;
    }
    switch (m_state) {
    case Showing:
        (void)TickShowing(nowMs);
        break;
    case Transition:
        (void)TickTransition(nowMs);
        break;
    default:
        break;
    }
}

std::int64_t SlideshowMainLoop::QuietUntil() const {
    if (m_startRequested.load() || m_refreshRequested.load())
        return kFrameLoopNextFrame;
    // A pause ends with a wake; a stop for good.
    if (m_paused.load() || m_stopRequested.load())
        return kFrameLoopWhenWoken;
    // The frame thread is the only writer of the state and phase.
    if (m_state == Idle || m_state == Stopped)
        return kFrameLoopWhenWoken;
    if (m_state == Transition)
        return kFrameLoopNextFrame;
    if (!m_transition)
        return kFrameLoopWhenWoken; // only a refresh can bring one
    const std::int64_t phaseEnd = m_phaseStart + static_cast<std::int64_t>(m_duration);
    if (m_reload.load())
        // Images still to make: at once, or when a failed one is tried again.
        return m_retryAtMs > m_nowMs ? std::min(m_retryAtMs, phaseEnd) : kFrameLoopNextFrame;
    // The transition may have more to show, or the frame waits to be drawn
    // (each frame asks for the paint again).
    if (m_stillComposed)
        return kFrameLoopNextFrame;
    {
        std::lock_guard lock(m_slideLock);
        if (m_output)
            return kFrameLoopNextFrame;
    }
    return phaseEnd;
}

void SlideshowMainLoop::RunRequestedRefresh() {
    if (m_state == Idle || m_state == Stopped)
        return;
    RefreshSelectionNames();
    (void)PickTransition(CalendarSeconds()); // without a transition the phases simply wait
    AdvanceFilters();
    // What is not made now (the next slide's image comes a frame after the
    // current one's) is made at the next frames.
    m_showAgain.store(true);
    m_reload.store(true);
    (void)LoadSlideImages();
}

void SlideshowMainLoop::EnterPhase(State kind, std::int64_t nowMs, std::uint32_t second) {
    SetPhase(kind, nowMs, 0);
    std::int32_t duration = 0;
    if (kind == Showing) {
        (void)PickTransition(second); // without one the duration stays 0
        if (m_transition && m_transition->GetDisplayTime(duration) == QXResult::Ok)
            SetPhase(kind, nowMs, static_cast<std::uint32_t>(duration));
    } else if (kind == Transition && m_transition &&
               m_transition->StartTransition(duration) == QXResult::Ok) {
        SetPhase(kind, nowMs, static_cast<std::uint32_t>(duration));
    }
}

bool SlideshowMainLoop::ComposeIntoOutput(const std::function<void(std::shared_ptr<LQXCVImage>&)>& compose) {
    std::shared_ptr<LQXCVImage> before;
    {
        std::lock_guard lock(m_slideLock);
        before = m_output;
    }
    std::shared_ptr<LQXCVImage> frame = before;
    compose(frame);
    std::lock_guard lock(m_slideLock);
    if (frame != before)
        m_output = frame;
    return m_output != nullptr;
}

bool SlideshowMainLoop::ShowStill(std::uint32_t step, bool again) {
    const bool hasFrame = ComposeIntoOutput([&](std::shared_ptr<LQXCVImage>& out) {
        const auto before = out;
        (void)m_transition->ShowFrame(step, m_current.image, out); // no frame is an answer too
        if (out != before) {
            m_stillUp = m_current.image; // the transition's still of it
        } else if (!out && (again || m_current.image != m_stillUp)) {
            out = m_current.image;
            m_stillUp = m_current.image;
        }
        m_stillComposed = out != before;
    });
    if (!hasFrame)
        return false;
    (void)m_handler.OnFrameUpdated(); // a repaint request cannot fail in a way we could mend
    return true;
}

bool SlideshowMainLoop::TickShowing(std::int64_t nowMs) {
    if (!m_transition)
        return false;
    const std::uint32_t step = StepSince(nowMs);
    // The transition waits for an image that is being made; one that could
    // not be made does not hold it.
    if (nowMs >= m_phaseStart + static_cast<std::int64_t>(m_duration) && !m_awaitingImage) {
        EnterPhase(Transition, nowMs, CalendarSeconds());
        return true;
    }
    if (m_reload.load())
        (void)LoadSlideImages(); // an image not ready yet is tried again later
    if (!m_current.image)
        return false;
    // A new current image goes up as it comes; the one put up at the slide
    // change stays on screen while the next is made, and goes up again only
    // when a reload asked from outside is done.
    const bool again = !m_reload.load() && m_showAgain.exchange(false);
    (void)ShowStill(step, again);
    return true;
}

bool SlideshowMainLoop::TickTransition(std::int64_t nowMs) {
    if (!m_transition)
        return false;
    const std::uint32_t step = StepSince(nowMs);
    if (nowMs < m_phaseStart + static_cast<std::int64_t>(m_duration)) {
        if (m_reload.load())
            (void)LoadSlideImages(); // an image not ready yet is tried again next frame
        if (!m_current.image || !m_next.image)
            return false;
        const bool hasFrame = ComposeIntoOutput([&](std::shared_ptr<LQXCVImage>& out) {
            // Without a new frame the mailbox keeps what it held.
            (void)m_transition->TransitionFrame(step, m_current.image, m_next.image, out);
        });
        if (hasFrame)
            (void)m_handler.OnFrameUpdated(); // see TickShowing
        return true;
    }
    // The slide is over: the next one stands still for the display time of
    // the transition chosen now, and keeps the filter chosen for it. Both
    // picks of the change draw from the same second, so they agree.
    const std::uint32_t second = CalendarSeconds();
    EnterPhase(Showing, nowMs, second);
    std::size_t count = 0;
    std::int32_t index = 0;
    {
        std::lock_guard lock(m_slideLock);
        count = m_slides.size();
        index = m_index;
    }
    SetIndex(NextIndex(index, count));
    (void)PickTransition(second); // the second pick of the slide change; see EnterPhase
    AdvanceFilters();
    {
        std::lock_guard lock(m_slideLock);
        m_output = m_next.image;
    }
    m_stillUp = m_next.image;
    // The incoming image becomes the current one; LoadSlideImages keeps it
    // when it was made with the filter that is now the current slide's.
    {
        const auto filter = m_current.filter;
        m_current = m_next;
        m_current.filter = filter;
        m_next.image.reset();
    }
    (void)m_handler.OnFrameUpdated(); // see TickShowing
    m_reload.store(true);
    return true;
}

void SlideshowMainLoop::RefreshSelectionNames() {
    std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
    if (GetPhotoSlideshowTransitionService(transitions) == QXResult::Ok)
        // An absent key answers False with an empty name: a random choice.
        (void)transitions->GetCurrentTransitionName(m_transitionName);
    std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
    if (GetPhotoSlideshowFilterService(filters) == QXResult::Ok)
        (void)filters->GetCurrentFilterName(m_filterName); // as above
}

bool SlideshowMainLoop::PickTransition(std::uint32_t second) {
    std::shared_ptr<IQXPhotoSlideshowTransitionService> service;
    if (GetPhotoSlideshowTransitionService(service) != QXResult::Ok)
        return false;
    if (!m_transitionName.empty()) {
        // An unknown name keeps the transition there was.
        std::shared_ptr<IQXPhotoSlideshowTransition> found;
        if (service->FindTransition(m_transitionName, found) == QXResult::Ok && found)
            m_transition = OwnTransition(found);
        return true;
    }
    // A generator seeded with the calendar second of the pick: both picks
    // of one slide change are given the same second and so agree.
    std::mt19937 engine{second};
    int count = 0;
    std::uint32_t index = 0;
    if (service->GetTransitionCount(count) != QXResult::Ok || !PickBelow(count, engine, index))
        return false;
    std::shared_ptr<IQXPhotoSlideshowTransition> picked;
    if (service->GetTransitionAt(index, picked) != QXResult::Ok || !picked)
        return false;
    m_transition = OwnTransition(picked);
    return true;
}

std::shared_ptr<IQXPhotoSlideshowTransition>
SlideshowMainLoop::OwnTransition(const std::shared_ptr<IQXPhotoSlideshowTransition>& listed) {
    // A transition keeps the state of its run in itself: this loop runs
    // instances of its own, so that another slideshow's frame thread (one
    // still ending while a new one starts) never shares them.
    std::wstring name;
    if (!listed || listed->GetName(name) != QXResult::Ok)
        return listed;
    auto found = m_ownTransitions.find(name);
    if (found != m_ownTransitions.end())
        return found->second;
    auto own = MakePhotoSlideshowTransition(name);
    if (!own)
        return listed; // not one of the program's own: used as the service gives it
    m_ownTransitions.emplace(name, own);
    return own;
}

bool SlideshowMainLoop::PickFilter(std::shared_ptr<IQXPhotoSlideshowFilter>& filter) {
    std::shared_ptr<IQXPhotoSlideshowFilterService> service;
    if (GetPhotoSlideshowFilterService(service) != QXResult::Ok)
        return false;
    if (!m_filterName.empty()) {
        (void)service->FindFilter(m_filterName, filter); // an unknown name keeps the filter there was
        return true;
    }
    int count = 0;
    std::uint32_t index = 0;
    if (service->GetFilterCount(count) != QXResult::Ok || !PickFilterIndex(count, index))
        return false;
    std::shared_ptr<IQXPhotoSlideshowFilter> picked;
    if (service->GetFilterAt(index, picked) != QXResult::Ok || !picked)
        return false;
    filter = std::move(picked);
    return true;
}

void SlideshowMainLoop::AdvanceFilters() {
    if (m_next.filter) {
        m_current.filter = std::move(m_next.filter);
        m_next.filter.reset();
    } else if (!PickFilter(m_current.filter)) {
        return;
    }
    (void)PickFilter(m_next.filter); // without one the next slide is shown unfiltered
}

bool SlideshowMainLoop::IsMadeFor(const Pair& pair, std::int32_t slideIndex, const QXSize& size) const {
    if (!pair.image || pair.slide != slideIndex || pair.madeWith != pair.filter ||
        pair.size.width != size.width || pair.size.height != size.height)
        return false;
    // A slide shown from its thumbnail is made again once its picture is there.
    std::wstring content;
    {
        std::lock_guard lock(m_slideLock);
        if (slideIndex < 0 || static_cast<std::size_t>(slideIndex) >= m_slides.size())
            return false;
        (void)m_slides[static_cast<std::size_t>(slideIndex)].contentPath.GetString(content);
    }
    return pair.fromPicture || content.empty() || !LQXPath(content).Exists();
}

bool SlideshowMainLoop::LoadSlideImages() {
    m_awaitingImage = false;
    std::int32_t index = 0;
    std::size_t count = 0;
    {
        std::lock_guard lock(m_slideLock);
        index = m_index;
        count = m_slides.size();
        if (index < 0 || static_cast<std::size_t>(index) >= count)
            return false;
    }
    const QXSize size = m_viewSize ? m_viewSize() : QXSize{};
    if (size.width <= 0 || size.height <= 0)
        return true;
    const std::int32_t next = NextIndex(index, count);
    // A slide that could not be made waits for its retry, unless what is
    // asked for changed (another slide, another size).
    const RetryKey key{index, next, size.width, size.height};
    if (m_retryAtMs != 0 && key == m_retryKey && m_nowMs < m_retryAtMs)
        return false;
    // Made, failed (tried again after a wait) or still being made.
    const auto settle = [&](Prepared prepared) {
        if (prepared == Prepared::Failed)
            PostponeRetry(key);
        m_awaitingImage = prepared == Prepared::Pending;
        return prepared == Prepared::Made;
    };
    // An image already made for this slide, filter and size stays.
    if (!IsMadeFor(m_current, index, size)) {
        m_current.image.reset();
        m_next.image.reset();
        if (!settle(PrepareSlideImage(index, m_current, size.width, size.height)))
            return false;
        m_retryAtMs = 0;
        m_retryWaitMs = 0;
        // The current slide goes on screen first: the next is made at the
        // next frame, or on the worker, asked for now.
        if (!m_preparer.MakesOnWorker())
            return false;
    }
    if (!IsMadeFor(m_next, next, size)) {
        m_next.image.reset();
        if (!settle(PrepareSlideImage(next, m_next, size.width, size.height)))
            return false;
    }
    m_retryAtMs = 0;
    m_retryWaitMs = 0;
    m_reload.store(false);
    return true;
}

void SlideshowMainLoop::PostponeRetry(const RetryKey& key) {
    if (key != m_retryKey)
        m_retryWaitMs = 0;
    m_retryKey = key;
    m_retryWaitMs = m_retryWaitMs == 0 ? kFirstRetryMs : std::min(m_retryWaitMs * 2, kLongestRetryMs);
    // Never 0, which means "no retry waiting".
    m_retryAtMs = std::max<std::int64_t>(m_nowMs + m_retryWaitMs, 1);
}

SlideshowMainLoop::Prepared SlideshowMainLoop::PrepareSlideImage(std::int32_t slideIndex, Pair& pair,
                                                                 std::int32_t width, std::int32_t height) {
    QXSlideJob job;
    job.slide = slideIndex;
    job.filter = pair.filter;
    job.width = width;
    job.height = height;
    {
        std::lock_guard lock(m_slideLock);
        if (slideIndex < 0 || static_cast<std::size_t>(slideIndex) >= m_slides.size()) {
            ++m_preparations;
            return Prepared::Failed;
        }
        const SlideshowSlide& slide = m_slides[static_cast<std::size_t>(slideIndex)];
        // An empty path copies as an empty text.
        (void)slide.thumbnailPath.GetString(job.files.thumbnailPath);
        (void)slide.contentPath.GetString(job.files.contentPath);
        job.files.width = slide.width;
        job.files.height = slide.height;
    }
    QXSlideMade made;
    if (!m_preparer.Take(job, made)) {
        if (m_preparer.IsPending(job))
            return Prepared::Pending;
        job.screen = CurrentSlideScreen();
        ++m_preparations;
        m_preparer.Ask(job);
        // Made at once on the asking thread; on the worker, later.
        if (!m_preparer.Take(job, made))
            return Prepared::Pending;
    }
    if (!made.image)
        return Prepared::Failed;
    pair.image = std::move(made.image);
    pair.slide = slideIndex;
    pair.madeWith = pair.filter;
    pair.size = QXSize{width, height};
    pair.fromPicture = made.fromPicture;
    return Prepared::Made;
}

void SlideshowMainLoop::SetIndex(std::int32_t value) {
    {
        std::lock_guard lock(m_slideLock);
        m_index = value;
    }
    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) != QXResult::Ok)
        return;
    // Waits until the UI thread has run it (at once on the UI thread); the
    // service answers Ok in every case.
    (void)messages->PostMessageCallback(
        std::make_shared<QXMSGCBSlideshowMainLoopOnChangePhotoSlideshowIndex>(m_handler, value), true);
}

void SlideshowMainLoop::RefreshCaptionMetrics() {
    std::shared_ptr<IQXApplicationBarService> bars;
    if (GetApplicationBarService(bars) != QXResult::Ok || !bars)
        return;
    bool visible = false;
    int height = 0;
    if (bars->IsVisible(visible) != QXResult::Ok)
        visible = false;
    if (bars->GetBarHeight(1, height) != QXResult::Ok)
        height = 0;
    m_captionOffset.store(IsFullScreen() && visible ? ScaleForDPI(height) : 0);
    m_showAgain.store(true);
    m_reload.store(true);
    Wake();
}

QXResult SlideshowMainLoop::Draw(const std::shared_ptr<IQXGraphics>& graphics) {
    std::shared_ptr<LQXCVImage> frame;
    std::wstring caption;
    {
        std::lock_guard lock(m_slideLock);
        if (!m_output)
            return QXResult::Ok;
        if (m_slides.empty() || m_index < 0 || static_cast<std::size_t>(m_index) >= m_slides.size())
            return QXResult::False;
        frame = m_output;
        const std::size_t current = static_cast<std::size_t>(m_index);
        const bool secondHalf =
            m_state == Transition && m_lastFrame - m_phaseStart > static_cast<std::int64_t>(m_duration / 2);
        caption =
            m_slides[secondHalf ? static_cast<std::size_t>(NextIndex(m_index, m_slides.size())) : current]
                .caption;
    }
    std::shared_ptr<IQXCVGraphics> surface;
    if (!graphics || graphics->CreateCVGraphics(surface) != QXResult::Ok || !surface)
        return QXResult::False;
    const QXSize size = m_viewSize ? m_viewSize() : QXSize{};
    const std::int32_t w = size.width;
    const std::int32_t h = size.height;
    // A surface without pixels or a frame outside it draws nothing; the
    // paint shows what the surface holds. A frame that covers the whole
    // surface leaves nothing of the last one to clear; one that does not
    // (a canvas larger than the frame) is drawn on black.
    const QXRect frameRect{0, 0, w, h};
    const auto* pixels = dynamic_cast<const QXCVGraphics*>(surface.get());
    if (!pixels || !pixels->IsCoveredBy(*frame, frameRect))
        (void)surface->Clear();
    (void)surface->DrawImage(frame, frameRect);
    surface.reset(); // hands the pixels to the frame
    ++m_framesDrawn;
    {
        std::lock_guard lock(m_slideLock);
        if (m_output == frame)
            m_output.reset();
    }
    if (!GetPhotoSlideshowShowCaption() || caption.empty())
        return QXResult::Ok;
    const std::int32_t m = ScaleForDPI(10);
    const std::int32_t o = m_captionOffset.load();
    // Drawing calls outside a pass or with odd rectangles answer a refusal
    // and draw nothing; the photo is on screen either way.
    (void)graphics->BeginDraw();
    QXPixelSize text;
    if (graphics->MeasureText(caption, QXRect{0, 0, w - 2 * m, h - 2 * m - o}, text) != QXResult::Ok)
        text = QXPixelSize{};
    (void)graphics->FillRect(QXRect{0, h - o - 2 * m - text.height, w, h - o}, 0x000000, 0.5f);
    (void)graphics->SetColor(0xFFFFFF, 1.0f);
    (void)graphics->DrawText(caption, QXRect{m, m, w - m, h - o - m});
    (void)graphics->EndDraw();
    return QXResult::Ok;
}

QXResult QXMSGCBSlideshowMainLoopOnChangePhotoSlideshowIndex::Invoke() {
    (void)m_handler.OnChangePhotoSlideshowIndex(m_index); // the view's answer is not looked at
    return QXResult::Ok;
}
