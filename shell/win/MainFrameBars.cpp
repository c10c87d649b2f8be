/*
 * Puts the navigation bar and the toolbar into the main window and keeps their sizes, contents and
 * background in step with the application. Create builds the bars, gives the frame callbacks for
 * placement and painting and joins four listener lists; Destroy takes that back. Changes of full
 * screen, client layout, theme, window state and shown view end in UpdateLayout, which stores the
 * bar heights and asks the frame for a new layout. Place then answers the frame from those stored
 * heights. A null m_navigation means the bars do not exist, and the methods test it before they
 * touch a bar.
 */
#include "shell/win/MainFrameBars.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/core/QXEventService.h"
#include "framework/view/IQXView.h"
#include "framework/view/QXFrameBackground.h"
#include "framework/view/QXToolbar.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"
#include "shell/win/ApplicationBarChildToolbar.h"
#include "shell/win/CaptionWnd.h"
#include "shell/win/FrameBackgroundDC.h"

MainFrameBars::MainFrameBars(std::shared_ptr<platform::MainFrameWindow> frame) : m_frame(std::move(frame)) {}

MainFrameBars::~MainFrameBars() {
    Destroy();
}

bool MainFrameBars::Create() {
    platform::AssertUiThread("MainFrameBars::Create");
    // Turning away a second call keeps the listeners and the signal handler from being added
    // twice. After Destroy m_navigation is null again, so Create may run anew.
    if (!m_frame || m_navigation)
        return false;
    // Both bars are built in locals, so when one fails the other is destroyed on return and the
    // members stay empty.
    auto toolbar = std::make_unique<ToolbarWnd>();
    auto navigation = std::make_unique<NavigationBarWnd>();
    if (!toolbar->Create() || !navigation->Create())
        return false;
    m_toolbar = std::move(toolbar);
    m_navigation = std::move(navigation);
    // The navigation bar lies above the toolbar where they meet.
    (void)m_frame->AddBar(m_toolbar->Widget());    // a new widget has no parent
    (void)m_frame->AddBar(m_navigation->Widget()); // likewise
    // The callback holds a bare this, so Destroy must clear it before this object goes.
    m_frame->SetBarPlacement(
        [this](GtkWidget* bar, int width, int height) { return Place(bar, width, height); });
    // The painter captures the content area, not this, and looks up its parent at each paint. The
    // shared cache is rendered for the current size first, then painted from.
    m_frame->SetBackgroundPainter([widget = m_frame->ContentArea()](cairo_t* cr, int width, int height) {
        FrameBackgroundDC& cache = GetFrameBackgroundDC();
        cache.Render({0, 0, width, height});
        PaintFrameBackground(cache, gtk_widget_get_parent(widget), cr, {0, 0, width, height});
    });
    // The refresh callback is stored outside this object. A weak pointer lets the window go while
    // the callback is still set; the callback then does nothing.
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
    // The handler receives a raw this, and Destroy finds the connection again by that same
    // pointer.
    g_signal_connect(m_frame->Native(), "window-state-event", G_CALLBACK(OnWindowState), this);

    // shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the object, so
    // owners must create it with std::make_shared or the like.
    auto self = shared_from_this();
    // Adding a listener always succeeds.
    (void)AddEventListener<EQXView>(std::static_pointer_cast<EQXView>(self));
    (void)AddEventListener<EQXApplicationCaption>(std::static_pointer_cast<EQXApplicationCaption>(self));
    (void)AddEventListener<EQXApplicationClient>(std::static_pointer_cast<EQXApplicationClient>(self));
    (void)AddEventListener<EQXTheme>(std::static_pointer_cast<EQXTheme>(self));
    m_listening = true;

    // The events only report later changes, so the full-screen state of this moment is applied
    // here once by hand.
    m_navigation->ApplyFullScreenStyle(IsFullScreen());
    m_toolbar->ApplyFullScreenStyle(IsFullScreen());
    gtk_widget_show(m_toolbar->Widget());
    gtk_widget_show(m_navigation->Widget());
    UpdateLayout();
    return true;
}

void MainFrameBars::Destroy() {
    // From the destructor there is no owner left to take off the lists (the
    // event service, which held one, has gone).
    if (auto self = weak_from_this().lock(); self && m_listening) {
        // Each was added once in Create; a service already gone has none.
        (void)RemoveEventListener<EQXTheme>(std::static_pointer_cast<EQXTheme>(self));
        (void)RemoveEventListener<EQXApplicationClient>(std::static_pointer_cast<EQXApplicationClient>(self));
        (void)RemoveEventListener<EQXApplicationCaption>(
            std::static_pointer_cast<EQXApplicationCaption>(self));
        (void)RemoveEventListener<EQXView>(std::static_pointer_cast<EQXView>(self));
    }
    m_listening = false;
    // A repeated call, or one without a successful Create, ends here, since there are no bars to
    // take out.
    if (!m_navigation)
        return;
    // The callbacks and the signal handler go before the bars, so that none of them reaches a bar
    // already destroyed.
    SetFrameBackgroundRefresh({});
    g_signal_handlers_disconnect_by_data(m_frame->Native(), this);
    m_frame->SetBarPlacement({});
    m_frame->SetBackgroundPainter({});
    m_frame->SetContentInsets(0, 0, 0, 0);
    // The frame is given each widget while its owner still exists; only then are the owners reset.
    m_frame->RemoveBar(m_navigation->Widget());
    m_frame->RemoveBar(m_toolbar->Widget());
    m_navigation.reset();
    m_toolbar.reset();
}

