/*
 * Drives the account registry against real files: a test writes account files and caches into a
 * user folder, starts or calls the service, then checks the result twice, through the service's
 * queries and through what is left on disk. Keys() and Tree() turn these two sides into lists that
 * are compared whole, so an extra entry fails a test just as a missing one does. Files must be
 * written before StartPhotoService, because the accounts are loaded during the start. Other tests
 * call the folder-deleting helpers directly, or replace the folder site's picker and notice with
 * lambdas.
 */
#include "app/accounts/QXAccountFolders.h"
#include "app/accounts/testing/QXAccountTestEnvironment.h"
#include "app/album/QXPhotoAlbumDataLoaderDropbox.h"
#include "app/album/QXPhotoAlbumDataLoaderFacebook.h"
#include "app/album/QXPhotoAlbumDataLoaderMixi.h"
#include "app/album/QXPhotoAlbumDataLoaderOneDrive.h"
#include "framework/core/IQXLocaleService.h"

#include <map>

#include <sys/stat.h>

using namespace accounttesting;

namespace {

// Gives every key's text as "text of <key>".
class KeyEchoingLocale final : public IQXLocaleService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"KeyEchoingLocale";
        return QXResult::Ok;
    }
    QXResult GetLanguage(int& language) override {
        language = 0;
        return QXResult::Ok;
    }
    QXResult GetLanguageCode(std::wstring& code) override {
        code = L"en";
        return QXResult::Ok;
    }
    // Leaves the pointer as it was, so a caller must go by the result.
    QXResult CreateXMLLoader(std::shared_ptr<IQXLocaleXMLLoader>&) override {
        return QXResult::NotImplemented;
    }
    // The key "k" gives "text of k". Asking for a key again finds the first entry, since emplace
    // does not replace one, and returns the same pointer.
    QXResult GetString(const std::wstring& key, const wchar_t*& text) override {
        text = m_texts.emplace(key, L"text of " + key).first->second.c_str();
        return QXResult::Ok;
    }

private:
    // Owns the texts whose raw pointers GetString hands out. It has to be a container that does
    // not move its elements: a map keeps them in place when others are added, so a pointer stays
    // good as long as this object lives.
    std::map<std::wstring, std::wstring> m_texts;
};

class QXPhotoServiceTest : public QXAccountsTest {
protected:
    // Reads the accounts by index, so the list shows the registry's own order: "500px/b" comes
    // before "Dropbox/a" because the digit 5 sorts before the letter D.
    std::vector<std::wstring> Keys() {
        std::vector<std::wstring> keys;
        std::int32_t count = 0;
        EXPECT_EQ(service->GetAccountCount(count), QXResult::Ok);
        for (std::int32_t i = 0; i < count; ++i) {
            std::shared_ptr<IQXPhotoAccount> account;
            std::shared_ptr<IQXPhotoSite> site;
            std::wstring siteName, name;
            EXPECT_EQ(service->GetAccount(static_cast<unsigned>(i), account), QXResult::Ok);
            EXPECT_EQ(account->GetPhotoSite(site), QXResult::Ok);
            EXPECT_EQ(site->GetUniqueName(siteName), QXResult::Ok);
            EXPECT_EQ(account->GetUniqueName(name), QXResult::Ok);
            // The slash is put in here to make the lists readable; it says nothing about how the
            // registry joins the two names.
            keys.push_back(siteName + L"/" + name);
        }
        return keys;
    }
    // A saved account with a photo cache folder holding one file.
    std::shared_ptr<IQXPhotoAccount> SavedWithCache(const std::wstring& site, const std::wstring& name) {
        auto account = NewAccount(site, name);
        EXPECT_EQ(account->Save(), QXResult::Ok);
        // The cache file is laid down by hand, so a cache exists without any download. The names
        // are used as folder names just as they are, which suits the plain names given in this
        // file.
        WriteBytes(Photos() / ToUTF8(site) / ToUTF8(name) / "Thumbnail" / "00" / "p.jpg", "jpeg");
        return account;
    }
    // Site and name go into the XML unescaped, so pass text without markup characters. What is
    // given as extra lands inside the Account element, after the fixed fields, which is where Data
    // elements belong.
    static std::string AccountFile(const char* site, const char* name, const char* extra = "") {
        return std::string("<?xml version=\"1.0\"?><Account><UniqueName>") + name +
               "</UniqueName><DisplayName>D</DisplayName><LinkURL></LinkURL><PhotoSiteUniqueName>" + site +
               "</PhotoSiteUniqueName>" + extra + "</Account>";
    }
};

