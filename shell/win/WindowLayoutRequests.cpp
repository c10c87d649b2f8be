#include "shell/win/WindowLayoutRequests.h"

#include "platform/MainFrameWindow.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

std::string Describe(const char* name, const ScreenRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %d %d %d %d", name, r.x, r.y, r.width, r.height);
    return text;
}

// Where `widget` lies on the screen; all 0 when it is not shown.
ScreenRect OnScreen(GtkWidget* widget) {
    ScreenRect rect;
    if (!widget || !gtk_widget_get_mapped(widget))
        return rect;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = gtk_widget_get_window(top);
    int x = 0, y = 0;
    if (!window || !gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y))
        return rect;
    int originX = 0, originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    rect.x = originX + x;
    rect.y = originY + y;
    rect.width = gtk_widget_get_allocated_width(widget);
    rect.height = gtk_widget_get_allocated_height(widget);
    return rect;
}

// The web view of a page's widget (the page itself or inside its box).
WebKitWebView* FindWebView(GtkWidget* widget) {
    if (!widget)
        return nullptr;
    if (WEBKIT_IS_WEB_VIEW(widget))
        return WEBKIT_WEB_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    WebKitWebView* found = nullptr;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* result = static_cast<WebKitWebView**>(data);
            if (!*result)
                *result = FindWebView(child);
        },
        &found);
    return found;
}

// Runs `body` as the body of a function in the page (a promise it returns
// is waited for): its value as text; empty when the page gave none in time.
std::string Evaluate(WebKitWebView* view, const char* body) {
    struct Pending {
        bool done = false;
        std::string text;
    };
    auto* pending = new Pending();
    g_object_ref(view);
    webkit_web_view_call_async_javascript_function(
        view, body, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* state = static_cast<Pending*>(data);
            if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, nullptr)) {
                if (jsc_value_is_string(value)) {
                    char* text = jsc_value_to_string(value);
                    state->text = text ? text : "";
                    g_free(text);
                }
                g_object_unref(value);
            }
            state->done = true;
        },
        pending);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pending->done && std::chrono::steady_clock::now() < limit)
        g_main_context_iteration(nullptr, TRUE);
    g_object_unref(view);
    std::string text = pending->text;
    if (pending->done)
        delete pending;
    // else the callback still comes and must find its state: it is left
    return text;
}

constexpr const char* kInnerSize = "return String(window.innerWidth) + ' ' + String(window.innerHeight);";
constexpr const char* kMarkOn =
    "var m = document.getElementById('glimmerbox-layout-mark');"
    "if (!m) { m = document.createElement('div'); m.id = 'glimmerbox-layout-mark';"
    "document.documentElement.appendChild(m); m.dataset.overflow = document.documentElement.style.overflow;"
    "document.documentElement.style.overflow = 'hidden'; }"
    "var s = m.style; s.position = 'fixed'; s.left = '0'; s.top = '0'; s.width = '100vw';"
    "s.height = '100vh'; s.margin = '0'; s.padding = '0'; s.border = '0'; s.background = '#ff00ff';"
    "s.zIndex = '2147483647'; s.pointerEvents = 'none'; return 'ok';";
constexpr const char* kMarkOff =
    "var m = document.getElementById('glimmerbox-layout-mark');"
    "if (m) { document.documentElement.style.overflow = m.dataset.overflow || ''; m.remove(); } return 'ok';";

// Waits until the page has painted what the script changed.
void LetThePagePaint(WebKitWebView* view) {
    (void)Evaluate(view, "return new Promise(function (done) { requestAnimationFrame(function () {"
                         "requestAnimationFrame(function () { done('ok'); }); }); });");
}

// The paints of one page being timed. The page's own draw handler ends the
// signal's emission, so the paints are seen by an emission hook.
struct PaintTiming {
    GtkWidget* page = nullptr;
    gulong hook = 0;
    std::vector<std::chrono::steady_clock::time_point> paints;
};

PaintTiming& Timing() {
    static PaintTiming timing;
    return timing;
}

gboolean OnAnyDraw(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    PaintTiming& timing = Timing();
    if (count > 0 && timing.page && g_value_get_object(&values[0]) == timing.page)
        timing.paints.push_back(std::chrono::steady_clock::now());
    return TRUE; // stay
}

