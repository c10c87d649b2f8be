#pragma once

#include "framework/core/QXListeners.h"
#include "framework/core/QXRect.h"
#include "framework/view/QXApplicationBarService.h"
#include "shell/win/NavigationBarWnd.h"
#include "shell/win/ToolbarWnd.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace platform {
class MainFrameWindow;
}

// The application's bars in the main window: the navigation bar along the
// top, the toolbar along the bottom. It makes both when the application has
// started, places them, shows the active view's toolbar models and caption
// in them, and shows or hides them.
//
// The bars stand inside the frame that the window draws (its resize frame
// at the sides, the border lines at the edges); a maximised or full-screen
// window has no frame, and there they span its whole width. Outside full
// screen the view gets the area between shown bars (all of the window when
// they are hidden) and showing or hiding takes effect at once,
// also cancelling a slide still running. In full screen the view takes the
// whole window under the bars, which slide in (0.3 s, cubic ease-out) or
// out (0.2 s, exponential ease-out, starting 200 ms after the request);
// a request while a slide runs is dropped. Sliding bars keep showing the
// background of their resting place.
//
// The slide reads a millisecond clock, which tests may replace. UI thread
// only.
class QXWinMFCApplicationBarService final : public QXApplicationBarService,
                                            public EQXApplication,
                                            public EQXApplicationClient,
                                            public EQXApplicationCaption,
                                            public EQXTheme {
public:
    using Clock = std::function<std::uint32_t()>;
    static constexpr int kHideDelayMs = 200;
    static constexpr int kStepMs = 16;
    static constexpr float kShowSeconds = 0.3f;
    static constexpr float kHideSeconds = 0.2f;

    // Without a clock, the monotonic clock in milliseconds.
    explicit QXWinMFCApplicationBarService(std::shared_ptr<platform::MainFrameWindow> frame,
                                           Clock clock = {});
    ~QXWinMFCApplicationBarService() override;
    QXWinMFCApplicationBarService(const QXWinMFCApplicationBarService&) = delete;
    QXWinMFCApplicationBarService& operator=(const QXWinMFCApplicationBarService&) = delete;

    QXResult Initialize() override;
    // Stops listening and takes the bars out of the window.
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;

    // NotAvailable before the bars exist; Ok when the request was taken or
    // changed nothing (also when a slide in full screen drops it).
    QXResult SetVisible(bool visible) override;
    QXResult IsVisible(bool& visible) override;
    // The bar's height in 96-dpi units; 0 for another bar or before the bars
    // exist. Ok.
    QXResult GetBarHeight(int bar, int& height) override;
    // Hands models to the toolbar's sections in key order: NullArgument for
    // a null model, NotAvailable for a key without a section (the entries
    // before stay handed over).
    QXResult SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>& toolbars) override;

    // Makes the toolbar, then the navigation bar, in the main window
    // (hidden). True when both exist (also when made before).
    bool CreateBarWindows();
    // Takes the bars out of the window (when the application ends).
    void DestroyBarWindows();
    NavigationBarWnd* NavigationBar() { return m_created ? &m_navigation : nullptr; }
    ToolbarWnd* Toolbar() { return m_created ? &m_toolbar : nullptr; }
    // The share of a slide still to go: 0 at rest, 1 at its start.
    float GetProgress() const { return m_progress; }
    bool IsSliding() const { return m_slide != nullptr; }

    // EQXApplication: OnApplicationStarted makes and shows the bars
    // (NotAvailable when they cannot be made); OnApplicationDestroying takes
    // them away.
    QXResult OnApplicationStarted() override;
    QXResult OnApplicationResized() override { return QXResult::Ok; }
    QXResult OnApplicationSuspended(bool) override { return QXResult::Ok; }
    QXResult OnApplicationDestroying() override;
    // EQXApplicationClient
    QXResult OnFullScreenChanged(bool fullScreen) override;
    QXResult OnClientLayoutChanged() override;
    QXResult OnDisplayOrientationChanged(QXDisplayOrientation) override { return QXResult::Ok; }
    // EQXApplicationCaption
    QXResult OnCaptionChanged(const std::wstring& caption) override;
    // EQXTheme: the bars take up the theme's sizes (the touch mode) and are
    // laid out and repainted (the frame background was refreshed).
    QXResult OnThemeChanged() override;
    // EQXView
    QXResult OnViewActivated(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>& view) override;
    QXResult OnActiveViewReplaced() override;

private:
    class Slide;

    // Lays the bars and the view area out for the current state and progress.
    void Layout();
    // Places the bars for the slide's progress without laying anything else out.
    void MoveBars();
    // Where a shown bar rests in a window of `width` x `height`.
    GtkAllocation RestingPlace(GtkWidget* bar, int width, int height);
    GtkAllocation Place(GtkWidget* bar, int width, int height);
    void FreezeBackground(ApplicationBarWnd& bar, const QXRect& resting);
    void Redraw();
    // One step of the running slide; false when it has ended.
    bool StepSlide(Slide& slide);
    void EndSlide();

    std::shared_ptr<platform::MainFrameWindow> m_frame;
    Clock m_clock;
    bool m_created = false;
    NavigationBarWnd m_navigation;
    ToolbarWnd m_toolbar;
    float m_progress = 0.0f;
    bool m_visible = false;
    bool m_replacing = false;
    std::shared_ptr<Slide> m_slide;
};
