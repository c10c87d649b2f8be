// Every page where accounts are added, people are followed and settings are
// made, in English and in Japanese, in the real browser: no placeholder left
// unreplaced, no text key that the page's language lacks or leaves empty, no
// element without its text.
#include "app/accounts/QXPhotoService.h"
#include "app/pages/testing/AddAccountPagesFixture.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/testing/QXTestHttpServer.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using hosttest::N;

// What is wrong with the texts of the page shown, one line each; empty when
// nothing is. Called with true for a page in Japanese, whose texts must not
// be left in English, and with the selector of the texts that the program
// or the page's script put in (empty for none): they too must be there and,
// in Japanese, be Japanese.
constexpr const wchar_t* kTextProblems = LR"((function (japanese, scripted) {
    var problems = [];
    var texts = window.QXLocale ? window.QXLocale.texts : null;
    if (!texts) {
        return 'no texts arrived';
    }
    Object.keys(texts).forEach(function (key) {
        if (typeof texts[key] !== 'string' || texts[key].trim() === '') {
            problems.push('empty text: ' + key);
        }
    });
    var markers = ['data-qx-text', 'data-qx-text-title', 'data-qx-text-alt', 'data-qx-text-placeholder',
                   'data-qx-text-aria-label'];
    markers.forEach(function (marker) {
        document.querySelectorAll('[' + marker + ']').forEach(function (element) {
            var key = element.getAttribute(marker);
            if (!Object.prototype.hasOwnProperty.call(texts, key)) {
                problems.push('missing key: ' + key);
            }
        });
    });
    document.querySelectorAll('[data-qx-text]').forEach(function (element) {
        if (element.textContent.trim() === '') {
            problems.push('no text: ' + element.getAttribute('data-qx-text'));
        }
    });
    if (scripted) {
        document.querySelectorAll(scripted).forEach(function (element) {
            if (element.textContent.trim() === '') {
                problems.push('no text: #' + element.id);
            }
        });
    }
    document.querySelectorAll('[data-site] .qx-card-title, [data-site][disabled] .qx-site-info').forEach(
        function (element) {
            if (element.textContent.trim() === '') {
                problems.push('no site text: ' + element.closest('[data-site]').getAttribute('data-site'));
            }
        });
    var shown = document.title + '\n' + document.body.textContent + '\n' +
        Array.prototype.map.call(document.querySelectorAll('[title], [alt], [placeholder], [aria-label]'),
            function (element) {
                return [element.title, element.alt, element.placeholder, element.getAttribute('aria-label')]
                    .join('\n');
            }).join('\n');
    ['<%', '%>', '{site}', '%1', '%s', 'undefined'].forEach(function (placeholder) {
        if (shown.indexOf(placeholder) >= 0) {
            problems.push('placeholder shown: ' + placeholder);
        }
    });
    if (japanese) {
        var translated = '[data-qx-text], .qx-site-info' + (scripted ? ', ' + scripted : '');
        document.querySelectorAll(translated).forEach(function (element) {
            var text = element.textContent.trim();
            if (!/[\u3000-\u9fff]/.test(text) && text !== 'Glimmerbox') {
                problems.push('not in Japanese: ' + text);
            }
        });
    }
    return problems.join('\n');
}))";

// Every service starts in the test's language, as the program does.
class PageLanguagesTest : public pagetest::AddAccountPagesFixture,
                          public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        language.emplace("LC_ALL", Japanese() ? "ja_JP.UTF-8" : "C.UTF-8");
        AddAccountPagesFixture::SetUp();
    }
    static bool Japanese() { return std::string(GetParam()) == "ja"; }

    std::optional<qxtesting::ScopedEnvironment> language;
};

