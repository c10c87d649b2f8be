/*
 * Tests the view builders and the argument parsers behind them, mostly by running tables of
 * argument texts. Tests that name photo sites use the WithPhotoSites fixture, which registers a
 * real photo service before each test and ends the services afterwards; the others run without it.
 * The builders are exercised through their interface and looked up by the name they report, first
 * for the kind of answer, then for the class of page made. The parser tests check the values
 * themselves and what a refused text leaves behind.
 */
#include "app/pages/QXViewBuilders.h"

#include "app/accounts/QXPhotoService.h"
#include "app/pages/QXAboutView.h"
#include "app/pages/QXHomeView.h"
#include "app/pages/QXMessageView.h"
#include "app/pages/QXNewAccountErrorMessageView.h"
#include "app/pages/QXNewAccountListViews.h"
#include "app/pages/QXNewAccountOthersListView.h"
#include "app/pages/QXNewAccountOthersView.h"
#include "app/pages/QXNewAccountView.h"
#include "app/pages/QXPhotoAlbumView.h"
#include "app/pages/QXPhotoSliderView.h"
#include "app/pages/QXSettingSlideshowViews.h"
#include "app/pages/QXSettingViews.h"
#include "app/pages/QXViewArguments.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/slideshow/QXPhotoSlideshowView.h"
#include "framework/core/QXServiceManager.h"
#include "framework/view/IQXView.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The photo service with the program's own sites, without accounts.
class WithPhotoSites : public ::testing::Test {
protected:
    // Registration comes first because RouteNewAccount finds its sites through GetPhotoService,
    // not through an argument. ASSERT stops the test at once here, since without a service the
    // site rows would fail for an unrelated reason.
    void SetUp() override {
        auto photos = std::make_shared<QXPhotoService>();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXPhotoService>(photos), QXResult::Ok);
        // Makes the sites; the accounts it then looks for are none of this test's business.
        (void)photos->OnApplicationStarted();
        // An empty site list would turn each site row into NoPage or Failed; checking the count
        // here shows the real cause.
        std::int32_t count = 0;
        ASSERT_EQ(photos->GetSiteCount(count), QXResult::Ok);
        ASSERT_GT(count, 0);
    }
    // The service manager is reached through a global function and outlives the fixture, so each
    // test ends what it registered. WithoutAPhotoServiceNoSitePageFits depends on finding no photo
    // service.
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    // Asks the service for the expected text, so the tables need no hard-coded display names. The
    // checks are EXPECT because gtest's ASSERT macros return without a value and cannot be used in
    // a function that returns one.
    static std::wstring DisplayNameOf(const std::wstring& siteName) {
        std::shared_ptr<IQXPhotoService> photos;
        std::shared_ptr<IQXPhotoSite> site;
        std::wstring name;
        EXPECT_EQ(GetPhotoService(photos), QXResult::Ok);
        EXPECT_EQ(photos->FindSite(siteName, site), QXResult::Ok);
        EXPECT_EQ(site->GetDisplayName(name), QXResult::Ok);
        return name;
    }
};

// What a builder made of an argument text: the argument checks refused it
// (InvalidArgument), no page fits (Failed), or they let it through and a
// page was made. A builder that answers anything else (NotImplemented among
// them) fails the case.
enum class Outcome { Refused, NoPage, Passed, Other };

// Reduces a CreateView call to an Outcome and checks on the way that pointer and result agree: a
// view with Ok, none with anything else.
Outcome Build(IQXViewBuilder& builder, const std::wstring& arguments) {
    auto view = std::shared_ptr<IQXView>();
    const QXResult result = builder.CreateView(view, arguments);
    if (result == QXResult::Ok) {
        EXPECT_TRUE(view) << "Ok without a view";
        return Outcome::Passed;
    }
    EXPECT_FALSE(view) << "a view with a failure";
    if (result == QXResult::InvalidArgument)
        return Outcome::Refused;
    if (result == QXResult::Failed)
        return Outcome::NoPage;
    // No table row expects Other, so an unforeseen result shows up as a mismatch in the caller.
    return Outcome::Other;
}

