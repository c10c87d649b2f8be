#pragma once

#include "platform/Display.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// How web views are set up for this application's pages.
struct WebViewOptions {
    // Draw pages through the GPU. Only where the display draws GL in
    // hardware: on a software renderer GPU drawing costs each page tens of
    // megabytes and gains nothing (made on the UI thread).
    bool hardwareAcceleration = HasHardwareGL();
    // Run in the web process of the views that already exist (one process
    // for all pages) instead of a process of its own.
    bool shareProcess = true;
    // Addresses that speak to the program. Links to them act only through
    // the program-link channel (see SetProgramLink); as navigations they are
    // no more than any other address for `beforeNavigate`.
    std::vector<std::string> programLinkPrefixes;
};

// What a synchronous script call came to.
enum class ScriptStatus {
    Ok,           // the script ran to its end (or the function was called)
    SyntaxError,  // the script did not compile; nothing ran
    RuntimeError, // the script compiled, then threw
    NotFound,     // no global of that name exists
    Failed,       // no answer: no page, the page went away, or the time ran out
    // Of a call sent without waiting: the page has not answered within the
    // time. The script is still sent, and runs in its turn when the page
    // gets to it, unless the page goes first.
    NoAnswer,
};

// Why a top-level page could not be shown.
enum class LoadFailure {
    Unreachable, // no connection or no answer: name not resolved, refused, reset, offline
    TimedOut,    // no answer within the view's load timeout (or the network's own)
    Certificate, // the host's TLS certificate was not trusted (only that: a broken handshake is Unreachable)
    Other,       // anything else the engine gave up on, or a redirect refused by `beforeNavigate`
};

struct ScriptOutcome {
    ScriptStatus status = ScriptStatus::Failed;
    bool hasText = false; // the script's value was a string...
    std::string text;     // ...and this is it (UTF-8)
};

// One WebKitWebView with this application's settings and events.
//
// Navigation requests of the page, its frames and its new-window requests
// all reach `beforeNavigate`, which may cancel them; a new window is never
// opened whatever it answers. `documentComplete` comes exactly once for each
// top-level navigation that produced a document (an error page included),
// never for a cancelled one. A web process that crashes reloads its page
// (or loads again the address it was loading before its first document),
// which then goes through the same events again.
//
// A top-level navigation that fails (its address cannot be reached, its
// certificate is not trusted, it has no answer within the load timeout, or
// `beforeNavigate` refuses the address it is redirected to) reaches
// `loadFailed`; a navigation replaced by another, or stopped, is no
// failure. When `loadFailed` answers true the engine shows no error page of
// its own: the handler has shown something else.
//
// Scripts run synchronously: the call waits for the page's answer in a
// nested main-loop wait, during which queued message-window work is held.
// UI thread only.
//
// The program-link channel: in the top-level document only (never in a
// frame, never in a window the page opens), a script of a world of its own,
// which the page's scripts cannot reach, catches clicks on links to a
// program-link prefix and the page's "programlink" events (a CustomEvent on
// the document whose detail is the address) and hands the address to
// `programLink`, with the address of the document it came from as that
// document knows it. The link itself goes nowhere. A frame's clicks and a
// script's navigations reach only `beforeNavigate`.
class WebView {
public:
    using BeforeNavigate = std::function<bool(const std::string& uri)>; // true cancels
    using ProgramLink = std::function<void(const std::string& link, const std::string& document)>;
    using UriEvent = std::function<void(const std::string& uri)>;
    using TitleEvent = std::function<void(const std::string& title)>;
    // True: the handler shows a page of its own instead of the engine's.
    using LoadFailed = std::function<bool(const std::string& uri, LoadFailure why)>;

    static constexpr std::chrono::milliseconds kDefaultScriptTimeout{5000};
    // Crash reloads in a row without a completed document before giving up.
    static constexpr int kMaxCrashReloads = 3;

    explicit WebView(const WebViewOptions& options = {});
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    GtkWidget* Widget() const { return GTK_WIDGET(m_view); }
    WebKitWebView* Native() const { return m_view; }

    void SetBeforeNavigate(BeforeNavigate handler) { m_beforeNavigate = std::move(handler); }
    void SetNavigateComplete(UriEvent handler) { m_navigateComplete = std::move(handler); }
    void SetDocumentComplete(UriEvent handler) { m_documentComplete = std::move(handler); }
    void SetTitleChanged(TitleEvent handler) { m_titleChanged = std::move(handler); }
    void SetProgramLink(ProgramLink handler) { m_programLink = std::move(handler); }
    void SetLoadFailed(LoadFailed handler) { m_loadFailed = std::move(handler); }
    // How long a top-level navigation to the network (an http or https
    // address, as its own request names it) may wait for its answer (until
    // its document is committed) before it is stopped and reported as
    // TimedOut. The pages of this machine (files, the engine's error pages)
    // are never cut. Zero, the default, waits as long as the network does.
    // Applies from the next navigation on.
    void SetLoadTimeout(std::chrono::milliseconds timeout) { m_loadTimeout = timeout; }
    // Runs on each context menu the page is about to show, after the
    // program's label filters; a menu left empty is not shown.
    using ContextMenuHandler = std::function<void(WebKitContextMenu* menu)>;
    void SetContextMenuHandler(ContextMenuHandler handler) { m_contextMenu = std::move(handler); }

