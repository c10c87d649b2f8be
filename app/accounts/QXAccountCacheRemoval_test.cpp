#include "app/accounts/testing/QXAccountTestEnvironment.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace accounttesting;

namespace {

// An account whose album loader has contents threads at work: one picture
// comes at once, the other is held by the loopback server until the test
// lets it go.
class AccountCacheRemovalTest : public QXAccountsTest {
protected:
    void SetUp() override {
        QXAccountsTest::SetUp();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXThreadService>(threads), QXResult::Ok);
        ASSERT_EQ(threads->Initialize(), QXResult::Ok);
        ASSERT_TRUE(server.Start(nullptr, std::string(GLIMMERBOX_TESTDATA_DIR) + "/exif/camera"));
        // The service runs on this machine, as the server does: its pictures
        // may come from there.
        ASSERT_EQ(SetPreferenceString(L"glimmerBox.oauth.host.dropboxApi", L"127.0.0.1"), QXResult::Ok);
    }
    void TearDown() override {
        (void)Fetch("/release"); // a held answer must not outlive the test
        EXPECT_TRUE(m_callbacks->PumpUntil([this] { return threads->GetThreadCount() == 0; }));
        QXAccountsTest::TearDown();
    }

    std::string Fetch(const std::string& path) {
        std::shared_ptr<IQXHttpClient> client;
        std::vector<std::uint8_t> body;
        if (CreateHttpClient(client) != QXResult::Ok || !client->Get(server.WideUrl(path)) ||
            !client->ReadResponseBody(body))
            return "<failed>";
        return std::string(body.begin(), body.end());
    }

    // Pumps the UI thread's work until `done` holds; false after a generous
    // limit.
    bool PumpWhileWaiting(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            (void)m_callbacks->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The files below the photos folder.
    std::vector<std::string> PhotoFiles() const {
        std::vector<std::string> files;
        if (std::filesystem::exists(Photos()))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(Photos()))
                if (!entry.is_directory())
                    files.push_back(entry.path().string());
        return files;
    }

    std::shared_ptr<IQXPhotoItem> Picture(const std::shared_ptr<IQXPhotoAccount>& account,
                                          const std::wstring& id, const std::string& path) {
        auto item = std::make_shared<QXPhotoItemCache>();
        EXPECT_EQ(item->SetAccount(account), QXResult::Ok);
        EXPECT_EQ(item->SetId(id), QXResult::Ok);
        EXPECT_EQ(item->SetContentUrl(server.WideUrl(path)), QXResult::Ok);
        return item;
    }

    std::shared_ptr<QXThreadService> threads = std::make_shared<QXThreadService>();
    qxtesting::QXTestHttpServer server;
};

// Removing the account's cache while a picture is still on its way halts
// the loaders' threads first: the held download ends, and nothing is written
// into the new cache folder afterwards, not even once the server lets the
// picture go.
TEST_F(AccountCacheRemovalTest, ContentsLoadingStopsBeforeTheCacheGoes) {
    auto account = NewAccount(L"Dropbox", L"me");
    std::shared_ptr<IQXPhotoAlbumLoader> made;
    ASSERT_EQ(account->GetAlbumLoader(L"album", made), QXResult::Ok);
    auto loader = std::dynamic_pointer_cast<QXPhotoAlbumLoader>(made);
    ASSERT_TRUE(loader);
    auto handler = std::make_shared<QXRecordingHandler>();
    ASSERT_EQ(loader->SetHandler(handler), QXResult::Ok);
    QXPhotoAlbumPage page;
    auto quick = Picture(account, L"quick", "/files/Fujifilm_FinePix_E500.jpg");
    auto held = Picture(account, L"held", "/held/Olympus_C8080WZ.jpg");
    page.items = {quick, held};
    loader->TakePage(page, handler, false);
    // A later loader of the album takes over from this one: removal must
    // reach the threads the first one started as well.
    ASSERT_EQ(loader->LoadItemContents(0, 1), QXResult::Ok);
    ASSERT_EQ(account->GetAlbumLoader(L"album", made), QXResult::Ok);

    bool quickCached = false;
    ASSERT_TRUE(PumpWhileWaiting([&] {
        (void)quick->IsContentCached(quickCached); // false until the file is there
        return quickCached && Fetch("/holding") == "1";
    }));
    const auto cache = Photos() / "Dropbox" / "me";
    ASSERT_TRUE(std::filesystem::exists(cache));

    EXPECT_EQ(account->RemoveCache(), QXResult::Ok);
    EXPECT_FALSE(std::filesystem::exists(cache));
    // The album is shown again at once: asking for the pictures makes the
    // new cache's folders.
    bool heldCached = true;
    EXPECT_EQ(held->IsContentCached(heldCached), QXResult::Ok);
    EXPECT_FALSE(heldCached);
    EXPECT_TRUE(std::filesystem::exists(cache));

    EXPECT_EQ(Fetch("/release"), "released");
    EXPECT_TRUE(m_callbacks->PumpUntil([this] { return threads->GetThreadCount() == 0; }));
    EXPECT_EQ(PhotoFiles(), std::vector<std::string>{});
}

