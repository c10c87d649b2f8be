/*
 * Checks the text the settings pages send to a browser, with small snippets written to disk by
 * each test. A test stores preferences or service choices, calls one of the fill functions, and
 * compares the scripts kept by ScriptLog with the expected text. The fixture builds a fresh world
 * and its services before each test, so stored choices must be set before the fill that reads
 * them. The cases cover the slideshow settings, the filter and transition lists, and the theme
 * colours, including unknown names and a snippet that cannot be read.
 */
#include "app/pages/QXSettingSlideshowViews.h"
#include "app/pages/QXSettingViews.h"

#include "app/pages/testing/PageTesting.h"
#include "app/pages/testing/ScriptLog.h"
#include "app/pages/testing/SettingPageServices.h"
#include "app/slideshow/IQXPhotoSlideshowFilterService.h"
#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/QXColorPalette.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using pagetest::ScriptLog;

// The fill steps of the settings pages against the real services and
// snippet files of the test's own, read back from a browser that keeps
// the scripts.
class SettingScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The world is built on the two folders and must stand before the page services are added.
        world = std::make_unique<pagetest::PageWorld>(resources.Root(), user.String());
        pagetest::AddSettingPageServices();
    }
    void TearDown() override { world.reset(); }

    LQXPath WriteSnippet(const std::string& name, const std::string& text) {
        const auto file = snippets.Path() / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed out. Binary mode keeps "\r\n" and "\n" exactly as the test wrote
        // them, which the single-line checks depend on.
        std::ofstream(file, std::ios::binary) << text;
        return LQXPath(ToWide(file.string()));
    }
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs the void
    // return type.
    static void SetFilter(const wchar_t* name) {
        std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
        ASSERT_EQ(GetPhotoSlideshowFilterService(filters), QXResult::Ok);
        ASSERT_EQ(filters->SetCurrentFilterName(name), QXResult::Ok);
    }
    static void SetTransition(const wchar_t* name) {
        std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
        ASSERT_EQ(GetPhotoSlideshowTransitionService(transitions), QXResult::Ok);
        ASSERT_EQ(transitions->SetCurrentTransitionName(name), QXResult::Ok);
    }

    pagetest::ResourceFolder resources;
    qxtesting::TemporaryFolder user{"qxuser"};
    qxtesting::TemporaryFolder snippets{"qxsnippets"};
    // The snippets stand in for the scripts the program ships among its
    // resources, which the UI thread reads.
    QXAllowUiThreadFileAccess ownScripts;
    // Declared last, so it is destroyed before the folders it was built on, even apart from the
    // reset in TearDown.
    std::unique_ptr<pagetest::PageWorld> world;
};

TEST_F(SettingScriptsTest, TheSlideshowScriptTakesEveryValueAndRunsAsOneLine) {
    ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 7), QXResult::Ok);
    ASSERT_EQ(SetPreferenceBoolean(L"glimmerBox.qxPhotoSlideshow.repeat", true), QXResult::Ok);
    ASSERT_EQ(SetPreferenceBoolean(L"glimmerBox.qxPhotoSlideshow.showCaption", false), QXResult::Ok);
    ASSERT_EQ(SetPreferenceBoolean(L"glimmerBox.qxPhotoSlideshow.noSleep", true), QXResult::Ok);
    SetFilter(L"Sepia");
    SetTransition(L"Slide");
    // The snippet mixes "\r\n" and "\n" and names the interval twice, so the result shows both the
    // line joining and that a repeated placeholder is filled at each place.
    const LQXPath script =
        WriteSnippet("slideshow.js",
                     "f(<%QXSelectedPhotoFilter%>, <%QXSelectedPhotoTransition%>,\r\n"
                     "<%QXSlideshowInterval%>, '<%QXSlideshowRepeatID%>',\n'<%QXSlideshowShowCaptionID%>', "
                     "'<%QXSlideshowNoSleepID%>', <%QXSlideshowInterval%>);");
    ScriptLog browser;
    ASSERT_EQ(FillSlideshowSettingScript(script, browser), QXResult::Ok);
    ASSERT_EQ(browser.scripts.size(), 1u);
    // Each line-break character becomes one space: ",\r\n" before the interval gives a comma and
    // two spaces, while ",\n" before the caption gives a comma and one.
    EXPECT_EQ(ToUTF8(browser.scripts[0]), "f(\"Sepia\", \"Slide\",  7, 'slideshow-repeat-on', "
                                          "'slideshow-showcaption-off', 'slideshow-nosleep-on', 7);");

    // The interval as the slideshow reads it, held to its range.
    ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 99999), QXResult::Ok);
    // The log keeps earlier scripts, so it is emptied for the whole-vector comparison below to see
    // this run alone.
    browser.scripts.clear();
    ASSERT_EQ(FillSlideshowSettingScript(WriteSnippet("interval.js", "<%QXSlideshowInterval%>"), browser),
              QXResult::Ok);
    // The stored 99999 comes out as 3600, the upper end of the range.
    EXPECT_EQ(browser.scripts, std::vector<std::wstring>{L"3600"});
}

