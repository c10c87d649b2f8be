/*
 * Keeps the registered sites by name and starts their sign-ins in a browser. An OAuth 1.0a sign-in
 * first fetches a request token on a worker and waits in m_pending until the result is back on the
 * UI thread; an OAuth 2.0 sign-in sets up the browser at once. Both chain their browser handlers
 * so that a site's sign-out page, if it has one, comes before the authorise page. The site maps
 * are guarded by a mutex, but m_pending and m_nextId are not and rely on being used from one
 * thread. InstallOAuthServices sets the makers of the two services that RegisterOAuthSites then
 * fills.
 */
#include "app/photosite/QXOAuthServices.h"

#include "app/photosite/QXBrowserHandlerOAuth.h"
#include "app/photosite/QXOAuth10Signature.h"
#include "app/photosite/QXOAuth10Sites.h"
#include "app/photosite/QXOAuth20Sites.h"
#include "app/photosite/QXOAuthExchanges.h"
#include "framework/core/IQXThreadService.h"
#include "framework/core/QXCommonApplicationActivity.h"
#include "framework/core/QXIdentifiers.h"
#include "framework/core/QXThread.h"
#include "framework/view/IQXBrowser.h"

namespace {

// Adds a site under the name it reports. The name is read before the lock is taken, so no site
// code runs while the mutex is held.
template <typename Site>
QXResult Register(std::mutex& mutex, std::map<std::wstring, std::shared_ptr<Site>>& sites,
                  std::shared_ptr<Site> site) {
    if (!site)
        return QXResult::NullArgument;
    std::wstring name;
    if (site->GetSiteName(name) != QXResult::Ok || name.empty())
        return QXResult::NotAvailable;
    std::lock_guard lock(mutex);
    // emplace does not overwrite: a second site with the same name is refused with NotAvailable
    // and the first stays.
    return sites.emplace(name, std::move(site)).second ? QXResult::Ok : QXResult::NotAvailable;
}

// Copies the shared pointer under the lock, so the caller can use the site after the lock is
// released. Names must match exactly, including case, and `site` is unchanged when nothing is
// found.
template <typename Site>
QXResult Find(std::mutex& mutex, const std::map<std::wstring, std::shared_ptr<Site>>& sites,
              const std::wstring& name, std::shared_ptr<Site>& site) {
    std::lock_guard lock(mutex);
    auto it = sites.find(name);
    if (it == sites.end())
        return QXResult::NotFound;
    site = it->second;
    return QXResult::Ok;
}

// The descriptor a sign-in starts with: NullArgument without a browser or
// handler, NotFound for an unknown name, NotAvailable for an empty entry.
template <typename Site, typename Handler>
QXResult FindForSignIn(std::mutex& mutex, const std::map<std::wstring, std::shared_ptr<Site>>& sites,
                       const std::wstring& name, const std::shared_ptr<IQXBrowser>& browser,
                       const std::shared_ptr<Handler>& handler, std::shared_ptr<Site>& site) {
    if (!browser || !handler)
        return QXResult::NullArgument;
    QXResult found = Find(mutex, sites, name, site);
    if (found != QXResult::Ok)
        return found;
    return site ? QXResult::Ok : QXResult::NotAvailable;
}

// The request-token step of one sign-in, on a worker. It holds the
// descriptor (no state of its own) and its texts; the end goes back to the
// service on the UI thread.
class QXOAuth10RequestTokenThread : public QXThread {
public:
    // Holds the service only weakly, so a running request does not keep it alive. The id is what
    // links the result to its entry in m_pending.
    QXOAuth10RequestTokenThread(std::weak_ptr<QXOAuth10Service> service, std::uint64_t id,
                                std::shared_ptr<IQXOAuth10Site> site)
        : m_service(std::move(service)), m_id(id), m_site(std::move(site)) {}

