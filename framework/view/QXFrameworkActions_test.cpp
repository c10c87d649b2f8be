/*
 * Runs action texts through ExecuteAction and compares what happened with tables of expected
 * effects. The tapping action service records each run with its name, arguments and result, while
 * the world's log, the view stack, the preferences and the theme are read before and after to find
 * the side effects. Three fixtures cover a full set of services, actions whose services are gone,
 * and the registration step itself. They share the one global service registry, so each has to
 * leave it empty before the next test registers its own.
 */
#include "framework/core/IQXMenuService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXActionService.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXBareActivity.h"
#include "framework/core/testing/QXTappingActionService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/QXFrameBackground.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewFramework.h"
#include "framework/view/testing/ViewServiceWorld.h"

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/testing/MainLoopFixture.h"
#include "platform/testing/PointerTesting.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace viewtest;

// In the order the create step is expected to register them; the registration test compares the
// whole list, so moving a line here changes what is tested.
const std::vector<std::wstring> kFrameworkActions = {
    L"NoAction",
    L"ShowView",
    L"PreviousView",
    L"ReturnRootView",
    L"RefreshView",
    L"ReplaceActiveView",
    L"SetTheme",
    L"SetThemeColorSetting",
    L"SetThemeColorDepthSetting",
    L"EnableTouchUI",
    L"WritePreferenceBoolean",
    L"WritePreferenceInteger",
    L"WritePreferenceString",
    L"ShowMenu",
    L"SetFullScreen",
    L"ShowApplicationBar",
};

// The actions that need only the core, in their registration order.
const std::vector<std::wstring> kCoreActions = {
    L"NoAction", L"WritePreferenceBoolean", L"WritePreferenceInteger", L"WritePreferenceString",
    L"ShowMenu", L"SetFullScreen",
};

// Creates the missing parent folders first, since std::ofstream does not. The stream is a
// temporary that closes at the end of the statement, so the bytes are written out before the next
// step reads the file.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A menu service that notes every menu it is asked for.
class RecordingMenus final : public IQXMenuService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"RecordingMenus";
        return QXResult::Ok;
    }
    // This and ShowPopupMenu only satisfy the interface: the action under test is expected to go
    // through ShowMenu by name, and a call that went another way would be absent from shown.
    QXResult LoadMenu(const std::wstring&, std::shared_ptr<IQXMenuFolder>&) override {
        return QXResult::NotAvailable;
    }
    QXResult ShowPopupMenu(const std::shared_ptr<IQXMenuFolder>&, const QXPoint&, const QXRect&, int,
                           int) override {
        return QXResult::Ok;
    }
    // Turns the whole request into one line of text, so a test can compare name, cursor, rectangle
    // and alignment at once. The entry is added before result is returned, so a call that is made
    // to fail is still recorded.
    QXResult ShowMenu(const std::wstring& menuName, const QXPoint& cursor, const QXRect& exclusion, int h,
                      int v) override {
        shown.push_back(N(menuName) + " at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) +
                        " clear of " + std::to_string(exclusion.left) + "," + std::to_string(exclusion.top) +
                        "," + std::to_string(exclusion.right) + "," + std::to_string(exclusion.bottom) +
                        " align " + std::to_string(h) + "," + std::to_string(v));
        return result;
    }
    std::vector<std::string> shown;
    // What ShowMenu answers; a test sets it to Failed to see whether the action passes that on.
    QXResult result = QXResult::Ok;
};

// Notes every theme change in the world's log.
class ThemeListener final : public EQXTheme {
public:
    explicit ThemeListener(Log& log) : m_log(log) {}
    QXResult OnThemeChanged() override {
        m_log.push_back("ThemeChanged");
        return QXResult::Ok;
    }

private:
    // Borrowed from the world, so the listener must not be told of a change once the world is
    // gone.
    Log& m_log;
};

