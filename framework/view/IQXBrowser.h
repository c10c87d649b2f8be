#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IQXBrowser;

// Why a page of a browser could not be shown.
enum class QXNavigateError {
    Unreachable, // no connection or no answer: name not resolved, refused, reset, offline
    TimedOut,    // no answer in time
    Certificate, // the host's certificate was not trusted
    Other,
};

// Receives the navigation events of an embedded browser. Each operation gets
// the browser that raised the event first; the results are not looked at.
class IQXBrowserHandler : public IQXObject {
public:
    // Setting `cancel` to true stops the navigation.
    virtual QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser, const wchar_t* url,
                                      bool& cancel) = 0;
    virtual QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>& browser,
                                        const std::wstring& url) = 0;
    // Raised once per top-level navigation.
    virtual QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                        const std::wstring& url) = 0;
    virtual QXResult OnTitleChange(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                                   const std::wstring& title) = 0;
    // An action link clicked in a remote document (one that is not a page of
    // the program) shown at the top of the browser; `document` is that
    // document's address as it was loaded. The link never navigates. A
    // handler that lets no remote page act keeps this default: nothing, Ok.
    virtual QXResult OnRemoteActionLink(const std::shared_ptr<IQXBrowser>& browser,
                                        const std::wstring& document, const std::wstring& url) {
        (void)browser;
        (void)document;
        (void)url;
        return QXResult::Ok;
    }
    // A page that the browser was going to could not be shown (or a request
    // made outside the browser on its behalf failed, see
    // ReportNavigateError). A handler that shows something of its own
    // instead sets `shown`; otherwise the browser shows what its engine
    // shows. This default: nothing, Ok.
    virtual QXResult OnNavigateError(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                                     QXNavigateError error, bool& shown) {
        (void)browser;
        (void)url;
        (void)error;
        (void)shown;
        return QXResult::Ok;
    }
};

// Receives the text that a script function of the page returned.
class IQXBrowserJavaScriptFunctionResult : public IQXObject {
public:
    virtual QXResult SetResult(const std::wstring& text) = 0;
};

// An embedded web browser as a page drives it.
class IQXBrowser : public IQXObject {
public:
    // The page loaded when the browser is created; NullArgument for null.
    virtual QXResult SetStartURL(const wchar_t* url) = 0;
    // The colour shown in place of the page until the first page has loaded.
    virtual QXResult SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;
    // The receiver of the navigation events.
    virtual QXResult SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> handler) = 0;
    virtual QXResult Navigate(const wchar_t* url) = 0;
    // Reserved; the desktop browser answers NotImplemented.
    virtual QXResult Reserved1() = 0;
    // The title of the current page.
    virtual QXResult GetLocationName(std::wstring& name) = 0;
    // The address of the current page.
    virtual QXResult GetLocationURL(std::wstring& url) = 0;
    // Reserved; the desktop browser answers NotImplemented.
    virtual QXResult Reserved2() = 0;
    // Runs `script` in the current page.
    virtual QXResult ExecuteJavaScript(const std::wstring& script) = 0;
    // Runs `script`, then `completion` when it ran; NullArgument for an empty
    // completion.
    virtual QXResult ExecuteJavaScriptWithCallback(const std::wstring& script,
                                                   std::function<void()> completion) = 0;
    // Calls the page's global script function `name` without arguments and
    // hands its text result to `receiver`; NullArgument for an empty receiver.
    virtual QXResult CallJavaScriptFunction(const std::wstring& name,
                                            std::shared_ptr<IQXBrowserJavaScriptFunctionResult> receiver) = 0;
    // The same with a function taking the result text; NullArgument for an
    // empty function.
    virtual QXResult
    CallJavaScriptFunctionWithCallback(const std::wstring& name,
                                       std::function<void(const std::wstring&)> callback) = 0;
    // How long a page may take to answer before it counts as not reached
    // (OnNavigateError, TimedOut); zero waits as long as the network does.
    // Applies from the next navigation on. NotImplemented by default.
    virtual QXResult SetNavigateTimeout(std::chrono::milliseconds timeout) {
        (void)timeout;
        return QXResult::NotImplemented;
    }
    // Tells the browser's handler (OnNavigateError) that `url`, asked for
    // outside the browser on its behalf (the token request of a sign-in),
    // could not be reached, as it tells it of its own pages. NotImplemented
    // by default.
    virtual QXResult ReportNavigateError(const std::wstring& url, QXNavigateError error) {
        (void)url;
        (void)error;
        return QXResult::NotImplemented;
    }
};
