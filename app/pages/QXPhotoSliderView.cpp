#include "app/pages/QXPhotoSliderView.h"

#include "app/pages/QXAlbumFolder.h"

#include "app/pages/QXDesktopHandOff.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/slideshow/QXPhotoSlideshowPreferences.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXEventService.h"
#include "framework/view/IQXApplicationBarService.h"
#include "framework/view/IQXViewService.h"
#include "framework/view/QXBrowserJavaScriptFunctionResult.h"
#include "framework/view/QXBrowserLinks.h"
#include "framework/view/QXTextTemplate.h"
#include "framework/view/QXToolbar.h"

#include <utility>

namespace {

// The page folder's file `relative` below the templates folder.
bool TemplateFile(const std::wstring& relative, LQXPath& path) {
    std::shared_ptr<IQXDirectoryService> directories;
    return GetDirectoryService(directories) == QXResult::Ok &&
           directories->GetDirectory(kQXDirTemplates, path, false) == QXResult::Ok &&
           path.Append(QXPhotoSliderView::kTemplateFolder) && path.Append(relative);
}

} // namespace

QXPhotoSliderView::QXPhotoSliderView(std::wstring siteName, std::wstring accountName, std::wstring albumId,
                                     std::uint32_t startIndex)
    : m_siteName(std::move(siteName)), m_accountName(std::move(accountName)), m_albumId(std::move(albumId)),
      m_startIndex(startIndex) {}

std::shared_ptr<QXPhotoSliderView> QXPhotoSliderView::Self() {
    return std::static_pointer_cast<QXPhotoSliderView>(shared_from_this());
}

bool QXPhotoSliderView::IsThisView(const std::shared_ptr<IQXView>& view) const {
    return view.get() == static_cast<const IQXView*>(this);
}

QXResult QXPhotoSliderView::Create(const std::wstring& viewName, QXViewCompletion completion) {
    m_stopped = false;
    m_threads = std::make_shared<PhotoAlbumLoaderThreadManager>();
    LQXPath page;
    std::wstring url;
    if (TemplateFile(L"index.html", page) && page.GetBrowserURL(url))
        (void)SetStartURL(url.c_str()); // without a platform view Create below says so
    (void)SetBackgroundColor(0, 0, 0);  // as above
    (void)SetBrowserHandler(Self());    // as above
    (void)RunEventListeners(true);      // the event service is part of every start-up
    return QXBrowserView::Create(viewName, std::move(completion));
}

QXResult QXPhotoSliderView::Destroy(QXViewCompletion completion) {
    m_stopped = true;
    if (m_threads) {
        m_threads->StopAll();
        m_threads.reset();
    }
    if (m_loader)
        (void)m_loader->RemoveHandler(); // always Ok
    (void)RunEventListeners(false);      // a page never registered has nothing to remove
    return QXBrowserView::Destroy(std::move(completion));
}

QXResult QXPhotoSliderView::RunEventListeners(bool add) {
    auto self = Self();
    std::shared_ptr<IQXEvent> asView = std::static_pointer_cast<EQXView>(self);
    std::shared_ptr<IQXEvent> asToolbar = std::static_pointer_cast<EQXToolbar>(self);
    std::shared_ptr<IQXEvent> asClient = std::static_pointer_cast<EQXApplicationClient>(self);
    if (add) {
        QXResult first = AddEventListener<EQXView>(asView);
        (void)AddEventListener<EQXToolbar>(asToolbar); // the same service as the first
        (void)AddEventListener<EQXApplicationClient>(asClient);
        return first;
    }
    QXResult first = RemoveEventListener<EQXApplicationClient>(asClient);
    (void)RemoveEventListener<EQXToolbar>(asToolbar); // as above
    (void)RemoveEventListener<EQXView>(asView);
    return first;
}

QXResult QXPhotoSliderView::GetViewString(std::wstring& viewString) {
    std::wstring name;
    QXResult result = QXBrowserView::GetViewString(name);
    viewString = name + L"(" + m_siteName + L")";
    return result;
}

