/*
 * Turns the tokens of a finished sign-in into a saved photo account. OnToken makes an account for
 * the site, stores the tokens in it, has a profile reader fill in name, link and picture, then
 * adds and saves it. The readers sign their requests with the account they fill, so the tokens
 * must be stored before a reader runs. They chain steps with && or ||, so a pointer into the
 * parsed answer is used only after the lookup that set it succeeded. The account reaches the photo
 * service last, so a sign-in that fails earlier leaves nothing there.
 */
#include "app/accounts/QXTokenHandlers.h"

#include "app/accounts/QXPhotoAccount.h"
#include "app/photosite/IQXOAuthSites.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXHttpClientOAuth.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXTemporaryFile.h"
#include "framework/core/QXTextHelpers.h"

#include <vector>

namespace {

using Document = std::shared_ptr<QXJSONDocument>;

// The document is replaced even when parsing fails, so callers must look at the result before they
// read it. A null client, an unreadable body and text that does not parse all give false.
bool ParseAnswer(const std::shared_ptr<IQXHttpClient>& client, Document& document) {
    std::vector<std::uint8_t> body;
    document = std::make_shared<QXJSONDocument>();
    return client && client->ReadResponseBody(body) &&
           ParseJSONUTF8(reinterpret_cast<const char*>(body.data()), body.size(), document);
}

// A GET signed with the account's OAuth 1.0a token, its answer parsed.
bool SignedGet(const std::shared_ptr<IQXPhotoAccount>& account, const std::wstring& url,
               const std::wstring& parameters, Document& document) {
    // The request lives only for this call; the parsed answer outlives it because the caller holds
    // the document.
    QXHttpClientOAuth10 request(account);
    return request.Get(url, parameters) && ParseAnswer(request.GetClient(), document);
}

// A GET (or a POST of "null") with the token as a bearer header, its answer parsed.
bool BearerRequest(const std::shared_ptr<IQXPhotoAccount>& account, const std::wstring& url, bool postNull,
                   Document& document) {
    QXHttpClientOAuth20 request(account, true);
    // Four bytes without a terminator, which is why the length 4 is passed along with them below.
    // The body is the JSON literal null, for a call that takes no arguments.
    static const std::uint8_t kNull[] = {'n', 'u', 'l', 'l'};
    // The content type describes the posted body, so a GET goes out without it. If the header
    // cannot be set, nothing is sent.
    if (postNull &&
        request.AddRequestHeader(L"Content-Type", L"application/json; charset=utf-8") != QXResult::Ok)
        return false;
    // Any result other than Done ends here with false, and the body is not parsed.
    return request.SendWithHeaderToken(url, L"Authorization", L"Bearer ", postNull,
                                       postNull ? kNull : nullptr,
                                       postNull ? 4 : 0) == QXOAuth20RequestResult::Done &&
           ParseAnswer(request.GetClient(), document);
}

// A GET with the token as the query's access_token, its answer parsed.
bool QueryTokenGet(const std::shared_ptr<IQXPhotoAccount>& account, const std::wstring& url,
                   Document& document) {
    QXHttpClientOAuth20 request(account, true);
    return request.GetWithQueryToken(url, L"access_token") == QXOAuth20RequestResult::Done &&
           ParseAnswer(request.GetClient(), document);
}

void SetThumbnail(const std::shared_ptr<IQXPhotoAccount>& account, const std::wstring& url) {
    // The thumbnail is set through the concrete class, so an account of another class is passed
    // over silently and keeps no picture.
    if (auto own = std::dynamic_pointer_cast<QXPhotoAccount>(account))
        own->SetThumbnailURL(url);
}

// The folder picture of the templates, for services without a profile picture.
void SetFolderPicture(const std::shared_ptr<IQXPhotoAccount>& account) {
    // Each step depends on the one before it. If one fails, the account is left without this
    // picture, and the sign-in still goes on because nothing is reported.
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath picture;
    std::wstring url;
    if (GetDirectoryService(directories) == QXResult::Ok && directories &&
        directories->GetDirectory(kQXDirTemplates, picture, false) == QXResult::Ok &&
        picture.Append(L"Glimmerbox/views/PhotoAlbum/img/Folder.png") && picture.GetFileURL(url))
        SetThumbnail(account, url);
}

// Reads `key` of `object` into the setter; false when it is missing.
bool Take(const QXJSONValue& object, const wchar_t* key, const std::shared_ptr<IQXPhotoAccount>& account,
          QXResult (IQXPhotoAccount::*set)(const std::wstring&)) {
    std::wstring text;
    // False also when the setter refuses the text, so a chain of Take calls stops at the first
    // field that is missing or not accepted. The form (*account).*set is needed because shared_ptr
    // has no ->* operator.
    return GetJSONString(object, key, text) && ((*account).*set)(text) == QXResult::Ok;
}

// True as soon as the key holds a string, whatever becomes of the thumbnail itself. Readers that
// end on this call therefore require the picture's URL to be present in the answer.
bool TakeThumbnail(const QXJSONValue& object, const wchar_t* key,
                   const std::shared_ptr<IQXPhotoAccount>& account) {
    std::wstring url;
    if (!GetJSONString(object, key, url))
        return false;
    SetThumbnail(account, url);
    return true;
}

// A reader's failure becomes False rather than Failed; OnToken goes on only after Ok, so either
// would stop the sign-in.
QXResult Done(bool ok) {
    return ok ? QXResult::Ok : QXResult::False;
}

std::wstring Encoded(const std::wstring& text) {
    std::wstring out;
    // Text that cannot be encoded becomes an empty part of the URL, not an error; callers get no
    // other sign of it.
    return EncodeURL(text, out) ? out : std::wstring();
}

// Makes the account of the site's class, with the site's name set.
QXResult MakeAccount(const std::wstring& siteName, std::shared_ptr<IQXPhotoAccount>& account) {
    std::shared_ptr<IQXPhotoService> service;
    std::shared_ptr<IQXPhotoSite> site;
    // A missing service, an unknown site and a site that makes no account all come back as Failed.
    // The account's own answer to the site name is returned as it is.
    if (GetPhotoService(service) != QXResult::Ok || !service ||
        service->FindSite(siteName, site) != QXResult::Ok || site->CreateAccount(account) != QXResult::Ok ||
        !account)
        return QXResult::Failed;
    return account->SetPhotoSiteUniqueName(siteName);
}

// Save runs only once the service has accepted the account, and its result becomes the result of
// the sign-in. The profile must be filled in by then, since the unique name is among the fields it
// sets.
QXResult AddAndSave(const std::shared_ptr<IQXPhotoAccount>& account) {
    std::shared_ptr<IQXPhotoService> service;
    QXResult result = GetPhotoService(service);
    if (result == QXResult::Ok)
        result = service ? service->AddAccount(account) : QXResult::Failed;
    return result == QXResult::Ok ? account->Save() : result;
}

// Every sign-in ends on the root view, whatever came of it.
QXResult ReturnToRoot(QXResult result) {
    (void)ExecuteActionAsync(L"ReturnRootView"); // without an action service there is no view to return to
    // Passed through unchanged, so OnToken can end each of its paths with one return.
    return result;
}

} // namespace

