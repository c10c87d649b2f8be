// A right click on the program's own pages, as a user makes it (through the
// X server's test extension), in English and in Japanese, with the
// program's popup menus on: the home page and a photo in the slider offer
// no entry that moves the page, opens a window, saves through the engine or
// copies an address. The entries are read from the menu on screen; what is
// left carries the program's words, is drawn by the program and works.

#include "app/accounts/QXPhotoService.h"
#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXOneAccountPhotoService.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/pages/QXHomeView.h"
#include "app/pages/testing/PageTesting.h"
#include "app/pages/testing/QXSliderFakes.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXViewService.h"
#include "platform/testing/PointerTesting.h"
#include "shell/win/OwnerDrawMenu.h"
#include "shell/win/testing/MenuTesting.h"
#include "shell/win/testing/PopupMenuDriver.h"
#include "shell/win/testing/ScreenClicks.h"

#include <webkit2/webkit2.h>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What no entry of a program page may do, with the engine's own English
// label for it (mnemonic marks left out).
const struct {
    WebKitContextMenuAction action;
    const char* engineLabel;
} kNeverOffered[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, "Back"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, "Forward"},
    {WEBKIT_CONTEXT_MENU_ACTION_STOP, "Stop"},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, "Reload"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, "Open Link"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "Open Link in New Window"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "Open Image in New Window"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, "Download Linked File"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, "Save Image As"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, "Copy Image Address"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "Copy Link Address"},
    {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, "Inspect Element"},
};

// The language a test runs in and the program's words it expects there.
struct Language {
    const char* name;
    const char* locale;
    const char* copy;
    const char* copyImage;
};
void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}
const Language kLanguages[] = {
    {"en", "en_US.UTF-8", "Copy", "Copy Image"},
    {"ja", "ja_JP.UTF-8", "コピー", "画像をコピー"},
};

std::string WithoutMnemonic(std::string label) {
    label.erase(std::remove(label.begin(), label.end(), '_'), label.end());
    return label;
}

class HomeBuilder final : public IQXViewBuilder {
public:
    QXResult GetName(std::wstring& name) override {
        name = L"Home";
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) override {
        view = std::make_shared<QXHomeView>(false);
        return QXResult::Ok;
    }
};

