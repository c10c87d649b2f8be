#pragma once

#include "framework/view/IQXCanvas.h"
#include "framework/view/IQXView.h"

#include <memory>
#include <string>

// A view drawn by the program instead of a page. This portable half makes the
// platform's canvas window at Create and forwards the view and canvas
// operations to it; subclasses draw in OnDraw. Held through shared pointers.
class QXCanvasView : public IQXView, public IQXCanvas, public std::enable_shared_from_this<QXCanvasView> {
public:
    // False when no platform view could be made; NotAvailable when the one
    // made is not a canvas; otherwise the platform Create's result.
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    QXResult Destroy(QXViewCompletion completion) override;
    QXResult GetViewString(std::wstring& viewName) override;
    // Wants the application bar; the platform view's result.
    QXResult Activate(bool& showBarsInFullScreen) override;
    QXResult Show() override;
    QXResult Hide() override;
    QXResult Deactivate() override;
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) override;
    QXResult Touch() override;

    // Safe from any thread once Create has run.
    QXResult Invalidate() override;

    // The platform view this view forwards to; empty before Create.
    const std::shared_ptr<IQXView>& PlatformView() const { return m_platformView; }

private:
    std::wstring m_viewString;
    std::shared_ptr<IQXCanvas> m_platformCanvas;
    std::shared_ptr<IQXView> m_platformView;
};
