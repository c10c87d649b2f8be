#include "shell/win/QXWinMFCApplicationBarService.h"

#include "app/slideshow/CQmTweener.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/view/QXFrameBackground.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"
#include "shell/win/ApplicationBarChildToolbar.h"
#include "shell/win/CaptionWnd.h"
#include "shell/win/FrameBackgroundDC.h"

#include <glib.h>

#include <cmath>
#include <new>

// One slide of the bars. It posts itself step after step while the service
// still runs it; a newer slide, a cancelled one or a service that has gone
// ends the chain at its next step.
class QXWinMFCApplicationBarService::Slide final : public IQXMessageCallback,
                                                   public CQmTweener::IListener,
                                                   public std::enable_shared_from_this<Slide> {
public:
    Slide(std::weak_ptr<QXWinMFCApplicationBarService> service, std::uint32_t tick, bool show, float progress)
        : service(std::move(service)), lastTick(tick), show(show), value(progress) {}

    QXResult Invoke() override {
        auto owner = service.lock();
        if (!owner || owner->m_slide.get() != this)
            return QXResult::Ok;
        if (owner->StepSlide(*this))
            (void)Post(kStepMs); // a failed post ends the slide there (see Post)
        return QXResult::Ok;
    }

    void OnTweenFinished(CQmTweener::CTweenItem*) override { finished = true; }

    // Posts the next step after `delayMs`. When it cannot be posted, the
    // slide ends at once so that the bars do not stay half-way.
    QXResult Post(int delayMs) {
        std::shared_ptr<IQXMessageCallbackService> messages;
        QXResult result = GetMessageCallbackService(messages);
        if (result == QXResult::Ok && messages)
            result = messages->PostMessageCallbackAfter(shared_from_this(), delayMs);
        if (result != QXResult::Ok) {
            if (auto owner = service.lock(); owner && owner->m_slide.get() == this)
                owner->EndSlide();
        }
        return result;
    }

    std::weak_ptr<QXWinMFCApplicationBarService> service;
    std::uint32_t lastTick;
    bool show;
    // The tweened share of the slide still to go; the service's progress
    // follows it after every step.
    float value;
    std::unique_ptr<CQmTweener> tweener;
    bool finished = false;
};

namespace {

std::uint32_t MonotonicMilliseconds() {
    return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000);
}

} // namespace

QXWinMFCApplicationBarService::QXWinMFCApplicationBarService(std::shared_ptr<platform::MainFrameWindow> frame,
                                                             Clock clock)
    : m_frame(std::move(frame)), m_clock(clock ? std::move(clock) : Clock(MonotonicMilliseconds)) {}

QXWinMFCApplicationBarService::~QXWinMFCApplicationBarService() {
    DestroyBarWindows();
}

QXResult QXWinMFCApplicationBarService::Initialize() {
    auto self = std::static_pointer_cast<QXWinMFCApplicationBarService>(shared_from_this());
    // Adding a listener always succeeds.
    (void)AddEventListener<EQXApplication>(std::static_pointer_cast<EQXApplication>(self));
    (void)AddEventListener<EQXApplicationClient>(std::static_pointer_cast<EQXApplicationClient>(self));
    (void)AddEventListener<EQXApplicationCaption>(std::static_pointer_cast<EQXApplicationCaption>(self));
    (void)AddEventListener<EQXTheme>(std::static_pointer_cast<EQXTheme>(self));
    return QXApplicationBarService::Initialize();
}

QXResult QXWinMFCApplicationBarService::Terminate() {
    const QXResult result = QXApplicationBarService::Terminate();
    DestroyBarWindows();
    auto self = std::static_pointer_cast<QXWinMFCApplicationBarService>(shared_from_this());
    // Each was added once by Initialize; an event service gone already has none.
    (void)RemoveEventListener<EQXTheme>(std::static_pointer_cast<EQXTheme>(self));
    (void)RemoveEventListener<EQXApplicationCaption>(std::static_pointer_cast<EQXApplicationCaption>(self));
    (void)RemoveEventListener<EQXApplicationClient>(std::static_pointer_cast<EQXApplicationClient>(self));
    (void)RemoveEventListener<EQXApplication>(std::static_pointer_cast<EQXApplication>(self));
    return result;
}

