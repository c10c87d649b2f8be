#include "platform/MessageBox.h"

#include "platform/testing/WebTesting.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>

namespace {

using MessageBoxTest = platform::testing::GtkFixture;

// What the test saw of the box while it was on screen.
struct SeenBox {
    bool shown = false;
    std::string title;
    std::string icon;        // the icon name of the image beside the text
    int iconWidth = 0;       // as laid out
    bool iconMapped = false; // on screen
    GtkMessageType type = GTK_MESSAGE_OTHER;
    int polls = 0;
};

void FindIcon(GtkWidget* widget, gpointer data) {
    auto* seen = static_cast<SeenBox*>(data);
    if (GTK_IS_IMAGE(widget) && gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_ICON_NAME) {
        const gchar* name = nullptr;
        gtk_image_get_icon_name(GTK_IMAGE(widget), &name, nullptr);
        seen->icon = name ? name : "";
        seen->iconMapped = gtk_widget_get_mapped(widget);
        seen->iconWidth = gtk_widget_get_allocated_width(widget);
    } else if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), FindIcon, data);
    }
}

// The error box shows the desktop's error icon beside its text (GTK's
// message dialog draws none of its own), under the title given, and returns
// once the user has closed it.
TEST_F(MessageBoxTest, TheErrorBoxShowsTheErrorIconBesideItsText) {
    SeenBox seen;
    // Looks at the box once it is on screen, in its own loop, and closes it
    // as the user would; a box never seen is closed after a while all the
    // same, so that it fails the test instead of holding it.
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* seen = static_cast<SeenBox*>(data);
            GList* windows = gtk_window_list_toplevels();
            GtkWidget* box = nullptr;
            for (GList* it = windows; it; it = it->next)
                if (GTK_IS_MESSAGE_DIALOG(it->data))
                    box = GTK_WIDGET(it->data);
            g_list_free(windows);
            const bool mapped = box && gtk_widget_get_mapped(box);
            if (!mapped && ++seen->polls < 1500)
                return G_SOURCE_CONTINUE;
            if (!box)
                return G_SOURCE_REMOVE; // nothing to close: the box was never made
            seen->shown = mapped;
            seen->title = gtk_window_get_title(GTK_WINDOW(box)) ? gtk_window_get_title(GTK_WINDOW(box)) : "";
            FindIcon(box, seen);
            g_object_get(box, "message-type", &seen->type, nullptr);
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
            return G_SOURCE_REMOVE;
        },
        &seen);
    ShowErrorMessage("The folder of this site cannot be found.", "Google Drive");
    ASSERT_TRUE(seen.shown) << "the box never came on screen";
    EXPECT_EQ(seen.title, "Google Drive");
    EXPECT_EQ(seen.icon, "dialog-error") << "the box shows no error icon";
    EXPECT_TRUE(seen.iconMapped);
    EXPECT_GE(seen.iconWidth, 32);
    EXPECT_EQ(seen.type, GTK_MESSAGE_ERROR); // an error box to assistive technology too
}

} // namespace
