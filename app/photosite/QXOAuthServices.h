#pragma once

#include "app/photosite/IQXOAuthServices.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class QXCommonApplicationActivity;

// Keeps the OAuth 1.0a descriptors and runs their sign-ins. The request
// token of a sign-in is fetched on a worker of the thread service (stopped
// with the thread service at exit); the worker holds no page and no token
// handler: the sign-in waits here, on the UI thread, until the worker's end
// is handed back.
class QXOAuth10Service : public IQXOAuth10Service, public std::enable_shared_from_this<QXOAuth10Service> {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;
    QXResult RegisterSite(std::shared_ptr<IQXOAuth10Site> site) override;
    QXResult FindSite(const std::wstring& siteName, std::shared_ptr<IQXOAuth10Site>& site) override;
    QXResult StartAuthorization(const std::wstring& siteName, std::shared_ptr<IQXBrowser> browser,
                                std::shared_ptr<IQXGetOAuth10TokeHandler> handler) override;
    QXResult ComputeSignature(const std::wstring& consumerSecret, const std::wstring& tokenSecret,
                              const std::wstring& url, const std::wstring& parameters, bool usePost,
                              std::wstring& signature) override;

    // UI thread: the worker of sign-in `id` ended with the request token's
    // `result`; Ok sends the browser to the authorise page (after the
    // sign-out page where there is one), anything else has the browser
    // report the request-token address (ReportNavigateError): Unreachable
    // when no answer came (Failed), Other for a refusal.
    void OnRequestToken(std::uint64_t id, QXResult result, const std::wstring& token,
                        const std::wstring& secret);
    // Sign-ins waiting for their request token.
    std::size_t PendingCount() const;

private:
    struct Pending {
        std::shared_ptr<IQXOAuth10Site> site;
        std::weak_ptr<IQXBrowser> browser;
        std::shared_ptr<IQXGetOAuth10TokeHandler> handler;
    };
    mutable std::mutex m_mutex; // the site map is read by loader threads
    std::map<std::wstring, std::shared_ptr<IQXOAuth10Site>> m_sites;
    std::map<std::uint64_t, Pending> m_pending; // UI thread only
    std::uint64_t m_nextId = 1;
};

// Keeps the OAuth 2.0 descriptors, starts their sign-ins and refreshes
// tokens.
class QXOAuth20Service : public IQXOAuth20Service {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;
    QXResult RegisterSite(std::shared_ptr<IQXOAuth20Site> site) override;
    QXResult FindSite(const std::wstring& siteName, std::shared_ptr<IQXOAuth20Site>& site) override;
    QXResult StartAuthorization(const std::wstring& siteName, std::shared_ptr<IQXBrowser> browser,
                                std::shared_ptr<IQXGetOAuth20TokeHandler> handler) override;
    QXResult RefreshAccessToken(const std::wstring& siteName, std::wstring& refreshToken,
                                std::wstring& accessToken, bool& needsSignIn) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::wstring, std::shared_ptr<IQXOAuth20Site>> m_sites;
};

// Hands the two OAuth services to the common activity, which registers them
// in their places in its create step.
void InstallOAuthServices(QXCommonApplicationActivity& activity);

// Registers the eight descriptors: Flickr, Tumblr, 500px with the OAuth
// 1.0a service, then Picasa, Facebook, mixi, OneDrive, Dropbox with the
// OAuth 2.0 service. Ok, or the first failure.
QXResult RegisterOAuthSites();
