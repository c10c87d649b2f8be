#include "app/accounts/QXAccountSecret.h"
#include "app/accounts/QXAccountSecretStore.h"
#include "app/accounts/QXPhotoAccountOAuth.h"
#include "app/accounts/testing/QXAccountTestEnvironment.h"
#include "app/accounts/testing/QXStandInKeyring.h"
#include "framework/core/QXAtRestCipher.h"
#include "platform/testing/PrivateKeyring.h"

#include <csignal>
#include <optional>
#include <regex>
#include <sys/stat.h>

using namespace accounttesting;

namespace {

class QXAccountSecretTest : public QXAccountsTest {
protected:
    void TearDown() override {
        SetAccountSecretStore(nullptr);
        QXAccountsTest::TearDown();
    }

    std::filesystem::path KeyFile() const { return User() / "account-secret"; }
    std::filesystem::path Note() const { return User() / kQXAccountSecretKeyringNoteName; }
    std::string Place() const { return User().string(); }

    // Saves a Dropbox account with a token; the result of Save.
    QXResult SaveWithToken(const std::wstring& name) {
        auto account = NewAccount<QXPhotoAccountOAuth20>(L"Dropbox", name);
        EXPECT_EQ(account->SetAccessToken(L"token of " + name), QXResult::Ok);
        return account->Save();
    }

    // The stored token of the account after a restart of the service, or
    // <none>.
    std::wstring TokenAfterRestart(const std::wstring& name) {
        StartPhotoService();
        std::shared_ptr<IQXPhotoAccount> account;
        if (service->FindAccount(L"Dropbox", name, account) != QXResult::Ok)
            return L"<no account>";
        std::wstring token = L"<none>";
        (void)account->GetAccessToken(token); // a missing token shows as <none>
        return token;
    }

    // True when `secret` deciphers the account's token in its file.
    static bool Deciphers(const std::filesystem::path& file, const std::string& secret) {
        const std::string text = ReadBytes(file);
        std::smatch stored;
        if (!std::regex_search(text, stored, std::regex("<CData key=\"AccessToken\">([0-9a-f]+)</CData>")))
            return false;
        const std::string hex = stored[1].str();
        std::wstring plain;
        return DecryptString(std::wstring(secret.begin(), secret.end()), std::wstring(hex.begin(), hex.end()),
                             plain);
    }
};

const std::string kKeyFileSecret(64, 'a');
const std::string kKeyringSecret(64, 'b');

enum class Keeper { KeyFile, Keyring, Nobody };

// Where the secret comes from and where a new one goes, for every state of
// the key file, the note and the keyring; the token saved reads back after
// a restart exactly when a secret was had.
TEST_F(QXAccountSecretTest, TheSecretIsKeptWhereTheOrderSays) {
    const struct {
        const char* name;
        bool keyFile;
        bool note;
        bool answering;
        std::optional<std::string> held;
        bool taking;
        QXResult saved;
        Keeper keeper;
        bool keyFileAfter;
        bool noteAfter;
    } cases[] = {
        {"an existing key file wins over the keyring", true, false, true, kKeyringSecret, true, QXResult::Ok,
         Keeper::KeyFile, true, false},
        {"the keyring's secret, without a key file", false, true, true, kKeyringSecret, true, QXResult::Ok,
         Keeper::Keyring, false, true},
        {"a new secret goes to the keyring", false, false, true, std::nullopt, true, QXResult::Ok,
         Keeper::Keyring, false, true},
        {"a keyring that refuses it: key file", false, false, true, std::nullopt, false, QXResult::Ok,
         Keeper::KeyFile, true, false},
        {"no keyring answers: key file", false, false, false, std::nullopt, true, QXResult::Ok,
         Keeper::KeyFile, true, false},
        {"the noted keyring does not answer: nothing made", false, true, false, std::nullopt, true,
         QXResult::Failed, Keeper::Nobody, false, true},
        {"a kept secret of the wrong form is not replaced", false, true, true, std::string("short"), true,
         QXResult::Failed, Keeper::Nobody, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Accounts());
        std::filesystem::remove(KeyFile());
        std::filesystem::remove(Note());
        if (c.keyFile)
            WriteBytes(KeyFile(), kKeyFileSecret);
        if (c.note)
            WriteBytes(Note(), "noted");
        auto keyring = std::make_shared<StandInKeyring>();
        keyring->answering = c.answering;
        keyring->taking = c.taking;
        if (c.held)
            keyring->secrets[Place()] = *c.held;
        SetAccountSecretStore(keyring);

        EXPECT_EQ(SaveWithToken(L"a"), c.saved);
        EXPECT_EQ(std::filesystem::exists(KeyFile()), c.keyFileAfter);
        EXPECT_EQ(std::filesystem::exists(Note()), c.noteAfter);
        const auto file = Accounts() / "Dropbox" / "a" / "account.xml";
        switch (c.keeper) {
        case Keeper::KeyFile:
            EXPECT_TRUE(Deciphers(file, ReadBytes(KeyFile())));
            if (c.keyFile) {
                EXPECT_EQ(ReadBytes(KeyFile()), kKeyFileSecret);
            }
            break;
        case Keeper::Keyring:
            ASSERT_EQ(keyring->secrets.count(Place()), 1u);
            EXPECT_TRUE(Deciphers(file, keyring->secrets[Place()]));
            if (c.held) {
                EXPECT_EQ(keyring->secrets[Place()], *c.held);
            }
            break;
        case Keeper::Nobody:
            EXPECT_FALSE(std::filesystem::exists(file));
            if (c.held) {
                EXPECT_EQ(keyring->secrets[Place()], *c.held);
            }
            break;
        }
        // A new run asks the keyring afresh.
        SetAccountSecretStore(keyring);
        EXPECT_EQ(TokenAfterRestart(L"a"), c.keeper == Keeper::Nobody ? L"<no account>" : L"token of a");
    }
}

// The keyring is asked once a run, however many account files it serves,
// also when it did not answer; until it answers again, the tokens read as
// missing and the account asks for a sign-in.
TEST_F(QXAccountSecretTest, TheKeyringIsAskedOnceARun) {
    auto keyring = std::make_shared<StandInKeyring>();
    SetAccountSecretStore(keyring);
    for (const wchar_t* name : {L"a", L"b", L"c"})
        ASSERT_EQ(SaveWithToken(name), QXResult::Ok);
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));

    SetAccountSecretStore(keyring);
    keyring->lookUps = 0;
    EXPECT_EQ(TokenAfterRestart(L"a"), L"token of a");
    EXPECT_EQ(keyring->lookUps, 1);

    keyring->answering = false;
    SetAccountSecretStore(keyring);
    keyring->lookUps = 0;
    EXPECT_EQ(TokenAfterRestart(L"b"), L"<none>");
    std::shared_ptr<IQXPhotoAccount> account;
    ASSERT_EQ(service->FindAccount(L"Dropbox", L"c", account), QXResult::Ok);
    bool signInRequired = false;
    EXPECT_EQ(account->RefreshAccessToken(signInRequired), QXResult::Ok);
    EXPECT_TRUE(signInRequired);
    ASSERT_EQ(account->SetAccessToken(L"new"), QXResult::Ok);
    EXPECT_EQ(account->Save(), QXResult::Failed);
    EXPECT_EQ(keyring->lookUps, 1);
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