// A user folder with accounts of every kind and broken files: the good ones
// load (own before others, in sorted walk order), the bad ones are skipped
// and stay on disk as they were.
TEST_F(QXPhotoServiceTest, LoadsGoodAccountsAndLeavesBadFilesAlone) {
    // Dropbox is written before 500px although it is expected after it, so the order checked below
    // cannot come from the order of writing.
    WriteBytes(Accounts() / "Dropbox" / "a" / "account.xml", AccountFile("Dropbox", "a"));
    WriteBytes(Accounts() / "500px" / "b" / "account.xml", AccountFile("500px", "b"));
    WriteBytes(Accounts() / "Folder" / "f" / "account.xml",
               AccountFile("Folder", "f", "<Data key=\"RootFolder\">/pictures</Data>"));
    WriteBytes(Accounts() / "Facebook" / "fb" / "account.xml", AccountFile("Facebook", "fb"));
    // An others file that the walk meets before its owner.
    WriteBytes(Accounts() / "Picasa" / "0-person" / "account_others.xml",
               "<Account><UniqueName>0-person</UniqueName><DisplayName>P</DisplayName><LinkURL/>"
               "<PhotoSiteUniqueName>Others|Picasa</PhotoSiteUniqueName>"
               "<OthersAccountUniqueName>owner</OthersAccountUniqueName></Account>");
    // The walk meets "0-person" first, yet it needs this owner to load. That works because the
    // account.xml files of all folders are loaded before the first account_others.xml file.
    WriteBytes(Accounts() / "Picasa" / "owner" / "account.xml", AccountFile("Picasa", "owner"));
    // Two files of one key: the later in the walk wins, at every start.
    WriteBytes(Accounts() / "Tumblr" / "x1" / "account.xml", AccountFile("Tumblr", "same"));
    // The folders are x1 and x2 but both files name the account "same", so the key comes from the
    // file's content and not from its folder. The extra Data element tells which of the two was
    // kept.
    WriteBytes(Accounts() / "Tumblr" / "x2" / "account.xml",
               AccountFile("Tumblr", "same", "<Data key=\"which\">second</Data>"));
    // Each file fails for a reason of its own: broken bytes, a cut file, no site, an unknown site,
    // a file name in the wrong case, and an owner that does not exist. The cut at 90 characters
    // falls inside the opening LinkURL tag: 87 characters reach to the end of DisplayName, and
    // three more give "<Li".
    const std::map<std::string, std::string> bad{
        {"Dropbox/corrupt/account.xml", "<Account><UniqueName>c</Uniq\xff\xfe"},
        {"Dropbox/half/account.xml", AccountFile("Dropbox", "half").substr(0, 90)},
        {"Dropbox/nosite/account.xml", "<Account><UniqueName>n</UniqueName></Account>"},
        {"Dropbox/unknown/account.xml", AccountFile("Nowhere", "u")},
        {"Dropbox/capital/Account.xml", AccountFile("Dropbox", "capital")},
        {"Picasa/orphan/account_others.xml",
         "<Account><UniqueName>o</UniqueName><DisplayName>O</DisplayName>"
         "<PhotoSiteUniqueName>Others|Picasa</PhotoSiteUniqueName>"
         "<OthersAccountUniqueName>gone</OthersAccountUniqueName></Account>"},
    };
    for (const auto& [path, bytes] : bad)
        WriteBytes(Accounts() / path, bytes);

    StartPhotoService();
    // The others account is listed under Picasa although its file says "Others|Picasa", and the
    // two Tumblr files give one entry.
    EXPECT_EQ(Keys(), (std::vector<std::wstring>{L"500px/b", L"Dropbox/a", L"Facebook/fb", L"Folder/f",
                                                 L"Picasa/0-person", L"Picasa/owner", L"Tumblr/same"}));
    std::shared_ptr<IQXPhotoAccount> same;
    std::wstring which;
    ASSERT_EQ(service->FindAccount(L"Tumblr", L"same", same), QXResult::Ok);
    EXPECT_EQ(same->GetData(L"which", which), QXResult::Ok);
    EXPECT_EQ(which, L"second");
    // The bytes are compared, not just the presence of the files, so a loader that rewrote or cut
    // a file it could not read would fail here.
    for (const auto& [path, bytes] : bad)
        EXPECT_EQ(ReadBytes(Accounts() / path), bytes) << path;
}

