#pragma once

#include "framework/core/QXListeners.h"
#include "framework/view/IQXToolbar.h"
#include "shell/win/NavigationBarWnd.h"
#include "shell/win/ToolbarWnd.h"

#include <map>

#include <memory>

namespace platform {
class MainFrameWindow;
}

// The bars in the main window: the navigation bar along the top, the
// toolbar along the bottom, and the active view in the area between them
// (under both, see-through bars in full screen). The window's background
// and the bars show the frame background, repainted when the theme changes.
// The toolbar's sections show the active view's three toolbar models, the
// navigation bar its caption.
//
// A plain placement that does not hide or slide the bars. UI thread only.
class MainFrameBars final : public EQXView,
                            public EQXApplicationCaption,
                            public EQXApplicationClient,
                            public EQXTheme,
                            public std::enable_shared_from_this<MainFrameBars> {
public:
    explicit MainFrameBars(std::shared_ptr<platform::MainFrameWindow> frame);
    ~MainFrameBars() override;
    MainFrameBars(const MainFrameBars&) = delete;
    MainFrameBars& operator=(const MainFrameBars&) = delete;

    // Makes the toolbar, then the navigation bar, puts both in the window,
    // shows them and starts listening. False (nothing left behind) when a
    // bar cannot be made or it was done already.
    bool Create();
    // Stops listening and takes the bars out of the window.
    void Destroy();

    NavigationBarWnd& NavigationBar() { return *m_navigation; }
    ToolbarWnd& Toolbar() { return *m_toolbar; }
    // Hands models to the toolbar's sections by key, in key order: NullArgument
    // for a null model, NotAvailable for a key without a toolbar section;
    // the entries before stay handed over.
    QXResult SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>& toolbars);
    // Lays the bars and the content area out for the current state.
    void UpdateLayout();

    // EQXView: copies of a shown view's three toolbar models go to the
    // toolbar (a section whose model is empty gets "NoAction"); NullArgument
    // for no view.
    QXResult OnViewCreated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewActivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewHidden(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplaced() override { return QXResult::Ok; }
    // EQXApplicationCaption
    QXResult OnCaptionChanged(const std::wstring& caption) override;
    // EQXApplicationClient
    QXResult OnFullScreenChanged(bool fullScreen) override;
    QXResult OnClientLayoutChanged() override;
    QXResult OnDisplayOrientationChanged(QXDisplayOrientation) override { return QXResult::Ok; }
    // EQXTheme: repaints the bars (the frame background was refreshed).
    QXResult OnThemeChanged() override;

private:
    GtkAllocation Place(GtkWidget* bar, int width, int height) const;
    void Redraw();
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);

    std::shared_ptr<platform::MainFrameWindow> m_frame;
    std::unique_ptr<NavigationBarWnd> m_navigation;
    std::unique_ptr<ToolbarWnd> m_toolbar;
    bool m_listening = false;
    int m_topHeight = 0;
    int m_bottomHeight = 0;
};