TEST_F(SettingScriptsTest, ARandomOrUnknownChoiceStillFillsTheSlideshowScript) {
    struct Case {
        const wchar_t* filter;
        const wchar_t* transition;
        std::string expected;
    };
    // Each expected text holds the filter, the transition and the interval. The empty name gives
    // an empty literal, "Gone" matches no item and is shown as stored, and "HighContrast" is
    // looked up and shown by its display name "High Contrast".
    const Case cases[] = {
        {L"", L"", "\"\" \"\" 5"},                         // random: the page says so
        {L"Gone", L"Dissolve", "\"Gone\" \"Dissolve\" 5"}, // a name no filter has
        {L"HighContrast", L"", "\"High Contrast\" \"\" 5"},
    };
    ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 5), QXResult::Ok);
    const LQXPath script = WriteSnippet(
        "random.js", "<%QXSelectedPhotoFilter%> <%QXSelectedPhotoTransition%> <%QXSlideshowInterval%>");
    for (const auto& c : cases) {
        SetFilter(c.filter);
        SetTransition(c.transition);
        ScriptLog browser;
        EXPECT_EQ(FillSlideshowSettingScript(script, browser), QXResult::Ok);
        // An ASSERT, since the next line indexes the first script.
        ASSERT_EQ(browser.scripts.size(), 1u);
        EXPECT_EQ(ToUTF8(browser.scripts[0]), c.expected);
    }
    ScriptLog browser;
    // Loading fails before anything is run, so the log has to stay empty as well.
    EXPECT_EQ(FillSlideshowSettingScript(LQXPath(ToWide((snippets.Path() / "missing.js").string())), browser),
              QXResult::NotAvailable);
    EXPECT_TRUE(browser.scripts.empty());
}

TEST_F(SettingScriptsTest, TheChoiceItemsMarkOnlyTheExactCurrentNameAndTheLastItem) {
    const LQXPath script = WriteSnippet("item.js", "add(<%QXFilterUniqueName%>,\r\n<%QXFilterDisplayName%>, "
                                                   "'<%QXFilterSelected%>', <%QXFilterLastItem%>, "
                                                   "<%QXFilterSelectedItem%>, <%QXFilterSelectedItem%>);");
    struct Case {
        const wchar_t* current;
        int selected; // the item marked, -1 for none
    };
    // Names compare exactly, so "sepia" marks nothing although "Sepia" is item 1. "ColorHalftone"
    // is item 7 of 0 to 7, the one case where the selected and the last flag are both true on the
    // same item.
    for (const Case& c : {Case{L"Sepia", 1}, Case{L"sepia", -1}, Case{L"", -1}, Case{L"ColorHalftone", 7}}) {
        SetFilter(c.current);
        QXSlideshowChoices choices;
        ASSERT_EQ(ReadSlideshowFilterChoices(choices), QXResult::Ok);
        ASSERT_EQ(choices.items.size(), 8u);
        ScriptLog browser;
        ASSERT_EQ(AddSlideshowChoiceItems(script, L"Filter", choices, browser), QXResult::Ok);
        ASSERT_EQ(browser.scripts.size(), 8u);
        for (int i = 0; i < 8; ++i) {
            // Binding the returned temporary to a const reference keeps it alive to the end of the
            // loop body.
            const std::string& name = ToUTF8(choices.items[i].uniqueName);
            const std::string selected = i == c.selected ? "true" : "false";
            // The pair of quotes with nothing between them is the Selected placeholder, which is
            // filled with empty text whether or not the item is current.
            EXPECT_EQ(ToUTF8(browser.scripts[i]),
                      "add(\"" + name + "\",  \"" + ToUTF8(choices.items[i].displayName) + "\", '', " +
                          (i == 7 ? "true" : "false") + ", " + selected + ", " + selected + ");")
                << ToUTF8(c.current) << " item " << i;
        }
    }
    // With no items the loop would run nothing and return Ok, so NotAvailable can come only from
    // the failed load.
    EXPECT_EQ(AddSlideshowChoiceItems(LQXPath(ToWide((snippets.Path() / "none.js").string())), L"Filter", {},
                                      *std::make_shared<ScriptLog>()),
              QXResult::NotAvailable);
}

