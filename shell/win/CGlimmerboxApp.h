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
    // finish), the settings are saved once more and the process ends with
    // _exit and that status, from the bounded end's own thread.
    int ExitInstance();

    // The orderly end's limit, from the signal or the close button (or the
    // end of the start, when that comes later), and the limit of the last
    // save after it. The orderly end takes 0.1 to 0.4 s in the sanitizer's
    // build; what is left of the two seconds within which SIGTERM ends the
    // program is for the kernel, which took up to 1.1 s on a loaded machine
    // (a Release build beside a parallel build) to end the process's threads
    // and take its memory back.
    static constexpr std::chrono::milliseconds kEndLimit{750};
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