// The names are collected by index and compared with a written list, so adding, dropping or moving
// a site in CreatePhotoSites needs a change here too.
TEST_F(QXPhotoServiceTest, SitesComeInTheirFixedOrderAndAreFoundByExactName) {
    std::vector<std::wstring> names;
    std::int32_t count = 0;
    ASSERT_EQ(service->GetSiteCount(count), QXResult::Ok);
    for (std::int32_t i = 0; i < count; ++i) {
        std::shared_ptr<IQXPhotoSite> site;
        std::wstring name;
        ASSERT_EQ(service->GetSite(static_cast<unsigned>(i), site), QXResult::Ok);
        ASSERT_EQ(site->GetUniqueName(name), QXResult::Ok);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Picasa", L"Facebook", L"Flickr", L"Tumblr", L"500px",
                                                L"Mixi", L"OneDrive", L"Dropbox", L"Folder",
                                                L"WinGoogleDrive", L"WiniCloudPhotos"}));
    std::shared_ptr<IQXPhotoSite> site;
    // The count itself is the first index past the end. A bad index is an InvalidArgument, while a
    // site name that is not found, here because of its small f, is a False.
    EXPECT_EQ(service->GetSite(static_cast<unsigned>(count), site), QXResult::InvalidArgument);
    EXPECT_EQ(service->FindSite(L"folder", site), QXResult::False);
    std::shared_ptr<IQXPhotoAccount> account;
    // An unknown account is an InvalidArgument even when its site exists, so callers cannot treat
    // it like the False of FindSite.
    EXPECT_EQ(service->FindAccount(L"Folder", L"none", account), QXResult::InvalidArgument);
    EXPECT_EQ(service->AddAccount(nullptr), QXResult::InvalidArgument);
}

// Every site that loads albums from the web makes a loader of its own, a
// new one each time.
TEST_F(QXPhotoServiceTest, WebSitesMakeTheirOwnDataLoaders) {
    using Check = bool (*)(IQXPhotoAlbumDataLoader*);
    // The lambdas capture nothing, so they convert to the plain function pointer Check. A null
    // loader fails the cast and so fails the check as well.
    const std::pair<const wchar_t*, Check> sites[] = {
        {L"Dropbox",
         [](IQXPhotoAlbumDataLoader* l) { return !!dynamic_cast<QXPhotoAlbumDataLoaderDropbox*>(l); }},
        {L"Facebook",
         [](IQXPhotoAlbumDataLoader* l) { return !!dynamic_cast<QXPhotoAlbumDataLoaderFacebook*>(l); }},
        {L"Mixi", [](IQXPhotoAlbumDataLoader* l) { return !!dynamic_cast<QXPhotoAlbumDataLoaderMixi*>(l); }},
        {L"OneDrive",
         [](IQXPhotoAlbumDataLoader* l) { return !!dynamic_cast<QXPhotoAlbumDataLoaderOneDrive*>(l); }},
    };
    for (const auto& [name, isOwn] : sites) {
        SCOPED_TRACE(ToUTF8(name));
        std::shared_ptr<IQXPhotoSite> site;
        ASSERT_EQ(service->FindSite(name, site), QXResult::Ok);
        // Both loaders are held at the same time. If the first were released before the second was
        // made, the second could get the same address and the comparison would mean nothing.
        std::shared_ptr<IQXPhotoAlbumDataLoader> first, second;
        ASSERT_EQ(site->CreateAlbumDataLoader(first), QXResult::Ok);
        ASSERT_EQ(site->CreateAlbumDataLoader(second), QXResult::Ok);
        EXPECT_TRUE(isOwn(first.get()));
        EXPECT_NE(first, second);
    }
}

