#pragma once

#include "framework/view/IQXBrowserLaterScripts.h"
#include "framework/view/QXBrowserViewBase.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class LQXHtmlView;

namespace platform {
class MainFrameWindow;
}

// The desktop's platform browser view: the page's window in the main frame's
// content area, a WebKit web view under a colour cover, behind the portable
// QXBrowserView.
//
// Create makes the window once (a second Create gives NotAvailable until
// Destroy); Activate makes it the frame's active page, Show shows it and lays
// the frame out, Hide hides it. Scripts run synchronously: ExecuteScript and
// CallScriptFunction wait for the page's answer, and work queued for the UI
// thread meanwhile runs after they return. RunJavaScriptLater sends a script
// without waiting; its answer comes through the message-callback service.
//
// UI thread only. Always held through a shared pointer.
class QXWinMFCBrowserView final : public QXBrowserViewBase,
                                  public IQXBrowserLaterScripts,
                                  public std::enable_shared_from_this<QXWinMFCBrowserView> {
public:
    explicit QXWinMFCBrowserView(std::weak_ptr<platform::MainFrameWindow> frame);
    ~QXWinMFCBrowserView() override;
    QXWinMFCBrowserView(const QXWinMFCBrowserView&) = delete;
    QXWinMFCBrowserView& operator=(const QXWinMFCBrowserView&) = delete;

    // IQXView
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    QXResult Destroy(QXViewCompletion completion) override;
    QXResult GetViewString(std::wstring&) override { return QXResult::Ok; }
    QXResult Activate(bool& showBarsInFullScreen) override;
    QXResult Show() override;
    QXResult Hide() override;
    QXResult Deactivate() override { return QXResult::Ok; }
    QXResult GetToolbar(int, std::shared_ptr<IQXToolbar>&) override { return QXResult::Ok; }
    QXResult Touch() override { return QXResult::Ok; }

    // IQXBrowser (SetStartURL comes from the base)
    QXResult SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    QXResult SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> handler) override;
    QXResult Navigate(const wchar_t* url) override;
    QXResult Reserved1() override { return QXResult::NotImplemented; }
    QXResult GetLocationName(std::wstring& name) override;
    QXResult GetLocationURL(std::wstring& url) override;
    QXResult Reserved2() override { return QXResult::NotImplemented; }
    QXResult ExecuteJavaScript(const std::wstring& script) override;
    QXResult ExecuteJavaScriptWithCallback(const std::wstring& script,
                                           std::function<void()> completion) override;
    QXResult CallJavaScriptFunction(const std::wstring& name,
                                    std::shared_ptr<IQXBrowserJavaScriptFunctionResult> receiver) override;
    QXResult CallJavaScriptFunctionWithCallback(const std::wstring& name,
                                                std::function<void(const std::wstring&)> callback) override;
    // Kept for the window made later too; Ok.
    QXResult SetNavigateTimeout(std::chrono::milliseconds timeout) override;
    // NotAvailable without a window; otherwise the handler hears of it, Ok.
    QXResult ReportNavigateError(const std::wstring& url, QXNavigateError error) override;

    // IQXBrowserLaterScripts: Ran as ExecuteScript counts it; NotRun
    // without a window or page; NoAnswer when no answer came within the
    // script timeout.
    void RunJavaScriptLater(const std::wstring& script, std::function<void(QXLaterScript)> done) override;

    // Runs `script` in the page as one line (line breaks and tabs become
    // blanks): False for a syntax error (nothing ran) and when no page
    // answered; Ok otherwise, a script that threw included. NotAvailable
    // without a window.
    QXResult ExecuteScript(const std::wstring& script);
    // Calls the page's global function `name` without arguments. False when
    // there is no window or page, or no global of that name; otherwise Ok,
    // with `text` set only when the function returned a string.
    QXResult CallScriptFunction(const std::wstring& name, std::wstring& text);

    // How long a script call waits for the page (the web view's default
    // until set); applies to the window now and to later ones.
    void SetScriptTimeout(std::chrono::milliseconds timeout);
    // The window's widget in the main frame; null without a window.
    GtkWidget* GetWindowWidget() const;

private:
    QXResult CreateWindow(const std::shared_ptr<QXBrowserView>& owner);
    // The main frame of the window: NullArgument without a window,
    // NotAvailable when the frame has gone.
    QXResult WindowFrame(std::shared_ptr<platform::MainFrameWindow>& frame) const;

    std::weak_ptr<platform::MainFrameWindow> m_frame;
    std::shared_ptr<LQXHtmlView> m_window;
    std::uint32_t m_backgroundColor = 0; // 0x00BBGGRR
    bool m_hasBackgroundColor = false;
    std::chrono::milliseconds m_scriptTimeout{0};   // zero: the web view's default
    std::chrono::milliseconds m_navigateTimeout{0}; // zero: as long as the network waits
};

// Makes a new platform browser view for pages in `frame`, without a window
// yet; Ok.
QXResult CreateWinMFCBrowserView(std::weak_ptr<platform::MainFrameWindow> frame,
                                 std::shared_ptr<IQXView>& view);

// Installs the maker that the portable QXBrowserView asks for its platform
// view: every page then shows in `frame`. Called once at start-up.
void InstallWinMFCBrowserView(std::weak_ptr<platform::MainFrameWindow> frame);