    // Runs on the worker and leaves outcome and texts in the members, which OnRunEnd reads
    // afterwards. Run itself returns Ok even when the request failed; the real outcome is in
    // m_result.
    QXResult Run(void*, std::uintptr_t& result) override {
        // The predicate lets a stop request for this thread cut the transfer short instead of
        // waiting for the service.
        m_result = RequestOAuth10RequestToken(
            *m_site, [this] { return IsStopRequested(); }, m_token, m_secret);
        result = m_result == QXResult::Ok ? 1 : 0;
        return QXResult::Ok;
    }
    QXResult OnRunEnd(std::uintptr_t) override {
        // If the service is gone by now, the result is dropped. The thread's own result value is
        // ignored because m_result says more than 1 or 0.
        if (auto service = m_service.lock())
            service->OnRequestToken(m_id, m_result, m_token, m_secret);
        return QXResult::Ok;
    }

private:
    std::weak_ptr<QXOAuth10Service> m_service;
    std::uint64_t m_id;
    std::shared_ptr<IQXOAuth10Site> m_site;
    // Starts as a failure, so without a completed request the sign-in cannot be taken for a
    // success.
    QXResult m_result = QXResult::False;
    std::wstring m_token;
    std::wstring m_secret;
};

} // namespace

// OAuth 1.0a ----------------------------------------------------------------

QXResult QXOAuth10Service::GetName(std::wstring& name) {
    name = L"QXOAuth10Service";
    return QXResult::Ok;
}

// A worker that still delivers its result after this finds no entry in OnRequestToken, which then
// returns without touching a browser.
QXResult QXOAuth10Service::Terminate() {
    // Sign-ins still waiting go now, on the UI thread; their workers are
    // stopped by the thread service.
    m_pending.clear();
    return QXResult::Ok;
}

QXResult QXOAuth10Service::RegisterSite(std::shared_ptr<IQXOAuth10Site> site) {
    return Register(m_mutex, m_sites, std::move(site));
}

QXResult QXOAuth10Service::FindSite(const std::wstring& siteName, std::shared_ptr<IQXOAuth10Site>& site) {
    return Find(m_mutex, m_sites, siteName, site);
}

