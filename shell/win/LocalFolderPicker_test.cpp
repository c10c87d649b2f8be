// The local-folder site's picker as the user meets it: the real GTK file
// chooser and message box on an X server of the test's own, typed into
// through XTest as a keyboard does.

#include "app/accounts/QXPhotoService.h"
#include "app/pages/testing/PageTesting.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Xlib last: its macros clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The first mapped top-level window of the kind `is` picks, or null.
GtkWidget* MappedWindow(gboolean (*is)(GtkWidget*)) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item && !found; item = item->next) {
        auto* widget = GTK_WIDGET(item->data);
        if (is(widget) && gtk_widget_get_mapped(widget))
            found = widget;
    }
    g_list_free(windows);
    return found;
}

gboolean IsChooser(GtkWidget* widget) {
    return GTK_IS_FILE_CHOOSER_DIALOG(widget);
}
gboolean IsMessage(GtkWidget* widget) {
    return GTK_IS_MESSAGE_DIALOG(widget);
}

// A keyboard on the test's X server: gives a window the keyboard as a
// window manager would and types into it, one key at a time.
class Keyboard {
public:
    explicit Keyboard(Display* display) : m_display(display) {}

    // With the pointer inside it, as a click to focus leaves it.
    void Focus(GtkWidget* window) const {
        const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(window));
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_display, xid, &attributes))
            XTestFakeMotionEvent(m_display, DefaultScreen(m_display), attributes.x + attributes.width / 2,
                                 attributes.y + attributes.height / 2, CurrentTime);
        XSetInputFocus(m_display, xid, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
    }
    // `key` with Control held.
    void Control(KeySym key) const {
        Press(XK_Control_L, true);
        Tap(key);
        Press(XK_Control_L, false);
    }
    // ASCII text, with Shift where its characters want it.
    void Type(const std::string& text) const {
        for (char c : text) {
            const KeySym key = static_cast<unsigned char>(c); // ASCII keysyms are their codes
            const KeyCode code = XKeysymToKeycode(m_display, key);
            const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != key;
            if (shift)
                Press(XK_Shift_L, true);
            Tap(key);
            if (shift)
                Press(XK_Shift_L, false);
        }
    }
    void Tap(KeySym key) const {
        Press(key, true);
        Press(key, false);
    }

private:
    void Press(KeySym key, bool down) const {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    Display* m_display;
};

// What the user does while the site asks for a folder, step by step as
// each window comes up; runs on the UI thread's loop, inside the dialogs'
// own loops. A step that finds no window within its time closes every
// dialog, so the test ends either way.
class PickerUser {
public:
    PickerUser(Display* display, std::string typed) : m_keyboard(display), m_typed(std::move(typed)) {
        m_source = g_timeout_add(50, Step, this);
    }
    ~PickerUser() {
        if (m_source)
            g_source_remove(m_source);
    }
    PickerUser(const PickerUser&) = delete;
    PickerUser& operator=(const PickerUser&) = delete;

    std::vector<std::string> done; // the steps taken, in order
    std::string message;           // the message box's text
    bool gaveUp = false;
    std::function<void()> onGiveUp;

private:
    static gboolean Step(gpointer data) {
        static_cast<PickerUser*>(data)->Next();
        return G_SOURCE_CONTINUE;
    }
    void Next() {
        if (Clock::now() - m_since > 60s) {
            GiveUp();
            return;
        }
        switch (done.size()) {
        case 0: // the picker, once it has the keyboard: Ctrl+L, the typed path, Enter
            if (GtkWidget* chooser = MappedWindow(IsChooser); chooser && Focused(chooser)) {
                m_keyboard.Control(XK_l);
                m_keyboard.Control(XK_a); // whatever the location held goes
                m_keyboard.Type(m_typed);
                m_keyboard.Tap(XK_Return);
                Took("typed");
            }
            break;
        case 1: // the message: read it, then OK
            if (GtkWidget* box = MappedWindow(IsMessage); box && Focused(box)) {
                gchar* text = nullptr;
                g_object_get(box, "text", &text, nullptr);
                message = text ? text : "";
                g_free(text);
                m_keyboard.Tap(XK_Return);
                Took("message");
            }
            break;
        case 2: // the picker again (the first one went before the message came): the user gives up
            if (GtkWidget* chooser = MappedWindow(IsChooser); chooser && Focused(chooser)) {
                m_keyboard.Tap(XK_Escape);
                Took("cancelled");
            }
            break;
        default:
            break;
        }
    }
    // Gives `window` the keyboard and tells whether GTK has seen it come.
    bool Focused(GtkWidget* window) {
        if (gtk_window_has_toplevel_focus(GTK_WINDOW(window)))
            return true;
        m_keyboard.Focus(window);
        return false;
    }
    void Took(const char* step) {
        done.emplace_back(step);
        m_since = Clock::now();
    }
    void GiveUp() {
        if (onGiveUp)
            onGiveUp();
        gaveUp = true;
        m_since = Clock::now();
        for (auto is : {IsChooser, IsMessage}) {
            if (GtkWidget* dialog = MappedWindow(is))
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        }
    }

