#include "app/album/QXPhotoAlbumContentsLoaderThread.h"

#include "app/album/QXParallelLoop.h"
#include "app/album/QXPhotoFileLooks.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/IQXThreadService.h"
#include "framework/core/QXDateTime.h"

#include <atomic>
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

QXResult QXPhotoAlbumContentsLoaderThread::Stop() {
    const QXResult stopped = QXCacheWorkerThread::Stop();
    m_setAside->Wake();
    return stopped;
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

void QXPhotoAlbumContentsLoaderThread::RunStep(const std::function<HandlerReport()>& step, unsigned index,
                                               bool pause) {
    HandlerReport report = nullptr;
    for (bool again = true; again;) {
        // Waits while the batch is paused.
        if (IsCancelled())
            return;
        WorkScope work(*this);
        if (!work)
            return;
        report = step();
        // Given up for a pause: made again on resuming.
        again = work.WasAbandoned() && !IsStopRequested();
    }
    // The report waits for the UI thread, where Halt may be waiting for
    // this work: it goes outside the scope.
    if (!report || IsHalted())
        return;
    Report(report, index);
    if (pause)
        Sleep();
}

void QXPhotoAlbumContentsLoaderThread::RunPass(std::size_t count,
                                               const std::function<HandlerReport(std::size_t)>& step,
                                               const std::function<unsigned(std::size_t)>& index,
                                               bool pause) {
    (void)RunParallelLoop(count, kLoopThreads, [&](std::size_t i) { // a throwing step loses its index only
        TakeUpAnswered();
        RunStep([&] { return step(i); }, index(i), pause);
    });
}

void QXPhotoAlbumContentsLoaderThread::RunItemPass(bool pictures, ItemStep step, bool pause) {
    const auto& requests = pictures ? m_contentRequests : m_itemThumbnailRequests;
    RunPass(
        requests.size(),
        [&](std::size_t i) -> HandlerReport {
            const Key key{pictures, i};
            if (!requests[i].object || m_setAside->Holds(key))
                return nullptr; // set aside: taken up when its look answers
            return (this->*step)(*requests[i].object, key);
        },
        [&](std::size_t i) { return requests[i].index; }, pause);
}

bool QXPhotoAlbumContentsLoaderThread::SetAsideUntilLooked(IQXPhotoItem& item, Key key) {
    if (item.GetFirstLook() == QXFirstLook::Answered)
        return false;
    auto ask = std::make_shared<QXPhotoLookWait>();
    // The pictures' pass reads on through the file the look opens.
    if (item.AskFirstLook(*ask, m_setAside->SetAside(key, ask), key.picture) == QXResult::Ok) {
        m_setAside->Forget(key); // it had answered: read now
        return false;
    }
    return true;
}

void QXPhotoAlbumContentsLoaderThread::TakeUpAnswered() {
    while (!IsCancelled()) {
        const std::optional<Key> key = m_setAside->TakeAnswered();
        if (!key)
            return;
        TakeUp(*key);
    }
}

void QXPhotoAlbumContentsLoaderThread::TakeUp(Key key) {
    const auto& request = (key.picture ? m_contentRequests : m_itemThumbnailRequests)[key.position];
    IQXPhotoItem& item = *request.object;
    try {
        if (key.picture) {
            RunStep([&] { return PictureStep(item, key); }, request.index, false);
        } else {
            RunStep([&] { return PreviewStep(item, key); }, request.index, true);
            // In the previews' pass its thumbnail comes with the others', in
            // the thumbnails' pass (which has not begun: the take-ups of a
            // pass end with it). After that, here.
            if (m_pass != Pass::Previews && !m_setAside->Waits(key))
                RunStep([&] { return ThumbnailStep(item, key); }, request.index, true);
        }
    } catch (...) {
        // A throwing step loses this photo only; the batch goes on.
    }
    m_setAside->Done(key);
}

void QXPhotoAlbumContentsLoaderThread::LoadSetAside() {
    m_pass = Pass::SetAside;
    while (m_setAside->Count() > 0 && !IsCancelled()) {
        if (!m_setAside->HasAnswered()) {
            // Woken by an answer or a stop; a handler that has gone is
            // seen at the next look. Nobody waits on the looks themselves:
            // the readers keep their own time.
            (void)m_setAside->WaitForAnswer(kSetAsideLook);
            continue;
        }
        // The workers stay while one of them has a photo in hand: more may
        // answer meanwhile. The last to find nothing ends the round.
        std::atomic<unsigned> busy{0};
        (void)RunParallelLoop(kSetAsideThreads, kSetAsideThreads, [&](std::size_t) {
            while (!IsCancelled()) {
                ++busy;
                const std::optional<Key> key = m_setAside->TakeAnswered();
                if (key)
                    TakeUp(*key);
                if (--busy == 0 && !key)
                    return;
                if (!key)
                    (void)m_setAside->WaitForAnswer(kSetAsideLook);
            }
        });
    }
    // Left, stopped or all done: the asks of those still set aside are
    // withdrawn, and their answers do nothing.
    m_setAside->Clear();
}

void QXPhotoAlbumContentsLoaderThread::LoadAlbumThumbnails() {
    RunPass(
        m_albumRequests.size(),
        [this](std::size_t i) -> HandlerReport {
            const auto& album = m_albumRequests[i].object;
            if (!album)
                return nullptr;
            bool cached = false;
            (void)album->IsThumbnailCached(cached); // false when it cannot tell
            if (!cached)
                (void)album->DownloadThumbnail(); // reported either way
            return &IQXPhotoAlbumLoaderHandler::OnAlbumThumbnailLoaded;
        },
        [this](std::size_t i) { return m_albumRequests[i].index; }, false);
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

QXPhotoAlbumContentsLoaderThread::HandlerReport
QXPhotoAlbumContentsLoaderThread::PreviewStep(IQXPhotoItem& item, Key key) {
    bool thumbnail = false, preview = false;
    (void)item.IsThumbnailCached(thumbnail); // false when it cannot tell
    if (thumbnail) {
        // Its thumbnail is there: the thumbnails' pass has nothing to do
        // for it.
        m_thumbnailThere[key.position] = true;
        ReadTileSize(item, true);
        // A kept tile shows at once; while a look at its file is out
        // (asked for its date), its file is not read: its picture is
        // checked, and it is reported again with its date, once the look
        // answers.
        if (item.GetFirstLook() == QXFirstLook::Out && SetAsideUntilLooked(item, key))
            return &IQXPhotoAlbumLoaderHandler::OnItemPreviewLoaded;
    } else {
        if (SetAsideUntilLooked(item, key))
            return nullptr;
        // Only a photo without its thumbnail shows its preview: a kept tile
        // costs no look at one.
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
            m_thumbnailThere[key.position] = true;
        }
        ReadTileSize(item, thumbnail);
    }
    (void)item.CheckContent(QXShownPictureWork::TakeOnly); // always Ok
    return &IQXPhotoAlbumLoaderHandler::OnItemPreviewLoaded;
}

QXPhotoAlbumContentsLoaderThread::HandlerReport
QXPhotoAlbumContentsLoaderThread::ThumbnailStep(IQXPhotoItem& item, Key key) {
    // One whose thumbnail the previews' pass found (or made) was reported
    // there.
    if (m_thumbnailThere[key.position])
        return nullptr;
    bool cached = false;
    (void)item.IsThumbnailCached(cached); // false when it cannot tell
    if (cached || SetAsideUntilLooked(item, key))
        return nullptr;
    (void)item.DownloadThumbnail(); // checked below
    (void)item.IsThumbnailCached(cached);
    if (!cached)
        return nullptr;
    ReadTileSize(item, true);
    (void)item.CheckContent(QXShownPictureWork::TakeOnly); // always Ok
    return &IQXPhotoAlbumLoaderHandler::OnItemThumbnailLoaded;
}

QXPhotoAlbumContentsLoaderThread::HandlerReport
QXPhotoAlbumContentsLoaderThread::PictureStep(IQXPhotoItem& item, Key key) {
    bool cached = false;
    (void)item.IsContentCached(cached); // false when it cannot tell
    if (!cached && item.DownloadContent() != QXResult::Ok)
        return nullptr;
    if (SetAsideUntilLooked(item, key))
        return nullptr;
    // The pictures' pass: a shown picture is made here, never for a tile,
    // whose pass would wait on a second decode of the photo. The check
    // reads through the file the photo's look opened, and learns the
    // photo's date from the look (or from what was learnt of the photo
    // before): the slider tells it in its caption, and the UI thread knows
    // only what a worker learnt (a listing reads dates only where the album
    // page groups or sorts by them).
    (void)item.CheckContent(QXShownPictureWork::Make); // always Ok
    QXDateTime taken;
    (void)item.GetTakenTime(taken); // known by now; none: pages tell the created time
    return &IQXPhotoAlbumLoaderHandler::OnItemContentLoaded;
}

void QXPhotoAlbumContentsLoaderThread::LoadAll() {
    LoadAlbumThumbnails();
    if (IsCancelled())
        return;
    m_pass = Pass::Previews;
    m_thumbnailThere = std::vector<std::atomic<bool>>(m_itemThumbnailRequests.size()); // all false
    RunItemPass(false, &QXPhotoAlbumContentsLoaderThread::PreviewStep, true);
    if (!IsCancelled()) {
        m_pass = Pass::Thumbnails;
        RunItemPass(false, &QXPhotoAlbumContentsLoaderThread::ThumbnailStep, true);
    }
    if (!IsCancelled()) {
        m_pass = Pass::Pictures;
        RunItemPass(true, &QXPhotoAlbumContentsLoaderThread::PictureStep, false);
    }
    LoadSetAside(); // lets go of them when cancelled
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
