#include "shell/win/CGlimmerboxApp.h"

#include "shell/win/ApplicationIcon.h"

#include "app/accounts/QXAccountSecretStore.h"
#include "app/album/QXPhotoFileLooks.h"
#include "app/pages/QXGlimmerboxApplicationActivity.h"
#include "app/slideshow/QXCVMainLoopView.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXApplicationLifecycle.h"
#include "framework/core/QXBoundedEnd.h"
#include "framework/core/QXLifecycleTrace.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXSingleInstance.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"
#include "framework/view/IQXViewService.h"
#include "platform/Display.h"
#include "platform/ImportHooks.h"
#include "platform/MainFrameWindow.h"
#include "platform/ModalDialogs.h"
#include "platform/ProgramMainLoop.h"
#include "platform/UiThread.h"
#include "platform/WindowActivation.h"
#include "shell/win/ApplicationSuspension.h"
#include "shell/win/ArgCommandLineInfo.h"
#include "shell/win/ChildSignalMask.h"
#include "shell/win/EndSignals.h"
#include "shell/win/InstanceHandOver.h"
#include "shell/win/MainFrameChrome.h"
#include "shell/win/PinApplicationToTaskbar.h"
#include "shell/win/QXWinMFCActionRequests.h"
#include "shell/win/QXWinMFCApplicationClient.h"
#include "shell/win/QXWinMFCApplicationExit.h"
#include "shell/win/QXWinMFCGlimmerboxApplicationActivity.h"
#include "shell/win/QXWinMFCGlimmerboxApplicationService.h"
#include "shell/win/QXWinMFCResourceCheck.h"

#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Writes the user's settings file when they changed since it was last
// written; what a normal end writes in the preference service's stop step.
// Any thread: the bounded end calls it on its own. False when there is no
// preference service (a start that never got to it) or the save failed.
bool SaveSettings() {
    std::shared_ptr<IQXPreferenceService> preferences;
    return GetPreferenceService(preferences) == QXResult::Ok && preferences &&
           preferences->Save() == QXResult::Ok;
}

// Without its resource folder the program could only show a blank window:
// say what is missing and where it looked instead. `folder` is where it is.
bool HasResourceFolder(LQXPath& folder) {
    QXWinMFCDirectoryService directories;
    std::vector<std::wstring> missing;
    if (directories.GetResourceDirectory(folder) == QXResult::Ok && CheckResourceFolder(folder, missing))
        return true;
    std::string list;
    for (const std::wstring& name : missing)
        list += (list.empty() ? "" : ", ") + ToUTF8(name);
    std::fprintf(stderr,
                 "glimmerbox: the resource folder %s is missing or incomplete (missing: %s); reinstall the "
                 "program or set %s to its resources folder\n",
                 folder.GetPath().c_str(), list.empty() ? "all" : list.c_str(), kQXResourcesVariable);
    return false;
}

} // namespace

CGlimmerboxApp::CGlimmerboxApp() = default;

// Nothing of the run is left by now: ExitInstance let it all go on the UI
// thread, while the toolkit was still there.
CGlimmerboxApp::~CGlimmerboxApp() = default;

int CGlimmerboxApp::Run(int argc, char** argv) {
    if (InitInstance(argc, argv) && !m_quitRequested) {
        TraceLifecycle("main loop");
        m_end->EndStart();
        platform::RunProgramMainLoop(m_loop);
    }
    const int status = ExitInstance();
    if (m_workerLeftRunning) {
        // A worker the end could not wait for may still use the process-wide
        // objects (the photo cache's locks, the service manager): their
        // destructors must not run under it. The settings were saved first
        // thing in the end, and the services have ended.
        TraceLifecycle("ended with _exit: a worker is still running");
        _exit(status);
    }
    return status;
}

void CGlimmerboxApp::Quit() {
    // The close button's end is bounded as a signal's is (a signal has
    // asked already; the first request counts).
    if (m_end)
        m_end->RequestEnd();
    // Asked before the loop runs (a signal during start-up), the loop is not
    // run at all.
    m_quitRequested = true;
    if (m_loop)
        g_main_loop_quit(m_loop);
    // A dialog open (the folder chooser) runs a loop of its own, which
    // would hold the end until the user answered it: it is answered as if
    // closed, and its caller goes on to the main loop, which ends.
    EndModalDialogs();
}

