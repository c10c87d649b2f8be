/*
 * Asks Dropbox for the listing of one folder and saves the answer as a page file.
 * DownloadFirstPage checks the account, writes the JSON body by hand, posts it with the token in
 * the Authorization header and passes the outcome to SaveRequestAnswer. The constructor gives the
 * base class the listing reader and the maker of Dropbox items.
 */
#include "app/album/QXPhotoAlbumDataLoaderDropbox.h"

#include "app/album/QXDropboxAnswer.h"
#include "app/album/QXPhotoItemDropbox.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/QXUtf.h"

#include <cstdio>

namespace {

// The text as a JSON string: quotes and backslashes escaped, control
// characters written as escapes; everything else as its UTF-8 bytes.
bool AppendJSONString(const std::wstring& text, std::string& out) {
    std::string bytes;
    if (!WideStringToUTF8(text, bytes))
        return false;
    out += '"';
    for (char c : bytes) {
        // Where char is signed, the bytes of non-ASCII UTF-8 are negative and would pass the test
        // for control characters; unsigned, they are 0x80 or more and are copied.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return true;
}

} // namespace

std::string QXPhotoAlbumDataLoaderDropbox::BuildListFolderBody(const std::wstring& albumId) {
    std::string body = "{ \"path\": ";
    if (!AppendJSONString(albumId, body))
        return {};
    return body + ", \"recursive\": false, \"include_media_info\": true, \"include_deleted\": false, "
                  "\"include_has_explicit_shared_members\": false}";
}

QXPhotoAlbumDataLoaderDropbox::QXPhotoAlbumDataLoaderDropbox()
    : QXPhotoAlbumDataLoaderWebFolder(ReadDropboxListing, MakeWebItem<QXPhotoItemDropbox>) {}

QXResult QXPhotoAlbumDataLoaderDropbox::DownloadFirstPage(const LQXPath& pagePath,
                                                          const std::wstring& albumId,
                                                          std::shared_ptr<IQXPhotoAccount> account) {
    const QXResult checked = CheckOAuth20Account(account);
    if (checked != QXResult::Ok)
        return checked;
    const std::string body = BuildListFolderBody(albumId);
    // An empty body means the folder id could not be converted to UTF-8, so nothing is sent.
    if (body.empty())
        return QXResult::False;
    QXHttpClientOAuth20 request(account, true);
    if (request.AddRequestHeader(L"Content-Type", L"application/json; charset=utf-8") != QXResult::Ok)
        return QXResult::False;
    const QXOAuth20RequestResult sent = request.SendWithHeaderToken(
        OAuthHttpsURL(L"dropboxApi", L"/2/files/list_folder"), L"Authorization", L"Bearer ", true,
        reinterpret_cast<const std::uint8_t*>(body.data()), static_cast<std::uint32_t>(body.size()));
    return SaveRequestAnswer(request, sent, pagePath);
}
