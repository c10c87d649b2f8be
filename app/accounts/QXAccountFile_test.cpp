/*
 * Saves accounts, then checks both the bytes on disk and what a freshly started photo service
 * makes of them. StartPhotoService() is the dividing line in most of these tests: objects made
 * before it only serve to write files, and what Find returns after it was loaded from them. Some
 * tests write or damage files by hand, to reach states that a normal save does not leave behind.
 * One forks a process and kills it in the middle of its saves, and reads the file directly instead
 * of through the service.
 */
#include "app/accounts/QXAccountFile.h"
#include "app/accounts/QXAccountFolders.h"
#include "app/accounts/QXAccountSecret.h"
#include "app/accounts/testing/QXAccountTestEnvironment.h"
#include "framework/core/QXAtRestCipher.h"

#include <csignal>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace accounttesting;

namespace {

// Looks accounts up and reads their values in a form that can be compared directly, so that a
// missing value shows up in a failure message as text.
class QXAccountFileTest : public QXAccountsTest {
protected:
    // A failed lookup is recorded without ending the test, and the pointer handed back can then be
    // null.
    std::shared_ptr<IQXPhotoAccount> Find(const std::wstring& site, const std::wstring& name) {
        std::shared_ptr<IQXPhotoAccount> account;
        EXPECT_EQ(service->FindAccount(site, name, account), QXResult::Ok) << ToUTF8(site + name);
        return account;
    }
    // The start value comes through when the getter leaves its argument alone, which tells a
    // missing value from one stored as empty.
    static std::wstring Get(QXResult (IQXPhotoAccount::*getter)(std::wstring&), IQXPhotoAccount& account) {
        std::wstring value = L"<none>";
        (void)(account.*getter)(value); // a missing value shows as <none>
        return value;
    }
    static std::wstring Property(QXResult (IQXPhotoAccount::*getter)(const std::wstring&, std::wstring&),
                                 IQXPhotoAccount& account, const std::wstring& key) {
        std::wstring value = L"<none>";
        (void)(account.*getter)(key, value); // as above
        return value;
    }
    // The keys of the file's Data or CData elements, in file order.
    std::vector<std::string> KeysIn(const std::filesystem::path& file, const std::string& element) {
        const std::string text = ReadBytes(file);
        // The "<" stands directly before the element name, so a search for Data does not also find
        // CData. The key is taken as the raw bytes of the file, which is why non-ASCII keys are
        // expected in UTF-8.
        const std::regex pattern("<" + element + " key=\"([^\"]*)\"");
        std::vector<std::string> keys;
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            keys.push_back((*it)[1]);
        return keys;
    }
};

// Which tokens a case stores: Secret means an access token and its token secret, Refresh an access
// token and a refresh token, None nothing at all.
enum class Tokens { None, Secret, Refresh };

// One account to write and read back; className is the class its site is expected to make at
// loading.
struct AccountCase {
    const wchar_t* site;
    const wchar_t* name;
    Tokens tokens;
    const char* className;
};

// Every class of account is written and read back with its identity, plain
// properties and tokens, as the class its site makes.
TEST_F(QXAccountFileTest, EveryClassOfAccountReadsBackAfterARestart) {
    const AccountCase cases[] = {
        {L"Folder", L"1b4e28ba-2fa1-4d2e-883f-0016d3cca427", Tokens::None, "QXPhotoAccount"},
        {L"Flickr", L"12345@N01", Tokens::Secret, "QXPhotoAccountOAuth10"},
        {L"Dropbox", L"dbid:AAH4f99", Tokens::Refresh, "QXPhotoAccountOAuth20"},
        {L"Facebook", L"100004", Tokens::Refresh, "QXPhotoAccountFacebook"},
    };
    for (const auto& c : cases) {
        auto account = NewAccount(c.site, c.name);
        ASSERT_EQ(account->SetLinkURL(std::wstring(L"https://example.com/") + c.name), QXResult::Ok);
        ASSERT_EQ(account->SetData(L"RootFolder", L"/home/me/Pictures/Trip"), QXResult::Ok);
        if (c.tokens != Tokens::None) {
            ASSERT_EQ(account->SetAccessToken(L"access-token-ü"), QXResult::Ok);
        }
        if (c.tokens == Tokens::Secret) {
            ASSERT_EQ(account->SetAccessTokenSecret(L"token-secret"), QXResult::Ok);
        }
        if (c.tokens == Tokens::Refresh) {
            ASSERT_EQ(account->SetRefreshToken(L"refresh-token"), QXResult::Ok);
        }
        if (std::wstring(c.site) == L"Facebook") { // no exchange while this test reads the token
            ASSERT_EQ(account->SetData(L"LastRefreshTime", L"2999-Jan-01 00:00:00"), QXResult::Ok);
        }
        ASSERT_EQ(account->Save(), QXResult::Ok) << ToUTF8(c.site);
    }
    auto owner = Find(L"Dropbox", L"dbid:AAH4f99"); // any OAuth 2.0 owner; the others site is Picasa's
    auto picasaOwner = NewAccount(L"Picasa", L"owner-1");
    ASSERT_EQ(picasaOwner->SetRefreshToken(L"owner-refresh"), QXResult::Ok);
    ASSERT_EQ(picasaOwner->Save(), QXResult::Ok);
    // The person gets no token of its own. The "owner-refresh" expected after the restart can
    // therefore come only through the owner.
    auto person =
        std::make_shared<QXPhotoAccountOAuth20Others>(L"person.9", L"Person Nine", L"", picasaOwner);
    ASSERT_EQ(service->AddAccount(person), QXResult::Ok);
    ASSERT_EQ(person->Save(), QXResult::Ok);
    // The folder is named after the person, with the dot of "person.9" turned into '!', and lies
    // under the owner's site without the "Others|" prefix.
    EXPECT_TRUE(std::filesystem::exists(Accounts() / "Picasa" / "person!9" / "account_others.xml"));

    StartPhotoService();
    std::int32_t count = 0;
    ASSERT_EQ(service->GetAccountCount(count), QXResult::Ok);
    // Four from the table, the Picasa owner and the person seen through it: 4 + 1 + 1 = 6.
    EXPECT_EQ(count, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.site));
        auto account = Find(c.site, c.name);
        ASSERT_TRUE(account);
        // typeid gives the class of the object itself, not the interface, when it is applied to a
        // reference to a polymorphic type.
        auto& object = *account;
        // The name is in the compiler's own mangled form, so the class name is searched for within
        // it.
        EXPECT_NE(std::string(typeid(object).name()).find(c.className), std::string::npos);
        EXPECT_EQ(Get(&IQXPhotoAccount::GetDisplayName, *account), std::wstring(L"Name of ") + c.name);
        EXPECT_EQ(Get(&IQXPhotoAccount::GetLinkURL, *account),
                  std::wstring(L"https://example.com/") + c.name);
        EXPECT_EQ(Property(&IQXPhotoAccount::GetData, *account, L"RootFolder"), L"/home/me/Pictures/Trip");
        const bool signedIn = c.tokens != Tokens::None;
        EXPECT_EQ(Get(&IQXPhotoAccount::GetAccessToken, *account), signedIn ? L"access-token-ü" : L"<none>");
        EXPECT_EQ(Get(&IQXPhotoAccount::GetAccessTokenSecret, *account),
                  c.tokens == Tokens::Secret ? L"token-secret" : L"<none>");
        EXPECT_EQ(Get(&IQXPhotoAccount::GetRefreshToken, *account),
                  c.tokens == Tokens::Refresh ? L"refresh-token" : L"<none>");
    }
    auto others = std::dynamic_pointer_cast<QXPhotoAccountOAuth20Others>(Find(L"Picasa", L"person.9"));
    ASSERT_TRUE(others);
    std::shared_ptr<IQXPhotoAccount> loadedOwner;
    ASSERT_EQ(others->GetOwnerAccount(loadedOwner), QXResult::Ok);
    // Compares pointers: the person must be tied to the very object the service holds, not to a
    // second copy of the owner.
    EXPECT_EQ(loadedOwner, Find(L"Picasa", L"owner-1"));
    EXPECT_EQ(Get(&IQXPhotoAccount::GetDisplayName, *others), L"Person Nine");
    EXPECT_EQ(Get(&IQXPhotoAccount::GetRefreshToken, *others), L"owner-refresh");
    std::vector<std::shared_ptr<IQXPhotoAccount>> ofOwner;
    // The link must work the other way too: the owner lists the person after loading, although its
    // own file does not mention one.
    ASSERT_EQ(loadedOwner->GetOthersAccounts(ofOwner), QXResult::Ok);
    EXPECT_EQ(ofOwner, std::vector<std::shared_ptr<IQXPhotoAccount>>{others});
    (void)owner; // only its file was needed
}

