#pragma once

#include "framework/core/QXResult.h"
#include "platform/PageBox.h"
#include "platform/WebView.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class IQXBrowser;
class IQXBrowserHandler;
enum class QXNavigateError;

// The program's label (UTF-8, in the user's language) of a stock entry that
// its pages' context menus keep: copy, cut, paste, paste as plain text,
// delete, select all, copy the image and the spelling entries; empty for
// any other.
std::string ProgramPageMenuLabel(WebKitContextMenuAction action);

// The window of one HTML page: a page box in the main frame's content area
// holding the web view, with the colour cover above it until the first real
// document has completed. It turns the web view's events into the browser
// handler's, for the page (the owner browser) that the handler is told of.
//
// Program links (action and event links) act only when the top-level
// document, a page of the templates folder, hands them over through the
// web view's program-link channel: never from a frame, a window the page
// opens, another document or a script's navigation, which the window cancels.
//
// On the program's own pages the context menu keeps only entries that leave
// the user on the page, under the program's labels
// (platform::FilterProgramPageContextMenu).
//
// The window keeps the handler; it refers to the page only weakly (the page
// owns the window through its platform view). UI thread only; always held
// through a shared pointer.
class LQXHtmlView : public std::enable_shared_from_this<LQXHtmlView> {
public:
    LQXHtmlView();
    ~LQXHtmlView();
    LQXHtmlView(const LQXHtmlView&) = delete;
    LQXHtmlView& operator=(const LQXHtmlView&) = delete;

    // Keeps a window alive while it is in use on the stack (an event, a
    // script call). When its last owner lets go meanwhile, the window is
    // released from an idle callback afterwards, never inside a signal of
    // the engine that is still running.
    class Use {
    public:
        explicit Use(std::shared_ptr<LQXHtmlView> window) : m_window(std::move(window)) {}
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        LQXHtmlView* operator->() const { return m_window.get(); }
        explicit operator bool() const { return m_window != nullptr; }

    private:
        std::shared_ptr<LQXHtmlView> m_window;
    };

    // The page box: the widget the main frame holds.
    GtkWidget* Widget() const { return m_box.Widget(); }
    platform::WebView& Browser() { return m_view; }
    platform::PageBox& Box() { return m_box; }

    // Replaces the page seen as a browser and the handler; events reach the
    // handler only while both are there.
    void SetBrowserHandler(std::weak_ptr<IQXBrowser> owner, std::shared_ptr<IQXBrowserHandler> handler);

    // Makes the colour cover (colour value 0x00BBGGRR) once; a second call
    // does nothing.
    void CreateColorCover(std::uint32_t color);
    void ShowColorCover() { m_box.ShowCover(); }

    // Gives the body of a completed document the keyboard focus; otherwise
    // remembers to do it when the document completes (until the next
    // navigation starts).
    void FocusBodyNowOrWhenComplete();

    // Tells the handler that `url` could not be shown; true when the handler
    // showed something of its own instead.
    bool ReportNavigateError(const std::wstring& url, QXNavigateError error);

private:
    bool OnBeforeNavigate(const std::string& uri);
    void OnProgramLink(const std::string& link, const std::string& document);
    void OnNavigateComplete(const std::string& uri);
    void OnDocumentComplete(const std::string& uri);
    void OnTitleChange(const std::string& title);
    bool OnLoadFailed(const std::string& uri, platform::LoadFailure why);
    // The page and the handler when both are there.
    bool Receivers(std::shared_ptr<IQXBrowser>& owner, std::shared_ptr<IQXBrowserHandler>& handler) const;

    std::weak_ptr<IQXBrowser> m_owner;
    std::shared_ptr<IQXBrowserHandler> m_handler;
    bool m_focusPending = false;
    // The handler has heard of the document that committed last.
    bool m_documentReported = true;

    // The view goes before the box that holds its widget.
    platform::PageBox m_box;
    platform::WebView m_view;
};