QXResult QXWinMFCApplicationBarService::GetName(std::wstring& name) {
    name = L"QXWinMFCApplicationBarService";
    return QXResult::Ok;
}

bool QXWinMFCApplicationBarService::CreateBarWindows() {
    platform::AssertUiThread("QXWinMFCApplicationBarService::CreateBarWindows");
    if (m_created)
        return true;
    if (!m_frame || !m_toolbar.Create() || !m_navigation.Create())
        return false;
    m_created = true;
    // The navigation bar lies above the toolbar where they meet.
    (void)m_frame->AddBar(m_toolbar.Widget());    // a new widget has no parent
    (void)m_frame->AddBar(m_navigation.Widget()); // likewise
    m_frame->SetBarPlacement(
        [this](GtkWidget* bar, int width, int height) { return Place(bar, width, height); });
    m_frame->SetBackgroundPainter([widget = m_frame->ContentArea()](cairo_t* cr, int width, int height) {
        FrameBackgroundDC& cache = GetFrameBackgroundDC();
        cache.Render({0, 0, width, height});
        PaintFrameBackground(cache, gtk_widget_get_parent(widget), cr, {0, 0, width, height});
    });
    std::weak_ptr<platform::MainFrameWindow> weakFrame = m_frame;
    SetFrameBackgroundRefresh([weakFrame] {
        auto frame = weakFrame.lock();
        if (!frame)
            return;
        GtkWidget* window = GTK_WIDGET(frame->Native());
        GetFrameBackgroundDC().Refresh(
            {0, 0, gtk_widget_get_allocated_width(window), gtk_widget_get_allocated_height(window)});
        frame->Invalidate();
    });
    // The caption buttons follow the window's state.
    g_signal_connect(m_frame->Native(), "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) {
                         if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
                             static_cast<QXWinMFCApplicationBarService*>(self)->Layout();
                         return FALSE;
                     }),
                     this);
    m_navigation.ApplyFullScreenStyle(IsFullScreen());
    m_toolbar.ApplyFullScreenStyle(IsFullScreen());
    return true;
}

void QXWinMFCApplicationBarService::DestroyBarWindows() {
    m_slide.reset();
    // The window is not kept beyond the bars: the program lets it go at its end.
    auto frame = std::move(m_frame);
    if (!m_created)
        return;
    m_created = false;
    SetFrameBackgroundRefresh({});
    g_signal_handlers_disconnect_by_data(frame->Native(), this);
    frame->SetBarPlacement({});
    frame->SetBackgroundPainter({});
    frame->SetContentInsets(0, 0, 0, 0);
    frame->RemoveBar(m_navigation.Widget());
    frame->RemoveBar(m_toolbar.Widget());
    gtk_widget_hide(m_navigation.Widget());
    gtk_widget_hide(m_toolbar.Widget());
}

QXResult QXWinMFCApplicationBarService::SetVisible(bool visible) {
    platform::AssertUiThread("QXWinMFCApplicationBarService::SetVisible");
    if (!m_created)
        return QXResult::NotAvailable;
    if (visible == m_visible)
        return QXResult::Ok;
    const bool fullScreen = IsFullScreen();
    if (m_progress != 0.0f && fullScreen)
        return QXResult::Ok; // a slide is running: the request is dropped
    // Outside full screen the bars go to their new place at once, ending a
    // slide that was still running (full screen was left during it).
    if (!fullScreen)
        m_slide.reset();
    m_progress = fullScreen ? 1.0f : 0.0f;
    m_visible = visible;
    Layout();
    FireEvent<EQXToolbar>(
        [visible](EQXToolbar& listener) { return listener.OnToolbarVisibilityChanged(visible); });
    if (!fullScreen) {
        std::shared_ptr<IQXApplicationClient> client;
        if (GetApplicationClient(client) == QXResult::Ok && client)
            return client->UpdateLayout();
        return QXResult::Ok;
    }
    auto self = std::static_pointer_cast<QXWinMFCApplicationBarService>(shared_from_this());
    std::shared_ptr<Slide> slide;
    try {
        slide = std::make_shared<Slide>(self, m_clock(), visible, m_progress);
    } catch (const std::bad_alloc&) {
        EndSlide();
        return QXResult::Failed;
    }
    m_slide = slide;
    return slide->Post(visible ? 0 : kHideDelayMs);
}

