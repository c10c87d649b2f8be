#pragma once

#include "shell/win/GlimmerboxApplicationId.h"

#include <chrono>
#include <memory>

namespace platform {
class MainFrameWindow;
class SuspendWatch;
} // namespace platform
class EndSignals;
class MainFrameChrome;
class QXBoundedEnd;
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
    // Saves the settings, hides the window, ends the application unless the
    // start was abandoned (the lifecycle's destroy step: the services are
    // terminated in stop order), removes the import hooks and lets the
    // window go. 0, or 1 after a start that failed for want of a display or
    // of the resource folder, or a pin that could not write the launcher
    // entry. The whole end is bounded: when it has not got through
    // kEndLimit after the end was asked for (a worker it waits on does not
    // finish), or kEndCeiling whatever it does, the settings are saved once
    // more and the process ends with _exit and that status, from the bounded
    // end's own thread.
    int ExitInstance();

    // The orderly end's limit, from the signal or the close button (or the
    // end of the start, when that comes later), its ceiling, and the limit
    // of the last save after either. Past the limit the end is cut once the
    // UI thread has waited a moment (on a worker, a lock, a file, a display
    // server that does nothing); a UI thread at work goes on, or one whose
    // X server is at work, but only up to the ceiling: the end is done or
    // cut by then (its last save given kLastSaveLimit more), and the
    // Release program is gone within 3 s of the signal however loaded the
    // machine is. Measured beside a parallel build (load
    // 37-43): the orderly end took 0.05 to 0.4 s in the Release build and
    // 0.2 to 1.7 s in the sanitizer's, most of that waiting for a processor;
    // the kernel then took 0.1 to 0.5 s to let the Release process's threads
    // and memory go.
    static constexpr std::chrono::milliseconds kEndLimit{750};
    static constexpr std::chrono::milliseconds kEndCeiling{2000};
    static constexpr std::chrono::milliseconds kLastSaveLimit{300};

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
    // A worker the end stopped waiting for still runs: the process ends with
    // _exit after ExitInstance.
    bool m_workerLeftRunning = false;
    bool m_quitRequested = false;
    int m_exitCode = 0;
    const char* m_applicationId = kGlimmerboxApplicationId;
    _GMainLoop* m_loop = nullptr;
    std::unique_ptr<QXBoundedEnd> m_end;
    std::unique_ptr<EndSignals> m_signals;
    std::shared_ptr<platform::MainFrameWindow> m_frame;
    std::unique_ptr<MainFrameChrome> m_chrome;
    std::unique_ptr<platform::SuspendWatch> m_suspend;
};

// The process's application object.
CGlimmerboxApp& GetGlimmerboxApp();