QXResult FetchProfile500px(const std::shared_ptr<IQXPhotoAccount>& account) {
    Document answer;
    const QXJSONValue* user = nullptr;
    const QXJSONValue* avatars = nullptr;
    const QXJSONValue* large = nullptr;
    std::int32_t id = 0;
    std::wstring name;
    // The numeric id becomes the unique name as decimal text, while the username serves as both
    // display name and the path of the link: "ann" gives the path "/ann". Temporary strings passed
    // with c_str() live until the whole condition is evaluated, so the pointers stay valid during
    // the calls.
    if (!SignedGet(account, OAuthHttpsURL(L"500pxApi", L"/v1/users"), L"", answer) ||
        !GetJSONObject(*answer, L"user", user) || !GetJSONInteger(*user, L"id", id) ||
        account->SetUniqueName(std::to_wstring(id)) != QXResult::Ok ||
        !GetJSONString(*user, L"username", name) || account->SetDisplayName(name) != QXResult::Ok ||
        account->SetLinkURL(OAuthHttpsURL(L"500pxWeb", (L"/" + Encoded(name)).c_str())) != QXResult::Ok ||
        !GetJSONObject(*user, L"avatars", avatars) || !GetJSONObject(*avatars, L"large", large))
        return QXResult::False;
    // The picture is at avatars.large.http. Without it the reader returns False, although the
    // other fields are already set.
    return Done(TakeThumbnail(*large, L"http", account));
}

