#include "app/album/QXPhotoAlbumContentsLoaderThread.h"

#include "app/album/QXParallelLoop.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/IQXThreadService.h"
#include "framework/core/QXDateTime.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

QXPhotoAlbumContentsLoaderThread::QXPhotoAlbumContentsLoaderThread(
    std::shared_ptr<IQXPhotoAlbumLoader> loader, std::weak_ptr<IQXPhotoAlbumLoaderHandler> handler)
    : m_loader(std::move(loader)), m_handler(std::move(handler)) {}

QXResult QXPhotoAlbumContentsLoaderThread::AddAlbumRequest(unsigned index,
                                                           std::shared_ptr<IQXPhotoAlbum> album) {
    m_albumRequests.push_back({index, std::move(album)});
    return QXResult::Ok;
}

QXResult QXPhotoAlbumContentsLoaderThread::AddItemThumbnailRequest(unsigned index,
                                                                   std::shared_ptr<IQXPhotoItem> item) {
    m_itemThumbnailRequests.push_back({index, std::move(item)});
    return QXResult::Ok;
}

QXResult QXPhotoAlbumContentsLoaderThread::AddItemContentRequest(unsigned index,
                                                                 std::shared_ptr<IQXPhotoItem> item,
                                                                 bool append, std::set<unsigned>& requested) {
    if (!requested.insert(index).second)
        return QXResult::Ok;
    if (append)
        m_contentRequests.push_back({index, std::move(item)});
    else
        m_contentRequests.insert(m_contentRequests.begin(), {index, std::move(item)});
    return QXResult::Ok;
}

namespace {

// Deletes the files, then each one's folder when nothing else is left in it.
void RemovePreviewFiles(const std::vector<LQXPath>& files) {
    std::error_code error;
    for (const LQXPath& file : files)
        std::filesystem::remove(file.GetPath(), error); // one already gone is fine
    for (const LQXPath& file : files)
        std::filesystem::remove(file.GetPath().parent_path(), error); // stays unless empty
}

template <class T> std::vector<unsigned> IndexesOf(const std::vector<T>& requests) {
    std::vector<unsigned> indexes;
    for (const auto& request : requests)
        indexes.push_back(request.index);
    return indexes;
}

} // namespace

std::vector<unsigned> QXPhotoAlbumContentsLoaderThread::GetAlbumRequestIndexes() const {
    return IndexesOf(m_albumRequests);
}

std::vector<unsigned> QXPhotoAlbumContentsLoaderThread::GetItemThumbnailRequestIndexes() const {
    return IndexesOf(m_itemThumbnailRequests);
}

std::vector<unsigned> QXPhotoAlbumContentsLoaderThread::GetContentRequestIndexes() const {
    return IndexesOf(m_contentRequests);
}

QXResult QXPhotoAlbumContentsLoaderThread::Start() {
    auto handler = m_handler.lock();
    if (!handler)
        return QXResult::False;
    std::shared_ptr<IQXThreadService> threads;
    if (GetThreadService(threads) != QXResult::Ok || !threads)
        return QXResult::NotAvailable;
    (void)handler->OnLoaderThreadStarted(shared_from_this()); // the handler's answer is not looked at
    return threads->StartThread(shared_from_this(), nullptr);
}