QXResult QXPhotoSliderView::GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) {
    auto made = std::make_shared<QXToolbar>();
    switch (index) {
    case 0:
        (void)made->Add(L"NoAction"); // a text never fails
        break;
    case 1: {
        std::wstring start =
            L"StartPhotoSlideshow(" + JoinActionFields({m_siteName, m_accountName, m_albumId}) + L")";
        (void)made->Add(L"PhotoSliderPrevious"); // as above
        (void)made->Add(start.c_str());
        (void)made->Add(L"PhotoSliderNext");
        break;
    }
    case 2: {
        std::wstring menu = std::wstring(L"ShowMenu(templates/") + kTemplateFolder + L"/menu.xml)";
        (void)made->Add(menu.c_str()); // as above
        break;
    }
    default:
        break;
    }
    toolbar = made;
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser, const wchar_t* url,
                                             bool& cancel) {
    if (!url)
        return QXResult::Ok;
    const std::wstring address(url);
    bool valid = false;
    std::uint32_t index = 0;
    if (IsSliderIndexEvent(address, valid, index)) {
        cancel = true;
        if (valid && IsTemplateDocument(browser))
            OnIndexChanged(index);
    } else if (IsActionLink(address) || IsEventLink(address)) {
        // This page runs no actions and takes no other event; no request for
        // the program's links ever leaves the program.
        cancel = true;
    }
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                               const std::wstring& url) {
    if (url == L"about:blank" || m_loader)
        return QXResult::Ok;
    (void)ApplyCaptionPadding();         // the page lays out without it
    (void)RunLocaleScript(browser, url); // the page reads sensibly without its texts
    std::shared_ptr<IQXPhotoService> photos;
    std::shared_ptr<IQXPhotoAccount> account;
    if (GetPhotoService(photos) != QXResult::Ok ||
        photos->FindAccount(m_siteName, m_accountName, account) != QXResult::Ok || !account)
        return QXResult::False;
    std::shared_ptr<IQXPhotoAlbumLoader> loader;
    if (account->GetAlbumLoader(m_albumId, loader) != QXResult::Ok || !loader)
        return QXResult::False;
    m_loader = loader;
    if (QXResult handed = m_loader->SetHandler(Self()); handed != QXResult::Ok)
        return handed;
    // A folder's album lists once a worker has looked at the folder (see
    // the album page). A missing folder is said in place of the photos:
    // what the album listed before cannot be shown from its folder, and its
    // thumbnails are no photos. It lists anew all the same: a folder that
    // lists after all shows its photos, and the note goes. A page left
    // before the answer is left alone.
    const bool looking = WhenAlbumFolderAnswers(
        account, m_albumId, [weak = std::weak_ptr<QXPhotoSliderView>(Self())](bool missing) {
            if (auto page = weak.lock())
                page->OnFolderAnswered(missing);
        });
    if (!looking)
        return m_loader->Load();
    // A folder that has not answered a few seconds on says so beside the
    // page's waiting sign, until it answers or a photo is shown; one that
    // has answered says nothing of the kind while its photos are read.
    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) == QXResult::Ok && messages)
        (void)messages->PostFunctionAfter(
            kQXFolderSilentAfterMs, [weak = std::weak_ptr<QXPhotoSliderView>(Self())] {
                auto page = weak.lock();
                QXTextTemplate note;
                if (page && !page->m_stopped && !page->m_folderAnswered &&
                    page->LoadSnippet(L"showFolderSilent.js", note))
                    page->m_folderSilentSaid =
                        page->ExecuteJavaScript(note.GetSingleLineText()) == QXResult::Ok;
                return static_cast<int>(QXResult::Ok);
            }); // always Ok
    return QXResult::Ok;
}

