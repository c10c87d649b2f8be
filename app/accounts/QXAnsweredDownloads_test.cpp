// Every road that downloads an address a service answered (the list in
// QXPhotoAddressPolicy.h) against a loopback server bound to every
// interface: for an account of a public service nothing arrives there,
// neither directly, nor on this machine's own address, nor through a
// redirect that a public-looking address answers through a proxy (the test
// server stands in for it on 127.0.0.1 and answers for any host).
#include "app/accounts/testing/QXAccountTestEnvironment.h"

#include "app/album/QXPhotoAddressPolicy.h"
#include "app/album/QXPhotoAlbumCache.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXNetworkTesting.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <string>
#include <vector>

namespace {

using accounttesting::ReadBytes;
using qxtesting::ProxyVariables;

const char* Name(QXAnsweredDownload download) {
    switch (download) {
    case QXAnsweredDownload::Photo:
        return "photo";
    case QXAnsweredDownload::Thumbnail:
        return "thumbnail";
    case QXAnsweredDownload::Cover:
        return "cover";
    case QXAnsweredDownload::AccountPicture:
        return "account picture";
    }
    return "?";
}

// The first of this machine's public-looking addresses as a URL host; an
// address of a local network (refused by its range) when it has none.
std::string OwnPublicLookingHost() {
    const std::vector<std::string> own = qxtesting::OwnPublicLookingAddresses(true);
    return own.empty() ? "10.0.0.1" : own.front();
}

class AnsweredDownloadTest : public QXAccountsTest {
protected:
    void SetUp() override {
        QXAccountsTest::SetUp();
        std::filesystem::create_directories(Served());
        ASSERT_TRUE(albumtesting::WritePicture(Served() / "picture.png", 40, 30));
        m_server.SetBindAddress("::");
        ASSERT_TRUE(m_server.Start(nullptr, Served().string()));
        m_account = NewAccount<QXPhotoAccount>(L"Flickr", L"u1");
    }

    std::filesystem::path Served() const { return User() / "served"; }
    std::string Port() const { return std::to_string(m_server.Port()); }

    // Downloads `url` by the road for the account as a fresh object (the
    // account's own picture: pending, then saved); true when the picture
    // arrived where that road keeps it.
    bool Download(QXAnsweredDownload download, const std::wstring& url) {
        const std::wstring id = L"p" + std::to_wstring(++m_objects);
        LQXPath path;
        switch (download) {
        case QXAnsweredDownload::Photo: {
            auto item = Made<QXPhotoItemCache>(id);
            EXPECT_EQ(item->SetContentUrl(url), QXResult::Ok);
            return item->DownloadContent() == QXResult::Ok && item->GetContentPath(path) == QXResult::Ok &&
                   path.Exists();
        }
        case QXAnsweredDownload::Thumbnail: {
            auto item = Made<QXPhotoItemCache>(id);
            EXPECT_EQ(item->SetThumbnailUrl(url), QXResult::Ok);
            return item->DownloadThumbnail() == QXResult::Ok &&
                   item->GetThumbnailPath(path) == QXResult::Ok && path.Exists();
        }
        case QXAnsweredDownload::Cover: {
            auto album = Made<QXPhotoAlbumCache>(id);
            EXPECT_EQ(album->SetThumbnailUrl(url), QXResult::Ok);
            return album->DownloadThumbnail() == QXResult::Ok &&
                   album->GetThumbnailPath(path) == QXResult::Ok && path.Exists();
        }
        case QXAnsweredDownload::AccountPicture: {
            const auto picture = Accounts() / "Flickr" / "u1" / "account_thumbnail";
            std::filesystem::remove(picture);
            m_account->SetThumbnailURL(url);
            EXPECT_EQ(m_account->Save(), QXResult::Ok);
            const bool saved = ReadBytes(picture) == ReadBytes(Served() / "picture.png");
            EXPECT_EQ(m_account->GetThumbnailURL().empty(), saved) << "a failed download stays pending";
            return saved;
        }
        }
        return false;
    }

    template <class T> std::shared_ptr<T> Made(const std::wstring& id) {
        auto object = std::make_shared<T>();
        EXPECT_EQ(object->SetAccount(m_account), QXResult::Ok);
        EXPECT_EQ(object->SetAlbumId(L"album"), QXResult::Ok);
        EXPECT_EQ(object->SetId(id), QXResult::Ok);
        return object;
    }

    // How many requests the server had before this question, asked directly.
    int ServedCount() {
        ProxyVariables direct(ProxyVariables::Direct());
        std::shared_ptr<IQXHttpClient> client;
        std::vector<std::uint8_t> body;
        if (CreateHttpClient(client) != QXResult::Ok || !client->Get(m_server.WideUrl("/count")) ||
            !client->ReadResponseBody(body))
            return -1;
        return std::stoi(std::string(body.begin(), body.end()));
    }

    qxtesting::QXTestHttpServer m_server;
    std::shared_ptr<QXPhotoAccount> m_account;
    int m_objects = 0;
};

TEST_F(AnsweredDownloadTest, EveryRoadKeepsAPublicServicesAnswersOffThisMachine) {
    const std::string loopback = "127.0.0.1:" + Port();
    const std::string own = OwnPublicLookingHost();
    const struct {
        std::string what;
        std::string url;
        std::string proxy; // the proxy's host and port; none: direct
        bool fetched;
        int arrived; // requests the server saw, as itself or as the proxy
    } cases[] = {
        {"loopback", "http://" + loopback + "/files/picture.png", "", false, 0},
        {"loopback by name", "http://localhost:" + Port() + "/files/picture.png", "", false, 0},
        {"this machine's own address", "http://" + own + ":" + Port() + "/files/picture.png", "", false, 0},
        {"a public-looking address through the proxy", "http://93.184.216.34/files/picture.png", loopback,
         true, 1},
        {"loopback through the proxy", "http://" + loopback + "/files/picture.png", loopback, false, 0},
        {"a 302 from a public-looking address to loopback",
         "http://93.184.216.34/redirect?code=302&to=http://" + loopback + "/files/picture.png", loopback,
         false, 1},
        {"a 302 from a public-looking address to this machine's own address",
         "http://93.184.216.34/redirect?code=302&to=http://" + own + "/files/picture.png", loopback, false,
         1},
    };
    for (QXAnsweredDownload download : kQXAnsweredDownloads) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(download)) + ": " + c.what);
            const int before = ServedCount();
            ASSERT_GE(before, 0);
            bool fetched = false;
            {
                ProxyVariables proxy(c.proxy.empty() ? ProxyVariables::Direct()
                                                     : ProxyVariables::Through(c.proxy));
                fetched = Download(download, ToWide(c.url));
            }
            EXPECT_EQ(fetched, c.fetched);
            EXPECT_EQ(ServedCount(), before + c.arrived + 1) << "the count itself and the requests seen";
        }
    }
}

// The same roads for an account whose service is run on this machine: its
// pictures may come from here, so each road does reach the server.
TEST_F(AnsweredDownloadTest, EveryRoadFetchesFromHereForAServiceThatIsHereToo) {
    ASSERT_EQ(SetPreferenceString(L"glimmerBox.oauth.host.flickrApi", L"127.0.0.1"), QXResult::Ok);
    for (QXAnsweredDownload download : kQXAnsweredDownloads) {
        SCOPED_TRACE(Name(download));
        const int before = ServedCount();
        ProxyVariables direct(ProxyVariables::Direct());
        EXPECT_TRUE(Download(download, m_server.WideUrl("/files/picture.png")));
        EXPECT_EQ(ServedCount(), before + 2);
    }
}

} // namespace