QXResult FetchProfileDropbox(const std::shared_ptr<IQXPhotoAccount>& account) {
    Document answer;
    const QXJSONValue* name = nullptr;
    // This call is a POST with a null body, unlike the other bearer requests here. The display
    // name lies one level down, in the "name" object.
    const bool ok =
        BearerRequest(account, OAuthHttpsURL(L"dropboxApi", L"/2/users/get_current_account"), true, answer) &&
        Take(*answer, L"account_id", account, &IQXPhotoAccount::SetUniqueName) &&
        Take(*answer, L"referral_link", account, &IQXPhotoAccount::SetLinkURL) &&
        GetJSONObject(*answer, L"name", name) &&
        Take(*name, L"display_name", account, &IQXPhotoAccount::SetDisplayName);
    // The answer's picture is not read; the template folder stands in, and only once all required
    // fields are there.
    if (ok)
        SetFolderPicture(account);
    return Done(ok);
}

QXResult FetchProfileFacebook(const std::shared_ptr<IQXPhotoAccount>& account) {
    Document answer;
    std::wstring id;
    // The id is taken first because the picture's URL is built from it.
    if (!QueryTokenGet(account, OAuthHttpsURL(L"facebookGraph", L"/v2.4/me?fields=id,name,link&locale=ja_JP"),
                       answer) ||
        !GetJSONString(*answer, L"id", id) || account->SetUniqueName(id) != QXResult::Ok)
        return QXResult::False;
    // No request is made for the picture here; only its URL is stored. An id of 42 gives the path
    // "/42/picture?type=large".
    SetThumbnail(account,
                 OAuthHttpsURL(L"facebookGraph", (L"/" + Encoded(id) + L"/picture?type=large").c_str()));
    return Done(Take(*answer, L"name", account, &IQXPhotoAccount::SetDisplayName) &&
                Take(*answer, L"link", account, &IQXPhotoAccount::SetLinkURL));
}

QXResult FetchProfileFlickr(const std::shared_ptr<IQXPhotoAccount>& account) {
    const std::wstring url = OAuthHttpsURL(L"flickrApi", L"/services/rest/");
    Document login, info;
    const QXJSONValue* user = nullptr;
    const QXJSONValue* username = nullptr;
    const QXJSONValue* person = nullptr;
    const QXJSONValue* photos = nullptr;
    std::wstring id, server, nsid;
    std::int32_t farm = 0;
    // Two requests are needed: the login test tells whose token this is, and the second call reads
    // that person's icon and link. Flickr wraps texts in an object, so the name is read from
    // username._content.
    if (!SignedGet(account, url, L"method=flickr.test.login&format=json&nojsoncallback=1", login) ||
        !GetJSONObject(*login, L"user", user) || !GetJSONString(*user, L"id", id) ||
        account->SetUniqueName(id) != QXResult::Ok || !GetJSONObject(*user, L"username", username) ||
        !Take(*username, L"_content", account, &IQXPhotoAccount::SetDisplayName))
        return QXResult::False;
    // The id goes into the query encoded, so an odd id cannot add fields.
    if (!SignedGet(account, url,
                   L"method=flickr.people.getInfo&format=json&nojsoncallback=1&user_id=" + Encoded(id),
                   info) ||
        !GetJSONObject(*info, L"person", person) || !GetJSONInteger(*person, L"iconfarm", farm) ||
        !GetJSONString(*person, L"iconserver", server) || !GetJSONString(*person, L"nsid", nsid))
        return QXResult::False;
    // The default icon is used only when farm is 0 and server is "0" together. Farm 6 with server
    // "5" gives a host starting with "farm6." and a path of "/5/buddyicons/", the encoded nsid and
    // ".jpg"; farm 1 with server "0" still takes this branch.
    if (farm != 0 || server != L"0")
        SetThumbnail(account, L"http://farm" + std::to_wstring(farm) + L"." + GetOAuthHost(L"flickrFarm") +
                                  L"/" + Encoded(server) + L"/buddyicons/" + Encoded(nsid) + L".jpg");
    else
        SetThumbnail(account, OAuthHttpsURL(L"flickrWeb", L"/images/buddyicon.gif"));
    return Done(GetJSONObject(*person, L"photosurl", photos) &&
                Take(*photos, L"_content", account, &IQXPhotoAccount::SetLinkURL));
}

