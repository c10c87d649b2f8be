#pragma once

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXCacheWorkerThread.h"
#include "app/album/QXSetAsidePhotos.h"
#include "framework/core/LQXPath.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
//
// A photo whose file has not answered its first look when a pass reaches it
// (IQXPhotoItem::AskFirstLook) is set aside: the pass goes on with the
// others at once, and its preview, thumbnail and picture are made (and
// reported) once the look answers, at whatever time, by the workers of the
// pass then running or, after the last pass, by the batch, which waits for
// them for as long as it is neither stopped nor left by its handler; paused,
// it takes them up on resuming. A kept tile whose look is out is reported at
// once and again when the look answers (its picture checked then, and its
// date known). Stopped or left, it lets go of them.
class QXPhotoAlbumContentsLoaderThread
    : public QXCacheWorkerThread,
      public std::enable_shared_from_this<QXPhotoAlbumContentsLoaderThread> {
public:
    static constexpr unsigned kLoopThreads = 5;
    // After the last pass, the photos set aside are taken up by this many
    // workers at most: they are those whose file systems answered late, and
    // their work waits on those, not on the processors.
    static constexpr unsigned kSetAsideThreads = 16;
    // The previews of local files that a batch made are removed this long
    // after it ran to its end (a stopped batch leaves them).
    static constexpr int kPreviewFolderLifetimeMs = 30000;

    QXPhotoAlbumContentsLoaderThread(std::shared_ptr<IQXPhotoAlbumLoader> loader,
                                     std::weak_ptr<IQXPhotoAlbumLoaderHandler> handler);

    // How often the batch, waiting for photos set aside, looks whether its
    // handler has gone.
    static constexpr std::chrono::milliseconds kSetAsideLook{100};

    QXResult Run(void* parameter, std::uintptr_t& result) override;
    QXResult OnRunEnd(std::uintptr_t result) override;
    // Also ends the wait for photos set aside.
    QXResult Stop() override;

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
    using Key = QXSetAsidePhotos::Key;
    using ItemStep = HandlerReport (QXPhotoAlbumContentsLoaderThread::*)(IQXPhotoItem&, Key);

    bool IsCancelled();
    void Report(HandlerReport report, unsigned index);
    void Sleep();
    void LoadAlbumThumbnails();
    // The steps of the three item passes, for one photo; `key` names its
    // request should it be set aside.
    HandlerReport PreviewStep(IQXPhotoItem& item, Key key);
    HandlerReport ThumbnailStep(IQXPhotoItem& item, Key key);
    HandlerReport PictureStep(IQXPhotoItem& item, Key key);
    void RecordMadePreview(IQXPhotoItem& item);
    // True when the photo's file has not answered its first look: it is
    // asked for and the request set aside.
    bool SetAsideUntilLooked(IQXPhotoItem& item, Key key);
    // One pass over the item requests of a list; the passes leave requests
    // set aside.
    void RunItemPass(bool pictures, ItemStep step, bool pause);
    // One pass: `step` runs for request i when it is not cancelled, in a
    // work scope, and gives the report to make (none: nullptr), which is
    // made outside it; `pause` sleeps the delay after each report. Before
    // each request, the photos set aside that have answered are taken up.
    void RunPass(std::size_t count, const std::function<HandlerReport(std::size_t)>& step,
                 const std::function<unsigned(std::size_t)>& index, bool pause);
    // Runs one step for one request and makes its report.
    void RunStep(const std::function<HandlerReport()>& step, unsigned index, bool pause);
    // Takes up the photos set aside that have answered, until none has.
    void TakeUpAnswered();
    void TakeUp(Key key);
    // After the last pass: takes up the photos set aside as they answer,
    // until none is left, or the batch is cancelled; then lets go of them.
    void LoadSetAside();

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
    // thumbnail there. Written by the worker of its request, and read by
    // another that takes up the same photo set aside again meanwhile.
    std::vector<std::atomic<bool>> m_thumbnailThere;
    const std::shared_ptr<QXSetAsidePhotos> m_setAside = std::make_shared<QXSetAsidePhotos>();
    // The pass under way; written by the batch between passes only, so the
    // workers of a pass (started after it is written) read it as it stands.
    enum class Pass { Albums, Previews, Thumbnails, Pictures, SetAside };
    Pass m_pass = Pass::Albums;
};
