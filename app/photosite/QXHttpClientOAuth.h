#pragma once

#include "app/photosite/IQXPhotoAccount.h"
#include "framework/core/IQXHttpClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Requests on behalf of a linked account. An object serves one request on
// the caller's stack; the answer is read afterwards from GetClient(). The
// account's token goes only to https addresses on its service's own API
// hosts: an address from an answer that points elsewhere, to plain http or
// to a local file is refused without sending anything.

// A GET signed with OAuth 1.0a in its query string.
class QXHttpClientOAuth10 {
public:
    explicit QXHttpClientOAuth10(const std::shared_ptr<IQXPhotoAccount>& account) : m_account(account) {}

    // The full query of a signed GET of `url`: the caller's parameters
    // (fields already percent-encoded; may be empty), then oauth_nonce,
    // oauth_timestamp, oauth_consumer_key, oauth_signature_method,
    // oauth_version, oauth_token and oauth_signature. Ok; False when the
    // account has no site, tokens or credentials or the signing fails;
    // NotAvailable when its site is not a registered OAuth 1.0a site.
    QXResult BuildSignedQuery(const std::wstring& url, const std::wstring& parameters, std::wstring& query);
    // Sends the signed GET. True when the transfer succeeded.
    bool Get(const std::wstring& url, const std::wstring& parameters);

    const std::shared_ptr<IQXHttpClient>& GetClient() const { return m_client; }

private:
    const std::shared_ptr<IQXPhotoAccount>& m_account;
    std::shared_ptr<IQXHttpClient> m_client;
};

// The results of the OAuth 2.0 requests.
enum class QXOAuth20RequestResult : int {
    Done = 0,           // the answer is in the client
    Failed = 1,         // the request brought nothing
    SignInRequired = 2, // the user must sign in again
};

// A request carrying an OAuth 2.0 access token, in a header or the query.
// A 401 answer (the token expired) refreshes the token once and repeats the
// request with the new token; other failures are ordinary failures.
class QXHttpClientOAuth20 {
public:
    QXHttpClientOAuth20(const std::shared_ptr<IQXPhotoAccount>& account, bool showSignIn,
                        std::shared_ptr<IQXHttpClient> client = {})
        : m_showSignIn(showSignIn), m_account(account), m_client(std::move(client)) {}
    virtual ~QXHttpClientOAuth20() = default;

    // Further request headers, sent with the request and its repeat.
    QXResult AddRequestHeader(const std::wstring& name, const std::wstring& value);
    // A POST of `body` (post) or a GET, with the header `headerName`:
    // `prefix` + token ("Authorization", "Bearer ").
    QXOAuth20RequestResult SendWithHeaderToken(const std::wstring& url, const std::wstring& headerName,
                                               const std::wstring& prefix, bool post,
                                               const std::uint8_t* body = nullptr, std::uint32_t size = 0);
    // A GET with `parameterName`=token added to the query.
    QXOAuth20RequestResult GetWithQueryToken(const std::wstring& url, const std::wstring& parameterName);
    // Queues "ShowView(NewAccount|<site>)" on the UI thread; false without
    // an account or site.
    virtual bool ShowLoginView();

    const std::shared_ptr<IQXHttpClient>& GetClient() const { return m_client; }

private:
    bool NewClient();
    // Sends with the account's token (`send` adds it and sends on m_client),
    // and once more after a refresh when the token was refused.
    QXOAuth20RequestResult Send(const std::wstring& url,
                                const std::function<bool(const std::wstring&)>& send);
    bool OnAllowedHost(const std::wstring& url);
    // After a refused request: refresh; Done when the request may be
    // repeated with `token`, else the result to give.
    QXOAuth20RequestResult Refresh(std::int32_t status, std::wstring& token);

    bool m_showSignIn;
    const std::shared_ptr<IQXPhotoAccount>& m_account;
    std::shared_ptr<IQXHttpClient> m_client;
    std::vector<std::pair<std::wstring, std::wstring>> m_headers;
};
