/*
 * Lets the user follow other people's albums on a photo site through one of the user's own
 * accounts, the owner. The base class runs the common path: AddAccount finds the owner, turns a
 * pasted profile URL into a user id where the site's class can do that, has LookUpUser fetch name,
 * picture and link, and then makes, saves and registers the account. UpdateAccount repeats just
 * the lookup for an account that exists. The site classes differ in how they ask: Facebook puts
 * the owner's token into the URL, Mixi sends it in a header, and Picasa asks without a token.
 */
#include "app/accounts/QXPhotoSiteOthers.h"

#include "app/accounts/QXPhotoAccountOthers.h"
#include "app/accounts/QXWideRegex.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/QXHttpClientOAuth.h"
#include "app/photosite/QXOAuth20Sites.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/core/QXXml.h"

namespace {

using Document = std::shared_ptr<QXJSONDocument>;

// Gives an empty text when the encoding fails, which a caller cannot tell from an empty input.
std::wstring Encoded(const std::wstring& text) {
    std::wstring out;
    return EncodeURL(text, out) ? out : std::wstring();
}

// The document is replaced before anything is read, so it is not null even after a failure; only a
// true result says that it holds the answer.
bool ParseBody(IQXHttpClient& client, Document& document) {
    std::vector<std::uint8_t> body;
    document = std::make_shared<QXJSONDocument>();
    return client.ReadResponseBody(body) &&
           ParseJSONUTF8(reinterpret_cast<const char*>(body.data()), body.size(), document);
}

// A GET through a new client without any token; false when it failed.
bool PlainGet(const std::wstring& url, std::shared_ptr<IQXHttpClient>& client) {
    // Each step needs the one before it, and the chain stops at the first that fails. On success
    // the client stays with the caller, who reads the body from it.
    std::shared_ptr<IQXHttpClientFactoryService> factory;
    return GetHttpClientFactoryService(factory) == QXResult::Ok && factory &&
           factory->CreateHttpClient(client) == QXResult::Ok && client && client->Get(url);
}

// A bearer GET for a mixi owner: Ok with the parsed answer, NotAvailable when
// the service asks for a new sign-in, False for any other failure.
QXResult MixiGet(const std::shared_ptr<IQXPhotoAccount>& owner, const std::wstring& path,
                 Document& document) {
    QXHttpClientOAuth20 request(owner, true);
    switch (request.SendWithHeaderToken(OAuthHttpsURL(L"mixiApi", path.c_str()), L"Authorization", L"Bearer ",
                                        false)) {
    case QXOAuth20RequestResult::Done:
        // A request that went through can still carry a body that is not JSON, and that counts as
        // a failure like any other.
        return request.GetClient() && ParseBody(*request.GetClient(), document) ? QXResult::Ok
                                                                                : QXResult::False;
    case QXOAuth20RequestResult::SignInRequired:
        // Kept apart from the other failures because GetFriends ends quietly on it instead of
        // reporting an error.
        return QXResult::NotAvailable;
    case QXOAuth20RequestResult::Failed:
        break;
    }
    return QXResult::False;
}

// The second cast keeps an others account from being the owner of another one, even where it
// passes the first. A null account fails the first cast.
bool IsOAuth20Owner(const std::shared_ptr<IQXPhotoAccount>& account) {
    return dynamic_cast<QXPhotoAccountOAuth20*>(account.get()) &&
           !dynamic_cast<QXPhotoAccountOAuth20Others*>(account.get());
}

// The text of the first child element named `name` (prefix aside).
bool ChildText(xmlNode* parent, const char* name, std::wstring& text) {
    // Looks at direct children only and stops at the first of that name, even if its text cannot
    // be read. Without such a child the text stays as the caller had it.
    for (xmlNode* child = parent->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST name) == 0) {
            text.clear();
            return GetXMLText(child, text);
        }
    return false;
}

} // namespace

