/*
 * Builds the addresses and form bodies of an OAuth 2.0 sign-in for five photo services and reads
 * the answer out of the browser's address or page title. A sign-in runs through GetAuthorizeURL,
 * then ParseRedirect on the pages the browser reaches, then WriteTokenRequest with the code found;
 * WriteRefreshRequest serves later renewals. These methods mostly just write text for the caller
 * to send, but mixi's server state and Facebook's token exchange make their own HTTP requests. The
 * site objects hold nothing but a name: values of one sign-in travel in QXOAuth20SignIn, so the
 * same one must be passed from step to step. Hosts and credentials are looked up by name on each
 * call.
 */
#include "app/photosite/QXOAuth20Sites.h"

#include "app/photosite/QXOAuth10Sites.h"
#include "app/photosite/QXOAuthExchanges.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/core/QXUtf.h"

#include <map>

namespace {

// Meant for plain text that goes into a query or form body. Text that is already percent-encoded
// must not pass through it again, or each '%' would itself be encoded.
std::wstring Enc(const std::wstring& text) {
    std::wstring out;
    // Text that cannot be encoded is left out rather than sent half-encoded.
    if (!EncodeURL(text, out))
        out.clear();
    return out;
}

// Cannot fail, which is why callers in this document may ignore the result of a GetRedirectURI
// built on it.
QXResult Text(std::wstring value, std::wstring& out) {
    out = std::move(value);
    return QXResult::Ok;
}

// The token and refresh writers set their url before calling this, so on InvalidArgument the url
// is already filled in. Callers must check the result before they use either output.
QXResult Body(const std::wstring& text, std::string& body) {
    return WideStringToUTF8(text, body) ? QXResult::Ok : QXResult::InvalidArgument;
}

// The value of `name` among the name=value pairs of `pairs` (no leading
// '?' or '#'); empty when absent.
std::wstring PairValue(const std::wstring& pairs, const wchar_t* name) {
    // A missing name and a name with an empty value give the same empty result, so callers cannot
    // tell the two apart.
    std::map<std::wstring, std::wstring> values;
    ParseWideQueryString(pairs, values);
    auto it = values.find(name);
    return it == values.end() ? std::wstring() : it->second;
}

// Without the separator, find gives npos and substr keeps the whole text: "abc&x=1" cut at '&'
// gives "abc", and "abc" stays "abc".
std::wstring CutAt(const std::wstring& text, wchar_t separator) {
    return text.substr(0, text.find(separator));
}

// The body of a finished request as UTF-8 text.
bool ReadBodyText(IQXHttpClient& client, std::string& text) {
    // The bytes are copied as they are, with no check that they form valid UTF-8; that is left to
    // the conversion or JSON parser the caller runs next. When the read fails, text keeps its old
    // content.
    std::vector<std::uint8_t> bytes;
    if (!client.ReadResponseBody(bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

QXResult QXOAuth20SiteBase::GetUniqueName(std::wstring& name) {
    return Text(m_name, name);
}
QXResult QXOAuth20SiteBase::GetSiteName(std::wstring& name) {
    return Text(m_name, name);
}
// The site name is also the key under which the credentials are looked up, so renaming a site in
// its constructor also changes where its client id and secret are found.
QXResult QXOAuth20SiteBase::GetClientId(std::wstring& id) {
    return GetOAuthCredential(m_name, L"clientId", id);
}
QXResult QXOAuth20SiteBase::GetClientSecret(std::wstring& secret) {
    return GetOAuthCredential(m_name, L"clientSecret", secret);
}

// Both values are fetched into locals first, so id and secret are written only when both exist.
// They come back already encoded and go straight into a body or query without Enc.
QXResult QXOAuth20SiteBase::GetCredentials(std::wstring& id, std::wstring& secret) {
    std::wstring plainId, plainSecret;
    if (GetClientId(plainId) != QXResult::Ok || GetClientSecret(plainSecret) != QXResult::Ok)
        return QXResult::NotAvailable;
    id = Enc(plainId);
    secret = Enc(plainSecret);
    return QXResult::Ok;
}

// With the URI followed by "/?code=abc&state=xyz", rest is that tail, returnedState becomes "xyz"
// and value becomes "abc". With "/?error=denied&state=xyz" the state is still reported, but
// approved stays unset and value empty. The code counts only as the first parameter. It is kept
// percent-encoded as it stood in the address, and the token request writers rely on that.
// Comparing returnedState with the state sent out is left to the caller.
void QXOAuth20SiteBase::ParseCodeRedirect(const std::wstring& redirectURI, const std::wstring& url,
                                          QXOAuth20Redirect& redirect) {
    redirect = {};
    // Every string starts with the empty string, so without the first test an empty redirect URI
    // would make any page look like the redirect.
    if (redirectURI.empty() || !url.starts_with(redirectURI))
        return;
    // Set before the tail is examined, so a refusal also counts as the end of the sign-in and not
    // as just another page.
    redirect.state = QXOAuth20RedirectState::Code;
    std::wstring rest = url.substr(redirectURI.size());
    if (rest.starts_with(L"/?")) {
        // Dropping two characters removes "/?", as PairValue expects. The fragment is cut off
        // first, or it would become part of the last pair's value.
        std::wstring query = CutAt(rest.substr(2), L'#');
        redirect.returnedState = PairValue(query, L"state");
        if (rest.starts_with(L"/?code=")) {
            redirect.approved = true;
            redirect.value = CutAt(rest.substr(7), L'&');
        }
    }
}

// Dropbox ---------------------------------------------------------------

namespace {
// The secure host comes first and the plain redirect host is the first folder of its path.
// ParseRedirect depends on this exact shape to turn the secure address back into the plain one.
std::wstring SecureRedirectPrefix() {
    return L"https://" + GetOAuthHost(L"redirectSecure") + L"/" + GetOAuthHost(L"redirect") + L"/";
}
} // namespace

QXResult QXOAuth20SiteDropbox::GetRedirectURI(std::wstring& uri) {
    return Text(SecureRedirectPrefix() + L"OAuth", uri);
}
QXResult QXOAuth20SiteDropbox::GetRedirectCheckTiming(std::int32_t& timing) {
    timing = 2;
    return QXResult::Ok;
}
// The redirect URI sent here is the secure one, and WriteTokenRequest repeats the same one, since
// OAuth 2.0 wants both requests to name the same URI. The random state goes out here and comes
// back through ParseRedirect as returnedState.
QXResult QXOAuth20SiteDropbox::GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) {
    std::wstring id, redirect;
    if (GetClientId(id) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)GetRedirectURI(redirect); // always Ok
    return Text(OAuthHttpsURL(L"dropboxWeb", L"/oauth2/authorize") + L"?response_type=code&client_id=" +
                    Enc(id) + L"&redirect_uri=" + Enc(redirect) + L"&state=" + Enc(signIn.state),
                url);
}
QXResult QXOAuth20SiteDropbox::ParseRedirect(const std::wstring& url, const std::wstring&,
                                             QXOAuth20Redirect& redirect) {
    // The service sends the browser to the secure copy, which leads it on to
    // the plain page: only the plain page is the redirect.
    std::wstring uri;
    (void)GetRedirectURI(uri); // always Ok
    ReplaceAll(uri, SecureRedirectPrefix(), L"http://" + GetOAuthHost(L"redirect") + L"/");
    ParseCodeRedirect(uri, url, redirect);
    return QXResult::Ok;
}
QXResult QXOAuth20SiteDropbox::WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn&,
                                                 std::wstring& url, std::string& body) {
    std::wstring id, secret, redirect;
    if (GetCredentials(id, secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)GetRedirectURI(redirect); // always Ok
    // The code is inserted as it is because ParseCodeRedirect leaves it percent-encoded, and id
    // and secret were encoded by GetCredentials. Only the redirect URI is still plain here and
    // needs Enc.
    url = OAuthHttpsURL(L"dropboxApi", L"/oauth2/token");
    return Body(L"code=" + code + L"&grant_type=authorization_code&client_id=" + id + L"&client_secret=" +
                    secret + L"&redirect_uri=" + Enc(redirect),
                body);
}
// No refresh request is offered for this site; the outputs are left untouched, so callers must
// look at the result first.
QXResult QXOAuth20SiteDropbox::WriteRefreshRequest(const std::wstring&, std::wstring&, std::string&) {
    return QXResult::NotImplemented;
}
QXResult QXOAuth20SiteDropbox::GetLogoutURL(std::wstring& url) {
    return Text(OAuthHttpsURL(L"dropboxWeb", L"/logout"), url);
}
QXResult QXOAuth20SiteDropbox::GetLogoutCompleteURL(std::wstring& url) {
    return Text(OAuthHttpsURL(L"dropboxWeb", L"/"), url);
}
// The list is replaced, not added to, so hosts the caller already had in it are lost.
QXResult QXOAuth20SiteDropbox::GetAPIHosts(std::vector<std::wstring>& hosts) {
    hosts = {GetOAuthHost(L"dropboxApi"), GetOAuthHost(L"dropboxContent")};
    return QXResult::Ok;
}

// Facebook --------------------------------------------------------------

QXResult QXOAuth20SiteFacebook::GetRedirectURI(std::wstring& uri) {
    return Text(OAuthHttpsURL(L"facebookWeb", L"/connect/login_success.html"), uri);
}
QXResult QXOAuth20SiteFacebook::GetRedirectCheckTiming(std::int32_t& timing) {
    timing = 2;
    return QXResult::Ok;
}
// Asking for response_type=token makes the service put the token itself in the redirect, which is
// why ParseRedirect looks for "#access_token=" and not for a code. The scope is written already
// encoded, with %20 between its two entries.
QXResult QXOAuth20SiteFacebook::GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) {
    std::wstring id, redirect;
    if (GetClientId(id) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)GetRedirectURI(redirect); // always Ok
    return Text(OAuthHttpsURL(L"facebookWeb", L"/dialog/oauth") + L"?client_id=" + Enc(id) +
                    L"&redirect_uri=" + Enc(redirect) +
                    L"&scope=user_photos%20email&response_type=token&display=popup" +
                    L"&approval_prompt=force&state=" + Enc(signIn.state),
                url);
}
// The result is Ok in every case; what was found is told by redirect alone. After the success
// page's address, "#access_token=T&expires_in=60&state=S" gives value "T" and returnedState "S",
// while "?error=denied&state=S" gives only the state, unapproved.
QXResult QXOAuth20SiteFacebook::ParseRedirect(const std::wstring& url, const std::wstring&,
                                              QXOAuth20Redirect& redirect) {
    redirect = {};
    std::wstring uri;
    (void)GetRedirectURI(uri); // always Ok
    if (!url.starts_with(uri))
        return QXResult::Ok;
    std::wstring rest = url.substr(uri.size());
    redirect.state = QXOAuth20RedirectState::Implicit;
    if (rest.starts_with(L"#access_token=")) {
        redirect.value = CutAt(rest.substr(14), L'&');
        // Held to the bound of every other token; a longer one is no answer,
        // and the sign-in ends as failed.
        redirect.approved = IsTokenWithinBound(redirect.value);
        // An overlong token leaves the state as Implicit but unapproved, so the caller sees a
        // finished sign-in without a token.
        if (!redirect.approved)
            redirect.value.clear();
        redirect.returnedState = PairValue(rest.substr(1), L"state");
    } else if (rest.starts_with(L"?error=")) {
        // An error arrives in the query, not the fragment, so anything from '#' on is cut away
        // before the state is read.
        redirect.returnedState = PairValue(CutAt(rest.substr(1), L'#'), L"state");
    } else {
        // The success page with any other tail is not an answer, so the mark set above is taken
        // back and the sign-in can go on.
        redirect.state = QXOAuth20RedirectState::None;
    }
    return QXResult::Ok;
}
// The implicit grant has no code to trade in: the value from ParseRedirect is already an access
// token. ExchangeForLongLivedToken is the step that can follow it.
QXResult QXOAuth20SiteFacebook::WriteTokenRequest(const std::wstring&, const QXOAuth20SignIn&, std::wstring&,
                                                  std::string&) {
    return QXResult::NotImplemented;
}
QXResult QXOAuth20SiteFacebook::WriteRefreshRequest(const std::wstring&, std::wstring&, std::string&) {
    return QXResult::NotImplemented;
}
// There is no logout address for this site, and GetLogoutCompleteURL answers the same way, so
// callers must cope with both being absent.
QXResult QXOAuth20SiteFacebook::GetLogoutURL(std::wstring&) {
    return QXResult::NotImplemented;
}
QXResult QXOAuth20SiteFacebook::GetLogoutCompleteURL(std::wstring&) {
    return QXResult::NotImplemented;
}
QXResult QXOAuth20SiteFacebook::GetAPIHosts(std::vector<std::wstring>& hosts) {
    hosts = {GetOAuthHost(L"facebookGraph")};
    return QXResult::Ok;
}

// The new token is gathered in a local and moved out only after every check has passed, so on any
// other result longLived keeps what it held. The input token is last read before that move, so one
// string may serve as both arguments.
QXResult QXOAuth20SiteFacebook::ExchangeForLongLivedToken(const std::wstring& token,
                                                          std::wstring& longLived) {
    std::wstring id, secret;
    if (GetCredentials(id, secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    // The limit on the answer's size has to be set before Get, since it is Get that fetches the
    // body.
    std::shared_ptr<IQXHttpClient> client;
    if (CreateHttpClient(client) != QXResult::Ok || !client)
        return QXResult::Failed;
    (void)client->SetMaxBodySize(kQXMaxTokenAnswerBytes); // Ok for every client
    std::wstring url = OAuthHttpsURL(L"facebookGraph", L"/oauth/access_token") +
                       L"?grant_type=fb_exchange_token&client_id=" + id + L"&client_secret=" + secret +
                       L"&fb_exchange_token=" + Enc(token);
    if (!client->Get(url)) {
        std::int32_t code = -1;
        // The status is looked at only after Get has failed. A 400 means the server answered and
        // turned the exchange down; anything else, such as no connection, becomes NotAvailable, so
        // callers can treat the two differently.
        if (client->GetResponseCode(code) == QXResult::Ok && code == 400)
            return QXResult::TokenExchangeRefused;
        return QXResult::NotAvailable;
    }
    std::string bytes;
    std::wstring text;
    if (!ReadBodyText(*client, bytes) || !UTF8ToWideString(bytes, text))
        return QXResult::False;
    std::wstring found;
    // Today's answer is JSON; the older form was "access_token=...&expires=...".
    auto document = std::make_shared<QXJSONDocument>();
    // Once the answer parses as JSON that verdict is final: an object without a usable
    // access_token gives False and the older text form is not tried.
    if (ParseJSONText(text, document)) {
        if (!GetJSONString(*document, L"access_token", found) || found.empty())
            return QXResult::False;
    } else if (text.starts_with(L"access_token=")) {
        // The prefix is 13 characters long, so "access_token=T&expires=60" yields "T".
        found = CutAt(text.substr(13), L'&');
        if (found.empty())
            return QXResult::False;
    } else {
        return QXResult::False;
    }
    // The same bound as in ParseRedirect, applied to whichever form of answer held the token.
    if (!IsTokenWithinBound(found))
        return QXResult::False;
    longLived = std::move(found);
    return QXResult::Ok;
}

// mixi ------------------------------------------------------------------

QXResult QXOAuth20SiteMixi::GetRedirectURI(std::wstring& uri) {
    return Text(GetPlainRedirectURL(), uri);
}
QXResult QXOAuth20SiteMixi::GetRedirectCheckTiming(std::int32_t& timing) {
    timing = 1;
    return QXResult::Ok;
}
// Posts the client id and takes server_state from the JSON answer. The out parameter is written
// only on success; a missing or empty value counts as failure, so Ok promises a non-empty state.
QXResult QXOAuth20SiteMixi::RequestServerState(const std::wstring& clientId, std::wstring& serverState) {
    std::string body = "grant_type=server_state&client_id=";
    std::string id;
    if (!WideStringToUTF8(clientId, id))
        return QXResult::False;
    body += id;
    std::shared_ptr<IQXHttpClient> client;
    if (CreateHttpClient(client) != QXResult::Ok || !client)
        return QXResult::Failed;
    if (!client->Post(OAuthHttpsURL(L"mixiSecure", L"/2/token"),
                      reinterpret_cast<const std::uint8_t*>(body.data()),
                      static_cast<std::uint32_t>(body.size())))
        return QXResult::False;
    std::string text;
    auto document = std::make_shared<QXJSONDocument>();
    if (!ReadBodyText(*client, text) || !ParseJSONUTF8(text.data(), text.size(), document))
        return QXResult::False;
    std::wstring state;
    if (!GetJSONString(*document, L"server_state", state) || state.empty())
        return QXResult::False;
    serverState = std::move(state);
    return QXResult::Ok;
}
QXResult QXOAuth20SiteMixi::GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) {
    // Cleared before anything can fail, so a sign-in that is tried again cannot carry the server
    // state of an earlier attempt.
    signIn.serverState.clear();
    std::wstring id;
    if (GetClientId(id) != QXResult::Ok)
        return QXResult::NotAvailable;
    // This is a network request made while the address is being built, so the method returns only
    // after the service has answered or the request has failed. The state lands in signIn because
    // WriteTokenRequest needs it later.
    QXResult fetched = RequestServerState(id, signIn.serverState);
    if (fetched != QXResult::Ok)
        return fetched;
    return Text(OAuthHttpsURL(L"mixiWeb", L"/connect_authorize.pl") + L"?client_id=" + Enc(id) +
                    L"&response_type=code&scope=r_profile%20r_photo&display=pc&server_state=" +
                    Enc(signIn.serverState) + L"&state=" + Enc(signIn.state),
                url);
}
QXResult QXOAuth20SiteMixi::ParseRedirect(const std::wstring& url, const std::wstring&,
                                          QXOAuth20Redirect& redirect) {
    std::wstring uri;
    (void)GetRedirectURI(uri); // always Ok
    ParseCodeRedirect(uri, url, redirect);
    return QXResult::Ok;
}
// signIn must be the one GetAuthorizeURL filled, because the server state sent here has to be the
// one the authorise page was opened with. The code goes in unencoded for the same reason as with
// Dropbox.
QXResult QXOAuth20SiteMixi::WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn& signIn,
                                              std::wstring& url, std::string& body) {
    std::wstring id, secret, redirect;
    if (GetCredentials(id, secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)GetRedirectURI(redirect); // always Ok
    url = OAuthHttpsURL(L"mixiSecure", L"/2/token");
    return Body(L"grant_type=authorization_code&client_id=" + id + L"&client_secret=" + secret + L"&code=" +
                    code + L"&redirect_uri=" + Enc(redirect) + L"&server_state=" + Enc(signIn.serverState),
                body);
}
// Unlike the code, the refresh token is taken as plain text and is encoded here.
QXResult QXOAuth20SiteMixi::WriteRefreshRequest(const std::wstring& refreshToken, std::wstring& url,
                                                std::string& body) {
    std::wstring id, secret;
    if (GetCredentials(id, secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    url = OAuthHttpsURL(L"mixiSecure", L"/2/token");
    return Body(L"grant_type=refresh_token&client_id=" + id + L"&client_secret=" + secret +
                    L"&refresh_token=" + Enc(refreshToken),
                body);
}
QXResult QXOAuth20SiteMixi::GetLogoutURL(std::wstring& url) {
    return Text(OAuthHttpsURL(L"mixiWeb", L"/logout.pl"), url);
}
QXResult QXOAuth20SiteMixi::GetLogoutCompleteURL(std::wstring& url) {
    return Text(OAuthHttpsURL(L"mixiWeb", L"/"), url);
}
QXResult QXOAuth20SiteMixi::GetAPIHosts(std::vector<std::wstring>& hosts) {
    hosts = {GetOAuthHost(L"mixiApi")};
    return QXResult::Ok;
}

// OneDrive --------------------------------------------------------------

QXResult QXOAuth20SiteOneDrive::GetRedirectURI(std::wstring& uri) {
    return Text(GetPlainRedirectURL(), uri);
}
QXResult QXOAuth20SiteOneDrive::GetRedirectCheckTiming(std::int32_t& timing) {
    timing = 2;
    return QXResult::Ok;
}
// The scope is written already encoded: %2E is a dot and %20 separates the two entries. An added
// scope must be written in the same form.
QXResult QXOAuth20SiteOneDrive::GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) {
    std::wstring id, redirect;
    if (GetClientId(id) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)GetRedirectURI(redirect); // always Ok
    return Text(OAuthHttpsURL(L"microsoftLogin", L"/oauth20_authorize.srf") + L"?client_id=" + Enc(id) +
                    L"&scope=onedrive%2Ereadonly%20wl%2Eoffline_access&redirect_uri=" + Enc(redirect) +
                    L"&response_type=code&state=" + Enc(signIn.state),
                url);
}
QXResult QXOAuth20SiteOneDrive::ParseRedirect(const std::wstring& url, const std::wstring&,
                                              QXOAuth20Redirect& redirect) {
    std::wstring uri;
    (void)GetRedirectURI(uri); // always Ok
    ParseCodeRedirect(uri, url, redirect);
    return QXResult::Ok;
}
QXResult QXOAuth20SiteOneDrive::WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn&,
                                                  std::wstring& url, std::string& body) {
    std::wstring id, secret, redirect;
    if (GetCredentials(id, secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)GetRedirectURI(redirect); // always Ok
    url = OAuthHttpsURL(L"microsoftLogin", L"/oauth20_token.srf");
    // The code is still percent-encoded from the address and must not go through Enc, while the
    // plain redirect URI must.
    return Body(L"client_id=" + id + L"&redirect_uri=" + Enc(redirect) + L"&client_secret=" + secret +
                    L"&code=" + code + L"&grant_type=authorization_code",
                body);
}
// The redirect URI is sent along with the refresh token here, unlike in the mixi and Picasa
// refresh requests.
QXResult QXOAuth20SiteOneDrive::WriteRefreshRequest(const std::wstring& refreshToken, std::wstring& url,
                                                    std::string& body) {
    std::wstring id, secret, redirect;
    if (GetCredentials(id, secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)GetRedirectURI(redirect); // always Ok
    url = OAuthHttpsURL(L"microsoftLogin", L"/oauth20_token.srf");
    return Body(L"client_id=" + id + L"&redirect_uri=" + Enc(redirect) + L"&client_secret=" + secret +
                    L"&refresh_token=" + Enc(refreshToken) + L"&grant_type=refresh_token",
                body);
}
QXResult QXOAuth20SiteOneDrive::GetLogoutURL(std::wstring& url) {
    return Text(OAuthHttpsURL(L"microsoftLogin", L"/logout.srf"), url);
}
QXResult QXOAuth20SiteOneDrive::GetLogoutCompleteURL(std::wstring& url) {
    return Text(L"https://" + GetOAuthHost(L"msnPortal"), url);
}
QXResult QXOAuth20SiteOneDrive::GetAPIHosts(std::vector<std::wstring>& hosts) {
    hosts = {GetOAuthHost(L"oneDriveApi")};
    return QXResult::Ok;
}

// Picasa ----------------------------------------------------------------

namespace {
// Three scopes in encoded form, where %3A is ':' and %2F is '/'. The literals join into one
// string, so each scope after the first starts with %20 as its separator. GetAuthorizeURL inserts
// the text as it is; a new scope must be encoded by hand in the same way.
const wchar_t* const kPicasaScopes = L"https%3A%2F%2Fpicasaweb.google.com%2Fdata%2F"
                                     L"%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fplus.me"
                                     L"%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fuserinfo.email";
} // namespace

// This is not a web address but Google's out-of-band value: the browser is not sent to a page of
// ours, and the answer appears in the title of Google's own page. ParseRedirect therefore ignores
// the url.
QXResult QXOAuth20SitePicasa::GetRedirectURI(std::wstring& uri) {
    return Text(L"urn:ietf:wg:oauth:2.0:oob:auto", uri);
}
QXResult QXOAuth20SitePicasa::GetRedirectCheckTiming(std::int32_t& timing) {
    timing = 1;
    return QXResult::Ok;
}
QXResult QXOAuth20SitePicasa::GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) {
    std::wstring id, redirect;
    if (GetClientId(id) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)GetRedirectURI(redirect); // always Ok
    return Text(OAuthHttpsURL(L"googleAccounts", L"/o/oauth2/auth") + L"?client_id=" + Enc(id) +
                    L"&redirect_uri=" + Enc(redirect) + L"&scope=" + kPicasaScopes +
                    L"&response_type=code&state=" + Enc(signIn.state),
                url);
}
// The title "Success state=S&code=C" loses its first 8 characters; '&' is then at 7, so
// returnedState is the one character from 6, "S", and rest becomes "code=C", giving value "C".
// "Success code=C" is accepted too, with an empty returnedState. A title that matches neither form
// leaves redirect at its defaults, which means no answer yet.
QXResult QXOAuth20SitePicasa::ParseRedirect(const std::wstring&, const std::wstring& title,
                                            QXOAuth20Redirect& redirect) {
    redirect = {};
    if (title.starts_with(L"Success ")) {
        std::wstring rest = title.substr(8);
        // With a state the page says "Success state=<state>&code=<code>".
        if (rest.starts_with(L"state=")) {
            auto amp = rest.find(L'&');
            redirect.returnedState = rest.substr(6, amp == std::wstring::npos ? std::wstring::npos : amp - 6);
            rest = amp == std::wstring::npos ? std::wstring() : rest.substr(amp + 1);
        }
        // The code runs to the end of the title and is not cut at '&'. A success title without a
        // code leaves the redirect state unset, so it does not end the sign-in.
        if (rest.starts_with(L"code=")) {
            redirect.state = QXOAuth20RedirectState::Code;
            redirect.approved = true;
            redirect.value = rest.substr(5);
        }
    } else if (title.starts_with(L"Denied error=")) {
        // A refusal ends the sign-in: the redirect is marked as found but not approved, and no
        // state is read from it.
        redirect.state = QXOAuth20RedirectState::Code;
    }
    return QXResult::Ok;
}
QXResult QXOAuth20SitePicasa::WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn&,
                                                std::wstring& url, std::string& body) {
    std::wstring id, secret, redirect;
    if (GetCredentials(id, secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    (void)GetRedirectURI(redirect); // always Ok
    url = OAuthHttpsURL(L"googleAccounts", L"/o/oauth2/token");
    // The code comes from a page title as plain text: encoded for the form.
    return Body(L"code=" + Enc(code) + L"&client_id=" + id + L"&client_secret=" + secret + L"&redirect_uri=" +
                    Enc(redirect) + L"&grant_type=authorization_code",
                body);
}
QXResult QXOAuth20SitePicasa::WriteRefreshRequest(const std::wstring& refreshToken, std::wstring& url,
                                                  std::string& body) {
    std::wstring id, secret;
    if (GetCredentials(id, secret) != QXResult::Ok)
        return QXResult::NotAvailable;
    // Renewals go to a different host and path than the code exchange above, so a change to one
    // does not reach the other.
    url = OAuthHttpsURL(L"googleApis", L"/oauth2/v3/token");
    return Body(L"client_id=" + id + L"&client_secret=" + secret + L"&refresh_token=" + Enc(refreshToken) +
                    L"&grant_type=refresh_token",
                body);
}
QXResult QXOAuth20SitePicasa::GetLogoutURL(std::wstring& url) {
    std::wstring login = L"https://" + GetOAuthHost(L"googleAccounts") + L"/ServiceLogin";
    ReplaceAll(login, L":", L"%3a");
    ReplaceAll(login, L"/", L"%2f");
    ReplaceAll(login, L".", L"%2e");
    return Text(OAuthHttpsURL(L"googleAccounts", L"/Logout?continue=") + login, url);
}
QXResult QXOAuth20SitePicasa::GetLogoutCompleteURL(std::wstring& url) {
    return Text(OAuthHttpsURL(L"googleAccounts", L"/ServiceLogin"), url);
}
QXResult QXOAuth20SitePicasa::GetAPIHosts(std::vector<std::wstring>& hosts) {
    hosts = {GetOAuthHost(L"picasaWeb"), GetOAuthHost(L"googleApis")};
    return QXResult::Ok;
}

// Looked up under "Google" and not under the Picasa site name, so this key is set apart from that
// site's client id and secret.
QXResult GetGoogleAPIKey(std::wstring& key) {
    return GetOAuthCredential(L"Google", L"apiKey", key);
}
