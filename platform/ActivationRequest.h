#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a later start of the program hands to the running one when it asks
// it to come to the front: its command line and its startup-notification id.
struct ActivationRequest {
    std::vector<std::string> arguments; // after the program's name, as given
    std::string startupId;              // empty without startup notification

    bool operator==(const ActivationRequest&) const = default;
};

// The longest activation line, its line feed included.
inline constexpr std::size_t kMaxActivationLine = 8192;

// The request as one line: "activate", then a space and the startup id, then
// a space before each argument, every field percent-encoded so that it holds
// only printable ASCII other than space; the line feed ends it. Arguments
// that would make the line longer than `limit` are left off (those after
// them too), and so is a startup id too long for it.
std::string EncodeActivationRequest(const ActivationRequest& request, std::size_t limit = kMaxActivationLine);

// Reads one line as EncodeActivationRequest writes it, without its line
// feed. "activate" alone is a request without id and arguments. False for
// anything else: another word, a character outside printable ASCII, a bad
// or incomplete percent escape, an encoded zero byte.
bool DecodeActivationRequest(std::string_view line, ActivationRequest& request);

} // namespace platform