// The pages in the language of the test's parameter, with the program's
// popup menus installed and custom menus on, as the shipped theme has them.
class ProgramPageContextMenuTest : public pagetest::PageFixture,
                                   public ::testing::WithParamInterface<Language> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(shelltest::ProgramMenus::Install()); }

    void SetUp() override {
        language.emplace("LC_ALL", GetParam().locale);
        PageFixture::SetUp();
        menus.UseCustomMenus(true);
    }
    void TearDown() override {
        (void)world->views->ReturnRootView(); // the test's views; loader threads end with them
        PageFixture::TearDown();
    }

    // The page of the active view, once its document has completed.
    std::shared_ptr<IQXBrowser> ActivePage() {
        std::shared_ptr<IQXView> view;
        EXPECT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        auto page = std::dynamic_pointer_cast<IQXBrowser>(view);
        return page && WaitForDocument(*page, L"index.html") ? page : nullptr;
    }

    // The web view of the active page.
    WebKitWebView* ActiveWebView() {
        std::vector<GtkWidget*> pending{frame->ActivePage()};
        while (!pending.empty()) {
            GtkWidget* widget = pending.back();
            pending.pop_back();
            if (!widget)
                continue;
            if (WEBKIT_IS_WEB_VIEW(widget))
                return WEBKIT_WEB_VIEW(widget);
            if (GTK_IS_CONTAINER(widget))
                gtk_container_forall(
                    GTK_CONTAINER(widget),
                    [](GtkWidget* child, gpointer list) {
                        static_cast<std::vector<GtkWidget*>*>(list)->push_back(child);
                    },
                    &pending);
        }
        return nullptr;
    }

    // The window point of the middle of what `expression` (a script giving
    // "x,y" in the page, or "") finds.
    bool PagePoint(IQXBrowser& page, const std::wstring& expression, int& x, int& y) {
        const std::wstring point = Evaluate(page, expression);
        const auto comma = point.find(L',');
        if (comma == std::wstring::npos) {
            ADD_FAILURE() << "no point: " << ToUTF8(point);
            return false;
        }
        x = std::stoi(point.substr(0, comma));
        y = std::stoi(point.substr(comma + 1));
        return gtk_widget_translate_coordinates(GTK_WIDGET(ActiveWebView()), GTK_WIDGET(frame->Native()), x,
                                                y, &x, &y);
    }

    // What one right click brought.
    struct Click {
        int asked = 0;                                // context menus the engine made
        std::vector<WebKitContextMenuAction> offered; // what it was let show, by stock action
        std::vector<std::string> labels;              // the entries of the menu on screen
    };

    // Right-clicks the page at (x, y) of the window and waits until the
    // engine has made its menu; with a menu on screen, reads its entries and
    // chooses the one labelled `choose`, if any, as a click on it does. Every
    // entry shown must be drawn by the program and none of the ones a
    // program page never offers.
    Click RightClick(int x, int y, const std::string& choose, const std::string& screenshot) {
        Click click;
        WebKitWebView* view = ActiveWebView();
        EXPECT_NE(view, nullptr);
        // Every menu the engine makes (hooks run before the handlers: the
        // program's stops the signal for a menu it has emptied), then what
        // is left of it after the program's handler, which runs first.
        const guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
        const gulong hook = g_signal_add_emission_hook(
            signal, 0,
            +[](GSignalInvocationHint*, guint, const GValue*, gpointer data) -> gboolean {
                ++static_cast<Click*>(data)->asked;
                return TRUE;
            },
            &click, nullptr);
        const gulong handler = g_signal_connect(
            view, "context-menu",
            G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                           gpointer data) -> gboolean {
                auto& offered = static_cast<Click*>(data)->offered;
                for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next)
                    offered.push_back(
                        webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(node->data)));
                return FALSE;
            }),
            &click);
        {
            platform::testing::ScreenLock screen;
            shelltest::ButtonHeldInWindow press(frame->Native(), x, y, 3);
            EXPECT_TRUE(press.Pressed());
            EXPECT_TRUE(RunUntil([&] { return click.asked > 0; }, 60s)) << "the engine made no menu";
            // A menu the engine is let show is on screen before the loop
            // falls idle.
            RunUntilIdle();
            if (GtkMenu* menu = shelltest::ShownPopupMenu()) {
                GtkWidget* chosen = nullptr;
                for (GtkWidget* item : shelltest::VisibleMenuItems(menu)) {
                    if (GTK_IS_SEPARATOR_MENU_ITEM(item))
                        continue;
                    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
                    click.labels.emplace_back(label ? label : "");
                    EXPECT_TRUE(OwnerDrawMenu::IsOwnerDrawn(item)) << click.labels.back();
                    if (click.labels.back() == choose)
                        chosen = item;
                }
                EXPECT_TRUE(platform::testing::SaveWindowScreenshot(
                    GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(menu))),
                    std::string(GLIMMERBOX_SCREENSHOT_DIR "/") + screenshot + "-" + GetParam().name +
                        ".png"));
                if (chosen)
                    shelltest::ChoosePopupMenuItem(menu, chosen);
                else
                    shelltest::CancelPopupMenu(menu);
                EXPECT_TRUE(RunUntil([] { return shelltest::ShownPopupMenu() == nullptr; }, 30s));
            }
        }
        g_signal_handler_disconnect(view, handler);
        g_signal_remove_emission_hook(signal, hook);
        for (const auto& never : kNeverOffered) {
            EXPECT_TRUE(std::find(click.offered.begin(), click.offered.end(), never.action) ==
                        click.offered.end())
                << "offered: " << never.engineLabel;
            for (const std::string& label : click.labels)
                EXPECT_NE(WithoutMnemonic(label), never.engineLabel);
        }
        return click;
    }

    std::optional<qxtesting::ScopedEnvironment> language;
    shelltest::ProgramMenus menus;
    platform::testing::ParkedPointer parked;
};

// Waits until the clipboard holds text that contains `text`.
bool ClipboardHoldsText(GtkClipboard* clipboard, const std::string& text, std::string& held) {
    gchar* now = gtk_clipboard_wait_for_text(clipboard);
    held = now ? now : "";
    g_free(now);
    return held.find(text) != std::string::npos;
}

// The home page of a new user.
class HomePageContextMenuTest : public ProgramPageContextMenuTest {
protected:
    void SetUp() override {
        ProgramPageContextMenuTest::SetUp();
        photos = StartPhotoService();
        ASSERT_TRUE(photos);
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<HomeBuilder>()), QXResult::Ok);
    }
    std::shared_ptr<QXPhotoService> photos;
};

