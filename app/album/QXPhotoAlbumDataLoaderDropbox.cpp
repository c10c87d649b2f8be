#include "app/album/QXPhotoAlbumDataLoaderDropbox.h"

#include "app/album/QXDropboxAnswer.h"
#include "app/album/QXPhotoItemDropbox.h"
#include "app/album/QXWebLoaderSupport.h"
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

QXResult QXPhotoAlbumDataLoaderDropbox::DownloadFirstPage(const LQXPath& pagePath,
                                                          const std::wstring& albumId,
                                                          std::shared_ptr<IQXPhotoAccount> account) {
    if (!account)
        return QXResult::NullArgument;
    if (!IsOAuth20Account(*account))
        return QXResult::NotAvailable;
    const std::string body = BuildListFolderBody(albumId);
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

QXResult QXPhotoAlbumDataLoaderDropbox::DownloadNextPage(const LQXPath& pagePath,
                                                         std::shared_ptr<IQXPhotoAccount>,
                                                         const std::wstring& nextPageToken) {
    return DownloadPlainNextPage(pagePath, nextPageToken);
}

QXResult QXPhotoAlbumDataLoaderDropbox::ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                                                  std::shared_ptr<IQXPhotoAccount> account,
                                                  QXPhotoAlbumList& albums, QXPhotoItemList& items,
                                                  std::wstring& nextPageToken, bool& done) {
    done = true;
    nextPageToken.clear();
    std::shared_ptr<QXJSONDocument> document;
    QXResult loaded = LoadAnswerFile(pagePath, document);
    if (loaded != QXResult::Ok)
        return loaded;
    QXWebAnswerPage page;
    QXResult read = ReadDropboxListing(*document, page);
    if (read != QXResult::Ok)
        return read;
    std::wstring folderPicture;
    (void)GetFolderPictureURL(folderPicture); // without it the albums show the "no image" picture
    QXPhotoItemList photos;
    for (QXWebAnswerEntry& entry : page.entries) {
        if (entry.isAlbum) {
            entry.thumbnailUrl = folderPicture;
            albums.push_back(MakeWebAlbum(entry, account));
        } else {
            photos.push_back(MakeWebItem<QXPhotoItemDropbox>(entry, albumId, account));
        }
    }
    AppendSortedItems(std::move(photos), items);
    return QXResult::Ok;
}

QXResult QXPhotoAlbumDataLoaderDropbox::GetTitle(const std::wstring& albumId,
                                                 std::shared_ptr<IQXPhotoAccount> account,
                                                 std::wstring& title, std::wstring& link) {
    return GetWebSiteTitle(albumId, account, title, link);
}
