#include "app/slideshow/win/LQXMFCSleepPreventer.h"

#include "app/slideshow/QXSleepPreventerMaker.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <X11/extensions/scrnsaver.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr guint32 kPortalIdleFlag = 8;
constexpr const char* kApplication = "Glimmerbox";
constexpr const char* kReason = "Slideshow";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";

} // namespace

struct LQXMFCSleepPreventer::Request {
    explicit Request(bool x) : allowX(x) {}
    ~Request() {
        if (bus)
            g_object_unref(bus);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    GDBusConnection* bus = nullptr;
    const bool allowX;
    Means means = Means::Nothing;
    bool asking = false;
    // The owner has gone: whatever an answer still grants is handed back.
    bool released = false;
    std::uint32_t cookie = 0;
    std::string portalRequest;
    Display* xDisplay = nullptr;
};

namespace {

using Request = LQXMFCSleepPreventer::Request;
using Means = LQXMFCSleepPreventer::Means;

// An answer's hold on the request: made for one call, taken back by its
// answer.
gpointer Hold(const std::shared_ptr<Request>& request) {
    return new std::shared_ptr<Request>(request);
}
std::shared_ptr<Request> Take(gpointer held) {
    auto* holder = static_cast<std::shared_ptr<Request>*>(held);
    std::shared_ptr<Request> request = std::move(*holder);
    delete holder;
    return request;
}

// The reply of a call that `result` finished, or null (the error dropped:
// no such service, or it refused, and the next means is tried).
GVariant* Finish(GObject* bus, GAsyncResult* result) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (error)
        g_error_free(error);
    return reply;
}

void Call(const std::shared_ptr<Request>& request, const char* name, const char* path, const char* interface,
          const char* method, GVariant* arguments, const GVariantType* replyType,
          GAsyncReadyCallback answered) {
    // The bus's own timeout: an answer that comes late still comes to us,
    // so that what it grants is handed back.
    g_dbus_connection_call(request->bus, name, path, interface, method, arguments, replyType,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, answered, Hold(request));
}

// The answer to a hand-back: nothing to do but let the request go.
void OnHandedBack(GObject* bus, GAsyncResult* result, gpointer held) {
    if (GVariant* reply = Finish(bus, result))
        g_variant_unref(reply);
    (void)Take(held);
}

// Hands back what the request holds, once its owner has gone.
void HandBack(const std::shared_ptr<Request>& request) {
    switch (request->means) {
    case Means::ScreenSaver:
        Call(request, kScreenSaver, kScreenSaverPath, kScreenSaver, "UnInhibit",
             g_variant_new("(u)", request->cookie), nullptr, OnHandedBack);
        break;
    case Means::Portal:
        Call(request, kPortal, request->portalRequest.c_str(), "org.freedesktop.portal.Request", "Close",
             nullptr, nullptr, OnHandedBack);
        break;
    case Means::XScreenSaver:
        XScreenSaverSuspend(request->xDisplay, False);
        XFlush(request->xDisplay);
        break;
    case Means::Nothing:
        break;
    }
    request->means = Means::Nothing;
}

// Took effect: kept until the owner goes, or handed back now when it has.
void Granted(const std::shared_ptr<Request>& request, Means means) {
    request->asking = false;
    request->means = means;
    if (request->released)
        HandBack(request);
}

void SuspendXScreenSaver(const std::shared_ptr<Request>& request) {
    request->asking = false;
    if (!request->allowX || request->released)
        return;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return;
    Display* x = gdk_x11_display_get_xdisplay(display);
    int event = 0;
    int error = 0;
    if (!x || !XScreenSaverQueryExtension(x, &event, &error))
        return;
    XScreenSaverSuspend(x, True);
    XFlush(x);
    request->xDisplay = x;
    Granted(request, Means::XScreenSaver);
}

void OnPortalInhibit(GObject* bus, GAsyncResult* result, gpointer held) {
    std::shared_ptr<Request> request = Take(held);
    GVariant* reply = Finish(bus, result);
    if (reply) {
        const char* handle = nullptr;
        g_variant_get(reply, "(&o)", &handle);
        request->portalRequest = handle ? handle : "";
        g_variant_unref(reply);
    }
    if (!request->portalRequest.empty())
        Granted(request, Means::Portal);
    else
        SuspendXScreenSaver(request);
}

void InhibitThroughPortal(const std::shared_ptr<Request>& request) {
    if (request->released) {
        request->asking = false;
        return;
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(kReason));
    Call(request, kPortal, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit", "Inhibit",
         g_variant_new("(sua{sv})", "", kPortalIdleFlag, &options), G_VARIANT_TYPE("(o)"), OnPortalInhibit);
}

void OnScreenSaverInhibit(GObject* bus, GAsyncResult* result, gpointer held) {
    std::shared_ptr<Request> request = Take(held);
    if (GVariant* reply = Finish(bus, result)) {
        g_variant_get(reply, "(u)", &request->cookie);
        g_variant_unref(reply);
        Granted(request, Means::ScreenSaver);
    } else {
        InhibitThroughPortal(request);
    }
}

void InhibitScreenSaver(const std::shared_ptr<Request>& request) {
    if (request->released) {
        request->asking = false;
        return;
    }
    Call(request, kScreenSaver, kScreenSaverPath, kScreenSaver, "Inhibit",
         g_variant_new("(ss)", kApplication, kReason), G_VARIANT_TYPE("(u)"), OnScreenSaverInhibit);
}

void OnSessionBus(GObject*, GAsyncResult* result, gpointer held) {
    std::shared_ptr<Request> request = Take(held);
    GError* error = nullptr;
    request->bus = g_bus_get_finish(result, &error);
    if (error)
        g_error_free(error); // the bus went away: only the X extension is left
    if (request->bus)
        InhibitScreenSaver(request);
    else
        SuspendXScreenSaver(request);
}

} // namespace

bool HasRunningSessionBus() {
    // An address that says to start a bus is not one that runs.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return std::strstr(address, "autolaunch:") == nullptr;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat socket;
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &socket) == 0 &&
           S_ISSOCK(socket.st_mode);
}

LQXMFCSleepPreventer::LQXMFCSleepPreventer(GDBusConnection* bus, bool allowX)
    : m_request(std::make_shared<Request>(allowX)) {
    m_request->asking = true;
    if (bus) {
        m_request->bus = G_DBUS_CONNECTION(g_object_ref(bus));
        InhibitScreenSaver(m_request);
    } else if (HasRunningSessionBus()) {
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, OnSessionBus, Hold(m_request));
    } else {
        SuspendXScreenSaver(m_request);
    }
}

LQXMFCSleepPreventer::~LQXMFCSleepPreventer() {
    // An answer still to come hands back what it grants when it comes; the
    // services also drop what a closed connection held.
    m_request->released = true;
    HandBack(m_request);
}

LQXMFCSleepPreventer::Means LQXMFCSleepPreventer::GetMeans() const {
    return m_request->means;
}

bool LQXMFCSleepPreventer::IsAsking() const {
    return m_request->asking;
}

void InstallSleepPreventer() {
    SetSleepPreventerMaker(
        []() -> std::shared_ptr<IQXObject> { return std::make_shared<LQXMFCSleepPreventer>(); });
}
