#pragma once

#include "framework/core/IQXApplicationService.h"

#include <gtk/gtk.h>

// A window in the row of an application bar (a toolbar section, the
// caption). The bar asks each child for the size it wants and places it.
//
// The child's widget is made by the child itself and handed to the bar with
// AttachWidget; the child holds a reference to it and destroys it at its end.
// UI thread only.
class ApplicationBarChildWnd {
public:
    ApplicationBarChildWnd() = default;
    virtual ~ApplicationBarChildWnd();
    ApplicationBarChildWnd(const ApplicationBarChildWnd&) = delete;
    ApplicationBarChildWnd& operator=(const ApplicationBarChildWnd&) = delete;

    // The size the child wants in device pixels.
    virtual void GetSize(QXSize& size) = 0;
    // Whether clicks on the child go through to the window beneath while the
    // main window is not full screen, as they do on a bar's empty parts (the
    // caption, which drags the window).
    virtual bool IsHitTransparent() const { return false; }
    // Takes up the theme's sizes again (the touch mode was switched).
    virtual void ApplyThemeSizes() {}

    GtkWidget* Widget() const { return m_widget; }
    // Whether the widget has been made.
    bool IsWindow() const { return m_widget != nullptr; }
    // Whether the widget has been made and is shown.
    bool IsWindowVisible() const;

protected:
    // Makes `widget` this child's window and puts it, shown, into `parent`
    // (a bar's widget, or any container). False, with the widget untouched,
    // when the child already has one or either is null.
    bool AttachWidget(GtkWidget* parent, GtkWidget* widget);

private:
    GtkWidget* m_widget = nullptr;
};