void QXPhotoSliderView::OnFolderAnswered(bool missing) {
    QXTextTemplate note;
    if (m_stopped)
        return; // the user left the page
    m_folderAnswered = true;
    if (missing && LoadSnippet(L"showFolderMissing.js", note))
        (void)ExecuteJavaScript(note.GetSingleLineText()); // the page lists what it can anyway
    else if (m_folderSilentSaid && LoadSnippet(L"showFolderAnswered.js", note))
        (void)ExecuteJavaScript(note.GetSingleLineText()); // a page that is gone shows nothing
    // What the loader holds from an earlier listing is not what the folder
    // holds now: it lists anew, so the photos that come are the folder's own.
    if (missing)
        (void)m_loader->Reset(); // always Ok
    (void)m_loader->Load();      // a loader that cannot start leaves the page as it is
}

QXResult QXPhotoSliderView::HasShowingPhotoItem(bool& has) {
    has = m_indexKnown;
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::GetShowingPhotoItemIndex(std::uint32_t& index) {
    index = m_currentIndex;
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::HasPrevious(bool& has) {
    has = m_hasPrevious;
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::HasNext(bool& has) {
    has = m_hasNext;
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::Previous() {
    return CallJavaScriptFunction(L"previous",
                                  std::make_shared<QXBrowserJavaScriptFunctionResultNoRetValue>());
}

QXResult QXPhotoSliderView::Next() {
    return CallJavaScriptFunction(L"next", std::make_shared<QXBrowserJavaScriptFunctionResultNoRetValue>());
}

QXResult QXPhotoSliderView::OnItemsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    if (m_stopped)
        return QXResult::Ok;
    QXTextTemplate snippet;
    if (!LoadSnippet(L"addEmptyItems.js", snippet))
        return QXResult::NotAvailable;
    snippet.ReplaceInteger(L"<%QXItemCount%>", count);
    // The callback runs inside the call, while this page is alive.
    return ExecuteJavaScriptWithCallback(snippet.GetSingleLineText(), [this, first, count, loader] {
        if (!loader)
            return;
        // The start photo and those after it first.
        (void)loader->LoadItemThumbnails(static_cast<unsigned>(first), static_cast<unsigned>(count),
                                         m_startIndex, kThumbnailPauseMs,
                                         false); // a range it refuses holds nothing
        bool hasNext = false;
        const std::uint64_t end = static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(count);
        if (static_cast<std::uint64_t>(m_startIndex) + 1 >= end && loader->HasNext(hasNext) == QXResult::Ok &&
            hasNext)
            (void)loader->LoadNext(); // the start photo is not loaded yet, or is the last one
    });
}

QXResult QXPhotoSliderView::OnLoaderThreadStarted(std::shared_ptr<IQXThread> thread) {
    if (m_threads)
        m_threads->AddThread(std::move(thread));
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    std::shared_ptr<IQXPhotoItem> item;
    if (m_stopped || !loader || index < 0 ||
        loader->GetItem(static_cast<unsigned>(index), item) != QXResult::Ok)
        return QXResult::False;
    m_itemQueue[static_cast<std::uint32_t>(index)] = item;
    (void)AddItems(); // a photo the page cannot take is sent again with its picture
    if (static_cast<std::uint32_t>(index) != m_startIndex)
        return QXResult::Ok;
    if (TryStartSlider() != QXResult::Ok)
        return QXResult::False;
    (void)ShowCaption(); // the page shows photos without it
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    std::shared_ptr<IQXPhotoItem> item;
    if (m_stopped || !loader || index < 0 ||
        loader->GetItem(static_cast<unsigned>(index), item) != QXResult::Ok)
        return QXResult::False;
    if (static_cast<std::uint32_t>(index) == m_startIndex && m_sliderState == SliderState::WaitingForPicture)
        (void)StartSlider(); // a slider that cannot start stays waiting
    // The pictures' pass has learnt the photo's date: the photo shown tells
    // it now, where it told its file's time before.
    if (m_indexKnown && static_cast<std::uint32_t>(index) == m_currentIndex)
        UpdateCaption(m_currentIndex);
    m_itemQueue[static_cast<std::uint32_t>(index)] = item;
    return AddItems();
}

QXResult QXPhotoSliderView::OnContentsLoaderFinished(std::shared_ptr<IQXThread>) {
    return m_stopped ? QXResult::Ok : AddItems();
}

QXResult QXPhotoSliderView::CanOpenOriginal(bool& can) {
    can = false;
    std::shared_ptr<IQXPhotoItem> item;
    std::wstring link;
    if (m_loader && m_loader->GetItem(m_currentIndex, item) == QXResult::Ok && item &&
        item->GetLinkUrl(link) == QXResult::Ok)
        can = !link.empty();
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::OpenOriginal() {
    std::shared_ptr<IQXPhotoItem> item;
    std::wstring link;
    if (!m_loader || m_loader->GetItem(m_currentIndex, item) != QXResult::Ok || !item ||
        item->GetLinkUrl(link) != QXResult::Ok || link.empty())
        return QXResult::False;
    return OpenLinkOnDesktop(link) ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoSliderView::OnViewActivated(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (IsThisView(view)) {
        if (m_threads)
            m_threads->ResumeAll();
        (void)ShowCaption(); // the page shows photos without it
    }
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::OnViewShown(const std::shared_ptr<IQXView>& view) {
    return view ? QXResult::Ok : QXResult::NullArgument;
}

QXResult QXPhotoSliderView::OnViewHidden(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (IsThisView(view) && m_threads)
        m_threads->PauseAll();
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::OnToolbarVisibilityChanged(bool) {
    return ApplyCaptionPadding();
}

QXResult QXPhotoSliderView::OnFullScreenChanged(bool) {
    return ApplyCaptionPadding();
}

QXResult QXPhotoSliderView::TryStartSlider() {
    if (m_sliderState != SliderState::NotStarted || !m_loader)
        return QXResult::NotAvailable;
    std::shared_ptr<IQXPhotoItem> item;
    if (m_loader->GetItem(m_startIndex, item) != QXResult::Ok || !item)
        return QXResult::NotAvailable;
    bool cached = false;
    if (item->IsContentCached(cached) == QXResult::Ok && cached)
        return StartSlider();
    m_sliderState = SliderState::WaitingForPicture;
    (void)m_loader->LoadItemContents(static_cast<int>(m_startIndex), 0); // the photo is there: Ok
    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) == QXResult::Ok) {
        // The page may be gone when the time is up.
        std::weak_ptr<QXPhotoSliderView> weak = Self();
        (void)messages->PostFunctionAfter(kStartWaitMs, [weak] {
            auto self = weak.lock();
            if (!self || self->m_stopped || self->m_sliderState != SliderState::WaitingForPicture)
                return static_cast<int>(QXResult::Ok);
            return static_cast<int>(self->StartSlider());
        }); // always Ok
    }
    return QXResult::Ok;
}

QXResult QXPhotoSliderView::StartSlider() {
    QXTextTemplate snippet;
    if (!LoadSnippet(L"startSlider.js", snippet))
        return QXResult::NotAvailable;
    snippet.ReplaceInteger(L"<%QXStartIndex%>", static_cast<int>(m_startIndex));
    return ExecuteJavaScriptWithCallback(snippet.GetSingleLineText(),
                                         [this] { m_sliderState = SliderState::Started; });
}

QXResult QXPhotoSliderView::ShowCaption() {
    if (m_sliderState != SliderState::Started)
        return QXResult::Ok;
    std::wstring script = L"if(typeof showCaption == 'function'){ showCaption(";
    script += GetPhotoSlideshowShowCaption() ? L"true" : L"false";
    script += L");}";
    return ExecuteJavaScript(script);
}

QXResult QXPhotoSliderView::ApplyCaptionPadding() {
    std::shared_ptr<IQXApplicationBarService> bars;
    if (GetApplicationBarService(bars) != QXResult::Ok)
        return QXResult::Ok;
    bool visible = false;
    int height = 0;
    (void)bars->IsVisible(visible);      // hidden when it cannot tell
    (void)bars->GetBarHeight(1, height); // 0 when it cannot tell
    std::wstring padding = IsFullScreen() && visible ? std::to_wstring(height) + L"px" : L"0px";
    return ExecuteJavaScript(L"addPaddingForCaption('" + padding + L"');");
}

QXResult QXPhotoSliderView::AddItems() {
    if (m_itemQueue.empty())
        return QXResult::Ok;
    QXSliderItemQueue queue = std::exchange(m_itemQueue, {});
    QXTextTemplate snippet;
    std::wstring items;
    if (!LoadSnippet(L"addItems.js", snippet) || !BuildSliderItemsText(queue, items))
        return QXResult::False;
    snippet.Replace(L"<%QXItemsJSON%>", items);
    return ExecuteJavaScript(snippet.GetSingleLineText());
}

void QXPhotoSliderView::OnIndexChanged(std::uint32_t index) {
    m_currentIndex = index;
    PrefetchAround(index);
    UpdateCaption(index);
    (void)RefreshNavigationState(); // always Ok
}

void QXPhotoSliderView::PrefetchAround(std::uint32_t index) {
    std::shared_ptr<IQXPhotoItem> item;
    if (!m_loader || m_loader->GetItem(index, item) != QXResult::Ok || !item)
        return;
    (void)m_loader->LoadItemContents(static_cast<int>(index), kPrefetchRadius); // the photo is there: Ok
    int count = 0;
    bool hasNext = false;
    if (m_loader->GetItemCount(count) == QXResult::Ok && count >= 0 &&
        static_cast<std::uint32_t>(count) - index <= static_cast<std::uint32_t>(kPrefetchRadius) &&
        m_loader->HasNext(hasNext) == QXResult::Ok && hasNext)
        (void)m_loader->LoadNext(); // near the end: the next page, when there is one
}

void QXPhotoSliderView::UpdateCaption(std::uint32_t index) {
    std::shared_ptr<IQXPhotoItem> item;
    std::shared_ptr<IQXViewService> views;
    if (!m_loader || m_loader->GetItem(index, item) != QXResult::Ok || !item ||
        GetViewService(views) != QXResult::Ok)
        return;
    (void)views->SetCaption(Self(), FormatSliderCaption(*item)); // Ok also off the stack
}

QXResult QXPhotoSliderView::RefreshNavigationState() {
    m_indexKnown = true;
    // An answer that does not parse leaves the field as it was.
    std::uint32_t index = 0;
    if (CallPageFunction(L"getCurrentIndex", std::make_shared<QXBrowserJavaScriptFunctionResultUInt>(&index)))
        m_currentIndex = index;
    bool flag = false;
    if (CallPageFunction(L"hasPrevious", std::make_shared<QXBrowserJavaScriptFunctionResultBool>(&flag)))
        m_hasPrevious = flag;
    flag = false;
    if (CallPageFunction(L"hasNext", std::make_shared<QXBrowserJavaScriptFunctionResultBool>(&flag)))
        m_hasNext = flag;
    return QXResult::Ok;
}

bool QXPhotoSliderView::CallPageFunction(const wchar_t* name,
                                         std::shared_ptr<IQXBrowserJavaScriptFunctionResult> receiver) {
    // Whether the page answered and its text was read, whatever the
    // browser makes of the receiver's own answer.
    class Reading final : public IQXBrowserJavaScriptFunctionResult {
    public:
        explicit Reading(std::shared_ptr<IQXBrowserJavaScriptFunctionResult> inner)
            : m_inner(std::move(inner)) {}
        QXResult SetResult(const std::wstring& text) override {
            QXResult result = m_inner->SetResult(text);
            read = result == QXResult::Ok;
            return result;
        }
        bool read = false;

    private:
        std::shared_ptr<IQXBrowserJavaScriptFunctionResult> m_inner;
    };
    auto reading = std::make_shared<Reading>(std::move(receiver));
    return CallJavaScriptFunction(name, reading) == QXResult::Ok && reading->read;
}

bool QXPhotoSliderView::LoadSnippet(const wchar_t* name, QXTextTemplate& snippet) const {
    LQXPath file;
    return TemplateFile(std::wstring(L"js/") + name, file) && snippet.LoadFile(file);
}
