#include "platform/WebView.h"

#include "platform/DocumentCompleteReport.h"
#include "platform/MessageWindow.h"
#include "platform/WebContextMenuFilter.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Every snippet runs through this wrapper: the syntax is checked first, so a
// snippet that does not compile runs no part of itself, then the snippet runs
// in the global scope (indirect eval), as if it were a script of the page.
// k: 0 syntax error, 1 run-time error, 2 done; s: the value when a string.
//
// The program's pages carry a security policy without 'unsafe-eval', under
// which both the check and eval throw an EvalError. There the snippet runs
// as an inline script element of the page, which their policy allows: the
// same global scope, a syntax error still runs nothing, and the errors are
// told apart by the page's error event; only the value is not known.
constexpr const char* kRunScriptBody = R"js(
try { new Function(code); } catch (e) {
    if (!(e instanceof EvalError)) return { k: 0 };
    var root = document.head || document.documentElement;
    if (!root) return { k: 1 };
    var outcome = 2;
    var listener = function (event) {
        if (outcome === 2) outcome = event.error instanceof SyntaxError ? 0 : 1;
        event.preventDefault();
    };
    var script = document.createElement('script');
    script.textContent = code;
    window.addEventListener('error', listener);
    try { root.appendChild(script); } finally { window.removeEventListener('error', listener); script.remove(); }
    return { k: outcome };
}
var value;
try { value = (0, eval)(code); } catch (e) { return { k: 1 }; }
return typeof value === 'string' ? { k: 2, s: value } : { k: 2 };
)js";

// k: 3 no such global, 2 called (whatever the call did); s as above.
constexpr const char* kCallFunctionBody = R"js(
if (!(name in globalThis)) return { k: 3 };
var value;
try { value = globalThis[name](); } catch (e) { return { k: 2 }; }
return typeof value === 'string' ? { k: 2, s: value } : { k: 2 };
)js";

// The body takes no focus of its own: dropping the focus from the element
// that has it hands it to the body.
constexpr const char* kFocusBodyScript =
    "window.focus(); var active = document.activeElement;"
    "if (active && active !== document.body && active.blur) active.blur();"
    "if (document.body) document.body.focus();";

struct PendingCall {
    bool done = false;
    ScriptOutcome outcome;
};

void ReadOutcome(JSCValue* value, ScriptOutcome& outcome) {
    if (!value || !jsc_value_is_object(value))
        return;
    JSCValue* kind = jsc_value_object_get_property(value, "k");
    switch (jsc_value_to_int32(kind)) {
    case 0:
        outcome.status = ScriptStatus::SyntaxError;
        break;
    case 1:
        outcome.status = ScriptStatus::RuntimeError;
        break;
    case 2:
        outcome.status = ScriptStatus::Ok;
        break;
    case 3:
        outcome.status = ScriptStatus::NotFound;
        break;
    default:
        break;
    }
    g_object_unref(kind);
    JSCValue* text = jsc_value_object_get_property(value, "s");
    if (jsc_value_is_string(text)) {
        char* utf8 = jsc_value_to_string(text);
        outcome.hasText = true;
        outcome.text = utf8 ? utf8 : "";
        g_free(utf8);
    }
    g_object_unref(text);
}

void CallFinished(GObject* source, GAsyncResult* result, gpointer data) {
    // The waiter may have given up already; the shared state outlives it.
    std::unique_ptr<std::shared_ptr<PendingCall>> pending(static_cast<std::shared_ptr<PendingCall>*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error)
        g_error_free(error);
    if (value) {
        ReadOutcome(value, (*pending)->outcome);
        g_object_unref(value);
    }
    (*pending)->done = true;
}

// A call sent without waiting: its answer goes to `done`, or NoAnswer when
// the time runs out first.
struct LaterCall {
    std::function<void(ScriptOutcome)> done;
    GCancellable* cancellable = nullptr;
    guint timer = 0;
};

void FinishLaterCall(LaterCall* call, const ScriptOutcome& outcome) {
    std::function<void(ScriptOutcome)> done = std::move(call->done);
    call->done = nullptr;
    if (done)
        done(outcome);
}