// The texts are looked up once, here, and GetUIDTexts keeps giving these. A site without a
// description passes null as its key and gets an empty text. The site is held weakly, so this
// object does not keep it alive.
QXPhotoSiteOthersBase::QXPhotoSiteOthersBase(std::weak_ptr<IQXPhotoSite> site, const wchar_t* labelKey,
                                             const wchar_t* descriptionKey)
    : m_site(std::move(site)), m_label(GetLocalizedString(labelKey)),
      m_description(descriptionKey ? GetLocalizedString(descriptionKey) : L"") {}

// Appends to the list without clearing it, in the order of the registry. An account that fails one
// of the questions is left out, and the call still ends with Ok.
QXResult QXPhotoSiteOthersBase::GetOwnAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts) {
    auto site = m_site.lock();
    std::wstring siteName;
    std::shared_ptr<IQXPhotoService> service;
    std::int32_t count = 0;
    if (!site || site->GetUniqueName(siteName) != QXResult::Ok || GetPhotoService(service) != QXResult::Ok ||
        !service || service->GetAccountCount(count) != QXResult::Ok)
        return QXResult::False;
    for (std::int32_t i = 0; i < count; ++i) {
        std::shared_ptr<IQXPhotoAccount> account;
        std::shared_ptr<IQXPhotoSite> accountSite;
        std::wstring name;
        // Others accounts have to be left out by their type: they report the same site as their
        // owner, so the comparison of names below would let them in.
        if (service->GetAccount(static_cast<unsigned>(i), account) == QXResult::Ok &&
            !dynamic_cast<QXPhotoAccountOAuth20Others*>(account.get()) &&
            account->GetPhotoSite(accountSite) == QXResult::Ok && accountSite &&
            accountSite->GetUniqueName(name) == QXResult::Ok && name == siteName)
            accounts.push_back(account);
    }
    return QXResult::Ok;
}

QXResult QXPhotoSiteOthersBase::GetUIDTexts(std::wstring& label, std::wstring& description) {
    label = m_label;
    description = m_description;
    return QXResult::Ok;
}

QXResult QXPhotoSiteOthersBase::CreateAccount(const std::wstring& userId, const std::wstring& displayName,
                                              const std::wstring& linkURL,
                                              std::shared_ptr<IQXPhotoAccount> owner,
                                              std::shared_ptr<IQXPhotoAccount>& account) {
    // Checked here as well as in FindOwner, because the owner is handed in by the caller. The
    // account is not touched when the owner is refused.
    if (!IsOAuth20Owner(owner))
        return QXResult::NotAvailable;
    account = std::make_shared<QXPhotoAccountOAuth20Others>(userId, displayName, linkURL, std::move(owner));
    return account ? QXResult::Ok : QXResult::Failed;
}

// The owner may be filled in even when this returns false, namely when the account exists but is
// not fit to be an owner, so go by the result.
bool QXPhotoSiteOthersBase::FindOwner(const std::wstring& siteName, const std::wstring& ownerName,
                                      std::shared_ptr<IQXPhotoAccount>& owner) {
    std::shared_ptr<IQXPhotoService> service;
    return GetPhotoService(service) == QXResult::Ok && service &&
           service->FindAccount(siteName, ownerName, owner) == QXResult::Ok && IsOAuth20Owner(owner);
}

