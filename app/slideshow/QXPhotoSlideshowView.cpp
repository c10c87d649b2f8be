/*
 * Plays a photo album as a slideshow inside a main-loop view. Once the view is created it finds
 * the album's loader and becomes its handler; the loader's reports fill m_slides under m_slideLock
 * and then try to start m_loop. Playback begins when the start slide and the one after it are
 * filled, and from then on frames go through the loop's Tick and Draw. View and application events
 * pause, resume or re-lay the loop, and Destroy stops the loader threads and the loop and makes
 * later reports do nothing.
 */
#include "app/slideshow/QXPhotoSlideshowView.h"

#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/slideshow/IQXHideMouseCursor.h"
#include "app/slideshow/IQXPhotoSlideshowFilterService.h"
#include "app/slideshow/QXHalftoneDots.h"
#include "app/slideshow/QXPhotoSlideshowFilters.h"
#include "app/slideshow/QXPhotoSlideshowPreferences.h"
#include "app/slideshow/QXSleepPreventerMaker.h"
#include "framework/core/IQXEventService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/IQXThreadService.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXThread.h"
#include "framework/view/IQXApplicationBarService.h"
#include "framework/view/IQXViewService.h"
#include "framework/view/QXToolbar.h"

#include <algorithm>

namespace {

constexpr int kPreviewPauseMs = 1000;
constexpr int kContentsAhead = 3;
constexpr std::uint32_t kLoadNextWithin = 5;
constexpr int kLayoutDelayMs = 300;

// Learns the Color Halftone's dot stamps on a worker, so that the frame
// thread never stops for it.
class LQXHalftoneWarmThread final : public QXThread {
public:
    QXResult Run(void*, std::uintptr_t& result) override {
        result = static_cast<std::uintptr_t>(qxfilter::WarmHalftoneDots(qxfilter::ScreenDPI()));
        return QXResult::Ok;
    }
    QXResult OnRunEnd(std::uintptr_t) override { return QXResult::Ok; }
};

// Starts the warming when the slideshow may use the Color Halftone: chosen
// by name, or at random.
void WarmHalftoneWhenItMayBeUsed() {
    std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
    std::wstring name;
    // An empty name counts as a random choice, so it goes on to the warming. A result other than
    // NullArgument does not stop it either, since a choice that was never stored also reads as
    // empty.
    if (GetPhotoSlideshowFilterService(filters) != QXResult::Ok || !filters ||
        filters->GetCurrentFilterName(name) == QXResult::NullArgument ||
        (!name.empty() && name != L"ColorHalftone"))
        return;
    std::shared_ptr<IQXThreadService> threads;
    if (GetThreadService(threads) == QXResult::Ok && threads)
        // Without a worker the first halftone slide learns the stamps itself.
        (void)threads->StartThread(std::make_shared<LQXHalftoneWarmThread>(), nullptr);
}

} // namespace

// The loop shares this view's lock and slide list, so code here that touches m_slides must hold
// m_slideLock. The lambdas capture a plain this, which is enough because the loop is a member and
// goes with the view.
QXPhotoSlideshowView::QXPhotoSlideshowView(std::wstring siteName, std::wstring accountName,
                                           std::wstring albumId, std::int32_t startIndex,
                                           std::shared_ptr<IQXFrameClock> clock)
    : QXCVMainLoopView(std::move(clock)), m_siteName(std::move(siteName)),
      m_accountName(std::move(accountName)), m_albumId(std::move(albumId)), m_startIndex(startIndex),
      m_loop(
          *this, m_slideLock, m_slides, [this] { return GetViewSize(); }, QXSlidePreparation::OnWorker) {
    m_loop.SetWake([this] { WakeFrameLoop(); });
}

// Works only while a shared_ptr owns the view: shared_from_this throws std::bad_weak_ptr
// otherwise, so it cannot be used in the constructor.
std::shared_ptr<QXPhotoSlideshowView> QXPhotoSlideshowView::Self() {
    return std::static_pointer_cast<QXPhotoSlideshowView>(shared_from_this());
}

