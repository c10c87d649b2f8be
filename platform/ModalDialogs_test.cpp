#include "platform/ModalDialogs.h"

#include "framework/core/QXBoundedEnd.h"
#include "platform/UiThread.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

namespace {

class ModalDialogsTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        platform::SetUiThreadToCurrent();
    }
};

// The program's end answers the dialog the UI thread runs as if the user
// closed it, and a dialog asked for after that is not shown at all; while
// one runs, an end cut short names it.
TEST_F(ModalDialogsTest, TheEndAnswersTheDialogThatRunsAndRunsNoneAfter) {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "a message");
    const char* noted = nullptr;
    // Once the dialog is on screen, in its own loop: what the end does.
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* noted = static_cast<const char**>(data);
            *noted = QXEndThreadNote::Current();
            EndModalDialogs();
            return G_SOURCE_REMOVE;
        },
        &noted);
    // A dialog the end left open is answered otherwise, so that it fails the
    // test instead of holding it.
    const guint guard = g_timeout_add_seconds(
        30,
        [](gpointer dialog) -> gboolean {
            gtk_dialog_response(GTK_DIALOG(dialog), 77);
            return G_SOURCE_REMOVE;
        },
        dialog);
    EXPECT_FALSE(ModalDialogsEnded());
    EXPECT_EQ(RunModalDialog(GTK_DIALOG(dialog), "a message box"), GTK_RESPONSE_DELETE_EVENT);
    ASSERT_NE(noted, nullptr);
    EXPECT_STREQ(noted, "a message box");
    g_source_remove(guard);
    EXPECT_EQ(QXEndThreadNote::Current(), nullptr);
    EXPECT_TRUE(ModalDialogsEnded());

    // Not shown: answered at once, with no loop left to end it.
    GtkWidget* later =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "too late");
    EXPECT_EQ(RunModalDialog(GTK_DIALOG(later), "a message box"), GTK_RESPONSE_DELETE_EVENT);
    EXPECT_FALSE(gtk_widget_get_visible(later));
    gtk_widget_destroy(later);
    gtk_widget_destroy(dialog);
}

} // namespace
