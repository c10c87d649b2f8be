/*
 * Drives the settings pages in a real browser and checks both sides of each choice: what the page
 * marks as chosen, and what the theme service, the slideshow services or the preferences then
 * hold. A typical test stores a starting value, shows the page, waits for a script condition that
 * holds only once the page is filled, clicks, and waits again. Stored values are set before the
 * page is shown, since it is then expected to show them. The second half compares the text keys
 * that the pages use with the locale files in English and Japanese, and then looks at the pages
 * filled in Japanese.
 */
#include "app/pages/testing/SettingPagesFixture.h"

#include "app/slideshow/IQXPhotoSlideshowFilterService.h"
#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"
#include "app/slideshow/QXPhotoSlideshowPreferences.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/view/IQXRefreshable.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/QXColorPalette.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/QXPageEscaping.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>

namespace {

using hosttest::N;

// The settings pages in the real browser: each shows the current values,
// each choice takes effect and the page shows it afterwards.
class SettingPagesTest : public pagetest::SettingPagesFixture {
protected:
    // Returns the attribute of every marked element, in document order and joined by commas, or an
    // empty string when none is marked. For [role="switch"] and id it can give
    // "slideshow-repeat,slideshow-nosleep". The selector goes into a single-quoted script string,
    // so it must not contain a single quote, and the aria-checked part is added to its end, so in
    // a comma-separated list it would bind to the last part only.
    std::wstring Checked(IQXBrowser& page, const std::wstring& selector, const wchar_t* attribute) {
        return Evaluate(page, L"Array.prototype.map.call(document.querySelectorAll('" + selector +
                                  L"[aria-checked=\"true\"]'), function (e) { return e.getAttribute('" +
                                  attribute + L"'); }).join(',')");
    }
    // An empty name stands for a theme that cannot be read, so a comparison with a named hue fails
    // instead of passing by chance.
    static std::wstring ThemeHue() {
        std::shared_ptr<IQXThemeService> theme;
        int hue = -1;
        if (GetThemeService(theme) == QXResult::Ok)
            (void)theme->GetColorIndex(hue); // -1 stays when it cannot say
        return hue >= 0 ? QXColorPalette::GetHueName(hue) : L"";
    }
    static int ThemeDepth() {
        std::shared_ptr<IQXThemeService> theme;
        int depth = -1;
        if (GetThemeService(theme) == QXResult::Ok)
            (void)theme->GetColorDepth(depth); // as above
        return depth;
    }
    static bool Touch() {
        std::shared_ptr<IQXThemeService> theme;
        bool touch = false;
        if (GetThemeService(theme) == QXResult::Ok)
            (void)theme->IsTouchUIEnabled(touch); // as above
        return touch;
    }
    static std::wstring CurrentFilter() {
        std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
        // The start value differs from the empty name, which is the stored form of Random, so a
        // service that cannot be had is not mistaken for that choice.
        std::wstring name = L"<none>";
        if (GetPhotoSlideshowFilterService(filters) == QXResult::Ok)
            (void)filters->GetCurrentFilterName(name); // empty for an absent key
        return name;
    }
    static std::wstring CurrentTransition() {
        std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
        std::wstring name = L"<none>";
        if (GetPhotoSlideshowTransitionService(transitions) == QXResult::Ok)
            (void)transitions->GetCurrentTransitionName(name); // as above
        return name;
    }
};

TEST_F(SettingPagesTest, TheSettingsMenuLeadsToEachSettingsPageAndBack) {
    auto menu = Show(L"Setting", L"document.title === 'Settings'");
    ASSERT_TRUE(menu);
    EXPECT_FALSE(SaveScreenshot("setting-menu").empty());
    struct Case {
        const wchar_t* row;
        const wchar_t* page;
    };
    for (const Case& c :
         {Case{L"#setting-theme", L"SettingTheme"}, Case{L"#setting-slideshow", L"SettingSlideshow"},
          Case{L"#setting-about", L"About"}}) {
        // The click is passed in as a callback so that the wait covers the page load it causes.
        // The condition asks for the back button and for a title other than the bare file name,
        // which is replaced when the page is filled.
        EXPECT_TRUE(
            AndWaitForFreshPage([&] { EXPECT_TRUE(Click(*menu, c.row)) << N(c.row); }, c.page,
                                L"!!document.querySelector('.qx-back') && document.title !== 'index.html'"))
            << N(c.page);
        // The page just opened is a different browser from menu, which stays valid below it and is
        // asked again at the end of the loop.
        auto page = ActiveBrowser();
        ASSERT_TRUE(page);
        // Its back button returns to the menu, which is loaded afresh.
        EXPECT_TRUE(AndWaitForFreshPage([&] { EXPECT_TRUE(Click(*page, L".qx-back")); }, L"Setting",
                                        L"document.title === 'Settings'"))
            << N(c.page);
        EXPECT_TRUE(WaitForScript(*menu, L"document.title === 'Settings'"));
    }
}

TEST_F(SettingPagesTest, TheThemePageShowsTheRealColoursAndEveryChoiceTakesEffect) {
    // Exactly one marked swatch is the sign that the page has been filled; values read earlier
    // could be those of the bare markup.
    auto page =
        Show(L"SettingTheme", L"document.querySelectorAll('.qx-swatch[aria-checked=\"true\"]').length === 1");
    ASSERT_TRUE(page);
    EXPECT_EQ(Checked(*page, L".qx-swatch", L"data-hue"), ThemeHue());
    EXPECT_EQ(Checked(*page, L"[data-depth]", L"data-depth"), std::to_wstring(ThemeDepth()));
    EXPECT_EQ(Evaluate(*page, L"document.querySelectorAll('.qx-swatch').length"), L"19");
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    // Palette index 0 is compared with the swatch named Red, so Red has to remain the first hue.
    // The expected text has the form in which a browser reports an opaque colour, such as
    // "rgb(244, 67, 54)", spaces included; the alpha value is not part of it.
    ASSERT_EQ(QXColorPalette::GetPaletteColor(0, ThemeDepth(), QXColorPalette::kRoleAccent, a, r, g, b),
              QXResult::Ok);
    EXPECT_EQ(
        Evaluate(*page, L"getComputedStyle(document.querySelector('[data-hue=\"Red\"]')).backgroundColor"),
        L"rgb(" + std::to_wstring(r) + L", " + std::to_wstring(g) + L", " + std::to_wstring(b) + L")");
    // The data-hue attribute holds the identifier, spelt "Ameber", while the label for the user is
    // a separate text. A selector has to use the identifier.
    EXPECT_EQ(Evaluate(*page, L"document.querySelector('[data-hue=\"Ameber\"]').getAttribute('aria-label')"),
              L"Amber");
    EXPECT_FALSE(SaveScreenshot("setting-theme").empty());

    // Each case is checked twice: applied asks the theme service and shown asks the page, so
    // neither a page that only marks the row nor a service change that the page misses passes.
    struct Case {
        const wchar_t* click;
        std::function<bool()> applied;
        const wchar_t* shown; // true in the page once it has been filled again
    };
    // The cases run in order on one page, and each starts from what the one before left. The touch
    // switch appears twice for that reason: the first click turns it on and the second off. As
    // Touch() gives false when the service cannot answer, the first of the two also proves that it
    // does.
    const Case cases[] = {
        {L"[data-hue=\"Red\"]", [] { return ThemeHue() == L"Red"; },
         L"document.querySelector('[data-hue=\"Red\"]').getAttribute('aria-checked') === 'true'"},
        {L"[data-depth=\"1\"]", [] { return ThemeDepth() == 1; },
         L"document.querySelector('[data-depth=\"1\"]').getAttribute('aria-checked') === 'true'"},
        {L"#theme-touch", [] { return Touch(); },
         L"document.getElementById('theme-touch').getAttribute('aria-checked') === 'true' && "
         L"document.documentElement.classList.contains('qx-touch')"},
        {L"#theme-touch", [] { return !Touch(); },
         L"document.getElementById('theme-touch').getAttribute('aria-checked') === 'false' && "
         L"!document.documentElement.classList.contains('qx-touch')"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Click(*page, c.click)) << N(c.click);
        // Both the service and the page are polled, because a click's effect need not be there
        // when Click returns. No fresh page is awaited here, unlike on the slideshow pages: the
        // same page is filled again.
        EXPECT_TRUE(RunUntil(c.applied)) << N(c.click);
        EXPECT_TRUE(WaitForScript(*page, c.shown)) << N(c.click);
    }

    std::shared_ptr<IQXThemeService> theme;
    ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
    // Touch is turned on through the service this time, not by a click. After the depth is chosen
    // the laid-out sizes are measured: the touch switch must be at least 68 CSS pixels high and
    // the depth choice at least 48.
    ASSERT_EQ(theme->EnableTouchUI(true), QXResult::Ok);
    ASSERT_TRUE(Click(*page, L"[data-depth=\"6\"]"));
    EXPECT_TRUE(WaitForScript(*page,
                              L"document.querySelector('#theme-touch').getBoundingClientRect().height >= 68 "
                              L"&& document.querySelector('[data-depth=\"6\"]').getBoundingClientRect()"
                              L".height >= 48"));
    EXPECT_FALSE(SaveScreenshot("setting-theme-touch").empty());
}

// Refreshing the theme page in full screen brings hidden bars back (the
// theme's choices are made with them in view); outside full screen, or with
// the bars shown, it leaves them as they are.
TEST_F(SettingPagesTest, RefreshingTheThemePageInFullScreenShowsHiddenBars) {
    auto page =
        Show(L"SettingTheme", L"document.querySelectorAll('.qx-swatch[aria-checked=\"true\"]').length === 1");
    ASSERT_TRUE(page);
    // Refresh is reached through its own interface, so the page has to implement that as well as
    // IQXBrowser.
    auto view = std::dynamic_pointer_cast<IQXRefreshable>(page);
    ASSERT_TRUE(view);
    struct Case {
        bool fullScreen, visible, visibleAfter;
    };
    for (const Case& c : {Case{true, false, true}, Case{true, true, true}, Case{false, false, false}}) {
        world->client->fullScreen = c.fullScreen;
        world->bars->visible = c.visible;
        // The bars are looked at directly after the call, with no wait, so Refresh has to show
        // them before it returns.
        EXPECT_EQ(view->Refresh(L""), QXResult::Ok);
        EXPECT_EQ(world->bars->visible, c.visibleAfter) << c.fullScreen << c.visible;
    }
    world->client->fullScreen = false;
}

TEST_F(SettingPagesTest, TheSlideshowPageShowsItsValuesAndEveryChoiceWritesItsPreference) {
    // The starting values mix true and false so that marked and unmarked switches are both seen,
    // and each click below then flips its switch away from the value stored here.
    ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 7), QXResult::Ok);
    ASSERT_EQ(SetPreferenceBoolean(L"glimmerBox.qxPhotoSlideshow.repeat", true), QXResult::Ok);
    ASSERT_EQ(SetPreferenceBoolean(L"glimmerBox.qxPhotoSlideshow.showCaption", false), QXResult::Ok);
    ASSERT_EQ(SetPreferenceBoolean(L"glimmerBox.qxPhotoSlideshow.noSleep", true), QXResult::Ok);
    std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
    ASSERT_EQ(GetPhotoSlideshowFilterService(filters), QXResult::Ok);
    ASSERT_EQ(filters->SetCurrentFilterName(L"Sepia"), QXResult::Ok);
    auto page =
        Show(L"SettingSlideshow", L"!!document.querySelector('[data-seconds][aria-checked=\"true\"]')");
    ASSERT_TRUE(page);
    // The filter is the one stored above. The test stores no transition, so Dissolve is what the
    // page shows without a choice of its own.
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('slideshow-filter-value').textContent"), L"Sepia");
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('slideshow-transition-value').textContent"),
              L"Dissolve");
    // The stored 7 is not among the choices offered, and still shows marked.
    EXPECT_EQ(Checked(*page, L"[data-seconds]", L"data-seconds"), L"7");
    // The caption switch is missing from the list because its preference is false.
    EXPECT_EQ(Checked(*page, L"[role=\"switch\"]", L"id"), L"slideshow-repeat,slideshow-nosleep");
    EXPECT_FALSE(SaveScreenshot("setting-slideshow").empty());

    struct Case {
        const wchar_t* click;
        std::function<bool()> written;
        const wchar_t* shown;
    };
    // Choosing 30 must also remove the row for 7, which is on the page only while 7 is the stored
    // value. Of the switches, the caption goes from off to on and the other two from on to off.
    const Case cases[] = {
        {L"[data-seconds=\"30\"]", [] { return GetPhotoSlideshowInterval() == 30; },
         L"document.querySelector('[data-seconds=\"30\"]').getAttribute('aria-checked') === 'true' && "
         L"!document.querySelector('[data-seconds=\"7\"]')"},
        {L"#slideshow-repeat", [] { return !GetPhotoSlideshowRepeat(); },
         L"document.getElementById('slideshow-repeat').getAttribute('aria-checked') === 'false'"},
        {L"#slideshow-showcaption", [] { return GetPhotoSlideshowShowCaption(); },
         L"document.getElementById('slideshow-showcaption').getAttribute('aria-checked') === 'true'"},
        {L"#slideshow-nosleep", [] { return !GetPhotoSlideshowNoSleep(); },
         L"document.getElementById('slideshow-nosleep').getAttribute('aria-checked') === 'false'"},
    };
    for (const auto& c : cases) {
        // A choice on this page loads it again, so the wait is for a fresh page and not just for a
        // changed mark.
        EXPECT_TRUE(AndWaitForFreshPage([&] { EXPECT_TRUE(Click(*page, c.click)) << N(c.click); },
                                        L"SettingSlideshow", c.shown))
            << N(c.click);
        // Asked once and not polled: by the time the reloaded page shows the new value, the
        // preference must already hold it.
        EXPECT_TRUE(c.written()) << N(c.click);
    }
}