// The user's files below the user folder, but for the photos the user keeps
// there themself.
std::vector<std::string> ProgramFiles(const std::filesystem::path& user) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user)) {
        const auto relative = std::filesystem::relative(entry.path(), user).string();
        if (!entry.is_directory() && relative.rfind("Pictures/", 0) != 0)
            files.push_back(relative);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A folder account whose photos were shown in the album (thumbnails made,
// and previews from the photos' own EXIF thumbnails, in two folders) and
// then removed: no file of it is left under the user folder.
TEST_F(AccountCacheRemovalTest, ARemovedFolderAccountLeavesNoFileBehind) {
    const auto pictures = User() / "Pictures";
    const auto camera = std::filesystem::path(GLIMMERBOX_TESTDATA_DIR) / "exif" / "camera";
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(camera)) {
        const auto folder = n++ % 2 ? pictures : pictures / "trip";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    }
    ASSERT_EQ(n, 7);
    const auto before = ProgramFiles(User());
    const std::wstring id = L"1b4e28ba-2fa1-4d2e-883f-0016d3cca427";
    auto account = NewAccount(L"Folder", id);
    ASSERT_EQ(account->SetData(L"RootFolder", ToWide(pictures.string())), QXResult::Ok);
    ASSERT_EQ(account->Save(), QXResult::Ok);

    for (const wchar_t* album : {L"", L"/trip"}) {
        SCOPED_TRACE(ToUTF8(album));
        std::shared_ptr<IQXPhotoAlbumLoader> loader;
        ASSERT_EQ(account->GetAlbumLoader(album, loader), QXResult::Ok);
        auto handler = std::make_shared<QXRecordingHandler>();
        ASSERT_EQ(loader->SetHandler(handler), QXResult::Ok);
        ASSERT_EQ(loader->Load(), QXResult::Ok);
        int items = 0;
        ASSERT_TRUE(PumpWhileWaiting([&] {
            (void)loader->GetItemCount(items); // 0 until the page came
            return items > 0 && !std::dynamic_pointer_cast<QXPhotoAlbumLoader>(loader)->IsLoading();
        }));
        (void)handler->Take();
        ASSERT_EQ(loader->LoadItemThumbnails(0, static_cast<unsigned>(items), 0, 0, false), QXResult::Ok);
        ASSERT_TRUE(PumpWhileWaiting([&] {
            const auto calls = handler->Take();
            return std::find(calls.begin(), calls.end(), L"Finished") != calls.end();
        }));
    }
    const auto shown = ProgramFiles(User());
    const auto previews = std::count_if(shown.begin(), shown.end(), [](const std::string& file) {
        return file.rfind("photos/LocalPreviews/Folder/", 0) == 0;
    });
    ASSERT_GT(previews, 0) << "the album made no preview";

    ASSERT_EQ(service->RemoveAccount(L"Folder", id, true), QXResult::Ok);
    EXPECT_TRUE(m_callbacks->PumpUntil([this] { return threads->GetThreadCount() == 0; }));
    EXPECT_EQ(ProgramFiles(User()), before);
}

// A preview is made from the photo as it is: once the photo was changed, its
// old preview no longer counts and a new one is made.
TEST_F(AccountCacheRemovalTest, APreviewIsMadeAgainWhenItsPhotoChanged) {
    const auto pictures = User() / "Pictures";
    const auto camera = std::filesystem::path(GLIMMERBOX_TESTDATA_DIR) / "exif" / "camera";
    std::filesystem::create_directories(pictures);
    const auto photo = pictures / "a.jpg";
    std::filesystem::copy_file(camera / "Canon_40D.jpg", photo);
    auto account = NewAccount(L"Folder", L"f");
    ASSERT_EQ(account->SetData(L"RootFolder", ToWide(pictures.string())), QXResult::Ok);
    const auto previewOf = [&] {
        auto item = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(photo.string())));
        EXPECT_EQ(item->SetAccount(account), QXResult::Ok);
        return item;
    };
    auto first = previewOf();
    ASSERT_EQ(first->CreatePreview(), QXResult::Ok);
    bool cached = false;
    ASSERT_EQ(first->IsPreviewCached(cached), QXResult::Ok);
    ASSERT_TRUE(cached);
    const auto preview = Photos() / "LocalPreviews" / "Folder" / "f" / "a.jpg";
    const std::string old = ReadBytes(preview);
    ASSERT_FALSE(old.empty());

    // Another photo under the same name, written later.
    std::filesystem::remove(photo);
    std::filesystem::copy_file(camera / "Nikon_D70.jpg", photo);
    std::filesystem::last_write_time(photo,
                                     std::filesystem::last_write_time(preview) + std::chrono::hours(1));
    auto second = previewOf();
    ASSERT_EQ(second->IsPreviewCached(cached), QXResult::Ok);
    EXPECT_FALSE(cached);
    ASSERT_EQ(second->CreatePreview(), QXResult::Ok);
    ASSERT_EQ(second->IsPreviewCached(cached), QXResult::Ok);
    EXPECT_TRUE(cached);
    EXPECT_NE(ReadBytes(preview), old);

    // Unchanged, it is kept as it is.
    const auto made = std::filesystem::last_write_time(preview);
    ASSERT_EQ(previewOf()->CreatePreview(), QXResult::Ok);
    EXPECT_EQ(std::filesystem::last_write_time(preview), made);
}

} // namespace
