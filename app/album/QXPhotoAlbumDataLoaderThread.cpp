#include "app/album/QXPhotoAlbumDataLoaderThread.h"

#include "app/album/QXAlbumPageCache.h"
#include "app/album/QXLocalPaths.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/IQXThreadService.h"

QXPhotoAlbumDataLoaderThread::QXPhotoAlbumDataLoaderThread(
    std::shared_ptr<LoadPhotoAlbumDataHandler> finishedHandler,
    std::weak_ptr<IQXPhotoAlbumLoaderHandler> handler)
    : m_finishedHandler(std::move(finishedHandler)), m_handler(std::move(handler)) {}

QXResult QXPhotoAlbumDataLoaderThread::Setup(std::shared_ptr<QXPhotoAlbumLoader> loader,
                                             std::shared_ptr<QXPhotoAlbumDataLoaderSite> dataLoader,
                                             std::shared_ptr<IQXPhotoAccount> account,
                                             const std::wstring& albumId, const std::wstring& tokenIn,
                                             std::uint16_t pageNumber) {
    if (!dataLoader || !account)
        return QXResult::Failed;
    m_loader = std::move(loader);
    m_dataLoader = std::move(dataLoader);
    m_account = account;
    m_albumId = albumId;
    m_tokenIn = tokenIn;
    m_pageNumber = pageNumber;
    m_page = QXPhotoAlbumPage();
    m_page.first = tokenIn.empty();
    return QXResult::Ok;
}

QXResult QXPhotoAlbumDataLoaderThread::Start() {
    if (!m_dataLoader)
        return QXResult::NullArgument;
    auto account = m_account.lock();
    if (!account)
        return QXResult::False;
    // A web site's caption comes from the account's album list, which lives
    // on this thread; its result is not looked at.
    if (!m_dataLoader->ReadsTitleFromFiles())
        (void)m_dataLoader->GetTitle(m_albumId, account, m_page.title, m_page.link);
    std::shared_ptr<IQXThreadService> threads;
    if (GetThreadService(threads) != QXResult::Ok || !threads)
        return QXResult::NotAvailable;
    return threads->StartThread(shared_from_this(), nullptr);
}

QXResult QXPhotoAlbumDataLoaderThread::Run(void*, std::uintptr_t& result) {
    try {
        // A folder's caption is read from the folder, which may not answer:
        // found here, never on the UI thread. It never holds up loading:
        // its result is not looked at.
        if (auto account = m_account.lock(); account && m_dataLoader->ReadsTitleFromFiles())
            (void)m_dataLoader->GetTitle(m_albumId, account, m_page.title, m_page.link);
        LoadPage();
    } catch (...) {
        // A page that fails this way ends like any failed page.
        m_page.nextPageToken.clear();
    }
    result = 1;
    return QXResult::Ok;
}

void QXPhotoAlbumDataLoaderThread::HandOverPart() {
    std::shared_ptr<IQXMessageCallbackService> callbacks;
    if (GetMessageCallbackService(callbacks) != QXResult::Ok || !callbacks)
        return;
    auto self = shared_from_this();
    // Waits until the UI thread has taken the part; the answer is always Ok.
    (void)callbacks->PostFunction(true, [self]() {
        if (self->m_loader)
            self->m_loader->TakePart(self->m_page, self->m_handler);
        return 1;
    });
    m_page.albums.clear();
    m_page.items.clear();
    m_page.first = false;
    m_partHandedOver = true;
}

bool QXPhotoAlbumDataLoaderThread::ParseAll(const LQXPath& pagePath,
                                            const std::shared_ptr<IQXPhotoAccount>& account) {
    for (;;) {
        bool done = true;
        std::wstring token;
        {
            // A parse works on the cache too (detail files, cover look-ups,
            // cache probes that make folders): once halted, it does not run.
            WorkScope work(*this);
            if (!work || m_dataLoader->ParsePage(pagePath, m_albumId, account, m_page.albums, m_page.items,
                                                 token, done) != QXResult::Ok)
                return false;
        }
        if (done) {
            m_page.nextPageToken = token;
            return true;
        }
        HandOverPart();
    }
}

void QXPhotoAlbumDataLoaderThread::LoadPage() {
    auto account = m_account.lock();
    if (!account || !m_dataLoader)
        return;
    // The cache is touched only inside work scopes; the hand-over of parts
    // to the UI thread runs outside them.
    LQXPath pagePath, staging, staged;
    QXResult downloaded = QXResult::False;
    {
        WorkScope work(*this);
        if (!work || !GetAlbumPageFilePath(*account, m_albumId, m_pageNumber, pagePath))
            return;
        if (!pagePath.Exists()) {
            // The answer lands in a folder of its own under the page file's
            // name (a site may read its page number from the name), and is
            // moved into place only after it parsed.
            std::wstring name;
            staging = MakeUniqueSiblingPath(pagePath, L"___incoming___");
            staged = staging;
            if (!pagePath.GetFileName(name) || !MakeFolder(staging) || !staged.Append(name))
                return;
            downloaded = m_tokenIn.empty() ? m_dataLoader->DownloadFirstPage(staged, m_albumId, account)
                                           : m_dataLoader->DownloadNextPage(staged, account, m_tokenIn);
        }
    }
    if (staged.GetPath().empty()) {
        (void)ParseAll(pagePath, account); // a failure leaves the token empty
        return;
    }
    const bool parsed = downloaded == QXResult::Ok && ParseAll(staged, account);
    WorkScope work(*this);
    if (!work)
        return; // the cache has gone, and the staging folder with it
    if (parsed && staged.Exists())
        (void)PublishFileNoReplace(staged, pagePath); // a page another loader stored first is as good
    (void)staging.RemoveDirectory();                  // with whatever was not kept
}

QXResult QXPhotoAlbumDataLoaderThread::OnRunEnd(std::uintptr_t) {
    if (m_finishedHandler)
        m_finishedHandler->OnDataLoaderThreadFinished();
    if (!m_loader)
        return QXResult::False;
    m_loader->TakePage(m_page, m_handler, m_partHandedOver);
    return QXResult::Ok;
}
