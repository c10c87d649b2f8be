#pragma once

#include "shell/win/LQXPNGToolbarCtrl.h"

#include <gtk/gtk.h>

#include <memory>

// A PNG toolbar control together with the listener that owns its buttons:
// a click on a button reaches the listener with the button's data and its
// rectangle on the screen. The control's widget is the toolbar's widget.
// UI thread only.
class LQXPNGToolbar {
public:
    LQXPNGToolbar();
    virtual ~LQXPNGToolbar();
    LQXPNGToolbar(const LQXPNGToolbar&) = delete;
    LQXPNGToolbar& operator=(const LQXPNGToolbar&) = delete;

    // Makes the control in `parent` (a GtkContainer) with buttons of
    // `buttonWidth` x `buttonHeight` pixels. False for a null parent or
    // listener, a second call, or when the control cannot be made. The
    // listener is not owned; it must outlive the toolbar (toolbars are
    // usually their own listener).
    bool Create(GtkWidget* parent, int buttonWidth, int buttonHeight, LQXPNGToolbarListener* listener);

    LQXPNGToolbarCtrl& GetToolbarCtrl() { return *m_control; }
    const LQXPNGToolbarCtrl& GetToolbarCtrl() const { return *m_control; }
    GtkWidget* GetWidget() const { return m_control->GetWidget(); }

protected:
    // A click on button `index`: the listener's OnButtonClicked with the
    // button's data and screen rectangle.
    void OnCommand(int index);

private:
    std::unique_ptr<LQXPNGToolbarCtrl> m_control;
    LQXPNGToolbarListener* m_listener = nullptr; // not owned; set by Create
};
