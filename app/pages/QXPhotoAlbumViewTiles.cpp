// The album page's tiles: empty tiles in date groups, album tiles, and the
// two queues that give photo tiles their pictures.
#include "app/pages/QXPhotoAlbumView.h"

#include "app/album/IQXPhotoAlbum.h"
#include "app/pages/QXPhotoAlbumDateGroups.h"
#include "app/pages/QXPhotoAlbumPreferences.h"
#include "app/pages/QXPhotoAlbumTileScripts.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"

namespace {

// At most this many tiles go into one queued script.
constexpr int kTilesPerScript = 10;

std::uint32_t Unsigned(int value) {
    return value < 0 ? 0 : static_cast<std::uint32_t>(value);
}

} // namespace

bool QXPhotoAlbumView::GetUniqueNames(std::wstring& site, std::wstring& account) const {
    std::shared_ptr<IQXPhotoSite> photoSite;
    return m_account && m_account->GetPhotoSite(photoSite) == QXResult::Ok && photoSite &&
           photoSite->GetUniqueName(site) == QXResult::Ok &&
           m_account->GetUniqueName(account) == QXResult::Ok;
}

bool QXPhotoAlbumView::SiteCanChangeOrder(bool& can) const {
    std::shared_ptr<IQXPhotoSite> site;
    if (!m_account || m_account->GetPhotoSite(site) != QXResult::Ok || !site)
        return false;
    can = false;
    (void)site->CanChangeAutoFilterOrder(can); // always Ok
    return true;
}

QXResult QXPhotoAlbumView::OnEmpty() {
    QXTextTemplate script;
    if (!LoadScript(L"js/addEmptyAlbums.js", script))
        return QXResult::NotAvailable;
    FillEmptyAlbumsScript(script, 0, 0);
    if (!m_memory.HasMemory()) {
        RetryScriptForMemory(script.GetSingleLineText());
        return QXResult::Failed;
    }
    (void)ExecuteJavaScript(script.GetSingleLineText()); // a page that is gone shows nothing anyway
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::OnAlbumsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    if (m_stopped)
        return QXResult::Ok;
    if (!loader)
        return QXResult::False;
    QXTextTemplate script;
    if (!LoadScript(L"js/addEmptyAlbums.js", script))
        return QXResult::NotAvailable;
    FillEmptyAlbumsScript(script, Unsigned(first), Unsigned(count));
    if (!m_memory.HasMemory()) {
        RetryScriptForMemory(script.GetSingleLineText(), [first, count, loader](QXPhotoAlbumView&) {
            (void)loader->LoadAlbumThumbnails(Unsigned(first),
                                              Unsigned(count)); // its albums come as they load
        });
        return QXResult::Failed;
    }
    (void)ExecuteJavaScript(script.GetSingleLineText()); // the thumbnails are asked for all the same
    return loader->LoadAlbumThumbnails(Unsigned(first), Unsigned(count));
}

QXResult QXPhotoAlbumView::OnAlbumThumbnailLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    if (m_stopped)
        return QXResult::Ok;
    if (!loader)
        return QXResult::InvalidArgument;
    std::shared_ptr<IQXPhotoAlbum> album;
    if (index < 0 || loader->GetAlbum(Unsigned(index), album) != QXResult::Ok || !album)
        return QXResult::False;
    QXTextTemplate script;
    if (!LoadScript(L"js/addAlbum.js", script))
        return QXResult::NotAvailable;
    std::wstring site, account;
    if (!GetUniqueNames(site, account) ||
        !FillAlbumTileScript(script, site, account, Unsigned(index), *album))
        return QXResult::False;
    if (!m_memory.HasMemory()) {
        RetryScriptForMemory(script.GetSingleLineText());
        return QXResult::Failed;
    }
    return ExecuteJavaScript(script.GetSingleLineText());
}

QXResult QXPhotoAlbumView::OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    if (m_stopped)
        return QXResult::Ok;
    if (!loader)
        return QXResult::InvalidArgument;
    std::shared_ptr<IQXPhotoItem> item;
    if (index < 0 || loader->GetItem(Unsigned(index), item) != QXResult::Ok)
        return QXResult::False;
    m_tileQueue.emplace(Unsigned(index), item);
    FollowLateDate(Unsigned(index), item);
    (void)FlushItemTiles(); // a tile that cannot go now stays queued for the next flush
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::OnItemThumbnailLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    if (m_stopped)
        return QXResult::Ok;
    if (!loader)
        return QXResult::InvalidArgument;
    (void)FlushItemTiles(); // waiting tiles go before their updates when they may
    std::shared_ptr<IQXPhotoItem> item;
    if (index < 0 || loader->GetItem(Unsigned(index), item) != QXResult::Ok)
        return QXResult::False;
    m_updateQueue.emplace(Unsigned(index), item);
    FollowLateDate(Unsigned(index), item);
    if (!m_moveQueue.empty())
        (void)FlushItemTiles();    // the same
    (void)FlushThumbnailUpdates(); // the same
    return QXResult::Ok;
}

