#include "shell/win/QXWinMFCMenuService.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXUiThread.h"
#include "platform/MainFrameWindow.h"
#include "shell/win/HookForMenuToOwnerDrawMenu.h"
#include "shell/win/MenuTheme.h"
#include "shell/win/PopupMenuFromTree.h"
#include "shell/win/PopupMenuPlacement.h"
#include "shell/win/PopupMenuTracking.h"

#include <gtk/gtk.h>

#include <vector>

QXWinMFCMenuService::QXWinMFCMenuService(std::weak_ptr<platform::MainFrameWindow> frame)
    : m_frame(std::move(frame)) {}

QXResult QXWinMFCMenuService::Initialize() {
    auto self = shared_from_this();
    // Adding a listener always succeeds.
    (void)AddEventListener<EQXApplication>(std::static_pointer_cast<EQXApplication>(self));
    (void)AddEventListener<EQXWinMFCPreTranslateMessage>(
        std::static_pointer_cast<EQXWinMFCPreTranslateMessage>(self));
    (void)AddEventListener<EQXTheme>(std::static_pointer_cast<EQXTheme>(self));
    return QXResult::Ok;
}

QXResult QXWinMFCMenuService::Terminate() {
    auto self = shared_from_this();
    // Each was added once by Initialize; an event service gone already has none.
    (void)RemoveEventListener<EQXApplication>(std::static_pointer_cast<EQXApplication>(self));
    (void)RemoveEventListener<EQXTheme>(std::static_pointer_cast<EQXTheme>(self));
    (void)RemoveEventListener<EQXWinMFCPreTranslateMessage>(
        std::static_pointer_cast<EQXWinMFCPreTranslateMessage>(self));
    return QXResult::Ok;
}

QXResult QXWinMFCMenuService::ShowPopupMenu(const std::shared_ptr<IQXMenuFolder>& root, const QXPoint& cursor,
                                            const QXRect& exclusion, int horizontalAlignment,
                                            int verticalAlignment) {
    DebugAssertUiThread("QXWinMFCMenuService::ShowPopupMenu");
    if (!root)
        return QXResult::NullArgument;
    std::vector<std::shared_ptr<IQXMenuItem>> items;
    GtkWidget* menu = g_object_ref_sink(BuildPopupMenu(*root, items));
    GdkWindow* window = nullptr;
    if (auto frame = m_frame.lock()) {
        // Attached, the menu opens on the frame's screen above the frame.
        gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(frame->Native()), nullptr);
        window = gtk_widget_get_window(GTK_WIDGET(frame->Native()));
    }
    const int command = TrackPopupMenu(
        GTK_MENU(menu), window, PlacePopupMenu(cursor, exclusion, horizontalAlignment, verticalAlignment));
    gtk_widget_destroy(menu);
    g_object_unref(menu);

    if (command == 0)
        return QXResult::Ok;
    const int index = command - kFirstPopupMenuCommand;
    if (index < 0 || index >= static_cast<int>(items.size()))
        return QXResult::False;
    // The action reports its own trouble.
    (void)items[static_cast<std::size_t>(index)]->Execute();
    return QXResult::Ok;
}

QXResult QXWinMFCMenuService::OnApplicationStarted() {
    // From now on every popup menu of the process takes the program's look
    // while the theme asks for it; installing also loads the menu theme.
    return InstallTrackPopupMenuHooks() ? QXResult::Ok : QXResult::False;
}

QXResult QXWinMFCMenuService::OnThemeChanged() {
    return LoadMenuTheme();
}

QXResult QXWinMFCMenuService::OnPreTranslateMessage(const QXPlatformMessage&, bool&) {
    return QXResult::Ok;
}
