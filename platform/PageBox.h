#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>

namespace platform {

// The widget of one page in the main frame: its content (the web view) and,
// above it, an optional cover of one colour that hides the content until the
// page is ready. Content under a shown cover is not drawn.
//
// Size changes of the box reach the content after a short quiet time, so a
// burst of them (a window being dragged larger) costs the content one
// relayout; the first size after `ApplyNextSizeAtOnce` is applied at once.
// While a size waits, the content keeps its old size cut down to the box, so
// it never reaches outside the box.
class PageBox {
public:
    PageBox();
    ~PageBox();
    PageBox(const PageBox&) = delete;
    PageBox& operator=(const PageBox&) = delete;

    GtkWidget* Widget() const { return m_box; }

    // Puts `content` in the box (shown); replaces any earlier content.
    void SetContent(GtkWidget* content);
    GtkWidget* Content() const { return m_content; }

    // Makes the cover, hidden; a second call does nothing.
    void CreateCover(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    bool HasCover() const { return m_cover != nullptr; }
    // Lays the cover over the whole box, shows it above the content and
    // repaints at once.
    void ShowCover();
    // Removes the cover for good.
    void DestroyCover();
    GtkWidget* Cover() const { return m_cover; }
    // The cover is shown: the content beneath it is not drawn.
    bool IsCovered() const { return m_cover && gtk_widget_get_visible(m_cover); }

    // Paints the box in one colour beneath its content, where the content
    // does not reach (while a new size waits for it); none until set.
    void SetBackground(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    bool HasBackground() const { return m_hasBackground; }

    // How long sizes wait before they reach the content; zero applies each
    // at once.
    void SetResizeDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    void ApplyNextSizeAtOnce() { m_atOnce = true; }
    // How many sizes reached the content so far.
    int AppliedSizeCount() const { return m_appliedCount; }

private:
    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };

    GtkAllocation Place(GtkWidget* child, const GtkAllocation& area);
    void Apply(Size size);
    void StopTimer();
    static gboolean OnTimer(gpointer self);
    static gboolean DrawCover(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean DrawBackground(GtkWidget* widget, cairo_t* cr, gpointer self);
    static void RaiseCover(GtkWidget* cover, gpointer);

    GtkWidget* m_box;
    GtkWidget* m_content = nullptr;
    GtkWidget* m_cover = nullptr;
    double m_coverRgb[3] = {0, 0, 0};
    bool m_hasBackground = false;
    double m_backgroundRgb[3] = {0, 0, 0};

    std::chrono::milliseconds m_delay{10};
    bool m_atOnce = false;
    bool m_seenSize = false;
    Size m_requested;
    Size m_applied;
    int m_appliedCount = 0;
    guint m_timer = 0;
};

} // namespace platform