TEST_P(PageLanguagesTest, EveryAddAccountFollowAndSettingsPageShowsAllItsTexts) {
    struct Page {
        const char* name;                  // of its screenshots
        const wchar_t* view;               // the view name shown
        const wchar_t* arguments;          // its argument text
        const wchar_t* viewString;         // the page's view string once shown
        const wchar_t* site;               // a site whose display name the page shows, or none
        const wchar_t* ready;              // true in the page once the program has filled it (the settings
                                           // pages are filled before their texts arrive)
        const wchar_t* scripted = L"";     // the texts that the program or the page's script put in
        std::function<void()> before = {}; // what the user has done before the page is shown
    };
    const wchar_t* const filled = L"true";
    // Dropbox's sign-in page cannot be reached.
    oauthtest::LoopbackGate unreachable;
    ASSERT_TRUE(unreachable.Open());
    const wchar_t* const noOwn = L"#no-own-title, #no-own-text";
    const Page pages[] = {
        {"newaccount-sites", L"NewAccount", L"", L"NewAccount(List)", L"Folder",
         L"document.querySelectorAll('[data-site]').length === 11"},
        {"newaccount-subscribe", L"NewAccount", L"SubscribeList", L"NewAccount(List)", L"Mixi",
         L"document.querySelectorAll('[data-site]').length === 3"},
        {"signin-opening", L"NewAccount", L"500px", L"NewAccount(500px)", L"500px",
         L"document.documentElement.getAttribute('data-sign-in') === 'opening'"},
        {"signin-unavailable", L"NewAccount", L"Flickr", L"NewAccount(Flickr)", L"Flickr",
         L"document.documentElement.getAttribute('data-sign-in') === 'unavailable'"},
        {"signin-failed", L"NewAccount", L"Dropbox", L"NewAccount(Dropbox)", L"Dropbox",
         L"document.documentElement.getAttribute('data-sign-in') === 'failed'", L"",
         [&] { SetPreference(L"glimmerBox.oauth.host.dropboxWeb", unreachable.Host()); }},
        {"newaccount-error", L"NewAccount", L"Facebook", L"NewAccount", L"Facebook",
         L"document.getElementById('message-heading').textContent.indexOf('{site}') < 0"},
        {"setting", L"Setting", L"", L"Setting", nullptr, filled},
        {"setting-theme", L"SettingTheme", L"", L"SettingTheme", nullptr, filled},
        {"setting-slideshow", L"SettingSlideshow", L"", L"SettingSlideshow", nullptr, filled},
        {"setting-filter", L"SettingSlideshowFilter", L"", L"SettingSlideshowFilter", nullptr, filled},
        {"setting-transition", L"SettingSlideshowTransition", L"", L"SettingSlideshowTransition", nullptr,
         filled},
        {"about", L"About", L"", L"About", nullptr, filled},
        {"others-list", L"NewAccount", L"OthersList", L"NewAccount(OthersList)", L"Facebook",
         L"document.querySelectorAll('[data-site]').length === 3"},
        {"others-facebook", L"NewAccount", L"Facebook|Others", L"NewAccount(Others|Facebook)", L"Facebook",
         L"!document.getElementById('person-form').hidden", L"#person-label, #person-help"},
        {"others-mixi-no-account", L"NewAccount", L"Mixi|Others", L"NewAccount(Others|Mixi)", L"Mixi",
         L"!document.getElementById('no-own').hidden", noOwn},
        {"others-mixi", L"NewAccount", L"Mixi|Others", L"NewAccount(Others|Mixi)", L"Mixi",
         L"document.querySelectorAll('#friend-groups [data-uid]').length === 45", L"#friends-help",
         [&] { pagetest::AddOwnAccount(*photos, L"Mixi", L"me", L"at-1"); }},
        {"others-picasa-no-account", L"NewAccount", L"Picasa|Others|1177|Plus Person",
         L"NewAccount(Others|Picasa)", L"Picasa", L"!document.getElementById('no-own').hidden",
         L"#no-own-title, #no-own-text, #no-own-back"},
        {"others-picasa", L"NewAccount", L"Picasa|Others|1177|Plus Person", L"NewAccount(Others|Picasa)",
         L"Picasa", L"!document.getElementById('person-form').hidden", L"",
         [&] { pagetest::AddOwnAccount(*photos, L"Picasa", L"me"); }},
    };
    // The sign-in on its way stays so; Flickr's cannot start; Dropbox's
    // cannot reach its host; Facebook has
    // its one account, and Facebook's people can be followed. The friends
    // of a mixi account come from the loopback stand-in of the service's
    // people answers.
    ASSERT_TRUE(provider.Control("/control?decision=stall"));
    SetPreference(L"glimmerBox.oauth.Flickr.consumerKey", L"");
    pagetest::AddOwnAccount(*photos, L"Facebook", L"me");
    qxtesting::QXTestHttpServer people;
    people.SetCommand(
        {"python3", std::string(GLIMMERBOX_SOURCE_DIR) + "/app/accounts/testing/profile_fake_server.py"});
    ASSERT_TRUE(people.Start(&provider.Certificate()));
    SetPreference(L"glimmerBox.oauth.host.mixiApi", L"127.0.0.1:" + std::to_wstring(people.Port()));

    // Each page replaces the one before on top of the home page.
    ASSERT_EQ(world->views->ShowView(L"Home", L""), QXResult::Ok);
    bool first = true;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        if (page.before)
            page.before();
        std::wstring ready = std::wstring(L"window.QXLocale !== undefined && (") + page.ready + L")";
        if (page.site)
            ready += L" && document.body.textContent.indexOf(" +
                     ScriptStringLiteral(DisplayNameOf(page.site)) + L") >= 0";
        if (first) {
            ASSERT_EQ(world->views->ShowView(page.view, page.arguments), QXResult::Ok);
        } else {
            ASSERT_EQ(world->views->ReplaceActiveView(page.view, page.arguments), QXResult::Ok);
        }
        // The page's texts give it its title; only then is the page asked
        // anything (a question to a document that is being replaced is
        // never answered).
        ASSERT_TRUE(RunUntil([&] {
            std::wstring viewString, title;
            auto shown = ActiveBrowser(&viewString);
            return shown && viewString == page.viewString && shown->GetLocationName(title) == QXResult::Ok &&
                   !title.empty() && !title.ends_with(L".html") && title != L"about:blank" &&
                   Evaluate(*shown, ready) == L"true";
        }));
        auto shown = ActiveBrowser();
        ASSERT_TRUE(shown);
        const std::wstring problems = kTextProblems + std::wstring(Japanese() ? L"(true, " : L"(false, ") +
                                      ScriptStringLiteral(page.scripted) + L")";
        EXPECT_EQ(Evaluate(*shown, problems), L"");
        EXPECT_FALSE(SaveScreenshot(std::string(GetParam()) + "-" + page.name).empty());
        first = false;
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, PageLanguagesTest, ::testing::Values("en", "ja"));

} // namespace