// Takes a user id or a profile URL in person. Without the site or a fitting owner it returns False
// and leaves the message alone.
QXResult QXPhotoSiteOthersBase::AddAccount(const std::wstring& person, const std::wstring& ownerName,
                                           std::wstring& message) {
    auto site = m_site.lock();
    std::wstring siteName;
    std::shared_ptr<IQXPhotoAccount> owner;
    if (!site || site->GetUniqueName(siteName) != QXResult::Ok || !FindOwner(siteName, ownerName, owner))
        return QXResult::False;
    std::wstring userId = person;
    // Only some of the site classes can read URLs, which shows in whether this cast succeeds. It
    // needs the object to be held by a shared_ptr. For a class that cannot, or a text that does
    // not begin with "http", the text itself is used as the id.
    auto byURL = std::dynamic_pointer_cast<IQXPhotoSiteOthersInputAccountURL>(shared_from_this());
    if (person.rfind(L"http", 0) == 0 && byURL &&
        byURL->GetUserIdFromURL(person, ownerName, userId) != QXResult::Ok) {
        message = GetLocalizedString(L"string.QXPhotoSiteOthersBase.000000");
        return QXResult::NotFound;
    }
    // Set before the outcome is known, so the caller finds this text after a success as well and
    // must look at the result before showing it.
    message = GetLocalizedString(L"string.QXPhotoSiteOthersBase.000001");
    std::wstring name, picture, link;
    QXResult result = LookUpUser(userId, owner, name, picture, link);
    if (result != QXResult::Ok)
        return result;
    std::shared_ptr<IQXPhotoAccount> account;
    result = CreateAccount(userId, name, link, owner, account);
    if (result != QXResult::Ok)
        return result;
    auto others = std::dynamic_pointer_cast<QXPhotoAccountOAuth20Others>(account);
    if (!others)
        return QXResult::False;
    // Set before Save, so that the account is stored with its picture already known.
    others->SetThumbnailURL(picture);
    // Saved before it is registered: an account that could not be written never appears in the
    // list, where it would be gone after the next start.
    result = others->Save();
    if (result != QXResult::Ok)
        return result;
    std::shared_ptr<IQXPhotoService> service;
    result = GetPhotoService(service);
    return result == QXResult::Ok ? (service ? service->AddAccount(account) : QXResult::Failed) : result;
}

// Changes the account in memory and does not save it; that is left to the caller. A null account
// or one of another type gives False.
QXResult QXPhotoSiteOthersBase::UpdateAccount(std::shared_ptr<IQXPhotoAccount> account) {
    auto others = std::dynamic_pointer_cast<QXPhotoAccountOAuth20Others>(account);
    std::shared_ptr<IQXPhotoAccount> owner;
    std::wstring userId, name, picture, link;
    if (!others || others->GetUniqueName(userId) != QXResult::Ok ||
        others->GetOwnerAccount(owner) != QXResult::Ok)
        return QXResult::False;
    // Fetched into local variables first, so the account keeps its old values when the lookup
    // fails.
    const QXResult result = LookUpUser(userId, owner, name, picture, link);
    if (result != QXResult::Ok)
        return result;
    (void)others->SetDisplayName(name); // storing a field always succeeds
    others->SetThumbnailURL(picture);
    (void)others->SetLinkURL(link); // as above
    return QXResult::Ok;
}

QXPhotoSiteOthersFacebook::QXPhotoSiteOthersFacebook(std::weak_ptr<IQXPhotoSite> site)
    : QXPhotoSiteOthersBase(std::move(site), L"string.QXPhotoSiteOthersFacebook.000000",
                            L"string.QXPhotoSiteOthersFacebook.000001") {}

// The longer form must be tried first. From "/pages/Some/123?x=1" after the domain it takes "123",
// while the short pattern would match too and take "pages". The domain is escaped so that its dots
// match only dots.
bool QXPhotoSiteOthersFacebook::CandidateFromURL(const std::wstring& url, std::wstring& candidate) {
    const std::wstring domain = EscapeWideRegex(GetOAuthHost(L"facebookDomain"));
    std::vector<std::wstring> groups;
    if (SearchWideRegex(L"https://(www\\.|m\\.)" + domain + L"/(pages|groups)/[^/]+/([^/?$]+)", url,
                        groups) &&
        groups.size() > 3 && !groups[3].empty()) {
        candidate = groups[3];
        return true;
    }
    if (SearchWideRegex(L"https://(www\\.|m\\.)" + domain + L"/([^/?$]+)", url, groups) &&
        groups.size() > 2 && !groups[2].empty()) {
        candidate = groups[2];
        return true;
    }
    return false;
}

