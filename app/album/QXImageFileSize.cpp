#include "app/album/QXImageFileSize.h"

#include "app/album/QXPictureHeader.h"

#include <climits>

QXResult ImageFileSize::GetSize(int& width, int& height, const PathSource& pathSource, bool onlyExisting) {
    std::lock_guard lock(m_lock);
    if (!m_pathSet) {
        LQXPath path;
        pathSource(path);
        if (!m_sizeKnown && (!onlyExisting || path.Exists())) {
            m_path = path;
            m_pathSet = true;
        }
    }
    return Get(width, height) ? QXResult::Ok : QXResult::False;
}

QXResult ImageFileSize::SetSize(int width, int height) {
    std::lock_guard lock(m_lock);
    m_width = width;
    m_height = height;
    m_sizeKnown = true;
    return QXResult::Ok;
}

bool ImageFileSize::Get(int& width, int& height) {
    width = height = 0;
    if (m_sizeKnown) {
        width = m_width;
        height = m_height;
        return true;
    }
    // A JPEG's size as its decoder reads it.
    QXPictureHeader header;
    if (!m_path.Exists() || !ReadPictureHeader(m_path, header) || header.width > INT_MAX ||
        header.height > INT_MAX)
        return false;
    m_width = width = static_cast<int>(header.width);
    m_height = height = static_cast<int>(header.height);
    m_sizeKnown = true;
    return true;
}