// Checks only whether a text is let through; which page comes out is the business of
// EachBuilderMakesItsOwnPage.
TEST_F(WithPhotoSites, EveryBuilderChecksItsArgumentsByTheNumberOfFields) {
    struct Case {
        const wchar_t* view;
        std::wstring arguments;
        Outcome outcome;
    };
    // A trailing '|' still adds an empty field. "Dropbox|me|" therefore has three fields and
    // passes as an album text, while "Dropbox|me|album|" has four for the slider and is refused,
    // because its empty index field holds no digit.
    const std::vector<Case> cases = {
        // Pages whose arguments are ignored.
        {L"About", L"", Outcome::Passed},
        {L"About", L"a|b|c", Outcome::Passed},
        {L"Setting", L"anything", Outcome::Passed},
        {L"SettingTheme", L"|", Outcome::Passed},
        {L"SettingSlideshow", L"x", Outcome::Passed},
        {L"SettingSlideshowFilter", L"", Outcome::Passed},
        {L"SettingSlideshowTransition", L"a|b", Outcome::Passed},
        {L"Home", L"", Outcome::Passed},
        {L"Home", L"Edit", Outcome::Passed},
        {L"Home", L"edit", Outcome::Passed},
        {L"Message", L"a|b", Outcome::Passed},
        {L"Message", L"", Outcome::Passed},
        // Two or three fields.
        {L"PhotoAlbum", L"Dropbox|me", Outcome::Passed},
        {L"PhotoAlbum", L"Dropbox|me|album", Outcome::Passed},
        {L"PhotoAlbum", L"Dropbox|me|", Outcome::Passed},
        {L"PhotoAlbum", L"Dropbox", Outcome::Refused},
        {L"PhotoAlbum", L"", Outcome::Refused},
        {L"PhotoAlbum", L"Dropbox|me|album|3", Outcome::Refused},
        // An encoded '|' stays inside its field.
        {L"PhotoAlbum", L"Dropbox%7Cme", Outcome::Refused},
        {L"PhotoAlbum", L"Folder|a%7Cb|c%7Cd", Outcome::Passed},
        // Three fields, or four with an unsigned index.
        {L"PhotoSlider", L"Dropbox|me|album", Outcome::Passed},
        {L"PhotoSlider", L"Dropbox|me|album|12", Outcome::Passed},
        {L"PhotoSlider", L"Dropbox|me|album|-1", Outcome::Passed},
        {L"PhotoSlider", L"Dropbox|me|album|twelve", Outcome::Refused},
        {L"PhotoSlider", L"Dropbox|me|album|", Outcome::Refused},
        {L"PhotoSlider", L"Dropbox|me|album|12|5", Outcome::Refused},
        {L"PhotoSlider", L"Dropbox|me", Outcome::Refused},
        {L"PhotoSlideshow", L"Dropbox|me|album", Outcome::Passed},
        {L"PhotoSlideshow", L"Dropbox|me|album|12", Outcome::Passed},
        {L"PhotoSlideshow", L"Dropbox|me|album|12|5", Outcome::Refused},
        {L"PhotoSlideshow", L"Dropbox", Outcome::Refused},
        // The add-account flow (the routes themselves below).
        {L"NewAccount", L"", Outcome::Passed},
        {L"NewAccount", L"OthersList", Outcome::Passed},
        {L"NewAccount", L"Facebook|Others|x", Outcome::NoPage},
        {L"NewAccount", L"NoSuchSite", Outcome::NoPage},
    };
    // Keyed by the name each builder reports, so a wrong or missing name surfaces as a table row
    // without a builder.
    std::map<std::wstring, std::shared_ptr<IQXViewBuilder>> builders;
    for (const auto& builder : MakeGlimmerboxViewBuilders()) {
        std::wstring name;
        ASSERT_EQ(builder->GetName(name), QXResult::Ok);
        builders[name] = builder;
    }
    for (const auto& c : cases) {
        // Must stop the test: operator[] on a missing key would insert a null builder, and the
        // next statement would dereference it.
        ASSERT_TRUE(builders.count(c.view)) << "no builder for a view name of the table";
        // The view names are plain ASCII, so copying them character by character into a narrow
        // string loses nothing. The number printed is the row's position in the table, which works
        // only because c is a reference into cases.
        EXPECT_EQ(Build(*builders[c.view], c.arguments), c.outcome)
            << "view " << std::string(c.view, c.view + wcslen(c.view)) << " case " << &c - cases.data();
    }
}