QXResult QXPhotoSiteOthersFacebook::GraphLookUp(const std::wstring& userId,
                                                const std::shared_ptr<IQXPhotoAccount>& owner,
                                                std::wstring& answeredId, Person& person) {
    if (!owner)
        return QXResult::False;
    std::wstring token;
    // Only a refused token ends the lookup here; after other results the answer to the request
    // decides.
    if (owner->GetAccessToken(token) == QXResult::TokenExchangeRefused)
        return QXResult::False;
    // The id comes from the user: encoded, it stays one path component.
    std::shared_ptr<IQXHttpClient> client;
    Document answer;
    // These point at parts of the answer, so they are used only while it is alive.
    const QXJSONValue* picture = nullptr;
    const QXJSONValue* data = nullptr;
    if (!PlainGet(OAuthHttpsURL(L"facebookGraph",
                                (L"/v2.4/" + Encoded(userId) +
                                 L"?locale=ja_JP&fields=name,id,link,picture&access_token=" + Encoded(token))
                                    .c_str()),
                  client) ||
        !ParseBody(*client, answer) || !GetJSONString(*answer, L"name", person.name) ||
        !GetJSONString(*answer, L"id", answeredId) || !GetJSONString(*answer, L"link", person.link) ||
        !GetJSONObject(*answer, L"picture", picture) || !GetJSONObject(*picture, L"data", data) ||
        !GetJSONString(*data, L"url", person.picture))
        return QXResult::False;
    // Stored under the id in the answer, not under what was asked for. When GetUserIdFromURL asks
    // for "some.page" and is told "42", AddAccount goes on with "42", and LookUpUser finds it here
    // without a second request. Only complete answers get this far.
    m_lookupCache.insert_or_assign(answeredId, person);
    return QXResult::Ok;
}

QXResult QXPhotoSiteOthersFacebook::LookUpUser(const std::wstring& userId,
                                               std::shared_ptr<IQXPhotoAccount> owner,
                                               std::wstring& displayName, std::wstring& pictureURL,
                                               std::wstring& profileLink) {
    Person person;
    // An id found here needs neither an owner nor a request, and gives the values of the last
    // answer. UpdateAccount comes through here too, so it gets the stored values for such an id.
    if (auto found = m_lookupCache.find(userId); found != m_lookupCache.end()) {
        person = found->second;
    } else {
        std::wstring answeredId;
        const QXResult result = GraphLookUp(userId, owner, answeredId, person);
        if (result != QXResult::Ok)
            return result;
    }
    displayName = person.name;
    pictureURL = person.picture;
    profileLink = person.link;
    return QXResult::Ok;
}

QXResult QXPhotoSiteOthersFacebook::GetUserIdFromURL(const std::wstring& url, const std::wstring& ownerName,
                                                     std::wstring& userId) {
    std::wstring candidate;
    std::shared_ptr<IQXPhotoAccount> owner;
    Person person;
    // The name has to be exactly the site's unique name, since accounts are found by it.
    if (!CandidateFromURL(url, candidate) || !FindOwner(L"Facebook", ownerName, owner))
        return QXResult::False;
    // The person is dropped here, but GraphLookUp has kept it in the cache for the LookUpUser that
    // follows.
    return GraphLookUp(candidate, owner, userId, person);
}

QXPhotoSiteOthersMixi::QXPhotoSiteOthersMixi(std::weak_ptr<IQXPhotoSite> site)
    : QXPhotoSiteOthersBase(std::move(site), L"string.QXPhotoSiteOthersMixi.000000", nullptr) {}

