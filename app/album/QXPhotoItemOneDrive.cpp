/*
 * Asks the OneDrive API where a photo's large thumbnail lies and keeps the address and size in the
 * record it inherits. GetThumbnailUrl runs FetchThumbnailUrl first and reads the record only after
 * an Ok, so one call may wait for a whole HTTP request. The fetch tests account, cached file,
 * token and id before it sends anything, then takes the JSON answer apart.
 */
#include "app/album/QXPhotoItemOneDrive.h"

#include "app/photosite/QXHttpClientOAuth.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXTextHelpers.h"

QXResult QXPhotoItemOneDrive::GetThumbnailUrl(std::wstring& url) {
    if (FetchThumbnailUrl() != QXResult::Ok)
        return QXResult::False;
    return m_base.GetThumbnailUrl(url);
}

QXResult QXPhotoItemOneDrive::FetchThumbnailUrl() {
    std::shared_ptr<IQXPhotoAccount> account;
    (void)GetAccount(account); // always Ok
    if (!account)
        return QXResult::False;
    LQXPath cached;
    if (GetThumbnailPath(cached) == QXResult::Ok && cached.Exists())
        return QXResult::False;
    std::wstring token, id, encodedId;
    // The token is read only to learn whether the account has one; the request below is given the
    // account itself.
    if (account->GetAccessToken(token) == QXResult::NotImplemented)
        return QXResult::NotAvailable;
    (void)GetId(id); // always Ok
    // The id is the site's, but it still must not change the request's path.
    if (id.empty() || !EncodeURL(id, encodedId))
        return QXResult::False;
    QXHttpClientOAuth20 request(account, true);
    const std::wstring url =
        OAuthHttpsURL(L"oneDriveApi", L"/v1.0/drive/items/") + encodedId + L"/thumbnails?select=large";
    std::vector<std::uint8_t> body;
    if (request.SendWithHeaderToken(url, L"Authorization", L"Bearer ", false) !=
            QXOAuth20RequestResult::Done ||
        !request.GetClient() || !request.GetClient()->ReadResponseBody(body))
        return QXResult::False;
    auto document = std::make_shared<QXJSONDocument>();
    if (!ParseJSONUTF8(reinterpret_cast<const char*>(body.data()), body.size(), document) ||
        !document->IsObject())
        return QXResult::False;
    const QXJSONValue* values = nullptr;
    const QXJSONValue* large = nullptr;
    // Empty() has to be tested before element 0 is touched. Only the first entry of the array is
    // used.
    if (!GetJSONArray(*document, L"value", values) || values->Empty() || !(*values)[0].IsObject() ||
        !GetJSONObject((*values)[0], L"large", large))
        return QXResult::False;
    std::wstring thumbnailUrl;
    if (!GetJSONString(*large, L"url", thumbnailUrl))
        return QXResult::False;
    (void)SetThumbnailUrl(thumbnailUrl); // always Ok
    // The address is already stored here, so an answer without a size gives False yet leaves the
    // address in the record.
    std::int32_t width = 0, height = 0;
    if (!GetJSONInteger(*large, L"width", width) || !GetJSONInteger(*large, L"height", height))
        return QXResult::False;
    (void)SetThumbnailSize(width, height); // always Ok
    return QXResult::Ok;
}
