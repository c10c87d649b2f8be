#include "app/accounts/testing/QXAccountTestEnvironment.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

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

} // namespace
