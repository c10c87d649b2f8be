#include "app/album/QXContentCheck.h"

#include "app/album/IQXPhotoItem.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/QXImageSize.h"

namespace {

// Reads the size of the picture the page would lay the photo out with.
void ReadThumbnailSize(IQXPhotoItem& item) {
    bool cached = false;
    int width = 0, height = 0;
    if (item.IsThumbnailCached(cached) == QXResult::Ok && cached)
        (void)item.GetThumbnailSize(width, height); // kept by the item once read
    else if (item.IsPreviewCached(cached) == QXResult::Ok && cached)
        (void)item.GetPreviewSize(width, height);
}

} // namespace

QXContentCheck CheckPhotoContent(IQXPhotoItem& item) {
    ReadThumbnailSize(item);
    QXContentCheck check;
    bool cached = false;
    if (item.IsContentCached(cached) != QXResult::Ok || !cached) {
        check.state = QXContentCheck::State::NotCached;
        return check;
    }
    if (item.GetContentPath(check.path) != QXResult::Ok) {
        check.state = QXContentCheck::State::Unknown;
        return check;
    }
    // A file that is there but empty, damaged or declaring more than the
    // program decodes: the browser would try it whole. A JPEG cut short is
    // left to the program's own decoder too: the browser may paint it black.
    std::uint32_t declaredWidth = 0, declaredHeight = 0;
    if (check.path.Exists() && (!ProbeDecodablePictureFile(check.path, declaredWidth, declaredHeight) ||
                                CheckJpegEnd(check.path) != QXJpegEnd::Whole)) {
        check.state = QXContentCheck::State::NoPicture;
        return check;
    }
    check.state = item.GetContentSize(check.width, check.height) == QXResult::Ok
                      ? QXContentCheck::State::Ready
                      : QXContentCheck::State::Unknown;
    return check;
}

void QXContentCheckRecord::Check(IQXPhotoItem& item) {
    std::lock_guard checking(m_checking);
    QXContentCheck check = CheckPhotoContent(item);
    std::lock_guard lock(m_lock);
    m_check = std::move(check);
}

QXContentCheck QXContentCheckRecord::Get() const {
    std::lock_guard lock(m_lock);
    return m_check;
}