// Accounts of sites the program no longer offers are deleted with their
// caches the first time they are met, and give no account.
TEST_F(QXPhotoServiceTest, LegacySitesArePurged) {
    // Each site gets two accounts but a cache for u1 alone, so the purge has to go on after the
    // first account and has to cope with an account that has no cache.
    for (const char* site : {"WinDropbox", "WinOneDrive", "Instagram"}) {
        WriteBytes(Accounts() / site / "u1" / "account.xml", AccountFile(site, "u1"));
        WriteBytes(Accounts() / site / "u2" / "account.xml", AccountFile(site, "u2"));
        WriteBytes(Photos() / site / "u1" / "Thumbnail" / "00" / "p.jpg", "jpeg");
    }
    WriteBytes(Accounts() / "Dropbox" / "kept" / "account.xml", AccountFile("Dropbox", "kept"));
    StartPhotoService();
    EXPECT_EQ(Keys(), std::vector<std::wstring>{L"Dropbox/kept"});
    // The folders of the purged sites must go as well, not just the account folders in them; an
    // empty "Instagram" would show up in this list.
    EXPECT_EQ(Tree(Accounts()),
              (std::vector<std::string>{"Dropbox", "Dropbox/kept", "Dropbox/kept/account.xml"}));
    EXPECT_TRUE(Tree(Photos()).empty());
}

// Clearing caches and removing accounts delete exactly the account's
// folders; an owner goes with the others accounts that read through it.
TEST_F(QXPhotoServiceTest, RemoveDeletesExactlyTheAccountsFolders) {
    auto owner = SavedWithCache(L"Picasa", L"owner");
    auto kept = SavedWithCache(L"Dropbox", L"kept");
    for (const wchar_t* person : {L"p1", L"p2"}) {
        // The others account holds its owner directly. It is added to the registry here and
        // written to disk by a separate Save.
        auto others = std::make_shared<QXPhotoAccountOAuth20Others>(person, L"P", L"", owner);
        ASSERT_EQ(service->AddAccount(others), QXResult::Ok);
        ASSERT_EQ(others->Save(), QXResult::Ok);
        // The cache of an others account lies under the owner's site folder, next to the owner's
        // own cache.
        WriteBytes(Photos() / "Picasa" / ToUTF8(person) / "Content" / "01" / "c.jpg", "jpeg");
    }
    WriteBytes(User() / "outside.txt", "x");
    // Taken when everything is on disk, so the expected tree can be worked out from it by dropping
    // entries instead of being written out.
    const auto before = Tree(User());

    ASSERT_EQ(service->RemoveCache(L"Dropbox", L"kept"), QXResult::Ok);
    EXPECT_FALSE(std::filesystem::exists(Photos() / "Dropbox" / "kept"));
    EXPECT_TRUE(std::filesystem::exists(Accounts() / "Dropbox" / "kept" / "account.xml"));
    // An account that is not registered is an error, not an empty success.
    EXPECT_EQ(service->RemoveCache(L"Dropbox", L"none"), QXResult::InvalidArgument);

    // Removing the owner has to take p1 and p2 out of the registry too, as they read through it,
    // while the account of the other site stays.
    ASSERT_EQ(service->RemoveAccount(L"Picasa", L"owner", true), QXResult::Ok);
    EXPECT_EQ(Keys(), std::vector<std::wstring>{L"Dropbox/kept"});
    std::vector<std::string> expected;
    for (const auto& entry : before) {
        // For Dropbox only the entries under photos are dropped, since RemoveCache keeps the
        // account file. For Picasa the name is looked for anywhere in the entry, which covers the
        // account folders and the caches alike. The site folder "photos/Picasa" matches none of
        // the names and so must still be there.
        const bool removed =
            entry.rfind("photos/Dropbox/kept", 0) == 0 || entry.find("Picasa/owner") != std::string::npos ||
            entry.find("Picasa/p1") != std::string::npos || entry.find("Picasa/p2") != std::string::npos;
        if (!removed)
            expected.push_back(entry);
    }
    EXPECT_EQ(Tree(User()), expected);
    EXPECT_EQ(service->RemoveAccount(L"Picasa", L"owner", true), QXResult::InvalidArgument);

    SavedWithCache(L"Flickr", L"f");
    ASSERT_EQ(service->RemoveAllCaches(), QXResult::Ok);
    // The site folders stay; every account's cache has gone.
    EXPECT_EQ(Tree(Photos()), (std::vector<std::string>{"Dropbox", "Flickr", "Picasa"}));
    EXPECT_TRUE(std::filesystem::exists(Accounts() / "Flickr" / "f" / "account.xml"));
    // The flag spares the cache, not the account: the account's folder goes even when it is false.
    ASSERT_EQ(service->RemoveAccount(L"Flickr", L"f", false), QXResult::Ok);
    EXPECT_FALSE(std::filesystem::exists(Accounts() / "Flickr" / "f"));
    (void)kept; // still listed
}