// Names become one folder name each: the 13 characters turn into '!'.
TEST_F(QXAccountFileTest, NamesBecomeFolderNamesWithoutTheThirteenCharacters) {
    // Together the rows use all thirteen: dot, colon, backslash, slash, star, question mark,
    // quote, less, greater, bar, tab, carriage return and line feed. Each gives its own '!' and
    // none are merged, so the six characters after z become six marks. Since ".." becomes "!!", a
    // name cannot lead to the parent folder.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"a.b:c", L"a!b!c"},
        {L"..", L"!!"},
        {L"x\\y/z*?\"<>|", L"x!y!z!!!!!!"},
        {L"tab\tcr\rlf\n", L"tab!cr!lf!"},
        {L"plain-name_1", L"plain-name_1"},
    };
    for (const auto& [name, folder] : cases)
        EXPECT_EQ(AccountFolderName(name), folder) << ToUTF8(name);
    auto account = NewAccount(L"Dropbox", L"a.b:c");
    ASSERT_EQ(account->Save(), QXResult::Ok);
    EXPECT_TRUE(std::filesystem::exists(Accounts() / "Dropbox" / "a!b!c" / "account.xml"));

    // A site alone is not enough: without a unique name there is no folder to name, so both saving
    // and asking for a path give False.
    auto nameless = std::make_shared<QXPhotoAccount>();
    ASSERT_EQ(nameless->SetPhotoSiteUniqueName(L"Folder"), QXResult::Ok);
    LQXPath path;
    EXPECT_EQ(nameless->Save(), QXResult::False);
    EXPECT_EQ(nameless->GetThumbnailPath(path), QXResult::False);
}