// For a window of 1000 by 600 with bar heights 50 and 40, the navigation bar gets {0, 0, 1000, 50}
// and the toolbar {0, 560, 1000, 40}. A widget that is neither gets an empty rectangle.
GtkAllocation MainFrameBars::Place(GtkWidget* bar, int width, int height) const {
    if (m_navigation && bar == m_navigation->Widget())
        return {0, 0, width, m_topHeight};
    if (m_toolbar && bar == m_toolbar->Widget())
        return {0, height - m_bottomHeight, width, m_bottomHeight};
    return {0, 0, 0, 0};
}

void MainFrameBars::UpdateLayout() {
    if (!m_navigation)
        return;
    // The heights must be stored before RecalcLayout below, because Place works from them.
    m_topHeight = m_navigation->GetBarHeight();
    m_bottomHeight = m_toolbar->GetBarHeight();
    // In full screen the view takes the whole window, under the bars.
    if (IsFullScreen())
        m_frame->SetContentInsets(0, 0, 0, 0);
    else
        m_frame->SetContentInsets(0, m_topHeight, 0, m_bottomHeight);
    m_navigation->LayoutChildren();
    m_toolbar->LayoutChildren();
    m_frame->RecalcLayout();
    Redraw();
}

// Has no null check of its own: both bars must exist, which UpdateLayout has made sure of.
void MainFrameBars::Redraw() {
    gtk_widget_queue_draw(m_navigation->Widget());
    gtk_widget_queue_draw(m_toolbar->Widget());
}

QXResult MainFrameBars::OnViewShown(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    std::map<int, std::shared_ptr<IQXToolbar>> toolbars;
    for (int index = 0; index < 3; ++index) {
        // The section gets a new model even if the view offers none for this index, so it does not
        // keep the previous view's. Such a copy stays empty, without "NoAction", which is added
        // only for a model that reports zero items.
        auto copy = std::make_shared<QXToolbar>();
        std::shared_ptr<IQXToolbar> model;
        if (view->GetToolbar(index, model) == QXResult::Ok && model) {
            int count = 0;
            (void)model->GetCount(count); // Ok
            for (int item = 0; item < count; ++item) {
                std::wstring text;
                if (model->GetItem(item, text) == QXResult::Ok)
                    (void)copy->Add(text.c_str()); // Ok for any text
            }
            // An empty section still shows one (disabled) button.
            if (count == 0)
                (void)copy->Add(L"NoAction");
        }
        toolbars[index] = copy;
    }
    (void)SetToolbars(toolbars); // every key is a section of the toolbar
    UpdateLayout();
    return QXResult::Ok;
}

QXResult MainFrameBars::SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>& toolbars) {
    if (!m_toolbar)
        return QXResult::NotAvailable;
    for (const auto& [key, model] : toolbars) {
        if (!model)
            return QXResult::NullArgument;
        std::shared_ptr<ApplicationBarChildWnd> child;
        // A missing child and a child of another kind both end up as null here and get the same
        // answer.
        auto section = m_toolbar->FindChild(key, child)
                           ? std::dynamic_pointer_cast<ApplicationBarChildToolbar>(child)
                           : nullptr;
        if (!section)
            return QXResult::NotAvailable;
        (void)section->GetActionToolbar().SetToolbar(model); // the model is not null
    }
    return QXResult::Ok;
}

QXResult MainFrameBars::OnCaptionChanged(const std::wstring& caption) {
    if (m_navigation && m_navigation->GetCaptionWnd())
        m_navigation->GetCaptionWnd()->SetText(caption);
    return QXResult::Ok;
}

// The argument sets only the style. UpdateLayout picks the insets by IsFullScreen(), so the
// application's state must have switched before this is called.
QXResult MainFrameBars::OnFullScreenChanged(bool fullScreen) {
    if (!m_navigation)
        return QXResult::Ok;
    m_navigation->ApplyFullScreenStyle(fullScreen);
    m_toolbar->ApplyFullScreenStyle(fullScreen);
    UpdateLayout();
    return QXResult::Ok;
}

QXResult MainFrameBars::OnClientLayoutChanged() {
    UpdateLayout();
    return QXResult::Ok;
}

QXResult MainFrameBars::OnThemeChanged() {
    // UpdateLayout also reads the bar heights again, in case the new theme changes them, and ends
    // by redrawing both bars.
    if (m_navigation)
        UpdateLayout();
    return QXResult::Ok;
}

gboolean MainFrameBars::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* bars = static_cast<MainFrameBars*>(self);
    // When both bits changed at once the first branch is enough, since OnFullScreenChanged lays
    // out as well.
    if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)
        (void)bars->OnFullScreenChanged(IsFullScreen()); // always Ok
    else if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
        bars->UpdateLayout(); // the caption buttons follow the state
    // FALSE lets the signal's other handlers run.
    return FALSE;
}
