#pragma once

#include "shell/win/GlimmerboxApplicationId.h"

#include <memory>

namespace platform {
class MainFrameWindow;
class SuspendWatch;
} // namespace platform
class MainFrameChrome;
struct _GMainLoop;

// The program's application object: one per process, made before the main
// code (GetGlimmerboxApp). InitInstance brings the program up in a fixed
// order, the main loop runs until the window is closed or the process is
// asked to end (SIGTERM, SIGINT), and ExitInstance takes it down again.
// Each step is written to the lifecycle trace (QXLifecycleTrace.h). UI
// thread only.
class CGlimmerboxApp {
public:
    CGlimmerboxApp();
    ~CGlimmerboxApp();
    CGlimmerboxApp(const CGlimmerboxApp&) = delete;
    CGlimmerboxApp& operator=(const CGlimmerboxApp&) = delete;

    // The whole run: InitInstance, the main loop when it succeeded, then
    // ExitInstance, whose answer is the process's exit status.
    int Run(int argc, char** argv);

    // In this order: the import hooks, the signals, the command line, the
    // single-instance check (another instance running is handed this
    // command line and brought to the front, and this start is abandoned),
    // the pin option (the launcher entry is written and this start is
    // abandoned), the toolkit and the application id, the resource folder,
    // the main window, the application's lifecycle up to its post-start
    // step, the window's own frame, its first layout, and the window shown.
    // False when the start was abandoned or failed.
    bool InitInstance(int& argc, char**& argv);
    // Hides the window, ends the application unless the start was abandoned
    // (the lifecycle's destroy step: the services are terminated in stop
    // order), removes the import hooks and lets the window go. 0, or 1 after
    // a start that failed for want of a display or of the resource folder,
    // or a pin that could not write the launcher entry.
    int ExitInstance();

    // Ends the main loop, or keeps it from running when it has not started
    // yet: what SIGTERM, SIGINT and the window's close button do.
    void Quit();

    // True once InitInstance has ended early because another instance runs
    // or the program only pinned itself to the launcher.
    bool StartAborted() const { return m_startAborted; }
    // Names the main window's class (WM_CLASS).
    const char* ApplicationId() const { return m_applicationId; }

private:
    void RunApplicationLifecycle();
    void EndApplicationRun();

    bool m_startAborted = false;
    bool m_quitRequested = false;
    int m_exitCode = 0;
    const char* m_applicationId = kGlimmerboxApplicationId;
    _GMainLoop* m_loop = nullptr;
    unsigned m_onTerm = 0;
    unsigned m_onInt = 0;
    std::shared_ptr<platform::MainFrameWindow> m_frame;
    std::unique_ptr<MainFrameChrome> m_chrome;
    std::unique_ptr<platform::SuspendWatch> m_suspend;
};

// The process's application object.
CGlimmerboxApp& GetGlimmerboxApp();