// A recursive delete runs only strictly inside its root, on real names.
TEST_F(QXPhotoServiceTest, FoldersAreDeletedOnlyStrictlyInsideTheirRoot) {
    const auto root = User() / "root";
    // The path is judged by its names and not by where it leads: "root//a" and "root/./a" do lead
    // to a folder inside the root, but an empty or dot name is enough to refuse them. "rootx/a"
    // begins with the same letters as the root, so comparing the texts by prefix alone would let
    // it through.
    const std::pair<std::string, bool> cases[] = {
        {"root/a", true},     {"root/a/b", true},   {"root", false},    {"root/", false},
        {"root/a/..", false}, {"root/../x", false}, {"root//a", false}, {"root/./a", false},
        {"rootx/a", false},   {"x", false},
    };
    for (const auto& [relative, removed] : cases) {
        // Made again for each case, because the accepted ones delete part of the tree.
        std::filesystem::create_directories(root / "a" / "b");
        std::filesystem::create_directories(User() / "rootx" / "a");
        std::filesystem::create_directories(User() / "x");
        // Joined as text, so that the odd spellings go in just as the table has them.
        LQXPath folder(ToWide(User().string() + "/" + relative));
        EXPECT_EQ(RemoveFolderInside(folder, LQXPath(ToWide(root.string()))), removed) << relative;
    }
    EXPECT_TRUE(std::filesystem::exists(root));
    EXPECT_TRUE(std::filesystem::exists(User() / "rootx" / "a"));
    EXPECT_TRUE(std::filesystem::exists(User() / "x"));
}

// An account name that names no folder of its own (empty, or only dots)
// gets no folder: neither saving nor removing it reaches the site folder,
// where the owner's own account lives.
TEST_F(QXPhotoServiceTest, ANameWithoutAFolderOfItsOwnReachesNoSiteFolder) {
    auto owner = SavedWithCache(L"Picasa", L"owner");
    const auto before = Tree(User());
    // Joined to the Picasa folder, an empty name or "." would mean that folder with the owner in
    // it, and ".." the folder above it with all sites.
    for (const wchar_t* name : {L"", L".", L"..", L"..."}) {
        SCOPED_TRACE(ToUTF8(name));
        auto person = std::make_shared<QXPhotoAccountOAuth20Others>(name, L"P", L"", owner);
        LQXPath folder;
        EXPECT_EQ(person->GetAccountFolder(folder), QXResult::False);
        EXPECT_NE(person->Save(), QXResult::Ok);
        EXPECT_NE(person->RemoveCache(), QXResult::Ok);
        EXPECT_NE(person->RemoveFiles(true), QXResult::Ok);
        auto own = NewAccount<QXPhotoAccount>(L"Dropbox", name);
        EXPECT_EQ(own->GetAccountFolder(folder), QXResult::False);
        EXPECT_NE(own->RemoveFiles(true), QXResult::Ok);
        // Compared after each name, so a folder made by Save shows up as much as one that was
        // deleted.
        EXPECT_EQ(Tree(User()), before);
    }
}

