#pragma once

class IQXPhotoAccount;

// Every download of an address that a service answered: these pictures'
// addresses come from the service's answers (and their redirects), so each
// of them takes the rule below. A new road of that kind is added here.
enum class QXAnsweredDownload {
    Photo,          // an item's picture (QXPhotoItemCache::DownloadContent)
    Thumbnail,      // an item's thumbnail (QXPhotoItemCache::DownloadThumbnail)
    Cover,          // an album's picture (QXPhotoAlbumCache::DownloadThumbnail)
    AccountPicture, // an account's profile picture (QXPhotoAccount::Save)
};
inline constexpr QXAnsweredDownload kQXAnsweredDownloads[] = {
    QXAnsweredDownload::Photo, QXAnsweredDownload::Thumbnail, QXAnsweredDownload::Cover,
    QXAnsweredDownload::AccountPicture};

// Whether `download` for the account must keep to public addresses
// (IQXHttpClient::SetPublicAddressesOnly): it must not reach services of
// this machine or its network. True, unless the API host of the account's
// own service is itself such an address (a service run on this machine or
// its network). An account without a known web site keeps to public
// addresses. Every road takes the same rule.
bool KeepsToPublicAddresses(QXAnsweredDownload download, IQXPhotoAccount& account);
