/*
 * Asks OneDrive for one folder and its children in a single bearer-token GET and saves the answer,
 * while the base class gets the reader and the item factory it needs to turn that saved page into
 * albums and photos.
 */
#include "app/album/QXPhotoAlbumDataLoaderOneDrive.h"

#include "app/album/QXOneDriveAnswer.h"
#include "app/album/QXPhotoItemOneDrive.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/QXTextHelpers.h"

QXPhotoAlbumDataLoaderOneDrive::QXPhotoAlbumDataLoaderOneDrive()
    : QXPhotoAlbumDataLoaderWebFolder(ReadOneDriveChildren, MakeWebItem<QXPhotoItemOneDrive>) {}

QXResult QXPhotoAlbumDataLoaderOneDrive::DownloadFirstPage(const LQXPath& pagePath,
                                                           const std::wstring& albumId,
                                                           std::shared_ptr<IQXPhotoAccount> account) {
    const QXResult checked = CheckOAuth20Account(account);
    if (checked != QXResult::Ok)
        return checked;
    // The id is one path segment, whatever it holds.
    std::wstring item;
    // An empty id means the top of the drive. Other ids are encoded, so "F!1" is sent as "F%211".
    if (albumId.empty())
        item = L"root";
    else if (!EncodeURL(albumId, item))
        return QXResult::False;
    QXHttpClientOAuth20 request(account, true);
    const QXOAuth20RequestResult sent = request.SendWithHeaderToken(
        OAuthHttpsURL(L"oneDriveApi", L"/v1.0/drive/items/") + item + L"?expand=children", L"Authorization",
        L"Bearer ", false);
    return SaveRequestAnswer(request, sent, pagePath);
}