gboolean LaterCallTimedOut(gpointer data) {
    auto* call = static_cast<LaterCall*>(data);
    call->timer = 0;
    g_cancellable_cancel(call->cancellable); // its answer now comes as an error and is dropped
    FinishLaterCall(call, ScriptOutcome{ScriptStatus::NoAnswer});
    return G_SOURCE_REMOVE;
}

void LaterCallFinished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<LaterCall> call(static_cast<LaterCall*>(data));
    if (call->timer)
        g_source_remove(call->timer);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error)
        g_error_free(error);
    ScriptOutcome outcome;
    if (value) {
        ReadOutcome(value, outcome);
        g_object_unref(value);
    }
    g_object_unref(call->cancellable);
    FinishLaterCall(call.get(), outcome);
}

// The live views, oldest first (UI thread only).
std::vector<WebKitWebView*>& LiveViews() {
    static std::vector<WebKitWebView*> views;
    return views;
}

// Each view has a user content manager of its own (a related view would
// share its relative's), so a program-link message names its view.
WebKitWebView* NewView(bool shareProcess) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    gpointer view = shareProcess && !LiveViews().empty()
                        ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", LiveViews().front(),
                                       "user-content-manager", content, nullptr)
                        : g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr);
    g_object_unref(content);
    return WEBKIT_WEB_VIEW(view);
}

// The script world of the program-link channel and its message handler.
constexpr const char* kProgramLinkWorld = "glimmerbox-program-links";
constexpr const char* kProgramLinkHandler = "programLink";

// Runs in the top-level document only, in the channel's own world. PREFIXES
// is replaced by a JSON array of the prefixes.
constexpr const char* kProgramLinkScript = R"JS((function () {
  var prefixes = PREFIXES;
  var channel = window.webkit.messageHandlers.programLink;
  function isProgramLink(address) {
    if (typeof address !== "string")
      return false;
    for (var i = 0; i < prefixes.length; ++i) {
      if (address.lastIndexOf(prefixes[i], 0) === 0)
        return true;
    }
    return false;
  }
  function send(address) {
    channel.postMessage({ link: address, document: String(document.location.href) });
  }
  document.addEventListener("click", function (event) {
    var node = event.target;
    while (node && !(node.nodeType === 1 && (node.localName === "a" || node.localName === "area") &&
                     node.hasAttribute("href")))
      node = node.parentNode;
    if (!node || !isProgramLink(node.href))
      return;
    event.preventDefault();
    send(node.href);
  }, true);
  document.addEventListener("programlink", function (event) {
    if (isProgramLink(event.detail))
      send(event.detail);
  }, true);
})();)JS";

// The prefixes as a JSON array of strings.
std::string JsonStrings(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (const std::string& text : texts) {
        if (json.size() > 1)
            json += ',';
        json += '"';
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                json += '\\';
                json += static_cast<char>(c);
            } else if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            } else {
                json += static_cast<char>(c);
            }
        }
        json += '"';
    }
    return json + "]";
}

// A string property of a message object; empty when it is not one.
std::string StringProperty(JSCValue* object, const char* name) {
    std::string text;
    JSCValue* value = jsc_value_object_get_property(object, name);
    if (value && jsc_value_is_string(value)) {
        char* utf8 = jsc_value_to_string(value);
        text = utf8 ? utf8 : "";
        g_free(utf8);
    }
    if (value)
        g_object_unref(value);
    return text;
}

// The arguments of a call into the page: `value` (UTF-8) under `name`. The
// caller owns the reference and lets it go once the call is sent: the engine
// only reads the arguments and takes no reference of its own, so a floating
// one handed over would never be freed, with its copy of the text.
GVariant* OneStringArgument(const char* name, const std::string& value) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", name, g_variant_new_string(value.c_str()));
    return g_variant_ref_sink(g_variant_builder_end(&args));
}

gboolean WakeUp(gpointer) {
    return G_SOURCE_REMOVE;
}

std::string Text(const char* text) {
    return text ? text : "";
}

} // namespace

