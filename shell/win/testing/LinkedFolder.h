#pragma once

#include <filesystem>
#include <string>

namespace shelltest {

// What a user did before a run of the real program, done by the program's
// own code on the user's folders below `root` (data in <root>/data): picked
// `pictures` in the folder site's picker (the account file is written as the
// program writes it), and in the slideshow settings asked for `interval`
// seconds per slide and for the display to stay awake or not. The account's
// unique name; empty, with the failure added to the test's, when it could
// not be done.
std::string LinkFolderAsTheUserWould(const std::filesystem::path& root, const std::filesystem::path& pictures,
                                     int interval, bool keepDisplayAwake);

} // namespace shelltest
