#include "app/slideshow/win/LQXMFCSleepPreventer.h"

#include "app/slideshow/QXSleepPreventerMaker.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <X11/extensions/scrnsaver.h>

#include <memory>

namespace {

constexpr int kCallTimeoutMs = 3000;
constexpr guint32 kPortalIdleFlag = 8;
constexpr const char* kApplication = "Glimmerbox";
constexpr const char* kReason = "Slideshow";

// One method call; the reply (or null with the error dropped).
GVariant* Call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
               const char* method, GVariant* arguments, const GVariantType* replyType) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, name, path, interface, method, arguments, replyType,
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    if (error)
        g_error_free(error); // no such service, or it refused: the next means is tried
    return reply;
}

} // namespace

LQXMFCSleepPreventer::LQXMFCSleepPreventer(GDBusConnection* bus, bool allowX) {
    if (bus) {
        m_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    } else {
        GError* error = nullptr;
        m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (error)
            g_error_free(error); // no session bus: only the X extension is left
    }
    if (m_bus && InhibitScreenSaver())
        m_means = Means::ScreenSaver;
    else if (m_bus && InhibitThroughPortal())
        m_means = Means::Portal;
    else if (allowX && SuspendXScreenSaver())
        m_means = Means::XScreenSaver;
}

LQXMFCSleepPreventer::~LQXMFCSleepPreventer() {
    switch (m_means) {
    case Means::ScreenSaver:
        if (GVariant* reply =
                Call(m_bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                     "org.freedesktop.ScreenSaver", "UnInhibit", g_variant_new("(u)", m_cookie), nullptr))
            g_variant_unref(reply);
        break;
    case Means::Portal:
        if (GVariant* reply = Call(m_bus, "org.freedesktop.portal.Desktop", m_portalRequest.c_str(),
                                   "org.freedesktop.portal.Request", "Close", nullptr, nullptr))
            g_variant_unref(reply);
        break;
    case Means::XScreenSaver:
        XScreenSaverSuspend(static_cast<Display*>(m_xDisplay), False);
        XFlush(static_cast<Display*>(m_xDisplay));
        break;
    case Means::Nothing:
        break;
    }
    // The services also drop what a closed connection held.
    if (m_bus)
        g_object_unref(m_bus);
}

bool LQXMFCSleepPreventer::InhibitScreenSaver() {
    GVariant* reply = Call(m_bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                           "org.freedesktop.ScreenSaver", "Inhibit",
                           g_variant_new("(ss)", kApplication, kReason), G_VARIANT_TYPE("(u)"));
    if (!reply)
        return false;
    g_variant_get(reply, "(u)", &m_cookie);
    g_variant_unref(reply);
    return true;
}

bool LQXMFCSleepPreventer::InhibitThroughPortal() {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(kReason));
    GVariant* reply = Call(m_bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                           "org.freedesktop.portal.Inhibit", "Inhibit",
                           g_variant_new("(sua{sv})", "", kPortalIdleFlag, &options), G_VARIANT_TYPE("(o)"));
    if (!reply)
        return false;
    const char* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    m_portalRequest = handle ? handle : "";
    g_variant_unref(reply);
    return !m_portalRequest.empty();
}

bool LQXMFCSleepPreventer::SuspendXScreenSaver() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return false;
    Display* x = gdk_x11_display_get_xdisplay(display);
    int event = 0;
    int error = 0;
    if (!x || !XScreenSaverQueryExtension(x, &event, &error))
        return false;
    XScreenSaverSuspend(x, True);
    XFlush(x);
    m_xDisplay = x;
    return true;
}

void InstallSleepPreventer() {
    SetSleepPreventerMaker(
        []() -> std::shared_ptr<IQXObject> { return std::make_shared<LQXMFCSleepPreventer>(); });
}
