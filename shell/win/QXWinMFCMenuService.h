#pragma once

#include "framework/core/QXListeners.h"
#include "framework/core/QXMenuService.h"

#include <memory>

namespace platform {
class MainFrameWindow;
}

// The menu service on the desktop: menus are GtkMenu popups placed against
// the main frame's window, shown modally (ShowPopupMenu returns when the
// menu has closed, after the chosen item's action has run on the UI
// thread). It also owns the popup menus' look: when the application has
// started it has every popup menu of the process drawn in the theme's
// colours, and follows theme changes.
//
// Listens to EQXApplication, EQXWinMFCPreTranslateMessage and EQXTheme
// from Initialize to Terminate. UI thread only.
class QXWinMFCMenuService final : public QXMenuService,
                                  public EQXApplication,
                                  public EQXTheme,
                                  public EQXWinMFCPreTranslateMessage,
                                  public std::enable_shared_from_this<QXWinMFCMenuService> {
public:
    // Menus open over `frame`'s window; without one they are placed in
    // screen coordinates of the default screen.
    explicit QXWinMFCMenuService(std::weak_ptr<platform::MainFrameWindow> frame = {});

    QXResult Initialize() override;
    QXResult Terminate() override;

    // NullArgument without a tree.
    QXResult ShowPopupMenu(const std::shared_ptr<IQXMenuFolder>& root, const QXPoint& cursor,
                           const QXRect& exclusion, int horizontalAlignment, int verticalAlignment) override;

    QXResult OnApplicationStarted() override;
    QXResult OnApplicationResized() override { return QXResult::Ok; }
    QXResult OnApplicationSuspended(bool) override { return QXResult::Ok; }
    QXResult OnApplicationDestroying() override { return QXResult::Ok; }
    QXResult OnThemeChanged() override;
    // Every key and pointer event of the main window passes here before the
    // toolkit has it (MainFrameChrome). On the desktop the window menu is the
    // window manager's, outside the process: no command of a program-drawn
    // menu comes back renumbered, so none is taken and `handled` stays.
    QXResult OnPreTranslateMessage(const QXPlatformMessage& message, bool& handled) override;

private:
    std::weak_ptr<platform::MainFrameWindow> m_frame;
};