// Checks what can be checked at once, files the sign-in under a new id and starts the worker. Ok
// means only that the request is under way; what follows comes through OnRequestToken.
QXResult QXOAuth10Service::StartAuthorization(const std::wstring& siteName,
                                              std::shared_ptr<IQXBrowser> browser,
                                              std::shared_ptr<IQXGetOAuth10TokeHandler> handler) {
    std::shared_ptr<IQXOAuth10Site> site;
    QXResult found = FindForSignIn(m_mutex, m_sites, siteName, browser, handler, site);
    if (found != QXResult::Ok)
        return found;
    // Without the application's credentials nothing is sent at all.
    std::wstring key, secret;
    // The values are only tested for presence here. The token requests read them from the site
    // again when they need them.
    if (site->GetConsumerKey(key) != QXResult::Ok || site->GetConsumerSecret(secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    std::shared_ptr<IQXThreadService> threads;
    if (GetThreadService(threads) != QXResult::Ok)
        return QXResult::NotAvailable;
    // Ids count up and are not handed out again after a failed start, so a late result cannot hit
    // the entry of a newer sign-in.
    std::uint64_t id = m_nextId++;
    // Entered before the thread starts, so the entry is there when the result comes in. The
    // browser is kept as a weak reference: a waiting sign-in does not hold a closed one open.
    m_pending[id] = Pending{site, browser, std::move(handler)};
    auto worker = std::make_shared<QXOAuth10RequestTokenThread>(weak_from_this(), id, site);
    // When no thread starts, no result will come to remove the entry, so it is taken out here and
    // the caller gets the reason.
    QXResult started = threads->StartThread(worker, nullptr);
    if (started != QXResult::Ok)
        m_pending.erase(id);
    return started;
}

// Counts the sign-ins still waiting for their request token. Once the browser has taken over, a
// sign-in is no longer included.
std::size_t QXOAuth10Service::PendingCount() const {
    return m_pending.size();
}

void QXOAuth10Service::OnRequestToken(std::uint64_t id, QXResult result, const std::wstring& token,
                                      const std::wstring& secret) {
    // An unknown id is normal after Terminate has emptied the map.
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    // Moved out and erased before the browser is called. If a browser call led to another sign-in
    // or to Terminate, the map could change without harming this one, and it is no longer counted.
    Pending pending = std::move(it->second);
    m_pending.erase(it);
    // If the browser is gone there is nobody to show a page or an error to, so the sign-in ends
    // here.
    auto browser = pending.browser.lock();
    if (!browser)
        return;
    // A failed request ends the sign-in: the token handler is never called,
    // and the browser tells its handler (the page that asked) that the
    // service could not be reached (or turned the sign-in away), as for a
    // page it could not load.
    if (result != QXResult::Ok) {
        // The browser is told the request-token address as the page that failed. Failed becomes
        // Unreachable, while a refusal (False) or missing credentials (NotAvailable) become Other.
        std::wstring url;
        bool usePost = false;
        (void)pending.site->GetRequestTokenURL(url, usePost); // an empty address names no page
        // A browser that cannot tell has nothing to show.
        (void)browser->ReportNavigateError(url, result == QXResult::Failed ? QXNavigateError::Unreachable
                                                                           : QXNavigateError::Other);
        return;
    }
    std::wstring authorize;
    if (pending.site->GetAuthorizeURL(token, authorize) != QXResult::Ok)
        return;
    // Takes over the token, its secret and the caller's handler, which are needed for the
    // access-token exchange once the user has agreed.
    std::shared_ptr<IQXBrowserHandler> code = std::make_shared<QXBrowserHandlerOAuth10GetAuthorizationCode>(
        pending.site, token, secret, std::move(pending.handler));
    std::wstring logout;
    // A site with a sign-out page, such as Flickr, shows that one first; its handler carries the
    // authorise address and the code handler for the next step. A site without one, such as 500px,
    // goes straight to the authorise page below.
    if (pending.site->GetLogoutURL(logout) == QXResult::Ok) {
        auto signOut =
            std::make_shared<QXBrowserHandlerOAuth10LogOut>(*pending.site, authorize, std::move(code));
        // The handler is installed before the navigation so that it is in place for the first
        // page. If it cannot be installed, no page is opened.
        if (browser->SetBrowserHandler(signOut) == QXResult::Ok)
            (void)browser->Navigate(logout.c_str()); // a page that fails to load shows in the browser
        return;
    }
    if (browser->SetBrowserHandler(std::move(code)) == QXResult::Ok)
        (void)browser->Navigate(authorize.c_str()); // as above
}

// Uses neither the sites nor the waiting sign-ins, so it needs no lock.
QXResult QXOAuth10Service::ComputeSignature(const std::wstring& consumerSecret,
                                            const std::wstring& tokenSecret, const std::wstring& url,
                                            const std::wstring& parameters, bool usePost,
                                            std::wstring& signature) {
    return ComputeOAuth10Signature(consumerSecret, tokenSecret, url, parameters, usePost, signature);
}

// OAuth 2.0 -----------------------------------------------------------------

QXResult QXOAuth20Service::GetName(std::wstring& name) {
    name = L"QXOAuth20Service";
    return QXResult::Ok;
}

QXResult QXOAuth20Service::RegisterSite(std::shared_ptr<IQXOAuth20Site> site) {
    return Register(m_mutex, m_sites, std::move(site));
}

QXResult QXOAuth20Service::FindSite(const std::wstring& siteName, std::shared_ptr<IQXOAuth20Site>& site) {
    return Find(m_mutex, m_sites, siteName, site);
}

// Needs no worker entry, as there is no request token to wait for. GetAuthorizeURL may still ask
// the service for something first, as Mixi does for its server state, and that runs on the calling
// thread.
QXResult QXOAuth20Service::StartAuthorization(const std::wstring& siteName,
                                              std::shared_ptr<IQXBrowser> browser,
                                              std::shared_ptr<IQXGetOAuth20TokeHandler> handler) {
    std::shared_ptr<IQXOAuth20Site> site;
    QXResult found = FindForSignIn(m_mutex, m_sites, siteName, browser, handler, site);
    if (found != QXResult::Ok)
        return found;
    // Without the application's credentials nothing is sent at all.
    std::wstring id, secret;
    if (site->GetClientId(id) != QXResult::Ok || site->GetClientSecret(secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    // Belongs to this sign-in alone. The state goes out with the authorise address and is kept in
    // the code handler, so a redirect can be matched to the sign-in that caused it.
    QXOAuth20SignIn signIn;
    // 16 random letters and digits, about 95 bits.
    if (!CreateRandomString(signIn.state))
        return QXResult::Failed;
    std::wstring authorize;
    // May write the server state into signIn, so it has to run before signIn is moved into the
    // handler below. A failure leaves the browser as it was.
    QXResult built = site->GetAuthorizeURL(signIn, authorize);
    if (built != QXResult::Ok)
        return built;
    std::shared_ptr<IQXBrowserHandler> code = std::make_shared<QXBrowserHandlerOAuth20GetAuthorizationCode>(
        site, std::move(signIn), std::move(handler));
    // The first page is the authorise page unless the site has a sign-out page.
    std::wstring logout, first = authorize;
    if (site->GetLogoutURL(logout) == QXResult::Ok) {
        // The code handler moves into the sign-out handler, which takes its place in `code`. The
        // browser thus gets a single handler that leads on to the authorise address.
        code = std::make_shared<QXBrowserHandlerOAuth20LogOut>(*site, authorize, std::move(code));
        first = logout;
    }
    // Installed before navigating, so the handler is in place for the first page. Unlike in the
    // 1.0a service, a failure here can go straight back to the caller, who is still waiting.
    QXResult installed = browser->SetBrowserHandler(std::move(code));
    if (installed != QXResult::Ok)
        return installed;
    return browser->Navigate(first.c_str());
}

// Finds the site by name and hands the refresh to RefreshOAuth20AccessToken. The request runs on
// the calling thread, and the registry lock is no longer held by then.
QXResult QXOAuth20Service::RefreshAccessToken(const std::wstring& siteName, std::wstring& refreshToken,
                                              std::wstring& accessToken, bool& needsSignIn) {
    // Checked before the lookup, so an empty token gives NullArgument even for an unknown site.
    // needsSignIn is not written on this path or when the site is not found.
    if (siteName.empty() || refreshToken.empty())
        return QXResult::NullArgument;
    std::shared_ptr<IQXOAuth20Site> site;
    QXResult found = FindSite(siteName, site);
    if (found != QXResult::Ok)
        return found;
    if (!site)
        return QXResult::NotAvailable;
    return RefreshOAuth20AccessToken(*site, refreshToken, accessToken, needsSignIn);
}

// Assembly ------------------------------------------------------------------

void InstallOAuthServices(QXCommonApplicationActivity& activity) {
    // The maker must return a shared pointer: StartAuthorization calls weak_from_this, which gives
    // a usable reference only when the object is owned by one.
    activity.SetServiceMaker(IQXOAuth10Service::kInterfaceName,
                             [] { return std::make_shared<QXOAuth10Service>(); });
    activity.SetServiceMaker(IQXOAuth20Service::kInterfaceName,
                             [] { return std::make_shared<QXOAuth20Service>(); });
}

// Both services must be available before the first site is added. The first refusal ends the work
// and sites added up to then stay registered, so a second call on the same services returns
// NotAvailable at the first name already taken.
QXResult RegisterOAuthSites() {
    std::shared_ptr<IQXOAuth10Service> oauth10;
    std::shared_ptr<IQXOAuth20Service> oauth20;
    if (GetOAuth10Service(oauth10) != QXResult::Ok || GetOAuth20Service(oauth20) != QXResult::Ok)
        return QXResult::NotAvailable;
    // The pointers are converted to the interface type one by one because the elements of a braced
    // list must share one type.
    for (std::shared_ptr<IQXOAuth10Site> site :
         {std::shared_ptr<IQXOAuth10Site>(std::make_shared<QXOAuth10SiteFlickr>()),
          std::shared_ptr<IQXOAuth10Site>(std::make_shared<QXOAuth10SiteTumblr>()),
          std::shared_ptr<IQXOAuth10Site>(std::make_shared<QXOAuth10Site500px>())}) {
        QXResult registered = oauth10->RegisterSite(site);
        if (registered != QXResult::Ok)
            return registered;
    }
    // Reached only when the 1.0a sites were all accepted.
    for (std::shared_ptr<IQXOAuth20Site> site :
         {std::shared_ptr<IQXOAuth20Site>(std::make_shared<QXOAuth20SitePicasa>()),
          std::shared_ptr<IQXOAuth20Site>(std::make_shared<QXOAuth20SiteFacebook>()),
          std::shared_ptr<IQXOAuth20Site>(std::make_shared<QXOAuth20SiteMixi>()),
          std::shared_ptr<IQXOAuth20Site>(std::make_shared<QXOAuth20SiteOneDrive>()),
          std::shared_ptr<IQXOAuth20Site>(std::make_shared<QXOAuth20SiteDropbox>())}) {
        QXResult registered = oauth20->RegisterSite(site);
        if (registered != QXResult::Ok)
            return registered;
    }
    return QXResult::Ok;
}
