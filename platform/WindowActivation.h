#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The startup-notification id this process was launched with (its
// launcher's feedback, and the time of the click that launched it); empty
// when it has none. Read from the environment before GTK is set up, from
// the display after.
std::string StartupNotificationId();

// The time stamp a startup-notification id carries ("..._TIME<number>"),
// when it has one that fits 32 bits.
std::optional<std::uint32_t> StartupNotificationTime(const std::string& startupId);

// Brings `window` to the front for a later start that was launched with
// `startupId`: shown, de-iconified, raised and given the keyboard, and that
// start's launch feedback ends. The time of its launch, else the X server's
// present time, lets the window manager allow it. An id that is not
// printable UTF-8 text is not used.
void PresentForStartup(GtkWindow* window, const std::string& startupId);

} // namespace platform
