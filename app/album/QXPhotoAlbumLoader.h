#pragma once

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXPhotoAlbumDataLoaderThread.h"
#include "framework/core/IQXMessageCallbackService.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class IQXPhotoAccount;
class QXPhotoAlbumContentsLoaderThread;

// The album loader of one album (or the album list) of one account. It runs
// at most one data loader thread at a time and tells its handler what each
// page added; contents requests go to contents loader threads. Every
// operation runs on the UI thread; the loader's members are written only
// there.
class QXPhotoAlbumLoader : public IQXPhotoAlbumLoader,
                           public LoadPhotoAlbumDataHandler,
                           public std::enable_shared_from_this<QXPhotoAlbumLoader> {
public:
    // How long Load waits before it looks again while a page loads.
    static constexpr int kLoadRetryDelayMs = 100;

    // Starts from what `previous` holds (title, link, albums, items, token
    // and page count), not from its handler, requests or thread.
    QXPhotoAlbumLoader(std::weak_ptr<IQXPhotoAccount> account, std::wstring albumId,
                       std::shared_ptr<QXPhotoAlbumLoader> previous);

    QXResult Reset() override;
    // Reset, then the page files of the album: False when the account has
    // gone, NotAvailable when its cache folder cannot be had.
    QXResult ClearCache() override;
    QXResult SetHandler(std::shared_ptr<IQXPhotoAlbumLoaderHandler> handler) override;
    QXResult RemoveHandler() override;
    // While a page loads: looks again 100 ms later (the answer is that of the
    // post). Otherwise without a handler: loads the first page. Otherwise
    // tells the handler what is held, and loads when it holds nothing.
    QXResult Load() override;
    QXResult LoadNext() override;
    QXResult HasNext(bool& hasNext) override;
    QXResult GetAlbumCount(int& count) override;
    QXResult GetAlbum(unsigned index, std::shared_ptr<IQXPhotoAlbum>& album) override;
    QXResult GetItemCount(int& count) override;
    QXResult GetItem(unsigned index, std::shared_ptr<IQXPhotoItem>& item) override;
    QXResult LoadAlbumThumbnails(unsigned first, unsigned count) override;
    QXResult LoadItemThumbnails(unsigned first, unsigned count, unsigned pivot, int delayMs,
                                bool flag) override;
    QXResult LoadItemContents(int index, int radius) override;

    void OnDataLoaderThreadFinished() override;

    // Lets go of the handler and halts every thread this loader (or one it
    // took over from) started: the account is letting go of this loader,
    // and its cache may go next. Waits, on the UI thread, only for the cache
    // work those threads are doing at that moment (their downloads end at
    // once); afterwards none of them writes into the cache, and the loader
    // starts no thread any more (NotAvailable).
    void Stop();

    // The hand-over of a data loader thread, on the UI thread: the whole
    // page at its end, or a part the site asked to hand over early.
    void TakePage(const QXPhotoAlbumPage& page, const std::weak_ptr<IQXPhotoAlbumLoaderHandler>& handler,
                  bool partsHandedOver);
    void TakePart(const QXPhotoAlbumPage& part, const std::weak_ptr<IQXPhotoAlbumLoaderHandler>& handler);

    const std::wstring& GetAlbumId() const { return m_albumId; }
    std::uint16_t GetPageCount() const { return m_pageCount; }
    bool IsLoading() const { return m_runningThread != nullptr; }
    const std::wstring& GetNextPageToken() const { return m_nextPageToken; }

    // Made for each contents request; a test may watch what they queue.
    using ContentsThreadObserver =
        std::function<void(const std::shared_ptr<QXPhotoAlbumContentsLoaderThread>&)>;
    void SetContentsThreadObserver(ContentsThreadObserver observer) {
        m_contentsObserver = std::move(observer);
    }

private:
    QXResult StartDataLoaderThread();
    // Appends and tells the handler; `emptyCheck` asks for OnEmpty when
    // nothing was held and nothing came.
    void Append(const QXPhotoAlbumPage& page, const std::weak_ptr<IQXPhotoAlbumLoaderHandler>& handler,
                bool emptyCheck);
    QXResult StartContentsThread(const std::shared_ptr<QXPhotoAlbumContentsLoaderThread>& thread);
    void AddWorker(const std::shared_ptr<QXCacheWorkerThread>& thread);

    std::weak_ptr<IQXPhotoAccount> m_account;
    std::weak_ptr<IQXPhotoAlbumLoaderHandler> m_handler;
    std::wstring m_albumId;
    std::wstring m_title;
    std::wstring m_link;
    QXPhotoAlbumList m_albums;
    QXPhotoItemList m_items;
    std::set<unsigned> m_requestedContents;
    std::wstring m_nextPageToken;
    std::uint16_t m_pageCount = 0;
    std::shared_ptr<QXPhotoAlbumDataLoaderThread> m_runningThread;
    // The threads started here or by the loaders before this one.
    std::vector<std::weak_ptr<QXCacheWorkerThread>> m_workers;
    ContentsThreadObserver m_contentsObserver;
    bool m_stopped = false;
};

// Runs Load of its loader on the UI thread (the re-post while a page loads).
class QXMSGCBPhotoAlbumDataLoaderLoadFirst final : public IQXMessageCallback {
public:
    explicit QXMSGCBPhotoAlbumDataLoaderLoadFirst(std::shared_ptr<QXPhotoAlbumLoader> loader)
        : m_loader(std::move(loader)) {}
    QXResult Invoke() override { return m_loader ? m_loader->Load() : QXResult::NullArgument; }

private:
    std::shared_ptr<QXPhotoAlbumLoader> m_loader;
};
