/*
 * Sends web requests that carry a linked account's token. Both classes take the site's name from
 * the account, find the site in its OAuth service and check the address against the site's API
 * hosts before a token is put in a request. The OAuth 1.0a class signs a query and sends it once.
 * The OAuth 2.0 sends both go through Send, which is given a callback that adds the token; after a
 * 401 it refreshes, takes a new client and runs the callback again. A refresh that ends in a
 * needed sign-in can queue the account page, using a record of waiting sites shared by the whole
 * process.
 */
#include "app/photosite/QXHttpClientOAuth.h"

#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXOAuth10Signature.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/IQXMessageCallbackService.h"

#include <mutex>
#include <set>

namespace {

// The unique name of the account's site; false when it has none.
bool SiteNameOf(IQXPhotoAccount& account, std::wstring& name) {
    // An empty name counts as no site, so callers do not go on to look one up.
    std::shared_ptr<IQXPhotoSite> site;
    return account.GetPhotoSite(site) == QXResult::Ok && site && site->GetUniqueName(name) == QXResult::Ok &&
           !name.empty();
}

// A template because the two site interfaces are used only through GetAPIHosts here. A site that
// cannot give its hosts allows no address.
template <typename Site> bool HostAllowed(Site& site, const std::wstring& url) {
    std::vector<std::wstring> hosts;
    if (site.GetAPIHosts(hosts) != QXResult::Ok)
        return false;
    return IsHttpsURLOnHosts(url, hosts.data(), hosts.size());
}

// Returns the encoded text by value so that it can be joined in one expression; text that
// OAuth10Encode refuses becomes empty.
std::wstring Encoded(const std::wstring& text) {
    std::wstring out;
    if (!OAuth10Encode(text, out))
        out.clear();
    return out;
}

} // namespace

// OAuth 1.0a ----------------------------------------------------------------

QXResult QXHttpClientOAuth10::BuildSignedQuery(const std::wstring& url, const std::wstring& parameters,
                                               std::wstring& query) {
    if (!m_account)
        return QXResult::False;
    std::wstring siteName;
    if (!SiteNameOf(*m_account, siteName))
        return QXResult::False;
    std::shared_ptr<IQXOAuth10Service> service;
    std::shared_ptr<IQXOAuth10Site> site;
    if (GetOAuth10Service(service) != QXResult::Ok || service->FindSite(siteName, site) != QXResult::Ok ||
        !site)
        return QXResult::NotAvailable;
    // Comes before the credentials are read: for a refused address nothing is signed.
    if (!HostAllowed(*site, url))
        return QXResult::False;
    std::wstring key, token, consumerSecret, tokenSecret, signature;
    if (site->GetConsumerKey(key) != QXResult::Ok || m_account->GetAccessToken(token) != QXResult::Ok ||
        site->GetConsumerSecret(consumerSecret) != QXResult::Ok)
        return QXResult::False;
    // A missing token secret is no error, unlike a missing key, token or consumer secret: signing
    // goes on with an empty one.
    if (m_account->GetAccessTokenSecret(tokenSecret) != QXResult::Ok)
        tokenSecret.clear();
    // What is sent is exactly what is signed: the caller's fields encoded
    // the RFC's way, empty fields left out.
    QXOAuth10Parameters parameterSet;
    // Every field must be in the set before Sign, since the signature covers them all. The
    // signature itself is joined on afterwards.
    if (!parameterSet.AddFields(parameters) || !parameterSet.AddNonceAndTimestamp() ||
        !parameterSet.Add(L"oauth_consumer_key", key) ||
        !parameterSet.Add(L"oauth_signature_method", L"HMAC-SHA1") ||
        !parameterSet.Add(L"oauth_version", L"1.0") || !parameterSet.Add(L"oauth_token", token))
        return QXResult::False;
    if (parameterSet.Sign(consumerSecret, tokenSecret, url, false, signature) != QXResult::Ok)
        return QXResult::False;
    std::wstring built = parameterSet.Join();
    // The signature is Base64 and may hold '+', '/' and '='; a closing '=' goes out as %3D.
    query = built + L"&oauth_signature=" + Encoded(signature);
    return QXResult::Ok;
}

bool QXHttpClientOAuth10::Get(const std::wstring& url, const std::wstring& parameters) {
    std::wstring query;
    if (BuildSignedQuery(url, parameters, query) != QXResult::Ok)
        return false;
    // Created only once the query is signed, so a refused address leaves m_client as it was.
    if (CreateHttpClient(m_client) != QXResult::Ok || !m_client)
        return false;
    // An address ending in "/photos" gets "?" and the query; one ending in "/photos?page=2" gets
    // "&", as it already has a query.
    return m_client->Get(url + (url.find(L'?') == std::wstring::npos ? L"?" : L"&") + query);
}

// OAuth 2.0 -----------------------------------------------------------------

QXResult QXHttpClientOAuth20::AddRequestHeader(const std::wstring& name, const std::wstring& value) {
    // A line break would end the header line and turn the rest into a header of its own, so the
    // pair is refused and not kept.
    if (name.find_first_of(L"\r\n") != std::wstring::npos ||
        value.find_first_of(L"\r\n") != std::wstring::npos)
        return QXResult::InvalidArgument;
    // Kept here and not set on the client, because the client is replaced before a repeat.
    m_headers.emplace_back(name, value);
    return QXResult::Ok;
}

bool QXHttpClientOAuth20::NewClient() {
    std::shared_ptr<IQXHttpClient> client;
    if (CreateHttpClient(client) != QXResult::Ok || !client)
        return false;
    // Replaced only on success: if no client can be made, the previous one and its answer stay
    // readable.
    m_client = std::move(client);
    return true;
}

