/*
 * Turns four strings into the text of a desktop entry. MakeDesktopEntry checks each field before
 * it writes any, and then escapes them as string values. The program path passes through two
 * layers, Exec quoting first and string escaping second, because a reader undoes them in the
 * opposite order.
 */
#include "shell/win/DesktopEntry.h"

#include <glib.h>

#include <string_view>

namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that take a backslash inside the quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

bool IsWritable(const std::string& value) {
    if (value.empty() || !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr))
        return false;
    // Unsigned, so that the bytes of non-ASCII characters, 0x80 and up, do not count as negative
    // and fall below the blank.
    for (unsigned char c : value)
        if ((c < ' ' && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return false;
    return true;
}

} // namespace

std::string EscapeDesktopEntryValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        switch (const char c = value[i]) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            // Readers drop blanks after the equals sign, so only a leading one needs the escape.
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string QuoteExecArgument(const std::string& argument) {
    // An empty argument needs the quotes too, or nothing would be left of it.
    const bool quoted = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    std::string out = quoted ? "\"" : "";
    for (const char c : argument) {
        // The escaping at the end doubles this backslash: a dollar sign is \$ here and \\$ in the
        // file, and a single backslash ends up as four.
        if (quoted && kEscapedInQuotes.find(c) != std::string_view::npos)
            out.push_back('\\');
        // A single percent sign would start a field code, within quotes or without.
        out += c == '%' ? std::string("%%") : std::string(1, c);
    }
    if (quoted)
        out.push_back('"');
    return EscapeDesktopEntryValue(out);
}

std::optional<std::string> MakeDesktopEntry(const DesktopEntryFields& fields) {
    for (const std::string* value : {&fields.name, &fields.program, &fields.icon, &fields.windowClass})
        if (!IsWritable(*value))
            return std::nullopt;
    // front() needs a non-empty string, which the loop above has made sure of.
    if (fields.program.front() != '/')
        return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=" +
           EscapeDesktopEntryValue(fields.name) +
           "\n"
           "Exec=" +
           QuoteExecArgument(fields.program) +
           "\n"
           "Icon=" +
           EscapeDesktopEntryValue(fields.icon) +
           "\n"
           "StartupWMClass=" +
           EscapeDesktopEntryValue(fields.windowClass) +
           "\n"
           "StartupNotify=true\n"
           "Terminal=false\n"
           "Categories=Graphics;Photography;\n";
}
