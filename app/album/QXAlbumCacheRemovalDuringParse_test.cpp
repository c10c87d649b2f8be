// Removing an account's cache while a data loader thread parses a page of
// its album, against the loopback stand-ins of the services: the parse's own
// work on the cache (mixi's album detail files, Facebook's cover look-ups,
// the cache probes of Facebook and Picasa) is either done before the
// removal returns or not at all. Afterwards nothing of the account is
// written and nothing is asked of its service.
#include "app/album/QXPhotoAlbumDataLoaderFacebook.h"
#include "app/album/QXPhotoAlbumDataLoaderMixi.h"
#include "app/album/QXPhotoAlbumDataLoaderPicasa.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXPumpedMessageCallbackService.h"
#include "app/album/testing/QXWebLoaderTest.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXThreadService.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace loadertest;

// The site's own loader, whose parse takes the page in hand (a copy outside
// the cache: the parse has read it) and then goes on only once the removal
// has begun (its thread is told to stop), or after a few seconds when
// nothing tells it.
class QXParseAfterRemovalBegins : public QXPhotoAlbumDataLoaderSite {
public:
    QXParseAfterRemovalBegins(std::shared_ptr<QXPhotoAlbumDataLoaderSite> site, std::atomic<bool>& parsing,
                              fs::path copy)
        : m_site(std::move(site)), m_parsing(parsing), m_copy(std::move(copy)) {}
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override {
        return m_site->DownloadFirstPage(pagePath, albumId, account);
    }
    QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount> account,
                              const std::wstring& token) override {
        return m_site->DownloadNextPage(pagePath, account, token);
    }
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& token, bool& done) override {
        std::error_code error;
        fs::copy_file(pagePath.GetPath(), m_copy, fs::copy_options::overwrite_existing, error);
        m_parsing = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!QXAbortScope::IsAbortRequested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_site->ParsePage(LQXPath(ToWide(m_copy.string())), albumId, account, albums, items, token,
                                 done);
    }
    QXResult GetTitle(const std::wstring& albumId, std::shared_ptr<IQXPhotoAccount> account,
                      std::wstring& title, std::wstring& link) override {
        return m_site->GetTitle(albumId, account, title, link);
    }

private:
    std::shared_ptr<QXPhotoAlbumDataLoaderSite> m_site;
    std::atomic<bool>& m_parsing;
    fs::path m_copy;
};

// A token account whose site makes the held loaders.
class HeldSiteAccount : public TokenAccount {
public:
    HeldSiteAccount(const wchar_t* site, std::function<std::shared_ptr<IQXPhotoAlbumDataLoader>()> factory)
        : TokenAccount(site, L"at-1", L"rt-1"),
          m_site(std::make_shared<QXTestPhotoSite>(site, std::move(factory))) {}
    QXResult GetPhotoSite(std::shared_ptr<IQXPhotoSite>& site) override {
        site = m_site;
        return QXResult::Ok;
    }

private:
    std::shared_ptr<IQXPhotoSite> m_site;
};

std::string PicasaPhotoFeed() {
    std::string entries;
    for (int id = 1; id <= 3; ++id)
        entries += "<entry><gphoto:id>" + std::to_string(id) + "</gphoto:id><title>p" + std::to_string(id) +
                   "</title><content type='image/jpeg' src='https://lh3.test/a/" + std::to_string(id) +
                   ".jpg'/><gphoto:width>4000</gphoto:width><gphoto:height>3000</gphoto:height></entry>";
    return "<?xml version='1.0' encoding='UTF-8'?><feed xmlns='http://www.w3.org/2005/Atom' "
           "xmlns:gphoto='http://schemas.google.com/photos/2007'>" +
           entries + "</feed>";
}