// True when the view is a Page or derives from it; a null view gives false, so a failed build is
// reported and does not crash.
template <typename Page> bool Is(const std::shared_ptr<IQXView>& view) {
    return std::dynamic_pointer_cast<Page>(view) != nullptr;
}
// The add-account list page showing the given list.
template <QXNewAccountListView::List list> bool IsList(const std::shared_ptr<IQXView>& view) {
    // The list is a template argument, not a parameter, so that each instance has the same
    // signature as Is and fits the function pointer in the table.
    auto page = std::dynamic_pointer_cast<QXNewAccountListView>(view);
    return page && page->GetList() == list;
}

// The class alone is compared, except for the two add-account lists, which share a class and are
// told apart by GetList. Rows that differ only in mode or kind, such as the two Home rows, expect
// the same type.
TEST_F(WithPhotoSites, EachBuilderMakesItsOwnPage) {
    struct Case {
        const wchar_t* view;
        std::wstring arguments;
        // A plain function pointer is enough, since the checks capture nothing; each row names the
        // template instance for its page.
        bool (*isPage)(const std::shared_ptr<IQXView>&);
    };
    const std::vector<Case> cases = {
        {L"About", L"", Is<QXAboutView>},
        {L"NewAccount", L"", IsList<QXNewAccountListView::List::Sites>},
        {L"NewAccount", L"SubscribeList", IsList<QXNewAccountListView::List::Subscriptions>},
        {L"NewAccount", L"Flickr", Is<QXNewAccountView>},
        {L"NewAccount", L"Facebook", Is<QXNewAccountView>},
        {L"NewAccount", L"Folder", Is<QXNewAccountView>},
        // A site without others opens its sign-in whatever follows its name.
        {L"NewAccount", L"Dropbox|ErrorMessage", Is<QXNewAccountView>},
        {L"NewAccount", L"Facebook|ErrorMessage", Is<QXNewAccountErrorMessageView>},
        {L"NewAccount", L"OthersList", Is<QXNewAccountOthersListView>},
        {L"NewAccount", L"Facebook|Others", Is<QXNewAccountOthersView>},
        {L"NewAccount", L"Picasa|Others|1177|A%7CB", Is<QXNewAccountOthersView>},
        {L"Home", L"", Is<QXHomeView>},
        {L"Home", L"Edit", Is<QXHomeView>},
        {L"Setting", L"", Is<QXSettingView>},
        {L"PhotoAlbum", L"Dropbox|me|album", Is<QXPhotoAlbumView>},
        {L"PhotoSlider", L"Dropbox|me|album|3", Is<QXPhotoSliderView>},
        {L"PhotoSlideshow", L"Dropbox|me|album|3", Is<QXPhotoSlideshowView>},
        {L"SettingTheme", L"", Is<QXSettingThemeView>},
        {L"SettingSlideshow", L"", Is<QXSettingSlideshowView>},
        {L"SettingSlideshowFilter", L"", Is<QXSettingSlideshowChoiceView>},
        {L"SettingSlideshowTransition", L"", Is<QXSettingSlideshowChoiceView>},
        {L"Message", L"Message/en.json", Is<QXMessageView>},
    };
    std::map<std::wstring, std::shared_ptr<IQXViewBuilder>> builders;
    for (const auto& builder : MakeGlimmerboxViewBuilders()) {
        std::wstring name;
        ASSERT_EQ(builder->GetName(name), QXResult::Ok);
        builders[name] = builder;
    }
    for (const auto& c : cases) {
        // Starts empty for every row, so a page made for one row cannot satisfy the check of the
        // next.
        std::shared_ptr<IQXView> view;
        ASSERT_TRUE(builders.count(c.view));
        EXPECT_EQ(builders[c.view]->CreateView(view, c.arguments), QXResult::Ok) << &c - cases.data();
        EXPECT_TRUE(c.isPage(view)) << "case " << &c - cases.data();
    }
}

