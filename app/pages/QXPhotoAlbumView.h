#pragma once

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/IQXPhotoAlbumView.h"
#include "app/album/IQXPhotoEnableOpenOriginal.h"
#include "app/album/IQXShowingPhotoItem.h"
#include "app/pages/IQXPhotoAlbumAccountView.h"
#include "app/pages/QXScriptMemoryGuard.h"
#include "app/pages/QXTileScriptThrottle.h"
#include "framework/core/QXListeners.h"
#include "framework/view/IQXRefreshable.h"
#include "framework/view/QXBrowserHandlerExecuteAction.h"
#include "framework/view/QXBrowserView.h"
#include "framework/view/QXTextTemplate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IQXPhotoAccount;
class PhotoAlbumLoaderThreadManager;
class QXBrowserViewCommonStyleHelper;

// The album page: one album of one account as a grid of square tiles in
// date groups, or, for an empty album id, the account's albums. It follows
// the account's album loader: each run of new photos becomes empty tiles in
// batches of at most a hundred, and the tiles get their pictures as the
// contents loader brings previews and thumbnails, at most ten per script.
// The tile size follows the view's width and is kept per display
// orientation; zoom steps through the sizes. Reloading replaces the page
// with a new one for the same album.
//
// Made shared by the "PhotoAlbum" view builder. UI thread only: the view
// service, the browser, the loader and the listener events call it there,
// and its delayed work comes back there through the message-callback
// service, holding the page weakly.
class QXPhotoAlbumView : public QXBrowserView,
                         public QXBrowserHandlerExecuteAction,
                         public IQXPhotoAlbumLoaderHandler,
                         public IQXPhotoAlbumView,
                         public IQXShowingPhotoItem,
                         public IQXRefreshable,
                         public IQXPhotoEnableOpenOriginal,
                         public IQXPhotoAlbumAccountView,
                         public EQXView,
                         public EQXApplication,
                         public EQXApplicationClient {
public:
    static constexpr const wchar_t* kTemplateFolder = L"Glimmerbox/views/PhotoAlbum";

    QXPhotoAlbumView(std::wstring siteName, std::wstring accountName, std::wstring albumId);
    ~QXPhotoAlbumView() override;

    // IQXView
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    QXResult Destroy(QXViewCompletion completion) override;
    // "<view name>(<site>|Sub)" for an album, "(<site>|Root)" for the list.
    QXResult GetViewString(std::wstring& viewName) override;
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) override;

    // IQXBrowserHandler
    QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>&, const std::wstring&) override {
        return QXResult::Ok;
    }
    // The first document (other than the blank page) finds the account,
    // sets the tile size and starts the loader; every document is restyled.
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;

    // IQXPhotoAlbumLoaderHandler
    QXResult OnTitle(const std::wstring& title, const std::wstring& link) override;
    QXResult OnEmpty() override;
    QXResult OnAlbumsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnItemsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnLoaderThreadStarted(std::shared_ptr<IQXThread> thread) override;
    QXResult OnAlbumThumbnailLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnItemThumbnailLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnItemContentLoaded(int, std::shared_ptr<IQXPhotoAlbumLoader>) override { return QXResult::Ok; }
    QXResult OnContentsLoaderFinished(std::shared_ptr<IQXThread>) override { return QXResult::Ok; }

    // IQXPhotoAlbumView
    QXResult CanZoomIn(bool& can) override;
    QXResult ZoomIn() override;
    QXResult CanZoomOut(bool& can) override;
    QXResult ZoomOut() override;

    // IQXShowingPhotoItem: a slideshow started from the page starts at the
    // first photo, once a first run of photos has arrived.
    QXResult HasShowingPhotoItem(bool& has) override;
    QXResult GetShowingPhotoItemIndex(std::uint32_t& index) override;

    // IQXRefreshable: "Reload" (the first '|' field) clears the loader's
    // cache and replaces the page by a new one; "LoadNextItem" loads the
    // next page of results. InvalidArgument for any other mode, Failed
    // without a loader.
    QXResult Refresh(const std::wstring& mode) override;

    // IQXPhotoEnableOpenOriginal: the album's (or account's) web page.
    QXResult CanOpenOriginal(bool& can) override;
    QXResult OpenOriginal() override;

    // IQXPhotoAlbumAccountView: the account, once the first document has
    // found it (False before).
    QXResult GetShownAccount(std::shared_ptr<IQXPhotoAccount>& account) override;

    // EQXView: for this page only.
    QXResult OnViewCreated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewActivated(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewHidden(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplaced() override { return QXResult::Ok; }

    // EQXApplication: a resize rebuilds the list of tile sizes.
    QXResult OnApplicationStarted() override { return QXResult::Ok; }
    QXResult OnApplicationResized() override;
    QXResult OnApplicationSuspended(bool) override { return QXResult::Ok; }
    QXResult OnApplicationDestroying() override { return QXResult::Ok; }

    // EQXApplicationClient: turning the display applies that orientation's size.
    QXResult OnFullScreenChanged(bool) override { return QXResult::Ok; }
    QXResult OnClientLayoutChanged() override { return QXResult::Ok; }
    QXResult OnDisplayOrientationChanged(QXDisplayOrientation orientation) override;

    // One batch of empty tiles of the run first .. first + count - 1,
    // starting at `next`; its completion schedules the next batch, or asks
    // for the run's thumbnails after the last.
    virtual QXResult AddItemsBatch(std::uint32_t first, std::uint32_t count, std::uint32_t next,
                                   std::shared_ptr<IQXPhotoAlbumLoader> loader);

    // The account the page shows, once the first document has found it.
    std::shared_ptr<IQXPhotoAccount> GetAccount() const { return m_account; }
    // The tile sizes and the current one (for tests and the zoom actions).
    const std::vector<std::uint32_t>& GetThumbnailSizes() const { return m_thumbnailSizes; }
    std::uint32_t GetCurrentThumbnailSize() const { return m_currentThumbnailSize; }
    // Replaces the list of tile sizes as for a view `width` DIP wide.
    void BuildThumbnailSizeList(std::uint32_t width);
    // The clock of the tile throttle and of the memory guard (tests).
    void SetTileClock(QXTileScriptThrottle::Clock clock);
    // Where the memory guard reads the available memory (tests make it short).
    void SetMemoryProbe(QXScriptMemoryGuard::Probe probe);

    // Gives `delayMs` for a posted flush; tests shorten the page's waits.
    static constexpr int kTileFlushDelayMs = 150;
    static constexpr int kTileRetryDelayMs = 130;
    static constexpr int kBatchDelayMs = 25;
    // How long work waits for memory when there is too little for its script.
    static constexpr int kMemoryRetryMs = 1000;

private:
    using ItemQueue = std::map<std::uint32_t, std::shared_ptr<IQXPhotoItem>>;

    std::shared_ptr<QXPhotoAlbumView> Self();
    bool IsThisView(const std::shared_ptr<IQXView>& view);
    LQXPath TemplateFile(const wchar_t* relative) const;
    // Runs `work` on the UI thread after `delayMs`, while the page lives.
    void PostAfter(int delayMs, std::function<void(QXPhotoAlbumView&)> work);
    // The look at the album's folder answered: the missing folder is said,
    // and the album lists what the folder holds now.
    void OnFolderAnswered(bool missing);
    bool LoadScript(const wchar_t* relative, QXTextTemplate& script) const;
    // The site and account unique names from the account object.
    bool GetUniqueNames(std::wstring& site, std::wstring& account) const;
    bool SiteCanChangeOrder(bool& can) const;

    // A photo placed in its group by the date its file was made, whose date
    // taken a worker has learnt since (a photo whose file answered late):
    // its tile is queued to move to the group of that date, when that is
    // another. Tiles keep the loader's order (their indexes, which the
    // slider and the slideshow step through) within a group.
    void FollowLateDate(std::uint32_t index, const std::shared_ptr<IQXPhotoItem>& item);
    // Appends the script that moves the queued tiles to their groups, all
    // in one, and empties the queue.
    void WriteTileMoves(std::wstring& script);

    // The two queues' flushes. Each queue has at most one flush posted at a
    // time: a callback that finds one posted only queues its item. The
    // tiles' flush moves the tiles queued to move first.
    QXResult FlushItemTiles();
    QXResult FlushThumbnailUpdates();
    void PostTileFlush(int delayMs);
    void PostUpdateFlush(int delayMs);
    // Sends one of the paced scripts without holding the UI thread while the
    // page process gets to it. `answered` runs when the page has answered,
    // or the time to wait for its answer has run out, with whether the chain
    // goes on and what is left of `delayMs` counted from the sending (0 when
    // the answer took longer): the next script of the chain follows
    // `delayMs` after this one went, never before its answer. A chain goes
    // on after a script the page ran and after one whose answer did not
    // come in time (a page that gets little of a busy machine), which runs
    // all the same before anything sent after it; it ends at a script the
    // page did not run.
    using PacedAnswer = std::function<void(QXPhotoAlbumView& page, bool goOn, int leftMs)>;
    void SendPacedScript(const std::wstring& script, int delayMs, PacedAnswer answered);
    // The script of a one-off operation that found too little memory: asked
    // once more after kMemoryRetryMs, without holding the UI thread; run
    // then (and `then` after it) when the memory has come, else dropped.
    void RetryScriptForMemory(std::wstring script, std::function<void(QXPhotoAlbumView&)> then = {});

    QXResult ReadThumbnailSizePreference(std::uint32_t& size);
    QXResult SetThumbnailSize(std::uint32_t size);
    void ApplyThumbnailSize();

    const std::wstring m_siteName;
    const std::wstring m_accountName;
    const std::wstring m_albumId;
    bool m_stopped = false;
    bool m_loadingStarted = false;
    bool m_hasItems = false;
    // The look at the album's folder has answered; the page has said that
    // the folder has not answered yet.
    bool m_folderAnswered = false;
    bool m_folderSilentSaid = false;
    std::shared_ptr<IQXPhotoAccount> m_account;
    std::shared_ptr<IQXPhotoAlbumLoader> m_loader;
    std::shared_ptr<PhotoAlbumLoaderThreadManager> m_threads;
    ItemQueue m_tileQueue;
    QXTextTemplate m_tileTemplate;
    ItemQueue m_updateQueue;
    QXTextTemplate m_updateTemplate;
    // Indexes whose tile was placed by the date its file was made, the
    // date taken not being known then; and the tiles to move.
    std::vector<bool> m_placedUntaken;
    ItemQueue m_moveQueue;
    std::shared_ptr<QXBrowserViewCommonStyleHelper> m_style;
    std::wstring m_linkURL;
    std::uint32_t m_currentThumbnailSize = 0;
    QXTileScriptThrottle m_tileThrottle;
    QXTileScriptThrottle::Clock m_clock = &QXTileScriptThrottle::SteadyMilliseconds;
    QXScriptMemoryGuard::Probe m_memoryProbe = &GetAvailableMemory;
    QXScriptMemoryGuard m_memory;
    bool m_tileFlushPosted = false;
    bool m_updateFlushPosted = false;
    // A queue's script was sent and the page has not answered yet: its
    // answer posts the queue's next flush.
    bool m_tileScriptUnanswered = false;
    bool m_updateScriptUnanswered = false;
    std::vector<std::uint32_t> m_thumbnailSizes;
};

// The body of the "PhotoAlbum" view builder: the page for the fields
// site|account|album of its argument text (each field decoded, an album id
// left out meaning the album list). InvalidArgument for another number of
// fields or an empty site or account name.
QXResult MakePhotoAlbumView(const std::wstring& parameters, std::shared_ptr<IQXView>& view);