// The same with the desktop's Secret Service on a private bus: the secret
// goes there and not to a key file, the tokens read back at the next run,
// and while the keyring is gone they read as missing and no key file
// replaces it.
TEST_F(QXAccountSecretTest, TheSecretServiceKeepsTheSecret) {
    if (platform::testing::HandedToPrivateKeyring())
        return;
    SetAccountSecretStore(MakeSessionSecretStore());
    ASSERT_EQ(SaveWithToken(L"kept"), QXResult::Ok);
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));
    EXPECT_TRUE(std::filesystem::exists(Note()));
    std::string secret;
    ASSERT_EQ(platform::LookUpSecret(Place(), secret), platform::SecretAnswer::Found);
    EXPECT_TRUE(Deciphers(Accounts() / "Dropbox" / "kept" / "account.xml", secret));

    SetAccountSecretStore(MakeSessionSecretStore());
    EXPECT_EQ(TokenAfterRestart(L"kept"), L"token of kept");

    ASSERT_TRUE(platform::testing::EndPrivateKeyring());
    SetAccountSecretStore(MakeSessionSecretStore());
    EXPECT_EQ(TokenAfterRestart(L"kept"), L"<none>");
    EXPECT_EQ(SaveWithToken(L"later"), QXResult::Failed);
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

// A key file that others may read (made by hand, or copied with a loose
// mask) is made private before its secret is used.
TEST_F(QXAccountSecretTest, AKeyFileOthersCanReadIsMadePrivate) {
    ASSERT_EQ(SaveWithToken(L"a"), QXResult::Ok);
    for (const auto mode : {0644, 0640, 0604, 0666}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(KeyFile().c_str(), static_cast<mode_t>(mode)), 0);
        EXPECT_EQ(TokenAfterRestart(L"a"), L"token of a");
        struct stat info {};
        ASSERT_EQ(stat(KeyFile().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

} // namespace
