#pragma once

#include "app/album/QXPhotoItemCache.h"

// A photo of a Dropbox account: its thumbnail and picture come through
// authorised POST requests of the Dropbox content API (the host is a
// setting), each into a temporary file that the photo cache then takes in.
class QXPhotoItemDropbox : public QXPhotoItemCache {
public:
    // Ok when the thumbnail file was made; False when the request or the
    // cache failed, or without an account; NotAvailable when the account
    // holds no OAuth 2.0 token.
    QXResult DownloadThumbnail() override;
    // As DownloadThumbnail, for the picture; False at once for a title whose
    // extension is not a picture's (.jpg, .jpeg, .png, .tif, .tiff, .gif,
    // .bmp in any case).
    QXResult DownloadContent() override;

    // The two requests into `target`: Ok when the answer was saved there.
    QXResult RequestThumbnail(const LQXPath& target);
    QXResult RequestDownload(const LQXPath& target);

    // The argument text of the requests: `{ "path": "<id>"` and the closing
    // text, the id written as a JSON string in ASCII (a header carries it).
    static std::wstring BuildArgument(const std::wstring& id, const std::wstring& closing);
    // The extension the picture is kept under, from the Dropbox file name;
    // empty when the name is not a picture's.
    static std::wstring MapContentExtension(const std::wstring& title);

private:
    QXResult Request(const wchar_t* path, const std::wstring& closing, const LQXPath& target);
};