WebView::WebView(const WebViewOptions& options)
    : m_view(NewView(options.shareProcess)), m_hardwareAcceleration(options.hardwareAcceleration) {
    g_object_ref_sink(m_view);
    LiveViews().push_back(m_view);

    // The drawing policy is set once the view is realized: a view that
    // shares its web process with another and is told to draw without the
    // GPU before that crashes the shared process (WebKitGTK 2.50), taking
    // every page with it.
    g_signal_connect(m_view, "realize", G_CALLBACK(OnRealize), this);
    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    // Pages from the template folder read their own files (locale texts,
    // scripts); no local page reaches other origins.
    webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    // window.open reaches the navigation handler, which may cancel it; it
    // never opens a window.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);

    g_signal_connect(m_view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(m_view, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(m_view, "notify::title", G_CALLBACK(OnTitle), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(m_view, "load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
    g_signal_connect(m_view, "context-menu", G_CALLBACK(OnContextMenu), this);
    if (!options.programLinkPrefixes.empty())
        InstallProgramLinkChannel(options.programLinkPrefixes);
}

void WebView::InstallProgramLinkChannel(const std::vector<std::string>& prefixes) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(m_view);
    webkit_user_content_manager_register_script_message_handler_in_world(content, kProgramLinkHandler,
                                                                         kProgramLinkWorld);
    g_signal_connect(content, (std::string("script-message-received::") + kProgramLinkHandler).c_str(),
                     G_CALLBACK(OnProgramLinkMessage), this);
    std::string source = kProgramLinkScript;
    source.replace(source.find("PREFIXES"), 8, JsonStrings(prefixes));
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kProgramLinkWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void WebView::OnProgramLinkMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* self = static_cast<WebView*>(data);
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!message || !jsc_value_is_object(message) || !self->m_programLink)
        return;
    const std::string link = StringProperty(message, "link");
    const std::string document = StringProperty(message, "document");
    if (link.empty())
        return;
    ProgramLink handler = self->m_programLink; // the handler may replace itself
    handler(link, document);
}

WebView::~WebView() {
    DisarmLoadTimeout();
    auto& live = LiveViews();
    live.erase(std::remove(live.begin(), live.end(), m_view), live.end());
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(m_view), this);
    gtk_widget_destroy(GTK_WIDGET(m_view));
    g_object_unref(m_view);
}

void WebView::OnRealize(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<WebView*>(data);
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget)),
                                                     self->m_hardwareAcceleration
                                                         ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                         : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void WebView::LoadUri(const std::string& uri) {
    m_requestedUri = uri;
    m_startedAgain = {};
    m_startingAgain = false;
    webkit_web_view_load_uri(m_view, uri.c_str());
}

std::string WebView::Uri() const {
    return Text(webkit_web_view_get_uri(m_view));
}

std::string WebView::Title() const {
    return Text(webkit_web_view_get_title(m_view));
}

void WebView::SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    GdkRGBA rgba{red / 255.0, green / 255.0, blue / 255.0, 1.0};
    webkit_web_view_set_background_color(m_view, &rgba);
}