QXResult QXPhotoAlbumContentsLoaderThread::Run(void*, std::uintptr_t& result) {
    try {
        LoadAll();
    } catch (...) {
        // A failing batch ends here; the program goes on.
    }
    result = 1;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumContentsLoaderThread::OnRunEnd(std::uintptr_t) {
    auto handler = m_handler.lock();
    if (!handler)
        return QXResult::Ok;
    return handler->OnContentsLoaderFinished(shared_from_this());
}

bool QXPhotoAlbumContentsLoaderThread::IsCancelled() {
    if (!WaitWhilePaused() || IsStopRequested())
        return true;
    return m_handler.expired();
}

bool QXPhotoAlbumContentsLoaderThread::IsWorkAbandoned() {
    return IsStopRequested() || IsPaused() || m_handler.expired();
}

void QXPhotoAlbumContentsLoaderThread::Report(HandlerReport report, unsigned index) {
    std::shared_ptr<IQXMessageCallbackService> callbacks;
    if (GetMessageCallbackService(callbacks) != QXResult::Ok || !callbacks)
        return;
    auto self = shared_from_this();
    // The answer is always Ok; the report's own result is not looked at.
    (void)callbacks->PostFunction(true, [self, report, index]() {
        if (auto handler = self->m_handler.lock())
            (void)((*handler).*report)(static_cast<int>(index), self->m_loader);
        return 1;
    });
}

void QXPhotoAlbumContentsLoaderThread::Sleep() {
    if (m_delayMs > 0)
        PauseAfterReport(std::chrono::milliseconds(m_delayMs));
}

void QXPhotoAlbumContentsLoaderThread::PauseAfterReport(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
}

template <class T>
void QXPhotoAlbumContentsLoaderThread::RunPass(const std::vector<Request<T>>& requests,
                                               const std::function<HandlerReport(const Request<T>&)>& step,
                                               bool pause) {
    (void)RunParallelLoop(requests.size(), kLoopThreads,
                          [&](std::size_t i) { // a throwing step loses its index only
                              HandlerReport report = nullptr;
                              for (bool again = true; again;) {
                                  // Waits while the batch is paused.
                                  if (IsCancelled() || !requests[i].object)
                                      return;
                                  WorkScope work(*this);
                                  if (!work)
                                      return;
                                  report = step(requests[i]);
                                  // Given up for a pause: made again on resuming.
                                  again = work.WasAbandoned() && !IsStopRequested();
                              }
                              // The report waits for the UI thread, where Halt may
                              // be waiting for this work: it goes outside the scope.
                              if (!report || IsHalted())
                                  return;
                              Report(report, requests[i].index);
                              if (pause)
                                  Sleep();
                          });
}

void QXPhotoAlbumContentsLoaderThread::LoadAlbumThumbnails() {
    RunPass<IQXPhotoAlbum>(
        m_albumRequests,
        [](const Request<IQXPhotoAlbum>& request) -> HandlerReport {
            bool cached = false;
            (void)request.object->IsThumbnailCached(cached); // false when it cannot tell
            if (!cached)
                (void)request.object->DownloadThumbnail(); // reported either way
            return &IQXPhotoAlbumLoaderHandler::OnAlbumThumbnailLoaded;
        },
        false);
}

void QXPhotoAlbumContentsLoaderThread::RecordMadePreview(IQXPhotoItem& item) {
    LQXPath preview;
    if (item.GetPreviewPath(preview) != QXResult::Ok || preview.GetPath().empty())
        return;
    std::lock_guard lock(m_previewLock);
    m_madePreviews.push_back(preview);
}

namespace {

// Reads the size of the picture a tile shows, found there just now, so the
// page that lays it out has it at hand (a kept tile's is known with it).
void ReadTileSize(IQXPhotoItem& item, bool thumbnail) {
    int width = 0, height = 0;
    if (thumbnail)
        (void)item.GetThumbnailSize(width, height); // kept by the item once read
    else
        (void)item.GetPreviewSize(width, height); // likewise
}

} // namespace

void QXPhotoAlbumContentsLoaderThread::LoadItemPreviews() {
    // Written by one loop thread each, read by the next pass after this
    // one's end.
    m_thumbnailThere.assign(m_itemThumbnailRequests.size(), 0);
    RunPass<IQXPhotoItem>(
        m_itemThumbnailRequests,
        [this](const Request<IQXPhotoItem>& request) -> HandlerReport {
            IQXPhotoItem& item = *request.object;
            bool thumbnail = false, preview = false;
            (void)item.IsThumbnailCached(thumbnail); // false when it cannot tell
            if (!thumbnail) {
                // Only a photo without its thumbnail shows its preview: a
                // kept tile costs no look at one.
                (void)item.IsPreviewCached(preview);
                if (!preview) {
                    (void)item.CreatePreview(); // checked below
                    (void)item.IsPreviewCached(preview);
                    if (preview)
                        RecordMadePreview(item);
                }
                if (!preview) {
                    (void)item.DownloadThumbnail(); // checked below
                    (void)item.IsThumbnailCached(thumbnail);
                    if (!thumbnail)
                        return nullptr;
                }
            }
            // Its thumbnail is there: the next pass has nothing to do for it.
            m_thumbnailThere[static_cast<std::size_t>(&request - m_itemThumbnailRequests.data())] = thumbnail;
            ReadTileSize(item, thumbnail);
            (void)item.CheckContent(QXShownPictureWork::TakeOnly); // always Ok
            return &IQXPhotoAlbumLoaderHandler::OnItemPreviewLoaded;
        },
        true);
}

void QXPhotoAlbumContentsLoaderThread::LoadItemThumbnails() {
    RunPass<IQXPhotoItem>(
        m_itemThumbnailRequests,
        [this](const Request<IQXPhotoItem>& request) -> HandlerReport {
            // One whose thumbnail the previews' pass found (or made) was
            // reported there.
            const std::size_t at = static_cast<std::size_t>(&request - m_itemThumbnailRequests.data());
            if (at < m_thumbnailThere.size() && m_thumbnailThere[at])
                return nullptr;
            IQXPhotoItem& item = *request.object;
            bool cached = false;
            (void)item.IsThumbnailCached(cached); // false when it cannot tell
            if (cached)
                return nullptr;
            (void)item.DownloadThumbnail(); // checked below
            (void)item.IsThumbnailCached(cached);
            if (!cached)
                return nullptr;
            ReadTileSize(item, true);
            (void)item.CheckContent(QXShownPictureWork::TakeOnly); // always Ok
            return &IQXPhotoAlbumLoaderHandler::OnItemThumbnailLoaded;
        },
        true);
}

void QXPhotoAlbumContentsLoaderThread::LoadItemContents() {
    RunPass<IQXPhotoItem>(
        m_contentRequests,
        [](const Request<IQXPhotoItem>& request) -> HandlerReport {
            bool cached = false;
            (void)request.object->IsContentCached(cached); // false when it cannot tell
            if (!cached && request.object->DownloadContent() != QXResult::Ok)
                return nullptr;
            // The pictures' pass: a shown picture is made here, never for a
            // tile, whose pass would wait on a second decode of the photo.
            // The check learns the photo's date too, through the descriptor
            // it reads the picture through (or from what was learnt of the
            // photo before): the slider tells it in its caption, and the UI
            // thread knows only what a worker learnt (a listing reads dates
            // only where the album page groups or sorts by them).
            (void)request.object->CheckContent(QXShownPictureWork::Make); // always Ok
            return &IQXPhotoAlbumLoaderHandler::OnItemContentLoaded;
        },
        false);
}

void QXPhotoAlbumContentsLoaderThread::LoadAll() {
    LoadAlbumThumbnails();
    if (IsCancelled())
        return;
    LoadItemPreviews();
    if (IsCancelled())
        return;
    LoadItemThumbnails();
    if (IsCancelled())
        return;
    LoadItemContents();
    if (IsCancelled())
        return;
    std::vector<LQXPath> made;
    {
        std::lock_guard lock(m_previewLock);
        made.swap(m_madePreviews);
    }
    if (made.empty())
        return;
    std::shared_ptr<IQXMessageCallbackService> callbacks;
    if (GetMessageCallbackService(callbacks) != QXResult::Ok || !callbacks)
        return;
    // The previews served until the thumbnails were made; those this batch
    // made go a while after it (no others: pages open at the same time may
    // still show theirs). The service answers Ok always.
    (void)callbacks->PostFunction(false, [made]() {
        std::shared_ptr<IQXMessageCallbackService> service;
        if (GetMessageCallbackService(service) == QXResult::Ok && service)
            (void)service->PostFunctionAfter(kPreviewFolderLifetimeMs, [made]() {
                RemovePreviewFiles(made);
                return 1;
            });
        return 1;
    });
}