// Needs a non-null m_account; Send tests that first.
bool QXHttpClientOAuth20::OnAllowedHost(const std::wstring& url) {
    std::wstring siteName;
    std::shared_ptr<IQXOAuth20Service> service;
    std::shared_ptr<IQXOAuth20Site> site;
    if (!SiteNameOf(*m_account, siteName) || GetOAuth20Service(service) != QXResult::Ok ||
        service->FindSite(siteName, site) != QXResult::Ok || !site)
        return false;
    return HostAllowed(*site, url);
}

QXOAuth20RequestResult QXHttpClientOAuth20::Refresh(std::int32_t status, std::wstring& token) {
    // Only an expired or revoked token (401) is worth a refresh; 400, 403
    // and 404 say something about the request itself.
    if (status != 401)
        return QXOAuth20RequestResult::Failed;
    bool signInRequired = false;
    // Ok alone does not mean a new token: signInRequired must be looked at too.
    if (m_account->RefreshAccessToken(signInRequired) != QXResult::Ok)
        return QXOAuth20RequestResult::Failed;
    if (signInRequired) {
        // With prompting off the caller still gets SignInRequired; with it on, a prompt that
        // cannot be queued turns the result into Failed.
        if (m_showSignIn && !ShowLoginView())
            return QXOAuth20RequestResult::Failed;
        return QXOAuth20RequestResult::SignInRequired;
    }
    // The repeat adds all headers again, so it needs a client that has not already been given them
    // with the stale token.
    if (m_account->GetAccessToken(token) != QXResult::Ok || token.empty() || !NewClient())
        return QXOAuth20RequestResult::Failed;
    return QXOAuth20RequestResult::Done;
}

QXOAuth20RequestResult QXHttpClientOAuth20::Send(const std::wstring& url,
                                                 const std::function<bool(const std::wstring&)>& send) {
    if (!m_account || !OnAllowedHost(url))
        return QXOAuth20RequestResult::Failed;
    std::wstring token;
    if (m_account->GetAccessToken(token) != QXResult::Ok || (!m_client && !NewClient()))
        return QXOAuth20RequestResult::Failed;
    // Captures by reference on purpose: the second call sees the token and the client that Refresh
    // has put in place.
    auto sendWithHeaders = [&] {
        for (const auto& [name, value] : m_headers)
            if (m_client->AddRequestHeader(name, value) != QXResult::Ok)
                return false;
        return send(token);
    };
    if (sendWithHeaders())
        return QXOAuth20RequestResult::Done;
    // A false from the send covers both a broken transfer and a refusal by the server; only the
    // response code tells a 401 apart.
    std::int32_t status = -1;
    if (m_client->GetResponseCode(status) != QXResult::Ok)
        return QXOAuth20RequestResult::Failed;
    QXOAuth20RequestResult refreshed = Refresh(status, token);
    // There is no loop: a second 401, on the new token, ends as Failed.
    if (refreshed != QXOAuth20RequestResult::Done)
        return refreshed;
    // Once more, on the new client, with the new token.
    return sendWithHeaders() ? QXOAuth20RequestResult::Done : QXOAuth20RequestResult::Failed;
}

QXOAuth20RequestResult QXHttpClientOAuth20::SendWithHeaderToken(const std::wstring& url,
                                                                const std::wstring& headerName,
                                                                const std::wstring& prefix, bool post,
                                                                const std::uint8_t* body,
                                                                std::uint32_t size) {
    // The token is read from the argument at each call, so the repeat builds its header anew.
    // `body` must stay valid until Send returns, as it may be sent twice.
    return Send(url, [&](const std::wstring& token) {
        if (m_client->AddRequestHeader(headerName, prefix + token) != QXResult::Ok)
            return false;
        return post ? m_client->Post(url, body, size) : m_client->Get(url);
    });
}

QXOAuth20RequestResult QXHttpClientOAuth20::GetWithQueryToken(const std::wstring& url,
                                                              const std::wstring& parameterName) {
    return Send(url, [&](const std::wstring& token) {
        std::wstring address = url.substr(0, url.find(L'#'));
        address +=
            (address.find(L'?') == std::wstring::npos ? L"?" : L"&") + parameterName + L"=" + Encoded(token);
        return m_client->Get(address);
    });
}

bool QXHttpClientOAuth20::ShowLoginView() {
    std::wstring siteName;
    if (!m_account || !SiteNameOf(*m_account, siteName))
        return false;
    // Queued: requests run on loader threads, pages open on the UI thread.
    // Requests that fail together (a loader's pages, the contents loader's
    // pictures) open the page once: a site's prompt is not queued again
    // while one waits.
    static std::mutex mutex;
    // Shared by all request objects and guarded by the mutex: the sites whose prompt is queued but
    // has not yet run.
    static std::set<std::wstring> waiting;
    {
        std::lock_guard lock(mutex);
        // True although nothing is queued here: the prompt asked for earlier serves this request
        // as well.
        if (!waiting.insert(siteName).second)
            return true;
    }
    std::shared_ptr<IQXMessageCallbackService> messages;
    QXResult queued = QXResult::NotAvailable;
    if (GetMessageCallbackService(messages) == QXResult::Ok)
        queued = messages->PostFunction(false, [siteName] {
            {
                std::lock_guard lock(mutex);
                // Taken out before the action runs, and with the lock released again, so a refusal
                // that comes while the page opens can queue a new prompt.
                waiting.erase(siteName);
            }
            return static_cast<int>(ExecuteAction((L"ShowView(NewAccount|" + siteName + L")").c_str()));
        });
    if (queued != QXResult::Ok) {
        std::lock_guard lock(mutex);
        // Without this the site would count as waiting for good and no later refusal could bring
        // up its page.
        waiting.erase(siteName);
        return false;
    }
    return true;
}
