#include "app/album/QXImageFileSize.h"

#include "framework/core/QXImageSize.h"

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
    std::uint32_t readWidth = 0, readHeight = 0;
    if (!m_path.Exists() || !GetImageSize(m_path, readWidth, readHeight) || readWidth > INT_MAX ||
        readHeight > INT_MAX)
        return false;
    m_width = width = static_cast<int>(readWidth);
    m_height = height = static_cast<int>(readHeight);
    m_sizeKnown = true;
    return true;
}
