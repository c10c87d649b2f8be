/*
 * Exercises the caption and the plain download shared by web site loaders, through a struct that
 * makes the protected static functions public. The caption test fills an album list from scripted
 * pages, then varies the account's list loader and site around it. The download test fetches from
 * a test HTTP server that serves a folder of its own. Loading goes through a held thread service,
 * so a page runs only when the test calls RunNext.
 */
#include "app/album/QXPhotoAlbumDataLoaderSite.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <filesystem>
#include <fstream>

namespace {

// The shared operations of the site loaders, reached from a loader class.
struct SiteOperations : QXPhotoAlbumDataLoaderSite {
    using QXPhotoAlbumDataLoaderSite::DownloadPlainNextPage;
    using QXPhotoAlbumDataLoaderSite::GetWebSiteTitle;
};

class QXDataLoaderSiteTest : public QXAlbumServicesTest {
protected:
    void SetUp() override { RegisterAlbumServices(m_threads); }
    void TearDown() override {
        // Runs what is still queued while the album services are registered; the base class ends
        // its part only afterwards.
        while (m_threads->RunNext()) {
        }
        QXAlbumServicesTest::TearDown();
    }
    std::shared_ptr<QXHeldThreadService> m_threads = std::make_shared<QXHeldThreadService>();
};

TEST_F(QXDataLoaderSiteTest, TheCaptionOfTheWebSites) {
    auto account = std::make_shared<QXTestPhotoAccount>(L"site", L"Jane");
    auto log = std::make_shared<QXScriptedLoaderLog>();
    std::map<std::wstring, QXScriptedPage> pages{{L"", {3, 0}}};
    // The lambda refers to locals of this test, so the site can make loaders only while the test
    // body runs.
    account->SetPhotoSite(std::make_shared<QXTestPhotoSite>(
        L"Dropbox", [&] { return std::make_shared<QXScriptedDataLoader>(pages, log, L""); }));
    auto list = std::make_shared<QXPhotoAlbumLoader>(account, L"", nullptr);
    ASSERT_EQ(list->Load(), QXResult::Ok);
    // Load only queues the page. Without this run the list would hold no albums, and the a1 case
    // would keep its old texts.
    ASSERT_TRUE(m_threads->RunNext());

    struct Case {
        const char* name;
        std::wstring albumId;
        bool listLoader, site;
        QXResult result;
        std::wstring title, link;
    };
    const Case cases[] = {
        {"the album list", L"", true, true, QXResult::Ok, L"Dropbox - Jane", L""},
        {"an album of the list", L"a1", true, true, QXResult::Ok, L"a1", L"https://example.invalid/a1"},
        {"an album the list does not hold", L"x", true, true, QXResult::Ok, L"old", L"old"},
        {"no list loader", L"a1", false, true, QXResult::Ok, L"old", L"old"},
        {"the album list of an account without a site", L"", true, false, QXResult::False, L"old", L"old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account->SetAlbumLoader(L"", c.listLoader ? list : nullptr);
        // The site is not given back, so the case without one has to stay last.
        if (!c.site)
            account->SetPhotoSite(nullptr);
        // The filled-in texts tell an untouched output from a cleared one: the album list empties
        // the link, while an unknown album leaves "old" in both.
        std::wstring title = L"old", link = L"old";
        EXPECT_EQ(SiteOperations::GetWebSiteTitle(c.albumId, account, title, link), c.result);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(link, c.link);
    }
    std::wstring title, link;
    EXPECT_EQ(SiteOperations::GetWebSiteTitle(L"", nullptr, title, link), QXResult::NullArgument);
    // The account keeps its loaders and their albums keep the account, as
    // with real accounts until they release their loaders.
    account->SetAlbumLoader(L"", nullptr);
}

TEST_F(QXDataLoaderSiteTest, ThePlainNextPageIsSavedAsItCame) {
    const std::string served = m_folder.Root() + "/served";
    std::filesystem::create_directories(served);
    std::ofstream(served + "/page2.json", std::ios::binary) << "{\"data\": [1, 2], \"next\": null}\n";
    qxtesting::QXTestHttpServer server;
    ASSERT_TRUE(server.Start(nullptr, served));
    LQXPath page(ToWide(m_folder.Root() + "/photos_00001.dat"));

    // Has to run before the factory is registered below: Failed stands for no client, False for a
    // download that did not succeed.
    EXPECT_EQ(SiteOperations::DownloadPlainNextPage(page, server.WideUrl("/files/page2.json")),
              QXResult::Failed)
        << "no HTTP client factory yet";
    ASSERT_EQ(GetServiceManager().RegisterService<IQXHttpClientFactoryService>(
                  std::make_shared<QXWinMFCHttpClientFactoryService>()),
              QXResult::Ok);
    EXPECT_EQ(SiteOperations::DownloadPlainNextPage(page, server.WideUrl("/files/page2.json")), QXResult::Ok);
    std::ifstream in(page.GetPath(), std::ios::binary);
    // Both streams are binary, so the closing newline is compared as it was served.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"data\": [1, 2], \"next\": null}\n");
    LQXPath missing(ToWide(m_folder.Root() + "/photos_00002.dat"));
    EXPECT_EQ(SiteOperations::DownloadPlainNextPage(missing, server.WideUrl("/files/none.json")),
              QXResult::False);
    // A failed download must leave no page file behind, not even an empty one.
    EXPECT_FALSE(missing.Exists());
}

} // namespace