TEST_F(SettingScriptsTest, TheTransitionListIsInRegistrationOrderWithTheirOwnNames) {
    SetTransition(L"Mosaic");
    QXSlideshowChoices choices;
    ASSERT_EQ(ReadSlideshowTransitionChoices(choices), QXResult::Ok);
    std::vector<std::string> names;
    for (const auto& item : choices.items)
        names.push_back(ToUTF8(item.uniqueName));
    // The names follow the service's index order; choosing "Mosaic" does not move it to the front.
    EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Dissolve", "Slide", "Mosaic"}));
    EXPECT_EQ(choices.current, L"Mosaic");
}

TEST_F(SettingScriptsTest, TheThemeScriptHasTheTouchModeTheDepthAndEveryHueAtThatDepth) {
    std::shared_ptr<IQXThemeService> theme;
    ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
    // The touch placeholder stands here twice, so both places must be filled.
    std::string template_ =
        "<%QXSettingEnableTouchUI%> <%QXThemeEnableTouchUI%> <%QXThemeColorDepthSetting%> "
        "<%QXThemeColorSetting%> <%QXThemeEnableTouchUI%>";
    // One placeholder per hue, each after a space and in index order, which lets the expected text
    // below be built by the same loop.
    for (int hue = 0; hue < QXColorPalette::kHueCount; ++hue)
        template_ += std::string(" <%QXThemeColor") + ToUTF8(QXColorPalette::GetHueName(hue)) + "%>";
    const LQXPath script = WriteSnippet("theme.js", template_);
    struct Case {
        bool touch;
        int depth;
        const wchar_t* hue;
    };
    // The hue names must be spelled as the palette spells them, "Ameber" included: the fill writes
    // the palette's own name for the current index, and the expected text repeats the one given
    // here.
    for (const Case& c : {Case{false, 4, L"Cyan"}, Case{true, 0, L"Ameber"}, Case{false, 8, L"Red"}}) {
        ASSERT_EQ(theme->EnableTouchUI(c.touch), QXResult::Ok);
        // The depth setting is passed as decimal text, while the palette call below takes the
        // number.
        ASSERT_EQ(theme->SetColorDepthSetting(std::to_wstring(c.depth)), QXResult::Ok);
        ASSERT_EQ(theme->SetColorSetting(c.hue), QXResult::Ok);
        ScriptLog browser;
        ASSERT_EQ(FillThemeSettingScript(script, browser), QXResult::Ok);
        ASSERT_EQ(browser.scripts.size(), 1u);
        const char* touch = c.touch ? "theme-touchui-on" : "theme-touchui-off";
        std::string expected = std::string("true ") + touch + " " + std::to_string(c.depth) + " \"" +
                               ToUTF8(c.hue) + "\" " + touch;
        for (int hue = 0; hue < QXColorPalette::kHueCount; ++hue) {
            std::uint8_t a = 0, r = 0, g = 0, b = 0;
            // The colours are read straight from the palette at the case's depth, so the
            // comparison also covers the theme service that the fill goes through.
            ASSERT_EQ(QXColorPalette::GetPaletteColor(hue, c.depth, QXColorPalette::kRoleAccent, a, r, g, b),
                      QXResult::Ok);
            expected +=
                " rgba(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ",1.000)";
        }
        EXPECT_EQ(ToUTF8(browser.scripts[0]), expected);
    }
}

} // namespace