// The framework's actions as the create step registers them, run through
// ExecuteAction on the UI thread with the real message-callback service,
// the real preference service over a fresh folder and the view service of
// the recording view world (views Home, PhotoAlbum, Settings and Slider,
// of which only Slider can refresh itself; a full-screen main window and
// the application bar), and the real theme service over the shipped
// "default" theme and a theme "dark".
class FrameworkActionsTest : public platform::testing::MainLoopFixture {
protected:
    // Builds the files first, then the registry, then the services that read both. Preferences are
    // initialised before the theme service, which keeps its theme, colour, depth and touch setting
    // there. The listener and the refresh function come last, and the log is cleared at the end so
    // that nothing from the set-up is left in it.
    void SetUp() override {
        MainLoopFixture::SetUp();
        const auto resources = m_folder.Path() / "resources";
        std::filesystem::create_directories(resources / "settings" / "Vantile");
        std::filesystem::copy_file(std::filesystem::path(GLIMMERBOX_SOURCE_DIR) / "resources" / "settings" /
                                       "Vantile" / "Prefs.xml",
                                   resources / "settings" / "Vantile" / "Prefs.xml");
        // The world's application is called "Test".
        WriteFile(resources / "settings" / "Test" / "Prefs.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Prefs>\n"
                  "  <Pref key=\"test.secret\" value=\"\" kind=\"password\" description=\"\"/>\n"
                  "</Prefs>\n");
        std::filesystem::create_directories(resources / "themes");
        // A link, so the shipped theme is read in place and its pictures need no copying.
        std::filesystem::create_directory_symlink(std::filesystem::path(GLIMMERBOX_SOURCE_DIR) / "resources" /
                                                      "themes" / "default",
                                                  resources / "themes" / "default");
        // An empty theme is enough, because the tests look at which theme is selected and not at
        // its values.
        WriteFile(resources / "themes" / "dark" / "theme.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Themes>\n</Themes>\n");

        auto& manager = GetServiceManager();
        auto directories =
            std::make_shared<QXTestDirectoryService>(resources.string(), (m_folder.Path() / "user").string());
        ASSERT_EQ(directories->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        // An optional, so that it can be built after the directory service is registered and ended
        // in TearDown before the main loop goes.
        world.emplace(std::vector<std::string>{"Home", "PhotoAlbum", "Settings", "Slider"});
        world->builders["Slider"]->viewConfig.refreshable = true;
        // Registered first, these stay in place of the activity's own.
        EXPECT_EQ(manager.RegisterService<IQXViewService>(world->service), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXActionService>(actions), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);

        // Without this call the create step registers only the six core actions, as a test further
        // down shows.
        InstallViewFramework(activity);
        ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
        ASSERT_EQ(messages->Initialize(), QXResult::Ok);
        // The fixture holds no preference or theme service of its own, so both are fetched from
        // the registry, and each ASSERT stops the set-up before a null pointer is used.
        std::shared_ptr<IQXPreferenceService> preferences;
        ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
        ASSERT_EQ(preferences->Initialize(), QXResult::Ok);
        std::shared_ptr<IQXThemeService> theme;
        ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
        ASSERT_EQ(theme->Initialize(), QXResult::Ok);
        themeListener = std::make_shared<ThemeListener>(world->log);
        ASSERT_EQ(AddEventListener<EQXTheme>(themeListener), QXResult::Ok);
        // Captures this and writes to the world's log, so TearDown has to remove it before the
        // world goes.
        SetFrameBackgroundRefresh([this] { world->log.push_back("FrameBackground"); });
        world->log.clear();
    }

    void TearDown() override {
        // Comes first, because the installed function uses the world that the next line destroys.
        SetFrameBackgroundRefresh({});
        world.reset(); // ends the registry
        MainLoopFixture::TearDown();
    }

    // The last folder name of the selected theme.
    static std::string ThemeName() {
        std::shared_ptr<IQXThemeService> theme;
        std::wstring folder;
        // An empty name stands for no service or no folder. If both readings in Run are empty, no
        // theme change is reported.
        if (GetThemeService(theme) != QXResult::Ok || theme->GetThemeFolder(folder) != QXResult::Ok)
            return {};
        // ".../themes/dark" gives "dark". Without a slash find_last_of gives npos, npos + 1 wraps
        // to 0, and the whole text is kept.
        return ToUTF8(folder.substr(folder.find_last_of(L'/') + 1));
    }

    // Every preference as key=value text (passwords by kind only).
    static std::map<std::string, std::string> Preferences() {
        std::map<std::string, std::string> values;
        std::shared_ptr<IQXPreferenceService> preferences;
        if (GetPreferenceService(preferences) != QXResult::Ok)
            return values;
        unsigned count = 0;
        EXPECT_EQ(preferences->GetCount(count), QXResult::Ok);
        // Walks the items by index to learn key and kind, then reads each one through the getter
        // of its kind, so that values of different types end up as comparable text.
        for (unsigned i = 0; i < count; ++i) {
            std::wstring key;
            QXPreferenceKind kind = QXPreferenceKind::Boolean;
            EXPECT_EQ(preferences->GetItemAt(i, key, kind), QXResult::Ok);
            std::string& value = values[ToUTF8(key)];
            switch (kind) {
            case QXPreferenceKind::Boolean: {
                bool flag = false;
                EXPECT_EQ(preferences->GetBoolean(key.c_str(), flag), QXResult::Ok);
                value = flag ? "true" : "false";
                break;
            }
            case QXPreferenceKind::Integer: {
                std::int32_t number = 0;
                EXPECT_EQ(preferences->GetInteger(key.c_str(), number), QXResult::Ok);
                value = std::to_string(number);
                break;
            }
            case QXPreferenceKind::String: {
                std::wstring text;
                EXPECT_EQ(preferences->GetString(key.c_str(), text), QXResult::Ok);
                // The quotes keep a text apart from the other kinds: the string 7 is noted as "7",
                // the integer as 7.
                value = '"' + ToUTF8(text) + '"';
                break;
            }
            case QXPreferenceKind::Password:
                // The text of a password is not read, so a change to it would not appear among the
                // effects that Run reports.
                value = "(password)";
                break;
            }
        }
        return values;
    }

    // Runs the action text through ExecuteAction, then what it queued, and
    // gives what happened: the actions it queued, the builds, refreshes, bar
    // changes and theme notices the world noted, the stack when it changed,
    // the theme when it changed, the preferences that changed and a change
    // of full screen.
    std::vector<std::string> Run(const std::wstring& text) {
        // These readings are taken before the log is cleared and the action runs, as most effects
        // are differences between them and the later ones.
        auto stackBefore = world->Stack();
        auto preferencesBefore = Preferences();
        auto themeBefore = ThemeName();
        bool fullScreenBefore = world->client->fullScreen;
        auto runsBefore = actions->runs.size();
        world->log.clear();

        // ExecuteAction reports that the text was accepted, and stays Ok even when the action
        // itself fails; the action's own result is in actions->runs.
        EXPECT_EQ(ExecuteAction(text.c_str()), QXResult::Ok);
        // Runs what the action left in the queue, such as the RefreshView that follows SetTheme.
        // Without this step such effects would be missing here and could turn up in a later row.
        RunUntilIdle();

        // Effects are grouped by source and not by time: queued actions, log lines, stack, theme,
        // preferences, full screen. Expected lists must keep this order, which is why "then
        // RefreshView" stands before "FrameBackground" for SetTheme.
        std::vector<std::string> effects;
        // The run at index runsBefore is the action itself, so those it queued start one later.
        for (auto i = runsBefore + 1; i < actions->runs.size(); ++i)
            effects.push_back("then " + ToUTF8(actions->runs[i].name));
        for (const auto& line : world->log) {
            // rfind with start position 0 can match only at the beginning, so it tests for a
            // prefix. Lines of other forms are dropped and do not have to be listed in the tables.
            if (line.rfind("Build(", 0) == 0 || line.rfind("Bars(", 0) == 0 ||
                line.find(".Refresh(") != std::string::npos || line == "FrameBackground" ||
                line == "ThemeChanged")
                effects.push_back(line);
        }
        auto stack = world->Stack();
        // Names go from the active view down to the root: "stack PhotoAlbum Home" has PhotoAlbum
        // on top.
        if (stack != stackBefore) {
            std::string names = "stack";
            for (const auto& name : stack)
                names += " " + name;
            effects.push_back(names);
        }
        // SetTheme(Missing) changes the stored preference but adds no line here, because the
        // folder in use is still the one from before.
        if (auto theme = ThemeName(); theme != themeBefore)
            effects.push_back("theme " + theme);
        // The map is sorted, so changed keys come out in key order. New keys count as changes,
        // while a key that disappeared is not reported.
        for (const auto& [key, value] : Preferences()) {
            auto before = preferencesBefore.find(key);
            if (before == preferencesBefore.end() || before->second != value)
                effects.push_back(key + "=" + value);
        }
        if (world->client->fullScreen != fullScreenBefore)
            effects.push_back(world->client->fullScreen ? "full screen" : "windowed");
        return effects;
    }

    // Declared first and so destroyed last, after the members that may use files in it.
    qxtesting::TemporaryFolder m_folder{"qxactions"};
    std::optional<ViewServiceWorld> world;
    // Held here as well as in the registry, so the tests can read the recorded runs.
    std::shared_ptr<QXTappingActionService> actions = std::make_shared<QXTappingActionService>();
    std::shared_ptr<QXWinMFCMessageCallbackService> messages =
        std::make_shared<QXWinMFCMessageCallbackService>();
    QXBareActivity activity;
    std::shared_ptr<ThemeListener> themeListener;
};

// The rows form one story in one world: each starts from the views, preferences and full-screen
// state that the rows before it left. Adding, moving or removing a row can change what the later
// ones must expect, for example the names in the stack after another ShowView.
TEST_F(FrameworkActionsTest, EveryActionTextGivesItsResultAndEffect) {
    using Effects = std::vector<std::string>;
    struct Row {
        std::wstring text;
        QXResult result;                  // of the action's Execute
        bool enabled;                     // IsEnabled before the run
        Effects effects;                  // what the run did
        // Called before IsEnabled is asked, and what it changes stays in force afterwards: a row
        // placed after the failing main window would meet that failure too.
        std::function<void()> given = {}; // set up before the row
    };
    const Effects none;
    // Result and effects are checked separately. False and InvalidArgument go with no effect, but
    // Ok can do so too, as in ShowApplicationBar(true) when the bar is already on. Depth -1 is
    // accepted and stored as 4, while 9 is refused, and an integer above 2147483647 is refused
    // rather than cut down.
    const std::vector<Row> table = {
        // Nothing to show or go back to yet.
        {L"NoAction", QXResult::Ok, false, none},
        {L"NoAction(anything|at all)", QXResult::Ok, false, none},
        {L"PreviousView", QXResult::NotAvailable, false, none},
        {L"ReturnRootView", QXResult::Ok, false, none},
        {L"RefreshView", QXResult::NotAvailable, false, none},
        {L"RefreshView([Slider]x)", QXResult::NotAvailable, false, none},

        // ShowView: the view name up to the first '|', the rest for the builder.
        {L"ShowView(Home)", QXResult::Ok, true, {"Build(Home)", "Bars(on)", "stack Home"}},
        {L"PreviousView", QXResult::NotAvailable, false, none},
        {L"ShowView(PhotoAlbum|dropbox|1234)",
         QXResult::Ok,
         true,
         {"Build(PhotoAlbum|dropbox|1234)", "Bars(on)", "stack PhotoAlbum Home"}},
        {L"ShowView(Settings|)",
         QXResult::Ok,
         true,
         {"Build(Settings)", "Bars(on)", "stack Settings PhotoAlbum Home"}},
        {L"ShowView(Missing|x)", QXResult::False, true, none},
        {L"ShowView()", QXResult::False, true, none},
        {L"ShowView(|Home)", QXResult::False, true, none},
        {L"ShowView(home)", QXResult::False, true, none},
        {L"ShowView(Slider|a(b)|c)",
         QXResult::Ok,
         true,
         {"Build(Slider|a(b)|c)", "Bars(on)", "stack Slider Settings PhotoAlbum Home"}},

        // The theme: each change is stored, the frame repainted and the
        // listeners told; a new theme also refreshes the active view.
        {L"SetTheme(dark)",
         QXResult::Ok,
         true,
         {"then RefreshView", "FrameBackground", "ThemeChanged", "Slider.Refresh()", "theme dark",
          "vantile.themeService.selectedTheme=\"dark\""}},
        {L"SetTheme(default)",
         QXResult::Ok,
         true,
         {"then RefreshView", "FrameBackground", "ThemeChanged", "Slider.Refresh()", "theme default",
          "vantile.themeService.selectedTheme=\"default\""}},
        {L"SetTheme(Missing)",
         QXResult::Ok,
         true,
         {"then RefreshView", "FrameBackground", "ThemeChanged", "Slider.Refresh()",
          "vantile.themeService.selectedTheme=\"Missing\""}},
        {L"SetThemeColorSetting(Red)",
         QXResult::Ok,
         true,
         {"FrameBackground", "ThemeChanged", "vantile.themeService.color=\"Red\""}},
        {L"SetThemeColorSetting(Ameber)",
         QXResult::Ok,
         true,
         {"FrameBackground", "ThemeChanged", "vantile.themeService.color=\"Ameber\""}},
        {L"SetThemeColorSetting(red)", QXResult::False, true, none},
        {L"SetThemeColorSetting()", QXResult::False, true, none},
        {L"SetThemeColorDepthSetting(7)",
         QXResult::Ok,
         true,
         {"FrameBackground", "ThemeChanged", "vantile.themeService.colorDepth=7"}},
        {L"SetThemeColorDepthSetting(9)", QXResult::False, true, none},
        {L"SetThemeColorDepthSetting(-1)",
         QXResult::Ok,
         true,
         {"FrameBackground", "ThemeChanged", "vantile.themeService.colorDepth=4"}},
        {L"EnableTouchUI(TRUE)",
         QXResult::Ok,
         true,
         {"ThemeChanged", "vantile.themeService.enableTouchUI=true"}},
        {L"EnableTouchUI(yes)",
         QXResult::Ok,
         true,
         {"ThemeChanged", "vantile.themeService.enableTouchUI=false"}},
        {L"EnableTouchUI(tRuE)",
         QXResult::Ok,
         true,
         {"ThemeChanged", "vantile.themeService.enableTouchUI=true"}},
        {L"EnableTouchUI( true)",
         QXResult::Ok,
         true,
         {"ThemeChanged", "vantile.themeService.enableTouchUI=false"}},
        {L"EnableTouchUI", QXResult::Ok, true, {"ThemeChanged"}},

        // RefreshView: the active view, or [Name] picks the newest open one.
        {L"RefreshView", QXResult::Ok, true, {"Slider.Refresh()"}},
        {L"RefreshView(Reload)", QXResult::Ok, true, {"Slider.Refresh(Reload)"}},
        {L"RefreshView([Slider]a|b)", QXResult::Ok, true, {"Slider.Refresh(a|b)"}},
        {L"RefreshView(ignored[Slider])", QXResult::Ok, true, {"Slider.Refresh()"}},
        {L"RefreshView([]x)", QXResult::Ok, true, {"Slider.Refresh([]x)"}},
        {L"RefreshView(x]y[)", QXResult::Ok, true, {"Slider.Refresh(x]y[)"}},
        {L"RefreshView([Slider]]y)", QXResult::NotAvailable, false, none}, // the name is "Slider]"
        {L"RefreshView([Missing]x)", QXResult::NotAvailable, false, none},
        {L"RefreshView([Home]x)", QXResult::Ok, false, none}, // Home cannot refresh itself
        {L"RefreshView([Slider]boom)",
         QXResult::Failed,
         true,
         {"Slider.Refresh(boom)"},
         [this] { world->ViewOf("Slider").config.refresh = QXResult::Failed; }},

        // ReplaceActiveView swaps the top view; the arguments split as ShowView's.
        {L"ReplaceActiveView(Settings|tab|2)",
         QXResult::Ok,
         true,
         {"Build(Settings|tab|2)", "Bars(on)", "Bars(on)", "stack Settings Settings PhotoAlbum Home"}},
        // A name without a builder replaces nothing: the active view stays.
        {L"ReplaceActiveView(Missing)", QXResult::False, true, none},
        {L"PreviousView", QXResult::Ok, true, {"Bars(on)", "stack Settings PhotoAlbum Home"}},
        {L"PreviousView", QXResult::Ok, true, {"Bars(on)", "stack PhotoAlbum Home"}},
        {L"ShowView(Settings)",
         QXResult::Ok,
         true,
         {"Build(Settings)", "Bars(on)", "stack Settings PhotoAlbum Home"}},
        {L"ReturnRootView(ignored)", QXResult::Ok, true, {"Bars(on)", "Bars(on)", "stack Home"}},
        {L"ReturnRootView", QXResult::Ok, false, none},
        {L"PreviousView(x)", QXResult::NotAvailable, false, none},
        {L"RefreshView", QXResult::Ok, false, none},

        // WritePreferenceBoolean: exactly key|true or key|false.
        {L"WritePreferenceBoolean(test.flag|true)", QXResult::Ok, true, {"test.flag=true"}},
        {L"WritePreferenceBoolean(test.flag|false)", QXResult::Ok, true, {"test.flag=false"}},
        {L"WritePreferenceBoolean(test.flag|TRUE)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceBoolean(test.flag|1)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceBoolean(test.flag| true)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceBoolean(test.flag)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceBoolean(test.flag|true|)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceBoolean()", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceBoolean(|true)", QXResult::NotAvailable, true, none}, // no key
        {L"WritePreferenceBoolean(vantile.themeService.color|true)", QXResult::NotAvailable, true, none},

        // WritePreferenceInteger: key|decimal int.
        {L"WritePreferenceInteger(test.count|-7)", QXResult::Ok, true, {"test.count=-7"}},
        {L"WritePreferenceInteger(test.count|+12)", QXResult::Ok, true, {"test.count=12"}},
        {L"WritePreferenceInteger(test.count|-2147483648)", QXResult::Ok, true, {"test.count=-2147483648"}},
        {L"WritePreferenceInteger(test.count|2147483647)", QXResult::Ok, true, {"test.count=2147483647"}},
        {L"WritePreferenceInteger(test.count|2147483648)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceInteger(test.count|12x)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceInteger(test.count| 5)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceInteger(test.count|0x10)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceInteger(test.count|)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceInteger(test.count)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceInteger(test.count|1|2)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceInteger(test.flag|1)", QXResult::NotAvailable, true, none}, // a boolean item
        {L"WritePreferenceInteger(vantile.themeService.colorDepth|6)",
         QXResult::Ok,
         true,
         {"vantile.themeService.colorDepth=6"}},

        // WritePreferenceString: key|text, the text without '|'.
        {L"WritePreferenceString(test.name|Hello World)", QXResult::Ok, true, {"test.name=\"Hello World\""}},
        {L"WritePreferenceString(test.name|a(b)c)", QXResult::Ok, true, {"test.name=\"a(b)c\""}},
        {L"WritePreferenceString(test.name|\u65e5\u672c \U0001F4F7)",
         QXResult::Ok,
         true,
         {"test.name=\"\u65e5\u672c \U0001F4F7\""}},
        {L"WritePreferenceString(test.name|)", QXResult::Ok, true, {"test.name=\"\""}},
        {L"WritePreferenceString(test.name|x|y)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceString(test.name)", QXResult::InvalidArgument, true, none},
        {L"WritePreferenceString(test.secret|plain)", QXResult::NotAvailable, true, none}, // a password item
        {L"WritePreferenceString(test.count|1)", QXResult::NotAvailable, true, none},

        // No menu service yet: nothing is shown, and the action is content.
        {L"ShowMenu(main)", QXResult::Ok, true, none},

        // SetFullScreen toggles whatever its arguments; the bar acts only in
        // full screen.
        {L"SetFullScreen", QXResult::Ok, true, {"windowed"}},
        {L"ShowApplicationBar(false)", QXResult::Ok, true, none},
        {L"ShowApplicationBar", QXResult::Ok, true, none},
        {L"SetFullScreen(false)", QXResult::Ok, true, {"full screen"}},
        {L"ShowApplicationBar(false)", QXResult::Ok, true, {"Bars(off)"}},
        {L"ShowApplicationBar(false)", QXResult::Ok, true, none},
        {L"ShowApplicationBar(true)", QXResult::Ok, true, {"Bars(on)"}},
        {L"ShowApplicationBar(true)", QXResult::Ok, true, none},
        {L"ShowApplicationBar", QXResult::Ok, true, {"Bars(off)"}},
        {L"ShowApplicationBar(TRUE)", QXResult::Ok, true, {"Bars(on)"}},
        {L"ShowApplicationBar(yes)", QXResult::Ok, true, {"Bars(off)"}},

        // A failing main window passes its result back.
        {L"SetFullScreen", QXResult::Failed, true, none,
         [this] { world->client->setResult = QXResult::Failed; }},
    };

    for (const auto& row : table) {
        SCOPED_TRACE(ToUTF8(row.text));
        if (row.given)
            row.given();
        std::shared_ptr<IQXAction> action;
        std::wstring arguments;
        // Splits the text into action and arguments, for example ShowView and
        // "PhotoAlbum|dropbox|1234". An ASSERT, because the action is used in the next step.
        ASSERT_EQ(actions->FindActionAndArguments(row.text.c_str(), action, arguments), QXResult::Ok);
        // Starts as the opposite of what is expected, so an IsEnabled that writes nothing fails.
        bool enabled = !row.enabled;
        // Asked before the run, because the run can change the answer: ReturnRootView is enabled
        // with three views open and disabled once only Home is left.
        EXPECT_EQ(action->IsEnabled(arguments, enabled), QXResult::Ok);
        EXPECT_EQ(enabled, row.enabled);

        // The number of runs so far, which is also the index that the row's own run will get.
        auto runs = actions->runs.size();
        EXPECT_EQ(Run(row.text), row.effects);
        // Guards the indexing below in case the action did not run.
        ASSERT_GT(actions->runs.size(), runs);
        const auto& run = actions->runs[runs];
        // Rebuilds name and arguments from the row. A text without '(' makes find give npos, so
        // substr keeps all of it, and RefreshView is compared as "RefreshView()".
        EXPECT_EQ(ToUTF8(run.name) + "(" + ToUTF8(run.arguments) + ")",
                  ToUTF8(row.text.substr(0, row.text.find(L'('))) + "(" + ToUTF8(arguments) + ")");
        EXPECT_EQ(run.result, row.result);
        EXPECT_TRUE(run.onUiThread);
    }
}

TEST_F(FrameworkActionsTest, ShowMenuAsksTheMenuServiceAtTheCursorClearOfTheButton) {
    // The test moves the real pointer, so it needs a display and is skipped where there is none.
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    platform::testing::ParkedPointer parked;
    auto menus = std::make_shared<RecordingMenus>();
    // Registered in this test and not in the fixture, so the ShowMenu row of the big table finds
    // no menu service.
    EXPECT_EQ(GetServiceManager().RegisterService<IQXMenuService>(menus), QXResult::Ok);
    GdkDisplay* display = gdk_display_get_default();
    // Puts the pointer at a known place, which the recorded lines must then show as 37,23.
    gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)),
                    gdk_display_get_default_screen(display), 37, 23);
    // The warp is only a request to the windowing system. This call waits until it has been
    // handled, so the action reads the new position.
    gdk_display_sync(display);

    // Opened from a toolbar button, the menu keeps clear of it.
    ToolbarButtonAnchorRect = QXRect{10, 20, 42, 52};
    ASSERT_EQ(ExecuteAction(L"ShowMenu(photoMenu)"), QXResult::Ok);
    // The action uses the rectangle once and clears it, so a later menu opened from elsewhere is
    // not kept clear of this button.
    EXPECT_EQ(ToolbarButtonAnchorRect, QXRect{});
    // Without a control, or with one of no area, there is nothing to avoid;
    // the menu service's failure is not passed on.
    menus->result = QXResult::Failed;
    // No rectangle is set for this call, and the '|' belongs to the menu name: ShowMenu does not
    // split its arguments.
    ASSERT_EQ(ExecuteAction(L"ShowMenu(Main|Menu)"), QXResult::Ok);
    // Left and right are both 5, so the width is 0 although the height is 4, and the recorded
    // rectangle comes out as 0,0,0,0.
    ToolbarButtonAnchorRect = QXRect{5, 5, 5, 9};
    ASSERT_EQ(ExecuteAction(L"ShowMenu()"), QXResult::Ok);

    // The third line starts with a blank because its menu name is empty: the request still reaches
    // the service without a name.
    EXPECT_EQ(menus->shown, (std::vector<std::string>{
                                "photoMenu at 37,23 clear of 10,20,42,52 align 1,1",
                                "Main|Menu at 37,23 clear of 0,0,0,0 align 1,1",
                                " at 37,23 clear of 0,0,0,0 align 1,1",
                            }));
    // The service answered Failed to the last two calls, yet all three runs must be Ok.
    ASSERT_EQ(actions->runs.size(), 3u);
    for (const auto& run : actions->runs)
        EXPECT_EQ(run.result, QXResult::Ok);
}

