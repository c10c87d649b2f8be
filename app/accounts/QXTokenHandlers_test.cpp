// Sign-ins that end in an account: each service's profile answer (from a
// loopback stand-in of its published format) fills the account, which is
// registered and saved, and the root view is queued once, also when the
// sign-in fails.
#include "app/accounts/QXTokenHandlers.h"
#include "app/accounts/testing/QXProfileServerTest.h"
#include "app/photosite/IQXPhotoSiteOthersAccountDetail.h"

#include <functional>

using namespace accounttesting;

namespace {

using TokenHandlerTest = QXProfileServerTest;

std::string FolderPicture() {
    return ReadBytes(std::filesystem::path(GLIMMERBOX_SOURCE_DIR) /
                     "resources/templates/Glimmerbox/views/PhotoAlbum/img/Folder.png");
}

// OnToken of the site's handler with the given tokens.
using SignIn = std::function<QXResult(const std::wstring& access, const std::wstring& second, bool ok)>;

// Hides the handler's class behind one call signature, so that a table row can hold it. Each call
// makes a handler of its own, and the only reference taken here ends with the call; the check of
// the temporary folder below relies on handlers being gone by then.
template <typename Handler> SignIn With() {
    return [](const std::wstring& access, const std::wstring& second, bool ok) {
        return std::make_shared<Handler>()->OnToken(access, second, ok);
    };
}

// One row: the site whose handler runs and what its account must look like afterwards. FindAccount
// takes uniqueName, while folderName is the folder on disk; they differ where the id has a colon,
// as dbid:AAH4f99 is kept under dbid!AAH4f99.
struct SignInCase {
    const char* site;
    SignIn signIn;
    const char* uniqueName;
    const char* folderName;
    std::wstring displayName;
    // "@web" stands for https://<provider host>, "@profiles" for the stand-in's.
    std::wstring link;
    // Picture expects a PNG saved as account_thumbnail, FolderPicture expects that file to equal
    // Folder.png byte for byte, and Pending expects only an address kept in the account. The
    // enumerator shares its name with the function above, so the two are told apart by
    // SignInCase:: and by the call brackets.
    enum { Picture, FolderPicture, Pending } thumbnail;
    // The address of a picture still to fetch ("@web" and "@profiles" as above).
    std::wstring pending = L"";
};

TEST_F(TokenHandlerTest, EachSiteSignInAddsTheAccountFromItsProfile) {
    Variant("flickr-default-icon"); // the buddy-icon farm is no loopback host
    const SignInCase cases[] = {
        {"500px", With<QXGetOAuthTokenHandler500px>(), "4242", "4242", L"snapper", L"@web/snapper",
         SignInCase::Picture},
        {"Flickr", With<QXGetOAuthTokenHandlerFlickr>(), "12345@N01", "12345@N01", L"flick",
         L"https://flickr.test/p/", SignInCase::Pending, L"@web/images/buddyicon.gif"},
        {"Tumblr", With<QXGetOAuthTokenHandlerTumblr>(), "tblog", "tblog", L"tblog",
         L"https://tblog.blogs.test/", SignInCase::Picture},
        {"Dropbox", With<QXGetOAuthTokenHandlerDropbox>(), "dbid:AAH4f99", "dbid!AAH4f99", L"Drop Person",
         L"https://db.tt/ref", SignInCase::FolderPicture},
        {"Facebook", With<QXGetOAuthTokenHandlerFacebook>(), "100004", "100004", L"Face Person",
         L"https://www.facebook.com/100004", SignInCase::Pending, L"@profiles/100004/picture?type=large"},
        {"Mixi", With<QXGetOAuthTokenHandlerMixi>(), "mx1", "mx1", L"Mixi Person",
         L"https://mixi.test/show_friend?id=mx1", SignInCase::Picture},
        {"OneDrive", With<QXGetOAuthTokenHandlerOneDrive>(), "od1", "od1", L"One Person",
         L"https://onedrive.test/?cid=od1", SignInCase::FolderPicture},
        {"Picasa", With<QXGetOAuthTokenHandlerPicasa>(), "g1", "g1", L"me@example.com", L"@profiles/g1",
         SignInCase::Picture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        // The notes pile up over all rows, so each row compares with the count before its own
        // sign-in. One more note means the root view was queued exactly once.
        const auto before = actions->Texts().size();
        ASSERT_EQ(c.signIn(L"at-1", L"second-1", true), QXResult::Ok);
        EXPECT_EQ(actions->Texts().size(), before + 1);
        // The async: prefix is put there by the noting action service, so this also checks that
        // the action was queued and not run in place.
        EXPECT_EQ(actions->Texts().back(), L"async:ReturnRootView");
        std::shared_ptr<IQXPhotoAccount> account;
        ASSERT_EQ(service->FindAccount(ToWide(c.site), ToWide(c.uniqueName), account), QXResult::Ok);
        std::wstring display, link;
        EXPECT_EQ(account->GetDisplayName(display), QXResult::Ok);
        EXPECT_EQ(display, c.displayName);
        EXPECT_EQ(account->GetLinkURL(link), QXResult::Ok);
        const auto address = [this](std::wstring text) {
            if (text.rfind(L"@web", 0) == 0)
                text = L"https://" + provider.Host() + text.substr(4);
            if (text.rfind(L"@profiles", 0) == 0)
                text = L"https://" + ProfileHost() + text.substr(9);
            return text;
        };
        EXPECT_EQ(link, address(c.link));
        const auto folder = AccountFolder(c.site, c.folderName);
        EXPECT_TRUE(std::filesystem::exists(folder / "account.xml"));
        const auto thumbnail = folder / "account_thumbnail";
        // For a picture still to fetch the account holds the address, so the file is not looked
        // at.
        if (c.thumbnail == SignInCase::Pending) {
            EXPECT_EQ(std::dynamic_pointer_cast<QXPhotoAccount>(account)->GetThumbnailURL(),
                      address(c.pending));
        } else {
            const std::string picture = ReadBytes(thumbnail);
            // A PNG file starts with one byte that is not text, followed by the letters PNG, hence
            // the offset of 1.
            EXPECT_EQ(picture.substr(1, 3), "PNG");
            if (c.thumbnail == SignInCase::FolderPicture) {
                EXPECT_EQ(picture, FolderPicture());
            }
        }
    }
    // The accounts of all rows stay registered side by side, so this number must follow the number
    // of rows in the table.
    EXPECT_EQ(AccountCount(), 8);
    // The Tumblr avatar's temporary file went with its handler.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(folder.Path() / "user" / "temporary"))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

// A failed sign-in adds nothing and still returns to the root view.
TEST_F(TokenHandlerTest, FailedSignInsAddNothingAndReturnToTheRoot) {
    const std::tuple<const char*, const char*, SignIn, std::wstring, bool> cases[] = {
        {"refused 1.0a", "", With<QXGetOAuthTokenHandlerFlickr>(), L"secret", false},
        {"refused 2.0", "", With<QXGetOAuthTokenHandlerOneDrive>(), L"rt", false},
        {"mixi without a refresh token", "", With<QXGetOAuthTokenHandlerMixi>(), L"", true},
        {"Picasa without a refresh token", "", With<QXGetOAuthTokenHandlerPicasa>(), L"", true},
        {"500px id that is text", "500px-text-id", With<QXGetOAuthTokenHandler500px>(), L"secret", true},
    };
    for (const auto& [what, variant, signIn, second, ok] : cases) {
        SCOPED_TRACE(what);
        // The variant has to be chosen before the sign-in, because the handler reads the profile
        // within that call.
        Variant(variant);
        const auto before = actions->Texts().size();
        EXPECT_EQ(signIn(L"at-1", second, ok), QXResult::False);
        EXPECT_EQ(actions->Texts().size(), before + 1);
        // Holds after every row only because this test starts with no accounts and no row may
        // leave one behind.
        EXPECT_EQ(AccountCount(), 0);
    }
}

// The odd profiles that still make an account.
TEST_F(TokenHandlerTest, ProfilesWithoutOptionalParts) {
    Variant("picasa-no-name");
    ASSERT_EQ(With<QXGetOAuthTokenHandlerPicasa>()(L"at", L"rt", true), QXResult::Ok);
    std::shared_ptr<IQXPhotoAccount> picasa;
    // Set to a text no profile gives, so that the empty name below proves GetDisplayName wrote it.
    std::wstring display = L"unset";
    ASSERT_EQ(service->FindAccount(L"Picasa", L"g1", picasa), QXResult::Ok);
    EXPECT_EQ(picasa->GetDisplayName(display), QXResult::Ok);
    EXPECT_EQ(display, L"");

    Variant("tumblr-no-avatar");
    ASSERT_EQ(With<QXGetOAuthTokenHandlerTumblr>()(L"at", L"secret", true), QXResult::Ok);
    // The sign-in succeeded without an avatar, so the account stands and merely has no picture
    // file.
    EXPECT_FALSE(std::filesystem::exists(AccountFolder("Tumblr", "tblog") / "account_thumbnail"));

    // A buddy icon of the farm; the id goes into the query encoded.
    Variant("");
    // This account is built by hand and never registered with the photo service.
    // FetchProfileFlickr is called on it directly, which leaves the picture address in the account
    // for the checks to read.
    auto flickr = std::make_shared<QXPhotoAccountOAuth10>();
    ASSERT_EQ(flickr->SetPhotoSiteUniqueName(L"Flickr"), QXResult::Ok);
    ASSERT_EQ(flickr->SetAccessToken(L"at"), QXResult::Ok);
    ASSERT_EQ(flickr->SetAccessTokenSecret(L"secret"), QXResult::Ok);
    ASSERT_EQ(FetchProfileFlickr(flickr), QXResult::Ok);
    EXPECT_EQ(flickr->GetThumbnailURL(), L"http://farm5.farm.test/4321/buddyicons/12345%40N01.jpg");
    Variant("flickr-default-icon");
    // The same account is read a second time, so the default icon's address must replace the farm
    // address left by the first read.
    ASSERT_EQ(FetchProfileFlickr(flickr), QXResult::Ok);
    EXPECT_EQ(flickr->GetThumbnailURL(), L"https://" + provider.Host() + L"/images/buddyicon.gif");
}

// Refreshing a profile reads it again and saves; an account of another
// class is refused.
TEST_F(TokenHandlerTest, UpdateAccountProfileReadsAgainAndSaves) {
    ASSERT_EQ(With<QXGetOAuthTokenHandlerOneDrive>()(L"at", L"rt", true), QXResult::Ok);
    std::shared_ptr<IQXPhotoAccount> account;
    std::shared_ptr<IQXPhotoSite> oneDrive, flickr;
    ASSERT_EQ(service->FindAccount(L"OneDrive", L"od1", account), QXResult::Ok);
    // Changed in memory after the sign-in, so "One Person" can come back only if the profile is
    // read again.
    ASSERT_EQ(account->SetDisplayName(L"stale"), QXResult::Ok);
    ASSERT_EQ(service->FindSite(L"OneDrive", oneDrive), QXResult::Ok);
    ASSERT_EQ(service->FindSite(L"Flickr", flickr), QXResult::Ok);
    EXPECT_EQ(oneDrive->UpdateAccountProfile(account), QXResult::Ok);
    std::wstring display;
    EXPECT_EQ(account->GetDisplayName(display), QXResult::Ok);
    EXPECT_EQ(display, L"One Person");
    EXPECT_EQ(flickr->UpdateAccountProfile(account), QXResult::False);
}

// Refreshing the profile of someone else's account reads that person
// through the owner's sign-in and saves it; Facebook's own account is saved
// even when its profile could not be read (another site's is not).
TEST_F(TokenHandlerTest, ProfileRefreshesOfOthersAccountsAndFacebooksSave) {
    // The owner must exist first, since the other person's account is created with it and is read
    // through its sign-in.
    ASSERT_EQ(With<QXGetOAuthTokenHandlerFacebook>()(L"at-1", L"", true), QXResult::Ok);
    std::shared_ptr<IQXPhotoAccount> owner, person;
    std::shared_ptr<IQXPhotoSite> facebook;
    std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
    ASSERT_EQ(service->FindAccount(L"Facebook", L"100004", owner), QXResult::Ok);
    ASSERT_EQ(service->FindSite(L"Facebook", facebook), QXResult::Ok);
    ASSERT_EQ(facebook->CreateOthersSite(others), QXResult::Ok);
    ASSERT_EQ(others->CreateAccount(L"100009", L"Stale Name", L"", owner, person), QXResult::Ok);
    ASSERT_EQ(service->AddAccount(person), QXResult::Ok);
    ASSERT_EQ(person->Save(), QXResult::Ok);
    const auto othersFile = AccountFolder("Facebook", "100009") / "account_others.xml";
    // Makes sure the old name really reached the disk; without this the later search for the new
    // name would not prove that the file was rewritten.
    ASSERT_NE(ReadBytes(othersFile).find("Stale Name"), std::string::npos);

    // This call is what sets off the profile refresh: nothing else happens between the stale name
    // above and the new one below.
    ASSERT_EQ(service->RemoveCache(L"Facebook", L"100009"), QXResult::Ok);
    std::wstring display;
    EXPECT_EQ(person->GetDisplayName(display), QXResult::Ok);
    EXPECT_EQ(display, L"Other Person");
    EXPECT_NE(ReadBytes(othersFile).find("Other Person"), std::string::npos);
    EXPECT_EQ(RequestsTo("/v2.4/100009"), 1);

    // Profiles that cannot be read: Facebook's with a token the read does
    // not take, Dropbox's without a token.
    std::shared_ptr<IQXPhotoSite> dropbox;
    std::shared_ptr<IQXPhotoAccount> signedOut;
    ASSERT_EQ(service->FindSite(L"Dropbox", dropbox), QXResult::Ok);
    ASSERT_EQ(dropbox->CreateAccount(signedOut), QXResult::Ok);
    ASSERT_EQ(signedOut->SetPhotoSiteUniqueName(L"Dropbox"), QXResult::Ok);
    ASSERT_EQ(signedOut->SetUniqueName(L"dbid:AAH4f99"), QXResult::Ok);
    ASSERT_EQ(service->AddAccount(signedOut), QXResult::Ok);
    // Saved once before the refresh so that account.xml exists. A marker missing from it later
    // then means the file was not written again, not that there was none.
    ASSERT_EQ(signedOut->Save(), QXResult::Ok);
    ASSERT_EQ(owner->SetCData(L"AccessToken", L"not-taken"), QXResult::Ok);
    // This time lies far ahead of the clock, so no age reckoned from it is above zero.
    ASSERT_EQ(owner->SetData(L"LastRefreshTime", L"2999-Jan-01 00:00:00"), QXResult::Ok);
    // The saved column decides both the expected result and whether the marker must be found on
    // disk.
    const struct {
        const wchar_t* site;
        const wchar_t* name;
        const char* folder;
        bool saved;
    } cases[] = {
        {L"Facebook", L"100004", "100004", true},
        {L"Dropbox", L"dbid:AAH4f99", "dbid!AAH4f99", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.site));
        std::shared_ptr<IQXPhotoAccount> account;
        ASSERT_EQ(service->FindAccount(c.site, c.name, account), QXResult::Ok);
        // SetData changes the account in memory, and the test itself does not save it. The marker
        // can therefore reach account.xml only through a save made by UpdateAccountProfile.
        ASSERT_EQ(account->SetData(L"Marker", L"set before the refresh"), QXResult::Ok);
        std::shared_ptr<IQXPhotoSite> site;
        ASSERT_EQ(account->GetPhotoSite(site), QXResult::Ok);
        EXPECT_EQ(site->UpdateAccountProfile(account), c.saved ? QXResult::Ok : QXResult::False);
        const std::string file = ReadBytes(AccountFolder(ToUTF8(c.site), c.folder) / "account.xml");
        EXPECT_EQ(file.find("set before the refresh") != std::string::npos, c.saved);
    }
}

} // namespace
