#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXRect.h"
#include "shell/win/LQXPNGStrip.h"
#include "shell/win/LQXPNGToolbarListener.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A row of square-cornered buttons, each drawn from a four-frame PNG strip
// of the current theme (normal, hot, pressed, disabled), tinted in the
// theme's icon colour and scaled to the screen's DPI. Buttons stand side by
// side from the left, each the image size; button n is known to the
// listener by the data it was added with.
//
// The strips come from the shared strip cache, so a paint reads no file.
// Enabled states are asked of the listener a few times a second while the
// control is shown (and when it is shown, and before a press), the way idle
// updates refresh them. Only the first 4096 buttons
// react to clicks. UI thread only.
class LQXPNGToolbarCtrl {
public:
    static constexpr int kMaxCommandButtons = 4096;

    LQXPNGToolbarCtrl() = default;
    ~LQXPNGToolbarCtrl();
    LQXPNGToolbarCtrl(const LQXPNGToolbarCtrl&) = delete;
    LQXPNGToolbarCtrl& operator=(const LQXPNGToolbarCtrl&) = delete;

    // Makes the control's widget and adds it to `parent` (a GtkContainer).
    // False for a null parent or listener, a parent that is no container, or
    // a second call.
    bool Create(GtkWidget* parent, int imageWidth, int imageHeight, LQXPNGToolbarListener* listener);
    // The size of every button; the control resizes to its buttons. False
    // for a size below 1.
    bool SetImageSize(int width, int height);
    // Appends a button drawn from the strip at `iconPath` (relative to the
    // theme folder, looked up at each paint); always true.
    bool AddButton(const LQXPath& iconPath, std::uint32_t data);
    // Removes every button; always true.
    bool RemoveAllButtons();

    // All buttons side by side: (count x image width, image height); 0 x 0
    // without buttons.
    void GetMaxSize(int& width, int& height) const;
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    bool GetButtonData(int index, std::uint32_t& data) const;
    // The button's rectangle in the control's own pixels.
    bool GetItemRect(int index, LQXIconBox& rect) const;
    // The same in screen pixels; false also while the control is not shown.
    bool GetItemScreenRect(int index, QXRect& rect) const;
    bool IsButtonEnabled(int index) const;
    // The button's drawing state (kStripItem* flags) and whether it is held
    // down under the pointer.
    unsigned GetItemState(int index, bool& pressed) const;

    // Asks the listener for every button's enabled state and repaints the
    // buttons that changed.
    void UpdateButtons();
    // Called with the button index of a click (press and release on the same
    // enabled button).
    void SetClickHandler(std::function<void(int index)> handler) { m_onClick = std::move(handler); }

    GtkWidget* GetWidget() const { return m_widget; }

private:
    struct Button {
        LQXPath icon;
        std::uint32_t data = 0;
        bool enabled = true;
    };

    int ButtonAt(double x, double y) const;
    void SetHot(int index);
    void DrawButton(cairo_t* cr, int index);
    void ResizeToButtons();

    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
    static gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer self);
    static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip,
                                   gpointer self);
    static gboolean OnUpdateTimer(gpointer self);
    static void OnMapChanged(GtkWidget* widget, gpointer self);

    GtkWidget* m_widget = nullptr;
    LQXPNGToolbarListener* m_listener = nullptr; // not owned
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    std::vector<Button> m_buttons;
    int m_hot = -1;
    int m_pressed = -1;
    guint m_updateTimer = 0;
    std::function<void(int)> m_onClick;
};
