#pragma once

#include "framework/view/IQXBrowser.h"
#include "framework/view/IQXBrowserLaterScripts.h"
#include "framework/view/IQXView.h"

#include <memory>
#include <string>

// The portable base of every HTML page. It owns no window: it makes a
// platform browser view when it is constructed and forwards every view and
// browser operation to it. Without a platform view, Create gives Failed and
// every other operation NotAvailable.
//
// A page sets its background colour and itself as its browser handler
// before it calls QXBrowserView::Create, then loads its document with
// Navigate. Always held through a shared pointer.
class QXBrowserView : public IQXView, public IQXBrowser, public std::enable_shared_from_this<QXBrowserView> {
public:
    QXBrowserView();
    ~QXBrowserView() override;

    QXBrowserView(const QXBrowserView&) = delete;
    QXBrowserView& operator=(const QXBrowserView&) = delete;

    // IQXView
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    QXResult Destroy(QXViewCompletion completion) override;
    QXResult GetViewString(std::wstring& viewName) override;
    // Always reports that the application bar is wanted in full screen.
    QXResult Activate(bool& showBarsInFullScreen) override;
    QXResult Show() override;
    QXResult Hide() override;
    QXResult Deactivate() override;
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) override;
    QXResult Touch() override;

    // IQXBrowser
    QXResult SetStartURL(const wchar_t* url) override;
    QXResult SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    QXResult SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> handler) override;
    QXResult Navigate(const wchar_t* url) override;
    QXResult Reserved1() override;
    QXResult GetLocationName(std::wstring& name) override;
    QXResult GetLocationURL(std::wstring& url) override;
    QXResult Reserved2() override;
    QXResult ExecuteJavaScript(const std::wstring& script) override;
    QXResult ExecuteJavaScriptWithCallback(const std::wstring& script,
                                           std::function<void()> completion) override;
    QXResult CallJavaScriptFunction(const std::wstring& name,
                                    std::shared_ptr<IQXBrowserJavaScriptFunctionResult> receiver) override;
    QXResult CallJavaScriptFunctionWithCallback(const std::wstring& name,
                                                std::function<void(const std::wstring&)> callback) override;
    QXResult SetNavigateTimeout(std::chrono::milliseconds timeout) override;
    QXResult ReportNavigateError(const std::wstring& url, QXNavigateError error) override;
    // Runs `script` without holding the UI thread while the page gets to it
    // where the platform view can (see IQXBrowserLaterScripts); elsewhere it
    // runs as ExecuteJavaScriptWithCallback runs it and `done` is called
    // before the return. `done` hears what became of the script, exactly
    // once.
    void RunJavaScriptLater(const std::wstring& script, std::function<void(QXLaterScript)> done);

private:
    std::wstring m_viewName;
    std::shared_ptr<IQXView> m_platformView;
    // The same platform object seen as a browser.
    std::shared_ptr<IQXBrowser> m_platformBrowser;
};
