/*
 * Stores the start URL and the pending handler without touching a window, so both can be set
 * before one exists.
 */
#include "framework/view/QXBrowserViewBase.h"

QXResult QXBrowserViewBase::SetStartURL(const wchar_t* url) {
    if (!url)
        return QXResult::NullArgument;
    m_startURL = url;
    return QXResult::Ok;
}

QXResult QXBrowserViewBase::SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> handler) {
    m_pendingHandler = std::move(handler);
    return QXResult::Ok;
}