// Needs no fixture: making the builders and asking their names does not touch the photo service.
TEST(QXViewBuilders, TheTwelveBuildersInTheirRegistrationOrder) {
    std::vector<std::wstring> names;
    for (const auto& builder : MakeGlimmerboxViewBuilders()) {
        std::wstring name;
        EXPECT_EQ(builder->GetName(name), QXResult::Ok);
        names.push_back(name);
    }
    // One vector comparison covers the number, the spelling and the order of the names, so a
    // builder added, renamed or moved has to be changed here as well.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"About", L"NewAccount", L"Home", L"Setting", L"PhotoAlbum",
                                                L"PhotoSlider", L"PhotoSlideshow", L"SettingTheme",
                                                L"SettingSlideshow", L"SettingSlideshowFilter",
                                                L"SettingSlideshowTransition", L"Message"}));
}

// Reuses one struct for several calls on purpose, so that values left from an earlier parse would
// show.
TEST(QXViewArguments, AlbumAndSlideArgumentsGiveTheirFieldsDecoded) {
    QXAlbumViewArguments album;
    // The text is cut at its two bare '|' first and decoded afterwards, so the "%7C" in the second
    // field becomes a '|' without making a fourth field. "%25" becomes '%', while "%2e" is left as
    // it stands.
    ASSERT_EQ(ParseAlbumViewArguments(L"Folder|a%7Cb|%2e%2e%25", album), QXResult::Ok);
    EXPECT_EQ(album.siteName, L"Folder");
    EXPECT_EQ(album.accountName, L"a|b");
    EXPECT_EQ(album.albumId, L"%2e%2e%");
    // albumId still holds "%2e%2e%" from the call above; the empty result shows that the two-field
    // form overwrites it.
    ASSERT_EQ(ParseAlbumViewArguments(L"Dropbox|me", album), QXResult::Ok);
    EXPECT_EQ(album.albumId, L"");

    QXSlideViewArguments slide;
    ASSERT_EQ(ParseSlideViewArguments(L"Picasa|me|123", slide), QXResult::Ok);
    EXPECT_EQ(slide.albumId, L"123");
    EXPECT_EQ(slide.startIndex, 0u);
    ASSERT_EQ(ParseSlideViewArguments(L"Picasa|me|123|12", slide), QXResult::Ok);
    EXPECT_EQ(slide.startIndex, 12u);
    // 7 differs from the 12 parsed before and from the default 0, so finding it again shows that
    // the refused text "1x" wrote nothing.
    slide.startIndex = 7;
    EXPECT_EQ(ParseSlideViewArguments(L"Picasa|me|123|1x", slide), QXResult::InvalidArgument);
    EXPECT_EQ(slide.startIndex, 7u);
}

TEST(QXViewArguments, TheStartIndexIsAnUnsignedDecimalNumber) {
    // The expected value is a signed 64-bit number so that -1 can mean refused while 4294967295
    // still fits. The "-4294967295" row gives 1 because 0 - 4294967295 wraps modulo 2^32. The row
    // of twenty nines is refused at its tenth digit, long before 64 bits could overflow.
    const std::vector<std::pair<std::wstring, std::int64_t>> cases = {
        {L"0", 0},
        {L"12", 12},
        {L"+12", 12},
        {L"007", 7},
        {L"4294967295", 4294967295},
        {L"-1", 4294967295},
        {L"-4294967295", 1},
        {L"4294967296", -1},
        {L"99999999999999999999", -1},
        {L"", -1},
        {L"+", -1},
        {L"-", -1},
        {L" 1", -1},
        {L"1 ", -1},
        {L"1.5", -1},
        {L"0x10", -1},
        {L"--1", -1},
        {L"\u0661", -1}, // a digit of another script
    };
    for (const auto& [text, expected] : cases) {
        // 99 is no row's expected value, so it can only remain when the parser left the index
        // alone.
        std::uint32_t index = 99;
        EXPECT_EQ(ParseStartIndex(text, index), expected >= 0) << "case " << index;
        EXPECT_EQ(index, expected >= 0 ? static_cast<std::uint32_t>(expected) : 99u);
    }
}

