/*
 * Carries out the token requests of OAuth 1.0a and OAuth 2.0 for any site descriptor. The
 * descriptor supplies addresses, credentials or a finished body; one shared helper per protocol
 * then creates a client, sends the request and parses the answer, as form text for 1.0a and as
 * JSON for 2.0. The public functions check the parsed answer in local variables and move the
 * tokens to the caller only once the whole answer has passed. Nothing is kept between calls, so a
 * request token and its secret have to be handed back in for the access-token step.
 */
#include "app/photosite/QXOAuthExchanges.h"

#include "app/photosite/QXOAuth10Signature.h"
#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/core/QXUtf.h"

#include <map>
#include <memory>

namespace {

// Posts when asked to or when there is a body, and gets otherwise. The 1.0a requests choose
// through usePost, while the 2.0 requests pass false and let the body decide.
bool Send(IQXHttpClient& client, const std::wstring& url, const std::string& body, bool usePost) {
    if (usePost || !body.empty())
        return client.Post(url, reinterpret_cast<const std::uint8_t*>(body.data()),
                           static_cast<std::uint32_t>(body.size()));
    return client.Get(url);
}

// Takes the bytes over as they are, without checking the encoding; that is left to FormValue and
// the JSON parser. On failure `text` is unchanged.
bool ReadBody(IQXHttpClient& client, std::string& text) {
    std::vector<std::uint8_t> bytes;
    if (!client.ReadResponseBody(bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// A form answer's value of `name` as wide text (first occurrence); false
// when absent or not UTF-8. The value arrives percent-encoded.
bool FormValue(const std::map<std::string, std::string>& values, const char* name, std::wstring& out) {
    auto it = values.find(name);
    if (it == values.end())
        return false;
    // The UTF-8 check is made on the text while it is still percent-encoded, and decoding comes
    // after it. `out` is written only on success.
    std::wstring raw;
    if (!UTF8ToWideString(it->second, raw))
        return false;
    DecodeURL(raw, out);
    return true;
}

// Sends a signed OAuth 1.0a token request and parses its form answer.
QXResult SignedTokenRequest(IQXOAuth10Site& site, const std::wstring& url, bool usePost,
                            std::wstring parameters, const std::wstring& tokenSecret,
                            const std::function<bool()>& shouldAbort,
                            std::map<std::string, std::string>& answer) {
    std::wstring consumerSecret, signature, encoded;
    // Read before a client exists, so without the secret nothing is sent.
    if (site.GetConsumerSecret(consumerSecret) != QXResult::Ok)
        return QXResult::NotAvailable;
    // The signature covers the parameters as they stand here, without itself, so it can only be
    // appended afterwards. Changing a parameter after this point would make it invalid.
    if (ComputeOAuth10Signature(consumerSecret, tokenSecret, url, parameters, usePost, signature) !=
            QXResult::Ok ||
        !OAuth10Encode(signature, encoded))
        return QXResult::False;
    // An HMAC-SHA1 signature is Base64 text and can hold '+', '/' and '=', which would be misread
    // in a form or query without the encoding.
    parameters += L"&oauth_signature=" + encoded;
    std::shared_ptr<IQXHttpClient> client;
    if (CreateHttpClient(client) != QXResult::Ok || !client)
        return QXResult::Failed;
    (void)client->SetMaxBodySize(kQXMaxTokenAnswerBytes); // Ok for every client
    // An empty function must not be installed, since calling one throws. The access-token step
    // passes none.
    if (shouldAbort)
        (void)client->SetAbortPredicate(shouldAbort); // Ok for every client
    std::string body;
    bool sent;
    // The same signed parameters travel either as the POST body or as the query of the GET
    // address.
    if (usePost) {
        if (!WideStringToUTF8(parameters, body))
            return QXResult::False;
        sent = Send(*client, url, body, true);
    } else {
        sent = Send(*client, url + L"?" + parameters, {}, false);
    }
    // After a failed send, a status such as 401 gives False, while a negative code or none at all
    // gives Failed. The 1.0a service reports only Failed as an unreachable page.
    std::int32_t code = 0;
    // No answer at all (no connection, none in time, the transfer cut) is
    // told apart from an answer that refused.
    if (!sent)
        return client->GetResponseCode(code) == QXResult::Ok && code >= 0 ? QXResult::False
                                                                          : QXResult::Failed;
    std::string text;
    if (!ReadBody(*client, text))
        return QXResult::False;
    ParseQueryString(text, answer);
    return QXResult::Ok;
}

// "oauth_nonce=..&oauth_timestamp=.." with the given fields after them.
bool StartParameters(std::wstring& parameters) {
    // Gathered in a local text, so `parameters` is unchanged when no nonce can be made. Callers
    // append their fields with a leading '&' each.
    std::wstring fields;
    if (!AppendOAuth10NonceAndTimestamp(fields))
        return false;
    parameters = fields.substr(1); // no leading '&'
    return true;
}

// Returns the encoded text so that it can be used inside a concatenation. When encoding fails the
// result is empty, with no partly written text left in it.
std::wstring Encoded(const std::wstring& text) {
    std::wstring out;
    if (!OAuth10Encode(text, out))
        out.clear();
    return out;
}

} // namespace

// Counts wide characters of the decoded token, not bytes of the answer. The bound itself is
// allowed: 16384 characters pass and 16385 do not.
bool IsTokenWithinBound(const std::wstring& token) {
    return token.size() <= kQXMaxTokenLength;
}

QXResult RequestOAuth10RequestToken(IQXOAuth10Site& site, const std::function<bool()>& shouldAbort,
                                    std::wstring& token, std::wstring& secret) {
    std::wstring key, url, callback, parameters;
    bool usePost = false;
    if (site.GetConsumerKey(key) != QXResult::Ok)
        return QXResult::NotAvailable;
    // The nonce comes last in the chain, so it is made only once both addresses are known.
    if (site.GetRequestTokenURL(url, usePost) != QXResult::Ok ||
        site.GetCallbackURL(callback) != QXResult::Ok || !StartParameters(parameters))
        return QXResult::False;
    parameters += L"&oauth_consumer_key=" + Encoded(key) + L"&oauth_callback=" + Encoded(callback) +
                  L"&oauth_signature_method=HMAC-SHA1&oauth_version=1.0";
    std::map<std::string, std::string> answer;
    // There is no token yet at this step, so the token secret that goes into the signature is
    // empty.
    QXResult sent = SignedTokenRequest(site, url, usePost, parameters, L"", shouldAbort, answer);
    if (sent != QXResult::Ok)
        return sent;
    // The confirmation must be exactly "true". An empty token is refused but an empty secret is
    // accepted, and on any refusal the caller's texts keep their old content.
    auto confirmed = answer.find("oauth_callback_confirmed");
    std::wstring readToken, readSecret;
    if (confirmed == answer.end() || confirmed->second != "true" ||
        !FormValue(answer, "oauth_token", readToken) ||
        !FormValue(answer, "oauth_token_secret", readSecret) || readToken.empty() ||
        !IsTokenWithinBound(readToken) || !IsTokenWithinBound(readSecret))
        return QXResult::False;
    token = std::move(readToken);
    secret = std::move(readSecret);
    return QXResult::Ok;
}

QXResult RequestOAuth10AccessToken(IQXOAuth10Site& site, const std::wstring& requestToken,
                                   const std::wstring& verifier, const std::wstring& requestTokenSecret,
                                   std::wstring& accessToken, std::wstring& accessTokenSecret) {
    // Emptied first, so any result but Ok leaves both outputs empty. The request-token step, in
    // contrast, leaves them untouched on failure.
    accessToken.clear();
    accessTokenSecret.clear();
    std::wstring key, url, parameters;
    bool usePost = false;
    if (site.GetConsumerKey(key) != QXResult::Ok)
        return QXResult::NotAvailable;
    if (site.GetAccessTokenURL(url, usePost) != QXResult::Ok || !StartParameters(parameters))
        return QXResult::False;
    // The verifier and token arrive percent-encoded in the callback address.
    std::wstring plainVerifier, plainToken;
    // Decoded here because Encoded runs on them below. Without this step "%2F" would be sent as
    // "%252F" and the service would see another verifier.
    DecodeURL(verifier, plainVerifier);
    DecodeURL(requestToken, plainToken);
    parameters += L"&oauth_verifier=" + Encoded(plainVerifier) + L"&oauth_consumer_key=" + Encoded(key) +
                  L"&oauth_signature_method=HMAC-SHA1&oauth_version=1.0&oauth_token=" + Encoded(plainToken);
    std::map<std::string, std::string> answer;
    // Signed with the secret that came with the request token. No abort function is passed, so the
    // caller's thread waits until the transfer ends.
    QXResult sent = SignedTokenRequest(site, url, usePost, parameters, requestTokenSecret, {}, answer);
    if (sent != QXResult::Ok)
        return sent;
    std::wstring token, secret;
    if (!FormValue(answer, "oauth_token", token) || !FormValue(answer, "oauth_token_secret", secret) ||
        token.empty() || !IsTokenWithinBound(token) || !IsTokenWithinBound(secret))
        return QXResult::False;
    accessToken = std::move(token);
    accessTokenSecret = std::move(secret);
    return QXResult::Ok;
}

namespace {

// Posts (or gets, without a body) a token request; the JSON answer.
QXResult TokenRequest(const std::wstring& url, const std::string& body,
                      std::shared_ptr<QXJSONDocument>& document, std::int32_t& status) {
    // -1 stands for no known HTTP status and remains unless a failed send can report one.
    status = -1;
    std::shared_ptr<IQXHttpClient> client;
    if (CreateHttpClient(client) != QXResult::Ok || !client)
        return QXResult::Failed;
    (void)client->SetMaxBodySize(kQXMaxTokenAnswerBytes); // Ok for every client
    if (!body.empty())
        (void)client->AddRequestHeader(L"Content-Type", L"application/x-www-form-urlencoded"); // fixed text
    // With usePost false, a body makes this a POST and an empty one a GET. The status is asked for
    // only when sending fails, because it matters only for telling a refusal apart.
    if (!Send(*client, url, body, false)) {
        if (client->GetResponseCode(status) != QXResult::Ok)
            status = -1;
        return QXResult::False;
    }
    std::string text;
    document = std::make_shared<QXJSONDocument>();
    // A malformed answer also gives False, but the status is still -1 then, so the refresh does
    // not mistake it for a refused token.
    if (!ReadBody(*client, text) || !ParseJSONUTF8(text.data(), text.size(), document))
        return QXResult::False;
    return QXResult::Ok;
}

} // namespace

QXResult ExchangeOAuth20AuthorizationCode(IQXOAuth20Site& site, const std::wstring& code,
                                          const QXOAuth20SignIn& signIn, std::wstring& accessToken,
                                          std::wstring& refreshToken) {
    if (code.empty())
        return QXResult::NullArgument;
    // From here on a failure leaves both tokens empty. The return for an empty code comes before
    // this and leaves them as they were.
    accessToken.clear();
    refreshToken.clear();
    std::wstring url;
    std::string body;
    // The site writes address and body itself. One without a code exchange, such as Facebook,
    // returns NotImplemented here and nothing is sent.
    QXResult written = site.WriteTokenRequest(code, signIn, url, body);
    if (written != QXResult::Ok)
        return written;
    std::shared_ptr<QXJSONDocument> document;
    std::int32_t status = -1;
    QXResult sent = TokenRequest(url, body, document, status);
    if (sent != QXResult::Ok)
        return sent;
    std::wstring access, refresh;
    // A missing or overlong token gives False and a present but empty one NotAvailable, so the two
    // checks have to stay apart.
    if (!GetJSONString(*document, L"access_token", access) || !IsTokenWithinBound(access))
        return QXResult::False;
    if (access.empty())
        return QXResult::NotAvailable;
    if (GetJSONString(*document, L"refresh_token", refresh) && !IsTokenWithinBound(refresh))
        return QXResult::False; // the refresh token is optional, but not beyond the bound
    accessToken = std::move(access);
    refreshToken = std::move(refresh);
    return QXResult::Ok;
}

QXResult RefreshOAuth20AccessToken(IQXOAuth20Site& site, std::wstring& refreshToken,
                                   std::wstring& accessToken, bool& needsSignIn) {
    // Reset at once, so a true value left from an earlier call cannot survive a failure.
    needsSignIn = false;
    std::wstring url;
    std::string body;
    QXResult written = site.WriteRefreshRequest(refreshToken, url, body);
    if (written != QXResult::Ok)
        return written;
    std::shared_ptr<QXJSONDocument> document;
    std::int32_t status = -1;
    QXResult sent = TokenRequest(url, body, document, status);
    // Both conditions are needed, and a 401, for example, falls through as a plain failure.
    // Refusal is reported as Ok with needsSignIn set and both tokens unchanged, so callers must
    // look at the flag before they use the access token.
    if (sent == QXResult::False && status == 400) {
        // The service refused the refresh token: the user must sign in again.
        needsSignIn = true;
        return QXResult::Ok;
    }
    if (sent != QXResult::Ok)
        return sent;
    std::wstring access, refresh;
    // An answer without a usable token keeps the old one.
    if (!GetJSONString(*document, L"access_token", access) || access.empty() || !IsTokenWithinBound(access))
        return QXResult::False;
    const bool newRefresh = GetJSONString(*document, L"refresh_token", refresh) && !refresh.empty();
    // Checked before either output is written, so an overlong refresh token does not leave the
    // caller with a new access token beside the old refresh token.
    if (newRefresh && !IsTokenWithinBound(refresh))
        return QXResult::False;
    accessToken = std::move(access);
    // A new refresh token replaces the old one (RFC 6749, section 6).
    if (newRefresh)
        refreshToken = std::move(refresh);
    return QXResult::Ok;
}
