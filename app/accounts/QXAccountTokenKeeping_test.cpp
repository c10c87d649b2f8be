// A run that cannot read the user's secret (the keyring locked or slow, the
// key file damaged) reads every token as missing, but no save of that run
// may drop them: once the secret is back, every account signs in as before.
#include "app/accounts/QXAccountSecret.h"
#include "app/accounts/QXPhotoAccountOAuth.h"
#include "app/accounts/testing/QXProfileServerTest.h"
#include "app/accounts/testing/QXStandInKeyring.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <functional>

using namespace accounttesting;

namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

class TokenKeepingTest : public QXProfileServerTest {
protected:
    void TearDown() override {
        SetAccountSecretStore(nullptr);
        QXProfileServerTest::TearDown();
    }

    std::filesystem::path User() const { return folder.Path() / "user"; }
    std::filesystem::path KeyFile() const { return User() / kQXAccountSecretFileName; }

    // The photo service as at a new start of the program.
    void Restart() {
        ASSERT_EQ(service->Terminate(), QXResult::Ok);
        ASSERT_EQ(service->OnApplicationStarted(), QXResult::Ok);
    }

    std::shared_ptr<IQXPhotoAccount> Find(const std::wstring& site, const std::wstring& name) {
        std::shared_ptr<IQXPhotoAccount> account;
        EXPECT_EQ(service->FindAccount(site, name, account), QXResult::Ok) << ToUTF8(site + name);
        return account;
    }

    // The account's tokens as they read, "-" for a missing one.
    std::vector<std::wstring> Tokens(const std::wstring& site, const std::wstring& name) {
        auto account = Find(site, name);
        if (!account)
            return {L"<no account>"};
        std::vector<std::wstring> tokens;
        for (const wchar_t* key : {L"AccessToken", L"AccessTokenSecret", L"RefreshToken"}) {
            std::wstring value = L"-";
            (void)account->GetCData(key, value); // a missing token shows as -
            tokens.push_back(value);
        }
        return tokens;
    }

    // An account of each web site, signed in, with its tokens, saved.
    void SignInEverySite() {
        const struct {
            const wchar_t* site;
            bool secret;
            bool refresh;
        } sites[] = {
            {L"Picasa", false, true},   {L"Facebook", false, false}, {L"Flickr", true, false},
            {L"Tumblr", true, false},   {L"500px", true, false},     {L"Mixi", false, true},
            {L"OneDrive", false, true}, {L"Dropbox", false, false},
        };
        for (const auto& s : sites) {
            std::shared_ptr<IQXPhotoSite> site;
            std::shared_ptr<IQXPhotoAccount> account;
            ASSERT_EQ(service->FindSite(s.site, site), QXResult::Ok);
            ASSERT_EQ(site->CreateAccount(account), QXResult::Ok);
            ASSERT_EQ(account->SetPhotoSiteUniqueName(s.site), QXResult::Ok);
            ASSERT_EQ(account->SetUniqueName(L"me"), QXResult::Ok);
            ASSERT_EQ(account->SetDisplayName(L"Me"), QXResult::Ok);
            ASSERT_EQ(account->SetCData(L"AccessToken", std::wstring(L"at of ") + s.site), QXResult::Ok);
            if (s.secret) {
                ASSERT_EQ(account->SetCData(L"AccessTokenSecret", std::wstring(L"ats of ") + s.site),
                          QXResult::Ok);
            }
            if (s.refresh) {
                ASSERT_EQ(account->SetCData(L"RefreshToken", std::wstring(L"rt of ") + s.site), QXResult::Ok);
            }
            // Exchanged a moment ago: the Facebook account uses its stored token.
            ASSERT_EQ(account->SetData(L"LastRefreshTime",
                                       FormatLastRefreshTime(boost::posix_time::second_clock::local_time())),
                      QXResult::Ok);
            ASSERT_EQ(service->AddAccount(account), QXResult::Ok);
            ASSERT_EQ(account->Save(), QXResult::Ok);
            accounts.push_back(s.site);
        }
        // Someone else's photos seen through the Facebook account.
        std::shared_ptr<IQXPhotoSite> facebook;
        std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
        std::shared_ptr<IQXPhotoAccount> person;
        ASSERT_EQ(service->FindSite(L"Facebook", facebook), QXResult::Ok);
        ASSERT_EQ(facebook->CreateOthersSite(others), QXResult::Ok);
        ASSERT_EQ(others->CreateAccount(L"100009", L"Other Person", L"", Find(L"Facebook", L"me"), person),
                  QXResult::Ok);
        ASSERT_EQ(service->AddAccount(person), QXResult::Ok);
        ASSERT_EQ(person->Save(), QXResult::Ok);
    }

    std::map<std::wstring, std::vector<std::wstring>> AllTokens() {
        std::map<std::wstring, std::vector<std::wstring>> all;
        for (const auto& site : accounts)
            all[site] = Tokens(site, L"me");
        return all;
    }

    std::vector<std::wstring> accounts;
};

