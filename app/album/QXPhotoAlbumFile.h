#pragma once

#include "app/album/IQXPhotoAlbum.h"
#include "app/album/QXPhotoFileBase.h"

#include <atomic>

// A folder below a local account's root folder. Its id is its path relative
// to the root folder; its thumbnail is the folder picture of the templates.
class QXPhotoAlbumFile : public QXPhotoFileBase<IQXPhotoAlbum> {
public:
    explicit QXPhotoAlbumFile(LQXPath folder) : QXPhotoFileBase(std::move(folder)) {}

    QXResult GetId(std::wstring& id) override;
    QXResult GetTitle(std::wstring& title) override;
    QXResult GetLinkUrl(std::wstring& url) override;
    QXResult GetThumbnailPath(LQXPath& path) override;
    QXResult IsThumbnailCached(bool& cached) override;
    QXResult GetItemCount(int& count) override;
    QXResult SetItemCount(int count) override;

private:
    std::atomic<int> m_itemCount{0};
};
