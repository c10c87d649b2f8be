#include "app/pages/QXPhotoAlbumView.h"

#include "app/pages/QXAlbumFolder.h"
#include "app/pages/QXDesktopHandOff.h"

#include "app/album/PhotoAlbumLoaderThreadManager.h"
#include "app/pages/QXBrowserViewCommonStyleHelper.h"
#include "app/pages/QXPageStyle.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/view/IQXViewService.h"
#include "framework/view/QXToolbar.h"

namespace {

template <class Listener> QXResult Listen(bool add, const std::shared_ptr<Listener>& listener) {
    std::shared_ptr<IQXEvent> event = listener;
    return add ? AddEventListener(Listener::kInterfaceName, event)
               : RemoveEventListener(Listener::kInterfaceName, event);
}

} // namespace

QXPhotoAlbumView::QXPhotoAlbumView(std::wstring siteName, std::wstring accountName, std::wstring albumId)
    : m_siteName(std::move(siteName)), m_accountName(std::move(accountName)), m_albumId(std::move(albumId)) {}

QXPhotoAlbumView::~QXPhotoAlbumView() = default;

std::shared_ptr<QXPhotoAlbumView> QXPhotoAlbumView::Self() {
    return std::static_pointer_cast<QXPhotoAlbumView>(shared_from_this());
}

bool QXPhotoAlbumView::IsThisView(const std::shared_ptr<IQXView>& view) {
    return view.get() == static_cast<IQXView*>(this);
}

LQXPath QXPhotoAlbumView::TemplateFile(const wchar_t* relative) const {
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath folder;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirTemplates, folder, false) != QXResult::Ok ||
        !folder.Append(kTemplateFolder) || !folder.Append(relative))
        return LQXPath();
    return folder;
}

bool QXPhotoAlbumView::LoadScript(const wchar_t* relative, QXTextTemplate& script) const {
    return script.LoadFile(TemplateFile(relative));
}

void QXPhotoAlbumView::SetTileClock(QXTileScriptThrottle::Clock clock) {
    m_clock = std::move(clock);
    m_tileThrottle = QXTileScriptThrottle(m_clock);
    m_memory = QXScriptMemoryGuard(m_memoryProbe, m_clock);
}

void QXPhotoAlbumView::SetMemoryProbe(QXScriptMemoryGuard::Probe probe) {
    m_memoryProbe = std::move(probe);
    m_memory = QXScriptMemoryGuard(m_memoryProbe, m_clock);
}

void QXPhotoAlbumView::RetryScriptForMemory(std::wstring script,
                                            std::function<void(QXPhotoAlbumView&)> then) {
    PostAfter(kMemoryRetryMs, [script = std::move(script), then = std::move(then)](QXPhotoAlbumView& page) {
        if (page.m_stopped || !page.m_memory.HasMemory())
            return; // still short: the work is dropped
        if (page.ExecuteJavaScript(script) == QXResult::Ok && then)
            then(page);
    });
}

void QXPhotoAlbumView::PostAfter(int delayMs, std::function<void(QXPhotoAlbumView&)> work) {
    std::shared_ptr<IQXMessageCallbackService> callbacks;
    if (GetMessageCallbackService(callbacks) != QXResult::Ok)
        return;
    std::weak_ptr<QXPhotoAlbumView> weak = Self();
    (void)callbacks->PostFunctionAfter(delayMs, [weak, work = std::move(work)]() { // always Ok
        if (auto page = weak.lock())
            work(*page);
        return static_cast<int>(QXResult::Ok);
    });
}

QXResult QXPhotoAlbumView::Create(const std::wstring& viewName, QXViewCompletion completion) {
    m_stopped = false;
    m_hasItems = false;
    m_threads = std::make_shared<PhotoAlbumLoaderThreadManager>();
    if (!LoadScript(L"js/addItem.js", m_tileTemplate) || !LoadScript(L"js/updateItem.js", m_updateTemplate))
        return QXResult::False;
    std::wstring start;
    if (!TemplateFile(L"index.html").GetBrowserURL(start))
        return QXResult::False;
    (void)SetStartURL(start.c_str());    // held until the window exists
    (void)SetThemePageBackground(*this); // the same
    auto self = Self();
    (void)SetBrowserHandler(std::shared_ptr<QXBrowserHandlerExecuteAction>(self, this)); // the same
    (void)Listen<EQXView>(true, self);                                                   // always Ok
    (void)Listen<EQXApplication>(true, self);                                            // always Ok
    (void)Listen<EQXApplicationClient>(true, self);                                      // always Ok
    m_style = std::make_shared<QXBrowserViewCommonStyleHelper>(true, true);
    (void)m_style->Register(); // a page without the client's events keeps its first look
    (void)Touch();             // does nothing
    return QXBrowserView::Create(viewName, std::move(completion));
}