// The secret in the keyring, or in the key file: how each goes out of reach
// and comes back.
struct UnreadableCase {
    const char* name;
    bool keyring;                                             // kept in the keyring, else in the key file
    std::function<void(const std::filesystem::path&)> damage; // the key file, in the run without it
};

TEST_F(TokenKeepingTest, ARunWithoutTheSecretKeepsEveryToken) {
    const auto write = [](const std::string& bytes) {
        return [bytes](const std::filesystem::path& file) {
            std::filesystem::remove(file);
            WriteBytes(file, bytes);
        };
    };
    const UnreadableCase cases[] = {
        {"the keyring does not answer", true, nullptr},
        {"a trailing line feed", false, write(kSecret + "\n")},
        {"cut to 63 bytes", false, write(kSecret.substr(0, 63))},
        {"not hexadecimal", false, write(std::string(64, 'z'))},
        {"upper-case digits", false,
         write("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF")},
        {"a symbolic link to the secret", false,
         [](const std::filesystem::path& file) {
             std::filesystem::remove(file);
             WriteBytes(file.parent_path() / "elsewhere", kSecret);
             std::filesystem::create_symlink(file.parent_path() / "elsewhere", file);
         }},
        {"a folder", false,
         [](const std::filesystem::path& file) {
             std::filesystem::remove(file);
             std::filesystem::create_directories(file);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(User() / "settings" / "accounts");
        std::filesystem::remove_all(KeyFile());
        std::filesystem::remove(User() / kQXAccountSecretKeyringNoteName);
        accounts.clear();
        auto keyring = std::make_shared<StandInKeyring>();
        if (c.keyring) {
            // The secret was given to the keyring in an earlier run.
            keyring->secrets[User().string()] = kSecret;
            WriteBytes(User() / kQXAccountSecretKeyringNoteName, "noted");
        } else {
            keyring->answering = false;
            WriteBytes(KeyFile(), kSecret);
            std::filesystem::permissions(KeyFile(), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
        }
        SetAccountSecretStore(keyring);
        Restart();
        SignInEverySite();
        Restart();
        const auto before = AllTokens();
        ASSERT_EQ(before.at(L"Flickr"), (std::vector<std::wstring>{L"at of Flickr", L"ats of Flickr", L"-"}));

        // A run without the secret: every token reads as missing.
        if (c.keyring)
            keyring->answering = false;
        else
            c.damage(KeyFile());
        SetAccountSecretStore(keyring);
        Restart();
        for (const auto& site : accounts)
            EXPECT_EQ(Tokens(site, L"me"), (std::vector<std::wstring>{L"-", L"-", L"-"})) << ToUTF8(site);
        // Remove cache on each account, then on all of them: each refreshes
        // its profile and may save.
        for (const auto& site : accounts)
            EXPECT_EQ(service->RemoveCache(site, L"me"), QXResult::Ok) << ToUTF8(site);
        EXPECT_EQ(service->RemoveCache(L"Facebook", L"100009"), QXResult::Ok);
        (void)service->RemoveAllCaches(); // whatever each account's refresh gave

        // The secret is back: every token reads as before.
        if (c.keyring) {
            keyring->answering = true;
        } else {
            std::filesystem::remove_all(KeyFile());
            WriteBytes(KeyFile(), kSecret);
            std::filesystem::permissions(KeyFile(), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
        }
        SetAccountSecretStore(keyring);
        Restart();
        EXPECT_EQ(AllTokens(), before);
        std::shared_ptr<IQXPhotoAccount> person;
        EXPECT_EQ(service->FindAccount(L"Facebook", L"100009", person), QXResult::Ok);
    }
}

// Within one run, a token that could not be read at the start reads once
// the secret is there, and a token set anew replaces the one kept.
TEST_F(TokenKeepingTest, AKeptTokenReadsOnceTheSecretIsBack) {
    WriteBytes(KeyFile(), kSecret);
    std::filesystem::permissions(KeyFile(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    Restart();
    SignInEverySite();
    std::filesystem::rename(KeyFile(), User() / "moved-away");
    Restart();
    EXPECT_EQ(Tokens(L"Dropbox", L"me"), (std::vector<std::wstring>{L"-", L"-", L"-"}));
    EXPECT_EQ(Tokens(L"OneDrive", L"me"), (std::vector<std::wstring>{L"-", L"-", L"-"}));
    std::filesystem::rename(User() / "moved-away", KeyFile());
    EXPECT_EQ(Tokens(L"Dropbox", L"me"), (std::vector<std::wstring>{L"at of Dropbox", L"-", L"-"}));
    // A new sign-in while the secret was away replaces what was kept.
    std::filesystem::rename(KeyFile(), User() / "moved-away");
    Restart();
    auto oneDrive = Find(L"OneDrive", L"me");
    ASSERT_EQ(oneDrive->SetCData(L"AccessToken", L"at anew"), QXResult::Ok);
    std::filesystem::rename(User() / "moved-away", KeyFile());
    ASSERT_EQ(oneDrive->Save(), QXResult::Ok);
    Restart();
    EXPECT_EQ(Tokens(L"OneDrive", L"me"), (std::vector<std::wstring>{L"at anew", L"-", L"rt of OneDrive"}));
}

} // namespace