TEST_F(SettingPagesTest, ARandomChoiceShowsAsRandomWithTheRestFilledIn) {
    std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
    std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
    ASSERT_EQ(GetPhotoSlideshowFilterService(filters), QXResult::Ok);
    ASSERT_EQ(GetPhotoSlideshowTransitionService(transitions), QXResult::Ok);
    // An empty name is how Random is stored, for filters and transitions alike; the page has to
    // show the word Random and not an empty value.
    ASSERT_EQ(filters->SetCurrentFilterName(L""), QXResult::Ok);
    ASSERT_EQ(transitions->SetCurrentTransitionName(L""), QXResult::Ok);
    ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 10), QXResult::Ok);
    auto page =
        Show(L"SettingSlideshow", L"!!document.querySelector('[data-seconds][aria-checked=\"true\"]')");
    ASSERT_TRUE(page);
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('slideshow-filter-value').textContent"), L"Random");
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('slideshow-transition-value').textContent"),
              L"Random");
    EXPECT_EQ(Checked(*page, L"[data-seconds]", L"data-seconds"), L"10");
}

TEST_F(SettingPagesTest, TheFilterAndTransitionPagesMarkTheCurrentChoiceAndSetTheChosenOne) {
    // One table drives both pages: set and current hide which of the two services a row belongs
    // to. The screenshot is null for the rows that need none.
    struct Case {
        const wchar_t* view;
        std::function<QXResult(const wchar_t*)> set;
        std::function<std::wstring()> current;
        const wchar_t* start;  // the stored choice
        const wchar_t* marked; // the row marked for it
        int rows;              // Random and one per item
        const wchar_t* choose; // the row chosen
        const char* screenshot;
    };
    std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
    std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
    ASSERT_EQ(GetPhotoSlideshowFilterService(filters), QXResult::Ok);
    ASSERT_EQ(GetPhotoSlideshowTransitionService(transitions), QXResult::Ok);
    // These wrappers hold the service pointers by reference, so the cases must not outlive the two
    // locals above.
    auto setFilter = [&](const wchar_t* name) { return filters->SetCurrentFilterName(name); };
    auto setTransition = [&](const wchar_t* name) { return transitions->SetCurrentTransitionName(name); };
    // Nine rows are Random and eight filters; five are Random and four transitions. The stored
    // "sepia" differs from Sepia in case and matches no filter, so the Random row, whose data-name
    // is empty, is marked. Clicking that row although it is already marked must still replace
    // "sepia" with the empty name, which the check of current() shows.
    const Case cases[] = {
        {L"SettingSlideshowFilter", setFilter, CurrentFilter, L"Sepia", L"Sepia", 9, L"Manga",
         "setting-filter"},
        {L"SettingSlideshowFilter", setFilter, CurrentFilter, L"sepia", L"", 9, L"", nullptr},
        {L"SettingSlideshowTransition", setTransition, CurrentTransition, L"Slide", L"Slide", 5, L"",
         "setting-transition"},
        {L"SettingSlideshowTransition", setTransition, CurrentTransition, L"", L"", 5, L"Mosaic", nullptr},
    };
    // The menu is opened first so that it is the root view to which each round returns.
    ASSERT_TRUE(Show(L"Setting", L"document.title === 'Settings'"));
    for (const auto& c : cases) {
        ASSERT_EQ(c.set(c.start), QXResult::Ok);
        auto page =
            Show(c.view, L"document.querySelectorAll('.qx-choice[aria-checked=\"true\"]').length === 1");
        ASSERT_TRUE(page);
        EXPECT_EQ(Evaluate(*page, L"document.querySelectorAll('.qx-choice').length"),
                  std::to_wstring(c.rows));
        EXPECT_EQ(Checked(*page, L".qx-choice", L"data-name"), c.marked) << N(c.start);
        // Random is the first row whatever is marked.
        EXPECT_EQ(Evaluate(*page, L"document.querySelector('.qx-choice').textContent"), L"Random");
        if (c.screenshot) {
            EXPECT_FALSE(SaveScreenshot(c.screenshot).empty());
        }
        // For Manga this gives .qx-choice[data-name="Manga"]; for an empty choice it gives
        // [data-name=""], which finds the Random row. It contains double quotes only, so it fits
        // into the single-quoted script string below.
        const std::wstring row = std::wstring(L".qx-choice[data-name=\"") + c.choose + L"\"]";
        // The number of rows is tested first: until the list is filled, querySelector could give
        // null and the script would fail on getAttribute. The && stops before that.
        EXPECT_TRUE(AndWaitForFreshPage([&] { EXPECT_TRUE(Click(*page, row)) << N(row); }, c.view,
                                        L"document.querySelectorAll('.qx-choice').length === " +
                                            std::to_wstring(c.rows) + L" && document.querySelector('" + row +
                                            L"').getAttribute('aria-checked') === 'true'"))
            << N(row);
        EXPECT_EQ(c.current(), c.choose);
        // Back to the menu below, which loads afresh.
        EXPECT_TRUE(AndWaitForFreshPage([&] { EXPECT_EQ(world->views->ReturnRootView(), QXResult::Ok); },
                                        L"Setting", L"document.title === 'Settings'"));
    }
}

