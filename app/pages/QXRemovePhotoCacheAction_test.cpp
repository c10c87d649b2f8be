// "Remove cache" and "Remove all caches" refresh profiles over the network:
// against a service that never answers they end within one overall bound,
// and the window goes on painting meanwhile.
#include "app/accounts/QXCacheRemovalThread.h"
#include "app/accounts/QXPhotoService.h"
#include "app/pages/QXAccountActions.h"
#include "app/pages/testing/PageTesting.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXOAuthServices.h"
#include "app/photosite/QXOAuthSettings.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "platform/testing/UiHeartbeat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A loopback port that takes connections and never answers on them.
class SilentHost {
public:
    // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
    // back. The socket listens and nothing accepts during a test, yet the kernel completes the
    // handshakes for up to the backlog of 64, so a client connects, sends its request and waits.
    // If a step fails, m_port stays 0, which the test checks before using it.
    SilentHost() {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && fcntl(m_socket, F_SETFL, O_NONBLOCK) == 0 &&
            bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_socket, 64) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentHost() {
        if (m_socket >= 0)
            close(m_socket);
    }
    // The object owns the descriptor; a copy would close the same number a second time.
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;
    int Port() const { return m_port; }
    // How many connections came (and were never answered); closes them.
    int TakeWaitingConnections() {
        int count = 0;
        // The listening socket is non-blocking, so accept4 fails once the queue is empty and the
        // loop ends; on a blocking socket it would hang there. The flags passed here apply only to
        // the accepted sockets.
        for (int fd; (fd = accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0; ++count)
            close(fd);
        return count;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

using Heartbeat = platform::testing::UiHeartbeat;

class RemovePhotoCacheActionTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        // The thread service comes first, and TearDown later waits on its thread count.
        ASSERT_EQ(GetServiceManager().RegisterService<IQXThreadService>(threads), QXResult::Ok);
        ASSERT_EQ(threads->Initialize(), QXResult::Ok);
        // The sign-in services the profile reads and token renewals use.
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXOAuth10Service>(std::make_shared<QXOAuth10Service>()),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXOAuth20Service>(std::make_shared<QXOAuth20Service>()),
                  QXResult::Ok);
        ASSERT_EQ(RegisterOAuthSites(), QXResult::Ok);
        std::shared_ptr<IQXPreferenceService> preferences;
        ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
        oauthtest::WriteProviderCredentials([&](const std::wstring& key, const std::wstring& value) {
            EXPECT_EQ(preferences->SetString(key.c_str(), value.c_str()), QXResult::Ok);
        });
        // Started last, once the sign-in services, the sites and the provider credentials are in
        // place.
        photos = StartPhotoService();
    }
    void TearDown() override {
        // The worker threads have to finish before the base fixture takes down what they may still
        // use.
        RunUntil([this] { return threads->GetThreadCount() == 0; });
        PageFixture::TearDown();
    }

    // Points every service host at `port` of the loopback.
    static void PointServicesAt(int port) {
        std::shared_ptr<IQXPreferenceService> preferences;
        ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
        const std::wstring host = L"127.0.0.1:" + std::to_wstring(port);
        for (const wchar_t* role :
             {L"500pxApi", L"dropboxApi", L"facebookGraph", L"flickrApi", L"mixiApi", L"oneDriveApi",
              L"googleApis", L"tumblrApi", L"picasaWeb", L"facebookWeb", L"microsoftLogin", L"googleAccounts",
              L"mixiSecure", L"tumblrWeb", L"flickrWeb", L"500pxWeb", L"dropboxWeb", L"mixiWeb"})
            ASSERT_EQ(preferences->SetString((std::wstring(L"glimmerBox.oauth.host.") + role).c_str(),
                                             host.c_str()),
                      QXResult::Ok);
    }