class QXCacheRemovalDuringParseTest : public QXWebLoaderTest {
protected:
    void SetUp() override {
        QXWebLoaderTest::SetUp();
        // One stand-in answers for the three services.
        StartApi(L"mixiApi");
        SetPreference(L"glimmerBox.oauth.host.facebookGraph", m_host);
        SetPreference(L"glimmerBox.oauth.host.picasaWeb", m_host);
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXMessageCallbackService>(m_callbacks), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXThreadService>(m_threads), QXResult::Ok);
        ASSERT_EQ(m_threads->Initialize(), QXResult::Ok);
        m_tasksAtStart = TaskCount();
    }
    void TearDown() override {
        EXPECT_TRUE(m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; }));
        // A worker leaves the service's count once its end is handed over and
        // then ends on its own, freeing what the TLS library keeps for each
        // thread that made a connection: the test ends only once the
        // process has no more threads than when it began, or the leak check at
        // exit may find that thread's state still unfreed. A thread some
        // library started meanwhile and keeps is waited for a few seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (TaskCount() > m_tasksAtStart && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QXWebLoaderTest::TearDown();
    }
    static std::size_t TaskCount() {
        std::error_code error;
        std::size_t count = 0;
        for (fs::directory_iterator it("/proc/self/task", error), end; !error && it != end;
             it.increment(error))
            ++count;
        return count;
    }

    std::shared_ptr<QXPumpedMessageCallbackService> m_callbacks =
        std::make_shared<QXPumpedMessageCallbackService>();
    std::shared_ptr<QXThreadService> m_threads = std::make_shared<QXThreadService>();
    std::size_t m_tasksAtStart = 0;
};

TEST_F(QXCacheRemovalDuringParseTest, NothingIsWrittenOrAskedForAfterTheRemovalReturns) {
    const std::string self = "/2/photo/albums/account/@self";
    Route feed("GET", "/data/feed/api/user/account/albumid/5001", Write("feed.xml", PicasaPhotoFeed()));
    feed.type = "application/atom+xml";
    struct Case {
        const wchar_t* site;
        std::wstring albumId;
        std::function<std::shared_ptr<QXPhotoAlbumDataLoaderSite>()> make;
        std::vector<Route> routes;
    };
    const Case cases[] = {
        // The album list: the detail file of every album is fetched as it
        // is parsed.
        {L"Mixi",
         L"",
         [] { return std::make_shared<QXPhotoAlbumDataLoaderMixi>(); },
         {Route("GET", self, Fixture("mixi/albums.json").string(), 200, "at-1"),
          Route("GET", self + "/@default", Fixture("mixi/detail-default.json").string(), 200, "at-1"),
          Route("GET", self + "/a.b", Fixture("mixi/detail-ab.json").string(), 200, "at-1"),
          Route("GET", self + "/a.c", Fixture("mixi/detail-ac.json").string(), 200, "at-1")}},
        // The album list: each album's cover is probed in the cache and
        // looked up when it is not there.
        {L"Facebook",
         L"",
         [] { return std::make_shared<QXPhotoAlbumDataLoaderFacebook>(); },
         {Route("GET", "/v2.4/account/albums", Fixture("facebook/albums.json").string(), 200, "", "at-1"),
          Route("GET", "/v2.4/C1", Fixture("facebook/cover-c1.json").string(), 200, "", "at-1"),
          Route("GET", "/v2.4/CBAD", Fixture("facebook/cover-bad.json").string(), 200, "", "at-1")}},
        // A photo feed: each photo's thumbnail and picture are probed.
        {L"Picasa", L"5001", [] { return std::make_shared<QXPhotoAlbumDataLoaderPicasa>(); }, {feed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUTF8(c.site));
        SetRoutes(c.routes);
        std::atomic<bool> parsing{false};
        auto account = std::make_shared<HeldSiteAccount>(c.site, [&] {
            return std::make_shared<QXParseAfterRemovalBegins>(c.make(), parsing, folder.Path() / "page.dat");
        });
        auto loader = std::make_shared<QXPhotoAlbumLoader>(account, c.albumId, nullptr);
        auto handler = std::make_shared<QXRecordingHandler>();
        ASSERT_EQ(loader->SetHandler(handler), QXResult::Ok);
        ASSERT_EQ(loader->Load(), QXResult::Ok);
        // The parse needs nothing of the UI thread: wait for it to begin.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!parsing && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(parsing) << "the page was fetched";
        const std::size_t fetched = Requests().size();
        EXPECT_EQ(fetched, 1u) << "the page itself";

        // The account's cache removal: its loaders stop, then its folder goes.
        loader->Stop();
        const fs::path cache = CacheFolder(c.site);
        fs::remove_all(cache);

        ASSERT_TRUE(m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; }));
        EXPECT_FALSE(fs::exists(cache)) << "nothing written after the removal";
        EXPECT_EQ(Requests().size(), fetched) << "nothing asked for after the removal";
        // A stopped loader starts nothing more either.
        EXPECT_EQ(loader->LoadNext(), QXResult::False);
        EXPECT_EQ(loader->Load(), QXResult::NotAvailable);
        EXPECT_FALSE(fs::exists(cache));
    }
}

} // namespace
