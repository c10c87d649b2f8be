#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace platform {

// The application's top-level window. Closing it asks the application to
// quit through `onCloseRequested`; the window itself stays until destroyed.
//
// The window's content area holds the pages: each page's widget is added to
// it once, shown and hidden any number of times, and removed at its end.
// Every shown page is laid over the whole content area (never beyond it,
// whatever the area's size, zero included); the active page is raised above
// the others.
class MainFrameWindow {
public:
    MainFrameWindow(const std::string& title, int width, int height);
    ~MainFrameWindow();
    MainFrameWindow(const MainFrameWindow&) = delete;
    MainFrameWindow& operator=(const MainFrameWindow&) = delete;

    void SetCloseHandler(std::function<void()> onCloseRequested);
    void Show();
    void Hide();
    void Present();
    GtkWindow* Native() const { return m_window; }

    GtkWidget* ContentArea() const { return m_content; }
    // Adds a page's widget, hidden. False when it is already a page here.
    bool AddPage(GtkWidget* page);
    // Takes a page's widget out of the content area (the caller keeps its own
    // reference); clears the active page when it was this one.
    void RemovePage(GtkWidget* page);
    bool HasPage(GtkWidget* page) const;
    void ShowPage(GtkWidget* page);
    void HidePage(GtkWidget* page);
    // Makes the page the active one and raises it; null clears.
    void SetActivePage(GtkWidget* page);
    GtkWidget* ActivePage() const { return m_activePage; }
    // Lays the pages out again for the content area's current size.
    void RecalcLayout();
    // Repaints the whole window.
    void Invalidate();

private:
    static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
    static void RaiseWidget(GtkWidget* widget);
    static void OnPageDestroyed(GtkWidget* page, gpointer self);

    GtkWindow* m_window;
    GtkWidget* m_content;
    GtkWidget* m_activePage = nullptr;
    std::function<void()> m_onCloseRequested;
};

} // namespace platform
