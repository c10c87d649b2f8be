#pragma once

#include <cstdlib>
#include <filesystem>

// The templates folder the tests check: that of $GLIMMERBOX_RESOURCES when
// set (ctest sets it to the source tree's), else the source tree's.
inline std::filesystem::path ShippedTemplatesFolder() {
    const char* resources = std::getenv("GLIMMERBOX_RESOURCES");
    std::filesystem::path root = resources && *resources
                                     ? std::filesystem::path(resources)
                                     : std::filesystem::path(GLIMMERBOX_SOURCE_DIR) / "resources";
    return root / "templates";
}
