/*
 * Answers what the running program is called and which version it is, from build constants and the
 * link /proc/self/exe. GetVersionString runs the longest path: the version text comes out of
 * GetVersionResourceValue, ParseVersionNumbers splits it into four numbers and FormatVersionString
 * joins them for display. Names and version text are worked out on the first call, kept in
 * function statics and copied to callers from then on. The questions about the Windows version and
 * tablet mode have fixed answers.
 */
#include "framework/core/QXSystemQueries.h"

#include "framework/core/QXUtf.h"

#include "GlimmerboxVersion.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <errno.h> // program_invocation_short_name
#include <limits>
#include <unistd.h>

namespace {

// The version resource of the program: the block of its one language.
constexpr std::wstring_view kStringFileInfo = L"\\StringFileInfo\\041104b0\\";

// The copy gives wcstol the terminator a view lacks. It stops at the first character that is no
// digit, so "12b" gives 12 and an empty field 0.
std::int32_t ToInt32(std::wstring_view field) {
    std::wstring text(field);
    long value = std::wcstol(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::wstring ReadExecutableName() {
    std::string path;
    char buffer[PATH_MAX];
    // readlink writes no terminator, so only the length it returns says where the path ends.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) {
        path.assign(buffer, static_cast<std::size_t>(length));
        // Linux adds this to the link's target once the running file has been unlinked or
        // replaced; left in, it would become part of the name.
        constexpr std::string_view kDeleted = " (deleted)";
        if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
            path.resize(path.size() - kDeleted.size());
    } else {
        path = program_invocation_short_name;
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    std::string name = path.substr(path.rfind('/') + 1);
    std::string::size_type dot = name.rfind('.');
    // Only the last extension goes, so "a.b.c" gives "a.b"; a name whose only dot comes first,
    // like ".tool", stays whole.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return ToWide(name);
}

// A value of the program's string block; empty when missing.
std::wstring ReadStringFileInfo(const wchar_t* name) {
    std::wstring value;
    GetVersionResourceValue(std::wstring(kStringFileInfo) + name, value);
    return value;
}

} // namespace

bool GetVersionResourceValue(const std::wstring& query, std::wstring& out) {
    std::wstring_view path = query;
    if (!path.starts_with(kStringFileInfo))
        return false;
    std::wstring_view name = path.substr(kStringFileInfo.size());
    if (name == L"ProductVersion" || name == L"FileVersion") {
        out = ToWide(GLIMMERBOX_VERSION_TEXT);
        return true;
    }
    if (name == L"ProductName") {
        out = ToWide(GLIMMERBOX_PRODUCT_NAME);
        return true;
    }
    return false;
}

void GetProductVersion(std::wstring& out) {
    static const std::wstring kept = ReadStringFileInfo(L"ProductVersion");
    out = kept;
}

void GetProductName(std::wstring& out) {
    static const std::wstring kept = ReadStringFileInfo(L"ProductName");
    out = kept;
}

void ParseVersionNumbers(std::wstring_view text, std::int32_t& a, std::int32_t& b, std::int32_t& c,
                         std::int32_t& d) {
    std::int32_t* numbers[] = {&a, &b, &c, &d};
    for (std::int32_t* n : numbers)
        *n = 0;
    std::size_t index = 0, start = 0;
    // Running up to i == text.size() closes the last field, which no separator follows. "3.1,4"
    // gives 3, 1, 4 and 0; a fifth field is ignored.
    for (std::size_t i = 0; i <= text.size() && index < 4; ++i) {
        if (i == text.size() || text[i] == L'.' || text[i] == L',') {
            *numbers[index++] = ToInt32(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

void GetProductVersionNumbers(std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d) {
    std::wstring version;
    GetProductVersion(version);
    ParseVersionNumbers(version, a, b, c, d);
}

// 2, 1, 0, 57 gives "2.1.0 64Bit - Build 57"; with 3 as the third number it is "2.1.3 64Bit (bate)
// - Build 57".
void FormatVersionString(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::wstring& out) {
    out = std::to_wstring(a) + L"." + std::to_wstring(b) + L"." + std::to_wstring(c) + L" 64Bit";
    if (c != 0)
        out += L" (bate)";
    out += L" - Build " + std::to_wstring(d);
}

void GetVersionString(std::wstring& out) {
    std::int32_t a, b, c, d;
    GetProductVersionNumbers(a, b, c, d);
    FormatVersionString(a, b, c, d, out);
}

void GetExecutableName(std::wstring& out) {
    static const std::wstring kept = ReadExecutableName();
    out = kept;
}

void GetMainWindowClassName(std::wstring& out) {
    static const std::wstring kept = [] {
        std::wstring name;
        GetExecutableName(name);
        return L"___" + name + L"WindowClass___";
    }();
    out = kept;
}

bool IsTabletMode() {
    return false;
}

bool IsWindows7OrLater() {
    return true;
}

bool IsWindows8OrLater() {
    return true;
}

bool IsWindows8Point1OrLater() {
    return true;
}
