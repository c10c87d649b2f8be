/*
 * Holds the albums, items and caption of one album, fetches its pages one at a time on a worker
 * thread and tells the handler what each page added. Load replays what is held or starts a page;
 * LoadNext goes on from the stored token. A worker's result comes back through TakePart or
 * TakePage into Append, and OnDataLoaderThreadFinished makes room for the next page. Thumbnail and
 * content requests run on threads of their own. All threads are tracked by weak references so that
 * Stop can halt them, after which no new one starts.
 */
#include "app/album/QXPhotoAlbumLoader.h"

#include "app/album/QXAlbumPageCache.h"
#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"

#include <algorithm>

QXPhotoAlbumLoader::QXPhotoAlbumLoader(std::weak_ptr<IQXPhotoAccount> account, std::wstring albumId,
                                       std::shared_ptr<QXPhotoAlbumLoader> previous)
    : m_account(std::move(account)), m_albumId(std::move(albumId)) {
    if (!previous)
        return;
    m_title = previous->m_title;
    m_link = previous->m_link;
    m_albums = previous->m_albums;
    m_items = previous->m_items;
    m_nextPageToken = previous->m_nextPageToken;
    m_pageCount = previous->m_pageCount;
    // The threads the previous loader started still write into the cache:
    // stopping this loader stops them too.
    m_workers = previous->m_workers;
    // The running page is taken over as a worker to halt, not as m_runningThread: it reports to
    // the previous loader, so this one is not loading and may start a page of its own.
    if (previous->m_runningThread)
        m_workers.push_back(previous->m_runningThread);
}

QXResult QXPhotoAlbumLoader::Reset() {
    m_albums.clear();
    m_items.clear();
    m_pageCount = 0;
    m_nextPageToken.clear();
    return QXResult::Ok;
}

void QXPhotoAlbumLoader::Stop() {
    m_stopped = true;
    m_handler.reset();
    if (m_runningThread)
        m_workers.push_back(m_runningThread);
    // The references are weak: a thread that has already gone cannot be locked and needs no halt.
    for (const auto& worker : m_workers)
        if (auto thread = worker.lock())
            thread->Halt();
    m_workers.clear();
}

void QXPhotoAlbumLoader::AddWorker(const std::shared_ptr<QXCacheWorkerThread>& thread) {
    // Dropping the entries of ended threads here keeps the list from growing with each request.
    std::erase_if(m_workers, [](const auto& worker) { return worker.expired(); });
    m_workers.push_back(thread);
}

QXResult QXPhotoAlbumLoader::ClearCache() {
    (void)Reset(); // always Ok
    // The lists, the token and the page count are already empty here, so they are lost even when
    // False or NotAvailable is returned.
    auto account = m_account.lock();
    if (!account)
        return QXResult::False;
    LQXPath folder;
    if (!GetAlbumCacheFolder(*account, m_albumId, folder))
        return QXResult::NotAvailable;
    RemovePageFiles(folder);
    return QXResult::Ok;
}