bool CGlimmerboxApp::InitInstance(int& argc, char**& argv) {
    TraceLifecycle("InitInstance");
    // Before anything else runs, so that every library loaded from now on
    // is covered.
    (void)platform::ImportHookEngine::Get();
    StartChildrenWithTheEndSignalsUnblocked();
    TraceLifecycle("import hooks installed");
    platform::SetUiThreadToCurrent();
    // From the first moment another program can see this one (the
    // single-instance lock), SIGTERM and SIGINT end it in order, within the
    // end's limit once the start is over (QXBoundedEnd.h): past it the
    // settings are written and the process ends with _exit and status 0,
    // whatever a worker still waits on.
    m_loop = g_main_loop_new(nullptr, FALSE);
    m_end = std::make_unique<QXBoundedEnd>(QXBoundedEnd::Options{.limit = kEndLimit,
                                                                 .save = SaveSettings,
                                                                 .saveLimit = kLastSaveLimit,
                                                                 .exit = {},
                                                                 .endThread = gettid(),
                                                                 .busyLimit = kEndCeiling});
    m_signals = std::make_unique<EndSignals>(*m_end, [this] { Quit(); });

    // The command line, GTK's own options taken out without opening the
    // display; the startup-notification id is read before GTK takes it out
    // of the environment.
    const std::string startupId = platform::StartupNotificationId();
    // Theme and layout sizes are device pixels scaled by the screen's DPI;
    // a second scale on top would count it twice.
    setenv("GDK_SCALE", "1", 1);
    gtk_parse_args(&argc, &argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ParseCommandLine(arguments, GetCommandLineInfo());

    // A second start hands its command line over to the running one, whose
    // window comes to the front, and ends. (Asking once more would count as
    // a second hand-over.)
    SetInstanceHandOver({arguments, startupId});
    if (IsAnotherInstanceRunning()) {
        std::fprintf(
            stderr,
            "glimmerbox: Glimmerbox is already running; handed over to it (its window comes to the front)\n");
        m_startAborted = true;
        TraceLifecycle("start abandoned: another instance runs");
        return false;
    }
    // Pin mode: the launcher entry is written and the program ends, with
    // status 1 when the entry could not be written.
    if (GetCommandLineInfo().HasFlag(kPinToTaskBarFlag)) {
        m_exitCode = PinApplicationToTaskbar() ? 0 : 1;
        m_startAborted = true;
        TraceLifecycle("start abandoned: pinned to the launcher");
        return false;
    }

    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "glimmerbox: cannot open a display; set DISPLAY to a running X server\n");
        m_exitCode = 1;
        return false;
    }
    gdk_set_program_class(m_applicationId);
    // The UI thread's round trips to the X server go on with the end while
    // the server works through what was asked before them.
    int displayConnection = -1;
    pid_t displayServer = 0;
    if (platform::DisplayServer(displayConnection, displayServer))
        m_end->SetDisplayServer(displayConnection, displayServer);
    LQXPath resources;
    if (!HasResourceFolder(resources)) {
        m_exitCode = 1;
        return false;
    }
    // The windows show the program's icon whether the program is installed
    // or runs from its build tree.
    if (!SetDefaultWindowIcon(resources, m_applicationId))
        std::fprintf(stderr, "glimmerbox: the program's icon is missing from the resource folder\n");
    // On a display without hardware GL the web engine's compositing gains
    // nothing, and its web process crashes as soon as a second page opens
    // beside a hidden one: draw pages without it. Set before the first page,
    // so the engine and its web processes read it.
    if (!platform::HasHardwareGL())
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);

    m_frame = std::make_shared<platform::MainFrameWindow>("Glimmerbox", 1024, 700);
    m_frame->SetCloseHandler([this] { Quit(); });
    SetActivateInstanceHandler([frame = std::weak_ptr(m_frame)](const platform::ActivationRequest& handOver) {
        if (auto window = frame.lock())
            TakeInstanceHandOver(window->Native(), handOver);
    });
    // Only the end-to-end test asks for these (see QXWinMFCActionRequests.h).
    if (ActionRequestsWanted()) {
        SetActionRequestFrame(m_frame);
        SetInstanceRequestHandler(AnswerActionRequest);
    }
    // The secret of the account tokens may live in the desktop's keyring.
    SetAccountSecretStore(MakeSessionSecretStore());

    RunApplicationLifecycle();
    // The window draws its own frame from here on and tells the application
    // of its sizes and of the monitors' changes.
    m_chrome = std::make_unique<MainFrameChrome>(m_frame);
    // The first layout now, and once more with a full repaint 100 ms later.
    m_frame->RecalcLayout();
    m_frame->ScheduleRelayout();
    // The application is suspended while its window is minimised, the
    // session locked or the machine asleep; the listeners hear each change.
    m_suspend = WatchApplicationSuspension(m_frame->Native());
    m_frame->Show();
    TraceLifecycle("window shown");
    return true;
}

