#include "platform/PageBox.h"

#include "platform/FillContainer.h"

namespace platform {

PageBox::PageBox() : m_box(NewFillContainer(true)) {
    g_object_ref_sink(m_box);
    SetFillLayout(m_box, [this](GtkWidget* child, const GtkAllocation& area) { return Place(child, area); });
}

PageBox::~PageBox() {
    StopTimer();
    SetFillLayout(m_box, nullptr);
    g_signal_handlers_disconnect_by_data(m_box, this);
    if (m_cover)
        g_signal_handlers_disconnect_by_data(m_cover, this);
    if (m_content)
        g_signal_handlers_disconnect_by_data(m_content, this);
    gtk_widget_destroy(m_box);
    g_object_unref(m_box);
}

void PageBox::SetContent(GtkWidget* content) {
    if (m_content == content)
        return;
    if (m_content) {
        g_signal_handlers_disconnect_by_data(m_content, this);
        gtk_container_remove(GTK_CONTAINER(m_box), m_content);
    }
    m_content = content;
    if (!content)
        return;
    gtk_container_add(GTK_CONTAINER(m_box), content);
    // Content destroyed by its owner leaves the box by itself.
    g_signal_connect(content, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer self) {
                         auto* box = static_cast<PageBox*>(self);
                         g_signal_handlers_disconnect_by_data(gone, box);
                         if (box->m_content == gone)
                             box->m_content = nullptr;
                     }),
                     this);
    // Under a shown cover the content is not drawn at all: a web view asked
    // to draw before its web process has painted its first picture waits for
    // it on the UI thread (up to half a second for a page just made, the web
    // process idle meanwhile), and the cover hides it anyway.
    g_signal_connect(content, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer self) -> gboolean {
                         return static_cast<PageBox*>(self)->IsCovered();
                     }),
                     this);
    gtk_widget_show(content);
    if (m_cover && gtk_widget_get_visible(m_cover))
        RaiseCover(m_cover, nullptr);
}

void PageBox::CreateCover(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    if (m_cover)
        return;
    m_coverRgb[0] = red / 255.0;
    m_coverRgb[1] = green / 255.0;
    m_coverRgb[2] = blue / 255.0;
    m_cover = gtk_drawing_area_new();
    g_signal_connect(m_cover, "draw", G_CALLBACK(DrawCover), this);
    // Realized or mapped later than the content, it must still lie above it.
    g_signal_connect_after(m_cover, "map", G_CALLBACK(RaiseCover), nullptr);
    gtk_widget_set_no_show_all(m_cover, TRUE);
    gtk_container_add(GTK_CONTAINER(m_box), m_cover);
}

void PageBox::SetBackground(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    m_backgroundRgb[0] = red / 255.0;
    m_backgroundRgb[1] = green / 255.0;
    m_backgroundRgb[2] = blue / 255.0;
    if (!m_hasBackground)
        g_signal_connect(m_box, "draw", G_CALLBACK(DrawBackground), this);
    m_hasBackground = true;
    gtk_widget_queue_draw(m_box);
}

gboolean PageBox::DrawBackground(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* box = static_cast<PageBox*>(self);
    cairo_save(cr);
    cairo_set_source_rgb(cr, box->m_backgroundRgb[0], box->m_backgroundRgb[1], box->m_backgroundRgb[2]);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE; // the content and the cover draw over it
}

void PageBox::ShowCover() {
    if (!m_cover)
        return;
    gtk_widget_show(m_cover);
    RaiseCover(m_cover, nullptr);
    gtk_widget_queue_resize(m_box);
    gtk_widget_queue_draw(m_box);
}

void PageBox::DestroyCover() {
    if (!m_cover)
        return;
    GtkWidget* cover = m_cover;
    m_cover = nullptr;
    g_signal_handlers_disconnect_by_data(cover, this);
    gtk_widget_destroy(cover);
    gtk_widget_queue_draw(m_box);
}

void PageBox::RaiseCover(GtkWidget* cover, gpointer) {
    if (gtk_widget_get_realized(cover))
        gdk_window_raise(gtk_widget_get_window(cover));
}

gboolean PageBox::DrawCover(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* box = static_cast<PageBox*>(self);
    cairo_set_source_rgb(cr, box->m_coverRgb[0], box->m_coverRgb[1], box->m_coverRgb[2]);
    cairo_paint(cr);
    return TRUE;
}

GtkAllocation PageBox::Place(GtkWidget* child, const GtkAllocation& area) {
    if (child != m_content)
        return area;
    Size size{area.width, area.height};
    if (!m_seenSize || size != m_requested) {
        m_seenSize = true;
        m_requested = size;
        if (m_atOnce || m_delay.count() <= 0) {
            m_atOnce = false;
            StopTimer();
            Apply(size);
        } else {
            // Each further size restarts the wait.
            StopTimer();
            m_timer = g_timeout_add(static_cast<guint>(m_delay.count()), OnTimer, this);
        }
    }
    return GtkAllocation{area.x, area.y, m_applied.width, m_applied.height};
}

void PageBox::Apply(Size size) {
    m_applied = size;
    ++m_appliedCount;
}

void PageBox::StopTimer() {
    if (m_timer) {
        g_source_remove(m_timer);
        m_timer = 0;
    }
}

gboolean PageBox::OnTimer(gpointer self) {
    auto* box = static_cast<PageBox*>(self);
    box->m_timer = 0;
    box->Apply(box->m_requested);
    // A new layout from the window down: a mere new allocation of the box
    // can be lost on the way up (a box that took a resize of its content
    // while it was hidden keeps marking itself as already queued).
    gtk_widget_queue_resize(box->m_box);
    return G_SOURCE_REMOVE;
}

} // namespace platform
