#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>

namespace platform {

// A page of the main frame drawn by the program: a drawing area whose draw
// handler paints the frame, with a mouse cursor that hides after a quiet time
// when asked to (a blank cursor) and comes back on motion, on a click and
// when the pointer leaves. UI thread only.
class CanvasPage {
public:
    using DrawHandler = std::function<void(cairo_t* cr, int width, int height)>;
    using SizeHandler = std::function<void(int width, int height)>;

    CanvasPage();
    ~CanvasPage();
    CanvasPage(const CanvasPage&) = delete;
    CanvasPage& operator=(const CanvasPage&) = delete;

    GtkWidget* Widget() const { return m_area; }
    // Repaints at the next frame of the toolkit.
    void QueueRedraw();

    void SetDrawHandler(DrawHandler handler) { m_draw = std::move(handler); }
    void SetSizeHandler(SizeHandler handler) { m_size = std::move(handler); }

    // The auto-hide switch. `shouldHide` says whether hiding applies now
    // (full screen); `onQuiet` runs when the quiet time passed and it did.
    void SetHideCursor(bool hide);
    void SetQuietHandlers(std::function<bool()> shouldHide, std::function<void()> onQuiet);
    void SetQuietDelay(std::chrono::milliseconds delay) { m_quietDelay = delay; }
    bool IsCursorHidden() const { return m_cursorHidden; }

private:
    static gboolean OnDrawSignal(GtkWidget* widget, cairo_t* cr, gpointer self);
    static void OnSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
    static gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnQuietTimer(gpointer self);

    void StartTimer();
    void StopTimer();
    void ShowCursor();
    void HideCursor();

    GtkWidget* m_area;
    DrawHandler m_draw;
    SizeHandler m_size;
    std::function<bool()> m_shouldHide;
    std::function<void()> m_onQuiet;
    std::chrono::milliseconds m_quietDelay{3000};
    bool m_hideCursor = false;
    bool m_cursorHidden = false;
    bool m_seenPointer = false;
    double m_lastX = 0;
    double m_lastY = 0;
    guint m_timer = 0;
};

} // namespace platform
