#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace platform {

// The application's top-level window. Closing it asks the application to
// quit through `onCloseRequested`; the window itself stays until destroyed.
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

private:
    static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);

    GtkWindow* m_window;
    std::function<void()> m_onCloseRequested;
};

} // namespace platform
