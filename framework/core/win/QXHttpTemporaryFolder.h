#pragma once

#include <filesystem>

// The folder under which HTTP clients keep their response bodies: the user's
// temporary folder, created when missing. False when it cannot be had.
bool GetHttpTemporaryFolder(std::filesystem::path& folder);
