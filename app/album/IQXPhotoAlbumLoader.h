#pragma once

#include "app/album/IQXPhotoAlbum.h"
#include "app/album/IQXPhotoItem.h"
#include "framework/core/IQXObject.h"
#include "framework/core/IQXThread.h"
#include "framework/core/QXResult.h"

#include <memory>
#include <string>

class IQXPhotoAlbumLoaderHandler;

// What is known of one album (or the album list) of one account: the albums
// and photos loaded so far, page by page, and the requests for their
// thumbnails and pictures. Used on the UI thread only.
class IQXPhotoAlbumLoader : public IQXObject {
public:
    // Forgets the albums, items and pages loaded; Ok.
    virtual QXResult Reset() = 0;
    // Reset, then deletes the album's page files.
    virtual QXResult ClearCache() = 0;
    // InvalidArgument for an empty handler. Held weakly.
    virtual QXResult SetHandler(std::shared_ptr<IQXPhotoAlbumLoaderHandler> handler) = 0;
    virtual QXResult RemoveHandler() = 0;
    // Tells the handler what is held, or loads the first page.
    virtual QXResult Load() = 0;
    // False when no further page is known.
    virtual QXResult LoadNext() = 0;
    virtual QXResult HasNext(bool& hasNext) = 0;
    virtual QXResult GetAlbumCount(int& count) = 0;
    // InvalidArgument when the index is not below the count.
    virtual QXResult GetAlbum(unsigned index, std::shared_ptr<IQXPhotoAlbum>& album) = 0;
    virtual QXResult GetItemCount(int& count) = 0;
    virtual QXResult GetItem(unsigned index, std::shared_ptr<IQXPhotoItem>& item) = 0;
    // InvalidArgument when the range does not lie inside the albums.
    virtual QXResult LoadAlbumThumbnails(unsigned first, unsigned count) = 0;
    // Previews and thumbnails of the items first .. first + count - 1, from
    // the pivot on, then those before it; `delayMs` is slept after each.
    virtual QXResult LoadItemThumbnails(unsigned first, unsigned count, unsigned pivot, int delayMs,
                                        bool flag) = 0;
    // The picture of the item at `index`, then its neighbours up to
    // `radius` after and before it. Each index is queued once per loader.
    virtual QXResult LoadItemContents(int index, int radius) = 0;
};

// The page or view told of a loader's results, always on the UI thread. The
// results of these operations are not looked at.
class IQXPhotoAlbumLoaderHandler : public IQXObject {
public:
    virtual QXResult OnTitle(const std::wstring& title, const std::wstring& link) = 0;
    virtual QXResult OnEmpty() = 0;
    virtual QXResult OnAlbumsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader> loader) = 0;
    virtual QXResult OnItemsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader> loader) = 0;
    virtual QXResult OnLoaderThreadStarted(std::shared_ptr<IQXThread> thread) = 0;
    virtual QXResult OnAlbumThumbnailLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) = 0;
    virtual QXResult OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) = 0;
    virtual QXResult OnItemThumbnailLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) = 0;
    virtual QXResult OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) = 0;
    virtual QXResult OnContentsLoaderFinished(std::shared_ptr<IQXThread> thread) = 0;
};
