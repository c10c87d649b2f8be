#pragma once

#include <gtk/gtk.h>

// Input made up by a test and put on GDK's queue, so it reaches the
// toolkit the way input from the display does: through the process's event
// handler, on the next turn of the main loop. The widget must be realized.
namespace shell::testing {

inline GdkSeat* DefaultSeat() {
    return gdk_display_get_default_seat(gdk_display_get_default());
}

// A new event of `type` on `window` from `device`, marked as sent by a
// program; it owns a reference to the window.
inline GdkEvent* NewEvent(GdkEventType type, GdkWindow* window, GdkDevice* device) {
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(window));
    event->any.send_event = TRUE;
    gdk_event_set_device(event, device);
    return event;
}

inline GdkEvent* NewPointerEvent(GdkEventType type, GtkWidget* widget) {
    return NewEvent(type, gtk_widget_get_window(widget), gdk_seat_get_pointer(DefaultSeat()));
}

// Puts `event` on the queue and frees it; GDK queues a copy.
inline void PutAndFree(GdkEvent* event) {
    gdk_event_put(event);
    gdk_event_free(event);
}

// A key press or release of `keyval` for the toplevel window of `widget`.
inline void PutKey(GtkWidget* widget, GdkEventType type, guint keyval) {
    GdkEvent* event = NewEvent(type, gtk_widget_get_window(gtk_widget_get_toplevel(widget)),
                               gdk_seat_get_keyboard(DefaultSeat()));
    event->key.keyval = keyval;
    PutAndFree(event);
}

// A button event (`type` a press, a double or triple press or a release) of
// `button` on the window of `widget`, at (xRoot, yRoot) on screen.
inline void PutButton(GtkWidget* widget, GdkEventType type, guint button, double xRoot = 10,
                      double yRoot = 20) {
    GdkEvent* event = NewPointerEvent(type, widget);
    event->button.button = button;
    event->button.x = event->button.y = 5;
    event->button.x_root = xRoot;
    event->button.y_root = yRoot;
    PutAndFree(event);
}

// An event of `type` from the pointer with nothing more to it (a motion, a
// scroll down, a crossing) on the window of `widget`.
inline void PutPointer(GtkWidget* widget, GdkEventType type) {
    GdkEvent* event = NewPointerEvent(type, widget);
    if (type == GDK_SCROLL)
        event->scroll.direction = GDK_SCROLL_DOWN;
    PutAndFree(event);
}

// A touch of `type` at (xRoot, yRoot) on the window of `widget`; the first
// finger of a touch drives the pointer (`emulatingPointer`).
inline void PutTouch(GtkWidget* widget, GdkEventType type, bool emulatingPointer, double xRoot = 30,
                     double yRoot = 40) {
    GdkEvent* event = NewPointerEvent(type, widget);
    event->touch.emulating_pointer = emulatingPointer;
    event->touch.x_root = xRoot;
    event->touch.y_root = yRoot;
    PutAndFree(event);
}

} // namespace shell::testing