// Checks every field of the route, including those that must stay empty for the page in question.
TEST_F(WithPhotoSites, NewAccountRoutesToThePageOfTheFormAndTheSite) {
    using Page = QXNewAccountPage;
    struct Case {
        std::wstring arguments;
        QXResult result;
        Page page;
        std::wstring site;
        bool displayName; // the route carries the site's display name
        std::wstring personId;
        std::wstring personName;
    };
    // Three failing rows reach the site lookup in different ways. "|Others" has an empty first
    // field, which the lookup rejects at once; "Fa%7Ccebook" is a single field that decodes to
    // "Fa|cebook"; "Facebook " keeps its space, since nothing is trimmed. "Facebook|" does find
    // its site and fails later, because its empty second field matches no form.
    const std::vector<Case> cases = {
        {L"", QXResult::Ok, Page::SiteList, L"", false, L"", L""},
        {L"OthersList", QXResult::Ok, Page::OthersList, L"", false, L"", L""},
        {L"SubscribeList", QXResult::Ok, Page::SubscribeList, L"", false, L"", L""},
        {L"OthersList|x", QXResult::Ok, Page::OthersList, L"", false, L"", L""},
        // Sites without others accounts: their sign-in, whatever follows.
        {L"Dropbox", QXResult::Ok, Page::SignIn, L"Dropbox", true, L"", L""},
        {L"Dropbox|ErrorMessage", QXResult::Ok, Page::SignIn, L"Dropbox", true, L"", L""},
        {L"Flickr|Others|1|2|3", QXResult::Ok, Page::SignIn, L"Flickr", true, L"", L""},
        {L"Folder|Others", QXResult::Ok, Page::SignIn, L"Folder", true, L"", L""},
        // Sites with others accounts.
        {L"Facebook", QXResult::Ok, Page::SignIn, L"Facebook", true, L"", L""},
        {L"Facebook|ErrorMessage", QXResult::Ok, Page::ErrorMessage, L"Facebook", true, L"", L""},
        {L"Mixi|Others", QXResult::Ok, Page::OthersInput, L"Mixi", true, L"", L""},
        {L"Picasa|Others|1234|A%7CB", QXResult::Ok, Page::OthersPerson, L"Picasa", true, L"1234", L"A|B"},
        {L"Facebook|Others|x", QXResult::Failed, Page::SiteList, L"", false, L"", L""},
        {L"Facebook|Other", QXResult::Failed, Page::SiteList, L"", false, L"", L""},
        {L"Facebook|ErrorMessage|x", QXResult::Failed, Page::SiteList, L"", false, L"", L""},
        {L"Facebook|", QXResult::Failed, Page::SiteList, L"", false, L"", L""},
        // Names are compared exactly.
        {L"facebook", QXResult::Failed, Page::SiteList, L"", false, L"", L""},
        {L"Facebook ", QXResult::Failed, Page::SiteList, L"", false, L"", L""},
        {L"|Others", QXResult::Failed, Page::SiteList, L"", false, L"", L""},
        {L"Fa%7Ccebook", QXResult::Failed, Page::SiteList, L"", false, L"", L""},
    };
    for (const auto& c : cases) {
        QXNewAccountRoute route;
        // A leftover name planted before the call: rows that expect an empty site pass only if
        // RouteNewAccount clears the route, on failure as well.
        route.siteName = L"stale";
        EXPECT_EQ(RouteNewAccount(c.arguments, route), c.result) << "case " << &c - cases.data();
        EXPECT_EQ(route.page, c.page) << "case " << &c - cases.data();
        EXPECT_EQ(route.siteName, c.site) << "case " << &c - cases.data();
        // The service is asked only for rows that expect a name; the others have no site to look
        // up and must give an empty text.
        EXPECT_EQ(route.siteDisplayName, c.displayName ? DisplayNameOf(c.site) : L"")
            << "case " << &c - cases.data();
        EXPECT_EQ(route.personId, c.personId);
        EXPECT_EQ(route.personName, c.personName);
    }
}

// Runs outside the fixture, so GetPhotoService finds nothing registered and a site name cannot be
// resolved.
TEST(QXViewArguments, WithoutAPhotoServiceNoSitePageFits) {
    QXNewAccountRoute route;
    EXPECT_EQ(RouteNewAccount(L"Dropbox", route), QXResult::Failed);
    // The empty text is answered before the service is looked up, so the site list opens even
    // here. The route is the one used by the failed call above.
    EXPECT_EQ(RouteNewAccount(L"", route), QXResult::Ok);
    EXPECT_EQ(route.page, QXNewAccountPage::SiteList);
}

} // namespace