QXResult QXPhotoSiteOthersMixi::LookUpUser(const std::wstring& userId, std::shared_ptr<IQXPhotoAccount> owner,
                                           std::wstring& displayName, std::wstring& pictureURL,
                                           std::wstring& profileLink) {
    if (!owner)
        return QXResult::False;
    Document answer;
    const QXJSONValue* entry = nullptr;
    // A needed sign-in becomes a plain False here. The texts are written straight to the caller's
    // variables, so after a failure some may be set and others not.
    if (MixiGet(owner, L"/2/people/" + Encoded(userId) + L"/@self", answer) != QXResult::Ok ||
        !GetJSONObject(*answer, L"entry", entry) || !GetJSONString(*entry, L"displayName", displayName) ||
        !GetJSONString(*entry, L"thumbnailUrl", pictureURL) ||
        !GetJSONString(*entry, L"profileUrl", profileLink))
        return QXResult::False;
    return QXResult::Ok;
}

// Appends id and display name of each friend, page by page. When the page limit is reached, it
// returns Ok with what it has so far.
QXResult QXPhotoSiteOthersMixi::GetFriends(const std::wstring& ownerName,
                                           std::vector<std::pair<std::wstring, std::wstring>>& friends) {
    std::shared_ptr<IQXPhotoAccount> owner;
    if (!FindOwner(L"Mixi", ownerName, owner))
        return QXResult::False;
    std::int32_t start = 0;
    for (int page = 0; page < kMaxFriendPages; ++page) {
        Document answer;
        const QXJSONValue* entries = nullptr;
        const QXResult got =
            MixiGet(owner,
                    page == 0 ? L"/2/people/@me/@friends"
                              : L"/2/people/@me/@friends?startIndex=" + std::to_wstring(start),
                    answer);
        // Ok here can mean an empty or a partial list, as the friends of the pages before stay in
        // it.
        if (got == QXResult::NotAvailable)
            return QXResult::Ok; // the sign-in page is on its way
        if (got != QXResult::Ok || !GetJSONArray(*answer, L"entry", entries))
            return QXResult::False;
        for (const auto& entry : entries->GetArray()) {
            std::wstring id, name;
            // One entry without an id or a name fails the whole call, and the friends added before
            // it stay in the list.
            if (!GetJSONString(entry, L"id", id) || !GetJSONString(entry, L"displayName", name))
                return QXResult::False;
            friends.emplace_back(id, name);
        }
        std::int32_t startIndex = 0, perPage = 0, total = 0;
        if (!GetJSONInteger(*answer, L"startIndex", startIndex) ||
            !GetJSONInteger(*answer, L"itemsPerPage", perPage) ||
            !GetJSONInteger(*answer, L"totalResults", total))
            return QXResult::False;
        // Added in 64 bits, as the sum of two large 32-bit numbers from the service could
        // overflow. With 20 a page and 45 in all, next is 20, then 40, then 60, which is past the
        // total and ends the loop.
        const std::int64_t next = static_cast<std::int64_t>(startIndex) + perPage;
        // A page that does not move the start on would be asked for again and again.
        if (next >= total || next <= start || perPage <= 0)
            return QXResult::Ok;
        // Fits again: next is below total here, which is itself a 32-bit number.
        start = static_cast<std::int32_t>(next);
    }
    return QXResult::Ok;
}

QXPhotoSiteOthersPicasa::QXPhotoSiteOthersPicasa(std::weak_ptr<IQXPhotoSite> site)
    : QXPhotoSiteOthersBase(std::move(site), L"string.QXPhotoSiteOthersPicasa.000000",
                            L"string.QXPhotoSiteOthersPicasa.000001") {}

// Profile addresses come in two forms. The path "/12345/posts" holds the id itself, so "12345" is
// taken without a request; "/+Example" holds a chosen name, whose id has to be searched for. The
// owner's name is not needed for either.
QXResult QXPhotoSiteOthersPicasa::GetUserIdFromURL(const std::wstring& url, const std::wstring&,
                                                   std::wstring& userId) {
    std::vector<std::wstring> groups;
    if (!SearchWideRegex(L"https://" + EscapeWideRegex(GetOAuthHost(L"googlePlus")) + L"/([^/?$]+)", url,
                         groups) ||
        groups.size() < 2 || groups[1].empty())
        return QXResult::InvalidArgument;
    if (groups[1][0] != L'+') {
        userId = groups[1];
        return QXResult::Ok;
    }
    return SearchPerson(groups[1].substr(1), userId) ? QXResult::Ok : QXResult::False;
}

