#include "app/album/QXImageFileSize.h"

#include "app/album/QXPictureHeader.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUiThreadFileAccess.h"

#include <climits>

QXResult ImageFileSize::GetSize(int& width, int& height, const PathSource& pathSource, bool onlyExisting) {
    LQXPath path;
    {
        std::lock_guard lock(m_lock);
        if (!m_pathSet) {
            LQXPath asked;
            pathSource(asked);
            if (!m_sizeKnown && (!onlyExisting || asked.Exists())) {
                m_path = asked;
                m_pathSet = true;
            }
        }
        width = height = 0;
        if (m_sizeKnown) {
            width = m_width;
            height = m_height;
            return QXResult::Ok;
        }
        path = m_path;
    }
    // The header is read without the lock, so a file that does not answer
    // holds only its reader; the UI thread reads only the program's own
    // files (a thumbnail, a preview), never a photo where it lies.
    if (IsUiThread() && !IsOwnFile(path.GetPath().native()))
        return QXResult::False;
    QXPictureHeader header;
    if (!path.Exists() || !ReadPictureHeader(path, header) || header.width > INT_MAX ||
        header.height > INT_MAX)
        return QXResult::False;
    std::lock_guard lock(m_lock);
    if (!m_sizeKnown) {
        m_width = static_cast<int>(header.width);
        m_height = static_cast<int>(header.height);
        m_sizeKnown = true;
    }
    width = m_width;
    height = m_height;
    return QXResult::Ok;
}

QXResult ImageFileSize::SetSize(int width, int height) {
    std::lock_guard lock(m_lock);
    m_width = width;
    m_height = height;
    m_sizeKnown = true;
    return QXResult::Ok;
}

bool ImageFileSize::GetKnownSize(int& width, int& height) {
    std::lock_guard lock(m_lock);
    width = m_width;
    height = m_height;
    return m_sizeKnown;
}

void ImageFileSize::ForgetSize() {
    std::lock_guard lock(m_lock);
    m_sizeKnown = false;
    m_width = m_height = 0;
}