bool WebView::FocusDocumentBody() {
    if (!m_documentReady)
        return false;
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
    webkit_web_view_evaluate_javascript(m_view, kFocusBodyScript, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    return true;
}

ScriptOutcome WebView::RunScript(const std::string& code) {
    return CallWrapped(kRunScriptBody, "code", code);
}

void WebView::RunScriptLater(const std::string& code, std::function<void(ScriptOutcome)> done) {
    if (!g_utf8_validate(code.data(), static_cast<gssize>(code.size()), nullptr)) {
        if (done)
            done(ScriptOutcome{});
        return;
    }
    GVariant* args = OneStringArgument("code", code);
    auto* call = new LaterCall{std::move(done), g_cancellable_new(), 0};
    call->timer = g_timeout_add(static_cast<guint>(m_scriptTimeout.count()), LaterCallTimedOut, call);
    // The call keeps the web view alive until it has answered.
    webkit_web_view_call_async_javascript_function(m_view, kRunScriptBody, -1, args, nullptr, nullptr,
                                                   call->cancellable, LaterCallFinished, call);
    g_variant_unref(args);
}

ScriptOutcome WebView::CallFunction(const std::string& name) {
    return CallWrapped(kCallFunctionBody, "name", name);
}

ScriptOutcome WebView::CallWrapped(const char* body, const char* argName, const std::string& argValue) {
    if (!g_utf8_validate(argValue.data(), static_cast<gssize>(argValue.size()), nullptr))
        return ScriptOutcome{};

    auto pending = std::make_shared<PendingCall>();
    GVariant* args = OneStringArgument(argName, argValue);
    GCancellable* cancellable = g_cancellable_new();
    // A nested event may destroy this object while it waits: from here on
    // only locals are used, and the view is kept alive by its own reference.
    WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(m_view));
    const std::chrono::milliseconds timeout = m_scriptTimeout;
    webkit_web_view_call_async_javascript_function(view, body, -1, args, nullptr, nullptr, cancellable,
                                                   CallFinished, new std::shared_ptr<PendingCall>(pending));
    g_variant_unref(args);
    {
        // Nothing queued for the UI thread runs inside this call; it waits
        // until the call has returned.
        ScopedDispatchHold hold;
        GMainContext* context = g_main_context_default();
        auto deadline = std::chrono::steady_clock::now() + timeout;
        GSource* wake = g_timeout_source_new(static_cast<guint>(timeout.count()));
        g_source_set_callback(wake, WakeUp, nullptr, nullptr);
        g_source_attach(wake, context);
        while (!pending->done && std::chrono::steady_clock::now() < deadline)
            g_main_context_iteration(context, TRUE);
        g_source_destroy(wake);
        g_source_unref(wake);
    }
    if (!pending->done)
        g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    g_object_unref(view);
    return pending->done ? pending->outcome : ScriptOutcome{};
}

bool WebView::FireBeforeNavigate(const std::string& uri) {
    if (!m_beforeNavigate)
        return false;
    BeforeNavigate handler = m_beforeNavigate; // the handler may replace itself
    return handler(uri);
}

gboolean WebView::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<WebView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Show what can be shown; never download anything.
        if (!webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = Text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    bool cancel = self->FireBeforeNavigate(uri);
    if (cancel || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A load under way whose redirect is refused ends without a document.
        if (cancel && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            webkit_navigation_action_is_redirect(action))
            self->m_refusedRedirect = uri;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The load that starts next is this navigation's (frames of the page
    // that goes on showing may ask in between, rarely).
    self->m_allowedUri = std::move(uri);
    const char* method = webkit_uri_request_get_http_method(webkit_navigation_action_get_request(action));
    self->m_allowedIsGet = !method || std::string_view(method) == "GET";
    webkit_policy_decision_use(decision);
    return TRUE;
}

GtkWidget* WebView::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    // Script-opened windows come here without a policy question first.
    auto* self = static_cast<WebView*>(data);
    self->FireBeforeNavigate(Text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))));
    return nullptr;
}

void WebView::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebView*>(data);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        // Only navigations that passed the policy question start; a failed
        // one is followed by its error page, which starts again.
        self->m_committed = false;
        self->m_reported = false;
        self->m_documentReady = false;
        self->m_refusedRedirect.clear();
        self->m_cutByTimeout = false;
        // What the view names now may still be the page it leaves: the
        // navigation's own request says where this load goes.
        self->ArmLoadTimeout(self->m_allowedUri);
        break;
    case WEBKIT_LOAD_REDIRECTED:
        break;
    case WEBKIT_LOAD_COMMITTED:
        self->DisarmLoadTimeout();
        self->m_startedAgain = {};
        self->m_allowedUri.clear(); // an error page that follows was asked for by nobody
        self->m_committed = true;
        // Each document that commits is reported complete once: the engine
        // may send the start of a load only after its commit and end (a page
        // loaded again while its first load still ran), and that document
        // is still to be reported.
        self->m_reported = false;
        self->m_documentUri = Text(webkit_web_view_get_uri(view));
        if (self->m_navigateComplete) {
            UriEvent handler = self->m_navigateComplete;
            handler(self->m_documentUri);
        }
        break;
    case WEBKIT_LOAD_FINISHED:
        if (!self->m_startAgainUri.empty()) {
            // The load the engine cancelled by itself has ended: start it again.
            const std::string uri = std::exchange(self->m_startAgainUri, {});
            self->DisarmLoadTimeout();
            self->m_startingAgain = true;
            webkit_web_view_load_uri(view, uri.c_str());
            break;
        }
        // The end of a load the engine cancelled again leaves its timeout
        // running.
        if (!std::exchange(self->m_timeoutOutlivesLoad, false))
            self->DisarmLoadTimeout();
        if (!self->m_committed || self->m_reported)
            break;
        self->m_reported = true;
        self->m_documentReady = true;
        self->m_crashesInRow = 0;
        {
            // A document whose load ends because the next navigation was
            // allowed (stopped, or cut short by it) is that document still,
            // while the view already names the address it goes to.
            const std::string uri =
                self->m_allowedUri.empty() ? Text(webkit_web_view_get_uri(view)) : self->m_documentUri;
            if (self->m_documentComplete) {
                UriEvent handler = self->m_documentComplete;
                handler(uri);
            }
            ReportDocumentComplete(uri); // only for the start-up benchmark
        }
        break;
    }
}