void QXPhotoSlideshowView::ChangeOwnListeners(bool add) {
    // The main-loop view listens to the view, client and application events;
    // the toolbar and motion events are this view's own, so every event
    // reaches it once.
    std::shared_ptr<IQXEventService> events;
    if (GetEventService(events) != QXResult::Ok || !events)
        return;
    auto self = Self();
    // Each cast goes through the interface whose list it is meant for, so that the IQXEvent
    // pointer belongs to that kind of listener. Adding and removing build the pointers in the same
    // way, so the entry can be found again.
    const std::shared_ptr<IQXEvent> asToolbar = std::static_pointer_cast<EQXToolbar>(self);
    const std::shared_ptr<IQXEvent> asMotion = std::static_pointer_cast<EQXApplicationMotion>(self);
    // A refused change leaves the list as it was; nothing more to do here.
    if (add) {
        (void)events->AddListener(EQXToolbar::kInterfaceName, asToolbar);
        (void)events->AddListener(EQXApplicationMotion::kInterfaceName, asMotion);
    } else {
        (void)events->RemoveListener(EQXApplicationMotion::kInterfaceName, asMotion);
        (void)events->RemoveListener(EQXToolbar::kInterfaceName, asToolbar);
    }
}

bool QXPhotoSlideshowView::IsThisView(const std::shared_ptr<IQXView>& view) const {
    // Compares addresses after converting this to IQXView, because with several base classes the
    // view's own address may differ from that of its IQXView part. A null view gives false.
    return view.get() == static_cast<const IQXView*>(this);
}

// A missing service or a failed query counts as not active, so the callers then leave the event
// alone.
bool QXPhotoSlideshowView::IsActiveView() const {
    std::shared_ptr<IQXViewService> views;
    std::shared_ptr<IQXView> active;
    return GetViewService(views) == QXResult::Ok && views && views->GetActiveView(active) == QXResult::Ok &&
           IsThisView(active);
}

// The flag, the thread list and the listeners are in place before the base creates the view,
// because OnViewCreated starts a load whose reports rely on them.
QXResult QXPhotoSlideshowView::Create(const std::wstring& viewName, QXViewCompletion completion) {
    m_destroyed = false;
    m_threads = std::make_shared<PhotoAlbumLoaderThreadManager>();
    ChangeOwnListeners(true);
    return QXCVMainLoopView::Create(viewName, std::move(completion));
}

// The null check comes before any change, so a refused call leaves everything running. After that
// m_destroyed is set first: a report that arrives during the teardown then returns early instead
// of filling slides or starting the loop. The base is called last, once the view's own parts have
// been told to stop.
QXResult QXPhotoSlideshowView::Destroy(QXViewCompletion completion) {
    if (!completion)
        return QXResult::NullArgument; // the view keeps running, as the main-loop view does
    m_destroyed = true;
    if (m_threads) {
        m_threads->StopAll();
        m_threads.reset();
    }
    if (m_loader)
        (void)m_loader->RemoveHandler(); // always Ok; the loader itself stays until the view goes
    m_sleepPreventer.reset();
    m_loop.RequestStop();
    ChangeOwnListeners(false);
    return QXCVMainLoopView::Destroy(std::move(completion));
}