TEST_F(SettingPagesTest, TheAboutPageShowsTheVersionAgainAfterComingBack) {
    std::shared_ptr<IQXApplicationService> application;
    ASSERT_EQ(GetApplicationService(application), QXResult::Ok);
    std::wstring version;
    ASSERT_EQ(application->GetVersionString(version), QXResult::Ok);
    // The page holds a dash until the version is put in. The backslash is doubled so that the
    // script, and not the C++ compiler, reads the escape.
    auto about = Show(L"About", L"document.getElementById('version').textContent !== '\\u2014'");
    ASSERT_TRUE(about);
    EXPECT_EQ(Evaluate(*about, L"document.getElementById('version').textContent"), version);
    EXPECT_FALSE(SaveScreenshot("about").empty());
    // Another page on top and back: loaded afresh and the version put in again.
    auto menu = Show(L"Setting", L"document.title === 'Settings'");
    ASSERT_TRUE(menu);
    // Waiting for the exact version rather than for the dash to go shows that the reloaded page
    // was filled with the right text.
    EXPECT_TRUE(
        AndWaitForFreshPage([&] { EXPECT_EQ(world->views->PreviousView(), QXResult::Ok); }, L"About",
                            L"document.getElementById('version').textContent === '" + version + L"'"));
}

} // namespace

