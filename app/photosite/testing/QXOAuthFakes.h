/*
 * Gives sign-in tests in-memory objects to put around the code under test. FakeTokenAccount makes
 * a FakeSite from its stored name on request, while its refresh goes to whichever OAuth 2.0
 * service is registered at that moment. The handler and the browser append what they are told to
 * public vectors that a test reads afterwards. HeldMessages queues posted functions until
 * DispatchPendingMessages runs them on the calling thread. The account's stored values and the
 * message queue are guarded by a mutex inside their methods; the handler and the browser have
 * none, so they need one thread at a time.
 */
#pragma once

// Stand-ins for the sign-in tests and benchmarks: a photo site that only has
// a name, a linked account that only holds tokens, a token handler that
// writes its reports down, a browser that writes down what it is asked to do
// and message callbacks that hold their work until the test runs it. The
// account refreshes through the OAuth 2.0 service as the real accounts do
// (a new refresh token replaces the old one); an empty site name stands for
// an account whose site is gone.

#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/view/IQXBrowser.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace oauthtest {

// Answers what can be told from a name alone; calls that would need a real site return Failed or
// NotImplemented. The name does not change after construction, so no lock is needed.
class FakeSite : public IQXPhotoSite {
public:
    explicit FakeSite(std::wstring name) : m_name(std::move(name)) {}
    QXResult GetUniqueName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    QXResult GetDisplayName(std::wstring& name) override { return GetUniqueName(name); }
    QXResult GetCategory(std::int32_t& category) override {
        category = static_cast<std::int32_t>(PhotoSiteCategory::Sns);
        return QXResult::Ok;
    }
    QXResult CreateAccount(std::shared_ptr<IQXPhotoAccount>&) override { return QXResult::Failed; }
    QXResult StartAddAccount(std::shared_ptr<IQXBrowser>) override { return QXResult::NotImplemented; }
    QXResult UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount>) override {
        return QXResult::NotImplemented;
    }
    QXResult AllowsMultipleAccounts(bool& allows) override {
        allows = true;
        return QXResult::Ok;
    }
    QXResult CanChangeAutoFilterOrder(bool& can) override {
        can = false;
        return QXResult::Ok;
    }
    // Ok with an empty pointer: the call itself succeeds, but there is no such site to give.
    QXResult CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) override {
        site.reset();
        return QXResult::Ok;
    }
    QXResult CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>&) override {
        return QXResult::Failed;
    }

private:
    std::wstring m_name;
};

// The fields are public so that a test can preset and inspect them. The methods lock the mutex
// before they touch a field, but direct access does not, so a test must lock it too or wait until
// no other thread uses the account.
class FakeTokenAccount : public IQXPhotoAccount {
public:
    // One argument fills both the OAuth 1.0a secret and the OAuth 2.0 refresh token. Members are
    // initialised in the order of their declaration, secret before refreshToken, so the copy is
    // made before the move empties the argument; swapping the two fields would break this.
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
    // Builds a new FakeSite on each call, so pointers from two calls differ even when the names
    // match, and a later rename does not reach a site already handed out. An empty name gives
    // False and leaves `out` as it was.
    QXResult GetPhotoSite(std::shared_ptr<IQXPhotoSite>& out) override {
        std::lock_guard lock(mutex);
        if (site.empty())
            return QXResult::False;
        out = std::make_shared<FakeSite>(site);
        return QXResult::Ok;
    }
    QXResult SetPhotoSiteUniqueName(const std::wstring& name) override {
        std::lock_guard lock(mutex);
        site = name;
        return QXResult::Ok;
    }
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
    QXResult GetAccessToken(std::wstring& token) override { return Stored(accessToken, token); }
    QXResult GetAccessTokenSecret(std::wstring& out) override { return Stored(secret, out); }
    QXResult GetRefreshToken(std::wstring& out) override { return Stored(refreshToken, out); }
    // Looks up the service before locking, and returns NotAvailable without counting when there is
    // none. Otherwise it counts the attempt and passes its own token fields to the service.
    QXResult RefreshAccessToken(bool& signInRequired) override {
        std::shared_ptr<IQXOAuth20Service> service;
        if (GetOAuth20Service(service) != QXResult::Ok)
            return QXResult::NotAvailable;
        // Held across the service call, so getters on other threads wait for the refresh to end
        // and cannot read a half-replaced pair of tokens. The mutex is not recursive: a call back
        // into a locking method of this account on the same thread would deadlock.
        std::lock_guard lock(mutex);
        ++refreshes;
        signInRequired = false;
        // Without a refresh token there is nothing to send. The result is still Ok, because the
        // answer lies in signInRequired, and the attempt has already been counted.
        if (refreshToken.empty()) {
            signInRequired = true;
            return QXResult::Ok;
        }
        return service->RefreshAccessToken(site, refreshToken, accessToken, signInRequired);
    }

