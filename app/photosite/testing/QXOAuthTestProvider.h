#pragma once

// For the sign-in tests: the loopback provider (oauth_fake_provider.py over
// HTTPS with a test certificate) and the plain-HTTP redirect host, both
// writing every request they get to one log; and a registry with real
// preferences pointing the sign-in hosts at them.

#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace oauthtest {

// One request as the provider logged it.
struct LoggedRequest {
    std::string server; // "tls" or "plain"
    std::string method;
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// The interpreter with python3-oauthlib (the system's).
std::string SystemPython();

class QXOAuthTestProvider {
public:
    // Both servers; false when one did not come up.
    bool Start(const std::filesystem::path& folder);
    // "127.0.0.1:<port>" of the provider and of the redirect host.
    std::wstring Host() const;
    std::wstring RedirectHost() const;
    const qxtesting::TestCertificate& Certificate() const { return m_certificate; }
    std::vector<LoggedRequest> Requests() const;
    // GET of a path of the provider with curl's own client (not the program's).
    bool Control(const std::string& pathAndQuery);

private:
    qxtesting::TestCertificate m_certificate;
    qxtesting::QXTestHttpServer m_provider;
    qxtesting::QXTestHttpServer m_redirect;
    std::filesystem::path m_log;
};

// The registry of the sign-in tests: directory, application, event and
// real preference services over the source tree's resources, an HTTP client
// factory trusting the provider's certificate, the two OAuth services with
// the eight descriptors, and every sign-in host set to the provider (the
// redirect host to the plain server). Credentials as the provider expects.
class OAuthEnvironment : public QXPreferenceTestEnvironment {
protected:
    void SetUp() override;
    void TearDown() override;
    void SetPreference(const std::wstring& key, const std::wstring& value);
    // Starts the provider and points the hosts at it; fails the test if not.
    void StartProvider();

    QXOAuthTestProvider provider;
    std::shared_ptr<IQXOAuth10Service> oauth10;
    std::shared_ptr<IQXOAuth20Service> oauth20;
    std::shared_ptr<IQXPreferenceService> preferences;
};

// A site that only has a name.
class FakeSite : public IQXPhotoSite {
public:
    explicit FakeSite(std::wstring name) : m_name(std::move(name)) {}
    QXResult GetUniqueName(std::wstring& name) override;
    QXResult GetDisplayName(std::wstring& name) override { return GetUniqueName(name); }
    QXResult GetCategory(std::int32_t& category) override;
    QXResult CreateAccount(std::shared_ptr<IQXPhotoAccount>&) override { return QXResult::Failed; }
    QXResult StartAddAccount(std::shared_ptr<IQXBrowser>) override { return QXResult::NotImplemented; }
    QXResult UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount>) override {
        return QXResult::NotImplemented;
    }
    QXResult AllowsMultipleAccounts(bool& allows) override;
    QXResult CanChangeAutoFilterOrder(bool& can) override;
    QXResult CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) override;
    QXResult CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>&) override {
        return QXResult::Failed;
    }

private:
    std::wstring m_name;
};

// A linked account that only holds tokens, refreshing through the OAuth 2.0
// service as the real accounts do (a new refresh token replaces the old).
// An empty site name stands for an account whose site is gone.
class FakeTokenAccount : public IQXPhotoAccount {
public:
    FakeTokenAccount(std::wstring site, std::wstring accessToken, std::wstring secretOrRefresh)
        : site(std::move(site)), accessToken(std::move(accessToken)), secret(secretOrRefresh),
          refreshToken(std::move(secretOrRefresh)) {}
    QXResult GetUniqueName(std::wstring& name) override { return Text(L"account", name); }
    QXResult SetUniqueName(const std::wstring&) override { return QXResult::Ok; }
    QXResult GetDisplayName(std::wstring& name) override { return Text(L"account", name); }
    QXResult SetDisplayName(const std::wstring&) override { return QXResult::Ok; }
    QXResult GetLinkURL(std::wstring& url) override { return Text(L"", url); }
    QXResult SetLinkURL(const std::wstring&) override { return QXResult::Ok; }
    QXResult GetData(const std::wstring&, std::wstring&) override { return QXResult::NotFound; }
    QXResult SetData(const std::wstring&, const std::wstring&) override { return QXResult::Ok; }
    QXResult GetCData(const std::wstring&, std::wstring&) override { return QXResult::NotFound; }
    QXResult SetCData(const std::wstring&, const std::wstring&) override { return QXResult::Ok; }
    QXResult GetPhotoSite(std::shared_ptr<IQXPhotoSite>& out) override;
    QXResult SetPhotoSiteUniqueName(const std::wstring& name) override;
    QXResult AppendRelativeFolder(LQXPath&) override { return QXResult::False; }
    QXResult GetThumbnailPath(LQXPath&) override { return QXResult::False; }
    QXResult Save() override { return QXResult::Ok; }
    QXResult RemoveCache() override { return QXResult::False; }
    QXResult RemoveFiles(bool) override { return QXResult::Ok; }
    QXResult GetAlbumLoader(const std::wstring&, std::shared_ptr<IQXPhotoAlbumLoader>&) override {
        return QXResult::False;
    }
    QXResult ReleaseAlbumLoaders() override { return QXResult::Ok; }
    QXResult GetOthersAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>&) override {
        return QXResult::Ok;
    }
    QXResult GetAccessToken(std::wstring& token) override;
    QXResult GetAccessTokenSecret(std::wstring& out) override;
    QXResult GetRefreshToken(std::wstring& out) override;
    QXResult RefreshAccessToken(bool& signInRequired) override;

    std::mutex mutex;
    std::wstring site;
    std::wstring accessToken;
    std::wstring secret;
    std::wstring refreshToken;
    int refreshes = 0;

private:
    static QXResult Text(const wchar_t* value, std::wstring& out) {
        out = value;
        return QXResult::Ok;
    }
};

} // namespace oauthtest
