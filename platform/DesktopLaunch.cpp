/*
 * Asks GIO to open a URI with its default handler, and logs and frees the error if that fails.
 */
#include "platform/DesktopLaunch.h"

#include <gio/gio.h>

namespace platform {

bool LaunchDefaultForUri(const std::string& uri) {
    GError* error = nullptr;
    gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error) {
        g_message("glimmerbox: no default handler could open a target: %s", error->message);
        g_error_free(error);
    }
    return launched;
}

} // namespace platform