QXResult QXPhotoAlbumView::Destroy(QXViewCompletion completion) {
    m_tileQueue.clear();
    m_updateQueue.clear();
    m_stopped = true;
    if (m_style) {
        (void)m_style->Unregister(); // NotAvailable when it was never registered
        m_style.reset();
    }
    if (m_loader)
        (void)m_loader->RemoveHandler(); // always Ok
    if (m_threads) {
        m_threads->StopAll();
        m_threads.reset();
    }
    auto self = Self();
    (void)Listen<EQXApplicationClient>(false, self); // NotAvailable when Create never added it
    (void)Listen<EQXApplication>(false, self);       // the same
    (void)Listen<EQXView>(false, self);              // the same
    return QXBrowserView::Destroy(std::move(completion));
}

QXResult QXPhotoAlbumView::GetViewString(std::wstring& viewName) {
    std::wstring name;
    (void)QXBrowserView::GetViewString(name); // always Ok
    viewName = name + L"(" + m_siteName + (m_albumId.empty() ? L"|Root)" : L"|Sub)");
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) {
    auto bar = std::make_shared<QXToolbar>();
    std::vector<std::wstring> texts;
    switch (index) {
    case 0:
        texts = {L"RefreshView(Reload)", L"NoAction", L"NoAction"};
        break;
    case 1:
        texts = {L"StartPhotoSlideshow(" + JoinActionFields({m_siteName, m_accountName, m_albumId}) + L")"};
        break;
    case 2:
        texts = {L"PhotoAlbumResizeThumbnail(ZoomOut)", L"PhotoAlbumResizeThumbnail(ZoomIn)",
                 std::wstring(L"ShowMenu(templates/") + kTemplateFolder + L"/menu.xml)"};
        break;
    default:
        break;
    }
    for (const std::wstring& text : texts)
        (void)bar->Add(text.c_str()); // Ok for any text
    toolbar = bar;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                              const std::wstring& url) {
    if (m_stopped || url == L"about:blank")
        return QXResult::Ok;
    // Held while it runs: its scripts may run the page's requests, one of
    // which may leave the page.
    if (auto style = m_style)
        (void)style->OnDocumentComplete(browser, url); // always Ok
    if (m_stopped)
        return QXResult::Ok;
    (void)RunLocaleScript(browser, url); // a page without texts keeps its built-in ones
    if (m_account || m_loadingStarted)
        return QXResult::Ok;
    m_loadingStarted = true;
    std::shared_ptr<IQXPhotoService> photos;
    if (GetPhotoService(photos) != QXResult::Ok ||
        photos->FindAccount(m_siteName, m_accountName, m_account) != QXResult::Ok || !m_account) {
        m_account.reset();
        return QXResult::False;
    }
    ApplyThumbnailSize();
    if (m_account->GetAlbumLoader(m_albumId, m_loader) != QXResult::Ok || !m_loader)
        return QXResult::Failed;
    QXResult handled = m_loader->SetHandler(std::shared_ptr<IQXPhotoAlbumLoaderHandler>(Self(), this));
    if (handled != QXResult::Ok)
        return handled;
    // A folder's album lists once a worker has looked at the folder: one
    // that does not answer (on a share that stopped answering) then holds
    // that one look, however often its album is opened. A missing folder is
    // said, and its album lists anew all the same: a folder that lists after
    // all (a share that failed the look and answered right after) shows its
    // photos, and the note goes. A page left before the answer is left
    // alone.
    const bool looking = WhenAlbumFolderAnswers(
        m_account, m_albumId, [weak = std::weak_ptr<QXPhotoAlbumView>(Self())](bool missing) {
            if (auto page = weak.lock())
                page->OnFolderAnswered(missing);
        });
    if (!looking)
        return m_loader->Load();
    // A folder that has not answered a few seconds on says so in place of
    // the loading note, until it answers or its first photos come (the page
    // drops the note then). One that has answered says nothing of the kind
    // while its photos are read, however long that takes (a large folder
    // grouped by date, a slow share).
    PostAfter(kQXFolderSilentAfterMs, [](QXPhotoAlbumView& page) {
        QXTextTemplate note;
        if (page.m_stopped || page.m_folderAnswered || !page.LoadScript(L"js/showFolderSilent.js", note))
            return;
        page.m_folderSilentSaid = page.ExecuteJavaScript(note.GetSingleLineText()) == QXResult::Ok;
    });
    return QXResult::Ok;
}