    void LoadUri(const std::string& uri);
    // The address the browser names: while a navigation is on its way, the
    // one it goes to, although the old document is still shown and running.
    std::string Uri() const;
    // The address of the document shown now, as it was when that document
    // was committed (same-document moves leave it); empty before the first.
    const std::string& DocumentUri() const { return m_documentUri; }
    std::string Title() const;
    // Shown where the page paints nothing, and before the first page paints.
    void SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // The last top-level navigation has completed its document.
    bool IsDocumentComplete() const { return m_documentReady; }
    // Gives the keyboard focus to the page's body; false while the document
    // is not complete.
    bool FocusDocumentBody();

    // Runs `code` in the page's global scope. Only a string value is handed
    // back.
    ScriptOutcome RunScript(const std::string& code);
    // Sends `code` to run as RunScript runs it and returns at once; `done`
    // gets the outcome from the main loop once the page has answered (Failed
    // when it cannot: no page or the page went away; NoAnswer when the time
    // ran out first, and the page's late answer is dropped). It may be called
    // after this object is gone. Calls sent one after another run in the
    // page in the order they were sent.
    void RunScriptLater(const std::string& code, std::function<void(ScriptOutcome)> done);
    // Calls the page's global function `name` without arguments. A call that
    // throws still counts as Ok (without text).
    ScriptOutcome CallFunction(const std::string& name);
    void SetScriptTimeout(std::chrono::milliseconds timeout) { m_scriptTimeout = timeout; }

    // How many times a crashed web process was replaced by a reload.
    int CrashReloadCount() const { return m_crashReloads; }

private:
    ScriptOutcome CallWrapped(const char* body, const char* argName, const std::string& argValue);
    bool FireBeforeNavigate(const std::string& uri);

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static void OnTitle(GObject*, GParamSpec*, gpointer);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
    static gboolean OnLoadFailedWithTlsErrors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags,
                                              gpointer);
    static gboolean OnLoadTimeout(gpointer);
    static LoadFailure LoadFailureOf(const GError& error);
    bool FireLoadFailed(const std::string& uri, LoadFailure why);
    static bool IsNetworkAddress(const std::string& uri);
    // Times the load that starts now when `requested`, the address its own
    // navigation asked for, is on the network: from now, or, for a load
    // started again after the engine cancelled it, up to the end of the
    // time its first ask was given.
    void ArmLoadTimeout(std::string requested);
    void DisarmLoadTimeout();
    // Takes the entries the program does not offer out of the page's context
    // menu while the program's menu look is on (WebContextMenuFilter), then
    // hands it to the context-menu handler.
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer);
    static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static void OnRealize(GtkWidget*, gpointer);
    static void OnProgramLinkMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
    void InstallProgramLinkChannel(const std::vector<std::string>& prefixes);

    WebKitWebView* m_view;
    bool m_hardwareAcceleration;
    // The address last given to LoadUri: loaded again when the web process
    // dies before it committed a document.
    std::string m_requestedUri;

    BeforeNavigate m_beforeNavigate;
    UriEvent m_navigateComplete;
    UriEvent m_documentComplete;
    TitleEvent m_titleChanged;
    ProgramLink m_programLink;
    ContextMenuHandler m_contextMenu;
    LoadFailed m_loadFailed;
    std::chrono::milliseconds m_loadTimeout{0};
    guint m_loadTimer = 0;                                // the running load timeout's source, 0 when none
    std::chrono::steady_clock::time_point m_loadDeadline; // when the running load timeout ends
    // The request address of the navigation last let through, until a
    // document is committed or a load fails: the top-level load that starts
    // is timed when it goes to the network.
    std::string m_allowedUri;
    std::string m_timedUri; // the address of the timed load, while it runs
    // The address of a redirect of the running load that beforeNavigate
    // refused, until that load has failed.
    std::string m_refusedRedirect;
    bool m_cutByTimeout = false; // the running load was stopped and reported as TimedOut
    bool m_allowedIsGet = true;  // the navigation let through last asks with GET
    // A load the engine cancelled by itself: the address to load again when
    // the cancelled load has ended.
    std::string m_startAgainUri;
    // The address so loaded and how often, until a document is committed or
    // the program loads an address, and when the time its first ask was
    // given ends (none when it had no timeout): the loads started again
    // get no more.
    struct StartedAgain {
        std::string uri;
        int times = 0;
        std::optional<std::chrono::steady_clock::time_point> deadline;
    } m_startedAgain;
    // The load that starts next is the one started again.
    bool m_startingAgain = false;
    // The engine cancelled the load as often as it is started again: the
    // end of the cancelled load leaves the timeout running.
    bool m_timeoutOutlivesLoad = false;

    std::string m_documentUri;
    bool m_committed = false;
    bool m_reported = true;
    bool m_documentReady = false;
    int m_crashesInRow = 0;
    int m_crashReloads = 0;
    std::chrono::milliseconds m_scriptTimeout = kDefaultScriptTimeout;
};

} // namespace platform