// The account's own folders are exactly two names below their root: the
// site folder, or anything deeper, is never deleted as an account's.
TEST_F(QXPhotoServiceTest, OnlyAnAccountsOwnFolderIsDeletedAsOne) {
    const auto root = User() / "root";
    // Two names are needed and both must be real: "root/site/.." has two parts below the root but
    // the second leads back up, and in "root//account" the first is empty.
    const std::pair<std::string, bool> cases[] = {
        {"root/site/account", true},    {"root/site", false},
        {"root/site/account/x", false}, {"root", false},
        {"root/site/..", false},        {"root/site/.", false},
        {"root//account", false},       {"rootx/site/account", false},
    };
    for (const auto& [relative, removed] : cases) {
        // The accepted case deletes "account" with the "x" in it, so the tree is built again each
        // time.
        std::filesystem::create_directories(root / "site" / "account" / "x");
        std::filesystem::create_directories(User() / "rootx" / "site" / "account");
        LQXPath folder(ToWide(User().string() + "/" + relative));
        EXPECT_EQ(RemoveAccountFolderInside(folder, LQXPath(ToWide(root.string()))), removed) << relative;
        // Also checked after the accepted case: deleting the only account of a site must leave the
        // then empty site folder in place.
        EXPECT_TRUE(std::filesystem::exists(root / "site")) << relative;
    }
    EXPECT_TRUE(std::filesystem::exists(User() / "rootx" / "site" / "account"));
}

// Picking a folder makes an account that is there again after a restart,
// with the folder picture as its thumbnail; cancelling adds nothing. Both
// return to the root view.
TEST_F(QXPhotoServiceTest, TheFolderSiteAddsAPickedFolder) {
    const auto picked = User() / "Pictures" / "Trip 2026";
    std::filesystem::create_directories(picked);
    std::vector<std::string> starts;
    bool cancel = false;
    // Stands in for the dialog: false means cancelled, true means that chosen was filled in. The
    // lambda refers to local variables, so it has to be taken out again before the test ends.
    QXPhotoSiteFolder::SetChooser([&](const LQXPath& start, LQXPath& chosen) {
        starts.push_back(start.GetPath().native());
        if (cancel)
            return false;
        chosen = LQXPath(ToWide(picked.string()));
        return true;
    });
    std::shared_ptr<IQXPhotoSite> site;
    ASSERT_EQ(service->FindSite(L"Folder", site), QXResult::Ok);
    EXPECT_EQ(site->StartAddAccount(nullptr), QXResult::Ok);
    EXPECT_EQ(site->StartAddAccount(nullptr), QXResult::Ok); // the same folder twice: two accounts
    cancel = true;
    EXPECT_EQ(site->StartAddAccount(nullptr), QXResult::Ok);
    QXPhotoSiteFolder::SetChooser({});
    EXPECT_EQ(starts.size(), 3u);
    // Three times the same action, as the cancelled call returns to the root view like the two
    // that added an account.
    EXPECT_EQ(actions->Texts(), std::vector<std::wstring>(3, L"async:ReturnRootView"));

    // Loads the accounts from disk again, so what follows shows what was saved and not what was
    // still in memory.
    StartPhotoService();
    std::int32_t count = 0;
    ASSERT_EQ(service->GetAccountCount(count), QXResult::Ok);
    ASSERT_EQ(count, 2);
    const std::wstring folderText = ToWide(picked.string());
    for (unsigned i = 0; i < 2; ++i) {
        std::shared_ptr<IQXPhotoAccount> account;
        std::wstring name, display, link, root;
        ASSERT_EQ(service->GetAccount(i, account), QXResult::Ok);
        ASSERT_EQ(account->GetUniqueName(name), QXResult::Ok);
        // The path is the same for both accounts, so the unique name cannot be made from it: two
        // equal names would share one key, and the second account would replace the first.
        EXPECT_EQ(name.size(), 36u);
        ASSERT_EQ(account->GetDisplayName(display), QXResult::Ok);
        ASSERT_EQ(account->GetLinkURL(link), QXResult::Ok);
        ASSERT_EQ(account->GetData(L"RootFolder", root), QXResult::Ok);
        // The whole path is shown and linked, not just the last name in it.
        EXPECT_EQ(display, folderText);
        EXPECT_EQ(link, folderText);
        EXPECT_EQ(root, folderText);
        LQXPath thumbnail;
        ASSERT_EQ(account->GetThumbnailPath(thumbnail), QXResult::Ok);
        EXPECT_EQ(ReadBytes(thumbnail.GetPath()),
                  ReadBytes(std::filesystem::path(GLIMMERBOX_SOURCE_DIR) /
                            "resources/templates/Glimmerbox/views/PhotoAlbum/img/Folder.png"));
        std::shared_ptr<IQXPhotoAlbumDataLoader> loader;
        ASSERT_EQ(site->CreateAlbumDataLoader(loader), QXResult::Ok);
        EXPECT_TRUE(loader);
    }
}