    std::mutex mutex;
    std::wstring site;
    std::wstring accessToken;
    std::wstring secret;
    std::wstring refreshToken;
    // Counts the refreshes that found a service, including those that ended at an empty refresh
    // token.
    int refreshes = 0;

private:
    static QXResult Text(const wchar_t* value, std::wstring& out) {
        out = value;
        return QXResult::Ok;
    }
    // Takes the field by reference and reads it only after locking, so callers must not hold the
    // mutex. An empty field counts as not set: NotFound, with the caller's string unchanged.
    QXResult Stored(const std::wstring& value, std::wstring& out) {
        std::lock_guard lock(mutex);
        if (value.empty())
            return QXResult::NotFound;
        out = value;
        return QXResult::Ok;
    }
};

// A token handler of both kinds that writes down every report.
class RecordingTokenHandler : public IQXGetOAuth10TokeHandler, public IQXGetOAuth20TokeHandler {
public:
    using Report = std::tuple<std::wstring, std::wstring, bool>;
    // One override answers for both bases, so a report does not say which kind of sign-in made it.
    QXResult OnToken(const std::wstring& token, const std::wstring& other, bool ok) override {
        reports.emplace_back(token, other, ok);
        return QXResult::Ok;
    }
    std::vector<Report> reports;
};

// A browser that only writes down what it is asked to do.
class FakeBrowser : public IQXBrowser {
public:
    QXResult SetStartURL(const wchar_t*) override { return QXResult::Ok; }
    QXResult SetBackgroundColor(std::uint8_t, std::uint8_t, std::uint8_t) override { return QXResult::Ok; }
    // The fake never calls the handler itself; a test reaches it through the public field to play
    // the browser's events.
    QXResult SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> next) override {
        handler = std::move(next);
        return QXResult::Ok;
    }
    // Leaves location and title alone; a test sets those itself. The url must not be null, since a
    // wstring is built from it.
    QXResult Navigate(const wchar_t* url) override {
        navigations.push_back(url);
        return QXResult::Ok;
    }
    QXResult Reserved1() override { return QXResult::NotImplemented; }
    QXResult GetLocationName(std::wstring& name) override {
        name = title;
        return QXResult::Ok;
    }
    QXResult GetLocationURL(std::wstring& url) override {
        url = location;
        return QXResult::Ok;
    }
    QXResult Reserved2() override { return QXResult::NotImplemented; }
    QXResult ExecuteJavaScript(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult ExecuteJavaScriptWithCallback(const std::wstring&, std::function<void()>) override {
        return QXResult::NotImplemented;
    }
    QXResult CallJavaScriptFunction(const std::wstring&,
                                    std::shared_ptr<IQXBrowserJavaScriptFunctionResult>) override {
        return QXResult::NotImplemented;
    }
    QXResult CallJavaScriptFunctionWithCallback(const std::wstring&,
                                                std::function<void(const std::wstring&)>) override {
        return QXResult::NotImplemented;
    }

    QXResult ReportNavigateError(const std::wstring& url, QXNavigateError error) override {
        errors.emplace_back(url, error);
        return QXResult::Ok;
    }

    std::shared_ptr<IQXBrowserHandler> handler;
    std::vector<std::wstring> navigations;
    // The failures the browser was told of, in order.
    std::vector<std::pair<std::wstring, QXNavigateError>> errors;
    std::wstring title;
    std::wstring location;
};

// Message callbacks that keep the posted work until the test runs it.
class HeldMessages : public IQXMessageCallbackService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"HeldMessages";
        return QXResult::Ok;
    }
    // Wraps the callback in a function, so both kinds of work share one queue in the order of
    // posting. The lambda holds the shared pointer, which keeps the callback alive until it has
    // run.
    QXResult PostMessageCallback(std::shared_ptr<IQXMessageCallback> callback, bool wait) override {
        return PostFunction(wait, [callback] { return static_cast<int>(callback->Invoke()); });
    }
    // The wait flag is ignored: even a caller that asks to wait gets Ok at once, before its work
    // has run.
    QXResult PostFunction(bool, QXMessageFunction function) override {
        std::lock_guard lock(mutex);
        held.push_back(std::move(function));
        return QXResult::Ok;
    }
    QXResult PostMessageCallbackAfter(std::shared_ptr<IQXMessageCallback>, int) override {
        return QXResult::NotImplemented;
    }
    QXResult PostFunctionAfter(int, QXMessageFunction) override { return QXResult::NotImplemented; }
    QXResult DispatchPendingMessages() override {
        // Takes the queue out under the lock and runs it unlocked, so a function may post again
        // without a deadlock. What it posts waits for the next dispatch: with two held and one of
        // them posting a third, this call runs two and HeldCount then gives 1.
        std::vector<QXMessageFunction> run;
        {
            std::lock_guard lock(mutex);
            run.swap(held);
        }
        for (auto& function : run)
            function();
        return QXResult::Ok;
    }
    std::size_t HeldCount() {
        std::lock_guard lock(mutex);
        return held.size();
    }

private:
    std::mutex mutex;
    std::vector<QXMessageFunction> held;
};

} // namespace oauthtest
