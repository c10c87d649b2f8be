// Adding other people's photos: the Facebook and Google+ address forms, the
// look-ups of each service against a loopback stand-in, mixi's friend pages
// and the Google+ people search, each bounded.
#include "app/accounts/QXPhotoSiteOthers.h"
#include "app/accounts/testing/QXProfileServerTest.h"
#include "framework/core/IQXLocaleService.h"

using namespace accounttesting;

namespace {

class OthersSiteTest : public QXProfileServerTest {
protected:
    // The user's own signed-in account of the site.
    std::shared_ptr<IQXPhotoAccount> Owner(const wchar_t* siteName, const wchar_t* refreshToken = L"rt-1") {
        std::shared_ptr<IQXPhotoSite> site;
        std::shared_ptr<IQXPhotoAccount> owner;
        EXPECT_EQ(service->FindSite(siteName, site), QXResult::Ok);
        EXPECT_EQ(site->CreateAccount(owner), QXResult::Ok);
        EXPECT_EQ(owner->SetPhotoSiteUniqueName(siteName), QXResult::Ok);
        EXPECT_EQ(owner->SetUniqueName(L"me"), QXResult::Ok);
        EXPECT_EQ(owner->SetAccessToken(L"at-1"), QXResult::Ok);
        if (*refreshToken) {
            EXPECT_EQ(owner->SetRefreshToken(refreshToken), QXResult::Ok);
        }
        if (std::wstring(siteName) == L"Facebook") { // no exchange in these tests
            EXPECT_EQ(owner->SetData(L"LastRefreshTime", L"2999-Jan-01 00:00:00"), QXResult::Ok);
        }
        EXPECT_EQ(service->AddAccount(owner), QXResult::Ok);
        return owner;
    }
    template <typename Others> std::shared_ptr<Others> OthersOf(const wchar_t* siteName) {
        std::shared_ptr<IQXPhotoSite> site;
        std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
        EXPECT_EQ(service->FindSite(siteName, site), QXResult::Ok);
        EXPECT_EQ(site->CreateOthersSite(others), QXResult::Ok);
        return std::dynamic_pointer_cast<Others>(others);
    }
};

TEST(FacebookAddresses, PagesGroupsAndPeopleGiveTheirCandidate) {
    // The address patterns use the web domain setting; without a preference
    // service it is the public one.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"https://www.facebook.com/pages/Some-Page/123456789", L"123456789"},
        {L"https://m.facebook.com/groups/walkers/987?ref=x", L"987"},
        {L"https://www.facebook.com/some.user?ref=bookmarks", L"some.user"},
        {L"see https://www.facebook.com/100004?x=1 here", L"100004"},
        {L"https://www.facebook.com/pages/Name/", L"pages"},
        {L"https://facebook.com/100004", L""},
        {L"http://www.facebook.com/100004", L""},
        {L"https://www.facebookXcom/100004", L""},
        {L"https://www.example.com/100004", L""},
    };
    for (const auto& [url, expected] : cases) {
        std::wstring candidate;
        EXPECT_EQ(QXPhotoSiteOthersFacebook::CandidateFromURL(url, candidate), !expected.empty())
            << ToUTF8(url);
        EXPECT_EQ(candidate, expected) << ToUTF8(url);
    }
}

// A Facebook person added by URL: one Graph request, an others account
// saved and registered under the owner's site; a URL of no person gives the
// first message.
TEST_F(OthersSiteTest, FacebookAddsAPersonByAddressWithOneGraphRequest) {
    Owner(L"Facebook");
    auto others = OthersOf<QXPhotoSiteOthersFacebook>(L"Facebook");
    ASSERT_TRUE(others);
    std::wstring message;
    ASSERT_EQ(others->AddAccount(L"https://www.facebook.test/some.user?ref=bookmarks", L"me", message),
              QXResult::Ok);
    EXPECT_EQ(RequestsTo("/v2.4/some.user"), 1);
    EXPECT_EQ(RequestsTo("/v2.4/100009"), 0);
    std::shared_ptr<IQXPhotoAccount> person;
    ASSERT_EQ(service->FindAccount(L"Facebook", L"100009", person), QXResult::Ok);
    std::wstring name;
    EXPECT_EQ(person->GetDisplayName(name), QXResult::Ok);
    EXPECT_EQ(name, L"Other Person");
    EXPECT_EQ(
        ReadBytes(folder.Path() / "user/settings/accounts/Facebook/100009/account_thumbnail").substr(1, 3),
        "PNG");
    // Refreshing the person again is served from the object's look-ups.
    EXPECT_EQ(others->UpdateAccount(person), QXResult::Ok);
    EXPECT_EQ(RequestsTo("/v2.4/100009"), 0);

    for (const wchar_t* url : {L"https://www.facebook.test/nobody", L"https://www.example.com/x"}) {
        message.clear();
        EXPECT_EQ(others->AddAccount(url, L"me", message), QXResult::NotFound) << ToUTF8(url);
        EXPECT_EQ(message, GetLocalizedString(L"string.QXPhotoSiteOthersBase.000000"));
    }
    EXPECT_EQ(others->AddAccount(L"100009", L"nobody-owns", message), QXResult::False);
}

