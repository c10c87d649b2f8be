/*
 * Reads and writes the cached thumbnail's extension through the record's locked Get and Set,
 * returning a copy.
 */
#include "app/album/QXPhotoBase.h"

std::wstring QXPhotoBase::GetThumbnailExtension() const {
    std::wstring extension;
    (void)Get(m_thumbnailExtension, extension); // always Ok
    return extension;
}

void QXPhotoBase::SetThumbnailExtension(const std::wstring& extension) {
    (void)Set(m_thumbnailExtension, extension); // always Ok
}
