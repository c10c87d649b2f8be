#pragma once

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/IQXPhotoEnableOpenOriginal.h"
#include "app/album/IQXPhotoSliderView.h"
#include "app/album/IQXShowingPhotoItem.h"
#include "app/album/PhotoAlbumLoaderThreadManager.h"
#include "app/pages/QXPhotoSliderItems.h"
#include "framework/core/QXListeners.h"
#include "framework/view/QXBrowserHandlerExecuteAction.h"
#include "framework/view/QXBrowserView.h"

#include <cstdint>
#include <memory>

class QXTextTemplate;
#include <string>

// The photo slider: one album's photos one at a time, full size, moved by
// click, key or swipe in the page. The page's scripts do the sliding; this
// view feeds the page with the photos as the album loader brings them,
// starts the slider once the first photo's picture is there (or after two
// seconds without it), and follows the page's reports of the photo shown:
// it fetches the pictures around it, sets the caption and answers the
// slider, slideshow and open-original actions. The caption tells the date
// the photo shown was taken as far as a worker has learnt it: a local photo
// that nothing has read yet tells its file's time until the pass that
// fetches its picture has read its date, and then its date.
//
// The page reports the photo shown with a program link to
//   http://vantile-event/OnChangePhotoSliderIndex/?currentIndex=N
// and only this page takes it. Action links of the page are cancelled and
// not run.
//
// UI thread only. Always made with make_shared.
class QXPhotoSliderView final : public QXBrowserView,
                                public QXBrowserHandlerExecuteAction,
                                public IQXShowingPhotoItem,
                                public IQXPhotoSliderView,
                                public IQXPhotoAlbumLoaderHandler,
                                public IQXPhotoEnableOpenOriginal,
                                public EQXView,
                                public EQXToolbar,
                                public EQXApplicationClient {
public:
    enum class SliderState { NotStarted = 0, WaitingForPicture = 1, Started = 2 };

    // The page's template folder below the templates folder.
    static constexpr const wchar_t* kTemplateFolder = L"Glimmerbox/views/PhotoSlider";
    // How long the slider waits for the first photo's picture.
    static constexpr int kStartWaitMs = 2000;
    // The pause of the thumbnail loader after each photo.
    static constexpr int kThumbnailPauseMs = 1000;
    // Pictures fetched on each side of the photo shown.
    static constexpr int kPrefetchRadius = 10;

    QXPhotoSliderView(std::wstring siteName, std::wstring accountName, std::wstring albumId,
                      std::uint32_t startIndex);

    // IQXView
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    QXResult Destroy(QXViewCompletion completion) override;
    // The view name and "(<site>)".
    QXResult GetViewString(std::wstring& viewString) override;
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) override;

    // IQXBrowserHandler
    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser, const wchar_t* url,
                              bool& cancel) override;
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;

    // IQXShowingPhotoItem: a photo counts as shown once the page reported it.
    QXResult HasShowingPhotoItem(bool& has) override;
    QXResult GetShowingPhotoItemIndex(std::uint32_t& index) override;

    // IQXPhotoSliderView: the page's last answers, and its steps.
    QXResult HasPrevious(bool& has) override;
    QXResult Previous() override;
    QXResult HasNext(bool& has) override;
    QXResult Next() override;

    // IQXPhotoAlbumLoaderHandler
    QXResult OnTitle(const std::wstring&, const std::wstring&) override { return QXResult::Ok; }
    QXResult OnEmpty() override { return QXResult::NotImplemented; }
    QXResult OnAlbumsAdded(int, int, std::shared_ptr<IQXPhotoAlbumLoader>) override { return QXResult::Ok; }
    QXResult OnItemsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnLoaderThreadStarted(std::shared_ptr<IQXThread> thread) override;
    QXResult OnAlbumThumbnailLoaded(int, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return QXResult::NotImplemented;
    }
    QXResult OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnItemThumbnailLoaded(int, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return QXResult::Ok;
    }
    QXResult OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnContentsLoaderFinished(std::shared_ptr<IQXThread> thread) override;

    // IQXPhotoEnableOpenOriginal: the web page of the photo shown.
    QXResult CanOpenOriginal(bool& can) override;
    QXResult OpenOriginal() override;

    // EQXView: only this page's own events act.
    QXResult OnViewCreated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewActivated(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewHidden(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplaced() override { return QXResult::Ok; }

    // EQXToolbar, EQXApplicationClient: the caption keeps clear of the bars.
    QXResult OnToolbarVisibilityChanged(bool visible) override;
    QXResult OnFullScreenChanged(bool fullScreen) override;
    QXResult OnClientLayoutChanged() override { return QXResult::Ok; }
    QXResult OnDisplayOrientationChanged(QXDisplayOrientation) override { return QXResult::Ok; }

    SliderState GetSliderState() const { return m_sliderState; }

private:
    std::shared_ptr<QXPhotoSliderView> Self();
    bool IsThisView(const std::shared_ptr<IQXView>& view) const;

    QXResult TryStartSlider();
    // The look at the album's folder answered: the missing folder is said,
    // and the album lists.
    void OnFolderAnswered(bool missing);
    QXResult StartSlider();
    QXResult ShowCaption();
    QXResult ApplyCaptionPadding();
    QXResult AddItems();
    void OnIndexChanged(std::uint32_t index);
    void PrefetchAround(std::uint32_t index);
    void UpdateCaption(std::uint32_t index);
    QXResult RefreshNavigationState();
    // Calls a page function; true when it answered and `receiver` read it.
    bool CallPageFunction(const wchar_t* name, std::shared_ptr<IQXBrowserJavaScriptFunctionResult> receiver);
    // Loads a snippet of the page's "js" folder; false when it cannot be read.
    bool LoadSnippet(const wchar_t* name, QXTextTemplate& snippet) const;
    QXResult RunEventListeners(bool add);

    std::wstring m_siteName;
    std::wstring m_accountName;
    std::wstring m_albumId;
    std::uint32_t m_startIndex;
    SliderState m_sliderState = SliderState::NotStarted;
    std::uint32_t m_currentIndex = 0;
    std::shared_ptr<IQXPhotoAlbumLoader> m_loader;
    std::shared_ptr<PhotoAlbumLoaderThreadManager> m_threads;
    bool m_stopped = false;
    // The look at the album's folder has answered; the page has said that
    // the folder has not answered yet.
    bool m_folderAnswered = false;
    bool m_folderSilentSaid = false;
    QXSliderItemQueue m_itemQueue;
    bool m_indexKnown = false;
    bool m_hasPrevious = false;
    bool m_hasNext = false;
};
