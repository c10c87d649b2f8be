#include "shell/win/ApplicationBarChildToolbar.h"

#include "framework/core/QXUiThread.h"
#include "framework/view/IQXThemeService.h"

int ApplicationBarChildToolbar::ButtonSize() {
    return GetThemeInteger(IsTouchUIEnabled() ? L"toolbar.button.touch.size" : L"toolbar.button.size");
}

bool ApplicationBarChildToolbar::Create(GtkWidget* parent) {
    DebugAssertUiThread("ApplicationBarChildToolbar::Create");
    if (!parent || IsWindow())
        return false;
    // The buttons stand centred in the section: the box gives the toolbar
    // its own size in the middle of whatever the bar allots.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    if (!AttachWidget(parent, box)) {
        g_object_ref_sink(box);
        g_object_unref(box);
        return false;
    }
    const int size = ButtonSize();
    if (!m_toolbar.Create(box, size, size, &m_toolbar))
        return false;
    GtkWidget* buttons = m_toolbar.GetWidget();
    gtk_widget_set_hexpand(buttons, TRUE);
    gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(buttons, GTK_ALIGN_CENTER);
    return m_toolbar.GetToolbarCtrl().SetImageSize(size, size);
}

void ApplicationBarChildToolbar::ApplyThemeSizes() {
    const int size = ButtonSize();
    if (IsWindow())
        (void)m_toolbar.GetToolbarCtrl().SetImageSize(size, size); // false only for a theme size below 1
}

void ApplicationBarChildToolbar::GetSize(QXSize& size) {
    int width = 0;
    int height = 0;
    m_toolbar.GetToolbarCtrl().GetMaxSize(width, height);
    size = QXSize{width, height};
}
