#pragma once

#include "app/album/QXPhotoAlbumDataLoaderSite.h"
#include "app/album/QXWebLoaderSupport.h"

// The base of the web site loaders: their caption is the web sites' one.
class QXPhotoAlbumDataLoaderWeb : public QXPhotoAlbumDataLoaderSite {
public:
    QXResult GetTitle(const std::wstring& albumId, std::shared_ptr<IQXPhotoAccount> account,
                      std::wstring& title, std::wstring& link) override;

protected:
    // How reading a page of an account starts: no next page and the album
    // done until the page says otherwise; NullArgument without an account,
    // else Ok.
    static QXResult StartPage(const std::shared_ptr<IQXPhotoAccount>& account, std::wstring& nextPageToken,
                              bool& done);
    // StartPage, then the page file loaded into `document`: the first result
    // that is not Ok, else Ok.
    static QXResult StartAnswerPage(const LQXPath& pagePath, const std::shared_ptr<IQXPhotoAccount>& account,
                                    std::wstring& nextPageToken, bool& done,
                                    std::shared_ptr<QXJSONDocument>& document);
};

// The base of the sites that sign every request with OAuth 1.0a (Flickr,
// Tumblr, 500px): a next page is the token, signed afresh.
class QXPhotoAlbumDataLoaderSigned : public QXPhotoAlbumDataLoaderWeb {
public:
    QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount> account,
                              const std::wstring& nextPageToken) override;
};

// The base of the sites that show their storage as a tree of folders
// (Dropbox, OneDrive): a folder is one page, its sub-folders are albums
// with the folder picture as thumbnail, and its photos are sorted among
// themselves by the album sort preferences.
class QXPhotoAlbumDataLoaderWebFolder : public QXPhotoAlbumDataLoaderWeb {
public:
    // Folder pages never give a next-page token: the plain next-page
    // download, without any token.
    QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount> account,
                              const std::wstring& nextPageToken) override;
    // The reader's result; False when the file is missing or does not parse.
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) override;

protected:
    QXPhotoAlbumDataLoaderWebFolder(QXAnswerReader reader, QXWebItemMaker makeItem)
        : m_reader(reader), m_makeItem(makeItem) {}

private:
    const QXAnswerReader m_reader;
    const QXWebItemMaker m_makeItem;
};
