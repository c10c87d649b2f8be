#pragma once

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXCacheWorkerThread.h"
#include "framework/core/LQXPath.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// One batch of thumbnail, preview and picture requests of an album loader,
// run on a worker of the thread service in four passes (album thumbnails,
// item previews, item thumbnails, item pictures). Each pass is a parallel
// loop of five threads and ends before the next begins. Every finished
// index is reported to the handler on the UI thread, the worker waiting
// until the report has run. Before a photo is reported its picture file is
// looked at (IQXPhotoItem::CheckContent), so the page reads what was found
// and opens no file on the UI thread; a shown picture is made only in the
// pictures' pass, which the slider and slideshow ask for, never for a tile.
// Pause, stop and a handler that has gone make the remaining requests
// finish without work; after Halt nothing more is written into the cache
// and nothing more is reported. The request in progress gives up its
// transfer or decode (and its wait for the decode budget) as soon as the
// batch is paused, stopped or its handler has gone, so a page that was left
// holds no decode that the page on screen waits for; one given up for a
// pause is made again once the batch resumes.
class QXPhotoAlbumContentsLoaderThread
    : public QXCacheWorkerThread,
      public std::enable_shared_from_this<QXPhotoAlbumContentsLoaderThread> {
public:
    static constexpr unsigned kLoopThreads = 5;
    // The previews of local files that a batch made are removed this long
    // after it ran to its end (a stopped batch leaves them).
    static constexpr int kPreviewFolderLifetimeMs = 30000;

    QXPhotoAlbumContentsLoaderThread(std::shared_ptr<IQXPhotoAlbumLoader> loader,
                                     std::weak_ptr<IQXPhotoAlbumLoaderHandler> handler);

    QXResult Run(void* parameter, std::uintptr_t& result) override;
    QXResult OnRunEnd(std::uintptr_t result) override;

    // Requests are queued before Start; Ok.
    QXResult AddAlbumRequest(unsigned index, std::shared_ptr<IQXPhotoAlbum> album);
    QXResult AddItemThumbnailRequest(unsigned index, std::shared_ptr<IQXPhotoItem> item);
    // Nothing is queued when `requested` holds the index already; otherwise
    // the request goes last (append) or first, and the index is recorded.
    QXResult AddItemContentRequest(unsigned index, std::shared_ptr<IQXPhotoItem> item, bool append,
                                   std::set<unsigned>& requested);
    // Tells the handler, then gives the thread to the thread service. False
    // when the handler has gone; the service's failure otherwise.
    QXResult Start();

    void SetDelay(int delayMs) { m_delayMs = delayMs; }
    void SetFlag(bool flag) { m_flag = flag; }
    bool GetFlag() const { return m_flag; }

    // The queued indexes, in queue order (for the album loader's checks).
    std::vector<unsigned> GetAlbumRequestIndexes() const;
    std::vector<unsigned> GetItemThumbnailRequestIndexes() const;
    std::vector<unsigned> GetContentRequestIndexes() const;

    // The worker's body, also for running a batch where it stands.
    void LoadAll();

protected:
    // Sleeps the delay after a report of the preview and thumbnail passes
    // (a test may watch the pauses instead).
    virtual void PauseAfterReport(std::chrono::milliseconds delay);
    bool IsWorkAbandoned() override;

private:
    template <class T> struct Request {
        unsigned index;
        std::shared_ptr<T> object;
    };
    using HandlerReport = QXResult (IQXPhotoAlbumLoaderHandler::*)(int, std::shared_ptr<IQXPhotoAlbumLoader>);

    bool IsCancelled();
    void Report(HandlerReport report, unsigned index);
    void Sleep();
    void LoadAlbumThumbnails();
    void LoadItemPreviews();
    void LoadItemThumbnails();
    void LoadItemContents();
    void RecordMadePreview(IQXPhotoItem& item);
    // One pass: the step runs for every request that is not cancelled, in a
    // work scope, and gives the report to make (none: nullptr), which is
    // made outside it; `pause` sleeps the delay after each report.
    template <class T>
    void RunPass(const std::vector<Request<T>>& requests,
                 const std::function<HandlerReport(const Request<T>&)>& step, bool pause);

    std::shared_ptr<IQXPhotoAlbumLoader> m_loader;
    std::weak_ptr<IQXPhotoAlbumLoaderHandler> m_handler;
    std::vector<Request<IQXPhotoAlbum>> m_albumRequests;
    std::vector<Request<IQXPhotoItem>> m_itemThumbnailRequests;
    std::vector<Request<IQXPhotoItem>> m_contentRequests;
    int m_delayMs = 0;
    bool m_flag = false;
    std::mutex m_previewLock;
    std::vector<LQXPath> m_madePreviews; // by this batch
    // Of each item thumbnail request: whether the previews' pass found its
    // thumbnail there (each written by the loop thread of its request).
    std::vector<unsigned char> m_thumbnailThere; // not bool: each one a byte of its own
};