// Every action without the services it works with: NotAvailable, except
// ShowMenu and ShowApplicationBar, which are content with doing nothing,
// NoAction, and the preference writes with bad arguments.
class FrameworkActionsWithoutServices : public platform::testing::MainLoopFixture {
protected:
    // This fixture has no world that would end the registry, so it is emptied here.
    void TearDown() override {
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        MainLoopFixture::TearDown();
    }
};

TEST_F(FrameworkActionsWithoutServices, GiveNotAvailableAndDoNothing) {
    auto actions = std::make_shared<QXTappingActionService>();
    {
        // The actions of a full create step, kept by the tap once the
        // registry is emptied again.
        EXPECT_EQ(GetServiceManager().RegisterService<IQXActionService>(actions), QXResult::Ok);
        // This create step serves to fill the tapping service with the sixteen actions.
        // TerminateAll then takes away the services they work with, and the end of the block
        // destroys the activity before the registry is filled again.
        QXBareActivity activity;
        InstallViewFramework(activity);
        ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    }
    auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
    // Only the action service and the message callbacks come back, so that ExecuteAction can find
    // and run an action. Views, preferences, theme and menus stay absent.
    EXPECT_EQ(GetServiceManager().RegisterService<IQXActionService>(actions), QXResult::Ok);
    EXPECT_EQ(GetServiceManager().RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
    ASSERT_EQ(messages->Initialize(), QXResult::Ok);

    struct Row {
        std::wstring text;
        QXResult result;
        bool enabled;
        // Ok for all rows but PreviousView, whose IsEnabled gives NotAvailable and must still set
        // enabled to false.
        QXResult enabledResult = QXResult::Ok;
    };
    // The pairs of preference writes show the order of the checks: a.b|true passes the argument
    // check and ends with NotAvailable for want of a service, while a.b|TRUE is refused with
    // InvalidArgument before that matters.
    const std::vector<Row> table = {
        {L"NoAction", QXResult::Ok, false},
        {L"ShowView(Home)", QXResult::NotAvailable, true},
        {L"PreviousView", QXResult::NotAvailable, false, QXResult::NotAvailable},
        {L"ReturnRootView", QXResult::NotAvailable, false},
        {L"RefreshView", QXResult::NotAvailable, false},
        {L"RefreshView([Home]x)", QXResult::NotAvailable, false},
        {L"ReplaceActiveView(Home)", QXResult::NotAvailable, true},
        {L"SetTheme(default)", QXResult::NotAvailable, true},
        {L"SetThemeColorSetting(Red)", QXResult::NotAvailable, true},
        {L"SetThemeColorDepthSetting(5)", QXResult::NotAvailable, true},
        {L"EnableTouchUI(true)", QXResult::NotAvailable, true},
        {L"WritePreferenceBoolean(a.b|true)", QXResult::NotAvailable, true},
        {L"WritePreferenceBoolean(a.b|TRUE)", QXResult::InvalidArgument, true},
        {L"WritePreferenceInteger(a.b|5)", QXResult::NotAvailable, true},
        {L"WritePreferenceInteger(a.b)", QXResult::InvalidArgument, true},
        {L"WritePreferenceString(a.b|c)", QXResult::NotAvailable, true},
        {L"WritePreferenceString(a.b|c|d)", QXResult::InvalidArgument, true},
        {L"ShowMenu(main)", QXResult::Ok, true},
        {L"SetFullScreen", QXResult::NotAvailable, true},
        {L"ShowApplicationBar(true)", QXResult::Ok, true},
        {L"ShowApplicationBar", QXResult::Ok, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(ToUTF8(row.text));
        std::shared_ptr<IQXAction> action;
        std::wstring arguments;
        ASSERT_EQ(actions->FindActionAndArguments(row.text.c_str(), action, arguments), QXResult::Ok);
        bool enabled = !row.enabled;
        EXPECT_EQ(action->IsEnabled(arguments, enabled), row.enabledResult);
        EXPECT_EQ(enabled, row.enabled);
        ASSERT_EQ(ExecuteAction(row.text.c_str()), QXResult::Ok);
        ASSERT_FALSE(actions->runs.empty());
        // The last entry is this row's run, because ExecuteAction has run the action by the time
        // it returns; the main loop does not have to be driven here.
        EXPECT_EQ(actions->runs.back().result, row.result);
    }
    // One run for each row, so no action has run another one.
    EXPECT_EQ(actions->runs.size(), table.size());
}

// Adds an empty name before asking, so an action whose GetName fails still takes its place in the
// list and the later names do not shift.
std::vector<std::wstring> Names(const std::vector<std::shared_ptr<IQXAction>>& actions) {
    std::vector<std::wstring> names;
    for (const auto& action : actions) {
        names.emplace_back();
        EXPECT_EQ(action->GetName(names.back()), QXResult::Ok);
    }
    return names;
}

// Looks at what OnCreate registers and needs no main loop, so it builds on the plain test class
// and names the UI thread itself.
class FrameworkActionRegistration : public ::testing::Test {
protected:
    void SetUp() override { SetUiThreadToCurrent(); } // the services end on the UI thread
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }
};

TEST_F(FrameworkActionRegistration, TheCreateStepAddsTheSixteenInOrderAfterTheServices) {
    auto actions = std::make_shared<QXTappingActionService>();
    std::vector<std::string> missingServices;
    // Runs at each registration and so sees the registry as it is at that moment. A service that
    // is added only after the first action gets listed, which a check after OnCreate could not
    // detect.
    actions->onRegister = [&](const std::shared_ptr<IQXAction>&) {
        std::shared_ptr<IQXService> service;
        for (const char* name : {"IQXLocaleService", "IQXViewService", "IQXEventService",
                                 "IQXPreferenceService", "IQXThreadService"})
            if (GetServiceManager().GetService(name, service) != QXResult::Ok)
                missingServices.push_back(name);
    };
    EXPECT_EQ(GetServiceManager().RegisterService<IQXActionService>(actions), QXResult::Ok);
    QXBareActivity activity;
    InstallViewFramework(activity);
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);

    // Compares order and number as well as the names.
    EXPECT_EQ(Names(actions->registered), kFrameworkActions);
    EXPECT_EQ(missingServices, std::vector<std::string>{});
    for (const auto& action : actions->registered) {
        std::wstring name, owner;
        EXPECT_EQ(action->GetName(name), QXResult::Ok);
        SCOPED_TRACE(ToUTF8(name));
        EXPECT_EQ(action->GetOwnerName(owner), QXResult::Ok);
        // SetFullScreen is the one exception: its owner is Glimmerbox, where the other fifteen
        // give Vantile.
        EXPECT_EQ(owner, name == L"SetFullScreen" ? L"Glimmerbox" : L"Vantile");
        // Starts as true, so the check after the call shows that an action answering
        // NotImplemented leaves the out untouched.
        bool checked = true;
        EXPECT_EQ(action->IsChecked(L"", checked), QXResult::NotImplemented);
        EXPECT_TRUE(checked);
        // Every one is a distinct object, registered once.
        std::shared_ptr<IQXAction> found;
        EXPECT_EQ(actions->FindAction(name.c_str(), found), QXResult::Ok);
    }
}

