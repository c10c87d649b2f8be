#include "framework/core/QXUiThread.h"
#include "framework/view/QXThemeService.h"

#include "framework/core/QXActionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXBareActivity.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/QXFrameBackground.h"
#include "framework/view/QXViewFramework.h"
#include "framework/view/testing/QXThemeFolder.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;
using Folder = QXThemeFolder;

// Holds a reference to the log it is given, so that log must outlive the listener.
class RecordingListener final : public EQXTheme {
public:
    explicit RecordingListener(Log& log) : m_log(log) {}
    QXResult OnThemeChanged() override {
        m_log.push_back("OnThemeChanged");
        return QXResult::Ok;
    }

private:
    Log& m_log;
};

// Takes the name "RefreshView", so the action that SetTheme queues by name ends up here and leaves
// a trace in the log.
class RefreshViewProbe final : public QXAction {
public:
    explicit RefreshViewProbe(Log& log) : QXAction(L"RefreshView", kFrameworkActionOwner), m_log(log) {}
    QXResult Execute(const std::wstring&) override {
        m_log.push_back("RefreshView");
        return QXResult::Ok;
    }

private:
    Log& m_log;
};

// The services the theme service talks to, over a fresh resource folder:
// directories, an application, events, actions with a recording
// "RefreshView", message callbacks on this thread's loop, and preferences.
// The frame background refresh and the EQXTheme listener write into one log.
class QXThemeServiceTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        auto& manager = GetServiceManager();
        // The directories come first: the preference service set up further down and the theme
        // service both work on files below these roots.
        auto directories = std::make_shared<QXTestDirectoryService>(m_folder.Root().string() + "/resources",
                                                                    m_folder.Root().string() + "/user");
        ASSERT_EQ(directories->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()),
                  QXResult::Ok);
        auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
        ASSERT_EQ(messages->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
        // Preference files without entries, so that a key counts as absent until a test sets it.
        // They are written before the preference service is initialised.
        const std::string noDefaults = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Prefs/>\n";
        m_folder.Write("resources/settings/Vantile/Prefs.xml", noDefaults);
        m_folder.Write("resources/settings/Glimmerbox/Prefs.xml", noDefaults);
        m_preferences = std::make_shared<QXXMLPreferenceService>();
        ASSERT_EQ(m_preferences->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXPreferenceService>(m_preferences), QXResult::Ok);

        // The probe and the listener are added after the action and event services have been
        // registered, since these calls go through them.
        ASSERT_EQ(AddAction(std::make_shared<RefreshViewProbe>(m_log)), QXResult::Ok);
        ASSERT_EQ(AddEventListener<EQXTheme>(m_listener), QXResult::Ok);
        // The hook captures the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        SetFrameBackgroundRefresh([this] { m_log.push_back("RefreshFrameBackground"); });
    }

    void TearDown() override {
        // Cleared first, so that nothing during termination can write to the log through it. The
        // services end before the base fixture's TearDown, because the message callbacks run on
        // its loop.
        SetFrameBackgroundRefresh({});
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        MainLoopFixture::TearDown();
    }

    void WriteTheme(const std::string& name, const std::string& items) {
        m_folder.WriteTheme("resources/themes/" + name, items);
    }
    void WriteThemeFile(const std::string& relative, const std::string& bytes) {
        m_folder.Write("resources/themes/" + relative, bytes);
    }
    std::string ThemesRoot() const { return m_folder.Root().string() + "/resources/themes"; }

    // A new theme service over the test's DPI and touch screen, initialised;
    // registered when `registered`.
    std::shared_ptr<QXThemeService> Start(QXResult expected = QXResult::Ok, bool registered = true) {
        // The functions read the fixture's fields when they are called, so a test can change the
        // DPI or the touch screen after Start without making a new service.
        auto service = std::make_shared<QXThemeService>(
            QXThemeSystem{[this] { return m_dpi; }, [this] { return m_touchScreen; }});
        // Accessors such as GetThemeInteger find the service through the manager. A test that
        // makes several services leaves them unregistered and uses the returned pointer.
        if (registered) {
            EXPECT_EQ(GetServiceManager().RegisterService<IQXThemeService>(service), QXResult::Ok);
        }
        EXPECT_EQ(service->Initialize(), expected);
        return service;
    }

    std::optional<int> Int(IQXThemeService& service, const wchar_t* key) {
        // A preset unlikely as a real value: if it has changed after a failed call, the service
        // wrote to its output although it found nothing.
        int value = -999;
        if (service.GetThemeInt(key, value) != QXResult::Ok) {
            EXPECT_EQ(value, -999) << "written on failure";
            return std::nullopt;
        }
        return value;
    }
    std::string String(IQXThemeService& service, const wchar_t* key) {
        std::wstring value;
        return service.GetThemeString(key, value) == QXResult::Ok ? ToUTF8(value) : "<none>";
    }
    std::string Found(IQXThemeService& service, const std::string& relative) {
        // The preset path must survive a failed search, which then reads "(not found) untouched".
        LQXPath path(L"untouched");
        std::wstring text;
        QXResult result = service.FindThemeFile(LQXPath(ToWide(relative)), path);
        path.GetString(text);
        std::string found = ToUTF8(text);
        // Cuts the themes folder and the slash after it, so a hit reads
        // "dark/Vantile/frame/Both.png" whatever the temporary folder is called.
        if (found.starts_with(ThemesRoot()))
            found = found.substr(ThemesRoot().size() + 1);
        return (result == QXResult::Ok ? "" : "(not found) ") + found;
    }

    Folder m_folder;
    float m_dpi = 96.0f;
    bool m_touchScreen = false;
    // Declared before the listener, which takes a reference to it; members are destroyed in
    // reverse order, so the log goes last of the two.
    Log m_log;
    std::shared_ptr<RecordingListener> m_listener = std::make_shared<RecordingListener>(m_log);
    std::shared_ptr<QXXMLPreferenceService> m_preferences;
};