void QXPhotoAlbumView::OnFolderAnswered(bool missing) {
    QXTextTemplate note;
    if (m_stopped)
        return; // the user left the page
    m_folderAnswered = true;
    if (missing && LoadScript(L"js/showFolderMissing.js", note))
        (void)ExecuteJavaScript(note.GetSingleLineText()); // the page lists what it can anyway
    else if (m_folderSilentSaid && LoadScript(L"js/showFolderAnswered.js", note))
        (void)ExecuteJavaScript(note.GetSingleLineText()); // a page that is gone shows nothing
    // The loader starts from the album's earlier listing, which is not what
    // the folder holds now: a photo may have come since, or taken the place
    // of something that was no picture then (a named pipe), and a missing
    // folder holds nothing. A user opening the album sees the folder as it
    // is, so the page lists it anew. The slider and the slideshow opened
    // from this page take its listing as it is: their photos are its tiles.
    (void)m_loader->Reset(); // always Ok
    (void)m_loader->Load();  // a loader that cannot start leaves the page as it is
}

QXResult QXPhotoAlbumView::OnTitle(const std::wstring& title, const std::wstring& link) {
    m_linkURL = link;
    std::shared_ptr<IQXViewService> views;
    if (GetViewService(views) != QXResult::Ok)
        return QXResult::NotAvailable;
    return views->SetCaption(std::shared_ptr<IQXView>(Self(), static_cast<IQXView*>(this)), title);
}

QXResult QXPhotoAlbumView::OnLoaderThreadStarted(std::shared_ptr<IQXThread> thread) {
    if (m_threads)
        m_threads->AddThread(std::move(thread));
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::HasShowingPhotoItem(bool& has) {
    has = m_hasItems;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::GetShowingPhotoItemIndex(std::uint32_t& index) {
    index = 0;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::Refresh(const std::wstring& mode) {
    std::vector<std::wstring> fields;
    SplitString(mode, L'|', fields);
    if (!m_loader)
        return QXResult::Failed;
    if (fields[0] == L"Reload") {
        (void)m_loader->ClearCache(); // a cache that cannot be removed is loaded over
        // The new page starts from the account's latest loader of the album,
        // which is another page's when one was opened over this one since
        // (the slider, the slideshow): it is emptied too, or the new page
        // would show what that one holds instead of listing anew.
        std::shared_ptr<IQXPhotoAlbumLoader> latest;
        if (m_account && m_account->GetAlbumLoader(m_albumId, latest) == QXResult::Ok && latest)
            (void)latest->Reset(); // always Ok
        std::wstring action = L"ReplaceActiveView(PhotoAlbum|" +
                              JoinActionFields({m_siteName, m_accountName, m_albumId}) + L")";
        return ExecuteAction(action.c_str());
    }
    if (fields[0] == L"LoadNextItem")
        return m_loader->LoadNext();
    return QXResult::InvalidArgument;
}

QXResult QXPhotoAlbumView::GetShownAccount(std::shared_ptr<IQXPhotoAccount>& account) {
    if (!m_account)
        return QXResult::False;
    account = m_account;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::CanOpenOriginal(bool& can) {
    can = !m_linkURL.empty();
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::OpenOriginal() {
    if (m_linkURL.empty())
        return QXResult::False;
    return OpenLinkOnDesktop(m_linkURL) ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoAlbumView::OnViewActivated(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (IsThisView(view)) {
        if (m_threads)
            m_threads->ResumeAll();
        if (m_style)
            (void)m_style->UpdateBrowserBackground(); // always Ok
    }
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::OnViewShown(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (IsThisView(view))
        (void)OnApplicationResized(); // always Ok
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::OnViewHidden(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (IsThisView(view) && m_threads)
        m_threads->PauseAll();
    return QXResult::Ok;
}

QXResult MakePhotoAlbumView(const std::wstring& parameters, std::shared_ptr<IQXView>& view) {
    std::vector<std::wstring> fields = SplitActionFields(parameters);
    if (fields.size() == 2)
        fields.emplace_back();
    if (fields.size() != 3 || fields[0].empty() || fields[1].empty())
        return QXResult::InvalidArgument;
    auto page = std::make_shared<QXPhotoAlbumView>(fields[0], fields[1], fields[2]);
    view = std::shared_ptr<IQXView>(page, static_cast<QXBrowserView*>(page.get()));
    return QXResult::Ok;
}