bool WebView::IsNetworkAddress(const std::string& uri) {
    const char* scheme = g_uri_peek_scheme(uri.c_str()); // lower case; null when there is none
    return scheme && (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
}

void WebView::ArmLoadTimeout(std::string requested) {
    const bool again = std::exchange(m_startingAgain, false) && requested == m_startedAgain.uri;
    DisarmLoadTimeout();
    if (!IsNetworkAddress(requested))
        return;
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point deadline = now + m_loadTimeout;
    if (again) {
        // The engine's cancels (a handshake it gave up, some ten seconds
        // in) give a load started again no time of its own.
        if (!m_startedAgain.deadline)
            return;
        deadline = *m_startedAgain.deadline;
    } else if (m_loadTimeout.count() <= 0) {
        return;
    }
    const auto left =
        std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - now), std::chrono::milliseconds{0});
    m_timedUri = std::move(requested);
    m_loadDeadline = deadline;
    m_loadTimer = g_timeout_add(static_cast<guint>(left.count()), OnLoadTimeout, this);
}

void WebView::DisarmLoadTimeout() {
    m_timeoutOutlivesLoad = false;
    if (m_loadTimer != 0)
        g_source_remove(m_loadTimer);
    m_loadTimer = 0;
    m_timedUri.clear();
}

gboolean WebView::OnLoadTimeout(gpointer data) {
    auto* self = static_cast<WebView*>(data);
    self->m_loadTimer = 0;
    self->m_timeoutOutlivesLoad = false;
    const std::string uri = std::move(self->m_timedUri);
    self->m_timedUri.clear();
    self->m_allowedUri.clear();
    self->m_cutByTimeout = true;
    // Stopping reports a cancelled load, which is no failure of its own.
    webkit_web_view_stop_loading(self->m_view);
    (void)self->FireLoadFailed(uri, LoadFailure::TimedOut); // nothing of the engine's to hold back
    return G_SOURCE_REMOVE;
}

LoadFailure WebView::LoadFailureOf(const GError& error) {
    if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return LoadFailure::TimedOut;
    // Only a certificate that was not trusted is the certificate's fault; a
    // handshake broken off (reset, closed, not TLS at all) is a host that
    // could not be reached.
    if (g_error_matches(&error, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE))
        return LoadFailure::Certificate;
    if (error.domain == G_TLS_ERROR || error.domain == WEBKIT_NETWORK_ERROR || error.domain == G_IO_ERROR ||
        error.domain == G_RESOLVER_ERROR)
        return LoadFailure::Unreachable;
    // A port no browser may use (port 0 among them), as a redirect may name.
    if (g_error_matches(&error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT))
        return LoadFailure::Unreachable;
    return LoadFailure::Other;
}

bool WebView::FireLoadFailed(const std::string& uri, LoadFailure why) {
    if (!m_loadFailed)
        return false;
    LoadFailed handler = m_loadFailed; // the handler may replace itself
    return handler(uri, why);
}