bool QXPhotoSiteOthersPicasa::SearchPerson(const std::wstring& name, std::wstring& userId) {
    std::wstring key;
    // Without a key the search is still sent, with an empty one, and its answer decides.
    if (GetGoogleAPIKey(key) != QXResult::Ok)
        key.clear();
    const std::wstring prefix = L"https://" + GetOAuthHost(L"googlePlus") + L"/+";
    const std::wstring query = L"/plus/v1/people?query=" + Encoded(name) + L"&key=" + Encoded(key);
    std::wstring pageToken;
    for (int page = 0; page < kMaxSearchPages; ++page) {
        std::shared_ptr<IQXHttpClient> client;
        Document answer;
        const QXJSONValue* items = nullptr;
        const std::wstring path = pageToken.empty() ? query : query + L"&pageToken=" + Encoded(pageToken);
        if (!PlainGet(OAuthHttpsURL(L"googleApis", path.c_str()), client) || !ParseBody(*client, answer) ||
            !GetJSONArray(*answer, L"items", items))
            return false;
        // The search may return people who merely resemble the name. One is accepted only if the
        // profile URL is the prefix followed by exactly this name, case included; an item without
        // a URL or an id is passed over and does not end the search.
        for (const auto& item : items->GetArray()) {
            std::wstring url, id;
            if (GetJSONString(item, L"url", url) && url.rfind(prefix, 0) == 0 &&
                url.substr(prefix.size()) == name && GetJSONString(item, L"id", id)) {
                userId = id;
                return true;
            }
        }
        std::wstring next;
        // A token that comes back unchanged would fetch the same page again. The page limit covers
        // tokens that repeat in a longer circle.
        if (!GetJSONString(*answer, L"nextPageToken", next) || next.empty() || next == pageToken)
            return false;
        pageToken = next;
    }
    return false;
}

// Asks for the user's feed without a token, so the owner is ignored and may be null.
QXResult QXPhotoSiteOthersPicasa::LookUpUser(const std::wstring& userId, std::shared_ptr<IQXPhotoAccount>,
                                             std::wstring& displayName, std::wstring& pictureURL,
                                             std::wstring& profileLink) {
    std::shared_ptr<IQXHttpClient> client;
    LQXPath body;
    QXXMLDocumentPtr document;
    if (!PlainGet(OAuthHttpsURL(L"picasaWeb", (L"/data/feed/api/user/" + Encoded(userId) +
                                               L"?kind=photo&fields=gphoto:nickname,gphoto:thumbnail,author")
                                                  .c_str()),
                  client) ||
        !client->GetResponseBodyPath(body) || !ReadXMLFile(body, document))
        return QXResult::False;
    // The nodes belong to the document, which must outlive the use of them below.
    xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root)
        return QXResult::False;
    std::wstring name, picture, link;
    (void)ChildText(root, "nickname", name);     // a missing text fails below
    (void)ChildText(root, "thumbnail", picture); // as above
    // The link sits one level deeper than the other two texts, in the uri of the author. Only the
    // first author is looked at.
    for (xmlNode* child = root->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST "author") == 0) {
            (void)ChildText(child, "uri", link); // as above
            break;
        }
    // All three texts are required. They are copied out only after this check, so the caller's
    // variables are unchanged when it fails.
    if (name.empty() || picture.empty() || link.empty())
        return QXResult::False;
    displayName = name;
    pictureURL = picture;
    profileLink = link;
    return QXResult::Ok;
}