QXResult QXWinMFCApplicationBarService::IsVisible(bool& visible) {
    visible = m_visible;
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::GetBarHeight(int bar, int& height) {
    height = 0;
    if (!m_created || (bar != 0 && bar != 1))
        return QXResult::Ok;
    ApplicationBarWnd& window = bar == 0 ? static_cast<ApplicationBarWnd&>(m_navigation) : m_toolbar;
    const float scale = GetScreenDPI() / 96.0f;
    const int pixels = window.GetBarHeight();
    height = scale > 0 ? static_cast<int>(std::lround(pixels / scale)) : pixels;
    return QXResult::Ok;
}

QXResult
QXWinMFCApplicationBarService::SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>& toolbars) {
    if (!m_created)
        return QXResult::NotAvailable;
    for (const auto& [key, model] : toolbars) {
        if (!model)
            return QXResult::NullArgument;
        std::shared_ptr<ApplicationBarChildWnd> child;
        auto section = m_toolbar.FindChild(key, child)
                           ? std::dynamic_pointer_cast<ApplicationBarChildToolbar>(child)
                           : nullptr;
        if (!section)
            return QXResult::NotAvailable;
        (void)section->GetActionToolbar().SetToolbar(model); // the model is not null
    }
    return QXResult::Ok;
}

bool QXWinMFCApplicationBarService::StepSlide(Slide& slide) {
    if (IsFullScreen()) {
        const std::uint32_t now = m_clock();
        if (slide.tweener) {
            slide.tweener->Advance(static_cast<float>(now - slide.lastTick) * 0.001f);
        } else {
            slide.tweener = std::make_unique<CQmTweener>();
            if (slide.show)
                slide.tweener->AddTween(CQmTweener::Cubic(), CQmTweener::EASE_OUT, kShowSeconds, &slide.value,
                                        0.0f);
            else
                slide.tweener->AddTween(CQmTweener::Exponential(), CQmTweener::EASE_OUT, kHideSeconds,
                                        &slide.value, 0.0f);
            slide.tweener->AddListener(&slide);
        }
        slide.lastTick = now;
        m_progress = slide.value;
    } else {
        slide.finished = true;
    }
    if (!slide.finished) {
        MoveBars();
        return true;
    }
    EndSlide();
    return false;
}

void QXWinMFCApplicationBarService::EndSlide() {
    m_slide.reset();
    m_progress = 0.0f;
    Layout();
    std::shared_ptr<IQXApplicationClient> client;
    if (GetApplicationClient(client) == QXResult::Ok && client)
        (void)client->UpdateLayout(); // the bars stand at rest whatever the client makes of it
}

void QXWinMFCApplicationBarService::Layout() {
    if (!m_created)
        return;
    const int top = m_navigation.GetBarHeight();
    const int bottom = m_toolbar.GetBarHeight();
    // In full screen the view takes the whole window, under the bars;
    // outside it the area that shown bars leave.
    if (IsFullScreen() || !m_visible)
        m_frame->SetContentInsets(0, 0, 0, 0);
    else
        m_frame->SetContentInsets(0, top, 0, bottom);
    m_navigation.LayoutChildren();
    m_toolbar.LayoutChildren();
    m_frame->RecalcLayout();
    MoveBars();
}

void QXWinMFCApplicationBarService::MoveBars() {
    if (!m_created)
        return;
    const int top = m_navigation.GetBarHeight();
    const int bottom = m_toolbar.GetBarHeight();
    GtkWidget* area = gtk_widget_get_parent(m_frame->ContentArea());
    const int width = gtk_widget_get_allocated_width(area);
    const int height = gtk_widget_get_allocated_height(area);
    const auto resting = [&](GtkWidget* bar) {
        const GtkAllocation a = RestingPlace(bar, width, height);
        return QXRect{a.x, a.y, a.x + a.width, a.y + a.height};
    };
    FreezeBackground(m_navigation, resting(m_navigation.Widget()));
    FreezeBackground(m_toolbar, resting(m_toolbar.Widget()));
    // A bar with no row in the window is hidden, so that no sliver of it shows.
    const int topShift = static_cast<int>(top * m_progress);
    const int bottomShift = static_cast<int>(bottom * m_progress);
    gtk_widget_set_visible(m_navigation.Widget(), (m_visible ? top - topShift : topShift) > 0);
    gtk_widget_set_visible(m_toolbar.Widget(),
                           !m_replacing && (m_visible ? bottom - bottomShift : bottomShift) > 0);
    m_frame->MoveBars();
    Redraw();
}

