#pragma once

#include <string>

namespace platform {

// Hands a URI (http, https or file) to the desktop's default handler for it,
// as GIO finds it; no shell is involved. False when no handler could be
// started.
bool LaunchDefaultForUri(const std::string& uri);

} // namespace platform