QXResult QXPhotoSlideshowView::GetViewString(std::wstring& viewName) {
    std::wstring name;
    const QXResult r = QXCanvasView::GetViewString(name);
    if (r != QXResult::Ok)
        return r;
    // Written only when the base succeeded; a base name "View" and a site "Site" give
    // "View(Site)".
    viewName = name + L"(" + m_siteName + L")";
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowView::Activate(bool& showBarsInFullScreen) {
    const QXResult r = QXCanvasView::Activate(showBarsInFullScreen);
    // Set after the base call, so it overrides whatever the base wrote, even when the base failed.
    showBarsInFullScreen = false;
    return r;
}

// Only section 1 has a toolbar; for other sections the output stays as it was and the result is
// still Ok.
QXResult QXPhotoSlideshowView::GetToolbar(int section, std::shared_ptr<IQXToolbar>& toolbar) {
    if (section != 1)
        return QXResult::Ok;
    auto stop = std::make_shared<QXToolbar>();
    // Each field encoded: an album id may hold '|' or "%7C" itself.
    const std::wstring text =
        L"StopPhotoSlideshow(" + JoinActionFields({m_siteName, m_accountName, m_albumId}) + L")";
    (void)stop->Add(text.c_str()); // a non-null text is always added
    toolbar = stop;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowView::OnDraw(const std::shared_ptr<IQXGraphics>& graphics) {
    return m_loop.Draw(graphics);
}

bool QXPhotoSlideshowView::OnMainLoopFrame(std::int64_t frameTimeMs) {
    m_loop.Tick(frameTimeMs);
    return true;
}

QXResult QXPhotoSlideshowView::OnFrameUpdated() {
    return Invalidate();
}

QXResult QXPhotoSlideshowView::HasShowingPhotoItem(bool& has) {
    has = true;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowView::GetShowingPhotoItemIndex(std::uint32_t& index) {
    // Before the first slide the loop is still at 0: the photo the user
    // chose is the one being shown.
    index = static_cast<std::uint32_t>(m_started ? m_loop.GetIndex() : m_startIndex);
    return QXResult::Ok;
}

// Keeps the loading ahead of the playback: asks for the contents around the new slide and, near
// the end of the known items, for the next page. An album of one photo or none needs neither.
QXResult QXPhotoSlideshowView::OnChangePhotoSlideshowIndex(std::int32_t index) {
    if (!m_loader || index < 0)
        return QXResult::Ok;
    int count = 0;
    if (m_loader->GetItemCount(count) != QXResult::Ok || count <= 1)
        return QXResult::Ok;
    std::shared_ptr<IQXPhotoItem> item;
    if (m_loader->GetItem(static_cast<unsigned>(index), item) == QXResult::Ok && item)
        // Queues this picture first and the next ones; an index queued before is skipped.
        (void)m_loader->LoadItemContents(index, kContentsAhead);
    bool hasNext = false;
    // With 20 items, index 15 is the first to ask for more, as 20 - 15 = 5. The subtraction is
    // unsigned, so an index past the count becomes a huge number and asks for nothing.
    if (static_cast<std::uint32_t>(count) - static_cast<std::uint32_t>(index) <= kLoadNextWithin &&
        m_loader->HasNext(hasNext) == QXResult::Ok && hasNext)
        (void)m_loader->LoadNext(); // Ok, or False when the service gave no further page
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowView::OnItemsAdded(int first, int count,
                                            std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    if (m_destroyed)
        return QXResult::Ok;
    // A report may come without its loader; the view's own one is used then.
    if (!loader)
        loader = m_loader;
    if (!loader || first < 0 || count < 0)
        return QXResult::InvalidArgument;
    {
        std::lock_guard lock(m_slideLock);
        const auto wanted = static_cast<std::size_t>(first) + static_cast<std::size_t>(count);
        // The list only grows here: 25 items from index 50 make it 75 long. The new slides are
        // unfilled until their previews are reported.
        if (m_slides.size() < wanted)
            m_slides.resize(wanted);
    }
    // Queued only when the range lies inside the items, which it does here.
    (void)loader->LoadItemThumbnails(static_cast<unsigned>(first), static_cast<unsigned>(count),
                                     static_cast<unsigned>(std::max(m_startIndex, 0)), kPreviewPauseMs,
                                     false);
    bool hasNext = false;
    // TryStart needs the start photo and the one after it, so paging goes on until both are
    // covered. With a first page of 25, a start index of 24 asks for the next page (25 >= 25),
    // while 23 does not (24 < 25).
    if (static_cast<std::uint32_t>(m_startIndex) + 1 >= static_cast<std::uint32_t>(first + count) &&
        loader->HasNext(hasNext) == QXResult::Ok && hasNext)
        (void)loader->LoadNext(); // see OnChangePhotoSlideshowIndex
    // Tried here as well as after a preview, because a new page can change the item count and
    // whether more pages follow, and both decide which slide comes second.
    TryStart();
    return QXResult::Ok;
}

// Collects the loader's threads, so that hiding, showing and destroying the view can pause, resume
// and stop them together.
QXResult QXPhotoSlideshowView::OnLoaderThreadStarted(std::shared_ptr<IQXThread> thread) {
    if (m_threads && thread)
        m_threads->AddThread(std::move(thread));
    return QXResult::Ok;
}

// Looks in the reporting loader first and in the view's own one if that is null. True means that
// item is set; a negative index, a failed lookup and a null item all give false.
bool QXPhotoSlideshowView::FindItem(int index, const std::shared_ptr<IQXPhotoAlbumLoader>& from,
                                    std::shared_ptr<IQXPhotoItem>& item) const {
    const auto& loader = from ? from : m_loader;
    return loader && index >= 0 && loader->GetItem(static_cast<unsigned>(index), item) == QXResult::Ok &&
           item;
}

// Turns a loaded preview into a filled slide. The item is questioned before the lock is taken, so
// that the frame thread waits only for the copying. A failure to get the thumbnail path leaves the
// slide untouched.
QXResult QXPhotoSlideshowView::OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    if (m_destroyed)
        return QXResult::Ok;
    std::shared_ptr<IQXPhotoItem> item;
    if (!FindItem(index, loader, item))
        return QXResult::False;
    LQXPath thumbnail;
    QXResult r = item->GetThumbnailPath(thumbnail);
    if (r != QXResult::Ok)
        return r;
    int width = 0;
    int height = 0;
    // The size of the full picture is preferred, then that of the thumbnail; 0 by 0 stands for
    // neither being known.
    if (item->GetContentSize(width, height) != QXResult::Ok &&
        item->GetThumbnailSize(width, height) != QXResult::Ok)
        width = height = 0;
    bool cached = false;
    LQXPath content;
    const bool hasContent = item->IsContentCached(cached) == QXResult::Ok && cached;
    // The content is cached but its path cannot be had: keep the size and the thumbnail, but do
    // not set filled, so this report alone cannot let the slide count towards the start.
    if (hasContent && (r = item->GetContentPath(content)) != QXResult::Ok) {
        std::lock_guard lock(m_slideLock);
        if (static_cast<std::size_t>(index) < m_slides.size()) {
            SlideshowSlide& slide = m_slides[static_cast<std::size_t>(index)];
            slide.width = width;
            slide.height = height;
            slide.thumbnailPath = thumbnail;
        }
        return r;
    }
    std::wstring caption;
    if (item->GetDescription(caption) != QXResult::Ok)
        caption.clear();
    // Line breaks become spaces, so the caption stays on one line.
    std::replace(caption.begin(), caption.end(), L'\n', L' ');
    {
        std::lock_guard lock(m_slideLock);
        // Grows the list if needed, so a preview is kept even when its index lies past the current
        // end.
        if (static_cast<std::size_t>(index) >= m_slides.size())
            m_slides.resize(static_cast<std::size_t>(index) + 1);
        SlideshowSlide& slide = m_slides[static_cast<std::size_t>(index)];
        slide.width = width;
        slide.height = height;
        slide.thumbnailPath = thumbnail;
        // Without cached content the old path stays, so one set earlier by OnItemContentLoaded is
        // not wiped.
        if (hasContent)
            slide.contentPath = content;
        slide.caption = caption;
        slide.filled = true;
    }
    TryStart();
    return QXResult::Ok;
}

// Adds the path of the full picture to a slide that already exists; it neither grows the list nor
// marks the slide filled. There is no TryStart here, because starting depends on the previews
// alone.
QXResult QXPhotoSlideshowView::OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    if (m_destroyed)
        return QXResult::Ok;
    std::shared_ptr<IQXPhotoItem> item;
    if (!FindItem(index, loader, item))
        return QXResult::False;
    bool cached = false;
    LQXPath content;
    if (item->IsContentCached(cached) != QXResult::Ok || !cached ||
        item->GetContentPath(content) != QXResult::Ok)
        return QXResult::False;
    std::lock_guard lock(m_slideLock);
    if (static_cast<std::size_t>(index) < m_slides.size())
        m_slides[static_cast<std::size_t>(index)].contentPath = content;
    return QXResult::Ok;
}

// Starts the loop once, as soon as the start slide and its successor are filled. It is called
// after each page and each preview and simply returns while something is still missing; m_started
// keeps later reports from starting it again.
void QXPhotoSlideshowView::TryStart() {
    if (m_started || !m_loader)
        return;
    bool hasNext = false;
    int count = 0;
    if (m_loader->HasNext(hasNext) != QXResult::Ok)
        hasNext = false;
    if (m_loader->GetItemCount(count) != QXResult::Ok)
        count = 0;
    // A start photo past the end of an album that has no more pages would
    // never come: play from the first photo instead.
    if (!hasNext && count > 0 && (m_startIndex < 0 || m_startIndex >= count))
        m_startIndex = 0;
    // Still negative while more pages may come or no photo is known; a later report tries again.
    if (m_startIndex < 0)
        return;
    const auto start = static_cast<std::size_t>(m_startIndex);
    // With 10 photos, no further page and a start at 9, next is 10, equals the count and becomes
    // 0. If another page is to come it stays 10 and waits for that slide. A single photo is its
    // own successor.
    std::size_t next = start + 1;
    if (!hasNext && next == static_cast<std::size_t>(count))
        next = 0; // the slide after the last photo is the first
    {
        // Held only for the check and released before the loop is called, since the loop uses the
        // same lock.
        std::lock_guard lock(m_slideLock);
        const auto filled = [this](std::size_t i) { return i < m_slides.size() && m_slides[i].filled; };
        if (!filled(start) || !filled(next))
            return;
    }
    m_started = true;
    m_loop.RefreshCaptionMetrics();
    m_loop.SetReload();
    // Last: the frame thread takes the start photo and the names with it.
    m_loop.RequestStart(m_startIndex);
}

QXResult QXPhotoSlideshowView::OnViewCreated(const std::shared_ptr<IQXView>& view) {
    // The base sees the event for whichever view it concerns; the set-up below is for this view
    // alone.
    const QXResult r = QXCVMainLoopView::OnViewCreated(view);
    if (!view || !IsThisView(view))
        return r;
    // A platform view without this interface keeps its cursor visible, and the slideshow goes on.
    if (auto cursor = std::dynamic_pointer_cast<IQXHideMouseCursor>(PlatformView()))
        (void)cursor->SetHideMouseCursor(true); // a switch; it cannot fail in a way that matters here
    WarmHalftoneWhenItMayBeUsed();
    std::shared_ptr<IQXPhotoService> photos;
    std::shared_ptr<IQXPhotoAccount> account;
    if (GetPhotoService(photos) != QXResult::Ok || !photos ||
        photos->FindAccount(m_siteName, m_accountName, account) != QXResult::Ok || !account)
        return QXResult::False;
    std::shared_ptr<IQXPhotoAlbumLoader> loader;
    if (account->GetAlbumLoader(m_albumId, loader) != QXResult::Ok || !loader)
        return QXResult::Failed;
    // Stored before SetHandler and Load, because reports fall back on m_loader when they bring no
    // loader, and TryStart returns at once without it.
    m_loader = loader;
    const QXResult handled = m_loader->SetHandler(Self());
    if (handled != QXResult::Ok)
        return handled;
    return m_loader->Load();
}

QXResult QXPhotoSlideshowView::OnViewActivated(const std::shared_ptr<IQXView>& view) {
    if (!IsThisView(view))
        return QXResult::Ok;
    if (m_threads)
        m_threads->ResumeAll();
    // Read at each activation, so a changed preference counts from the next time the view is
    // shown.
    if (GetPhotoSlideshowNoSleep()) {
        // Released first, so the old preventer is gone before a new one is made; a plain
        // assignment would have both alive for a moment.
        m_sleepPreventer.reset();
        m_sleepPreventer = MakeSleepPreventer();
    }
    // Run by the frame thread at its next frame, and only once playing.
    m_loop.RequestRefresh();
    m_loop.SetPaused(false);
    return QXResult::Ok;
}

// The counterpart of OnViewActivated: loader threads and playback pause, and the sleep preventer
// goes whatever the preference says now, so a hidden slideshow does not keep the machine awake.
QXResult QXPhotoSlideshowView::OnViewHidden(const std::shared_ptr<IQXView>& view) {
    if (!IsThisView(view))
        return QXResult::Ok;
    if (m_threads)
        m_threads->PauseAll();
    m_sleepPreventer.reset();
    m_loop.SetPaused(true);
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowView::OnFullScreenChanged(bool) {
    m_loop.RefreshCaptionMetrics();
    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) != QXResult::Ok || !messages)
        return QXResult::NotAvailable;
    auto self = Self();
    // The layout is redone after 300 ms and not at once. The lambda holds a shared pointer, so the
    // view lives at least until the posted call has run.
    return messages->PostFunctionAfter(kLayoutDelayMs,
                                       [self]() { return static_cast<int>(self->OnClientLayoutChanged()); });
}

// The base handles the new layout first, then the loop is told to reload; the base's result is
// what the caller gets.
QXResult QXPhotoSlideshowView::OnClientLayoutChanged() {
    const QXResult r = QXCVMainLoopView::OnClientLayoutChanged();
    m_loop.SetReload();
    return r;
}

QXResult QXPhotoSlideshowView::OnDisplayOrientationChanged(QXDisplayOrientation) {
    (void)OnClientLayoutChanged(); // always Ok
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowView::OnToolbarVisibilityChanged(bool) {
    m_loop.RefreshCaptionMetrics();
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowView::OnApplicationResized() {
    m_loop.SetReload();
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowView::OnApplicationSuspended(bool suspended) {
    // Only the active view reacts. A hidden one was paused by OnViewHidden and must not start
    // playing because the application resumes.
    if (!IsActiveView())
        return QXResult::Ok;
    if (!suspended)
        m_loop.RequestRefresh(); // see OnViewActivated
    m_loop.SetPaused(suspended);
    return QXResult::Ok;
}

// Flips the application bars, but only in full screen and while this view is the active one.
// Anything that cannot be queried ends the call with Ok and no change.
QXResult QXPhotoSlideshowView::OnMotion(const std::shared_ptr<IQXMotionEvent>& motion, bool&) {
    std::shared_ptr<IQXApplicationBarService> bars;
    if (!motion || GetApplicationBarService(bars) != QXResult::Ok || !bars || !IsFullScreen() ||
        !IsActiveView())
        return QXResult::Ok;
    int action = 0;
    int button = 1;
    if (motion->GetAction(action) != QXResult::Ok)
        return QXResult::Ok;
    // A motion that cannot name its button counts as button 1, so it can still flip the bars.
    if (motion->GetButton(button) != QXResult::Ok)
        button = 1;
    bool visible = false;
    // The present state must be known to flip it, so a failed IsVisible changes nothing.
    if (action == 1 && button == 1 && bars->IsVisible(visible) == QXResult::Ok)
        (void)bars->SetVisible(!visible); // the bar service animates; nothing to undo
    return QXResult::Ok;
}