// Properties are written in the order of their UTF-16 units, whatever the
// order they were set in; an empty secure value stays empty.
TEST_F(QXAccountFileTest, PropertiesAreWrittenInUtf16Order) {
    auto account = NewAccount(L"Dropbox", L"order");
    // The keys are chosen so that the orders differ. U+1F600 is the pair D83D DE00 in UTF-16 and
    // comes before FF01, whereas by code point or by UTF-8 bytes it would come after it. Setting
    // them out of order shows that the writer sorts.
    for (const wchar_t* key : {L"\uFF01", L"b", L"\U0001F600", L"a"}) {
        ASSERT_EQ(account->SetData(key, L"v"), QXResult::Ok);
        ASSERT_EQ(account->SetCData(key, L""), QXResult::Ok);
    }
    ASSERT_EQ(account->Save(), QXResult::Ok);
    const auto file = Accounts() / "Dropbox" / "order" / "account.xml";
    const std::vector<std::string> order{"a", "b", "\xF0\x9F\x98\x80", "\xEF\xBC\x81"};
    EXPECT_EQ(KeysIn(file, "Data"), order);
    EXPECT_EQ(KeysIn(file, "CData"), order);
    // An empty secure value is written as an empty element and not as a cipher text; either way of
    // writing an empty element in XML will do.
    EXPECT_TRUE(std::regex_search(ReadBytes(file), std::regex("<CData key=\"a\"(/>|></CData>)")));

    StartPhotoService();
    EXPECT_EQ(Property(&IQXPhotoAccount::GetCData, *Find(L"Dropbox", L"order"), L"\U0001F600"), L"");
}

