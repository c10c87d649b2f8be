#pragma once

#include "framework/view/IQXBrowser.h"
#include "framework/view/IQXView.h"

#include <memory>
#include <string>

class QXBrowserView;

// The part of a platform browser view that every platform shares: the start
// URL, a browser handler given before the window exists, and a weak
// reference to the page (QXBrowserView) that owns the platform view. The
// platform derives from it and supplies the window and the other operations.
class QXBrowserViewBase : public IQXView, public IQXBrowser {
public:
    // NullArgument for null; otherwise replaces the start URL. Only Create
    // uses it.
    QXResult SetStartURL(const wchar_t* url) override;
    // Keeps the handler as the pending handler until the window exists.
    QXResult SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> handler) override;

    // Set by QXBrowserView::Create before it forwards Create.
    void SetOwner(std::weak_ptr<QXBrowserView> owner) { m_owner = std::move(owner); }
    // Forgets a handler still waiting for the window. QXBrowserView calls it
    // when Create failed: a page is usually its own handler, and a pending
    // handler kept by a platform view that never got its window would keep
    // the page alive for ever.
    void DropPendingHandler() { m_pendingHandler.reset(); }

protected:
    const std::wstring& GetStartURL() const { return m_startURL; }
    const std::shared_ptr<IQXBrowserHandler>& GetPendingHandler() const { return m_pendingHandler; }
    // Hands the pending handler over (to the window) and forgets it.
    std::shared_ptr<IQXBrowserHandler> TakePendingHandler() { return std::move(m_pendingHandler); }
    // The owning page, empty when it is gone.
    std::shared_ptr<QXBrowserView> LockOwner() const { return m_owner.lock(); }

private:
    std::wstring m_startURL;
    std::shared_ptr<IQXBrowserHandler> m_pendingHandler;
    std::weak_ptr<QXBrowserView> m_owner;
};