    // A signed-in account of the site with a photo in its cache; the cache
    // folder.
    std::filesystem::path AddAccount(const std::wstring& siteName) {
        // The checks here are EXPECT because ASSERT returns without a value, which a function
        // returning a path does not allow.
        std::shared_ptr<IQXPhotoSite> site;
        std::shared_ptr<IQXPhotoAccount> account;
        EXPECT_EQ(photos->FindSite(siteName, site), QXResult::Ok);
        EXPECT_EQ(site->CreateAccount(account), QXResult::Ok);
        EXPECT_EQ(account->SetPhotoSiteUniqueName(siteName), QXResult::Ok);
        EXPECT_EQ(account->SetUniqueName(L"me"), QXResult::Ok);
        // One set of tokens serves every site: OAuth 1.0 signs with a token secret, OAuth 2.0
        // renews with a refresh token.
        EXPECT_EQ(account->SetCData(L"AccessToken", L"at"), QXResult::Ok);
        EXPECT_EQ(account->SetCData(L"AccessTokenSecret", L"ats"), QXResult::Ok);
        EXPECT_EQ(account->SetCData(L"RefreshToken", L"rt"), QXResult::Ok);
        EXPECT_EQ(photos->AddAccount(account), QXResult::Ok);
        // For Facebook the photo is photos/Facebook/me/Thumbnail/00/p.jpg below the user folder.
        // The account's level is returned, so the test waits for the whole folder to go and not
        // just the photo.
        const auto cache = user.Path() / "photos" / ToUTF8(siteName) / "me";
        std::filesystem::create_directories(cache / "Thumbnail" / "00");
        std::ofstream(cache / "Thumbnail" / "00" / "p.jpg") << "jpeg";
        return cache;
    }

    std::shared_ptr<QXThreadService> threads = std::make_shared<QXThreadService>();
    std::shared_ptr<QXPhotoService> photos;
};

TEST_F(RemovePhotoCacheActionTest, AgainstAHostThatNeverAnswersTheActionIsBoundedAndTheWindowPaints) {
    SilentHost silent;
    ASSERT_NE(silent.Port(), 0);
    PointServicesAt(silent.Port());
    // Checked with ASSERT before any request, so the test stops here if the redirection did not
    // take effect.
    ASSERT_EQ(GetOAuthHost(L"facebookGraph"), L"127.0.0.1:" + std::to_wstring(silent.Port()));
    // The action takes either "All" or a site and an account name joined by "|". The sites list
    // names the accounts made for the case, whose caches must all go.
    const struct {
        const char* name;
        std::wstring arguments;
        std::vector<std::wstring> sites;
    } cases[] = {
        {"every account",
         L"All",
         {L"Picasa", L"Facebook", L"Flickr", L"Tumblr", L"500px", L"Mixi", L"OneDrive", L"Dropbox"}},
        {"one account", L"Facebook|me", {L"Facebook"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::filesystem::path> caches;
        for (const auto& site : c.sites)
            caches.push_back(AddAccount(site));
        // Started after the accounts are made, so that their setup does not count as a pause of
        // the UI thread.
        Heartbeat heartbeat;
        QXActionRemovePhotoCache action;
        const auto start = Clock::now();
        ASSERT_EQ(action.Execute(c.arguments), QXResult::Ok);
        // The time of the Execute call alone; took below runs on until the last cache folder is
        // gone.
        const auto held = Clock::now() - start;
        const auto gone = [&] {
            for (const auto& cache : caches)
                if (std::filesystem::exists(cache))
                    return false;
            return true;
        };
        // The 120 seconds only keep the test from hanging; the bound itself is judged by took.
        EXPECT_TRUE(RunUntil(gone, std::chrono::seconds(120)));
        const auto took = Clock::now() - start;
        // Generous margins for a loaded machine: the bound ends the requests,
        // not their own timeouts, and the UI thread is never held for long.
        EXPECT_LT(took, kQXCacheRemovalBudget + std::chrono::seconds(15));
        EXPECT_LT(held, std::chrono::seconds(2));
        EXPECT_LT(heartbeat.Longest(), std::chrono::seconds(2));
        // The profile requests did reach the host.
        EXPECT_GT(silent.TakeWaitingConnections(), 0);
        // The next case starts only when this one's threads are done, so that a late request is
        // not counted there.
        EXPECT_TRUE(RunUntil([this] { return threads->GetThreadCount() == 0; }));
    }
}

} // namespace