TEST_F(OthersSiteTest, MixiFriendsArePagedAndBounded) {
    Owner(L"Mixi");
    auto others = OthersOf<QXPhotoSiteOthersMixi>(L"Mixi");
    ASSERT_TRUE(others);
    std::vector<std::pair<std::wstring, std::wstring>> friends;
    ASSERT_EQ(others->GetFriends(L"me", friends), QXResult::Ok);
    ASSERT_EQ(friends.size(), 45u);
    EXPECT_EQ(friends[44], (std::pair<std::wstring, std::wstring>{L"f44", L"Friend 44"}));
    EXPECT_EQ(RequestsTo("/2/people/@me/@friends"), 3);

    const std::pair<const char*, QXResult> odd[] = {{"mixi-no-total", QXResult::False},
                                                    {"mixi-stuck", QXResult::Ok}};
    for (const auto& [variant, result] : odd) {
        Variant(variant);
        friends.clear();
        EXPECT_EQ(others->GetFriends(L"me", friends), result) << variant;
        EXPECT_EQ(friends.size(), 20u) << variant; // one page, then the end
    }
    Variant("");
    std::vector<std::shared_ptr<IQXPhotoAccount>> own;
    ASSERT_EQ(others->GetOwnAccounts(own), QXResult::Ok);
    EXPECT_EQ(own.size(), 1u);
}

// A mixi look-up that asks for a new sign-in adds no nameless account.
TEST_F(OthersSiteTest, MixiAddStopsWhenTheServiceWantsANewSignIn) {
    Owner(L"Mixi", L"");
    auto others = OthersOf<QXPhotoSiteOthersMixi>(L"Mixi");
    std::wstring message;
    ASSERT_EQ(others->AddAccount(L"f7", L"me", message), QXResult::Ok);
    std::shared_ptr<IQXPhotoAccount> added;
    ASSERT_EQ(service->FindAccount(L"Mixi", L"f7", added), QXResult::Ok);

    Variant("mixi-signin");
    EXPECT_EQ(others->AddAccount(L"f8", L"me", message), QXResult::False);
    EXPECT_EQ(message, GetLocalizedString(L"string.QXPhotoSiteOthersBase.000001"));
    EXPECT_EQ(service->FindAccount(L"Mixi", L"f8", added), QXResult::InvalidArgument);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "user/settings/accounts/Mixi/f8"));
}

// Google+ addresses: a number is the id; '+' and a name is searched for
// page by page; the user feed gives name, picture and link.
TEST_F(OthersSiteTest, PicasaFindsPeopleByAddressAndSearch) {
    SetPreference(L"glimmerBox.oauth.Google.apiKey", L"google-key");
    Owner(L"Picasa");
    auto others = OthersOf<QXPhotoSiteOthersPicasa>(L"Picasa");
    ASSERT_TRUE(others);
    const std::tuple<std::wstring, QXResult, std::wstring> cases[] = {
        {L"https://plus.test/1177/posts", QXResult::Ok, L"1177"},
        {L"https://plus.test/+Plus%20Person", QXResult::False, L""}, // the name is searched as written
        {L"https://plus.test/+Plus Person", QXResult::Ok, L"1177"},
        {L"https://plus.test/+Nobody", QXResult::False, L""},
        {L"https://other.test/1177", QXResult::InvalidArgument, L""},
    };
    for (const auto& [url, result, id] : cases) {
        std::wstring userId;
        EXPECT_EQ(others->GetUserIdFromURL(url, L"me", userId), result) << ToUTF8(url);
        EXPECT_EQ(userId, id) << ToUTF8(url);
    }
    EXPECT_EQ(RequestsTo("/plus/v1/people"), 6); // two pages for each search

    std::wstring message;
    ASSERT_EQ(others->AddAccount(L"https://plus.test/1177", L"me", message), QXResult::Ok);
    std::shared_ptr<IQXPhotoAccount> person;
    ASSERT_EQ(service->FindAccount(L"Picasa", L"1177", person), QXResult::Ok);
    std::wstring name, link;
    EXPECT_EQ(person->GetDisplayName(name), QXResult::Ok);
    EXPECT_EQ(person->GetLinkURL(link), QXResult::Ok);
    EXPECT_EQ(name, L"Plus Person");
    EXPECT_EQ(link, L"https://picasaweb.test/1177");
    EXPECT_EQ(others->AddAccount(L"4040", L"me", message), QXResult::False);
}

} // namespace