TEST_F(QXThemeServiceTest, DipSizesAtFourResolutions) {
    // "dip" has no number and "2.5dip" is no whole number, so both count as missing and not as 0.
    WriteTheme("default", Folder::Item("12dip", "12dip") + Folder::Item("10dip", "10dip") +
                              Folder::Item("5dip", "5dip") + Folder::Item("1dip", "1dip") +
                              Folder::Item("-1dip", "-1dip") + Folder::Item("-2dip", "-2dip") +
                              Folder::Item("-10dip", "-10dip") + Folder::Item("0dip", "0dip") +
                              Folder::Item("plain", "7") + Folder::Item("negative", "-7") +
                              Folder::Item("dip", "dip") + Folder::Item("fraction", "2.5dip"));
    auto service = Start();
    const std::vector<float> resolutions = {96.0f, 120.0f, 144.0f, 192.0f};
    struct Row {
        const wchar_t* key;
        std::vector<std::optional<int>> expected; // at 96, 120, 144, 192 DPI
    };
    // Halves round away from zero on both sides: 5dip at 144 DPI is 7.5 and gives 8, and -1dip is
    // -1.5 and gives -2.
    const std::vector<Row> table = {
        // key        96   120  144  192        (n x dpi / 96)
        {L"12dip", {12, 15, 18, 24}},
        {L"10dip", {10, 13, 15, 20}}, // 12.5 -> 13
        {L"5dip", {5, 6, 8, 10}},     // 6.25 -> 6, 7.5 -> 8
        {L"1dip", {1, 1, 2, 2}},      // 1.25 -> 1, 1.5 -> 2
        {L"-1dip", {-1, -1, -2, -2}}, // -1.5 -> -2
        {L"-2dip", {-2, -3, -3, -4}}, // -2.5 -> -3
        {L"-10dip", {-10, -13, -15, -20}},
        {L"0dip", {0, 0, 0, 0}},
        {L"plain", {7, 7, 7, 7}},
        {L"negative", {-7, -7, -7, -7}},
        {L"dip", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {L"fraction", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {L"absent", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (std::size_t column = 0; column < resolutions.size(); ++column) {
        m_dpi = resolutions[column]; // asked anew at every call
        for (const auto& row : table) {
            // Checks the method, which tells a missing value from 0; the free accessor below turns
            // both into 0.
            EXPECT_EQ(Int(*service, row.key), row.expected[column])
                << ToUTF8(row.key) << " at " << resolutions[column] << " DPI";
            EXPECT_EQ(GetThemeInteger(row.key), row.expected[column].value_or(0))
                << ToUTF8(row.key) << " at " << resolutions[column] << " DPI";
        }
    }
}

TEST_F(QXThemeServiceTest, DipSizesFollowTheScreenResolution) {
    // Reading the GTK settings needs a display, so without one the test is skipped and not failed.
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    WriteTheme("default", Folder::Item("size", "12dip"));
    // Built without a QXThemeSystem, so the constructor puts in GetScreenDPI, the function under
    // test here.
    auto service = std::make_shared<QXThemeService>(); // the real screen
    ASSERT_EQ(service->Initialize(), QXResult::Ok);
    GtkSettings* settings = gtk_settings_get_default();
    gint saved = 0;
    // The settings object is shared by the whole process, so the old value is kept and put back at
    // the end.
    g_object_get(settings, "gtk-xft-dpi", &saved, nullptr);
    // GTK holds this setting in 1024ths of a dot per inch, so the value means 144 DPI, and 12dip
    // becomes 12 x 144 / 96 = 18.
    g_object_set(settings, "gtk-xft-dpi", 144 * 1024, nullptr);
    EXPECT_EQ(Int(*service, L"size"), 18);
    g_object_set(settings, "gtk-xft-dpi", 120 * 1024, nullptr);
    EXPECT_EQ(Int(*service, L"size"), 15);
    g_object_set(settings, "gtk-xft-dpi", saved, nullptr);
}

TEST_F(QXThemeServiceTest, ColoursWithAndWithoutOpacity) {
    // "opaque" has no "a" and must come out with opacity 255; "glass" carries its own 128.
    WriteTheme("default", "  <Item key=\"opaque\" r=\"0\" g=\"188\" b=\"212\"/>\n"
                          "  <Item key=\"glass\" r=\"18\" g=\"52\" b=\"86\" a=\"128\"/>\n"
                          "  <Item key=\"fallback\" r=\"1\" g=\"2\" b=\"3\"/>\n");
    // "onlyDark" has no "b". An incomplete colour counts as missing, and as the default theme
    // lacks the key too, the look-up fails.
    WriteTheme("dark", "  <Item key=\"fallback\" r=\"256\" g=\"0\" b=\"0\"/>\n"
                       "  <Item key=\"onlyDark\" r=\"10\" g=\"20\"/>\n");
    auto service = Start();
    ASSERT_EQ(service->SetTheme(L"dark"), QXResult::Ok);

    struct Row {
        const wchar_t* key;
        QXResult result;
        std::uint8_t opacity, red, green, blue;
        // The same colour in two byte orders: rgb is 0xRRGGBB and colorRef 0xBBGGRR, so 0, 188,
        // 212 gives 0x00bcd4 and 0xd4bc00.
        std::uint32_t rgb, colorRef;
    };
    const std::vector<Row> table = {
        {L"opaque", QXResult::Ok, 255, 0, 188, 212, 0x00bcd4, 0xd4bc00},
        {L"glass", QXResult::Ok, 128, 18, 52, 86, 0x123456, 0x563412},
        // 256 is no channel: the selected theme's colour is missing, so the
        // default theme's counts.
        {L"fallback", QXResult::Ok, 255, 1, 2, 3, 0x010203, 0x030201},
        {L"onlyDark", QXResult::NotAvailable, 9, 9, 9, 9, 0, 0},
        {L"absent", QXResult::NotAvailable, 9, 9, 9, 9, 0, 0},
    };
    for (const auto& row : table) {
        // The preset 9s reappear in the failing rows, which shows that a failed look-up writes
        // none of the four outputs.
        std::uint8_t opacity = 9, red = 9, green = 9, blue = 9;
        EXPECT_EQ(service->GetThemeColor(row.key, opacity, red, green, blue), row.result) << ToUTF8(row.key);
        EXPECT_EQ(std::vector<int>({opacity, red, green, blue}),
                  std::vector<int>({row.opacity, row.red, row.green, row.blue}))
            << ToUTF8(row.key);
        EXPECT_EQ(GetThemeColor(row.key), row.rgb) << ToUTF8(row.key);
        EXPECT_EQ(GetThemeColorRef(row.key), row.colorRef) << ToUTF8(row.key);
    }
    std::uint8_t channel = 0;
    EXPECT_EQ(service->GetThemeColor(nullptr, channel, channel, channel, channel), QXResult::NotAvailable);
}

TEST_F(QXThemeServiceTest, ValuesAndFilesMissingFromTheSelectedThemeComeFromTheDefaultTheme) {
    WriteTheme("default", Folder::Item("title", "Default") + Folder::Item("gap", "4") +
                              Folder::Item("border", "2dip") + Folder::Item("shadow", "true"));
    // "wide" is no integer and "maybe" no boolean, so both keys exist here but must be answered by
    // the default theme.
    WriteTheme("dark", Folder::Item("title", "Dark") + Folder::Item("gap", "wide") +
                           Folder::Item("shadow", "maybe") + Folder::Item("onlyDark", "1"));
    WriteThemeFile("default/Vantile/frame/Close.png", "png");
    WriteThemeFile("default/Vantile/frame/Both.png", "png");
    WriteThemeFile("dark/Vantile/frame/Both.png", "png");
    WriteThemeFile("dark/Glimmerbox/OnlyDark.png", "png");
    // Lies beside the theme folders, where a path with ".." would reach it. It has to exist, or
    // the refusals below would prove nothing.
    WriteThemeFile("secret.txt", "outside every theme");
    auto service = Start();
    // Set after Start and still effective, because the DPI is asked at each look-up: 2dip becomes
    // 2 x 144 / 96 = 3.
    m_dpi = 144.0f;

    EXPECT_EQ(service->SetTheme(L"dark"), QXResult::Ok);
    EXPECT_EQ(String(*service, L"title"), "Dark");
    EXPECT_EQ(Int(*service, L"gap"), 4);    // "wide" is no integer
    EXPECT_EQ(Int(*service, L"border"), 3); // only in default, scaled
    bool shadow = false;
    EXPECT_EQ(service->GetThemeBool(L"shadow", shadow), QXResult::Ok);
    EXPECT_TRUE(shadow);
    EXPECT_TRUE(GetThemeBoolean(L"shadow"));
    EXPECT_EQ(Int(*service, L"onlyDark"), 1);
    // A null key is reported as not available, the same as an unknown one.
    EXPECT_EQ(Int(*service, nullptr), std::nullopt);

    // The file exists in both themes, and the selected theme's copy wins.
    EXPECT_EQ(Found(*service, "Vantile/frame/Both.png"), "dark/Vantile/frame/Both.png");
    EXPECT_EQ(Found(*service, "Vantile/frame/Close.png"), "default/Vantile/frame/Close.png");
    // A leading slash does not make the path absolute; it is still looked up below the theme
    // folder.
    EXPECT_EQ(Found(*service, "/Vantile/frame/Close.png"), "default/Vantile/frame/Close.png");
    EXPECT_EQ(Found(*service, "Glimmerbox/OnlyDark.png"), "dark/Glimmerbox/OnlyDark.png");
    EXPECT_EQ(Found(*service, "Vantile/frame/Missing.png"), "(not found) untouched");
    EXPECT_EQ(Found(*service, "../secret.txt"), "(not found) untouched");
    // Goes down one folder before climbing out. Checking just the start of the path would let it
    // through.
    EXPECT_EQ(Found(*service, "Vantile/../../secret.txt"), "(not found) untouched");

    std::wstring folder;
    EXPECT_EQ(service->GetThemeFolder(folder), QXResult::Ok);
    EXPECT_EQ(ToUTF8(folder), ThemesRoot() + "/dark");

    // Going back must drop the settings and the folder of "dark"; nothing of a previously selected
    // theme may answer any more.
    EXPECT_EQ(service->SetTheme(L"default"), QXResult::Ok);
    EXPECT_EQ(String(*service, L"title"), "Default");
    EXPECT_EQ(Int(*service, L"onlyDark"), std::nullopt);
    EXPECT_EQ(Found(*service, "Glimmerbox/OnlyDark.png"), "(not found) untouched");
}

TEST_F(QXThemeServiceTest, ThemesAreTheFoldersWithAThemeFileInNameOrder) {
    WriteTheme("default", Folder::Item("k", "default"));
    WriteTheme("dark", Folder::Item("k", "dark"));
    WriteTheme("Zebra", Folder::Item("k", "Zebra"));
    WriteTheme("aqua", Folder::Item("k", "aqua"));
    // "nested" itself has no theme file, so neither it nor the folder inside it is listed.
    WriteTheme("nested/inner", Folder::Item("k", "inner")); // not directly inside
    WriteThemeFile("empty/readme.txt", "no theme file");
    // A theme file directly in the themes folder belongs to no theme folder and must not add an
    // entry.
    WriteThemeFile("theme.xml", Folder::ThemeXml(""));
    auto service = Start();

    int count = 0;
    EXPECT_EQ(service->GetThemeCount(count), QXResult::Ok);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::wstring name;
        ASSERT_EQ(service->GetThemeName(static_cast<unsigned>(i), name), QXResult::Ok);
        names.push_back(ToUTF8(name));
    }
    // Capitals come before small letters in byte order, so "Zebra" leads. The index checks below
    // rest on this order: "dark" is 2 and "default" is 3.
    EXPECT_EQ(names, (std::vector<std::string>{"Zebra", "aqua", "dark", "default"}));
    std::wstring name = L"kept";
    // The count itself is the first index out of range; the name passed in has to stay as it was.
    EXPECT_EQ(service->GetThemeName(static_cast<unsigned>(count), name), QXResult::InvalidArgument);
    EXPECT_EQ(name, L"kept");

    int index = -1;
    EXPECT_EQ(service->GetThemeIndex(index), QXResult::Ok);
    EXPECT_EQ(index, 3); // "default", loaded at start
    // Selecting moves the index and leaves the list alone, which was read once at Initialize.
    ASSERT_EQ(service->SetTheme(L"dark"), QXResult::Ok);
    EXPECT_EQ(service->GetThemeIndex(index), QXResult::Ok);
    EXPECT_EQ(index, 2);
    // A name that is not a theme loads the default theme, and the index
    // names the default theme too.
    ASSERT_EQ(service->SetTheme(L"Dark"), QXResult::Ok);
    EXPECT_EQ(service->GetThemeIndex(index), QXResult::Ok);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(String(*service, L"k"), "default");
}

TEST_F(QXThemeServiceTest, ABrokenThemeFileDoesNotTakeDownTheWalk) {
    WriteTheme("default", Folder::Item("title", "Default") + Folder::Item("gap", "4"));
    // The Item element is not closed before Themes ends, so the file is not well-formed XML.
    WriteThemeFile("broken/theme.xml", "<Themes><Item key=\"title\" value=\"Broken\"></Themes>");
    WriteTheme("layered", Folder::Item("title", "Layered") + Folder::Item("gap", "1"));
    // Folders inside a theme may carry theme files too, and their items become settings of the
    // outer theme. They are not themes themselves and do not add to the count.
    WriteTheme("layered/a", Folder::Item("fromA", "1"));
    WriteThemeFile("layered/b/theme.xml", "not xml at all");
    WriteTheme("layered/c", Folder::Item("fromC", "1"));
    WriteTheme("later", Folder::Item("title", "Later"));
    auto service = Start();

    int count = 0;
    EXPECT_EQ(service->GetThemeCount(count), QXResult::Ok);
    // A theme is listed because its file exists, not because it can be read, so "broken" counts.
    EXPECT_EQ(count, 4); // broken, default, layered, later

    // A theme whose file cannot be read has no settings of its own.
    EXPECT_EQ(service->SetTheme(L"broken"), QXResult::Ok);
    EXPECT_EQ(String(*service, L"title"), "Default");

    // The broken file in the middle empties what came before it ("a"); the
    // walk goes on ("c", then the theme's own file).
    EXPECT_EQ(service->SetTheme(L"layered"), QXResult::Ok);
    EXPECT_EQ(Int(*service, L"fromA"), std::nullopt);
    EXPECT_EQ(Int(*service, L"fromC"), 1);
    EXPECT_EQ(String(*service, L"title"), "Layered");
    // The theme's own value hides the default theme's 4.
    EXPECT_EQ(Int(*service, L"gap"), 1);

    // And themes after it still load.
    EXPECT_EQ(service->SetTheme(L"later"), QXResult::Ok);
    EXPECT_EQ(String(*service, L"title"), "Later");
}

TEST_F(QXThemeServiceTest, ABrokenDefaultThemeLeavesTheSelectedThemeAlone) {
    // An element without its end, so the default theme is listed but yields no settings.
    WriteThemeFile("default/theme.xml", "<Themes>");
    WriteTheme("dark", Folder::Item("title", "Dark"));
    auto service = Start();
    EXPECT_EQ(String(*service, L"title"), "<none>");
    // The default settings are still empty, so this call reads them again, gets nothing once more
    // and goes on to load "dark".
    EXPECT_EQ(service->SetTheme(L"dark"), QXResult::Ok);
    EXPECT_EQ(String(*service, L"title"), "Dark");
    // With no default settings to fall back on, a key missing from "dark" has no value at all.
    EXPECT_EQ(Int(*service, L"gap"), std::nullopt);
}

TEST_F(QXThemeServiceTest, WithoutAThemesFolderNothingIsLoadedOrRead) {
    // A valid hue that would give index 0 if it were read. No theme is written in this test, so
    // there is no themes folder.
    ASSERT_EQ(SetPreferenceString(L"vantile.themeService.color", L"Red"), QXResult::Ok);
    auto service = Start(QXResult::NotAvailable);
    int value = 0;
    EXPECT_EQ(service->GetColorIndex(value), QXResult::Ok);
    // 7 is the start value, the index of Cyan.
    EXPECT_EQ(value, 7); // the preference was not read
    EXPECT_EQ(service->GetThemeCount(value), QXResult::Ok);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Int(*service, L"anything"), std::nullopt);
    EXPECT_EQ(service->SetTheme(L"default"), QXResult::NotAvailable);
    EXPECT_EQ(Found(*service, "theme.xml"), "(not found) untouched");
    std::wstring folder = L"x";
    EXPECT_EQ(service->GetThemeFolder(folder), QXResult::Ok);
    // The call succeeds and overwrites the "x" with an empty text, since no folder has been set.
    EXPECT_EQ(folder, L"");
    // The SetTheme call above failed, so it must not have repainted the frame or told the
    // listener.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(QXThemeServiceTest, BeforeAThemeIsLoadedNothingIsFound) {
    WriteTheme("default", "");
    // Constructed but not initialised, so both theme folders are still empty paths.
    QXThemeService service;
    LQXPath path;
    // Not even in the working folder.
    EXPECT_EQ(service.FindThemeFile(LQXPath(L"."), path), QXResult::False);
    EXPECT_EQ(Int(service, L"k"), std::nullopt);
}

TEST_F(QXThemeServiceTest, StartTakesTheStoredThemeColourAndDepth) {
    WriteTheme("default", Folder::Item("k", "default"));
    WriteTheme("dark", Folder::Item("k", "dark"));
    WriteTheme("aqua", Folder::Item("k", "aqua"));
    // An empty optional means that the key is not stored at all, which differs from storing an
    // empty text.
    struct Row {
        std::optional<std::wstring> color;
        std::optional<std::int32_t> depth;
        std::optional<std::wstring> theme;
        int colorIndex, colorDepth;
        std::string loaded;
        int themeIndex;
    };
    // The themes sort as aqua 0, dark 1, default 2. In the fourth row each value is refused for
    // its own reason: "red" differs in case, 9 is above the highest depth and no theme is called
    // "missing". In the fifth, -1 wraps to a huge unsigned depth. Refused values leave hue 7,
    // depth 4 and the default theme.
    const std::vector<Row> table = {
        {std::nullopt, std::nullopt, std::nullopt, 7, 4, "default", 2},
        {L"Red", 2, L"dark", 0, 2, "dark", 1},
        {L"Ameber", 8, L"aqua", 13, 8, "aqua", 0},
        {L"red", 9, L"missing", 7, 4, "default", 2},
        {L"", -1, L"", 7, 4, "default", 2},
        {L"BlueGrey", 0, L"default", 18, 0, "default", 2},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Row& row = table[i];
        // The preferences outlive each row's service, so the keys are removed first; otherwise a
        // row would inherit the values of the row before.
        for (const wchar_t* key : {L"vantile.themeService.color", L"vantile.themeService.colorDepth",
                                   L"vantile.themeService.selectedTheme"})
            (void)m_preferences->RemoveItem(key); // False while the key is not set
        if (row.color) {
            EXPECT_EQ(SetPreferenceString(L"vantile.themeService.color", row.color->c_str()), QXResult::Ok);
        }
        if (row.depth) {
            EXPECT_EQ(SetPreferenceInteger(L"vantile.themeService.colorDepth", *row.depth), QXResult::Ok);
        }
        if (row.theme) {
            EXPECT_EQ(SetPreferenceString(L"vantile.themeService.selectedTheme", row.theme->c_str()),
                      QXResult::Ok);
        }
        // Left unregistered, because each row makes a service of its own.
        auto service = Start(QXResult::Ok, false);
        int index = -1, depth = -1, themeIndex = -1;
        EXPECT_EQ(service->GetColorIndex(index), QXResult::Ok);
        EXPECT_EQ(service->GetColorDepth(depth), QXResult::Ok);
        EXPECT_EQ(service->GetThemeIndex(themeIndex), QXResult::Ok);
        EXPECT_EQ(index, row.colorIndex) << "row " << i;
        EXPECT_EQ(depth, row.colorDepth) << "row " << i;
        EXPECT_EQ(String(*service, L"k"), row.loaded) << "row " << i;
        EXPECT_EQ(themeIndex, row.themeIndex) << "row " << i;
    }
    // Initialize selects and loads through the methods that do not announce, so neither the
    // repaint hook nor the listener has been called.
    EXPECT_TRUE(m_log.empty()) << "start announces nothing";
}

TEST_F(QXThemeServiceTest, ChangesAreStoredThenTheFrameIsRepaintedThenListenersAreTold) {
    WriteTheme("default", Folder::Item("k", "default"));
    WriteTheme("dark", Folder::Item("k", "dark"));
    auto service = Start();
    const Log nothing;
    const Log toldOnly = {"OnThemeChanged"};
    const Log announced = {"RefreshFrameBackground", "OnThemeChanged"};
    const Log announcedAndRefreshed = {"RefreshFrameBackground", "OnThemeChanged", "RefreshView"};
    auto stored = [](const wchar_t* key) {
        bool exists = false;
        std::shared_ptr<IQXPreferenceService> preferences;
        EXPECT_EQ(GetPreferenceService(preferences), QXResult::Ok);
        EXPECT_EQ(preferences->Exists(key, exists), QXResult::Ok);
        if (!exists)
            return std::string("<none>");
        std::wstring text;
        if (GetPreferenceString(key, text) == QXResult::Ok)
            return ToUTF8(text);
        std::int32_t number = 0;
        if (GetPreferenceInteger(key, number) == QXResult::Ok)
            return std::to_string(number);
        bool flag = false;
        EXPECT_EQ(GetPreferenceBoolean(key, flag), QXResult::Ok);
        return std::string(flag ? "true" : "false");
    };
    // Joins what the service uses now, for example "dark 7/4" for theme, hue index and depth.
    // Comparing it with the stored text shows where the two differ.
    auto state = [&] {
        int index = 0, depth = 0;
        EXPECT_EQ(service->GetColorIndex(index), QXResult::Ok);
        EXPECT_EQ(service->GetColorDepth(depth), QXResult::Ok);
        return String(*service, L"k") + " " + std::to_string(index) + "/" + std::to_string(depth);
    };
    // One call and all that may be seen of it. The rows share a single service and run in order,
    // so each expected state builds on the rows before it; inserting or moving a row changes those
    // after it.
    struct Row {
        std::string what;
        std::function<QXResult()> call;
        QXResult result;
        Log log; // including what ran later on the loop
        const wchar_t* key;
        std::string stored;
        std::string state; // theme, colour index / depth
    };
    const wchar_t* theme = L"vantile.themeService.selectedTheme";
    const wchar_t* color = L"vantile.themeService.color";
    const wchar_t* depth = L"vantile.themeService.colorDepth";
    const wchar_t* touch = L"vantile.themeService.enableTouchUI";
    const std::vector<Row> table = {
        {"SetTheme(dark)", [&] { return service->SetTheme(L"dark"); }, QXResult::Ok, announcedAndRefreshed,
         theme, "dark", "dark 7/4"},
        {"SetTheme(null)", [&] { return service->SetTheme(nullptr); }, QXResult::NullArgument, nothing, theme,
         "dark", "dark 7/4"},
        // An unknown name loads "default" but is stored as given.
        {"SetTheme(Nowhere)", [&] { return service->SetTheme(L"Nowhere"); }, QXResult::Ok,
         announcedAndRefreshed, theme, "Nowhere", "default 7/4"},
        {"SetColorSetting(Ameber)", [&] { return service->SetColorSetting(L"Ameber"); }, QXResult::Ok,
         announced, color, "Ameber", "default 13/4"},
        {"SetColorSetting(cyan)", [&] { return service->SetColorSetting(L"cyan"); }, QXResult::False, nothing,
         color, "Ameber", "default 13/4"},
        {"SetColorDepthSetting(2)", [&] { return service->SetColorDepthSetting(L"2"); }, QXResult::Ok,
         announced, depth, "2", "default 13/2"},
        {"SetColorDepthSetting(9)", [&] { return service->SetColorDepthSetting(L"9"); }, QXResult::False,
         nothing, depth, "2", "default 13/2"},
        {"SetColorDepthSetting(99999999999)", [&] { return service->SetColorDepthSetting(L"99999999999"); },
         QXResult::False, nothing, depth, "2", "default 13/2"},
        {"SetColorDepthSetting(deep)", [&] { return service->SetColorDepthSetting(L"deep"); }, QXResult::Ok,
         announced, depth, "4", "default 13/4"},
        {"SetColorDepthSetting(8)", [&] { return service->SetColorDepthSetting(L"8"); }, QXResult::Ok,
         announced, depth, "8", "default 13/8"},
        {"SetColorDepthSetting(-1)", [&] { return service->SetColorDepthSetting(L"-1"); }, QXResult::Ok,
         announced, depth, "4", "default 13/4"},
        // Touch UI: no frame repaint and no view refresh.
        {"EnableTouchUI(true)", [&] { return service->EnableTouchUI(true); }, QXResult::Ok, toldOnly, touch,
         "true", "default 13/4"},
        // Selecting stores nothing and tells nobody.
        {"SelectColorByName(Red)", [&] { return service->SelectColorByName(L"Red"); }, QXResult::Ok, nothing,
         color, "Ameber", "default 0/4"},
        {"SelectColorDepth(3)", [&] { return service->SelectColorDepth(3); }, QXResult::Ok, nothing, depth,
         "4", "default 0/3"},
        {"SelectColorDepth(9)", [&] { return service->SelectColorDepth(9); }, QXResult::False, nothing, depth,
         "4", "default 0/3"},
    };
    for (const auto& row : table) {
        // Each row is judged on its own announcements alone.
        m_log.clear();
        EXPECT_EQ(row.call(), row.result) << row.what;
        // Lets a queued "RefreshView" run, so it is in this row's log and does not slip into the
        // next one.
        RunUntilIdle();
        EXPECT_EQ(m_log, row.log) << row.what;
        EXPECT_EQ(stored(row.key), row.stored) << row.what;
        EXPECT_EQ(state(), row.state) << row.what;
    }
}

TEST_F(QXThemeServiceTest, TheViewRefreshIsQueuedNotRunInside) {
    WriteTheme("default", "");
    auto service = Start();
    ASSERT_EQ(service->SetTheme(L"default"), QXResult::Ok);
    // The loop has not run yet, so the direct steps are logged and the queued action is not. If
    // SetTheme ran the action itself, it would appear here already.
    EXPECT_EQ(m_log, (Log{"RefreshFrameBackground", "OnThemeChanged"}));
    RunUntilIdle();
    EXPECT_EQ(m_log.back(), "RefreshView");
}

TEST_F(QXThemeServiceTest, RoleColoursFollowTheSelectedHueAndDepth) {
    WriteTheme("default", "");
    auto service = Start();
    // Packs the three channels into 0xRRGGBB for comparison and checks on the way that the colour
    // is fully opaque.
    auto role = [&](int which) {
        std::uint8_t a = 0, r = 0, g = 0, b = 0;
        EXPECT_EQ(service->GetColorForRole(which, a, r, g, b), QXResult::Ok);
        EXPECT_EQ(a, 255);
        return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    };
    EXPECT_EQ(role(2), 0x00bcd4u); // Cyan at depth 4
    EXPECT_EQ(role(0), 0x004b54u);
    ASSERT_EQ(service->SetColorSetting(L"Indigo"), QXResult::Ok);
    // The hue changed and the depth did not, so this is Indigo at depth 4.
    EXPECT_EQ(role(2), 0x3f51b5u);
    EXPECT_EQ(role(1), 0xffffffu);
    ASSERT_EQ(service->SetColorSetting(L"Yellow"), QXResult::Ok);
    ASSERT_EQ(service->SetColorDepthSetting(L"8"), QXResult::Ok);
    // Both settings count together here: Yellow at depth 8, the highest one.
    EXPECT_EQ(role(3), 0xf57f17u);
    EXPECT_EQ(role(0), 0x623209u);
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    // Names hue 0, depth 4 and role 2 itself, so the selected Yellow at depth 8 must have no
    // effect on the result.
    EXPECT_EQ(service->GetPaletteColor(0, 4, 2, a, r, g, b), QXResult::Ok);
    EXPECT_EQ(std::vector<int>({a, r, g, b}), std::vector<int>({255, 0xf4, 0x43, 0x36}));
}

TEST_F(QXThemeServiceTest, TouchUiFollowsTheTouchScreenUntilTheUserChooses) {
    WriteTheme("default", "");
    auto service = Start();
    // Starts as true, so the check below fails if the call leaves its output unwritten.
    bool enabled = true;
    EXPECT_EQ(service->IsTouchUIEnabled(enabled), QXResult::Ok);
    EXPECT_FALSE(enabled);
    m_touchScreen = true; // asked at every call while nothing is stored
    EXPECT_TRUE(IsTouchUIEnabled());
    // The touch screen is still present, so a false answer can only come from the stored choice.
    ASSERT_EQ(service->EnableTouchUI(false), QXResult::Ok);
    EXPECT_FALSE(IsTouchUIEnabled());
    // The opposite case: no touch screen, but a stored choice that turns the touch UI on.
    m_touchScreen = false;
    ASSERT_EQ(service->EnableTouchUI(true), QXResult::Ok);
    EXPECT_TRUE(IsTouchUIEnabled());
}

TEST_F(QXThemeServiceTest, WithoutAServiceTheAccessorsGiveTheirDefaults) {
    // No theme service is started in this test, so the accessors have nothing to ask and must give
    // false or 0 on their own.
    EXPECT_FALSE(GetThemeBoolean(L"frame.readColorFromSetting"));
    EXPECT_EQ(GetThemeInteger(L"frame.size"), 0);
    EXPECT_EQ(GetThemeColor(L"frame.border.color"), 0u);
    EXPECT_EQ(GetThemeColorRef(L"frame.border.color"), 0u);
    // Reaches a service only through the functions that Start passes in, so the answer below stays
    // false.
    m_touchScreen = true;
    EXPECT_FALSE(IsTouchUIEnabled());
    std::shared_ptr<IQXThemeService> service;
    EXPECT_EQ(GetThemeService(service), QXResult::False);
}

// Does without the fixture, because the activity registers the services itself and must find none
// of the fixture's in the way.
TEST(QXThemeServiceRegistration, TheCommonActivityRegistersItOnceTheViewLayerIsInstalled) {
    SetUiThreadToCurrent(); // the services end on the UI thread
    QXBareActivity activity;
    // Has to come before OnCreate, during which the theme service gets registered.
    InstallViewFramework(activity);
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    std::shared_ptr<IQXThemeService> service;
    ASSERT_EQ(GetThemeService(service), QXResult::Ok);
    std::wstring name;
    EXPECT_EQ(service->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXThemeService");
    EXPECT_EQ(service->Touch(), QXResult::Ok);
    // Gives up the test's own reference, so that it does not keep the service alive past
    // OnDestroy.
    service.reset();
    EXPECT_EQ(activity.OnDestroy(), QXResult::Ok);
}

} // namespace