namespace {

namespace fs = std::filesystem;

// The settings pages' texts in both languages: every key that a page's
// markup or scripts ask for has a text in each language, and the pages
// filled in Japanese show no placeholder and no element left without text.
const wchar_t* const kSettingPages[] = {L"Setting",
                                        L"SettingTheme",
                                        L"SettingSlideshow",
                                        L"SettingSlideshowFilter",
                                        L"SettingSlideshowTransition",
                                        L"About"};

// A file that cannot be opened gives an empty string and no error. The callers notice it later: a
// page without sources yields no keys, and an empty text is a JSON parse error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text keys of a page: data-qx-text* attributes of its markup and
// QXSettings.text('key' calls of the scripts it loads from its own and the
// shared settings folder.
std::set<std::string> UsedKeys(const fs::path& views, const std::string& page) {
    std::string sources = ReadFile(views / page / "index.html");
    // A script counts only if its file name occurs in the text gathered so far, that is in the
    // markup or in a script already added. For the page Setting both folders are the same, so its
    // scripts are added twice, which the set of keys makes harmless.
    for (const fs::path folder : {views / page / "scripts", views / "Setting" / "scripts"}) {
        // With the error code, a page that has no scripts folder gives an empty loop instead of an
        // exception.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (sources.find(entry.path().filename().string()) != std::string::npos)
                sources += ReadFile(entry.path());
    }
    std::set<std::string> keys;
    // Matches data-qx-text itself and forms with a suffix, so data-qx-text-label="a.b" gives the
    // key a.b. The backslash before the last quote is needed: a closing parenthesis directly
    // followed by a quote would end the raw string there.
    static const std::regex markup(R"(data-qx-text(?:-[a-z-]+)?="([^"]+)\")");
    static const std::regex script(R"(QXSettings\.text\('([^']+)')");
    for (const std::regex* pattern : {&markup, &script})
        for (std::sregex_iterator it(sources.begin(), sources.end(), *pattern), end; it != end; ++it) {
            std::string key = (*it)[1];
            // A call such as text('theme.hue.' + name) yields only the part in quotes, which is no
            // key by itself. The patterns need at least one character, so back() is never called
            // on an empty string.
            if (key.back() != '.') // a prefix that the script completes
                keys.insert(key);
        }
    // The theme page names its hues by key.
    if (page == "SettingTheme")
        for (int hue = 0; hue < QXColorPalette::kHueCount; ++hue)
            keys.insert("theme.hue." + N(QXColorPalette::GetHueName(hue)));
    return keys;
}

TEST(SettingPageTextsTest, EveryKeyOfEveryPageHasATextInBothLanguages) {
    const fs::path resources = pagetest::ShippedResources();
    const fs::path views = resources / "templates/Glimmerbox/views";
    for (const wchar_t* page : kSettingPages) {
        const std::set<std::string> keys = UsedKeys(views, N(page));
        EXPECT_FALSE(keys.empty()) << N(page);
        for (const char* language : {"en", "ja"}) {
            const fs::path file =
                resources / "locales" / language / "templates/Glimmerbox/views" / N(page) / "index.json";
            rapidjson::Document texts;
            const std::string json = ReadFile(file);
            // These are ASSERT because the lookups below rely on them: rapidjson does not allow
            // operator[] with a missing member or a parse that failed.
            ASSERT_FALSE(texts.Parse(json.c_str()).HasParseError()) << file;
            ASSERT_TRUE(texts.IsObject() && texts.HasMember("texts") && texts["texts"].IsObject()) << file;
            ASSERT_TRUE(texts.HasMember("title") && texts["title"].IsString() &&
                        texts["title"].GetStringLength())
                << file;
            for (const auto& key : keys) {
                // A missing key gives MemberEnd, which has to be ruled out before the value is
                // read.
                const auto found = texts["texts"].FindMember(key.c_str());
                EXPECT_TRUE(found != texts["texts"].MemberEnd() && found->value.IsString() &&
                            found->value.GetStringLength() > 0)
                    << file << ": " << key;
            }
            // The other direction: texts that the search for keys did not find must not be blank
            // either.
            for (const auto& member : texts["texts"].GetObject())
                EXPECT_TRUE(member.value.IsString() && member.value.GetStringLength() > 0)
                    << file << ": " << member.name.GetString();
        }
    }
}

TEST_F(SettingPagesTest, EveryPageInJapaneseShowsItsTextsAndNoPlaceholder) {
    // Set before the first page is shown and kept for the whole test, so that every page is filled
    // in Japanese.
    qxtesting::ScopedEnvironment language("LC_ALL", "ja_JP.UTF-8");
    const fs::path locales = pagetest::ShippedResources() / "locales/ja/templates/Glimmerbox/views";
    for (const wchar_t* page : kSettingPages) {
        rapidjson::Document texts;
        const std::string json = ReadFile(locales / N(page) / "index.json");
        ASSERT_FALSE(texts.Parse(json.c_str()).HasParseError());
        const std::wstring title = ToWide(texts["title"].GetString());
        // Waiting for the title from the Japanese locale file shows that the page was filled, and
        // in the right language. The title is turned into a script literal, so quotes in it cannot
        // break the condition.
        auto browser = Show(page, L"document.title === " + ScriptStringLiteral(title));
        ASSERT_TRUE(browser) << N(page);
        // The template mark is searched for in the whole markup, attributes included, but %1 only
        // in the visible text, so a script that contains %1 as a pattern does not count.
        EXPECT_EQ(Evaluate(*browser, L"document.documentElement.outerHTML.indexOf('<%') < 0 && "
                                     L"document.body.innerText.indexOf('%1') < 0"),
                  L"true")
            << N(page);
        // Every element that takes a text has one, and it is not the English one.
        EXPECT_EQ(Evaluate(*browser,
                           L"Array.prototype.filter.call(document.querySelectorAll('[data-qx-text]'), "
                           L"function (e) { return !/[\\u3000-\\u9fff]/.test(e.textContent) && "
                           L"e.textContent !== 'Glimmerbox'; }).map(function (e) { return "
                           L"e.getAttribute('data-qx-text'); }).join(',')"),
                  L"")
            << N(page);
        EXPECT_FALSE(SaveScreenshot("ja-" + N(page)).empty());
    }
}

} // namespace
