#include "platform/WindowActivation.h"

#include <gdk/gdkx.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

bool IsUsableStartupId(const std::string& id) {
    if (id.empty() || !g_utf8_validate(id.data(), static_cast<gssize>(id.size()), nullptr))
        return false;
    for (unsigned char c : id)
        if (c < ' ' || c == 0x7F)
            return false;
    return true;
}

} // namespace

std::string StartupNotificationId() {
    // GTK takes the id out of the environment when it opens the display.
    const gchar* id = g_getenv("DESKTOP_STARTUP_ID");
    GdkDisplay* display = gdk_display_get_default();
    if ((!id || !*id) && display && GDK_IS_X11_DISPLAY(display))
        id = gdk_x11_display_get_startup_notification_id(display);
    return id ? std::string(id) : std::string();
}

std::optional<std::uint32_t> StartupNotificationTime(const std::string& startupId) {
    const std::string::size_type at = startupId.rfind("_TIME");
    if (at == std::string::npos)
        return std::nullopt;
    const std::string digits = startupId.substr(at + 5);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

void PresentForStartup(GtkWindow* window, const std::string& startupId) {
    guint32 time = GDK_CURRENT_TIME; // GTK asks the X server for its time
    if (IsUsableStartupId(startupId)) {
        // Ends the launch feedback of that start once the window is mapped.
        gtk_window_set_startup_id(window, startupId.c_str());
        time = StartupNotificationTime(startupId).value_or(GDK_CURRENT_TIME);
    }
    gtk_window_present_with_time(window, time);
}

} // namespace platform
