#pragma once

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXCacheWorkerThread.h"
#include "app/album/QXPhotoAlbumDataLoaderSite.h"

#include <cstdint>
#include <memory>
#include <string>

class IQXPhotoAccount;
class QXPhotoAlbumLoader;

// How a data loader thread tells its album loader, on the UI thread, that
// it ends.
class LoadPhotoAlbumDataHandler {
public:
    virtual ~LoadPhotoAlbumDataHandler() = default;
    virtual void OnDataLoaderThreadFinished() = 0;
};

// What one page gave: handed from the data loader thread to the album
// loader on the UI thread.
struct QXPhotoAlbumPage {
    std::wstring title;
    std::wstring link;
    QXPhotoAlbumList albums;
    QXPhotoItemList items;
    std::wstring nextPageToken;
    // The page was the first of the album (loaded without a token).
    bool first = false;
};

// Loads one page of one album loader on a worker of the thread service:
// downloads the page file unless it is there, parses it and hands albums,
// items, caption and the next-page token back on the UI thread. A download
// lands under a name of its own and becomes the page file only once it has
// parsed, so a broken answer is never kept, and a page file is never seen
// half written. After Halt it writes nothing more into the cache.
class QXPhotoAlbumDataLoaderThread : public QXCacheWorkerThread,
                                     public std::enable_shared_from_this<QXPhotoAlbumDataLoaderThread> {
public:
    QXPhotoAlbumDataLoaderThread(std::shared_ptr<LoadPhotoAlbumDataHandler> finishedHandler,
                                 std::weak_ptr<IQXPhotoAlbumLoaderHandler> handler);

    // Failed without a data loader or an account; Ok.
    QXResult Setup(std::shared_ptr<QXPhotoAlbumLoader> loader,
                   std::shared_ptr<QXPhotoAlbumDataLoaderSite> dataLoader,
                   std::shared_ptr<IQXPhotoAccount> account, const std::wstring& albumId,
                   const std::wstring& tokenIn, std::uint16_t pageNumber);
    // Asks a web site's caption on the calling (UI) thread (a folder's is
    // asked on the worker), then gives the thread to the thread service and
    // returns its answer. NullArgument without a
    // data loader, False when the account has gone.
    QXResult Start();

    QXResult Run(void* parameter, std::uintptr_t& result) override;
    // False without a loader.
    QXResult OnRunEnd(std::uintptr_t result) override;

    // The worker's body, also for running a page where it stands.
    void LoadPage();

private:
    // Parses the page file, each part in a work scope; hands over on the UI
    // thread, outside the scope, each part a loader asks to hand over early.
    // True when the whole page parsed; false as well once halted.
    bool ParseAll(const LQXPath& pagePath, const std::shared_ptr<IQXPhotoAccount>& account);
    void HandOverPart();

    std::shared_ptr<QXPhotoAlbumLoader> m_loader;
    std::shared_ptr<QXPhotoAlbumDataLoaderSite> m_dataLoader;
    std::weak_ptr<IQXPhotoAccount> m_account;
    std::wstring m_albumId;
    std::wstring m_tokenIn;
    std::uint16_t m_pageNumber = 0;
    std::shared_ptr<LoadPhotoAlbumDataHandler> m_finishedHandler;
    std::weak_ptr<IQXPhotoAlbumLoaderHandler> m_handler;
    // Written by the worker, read on the UI thread once it has handed over.
    QXPhotoAlbumPage m_page;
    bool m_partHandedOver = false;
};
