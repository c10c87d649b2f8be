#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <string>

// What the benchmarks that start the real program share.

// What a new user did before: picked `pictures` in the folder site (the
// account file written by the program's own code, in `data`), and, when
// `intervalSeconds` is not 0, chose that pace on the slideshow settings page
// (else the default: a two-second Dissolve every five seconds). The
// account's name.
std::string LinkFolder(const std::filesystem::path& data, const std::filesystem::path& pictures,
                       int intervalSeconds);

// Starts `program` as a new user whose home, data, settings, cache and
// runtime folders are those of these names in `root` (made before), its
// request channel on, on the X display `display` (the benchmark's own when
// empty); its output goes to program.log in `root`. Never null.
GSubprocess* StartNewUserProgram(const std::string& program, const std::filesystem::path& root,
                                 const std::string& display);