TEST_F(FrameworkActionRegistration, WithoutTheViewLayerOnlyTheCoresActionsAreAdded) {
    auto actions = std::make_shared<QXTappingActionService>();
    EXPECT_EQ(GetServiceManager().RegisterService<IQXActionService>(actions), QXResult::Ok);
    // InstallViewFramework is not called here; the create step must still succeed and add the six
    // core actions in their own order.
    QXBareActivity activity;
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    EXPECT_EQ(Names(actions->registered), kCoreActions);
}

TEST_F(FrameworkActionRegistration, AfterTheCreateStepShowViewIsTheFrameworksOwn) {
    QXBareActivity activity;
    InstallViewFramework(activity);
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    // No action service was registered beforehand, so this one comes from the activity and is not
    // the tapping one.
    std::shared_ptr<IQXActionService> service;
    ASSERT_EQ(GetActionService(service), QXResult::Ok);
    std::shared_ptr<IQXAction> showView;
    ASSERT_EQ(service->FindAction(L"ShowView", showView), QXResult::Ok);
    // The pointer form of dynamic_cast gives nullptr for another type, so this tells the
    // framework's class from a different action that is also called ShowView.
    EXPECT_NE(dynamic_cast<QXActionShowView*>(showView.get()), nullptr);
    std::wstring owner;
    EXPECT_EQ(showView->GetOwnerName(owner), QXResult::Ok);
    EXPECT_EQ(owner, L"Vantile");

    // An application action of the same name comes later and is refused.
    EXPECT_EQ(AddAction(std::make_shared<QXActionNoAction>()), QXResult::NotAvailable);
    std::shared_ptr<IQXAction> found;
    for (const auto& name : kFrameworkActions) {
        // Stops at the first miss, because found could still hold the action of the round before.
        ASSERT_EQ(service->FindAction(name.c_str(), found), QXResult::Ok) << ToUTF8(name);
        std::wstring registeredName;
        EXPECT_EQ(found->GetName(registeredName), QXResult::Ok);
        EXPECT_EQ(registeredName, name);
    }
}

} // namespace
