/*
 * Supplies the shared steps of the web album loaders: the site caption, the opening state of a
 * page and two ways to fetch the next one. StartPage puts the outputs into "no next page, done"
 * before it looks at the account, and StartAnswerPage goes on to load the answer file. The folder
 * variant reads its file through the reader given at construction, turns each entry into an album
 * or a photo and appends the photos sorted. Signed loaders pass the account on for the next page;
 * folder loaders ignore it.
 */
#include "app/album/QXPhotoAlbumDataLoaderWeb.h"

QXResult QXPhotoAlbumDataLoaderWeb::GetTitle(const std::wstring& albumId,
                                             std::shared_ptr<IQXPhotoAccount> account, std::wstring& title,
                                             std::wstring& link) {
    return GetWebSiteTitle(albumId, account, title, link);
}

QXResult QXPhotoAlbumDataLoaderWeb::StartPage(const std::shared_ptr<IQXPhotoAccount>& account,
                                              std::wstring& nextPageToken, bool& done) {
    // Set before the account is checked, so a caller that gets NullArgument still sees a finished
    // page without a token.
    done = true;
    nextPageToken.clear();
    return account ? QXResult::Ok : QXResult::NullArgument;
}

QXResult QXPhotoAlbumDataLoaderWeb::StartAnswerPage(const LQXPath& pagePath,
                                                    const std::shared_ptr<IQXPhotoAccount>& account,
                                                    std::wstring& nextPageToken, bool& done,
                                                    std::shared_ptr<QXJSONDocument>& document) {
    const QXResult started = StartPage(account, nextPageToken, done);
    // Without an account the page file is not touched and `document` stays as the caller passed
    // it.
    return started == QXResult::Ok ? LoadAnswerFile(pagePath, document) : started;
}

QXResult QXPhotoAlbumDataLoaderSigned::DownloadNextPage(const LQXPath& pagePath,
                                                        std::shared_ptr<IQXPhotoAccount> account,
                                                        const std::wstring& nextPageToken) {
    return DownloadSignedNextPage(pagePath, account, nextPageToken);
}

QXResult QXPhotoAlbumDataLoaderWebFolder::DownloadNextPage(const LQXPath& pagePath,
                                                           std::shared_ptr<IQXPhotoAccount>,
                                                           const std::wstring& nextPageToken) {
    return DownloadPlainNextPage(pagePath, nextPageToken);
}

QXResult QXPhotoAlbumDataLoaderWebFolder::ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                                                    std::shared_ptr<IQXPhotoAccount> account,
                                                    QXPhotoAlbumList& albums, QXPhotoItemList& items,
                                                    std::wstring& nextPageToken, bool& done) {
    // A folder is complete after one page, and these values also hold when the read below fails.
    done = true;
    nextPageToken.clear();
    QXWebAnswerPage page;
    const QXResult read = ReadAnswerFile(pagePath, m_reader, page);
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
            photos.push_back(m_makeItem(entry, albumId, account));
        }
    }
    // The photos were gathered apart from the albums, which keep the order of the answer.
    AppendSortedItems(std::move(photos), items);
    return QXResult::Ok;
}