void QXPhotoAlbumView::FollowLateDate(std::uint32_t index, const std::shared_ptr<IQXPhotoItem>& item) {
    QXDateTime taken;
    if (!item || index >= m_placedUntaken.size() || !m_placedUntaken[index] ||
        item->GetTakenTime(taken) != QXResult::Ok || taken.is_special())
        return; // placed by its date taken, or that is still not known
    m_placedUntaken[index] = false;
    std::uint32_t kind = kGroupByDay;
    GetPhotoAlbumAutoFilterKind(kind);
    QXDateTime created;
    QXDate now, placed; // not-a-date
    GetGroupDate(taken, kind, now);
    if (item->GetCreatedTime(created) == QXResult::Ok)
        GetGroupDate(created, kind, placed);
    const QXGroupDateLess less;
    if (less(now, placed) || less(placed, now))
        m_moveQueue.emplace(index, item);
}

void QXPhotoAlbumView::WriteTileMoves(std::wstring& script) {
    if (m_moveQueue.empty())
        return;
    ItemQueue moves;
    moves.swap(m_moveQueue);
    std::uint32_t kind = kGroupByDay;
    GetPhotoAlbumAutoFilterKind(kind);
    std::uint32_t order = 0;
    (void)GetPhotoAlbumAutoFilterOrder(order); // the value read is not needed here
    bool canChangeOrder = false;
    QXTextTemplate move;
    if (!SiteCanChangeOrder(canChangeOrder) || !LoadScript(L"js/moveItems.js", move))
        return; // the tiles stay where they are
    QXPhotoGroupMap groups;
    for (const auto& [index, item] : moves) {
        bool taken = false;
        groups[GetPhotoGroupDate(*item, kind, taken)].push_back(index);
    }
    std::wstring groupsText;
    WriteGroupsText(groups, kind, IsGroupOrderLatestFirst(canChangeOrder, order), groupsText);
    FillMovedItemsScript(move, groupsText);
    script += move.GetSingleLineText();
}

void QXPhotoAlbumView::PostTileFlush(int delayMs) {
    if (m_tileFlushPosted)
        return; // the flush posted already takes the queue as it is then
    m_tileFlushPosted = true;
    PostAfter(delayMs, [](QXPhotoAlbumView& page) {
        page.m_tileFlushPosted = false;
        (void)page.FlushItemTiles(); // a tile that cannot go now stays queued
    });
}

void QXPhotoAlbumView::PostUpdateFlush(int delayMs) {
    if (m_updateFlushPosted)
        return; // the same
    m_updateFlushPosted = true;
    PostAfter(delayMs, [](QXPhotoAlbumView& page) {
        page.m_updateFlushPosted = false;
        (void)page.FlushThumbnailUpdates(); // the same
    });
}

void QXPhotoAlbumView::SendPacedScript(const std::wstring& script, int delayMs, PacedAnswer answered) {
    const std::uint64_t sent = m_clock();
    std::weak_ptr<QXPhotoAlbumView> weak = Self();
    RunJavaScriptLater(script, [weak, sent, delayMs, answered = std::move(answered)](QXLaterScript outcome) {
        auto page = weak.lock();
        if (!page)
            return;
        const std::uint64_t took = page->m_clock() - sent;
        const int left = took >= static_cast<std::uint64_t>(delayMs) ? 0 : delayMs - static_cast<int>(took);
        answered(*page, outcome != QXLaterScript::NotRun, left);
    });
}