QXResult FetchProfileMixi(const std::shared_ptr<IQXPhotoAccount>& account) {
    // Two documents, because the thumbnail comes from a second request with primary=true. Both
    // requests must succeed; a failed second one gives False even though id, name and link are
    // already set.
    Document self, primary;
    const QXJSONValue* entry = nullptr;
    const QXJSONValue* primaryEntry = nullptr;
    return Done(BearerRequest(account, OAuthHttpsURL(L"mixiApi", L"/2/people/@me/@self"), false, self) &&
                GetJSONObject(*self, L"entry", entry) &&
                Take(*entry, L"id", account, &IQXPhotoAccount::SetUniqueName) &&
                Take(*entry, L"displayName", account, &IQXPhotoAccount::SetDisplayName) &&
                Take(*entry, L"profileUrl", account, &IQXPhotoAccount::SetLinkURL) &&
                BearerRequest(account, OAuthHttpsURL(L"mixiApi", L"/2/people/@me/@self?primary=true"), false,
                              primary) &&
                GetJSONObject(*primary, L"entry", primaryEntry) &&
                TakeThumbnail(*primaryEntry, L"thumbnailUrl", account));
}

QXResult FetchProfileOneDrive(const std::shared_ptr<IQXPhotoAccount>& account) {
    Document answer;
    const QXJSONValue* createdBy = nullptr;
    const QXJSONValue* user = nullptr;
    // The service is asked for the drive's root folder, and the user is taken from its
    // createdBy.user. The link is the webUrl of the folder itself, not of the user.
    const bool ok =
        BearerRequest(account, OAuthHttpsURL(L"oneDriveApi", L"/v1.0/drive/root"), false, answer) &&
        GetJSONObject(*answer, L"createdBy", createdBy) && GetJSONObject(*createdBy, L"user", user) &&
        Take(*user, L"id", account, &IQXPhotoAccount::SetUniqueName) &&
        Take(*user, L"displayName", account, &IQXPhotoAccount::SetDisplayName) &&
        Take(*answer, L"webUrl", account, &IQXPhotoAccount::SetLinkURL);
    if (ok)
        SetFolderPicture(account);
    return Done(ok);
}

QXResult FetchProfilePicasa(const std::shared_ptr<IQXPhotoAccount>& account) {
    Document answer;
    std::wstring id, name;
    const QXJSONValue* emails = nullptr;
    const QXJSONValue* image = nullptr;
    if (!QueryTokenGet(account, OAuthHttpsURL(L"googleApis", L"/plus/v1/people/me"), answer) ||
        !GetJSONString(*answer, L"id", id) || account->SetUniqueName(id) != QXResult::Ok ||
        account->SetLinkURL(OAuthHttpsURL(L"picasaWeb", (L"/" + Encoded(id)).c_str())) != QXResult::Ok)
        return QXResult::False;
    // An absent and an empty display name are treated alike, and the e-mail list is the fallback.
    // Without that list the name stays as it is and goes to SetDisplayName.
    if ((!GetJSONString(*answer, L"displayName", name) || name.empty()) &&
        GetJSONArray(*answer, L"emails", emails)) {
        name.clear();
        // The first entry with a "value" string wins: if the first has none and the second has
        // one, the second is taken and the rest are not looked at.
        for (const auto& email : emails->GetArray())
            if (GetJSONString(email, L"value", name))
                break;
    }
    if (account->SetDisplayName(name) != QXResult::Ok)
        return QXResult::False;
    return Done(GetJSONObject(*answer, L"image", image) && TakeThumbnail(*image, L"url", account));
}

// The file has to outlast FetchProfile, because the account refers to it by URL until OnToken has
// saved it. That is why it is removed here and not at the end of the reader.
QXGetOAuthTokenHandlerTumblr::~QXGetOAuthTokenHandlerTumblr() {
    if (m_avatar.Exists())
        (void)m_avatar.RemoveFile(); // a file left behind lies in the temporary folder only
}