    Keyboard m_keyboard;
    std::string m_typed;
    guint m_source = 0;
    Clock::time_point m_since = Clock::now();
};

class LocalFolderPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        ASSERT_NE(m_x.Connection(), nullptr);
        // The dialogs open on the test's own server: its keyboard is ours.
        m_shared = gdk_display_get_default();
        m_own = gdk_display_open(m_x.Name().c_str());
        ASSERT_NE(m_own, nullptr);
        gdk_display_manager_set_default_display(gdk_display_manager_get(), m_own);
        m_world =
            std::make_unique<pagetest::PageWorld>(pagetest::ShippedResources().string(), m_user.String());
        m_photos = pagetest::StartApplicationPhotoService();
    }
    void TearDown() override {
        m_photos.reset();
        m_world.reset();
        if (m_own) {
            gdk_display_manager_set_default_display(gdk_display_manager_get(), m_shared);
            gdk_display_close(m_own);
        }
    }

    std::int32_t Accounts() {
        std::int32_t count = -1;
        EXPECT_EQ(m_photos->GetAccountCount(count), QXResult::Ok);
        return count;
    }

    shelltest::PrivateXServer m_x;
    GdkDisplay* m_shared = nullptr;
    GdkDisplay* m_own = nullptr;
    qxtesting::TemporaryFolder m_user{"qxpicker"};
    std::unique_ptr<pagetest::PageWorld> m_world;
    std::shared_ptr<QXPhotoService> m_photos;
};

// A typed path of no folder, confirmed with Enter: the picker makes no
// folder of it, the user is told the folder does not exist, the picker
// comes back, and when the user gives up no account has been added.
TEST_F(LocalFolderPickerTest, ATypedPathThatDoesNotExistIsToldAndNeitherMadeNorLinked) {
    qxtesting::TemporaryFolder parent{"qxpicked"};
    const std::filesystem::path typed = parent.Path() / "no-such-folder";
    std::shared_ptr<IQXPhotoSite> site;
    ASSERT_EQ(m_photos->FindSite(L"Folder", site), QXResult::Ok);
    ASSERT_EQ(Accounts(), 0);

    PickerUser user(m_x.Connection(), typed.string());
    user.onGiveUp = [&] {
        (void)shelltest::SaveScreenshot(m_x.Grab(DefaultRootWindow(m_x.Connection())), "picker-gave-up");
    };
    EXPECT_EQ(site->StartAddAccount(nullptr), QXResult::Ok);

    EXPECT_FALSE(user.gaveUp) << "steps taken: " << user.done.size();
    EXPECT_EQ(user.done, (std::vector<std::string>{"typed", "message", "cancelled"}));
    EXPECT_FALSE(std::filesystem::exists(typed)) << "the picker made the folder";
    EXPECT_EQ(Accounts(), 0);
    const std::wstring expected = GetLocalizedString(L"string.QXWinMFCPhotoSiteFolder.000000");
    ASSERT_FALSE(expected.empty());
    std::string expectedUtf8;
    ASSERT_TRUE(WideStringToUTF8(expected, expectedUtf8));
    EXPECT_EQ(user.message, expectedUtf8);
}

} // namespace