void CGlimmerboxApp::RunApplicationLifecycle() {
    {
        auto service = std::make_shared<QXWinMFCGlimmerboxApplicationService>(
            std::make_shared<QXGlimmerboxApplicationActivity>(),
            std::make_shared<QXWinMFCGlimmerboxApplicationActivity>(m_frame),
            std::make_shared<QXWinMFCApplicationClient>(m_frame));
        // The steps' results are not looked at: each step stops at its first
        // failing hook, and the later ones act only as far as it got.
        TraceLifecycle("CreateApplication");
        (void)CreateApplication(service);
    }
    TraceLifecycle("StartApplication");
    (void)StartApplication();
    TraceLifecycle("ResumeApplication");
    (void)ResumeApplication();
    TraceLifecycle("PostStartApplication");
    (void)PostStartApplication();
}

int CGlimmerboxApp::ExitInstance() {
    TraceLifecycle("ExitInstance");
    // Every end is bounded from here on, also one that no signal or close
    // button asked for (a start that failed or was abandoned).
    if (m_end) {
        m_end->SetStatus(m_exitCode);
        m_end->RequestEnd();
        m_end->EndStart();
    }
    // First, before anything that can wait on a worker: what the end must
    // not lose is on disk, whether or not the rest of the end gets through.
    // (The bounded end has begun the same save on its own thread, for when
    // this thread is held up before it gets here; the second of the two
    // finds nothing left to write.) The preference service saves again in
    // its stop step, when something changed meanwhile.
    if (SaveSettings())
        TraceLifecycle("settings saved");
    if (m_frame) {
        m_suspend.reset();
        m_frame->Hide();
        TraceLifecycle("window hidden");
    }
    SetActivateInstanceHandler(nullptr);
    SetInstanceRequestHandler(nullptr);
    if (m_startAborted)
        TraceLifecycle("DestroyApplication skipped: the start was abandoned");
    else
        EndApplicationRun();
    m_chrome.reset();
    platform::ImportHookEngine::Destroy();
    TraceLifecycle("import hooks removed");
    // Nothing may reach the loop once it has gone.
    if (m_frame)
        m_frame->SetCloseHandler(nullptr);
    m_frame.reset();
    m_signals.reset();
    if (m_loop) {
        g_main_loop_unref(m_loop);
        m_loop = nullptr;
    }
    // The thread service left a worker running when its limit passed, or a
    // photo reader still waits on a file that never answered.
    if (WorkersLeftRunning() > 0 || PhotoLooksReading() > 0)
        m_workerLeftRunning = true;
    // The orderly end got through within its limit.
    if (m_end)
        m_end->Finish();
    return m_exitCode;
}

void CGlimmerboxApp::EndApplicationRun() {
    // A slideshow has a frame thread of its own that reports to the
    // program's services, which go in the end step. So the views above the
    // first go now, while those services are there, and the end waits for
    // their threads (a slideshow closed just before may still be in its last
    // frame) and lets their windows go on this thread.
    {
        std::shared_ptr<IQXViewService> views;
        if (GetViewService(views) == QXResult::Ok && views)
            (void)views->ReturnRootView(); // always Ok
    }
    // The end's limit ends the program before this wait's own.
    if (!QXCVMainLoopView::WaitForFrameThreads(std::chrono::seconds(10),
                                               [] { (void)g_main_context_iteration(nullptr, FALSE); })) {
        std::fprintf(stderr, "glimmerbox: a slideshow did not stop in time\n");
        m_workerLeftRunning = true;
    }
    m_chrome.reset();
    TraceLifecycle("DestroyApplication");
    (void)EndApplication(); // the process ends either way; nothing is left to report to
}

CGlimmerboxApp& GetGlimmerboxApp() {
    static CGlimmerboxApp app;
    return app;
}