QXResult QXPhotoAlbumView::FlushItemTiles() {
    if (m_stopped || (m_tileQueue.empty() && m_moveQueue.empty()))
        return QXResult::Ok;
    if (m_tileScriptUnanswered)
        return QXResult::Ok; // the answer posts the next flush, which takes the queue as it is then
    // The spacing first: a flush that may not run yet reads nothing.
    if (!m_tileThrottle.CanStart()) {
        PostTileFlush(kTileRetryDelayMs);
        return QXResult::Ok;
    }
    if (!m_memory.HasMemory()) {
        PostTileFlush(kMemoryRetryMs); // the queue keeps its tiles meanwhile
        return QXResult::Failed;
    }
    m_tileThrottle.Start();
    std::wstring site, account;
    if (!GetUniqueNames(site, account))
        return QXResult::False;
    std::wstring script = L"(function(d){";
    WriteTileMoves(script);
    for (int n = 0; n < kTilesPerScript && !m_tileQueue.empty(); ++n) {
        auto first = m_tileQueue.begin();
        (void)WriteItemTileScript(m_tileTemplate, site, account, first->first, first->second.get(),
                                  script); // a tile without a picture yet waits for its next callback
        m_tileQueue.erase(first);
    }
    script += L"})(document);";
    m_tileScriptUnanswered = true;
    SendPacedScript(script, kTileFlushDelayMs, [](QXPhotoAlbumView& page, bool goOn, int leftMs) {
        page.m_tileScriptUnanswered = false;
        if (goOn) // a script that did not run is followed by no flush
            page.PostTileFlush(leftMs);
    });
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::FlushThumbnailUpdates() {
    if (m_stopped || m_updateQueue.empty())
        return QXResult::Ok;
    if (m_updateFlushPosted || m_updateScriptUnanswered)
        return QXResult::Ok; // the posted flush (or the answer's) takes the item with the others
    if (!m_memory.HasMemory()) {
        PostUpdateFlush(kMemoryRetryMs); // the queue keeps its items meanwhile
        return QXResult::Failed;
    }
    std::wstring script = L"(function(d){";
    for (int n = 0; n < kTilesPerScript && !m_updateQueue.empty(); ++n) {
        auto first = m_updateQueue.begin();
        (void)WriteThumbnailUpdateScript(m_updateTemplate, first->first, first->second.get(),
                                         script); // an item without its thumbnail is updated later
        m_updateQueue.erase(first);
    }
    script += L"})(document);";
    m_updateScriptUnanswered = true;
    SendPacedScript(script, kTileFlushDelayMs, [](QXPhotoAlbumView& page, bool goOn, int leftMs) {
        page.m_updateScriptUnanswered = false;
        if (goOn) // the same
            page.PostUpdateFlush(leftMs);
    });
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::OnItemsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    return AddItemsBatch(Unsigned(first), Unsigned(count), Unsigned(first), std::move(loader));
}

QXResult QXPhotoAlbumView::AddItemsBatch(std::uint32_t first, std::uint32_t count, std::uint32_t next,
                                         std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    if (m_stopped)
        return QXResult::Ok;
    if (!loader)
        return QXResult::False;
    if (first == 0 && count != 0)
        m_hasItems = true;
    std::uint32_t kind = kGroupByDay;
    GetPhotoAlbumAutoFilterKind(kind);
    const bool grouping = kind != kGroupAll;
    if (!m_memory.HasMemory()) {
        // This batch waits for the memory, and the batches after it.
        PostAfter(kMemoryRetryMs,
                  [=](QXPhotoAlbumView& page) { (void)page.AddItemsBatch(first, count, next, loader); });
        return QXResult::Failed;
    }
    const std::uint32_t n = GetEmptyTileBatchSize(first, count, next);
    std::uint32_t order = 0;
    (void)GetPhotoAlbumAutoFilterOrder(order); // the value read is not needed here
    bool canChangeOrder = false;
    if (!SiteCanChangeOrder(canChangeOrder))
        return QXResult::False;
    QXPhotoGroupMap groups;
    std::vector<std::uint32_t> untaken;
    CollectPhotoGroups(*loader, next, n, kind, groups, &untaken);
    for (std::uint32_t index : untaken) {
        if (index >= m_placedUntaken.size())
            m_placedUntaken.resize(std::size_t{index} + 1);
        m_placedUntaken[index] = true;
    }
    std::wstring groupsText;
    WriteGroupsText(groups, kind, IsGroupOrderLatestFirst(canChangeOrder, order), groupsText);
    QXTextTemplate script;
    if (!LoadScript(L"js/addEmptyItems.js", script))
        return QXResult::NotAvailable;
    bool hasNext = false;
    (void)loader->HasNext(hasNext); // always Ok
    FillEmptyItemsScript(script, groupsText, grouping, IsGroupOrderAscendingForPage(canChangeOrder, order),
                         hasNext);
    const std::uint64_t end = std::uint64_t{next} + n;
    SendPacedScript(
        script.GetSingleLineText(), kBatchDelayMs, [=](QXPhotoAlbumView& page, bool goOn, int leftMs) {
            if (!goOn || page.m_stopped)
                return; // the chain ends
            if (n == 0 || end >= std::uint64_t{first} + count) {
                (void)loader->LoadItemThumbnails(first, count, 0, 0, grouping); // the whole run, once
                return;
            }
            page.PostAfter(leftMs, [=](QXPhotoAlbumView& p) {
                (void)p.AddItemsBatch(first, count, static_cast<std::uint32_t>(end), loader);
            });
        });
    return QXResult::Ok;
}