// A confirmed path that is no folder (a typed name that does not exist, a
// file) is told with the picker's own message, and the picker opens again
// where the user was; the folder picked then is added.
TEST_F(QXPhotoServiceTest, APathThatIsNoFolderIsToldAndThePickerStaysOpen) {
    const auto pictures = User() / "Pictures";
    const auto picked = pictures / "Trip 2026";
    std::filesystem::create_directories(picked);
    WriteBytes(pictures / "notes.txt", "x");
    // The first path lacks its last two parts, so the nearest existing folder is two levels up;
    // the second exists but is a file, so it is the folder that holds it.
    const std::pair<const char*, std::filesystem::path> cases[] = {
        {"a name that does not exist", picked / "typo" / "deeper"},
        {"a file", pictures / "notes.txt"},
    };
    // With this locale the text of a message contains its key, so the test can check which message
    // was shown.
    ASSERT_EQ(GetServiceManager().RegisterService<IQXLocaleService>(std::make_shared<KeyEchoingLocale>()),
              QXResult::Ok);
    const std::wstring expected = L"text of string.QXWinMFCPhotoSiteFolder.000000";
    std::shared_ptr<IQXPhotoSite> site;
    ASSERT_EQ(service->FindSite(L"Folder", site), QXResult::Ok);
    for (const auto& [what, typed] : cases) {
        SCOPED_TRACE(what);
        std::vector<std::string> starts;
        std::vector<std::wstring> notices;
        QXPhotoSiteFolder::SetChooser([&](const LQXPath& start, LQXPath& chosen) {
            starts.push_back(start.GetPath().native());
            // The start was pushed just before, so the size is 1 in the first call: that one
            // answers with the bad path, and the next with a real folder.
            chosen = LQXPath(ToWide((starts.size() == 1 ? typed : picked).string()));
            return true;
        });
        QXPhotoSiteFolder::SetNotice([&](const std::wstring& text) { notices.push_back(text); });
        // Both cases use the same service and the first leaves its account there, so the count
        // goes from 0 to 1 and then from 1 to 2. Only the difference can be checked in both.
        std::int32_t before = 0, after = 0;
        ASSERT_EQ(service->GetAccountCount(before), QXResult::Ok);
        EXPECT_EQ(site->StartAddAccount(nullptr), QXResult::Ok);
        QXPhotoSiteFolder::SetChooser({});
        QXPhotoSiteFolder::SetNotice({});
        EXPECT_EQ(notices, std::vector<std::wstring>{expected});
        // An assertion that stops the test, as starts[1] is read next.
        ASSERT_EQ(starts.size(), 2u);
        // Opened again at the nearest folder of what was typed.
        EXPECT_EQ(starts[1], (typed.filename() == "deeper" ? picked : pictures).string());
        ASSERT_EQ(service->GetAccountCount(after), QXResult::Ok);
        EXPECT_EQ(after, before + 1);
    }
}

// A profile picture is fetched only from the web or from the program's own
// pictures: a file URL to anything else is never read.
TEST_F(QXPhotoServiceTest, ThumbnailFileURLsMustBeTheProgramsOwn) {
    WriteBytes(User() / "private.txt", "secret");
    auto account = NewAccount<QXPhotoAccount>(L"Folder", L"t");
    // The last URL begins with the program's own picture folder and then leaves it through "..",
    // so a check of the beginning alone would accept it.
    for (const std::string& url :
         {"file://" + (User() / "private.txt").string(), std::string("ftp://host/x"),
          "file://" + std::string(GLIMMERBOX_SOURCE_DIR) + "/resources/templates/../x"}) {
        account->SetThumbnailURL(ToWide(url));
        // Save succeeds although the picture is refused: a picture that cannot be had does not
        // keep the account from being stored.
        ASSERT_EQ(account->Save(), QXResult::Ok);
        EXPECT_FALSE(std::filesystem::exists(Accounts() / "Folder" / "t" / "account_thumbnail")) << url;
        EXPECT_EQ(account->GetThumbnailURL(), ToWide(url)); // still pending
    }
}

} // namespace