QXResult QXGetOAuthTokenHandlerTumblr::FetchProfile(const std::shared_ptr<IQXPhotoAccount>& account) {
    Document info, blog;
    const QXJSONValue* response = nullptr;
    const QXJSONValue* user = nullptr;
    const QXJSONValue* blogObject = nullptr;
    std::wstring blogName, key;
    std::shared_ptr<IQXOAuth10Service> service;
    std::shared_ptr<IQXOAuth10Site> site;
    // The user's name doubles as the name of the blog asked for next. The consumer key is fetched
    // from the Tumblr site because the blog calls below pass it as api_key.
    if (!SignedGet(account, OAuthHttpsURL(L"tumblrApi", L"/v2/user/info"), L"", info) ||
        !GetJSONObject(*info, L"response", response) || !GetJSONObject(*response, L"user", user) ||
        !GetJSONString(*user, L"name", blogName) || GetOAuth10Service(service) != QXResult::Ok || !service ||
        service->FindSite(L"Tumblr", site) != QXResult::Ok || !site ||
        site->GetConsumerKey(key) != QXResult::Ok)
        return QXResult::False;
    // A blog named "cats" gives "/v2/blog/cats." followed by the blog host. Both the info and the
    // avatar request build on this path.
    const std::wstring blogPath = L"/v2/blog/" + Encoded(blogName) + L"." + GetOAuthHost(L"tumblrBlog");
    const std::wstring parameters = L"api_key=" + Encoded(key);
    // The response pointer is set anew here and now points into the second answer. The blog's name
    // becomes both the unique name and the display name.
    if (!SignedGet(account, OAuthHttpsURL(L"tumblrApi", (blogPath + L"/info").c_str()), parameters, blog) ||
        !GetJSONObject(*blog, L"response", response) || !GetJSONObject(*response, L"blog", blogObject) ||
        !Take(*blogObject, L"name", account, &IQXPhotoAccount::SetUniqueName) ||
        !Take(*blogObject, L"name", account, &IQXPhotoAccount::SetDisplayName) ||
        !Take(*blogObject, L"url", account, &IQXPhotoAccount::SetLinkURL))
        return QXResult::False;
    // The avatar is a picture, not JSON; without it the account has no picture.
    QXHttpClientOAuth10 avatar(account);
    LQXPath file;
    std::wstring url;
    // The body must be on disk before the URL is taken, since the thumbnail is a file URL to this
    // local copy. If a step fails, a file already written is removed below.
    if (avatar.Get(OAuthHttpsURL(L"tumblrApi", (blogPath + L"/avatar/64").c_str()), parameters) &&
        GetTemporaryFilePath(file) && avatar.GetClient()->SaveResponseBody(file) == QXResult::Ok &&
        file.Exists() && file.GetFileURL(url)) {
        // The old file goes before m_avatar is overwritten, because that member is the only record
        // of its path.
        if (m_avatar.Exists())
            (void)m_avatar.RemoveFile(); // the earlier avatar is not needed any more
        // From here the handler owns the file and deletes it in its destructor.
        m_avatar = file;
        SetThumbnail(account, url);
    } else if (file.Exists()) {
        (void)file.RemoveFile(); // nothing worth keeping
    }
    // Ok even without an avatar, whereas the 500px, Mixi and Picasa readers return False when
    // their picture is missing.
    return QXResult::Ok;
}

QXResult QXGetOAuth10TokenHandlerBase::OnToken(const std::wstring& accessToken,
                                               const std::wstring& accessTokenSecret, bool ok) {
    if (!ok)
        return ReturnToRoot(QXResult::False);
    std::shared_ptr<IQXPhotoAccount> account;
    QXResult result = MakeAccount(m_siteName, account);
    // Token and secret go in before the profile is read, because the reader's requests are signed
    // from this account.
    if (result == QXResult::Ok)
        result = account->SetAccessToken(accessToken);
    if (result == QXResult::Ok)
        result = account->SetAccessTokenSecret(accessTokenSecret);
    if (result == QXResult::Ok)
        result = FetchProfile(account);
    // The account is still known only to this function here; any earlier failure simply drops it.
    if (result == QXResult::Ok)
        result = AddAndSave(account);
    return ReturnToRoot(result);
}

QXResult QXGetOAuth20TokenHandlerBase::OnToken(const std::wstring& accessToken,
                                               const std::wstring& refreshToken, bool ok) {
    // Required turns down a sign-in that lacks either token before an account is made. With an
    // empty refresh token, Mixi and Picasa end here, while OneDrive (Kept) goes on and stores the
    // empty text.
    if (!ok || (m_refresh == Refresh::Required && (accessToken.empty() || refreshToken.empty())))
        return ReturnToRoot(QXResult::False);
    std::shared_ptr<IQXPhotoAccount> account;
    QXResult result = MakeAccount(m_siteName, account);
    if (result == QXResult::Ok)
        result = account->SetAccessToken(accessToken);
    // For NotKept sites, such as Dropbox and Facebook, the refresh token is dropped without a
    // check.
    if (result == QXResult::Ok && m_refresh != Refresh::NotKept)
        result = account->SetRefreshToken(refreshToken);
    // The reader is a plain function given to the constructor, where the OAuth 1.0a handlers
    // override a virtual method instead.
    if (result == QXResult::Ok)
        result = m_fetch(account);
    if (result == QXResult::Ok)
        result = AddAndSave(account);
    return ReturnToRoot(result);
}
