/*
 * Turns a request into one line of text and back. Fields are escaped one by one, so a space in the
 * line is a separator and the decoder can split at spaces before it undoes the escapes. Both
 * directions go by position: the first field is the startup id, the rest are arguments, and an
 * empty id still takes its place.
 */
#include "platform/ActivationRequest.h"

namespace platform {

namespace {

constexpr std::string_view kWord = "activate";
constexpr char kHex[] = "0123456789ABCDEF";

bool IsPlain(unsigned char c) {
    return c > ' ' && c < 0x7F && c != '%';
}

std::string Encode(std::string_view text) {
    std::string out;
    // Taken as unsigned, since a negative char shifted right by four would index before kHex.
    for (unsigned char c : text) {
        if (IsPlain(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Decode(std::string_view field, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c == '%') {
            // Both digits must lie inside the field: "%4" has size 2, so 0 + 2 >= 2 refuses it,
            // while "%41" passes.
            if (i + 2 >= field.size())
                return false;
            const int high = HexValue(field[i + 1]), low = HexValue(field[i + 2]);
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return false;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (IsPlain(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::string EncodeActivationRequest(const ActivationRequest& request, std::size_t limit) {
    std::string line(kWord);
    // The line feed must fit as well.
    // Each field is appended to its space: a string put after a literal
    // with operator+ moves it along, which GCC 12 warns of.
    std::string id(" ");
    id += Encode(request.startupId);
    // An id that does not fit leaves its space behind, or the first argument would be read as the
    // id. The id "id" needs a limit of 8 + 3 + 1 = 12.
    line += line.size() + id.size() + 1 <= limit ? id : std::string(" ");
    for (const std::string& argument : request.arguments) {
        std::string field(" ");
        field += Encode(argument);
        if (line.size() + field.size() + 1 > limit)
            break;
        line += field;
    }
    return line + "\n";
}

bool DecodeActivationRequest(std::string_view line, ActivationRequest& request) {
    if (!line.starts_with(kWord))
        return false;
    std::string_view rest = line.substr(kWord.size());
    // Filled apart from `request`, which stays as it was when a later field turns out bad.
    ActivationRequest decoded;
    if (!rest.empty()) {
        if (rest[0] != ' ')
            return false;
        rest.remove_prefix(1);
        bool first = true;
        for (;;) {
            const std::size_t space = rest.find(' ');
            std::string field;
            if (!Decode(rest.substr(0, space), field))
                return false;
            if (first)
                decoded.startupId = std::move(field);
            else
                decoded.arguments.push_back(std::move(field));
            first = false;
            // Tested after decoding, so a trailing space gives one more, empty field: "activate id
            // " carries one empty argument.
            if (space == std::string_view::npos)
                break;
            rest.remove_prefix(space + 1);
        }
    }
    request = std::move(decoded);
    return true;
}

} // namespace platform