// Tokens are enciphered under the user's own secret: its key file is private,
// another secret does not read them, and without the key file the account
// loads without tokens and asks for a sign-in.
TEST_F(QXAccountFileTest, TokensNeedTheUsersOwnSecret) {
    auto account = NewAccount(L"Dropbox", L"secret");
    ASSERT_EQ(account->SetAccessToken(L"the-access-token"), QXResult::Ok);
    ASSERT_EQ(account->Save(), QXResult::Ok);
    const auto keyFile = User() / "account-secret";
    struct stat info {};
    ASSERT_EQ(stat(keyFile.c_str(), &info), 0);
    // Only the user may read and write the key file. The mask removes the file type bits that
    // st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::wstring secret;
    ASSERT_EQ(GetAccountSecret(false, secret), QXResult::Ok);
    EXPECT_EQ(ToWide(ReadBytes(keyFile)), secret);

    const std::string text = ReadBytes(Accounts() / "Dropbox" / "secret" / "account.xml");
    std::smatch stored;
    // The pattern wants the whole text of the element to be lower-case hexadecimal, and the
    // capture is then deciphered on its own below.
    ASSERT_TRUE(
        std::regex_search(text, stored, std::regex("<CData key=\"AccessToken\">([0-9a-f]+)</CData>")));
    EXPECT_EQ(text.find("the-access-token"), std::string::npos);
    std::wstring plain;
    EXPECT_TRUE(DecryptString(secret, ToWide(stored[1]), plain));
    EXPECT_EQ(plain, L"the-access-token");
    const std::wstring otherUsers(64, L'7');
    EXPECT_FALSE(DecryptString(otherUsers, ToWide(stored[1]), plain));
    // The built-in passphrase must not open the token either; only the secret in the key file may.
    EXPECT_FALSE(DecryptString(kQXDefaultAccountPassphrase, ToWide(stored[1]), plain));

    // The account file is the same in both rounds and only the key file changes: first it holds 64
    // other characters, then it is gone. Both must end alike, with an account that loads, has no
    // access token and asks for a sign-in.
    for (const char* keyFileNow : {"another user's", "none"}) {
        SCOPED_TRACE(keyFileNow);
        std::filesystem::remove(keyFile);
        if (std::string(keyFileNow) != "none")
            WriteBytes(keyFile, std::string(64, '7'));
        StartPhotoService();
        auto loaded = Find(L"Dropbox", L"secret");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(Get(&IQXPhotoAccount::GetAccessToken, *loaded), L"<none>");
        bool signInRequired = false;
        EXPECT_EQ(loaded->RefreshAccessToken(signInRequired), QXResult::Ok);
        EXPECT_TRUE(signInRequired);
    }
}

// A Data element without its key ends the reading: what came before stays.
TEST_F(QXAccountFileTest, AKeylessPropertyEndsTheReading) {
    // Written by hand, because AddProperty takes a property without a key out again. The CData
    // element stands after the keyless one, so the access token must read as missing and not as
    // empty.
    WriteBytes(Accounts() / "Dropbox" / "k" / "account.xml",
               "<?xml version=\"1.0\"?><Account><UniqueName>k</UniqueName>"
               "<PhotoSiteUniqueName>Dropbox</PhotoSiteUniqueName>"
               "<Data key=\"first\">1</Data><Data>2</Data><Data key=\"third\">3</Data>"
               "<CData key=\"AccessToken\"></CData></Account>");
    StartPhotoService();
    auto account = Find(L"Dropbox", L"k");
    ASSERT_TRUE(account);
    EXPECT_EQ(Property(&IQXPhotoAccount::GetData, *account, L"first"), L"1");
    EXPECT_EQ(Property(&IQXPhotoAccount::GetData, *account, L"third"), L"<none>");
    EXPECT_EQ(Get(&IQXPhotoAccount::GetAccessToken, *account), L"<none>");
}

