// The album page's tile sizes: the list built from the view's width, the
// size kept per display orientation, and zoom.
#include "app/pages/QXPhotoAlbumView.h"

#include "app/pages/QXPhotoAlbumPreferences.h"
#include "app/pages/QXPhotoAlbumThumbnailSizes.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXPreferenceService.h"

namespace {

// The display orientation, -1 when it cannot be had.
std::int32_t ReadDisplayOrientation() {
    std::shared_ptr<IQXApplicationClient> client;
    QXDisplayOrientation orientation = QXDisplayOrientation::Landscape;
    if (GetApplicationClient(client) != QXResult::Ok || !client ||
        client->GetDisplayOrientation(orientation) != QXResult::Ok)
        return -1;
    return static_cast<std::int32_t>(orientation);
}

} // namespace

void QXPhotoAlbumView::BuildThumbnailSizeList(std::uint32_t width) {
    m_thumbnailSizes = ::BuildThumbnailSizeList(width);
}

QXResult QXPhotoAlbumView::OnApplicationResized() {
    std::shared_ptr<IQXApplicationClient> client;
    QXSize size{};
    if (GetApplicationClient(client) == QXResult::Ok && client &&
        client->GetViewSizeDip(size) == QXResult::Ok)
        BuildThumbnailSizeList(size.width < 0 ? 0 : static_cast<std::uint32_t>(size.width));
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::OnDisplayOrientationChanged(QXDisplayOrientation) {
    ApplyThumbnailSize();
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::ReadThumbnailSizePreference(std::uint32_t& size) {
    if (m_stopped)
        return QXResult::Ok;
    std::int32_t stored = 0;
    const wchar_t* key = GetThumbnailSizePreferenceKey(ReadDisplayOrientation());
    if (key && GetPreferenceInteger(key, stored) != QXResult::Ok)
        stored = 0;
    if (!key || stored <= 0) {
        if (!GetMiddleThumbnailSize(m_thumbnailSizes, size))
            return QXResult::False;
    } else {
        size = static_cast<std::uint32_t>(stored);
    }
    m_currentThumbnailSize = size;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::SetThumbnailSize(std::uint32_t size) {
    if (m_stopped)
        return QXResult::Ok;
    const std::wstring script = L"setThumbnailSize(" + std::to_wstring(size) + L")";
    auto taken = [size](QXPhotoAlbumView& page) {
        // Kept for the orientation. The size kept already (each opening of
        // an album applies it) is not set again: a set is a change, which
        // the next hidden view writes to the settings file on the UI thread.
        const auto wanted = static_cast<std::int32_t>(size);
        std::int32_t kept = 0;
        if (const wchar_t* key = GetThumbnailSizePreferenceKey(ReadDisplayOrientation());
            key && (GetPreferenceInteger(key, kept) != QXResult::Ok || kept != wanted))
            (void)SetPreferenceInteger(key, wanted); // kept for this run all the same
        page.m_currentThumbnailSize = size;
    };
    if (!m_memory.HasMemory()) {
        RetryScriptForMemory(script, taken);
        return QXResult::Failed;
    }
    QXResult result = ExecuteJavaScript(script);
    if (result == QXResult::Ok)
        taken(*this);
    return result;
}

void QXPhotoAlbumView::ApplyThumbnailSize() {
    std::uint32_t size = 0;
    (void)ReadThumbnailSizePreference(size); // 0 goes to the page when no size can be given
    (void)SetThumbnailSize(size);            // a page that did not take it keeps its size
}

QXResult QXPhotoAlbumView::CanZoomIn(bool& can) {
    can = CanZoomInFrom(m_thumbnailSizes, m_currentThumbnailSize);
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::CanZoomOut(bool& can) {
    can = CanZoomOutFrom(m_thumbnailSizes, m_currentThumbnailSize);
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::ZoomIn() {
    std::uint32_t size = 0;
    if (FindZoomInSize(m_thumbnailSizes, m_currentThumbnailSize, size))
        (void)SetThumbnailSize(size); // the result is not passed on
    return QXResult::Ok;
}

QXResult QXPhotoAlbumView::ZoomOut() {
    std::uint32_t size = 0;
    if (FindZoomOutSize(m_thumbnailSizes, m_currentThumbnailSize, size))
        (void)SetThumbnailSize(size); // the same
    return QXResult::Ok;
}
