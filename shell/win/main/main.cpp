// The glimmerbox program: opens the main window, runs the application's
// lifecycle around the GLib main loop and exits 0 when the window is closed
// or the process is asked to terminate.

#include "app/accounts/QXAccountSecretStore.h"
#include "app/pages/QXGlimmerboxApplicationActivity.h"
#include "app/slideshow/QXCVMainLoopView.h"
#include "framework/core/QXApplicationLifecycle.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXSingleInstance.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"
#include "framework/view/IQXViewService.h"
#include "platform/Display.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"
#include "platform/WindowActivation.h"
#include "shell/win/ApplicationSuspension.h"
#include "shell/win/ArgCommandLineInfo.h"
#include "shell/win/InstanceHandOver.h"
#include "shell/win/MainFrameChrome.h"
#include "shell/win/PinApplicationToTaskbar.h"
#include "shell/win/QXWinMFCActionRequests.h"
#include "shell/win/QXWinMFCApplicationClient.h"
#include "shell/win/QXWinMFCApplicationExit.h"
#include "shell/win/QXWinMFCGlimmerboxApplicationActivity.h"
#include "shell/win/QXWinMFCGlimmerboxApplicationService.h"
#include "shell/win/QXWinMFCResourceCheck.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

gboolean QuitOnSignal(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

// Without its resource folder the program could only show a blank window:
// say what is missing and where it looked instead.
bool HasResourceFolder() {
    LQXPath folder;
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

int main(int argc, char** argv) {
    // Theme and layout sizes are device pixels scaled by the screen's DPI;
    // a second scale on top would count it twice.
    setenv("GDK_SCALE", "1", 1);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "glimmerbox: cannot open a display; set DISPLAY to a running X server\n");
        return 1;
    }
    platform::SetUiThreadToCurrent();
    const std::vector<std::string> arguments(argv + 1, argv + argc); // GTK's own options taken out
    ParseCommandLine(arguments, GetCommandLineInfo());

    // A second start hands its command line over to the running one, whose
    // window comes to the front, and ends.
    SetInstanceHandOver({arguments, platform::StartupNotificationId()});
    if (IsAnotherInstanceRunning()) {
        std::fprintf(
            stderr,
            "glimmerbox: Glimmerbox is already running; handed over to it (its window comes to the front)\n");
        return 0;
    }
    // Pin mode: the launcher entry is written and the program ends.
    if (GetCommandLineInfo().HasFlag(kPinToTaskBarFlag))
        return PinApplicationToTaskbar() ? 0 : 1;
    if (!HasResourceFolder())
        return 1;
    // On a display without hardware GL the web engine's compositing gains
    // nothing, and its web process crashes as soon as a second page opens
    // beside a hidden one: draw pages without it. Set before the first page,
    // so the engine and its web processes read it.
    if (!platform::HasHardwareGL())
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const guint onTerm = g_unix_signal_add(SIGTERM, QuitOnSignal, loop);
    const guint onInt = g_unix_signal_add(SIGINT, QuitOnSignal, loop);

    auto frame = std::make_shared<platform::MainFrameWindow>("Glimmerbox", 1024, 700);
    frame->SetCloseHandler([loop] { g_main_loop_quit(loop); });
    SetActivateInstanceHandler([frame](const platform::ActivationRequest& handOver) {
        TakeInstanceHandOver(frame->Native(), handOver);
    });
    // Only the end-to-end test asks for these (see QXWinMFCActionRequests.h).
    if (ActionRequestsWanted())
        SetInstanceRequestHandler(AnswerActionRequest);

    // The secret of the account tokens may live in the desktop's keyring.
    SetAccountSecretStore(MakeSessionSecretStore());
    {
        auto service = std::make_shared<QXWinMFCGlimmerboxApplicationService>(
            std::make_shared<QXGlimmerboxApplicationActivity>(),
            std::make_shared<QXWinMFCGlimmerboxApplicationActivity>(frame),
            std::make_shared<QXWinMFCApplicationClient>(frame));
        // The steps' results are not looked at: each step stops at its first
        // failing hook, and the later ones act only as far as it got.
        (void)CreateApplication(service);
    }
    (void)StartApplication();
    (void)ResumeApplication();
    // The window draws its own frame from here on and tells the application
    // of its sizes and of the monitors' changes.
    auto chrome = std::make_unique<MainFrameChrome>(frame);
    (void)PostStartApplication();
    // The application is suspended while its window is minimised, the
    // session locked or the machine asleep; the listeners hear each change.
    auto suspend = WatchApplicationSuspension(frame->Native());
    frame->Show();

    g_main_loop_run(loop);

    suspend.reset();
    frame->Hide();
    SetActivateInstanceHandler(nullptr);
    SetInstanceRequestHandler(nullptr);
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
    if (!QXCVMainLoopView::WaitForFrameThreads(std::chrono::seconds(10),
                                               [] { (void)g_main_context_iteration(nullptr, FALSE); }))
        std::fprintf(stderr, "glimmerbox: a slideshow did not stop in time\n");
    chrome.reset();
    (void)EndApplication(); // the process ends either way; nothing is left to report to
    // Nothing may reach the loop once it has gone.
    frame->SetCloseHandler(nullptr);
    g_source_remove(onTerm);
    g_source_remove(onInt);
    g_main_loop_unref(loop);
    return 0;
}