void QXWinMFCApplicationBarService::FreezeBackground(ApplicationBarWnd& bar, const QXRect& resting) {
    if (m_progress != 0.0f && bar.FrozenBackground().IsEmpty())
        bar.SetFrozenBackground(resting);
    else if (m_progress == 0.0f && !bar.FrozenBackground().IsEmpty())
        bar.SetFrozenBackground({});
}

GtkAllocation QXWinMFCApplicationBarService::RestingPlace(GtkWidget* bar, int width, int height) {
    // Inside the frame the window draws: the resize frame at the sides and
    // the border lines stay uncovered. A maximised or full-screen window has
    // neither, and there the bars span the whole width.
    const platform::FrameMetrics frame = m_frame->CurrentFrame();
    const bool edgeToEdge = frame.maximised || frame.fullScreen;
    const int b = edgeToEdge ? 0 : frame.frame;
    if (bar == m_navigation.Widget()) {
        const int d = edgeToEdge ? 0 : frame.border;
        return {b, d, width - 2 * b, m_navigation.GetBarHeight()};
    }
    const int h = m_toolbar.GetBarHeight();
    if (edgeToEdge)
        return {0, height - h, width, h};
    // The bottom frame's band, less its border lines, takes half a frame of
    // the bar's bottom.
    const int top = height - h + (b / 2 - b);
    const int bottom = height + frame.border - b;
    return {b, top, width - 2 * b, bottom - top};
}

GtkAllocation QXWinMFCApplicationBarService::Place(GtkWidget* bar, int width, int height) {
    // Hidden bars rest just outside the window's edge; a sliding bar stands
    // the remaining share of its height away from where it is going.
    if (bar == m_navigation.Widget()) {
        GtkAllocation place = RestingPlace(bar, width, height);
        const int s = static_cast<int>(place.height * m_progress);
        place.y = m_visible ? place.y - s : place.y - place.height + s;
        return place;
    }
    if (bar == m_toolbar.Widget() && !m_replacing) {
        GtkAllocation place = RestingPlace(bar, width, height);
        const int s = static_cast<int>(place.height * m_progress);
        place.y = m_visible ? place.y + s : place.y + place.height - s;
        return place;
    }
    return {0, 0, 0, 0};
}

void QXWinMFCApplicationBarService::Redraw() {
    gtk_widget_queue_draw(m_navigation.Widget());
    gtk_widget_queue_draw(m_toolbar.Widget());
}

QXResult QXWinMFCApplicationBarService::OnApplicationStarted() {
    if (!CreateBarWindows())
        return QXResult::NotAvailable;
    (void)SetVisible(true); // the bars exist: Ok (it shows them)
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::OnApplicationDestroying() {
    DestroyBarWindows();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::OnFullScreenChanged(bool fullScreen) {
    if (!m_created)
        return QXResult::Ok;
    m_navigation.ApplyFullScreenStyle(fullScreen);
    m_toolbar.ApplyFullScreenStyle(fullScreen);
    Layout();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::OnClientLayoutChanged() {
    Layout();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::OnCaptionChanged(const std::wstring& caption) {
    if (m_created && m_navigation.GetCaptionWnd())
        m_navigation.GetCaptionWnd()->SetText(caption);
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::OnThemeChanged() {
    // A switch of the touch mode changes the buttons' sizes, and with them
    // the bars' heights: at once, as every other theme setting.
    if (m_created) {
        m_navigation.ApplyThemeSizes();
        m_toolbar.ApplyThemeSizes();
    }
    Layout();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::OnViewActivated(const std::shared_ptr<IQXView>&) {
    Layout();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::OnViewShown(const std::shared_ptr<IQXView>& view) {
    (void)QXApplicationBarService::OnViewShown(view); // a null view changes no section
    Layout();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::OnActiveViewReplacing(const std::shared_ptr<IQXView>&) {
    m_replacing = true;
    Layout();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationBarService::OnActiveViewReplaced() {
    m_replacing = false;
    Layout();
    return QXResult::Ok;
}
