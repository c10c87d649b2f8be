#pragma once

#include <cstdint>

// The user's slideshow settings, read from the preference service at every
// call (a change applies at the next read), with fixed defaults when the
// service or the key is absent. Any thread.

inline constexpr std::int32_t kPhotoSlideshowMinInterval = 1;
inline constexpr std::int32_t kPhotoSlideshowMaxInterval = 3600;

// Seconds from the start of a slide's still phase to the end of its
// transition: 5 by default, held to 1 … 3600 whatever the file says.
std::int32_t GetPhotoSlideshowInterval();
// The settings page's repeat choice; true by default.
bool GetPhotoSlideshowRepeat();
// Keep the display awake while the slideshow is shown; false by default.
bool GetPhotoSlideshowNoSleep();
// Draw the caption band; false by default.
bool GetPhotoSlideshowShowCaption();