// Right-clicked on its welcome text, the page shows no menu: the engine's
// page menu holds only ways to move the page. With that text selected, the
// one entry is the program's Copy, which copies it.
TEST_P(HomePageContextMenuTest, OffersNoWayOffThePageAndCopiesSelectedTextInTheProgramsWords) {
    ASSERT_EQ(world->views->ShowView(L"Home", L""), QXResult::Ok);
    auto page = ActivePage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForScript(*page, L"document.getElementById('home').classList.contains('home-filled')"));
    // Plain text of the page, outside its links and buttons.
    int x = 0, y = 0;
    ASSERT_TRUE(
        PagePoint(*page,
                  L"(function(){var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT),n;"
                  L"while((n=w.nextNode())){var e=n.parentElement;if(!n.textContent.trim()||"
                  L"e.closest('a,button'))continue;var r=e.getBoundingClientRect();if(r.width<1)continue;"
                  L"window.__qxText=e;return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);}"
                  L"return '';})()",
                  x, y));

    const Click plain = RightClick(x, y, "", "home-page-menu-plain");
    EXPECT_EQ(plain.labels, std::vector<std::string>{}) << "a menu emptied by the program is not shown";
    EXPECT_EQ(plain.offered, std::vector<WebKitContextMenuAction>{});

    const std::wstring text = Evaluate(
        *page, L"getSelection().selectAllChildren(window.__qxText), getSelection().toString().trim()");
    ASSERT_FALSE(text.empty());
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, "before", -1);
    const std::string copy = GetParam().copy;
    const Click selected = RightClick(x, y, copy, "home-page-menu-selection");
    EXPECT_EQ(selected.labels, std::vector<std::string>{copy});
    EXPECT_EQ(selected.offered, std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_COPY});
    std::string held;
    EXPECT_TRUE(RunUntil([&] { return ClipboardHoldsText(clipboard, ToUTF8(text), held); }, 30s)) << held;
}

// A photo in the slider.
class SliderPageContextMenuTest : public ProgramPageContextMenuTest {
protected:
    void SetUp() override {
        ProgramPageContextMenuTest::SetUp();
        const std::string root = user.String() + "/pictures";
        fs::create_directories(root + "/Trip");
        for (int i = 0; i < 3; ++i) {
            cv::Mat photo(480, 640, CV_8UC3, cv::Scalar(40 * i, 200 - 30 * i, 60 + 30 * i));
            ASSERT_TRUE(cv::imwrite(root + "/Trip/photo" + std::to_string(i) + ".jpg", photo));
        }
        auto& manager = GetServiceManager();
        std::shared_ptr<IQXDirectoryService> directories;
        ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
        ASSERT_EQ(directories->AddDirectory(std::make_shared<QXTestPhotosDirectory>(user.String())),
                  QXResult::Ok);
        auto threads = std::make_shared<QXThreadService>();
        ASSERT_EQ(threads->Initialize(), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXThreadService>(threads), QXResult::Ok);
        account->SetPhotoSite(std::make_shared<QXTestPhotoSite>(
            L"Folder", [] { return std::make_shared<QXPhotoAlbumDataLoaderFolder>(); }));
        (void)account->SetData(L"RootFolder", ToWide(root)); // a plain field
        account->SetAlbumLoader(L"/Trip", std::make_shared<QXPhotoAlbumLoader>(account, L"/Trip", nullptr));
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(std::make_shared<QXOneAccountPhotoService>(
                      account, L"Folder", QXResult::NotImplemented)),
                  QXResult::Ok);
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<slidertest::SliderBuilder>()),
                  QXResult::Ok);
    }
    std::shared_ptr<QXTestPhotoAccount> account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
};

// Right-clicked, the photo in the front slide offers only the program's
// Copy Image, which puts the picture on the clipboard.
TEST_P(SliderPageContextMenuTest, APhotoOffersOnlyTheProgramsCopyImageWhichCopiesIt) {
    ASSERT_EQ(world->views->ShowView(L"PhotoSlider", L"Folder|me|/Trip|1"), QXResult::Ok);
    auto page = ActivePage();
    ASSERT_TRUE(page);
    const std::wstring front = L"[...document.querySelectorAll('.slide img')].find(function(i){return "
                               L"i.closest('.slide').style.transform==='translateX(0%)';})";
    ASSERT_TRUE(WaitForScript(*page, L"(function(){var i=" + front +
                                         L";return !!i&&i.complete&&i.naturalWidth>0;})()"));
    int x = 0, y = 0;
    ASSERT_TRUE(PagePoint(*page,
                          L"(function(){var r=" + front +
                              L".getBoundingClientRect();"
                              L"return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()",
                          x, y));

    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, "before", -1);
    const std::string copyImage = GetParam().copyImage;
    const Click click = RightClick(x, y, copyImage, "slider-photo-menu");
    EXPECT_EQ(click.labels, std::vector<std::string>{copyImage});
    EXPECT_EQ(click.offered,
              std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD});
    EXPECT_TRUE(RunUntil([&] { return gtk_clipboard_wait_is_image_available(clipboard) != FALSE; }, 30s))
        << "the photo on the clipboard";
}

std::string LanguageName(const ::testing::TestParamInfo<Language>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Languages, HomePageContextMenuTest, ::testing::ValuesIn(kLanguages), LanguageName);
INSTANTIATE_TEST_SUITE_P(Languages, SliderPageContextMenuTest, ::testing::ValuesIn(kLanguages), LanguageName);

} // namespace
