#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace platform {
class MainFrameWindow;
}

// The main window's own frame and what it tells the application: the
// frame's sizes and border colour come from the theme ("frame.size", or
// "frame.touch.size" in the touch mode, "frame.border.size", the border
// colour of role 3 or "frame.border.color"); a change of the window's size
// reaches every EQXApplication listener as OnApplicationResized and every
// EQXApplicationClient listener as OnClientLayoutChanged; a change of the
// monitors makes a full-screen window cover its monitor again, reaches the
// latter as OnDisplayOrientationChanged, and the window is laid out again.
// Every key and pointer event of the window is offered to the
// EQXWinMFCPreTranslateMessage listeners before the toolkit handles it
// (OfferToPreTranslateListeners). Made once the application has resumed.
// UI thread.
class MainFrameChrome {
public:
    explicit MainFrameChrome(std::shared_ptr<platform::MainFrameWindow> frame);
    ~MainFrameChrome();
    MainFrameChrome(const MainFrameChrome&) = delete;
    MainFrameChrome& operator=(const MainFrameChrome&) = delete;

    // What a change of the monitors does, also for a caller that saw one.
    void OnDisplayChanged();

private:
    std::shared_ptr<platform::MainFrameWindow> m_frame;
};

// The main window's message filter: a key or pointer event of a window of
// `mainWindow` goes to every EQXWinMFCPreTranslateMessage listener in list
// order until one sets `handled`; true then, and the toolkit never sees the
// event. Other events, and events of other windows (popup menus, dialogs),
// are not offered: false.
bool OfferToPreTranslateListeners(GdkEvent* event, GtkWindow* mainWindow);