gboolean WebView::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<WebView*>(data);
    std::string refused = std::move(self->m_refusedRedirect);
    self->m_refusedRedirect.clear();
    // A load cut by the timeout has been reported; what its host answered
    // meanwhile (a refusal already on its way) is not reported again.
    if (self->m_cutByTimeout)
        return TRUE;
    const bool interrupted = g_error_matches(error, WEBKIT_POLICY_ERROR,
                                             WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    // A redirect that beforeNavigate refused ends the load with nothing to
    // show: it failed.
    if (interrupted && !refused.empty()) {
        self->DisarmLoadTimeout();
        self->m_allowedUri.clear();
        return self->FireLoadFailed(Text(uri), LoadFailure::Other) ? TRUE : FALSE;
    }
    // The engine at times cancels a load of the network by itself, with no
    // navigation after it, and nothing of the load follows: seen for a few
    // loads in a hundred to a host whose certificate is not trusted, in
    // views that share a web process, where the certificate's own failure
    // was due; and to a host that takes the connection and never answers,
    // where the engine gives the TLS handshake up some ten seconds in. That
    // is no answer of the host: the load is started again when the cancelled
    // one has ended, a few times at most, within the time its first ask was
    // given, and what it meets is reported. Cancelled every time, it is left
    // to its timeout, which runs on through the end of the last cancelled
    // load, so a host that never answers is still cut and reported as timed
    // out, when its first ask's time is up. Only a GET is started again: a
    // form's answer is not sent twice.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && IsNetworkAddress(Text(uri)) &&
        Text(uri) == self->m_allowedUri) {
        constexpr int kMostStartsAgain = 3;
        if (self->m_startedAgain.uri != self->m_allowedUri) {
            self->m_startedAgain = {self->m_allowedUri, 0, std::nullopt};
            if (self->m_loadTimer != 0)
                self->m_startedAgain.deadline = self->m_loadDeadline;
        }
        if (self->m_allowedIsGet && self->m_startedAgain.times < kMostStartsAgain) {
            ++self->m_startedAgain.times;
            self->m_startAgainUri = self->m_allowedUri;
        } else {
            self->m_timeoutOutlivesLoad = self->m_loadTimer != 0;
        }
        return TRUE;
    }
    // A navigation that another replaced, that was stopped, or whose answer
    // the response policy turned away has not failed; the replacing
    // navigation's start sets its own timeout. Nothing of the engine's is
    // shown for it.
    if (!error || interrupted ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return TRUE;
    self->DisarmLoadTimeout();
    self->m_allowedUri.clear(); // the engine's error page that may follow was asked for by nobody
    return self->FireLoadFailed(Text(uri), LoadFailureOf(*error)) ? TRUE : FALSE;
}

gboolean WebView::OnLoadFailedWithTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                            GTlsCertificateFlags, gpointer data) {
    auto* self = static_cast<WebView*>(data);
    self->DisarmLoadTimeout();
    self->m_allowedUri.clear();
    if (self->m_cutByTimeout)
        return TRUE;
    return self->FireLoadFailed(Text(uri), LoadFailure::Certificate) ? TRUE : FALSE;
}

gboolean WebView::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                gpointer data) {
    auto* self = static_cast<WebView*>(data);
    if (IsWebContextMenuFilterOn())
        FilterWebContextMenu(menu, hit ? webkit_hit_test_result_get_context(hit) : 0);
    if (self->m_contextMenu) {
        ContextMenuHandler handler = self->m_contextMenu;
        handler(menu);
    }
    // A menu that the filters emptied is not shown at all.
    return webkit_context_menu_get_n_items(menu) == 0;
}

void WebView::OnTitle(GObject* object, GParamSpec*, gpointer data) {
    auto* self = static_cast<WebView*>(data);
    if (self->m_titleChanged) {
        TitleEvent handler = self->m_titleChanged;
        handler(Text(webkit_web_view_get_title(WEBKIT_WEB_VIEW(object))));
    }
}

void WebView::OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                     gpointer data) {
    auto* self = static_cast<WebView*>(data);
    self->m_documentReady = false;
    // Our own request to end it is no crash; a page that keeps crashing is
    // left alone after a few tries.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->m_crashesInRow >= kMaxCrashReloads)
        return;
    ++self->m_crashesInRow;
    ++self->m_crashReloads;
    // Before its first document a view has nothing to reload: it loads
    // what it was loading.
    if (self->m_documentUri.empty() && !self->m_requestedUri.empty())
        webkit_web_view_load_uri(view, self->m_requestedUri.c_str());
    else
        webkit_web_view_reload(view);
}

} // namespace platform