void StopTiming() {
    PaintTiming& timing = Timing();
    if (timing.hook)
        g_signal_remove_emission_hook(g_signal_lookup("draw", GTK_TYPE_WIDGET), timing.hook);
    if (timing.page)
        g_object_unref(timing.page);
    timing.page = nullptr;
    timing.hook = 0;
}

std::string AnswerFrames(GtkWidget* page, bool start) {
    PaintTiming& timing = Timing();
    if (start) {
        StopTiming();
        timing.paints.clear();
        if (!page)
            return "frames 0";
        timing.page = GTK_WIDGET(g_object_ref(page));
        timing.hook = g_signal_add_emission_hook(g_signal_lookup("draw", GTK_TYPE_WIDGET), 0, OnAnyDraw,
                                                 nullptr, nullptr);
        return "frames 1";
    }
    StopTiming();
    std::vector<double> intervals;
    for (std::size_t i = 1; i < timing.paints.size(); ++i) {
        const double ms =
            std::chrono::duration<double, std::milli>(timing.paints[i] - timing.paints[i - 1]).count();
        if (ms < 1000.0)
            intervals.push_back(ms);
    }
    std::sort(intervals.begin(), intervals.end());
    const auto at = [&](double p) {
        return intervals.empty()
                   ? 0.0
                   : intervals[std::min(intervals.size() - 1,
                                        static_cast<std::size_t>(p * double(intervals.size() - 1) + 0.5))];
    };
    const double within = static_cast<double>(
        std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms <= 25.0; }));
    char text[128];
    std::snprintf(text, sizeof text, "frames %zu %.2f %.2f %.4f", intervals.size(), at(0.5), at(0.99),
                  intervals.empty() ? 0.0 : within / double(intervals.size()));
    return text;
}

// Where the element `id` of the page in `web` lies in its page; false when
// the page has no such element or does not show it.
bool ElementInPage(WebKitWebView* web, const std::string& id, ScreenRect& box) {
    const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
    if (!web || !plain)
        return false;
    const std::string script =
        "var e = document.getElementById('" + id +
        "'); if (!e) return '0 0 0 0'; var s = getComputedStyle(e); var r = e.getBoundingClientRect();"
        "if (s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) === 0 ||"
        " r.width === 0 || r.height === 0) return '0 0 0 0';"
        "return [r.left, r.top, r.width, r.height].map(Math.round).join(' ');";
    return std::sscanf(Evaluate(web, script.c_str()).c_str(), "%d %d %d %d", &box.x, &box.y, &box.width,
                       &box.height) == 4 &&
           box.width > 0 && box.height > 0;
}

// Where the element `id` of the page in `web` lies on the screen: "box X Y
// W H", all 0 when the page has no such element or does not show it.
std::string AnswerElementBox(WebKitWebView* web, const std::string& id) {
    ScreenRect box;
    if (!ElementInPage(web, id, box))
        return Describe("box", ScreenRect{});
    // Asked of the display server only for an element that is shown.
    const ScreenRect page = OnScreen(GTK_WIDGET(web));
    box.x += page.x;
    box.y += page.y;
    return Describe("box", box);
}

} // namespace

std::string AnswerWindowLayoutRequest(platform::MainFrameWindow& frame, const std::string& request) {
    GtkWidget* page = frame.ActivePage();
    WebKitWebView* web = FindWebView(page);
    if (request == "layout") {
        std::string inner = "0 0";
        if (web) {
            const std::string size = Evaluate(web, kInnerSize);
            if (!size.empty())
                inner = size;
        }
        return "layout " + Describe("window", OnScreen(GTK_WIDGET(frame.Native()))) + " " +
               Describe("content", OnScreen(frame.ContentArea())) + " " + Describe("view", OnScreen(page)) +
               " inner " + inner + " maximised " + (frame.IsMaximised() ? "1" : "0");
    }
    if (request == "mark on" || request == "mark off") {
        if (!web)
            return "mark 0";
        (void)Evaluate(web, request == "mark on" ? kMarkOn : kMarkOff);
        LetThePagePaint(web);
        return "mark 1";
    }
    if (request.rfind("box ", 0) == 0)
        return AnswerElementBox(web, request.substr(4));
    if (request.rfind("shows ", 0) == 0) {
        ScreenRect box;
        return ElementInPage(web, request.substr(6), box) ? "shows 1" : "shows 0";
    }
    if (request == "frames start" || request == "frames stop")
        return AnswerFrames(page, request == "frames start");
    return {};
}