QXResult QXPhotoAlbumLoader::SetHandler(std::shared_ptr<IQXPhotoAlbumLoaderHandler> handler) {
    if (!handler)
        return QXResult::InvalidArgument;
    // Only a weak reference is kept: the caller must keep the handler alive, and once it has gone
    // the loader acts as if none were set.
    m_handler = handler;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumLoader::RemoveHandler() {
    m_handler.reset();
    return QXResult::Ok;
}

QXResult QXPhotoAlbumLoader::Load() {
    // The posted message owns a reference to this loader, which therefore lives at least until
    // Load has run again.
    if (m_runningThread) {
        std::shared_ptr<IQXMessageCallbackService> callbacks;
        if (GetMessageCallbackService(callbacks) != QXResult::Ok || !callbacks)
            return QXResult::NotAvailable;
        return callbacks->PostMessageCallbackAfter(
            std::make_shared<QXMSGCBPhotoAlbumDataLoaderLoadFirst>(shared_from_this()), kLoadRetryDelayMs);
    }
    auto handler = m_handler.lock();
    if (!handler)
        return StartDataLoaderThread();
    auto self = shared_from_this();
    // The caption alone does not count as content: with neither albums nor items held it is told
    // and a page is still started.
    if (!m_title.empty() || !m_link.empty())
        (void)handler->OnTitle(m_title, m_link); // the handler's answers are not looked at
    if (!m_albums.empty())
        (void)handler->OnAlbumsAdded(0, static_cast<int>(m_albums.size()), self);
    if (!m_items.empty()) {
        (void)handler->OnItemsAdded(0, static_cast<int>(m_items.size()), self);
        return QXResult::Ok;
    }
    return m_albums.empty() ? StartDataLoaderThread() : QXResult::Ok;
}

QXResult QXPhotoAlbumLoader::LoadNext() {
    if (m_nextPageToken.empty())
        return QXResult::False;
    // The page on its way already answers the request, so a repeated call is Ok and starts
    // nothing.
    if (m_runningThread)
        return QXResult::Ok;
    return StartDataLoaderThread();
}

QXResult QXPhotoAlbumLoader::HasNext(bool& hasNext) {
    hasNext = !m_nextPageToken.empty();
    return QXResult::Ok;
}

QXResult QXPhotoAlbumLoader::GetAlbumCount(int& count) {
    count = static_cast<int>(m_albums.size());
    return QXResult::Ok;
}

QXResult QXPhotoAlbumLoader::GetAlbum(unsigned index, std::shared_ptr<IQXPhotoAlbum>& album) {
    if (index >= m_albums.size())
        return QXResult::InvalidArgument;
    album = m_albums[index];
    return QXResult::Ok;
}

QXResult QXPhotoAlbumLoader::GetItemCount(int& count) {
    count = static_cast<int>(m_items.size());
    return QXResult::Ok;
}

QXResult QXPhotoAlbumLoader::GetItem(unsigned index, std::shared_ptr<IQXPhotoItem>& item) {
    if (index >= m_items.size())
        return QXResult::InvalidArgument;
    item = m_items[index];
    return QXResult::Ok;
}

QXResult QXPhotoAlbumLoader::StartDataLoaderThread() {
    if (m_runningThread || m_stopped)
        return QXResult::NotAvailable;
    auto account = m_account.lock();
    if (!account)
        return QXResult::False;
    std::shared_ptr<IQXPhotoSite> site;
    if (account->GetPhotoSite(site) != QXResult::Ok || !site)
        return QXResult::NotAvailable;
    std::shared_ptr<IQXPhotoAlbumDataLoader> made;
    if (site->CreateAlbumDataLoader(made) != QXResult::Ok)
        return QXResult::Failed;
    // The thread works with the site base class, so a data loader of another type is refused.
    auto dataLoader = std::dynamic_pointer_cast<QXPhotoAlbumDataLoaderSite>(made);
    if (!dataLoader)
        return QXResult::Failed;
    auto self = shared_from_this();
    auto thread = std::make_shared<QXPhotoAlbumDataLoaderThread>(self, m_handler);
    // Token and page count say where to go on: an empty token with count 0 is the first page, and
    // the count also picks the number of the page file.
    QXResult result = thread->Setup(self, dataLoader, account, m_albumId, m_nextPageToken, m_pageCount);
    if (result != QXResult::Ok)
        return result;
    // Recorded before Start. Set afterwards, it could overwrite a finish reported during Start,
    // and the loader would look busy for good.
    m_runningThread = thread;
    AddWorker(thread);
    result = thread->Start();
    // A thread that did not start never ends: the loader must not wait for it.
    if (result != QXResult::Ok)
        m_runningThread.reset();
    return result;
}

void QXPhotoAlbumLoader::OnDataLoaderThreadFinished() {
    m_runningThread.reset();
}

void QXPhotoAlbumLoader::Append(const QXPhotoAlbumPage& page,
                                const std::weak_ptr<IQXPhotoAlbumLoaderHandler>& handlerRef,
                                bool emptyCheck) {
    // Taken before the insert, because the old sizes are the first indexes of what is new: with 3
    // items held, a page of 4 is told as OnItemsAdded(3, 4).
    const int albumCount = static_cast<int>(m_albums.size());
    const int itemCount = static_cast<int>(m_items.size());
    if (!page.title.empty())
        m_title = page.title;
    if (!page.link.empty())
        m_link = page.link;
    m_albums.insert(m_albums.end(), page.albums.begin(), page.albums.end());
    m_items.insert(m_items.end(), page.items.begin(), page.items.end());
    // The data is stored by now, so a handler that has gone misses only the notice and a later
    // Load can replay it. The reference is the one handed in with the page, not m_handler.
    auto handler = handlerRef.lock();
    if (!handler)
        return;
    auto self = shared_from_this();
    // The handler's answers are not looked at.
    if (emptyCheck && page.albums.empty() && page.items.empty() && albumCount == 0 && itemCount == 0)
        (void)handler->OnEmpty();
    if (page.first)
        (void)handler->OnTitle(page.title, page.link);
    if (!page.albums.empty())
        (void)handler->OnAlbumsAdded(albumCount, static_cast<int>(page.albums.size()), self);
    if (!page.items.empty())
        (void)handler->OnItemsAdded(itemCount, static_cast<int>(page.items.size()), self);
}

void QXPhotoAlbumLoader::TakePart(const QXPhotoAlbumPage& part,
                                  const std::weak_ptr<IQXPhotoAlbumLoaderHandler>& handler) {
    // A part neither moves the token nor counts as a page, and an empty one says nothing yet about
    // the album; TakePage settles these at the end.
    Append(part, handler, false);
}

void QXPhotoAlbumLoader::TakePage(const QXPhotoAlbumPage& page,
                                  const std::weak_ptr<IQXPhotoAlbumLoaderHandler>& handler, bool) {
    // Replaced even by an empty token, which is what makes HasNext false and ends the listing.
    m_nextPageToken = page.nextPageToken;
    ++m_pageCount; // sixteen bits, wrapping
    Append(page, handler, true);
}

QXResult
QXPhotoAlbumLoader::StartContentsThread(const std::shared_ptr<QXPhotoAlbumContentsLoaderThread>& thread) {
    if (m_stopped)
        return QXResult::NotAvailable;
    // Called before Start, so the observer sees the queued requests before the thread can work on
    // them.
    if (m_contentsObserver)
        m_contentsObserver(thread);
    AddWorker(thread);
    return thread->Start();
}

QXResult QXPhotoAlbumLoader::LoadAlbumThumbnails(unsigned first, unsigned count) {
    // Added in 64 bits: in 32 bits, UINT_MAX + 2 would wrap to 1 and pass the check.
    if (std::uint64_t(first) + count > m_albums.size())
        return QXResult::InvalidArgument;
    auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(shared_from_this(), m_handler);
    for (unsigned index = first; index < first + count; ++index)
        (void)thread->AddAlbumRequest(index, m_albums[index]); // always Ok
    return StartContentsThread(thread);
}

QXResult QXPhotoAlbumLoader::LoadItemThumbnails(unsigned first, unsigned count, unsigned pivot, int delayMs,
                                                bool flag) {
    if (std::uint64_t(first) + count > m_items.size())
        return QXResult::InvalidArgument;
    auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(shared_from_this(), m_handler);
    thread->SetDelay(delayMs);
    thread->SetFlag(flag);
    const unsigned end = first + count;
    // The queue begins at the pivot and then wraps to the front of the range. With first 10, count
    // 5 and pivot 12 the order is 12, 13, 14, 10, 11. A pivot outside the range gives plain order:
    // below it `from` is `first`, above it `from` is `end` and the first loop is empty.
    const unsigned from = std::clamp(pivot, first, end);
    for (unsigned index = from; index < end; ++index)
        (void)thread->AddItemThumbnailRequest(index, m_items[index]); // always Ok
    for (unsigned index = first; index < from; ++index)
        (void)thread->AddItemThumbnailRequest(index, m_items[index]); // always Ok
    return StartContentsThread(thread);
}

QXResult QXPhotoAlbumLoader::LoadItemContents(int index, int radius) {
    const std::int64_t count = static_cast<std::int64_t>(m_items.size());
    if (index < 0 || index >= count)
        return QXResult::InvalidArgument;
    // A negative radius counts as 0. The 64-bit type keeps index + reach from overflowing when the
    // radius is INT_MAX.
    const std::int64_t reach = std::max(radius, 0);
    auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(shared_from_this(), m_handler);
    auto add = [&](std::int64_t at, bool append) {
        const auto slot = static_cast<unsigned>(at);
        (void)thread->AddItemContentRequest(slot, m_items[slot], append, m_requestedContents); // always Ok
    };
    // The item itself goes first, then the following ones, then the preceding ones, nearest first:
    // index 5 with radius 2 gives 5, 6, 7, 4, 3. m_requestedContents is shared by the calls, so an
    // item queued once is not queued again.
    add(index, false);
    for (std::int64_t at = index + 1; at <= std::min<std::int64_t>(index + reach, count - 1); ++at)
        add(at, true);
    for (std::int64_t at = index - 1; at >= std::max<std::int64_t>(index - reach, 0); --at)
        add(at, true);
    return StartContentsThread(thread);
}
