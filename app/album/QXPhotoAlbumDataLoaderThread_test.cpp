#include "app/album/QXPhotoAlbumDataLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXTestPhotoAccount.h"

#include <thread>

namespace {

// A web site's loader: pages as scripted, the caption the web sites' one
// (the matching album of the account's album list).
class QXWebCaptionLoader : public QXScriptedDataLoader {
public:
    using QXScriptedDataLoader::QXScriptedDataLoader;
    QXResult GetTitle(const std::wstring& albumId, std::shared_ptr<IQXPhotoAccount> account,
                      std::wstring& title, std::wstring& link) override {
        return GetWebSiteTitle(albumId, account, title, link);
    }
};

class QXWebAlbumTitleConcurrency : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        RegisterAlbumServices(m_threads);
        m_account->SetPhotoSite(m_site);
    }
    void TearDown() override {
        m_account->SetAlbumLoader(L"", nullptr); // the account and its loaders hold each other
        while (m_threads->RunNext()) {
        }
        QXAlbumServicesTest::TearDown();
    }

    std::shared_ptr<QXHeldThreadService> m_threads = std::make_shared<QXHeldThreadService>();
    std::shared_ptr<QXScriptedLoaderLog> m_log = std::make_shared<QXScriptedLoaderLog>();
    std::map<std::wstring, QXScriptedPage> m_pages{{L"", {3, 0}}};
    std::shared_ptr<QXTestPhotoSite> m_site = std::make_shared<QXTestPhotoSite>(
        L"site", [this]() { return std::make_shared<QXWebCaptionLoader>(m_pages, m_log, L""); });
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"site", L"me");
};

// The pages of a web album load on a worker while the UI thread reloads the
// account's album list, which the album's caption is taken from: the
// caption is asked where the list lives, and each page still brings it.
TEST_F(QXWebAlbumTitleConcurrency, PagesLoadWhileTheAlbumListReloads) {
    auto list = std::make_shared<QXPhotoAlbumLoader>(m_account, L"", nullptr);
    m_account->SetAlbumLoader(L"", list);
    ASSERT_EQ(list->Load(), QXResult::Ok);
    ASSERT_TRUE(m_threads->RunNext());
    int albums = 0;
    ASSERT_EQ(list->GetAlbumCount(albums), QXResult::Ok);
    ASSERT_EQ(albums, 3);

    constexpr int kRounds = 200;
    auto album = std::make_shared<QXPhotoAlbumLoader>(m_account, L"a1", nullptr);
    auto handler = std::make_shared<QXRecordingHandler>();
    std::vector<std::shared_ptr<QXPhotoAlbumDataLoaderThread>> pages;
    for (int i = 0; i < kRounds; ++i) {
        auto page = std::make_shared<QXPhotoAlbumDataLoaderThread>(nullptr, handler);
        ASSERT_EQ(page->Setup(album, std::make_shared<QXWebCaptionLoader>(m_pages, m_log, L""), m_account,
                              L"a1", L"", 0),
                  QXResult::Ok);
        ASSERT_EQ(page->Start(), QXResult::Ok);
        pages.push_back(page);
    }
    m_threads->held.clear(); // these run on the worker below

    std::thread worker([&pages] {
        for (const auto& page : pages) {
            std::uintptr_t result = 0;
            (void)page->Run(nullptr, result); // a page's result is what it hands over
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(list->Reset(), QXResult::Ok);
        ASSERT_EQ(list->Load(), QXResult::Ok);
        ASSERT_TRUE(m_threads->RunNext());
    }
    worker.join();

    for (const auto& page : pages)
        ASSERT_EQ(page->OnRunEnd(1), QXResult::Ok);
    int titles = 0;
    for (const std::wstring& call : handler->Take())
        if (call.starts_with(L"OnTitle")) {
            EXPECT_EQ(call, L"OnTitle(a1,https://example.invalid/a1)");
            ++titles;
        }
    EXPECT_EQ(titles, kRounds);
}

} // namespace