// A process killed while it saves again and again leaves an account file
// that is whole: the one before or the one after.
TEST_F(QXAccountFileTest, AKillDuringSaveLeavesAWholeFile) {
    auto account = NewAccount(L"Dropbox", L"killed");
    ASSERT_EQ(account->SetData(L"Round", L"0"), QXResult::Ok);
    ASSERT_EQ(account->SetAccessToken(L"token"), QXResult::Ok);
    // Makes each save write 200000 characters more, which gives the kill a better chance to land
    // inside a write.
    ASSERT_EQ(account->SetData(L"Filler", std::wstring(200000, L'x')), QXResult::Ok);
    ASSERT_EQ(account->Save(), QXResult::Ok);
    const auto file = Accounts() / "Dropbox" / "killed" / "account.xml";
    // Lets the child tell the parent that some saves are done, so that the kill does not come
    // before the first one.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The loop has no way out, so the child cannot run on into the rest of the test; only the
        // signal ends it.
        for (int round = 1;; ++round) {
            (void)account->SetData(L"Round", std::to_wstring(round)); // always Ok
            (void)account->Save();                                    // the parent reads whatever is on disk
            // Sent after the third save has returned, so from then on the file holds round 3 or a
            // later one.
            if (round == 3)
                (void)!write(ready[1], "r", 1);
        }
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that nothing writes the file while it is read
    // below.
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);

    std::shared_ptr<IQXPhotoAccount> loaded;
    LQXPath path(ToWide(file.string()));
    // Loads the file directly, so that a damaged one shows as a result other than Ok.
    ASSERT_EQ(LoadAccountFile(path, loaded), QXResult::Ok);
    ASSERT_TRUE(loaded);
    std::wstring round;
    EXPECT_EQ(loaded->GetData(L"Round", round), QXResult::Ok);
    // The exact round depends on when the signal struck; below 3 would mean that a finished save
    // was lost.
    EXPECT_GE(std::stoi(round), 3);
    EXPECT_EQ(Get(&IQXPhotoAccount::GetAccessToken, *loaded), L"token");
    EXPECT_EQ(Property(&IQXPhotoAccount::GetData, *loaded, L"Filler").size(), 200000u);
}

// An account file is bounded like every outside input: a larger file is not
// read (and stays as it is) while the others load; a save that would make a
// file too large to read back keeps the file as it was.
TEST_F(QXAccountFileTest, AccountFilesAreBounded) {
    const std::string head = "<?xml version=\"1.0\"?><Account><UniqueName>big</UniqueName>"
                             "<PhotoSiteUniqueName>Dropbox</PhotoSiteUniqueName><Data key=\"Filler\">";
    const std::string tail = "</Data></Account>";
    // The first two rows sit on either side of the bound, 1048576 and 1048577 bytes; the third is
    // far beyond it.
    const struct {
        const char* name;
        std::size_t size;
        bool loads;
    } cases[] = {
        {"at the bound", kQXMaxAccountFileBytes, true},
        {"one byte more", kQXMaxAccountFileBytes + 1, false},
        {"300 MB", 300u << 20, false},
    };
    auto small = NewAccount(L"Dropbox", L"small");
    ASSERT_EQ(small->Save(), QXResult::Ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Accounts() / "Dropbox" / "big" / "account.xml";
        if (c.size <= kQXMaxAccountFileBytes + 1) {
            // The filler takes what head and tail leave over, so the file is well-formed XML of
            // exactly the wanted size, and one byte alone decides whether it loads.
            WriteBytes(file, head + std::string(c.size - head.size() - tail.size(), 'x') + tail);
        } else {
            // What fills the rest does not matter, as the size is checked before any parsing.
            WriteBytes(file, head);
            std::filesystem::resize_file(file, c.size); // sparse: no 300 MB written
        }
        ASSERT_EQ(std::filesystem::file_size(file), c.size);
        StartPhotoService();
        std::shared_ptr<IQXPhotoAccount> big, found;
        EXPECT_EQ(service->FindAccount(L"Dropbox", L"big", big) == QXResult::Ok, c.loads);
        // The file beside it must load in every round: one refused file does not stop the others.
        EXPECT_EQ(service->FindAccount(L"Dropbox", L"small", found), QXResult::Ok);
        EXPECT_EQ(std::filesystem::file_size(file), c.size);
        // Takes the whole folder away, so that the next round and the save test below start
        // without it.
        std::filesystem::remove_all(file.parent_path());
    }

    StartPhotoService();
    auto account = Find(L"Dropbox", L"small");
    ASSERT_TRUE(account);
    const auto file = Accounts() / "Dropbox" / "small" / "account.xml";
    const std::string before = ReadBytes(file);
    // The filler alone has 1048576 characters, so with any markup around it the document is over
    // the bound.
    ASSERT_EQ(account->SetData(L"Filler", std::wstring(kQXMaxAccountFileBytes, L'x')), QXResult::Ok);
    EXPECT_NE(account->Save(), QXResult::Ok);
    // Compares the full content, since a file that was cut short or emptied by the refused save
    // would also be wrong.
    EXPECT_EQ(ReadBytes(file), before);
}

} // namespace
