/*
 * Gathers theme items from XML files into a map of settings and turns their text attributes into
 * booleans, strings, integers and colours. The folder loader walks a directory tree and hands each
 * theme.xml to the XML loader, which stores items by their key and keeps the one already there
 * when a key comes again, so the order of the walk decides which item wins. Attributes stay as
 * text until a ReadTheme function parses them. Those functions return false on missing or
 * malformed text and leave the output as it was.
 */
#include "framework/view/QXThemeSettings.h"

#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXml.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::wstring_view kDipSuffix = L"dip";

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

std::wstring_view TrimBlanks(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal integer with an optional sign and blanks around it, within
// [low, high].
bool ParseDecimal(std::wstring_view text, std::int64_t low, std::int64_t high, std::int64_t& out) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    // Empty text, blanks alone and a lone sign end here. Blanks after a sign, as in "- 5", fail
    // the digit test below.
    if (text.empty())
        return false;
    // Far past any limit below, yet far from overflowing.
    constexpr std::int64_t kCeiling = std::int64_t{1} << 40;
    std::int64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        // Clamping instead of stopping lets the loop still check the remaining characters. A run
        // of twenty nines sticks at 2^40 and then fails the range check.
        value = std::min(value * 10 + (c - L'0'), kCeiling);
    }
    if (negative)
        value = -value;
    if (value < low || value > high)
        return false;
    out = value;
    return true;
}

// The pointer refers into the item, so it must not be used once the item is moved or its
// attributes change.
const std::wstring* FindAttribute(const QXThemeItem& item, std::wstring_view name) {
    auto it = item.attributes.find(name);
    return it == item.attributes.end() ? nullptr : &it->second;
}

bool ReadChannel(const QXThemeItem& item, std::wstring_view name, std::uint8_t& out) {
    const std::wstring* text = FindAttribute(item, name);
    std::int64_t value = 0;
    if (!text || !ParseDecimal(*text, 0, 255, value))
        return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

// A folder's entries, sorted by the bytes of their names. A listing that
// fails part-way gives what was listed until then.
std::vector<std::filesystem::directory_entry> SortedEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    // Directory iteration has no specified order. Sorting makes the winner among duplicate keys
    // the same on every run.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    return entries;
}

// The name must match exactly, including case. A link to a regular file counts, since is_directory
// follows links.
bool IsThemeFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.path().filename().native() == "theme.xml" && !entry.is_directory(error);
}

// Linked folders are not entered, so a link back to a parent cannot make the walk endless.
bool IsFolderToWalk(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return !entry.is_symlink(error) && entry.is_directory(error);
}

} // namespace

// False means the file could not be read or its root is not Themes, and settings are then
// unchanged. A root without items still succeeds.
bool LoadThemeXml(const LQXPath& path, QXThemeSettings& settings) {
    QXXMLDocumentPtr document;
    if (!ReadXMLFile(path, document))
        return false;
    xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root || !IsXMLNameEqual(root, L"Themes"))
        return false;
    for (xmlNode* child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !IsXMLNameEqual(child, L"Item"))
            continue;
        QXThemeItem item;
        for (xmlAttr* attribute = child->properties; attribute; attribute = attribute->next) {
            std::wstring name;
            std::wstring value;
            if (XMLStringToWide(attribute->name, name) && GetXMLAttribute(child, name, value))
                item.attributes.emplace(std::move(name), std::move(value));
        }
        const std::wstring* key = FindAttribute(item, L"key");
        if (!key)
            continue;
        // The key points into the item that is moved in the next call, so its text is copied
        // first. The item also keeps its own key attribute this way.
        std::wstring keyText = *key;
        settings.try_emplace(std::move(keyText), std::move(item));
    }
    return true;
}

bool LoadThemeFolder(const LQXPath& folder, QXThemeSettings& settings) {
    if (!folder.IsDirectory())
        return false;
    // Depth first, each folder's entries in name order: a stack of the
    // folders being listed, with the next entry of each.
    struct Listing {
        std::vector<std::filesystem::directory_entry> entries;
        std::size_t next = 0;
    };
    std::vector<Listing> stack;
    stack.push_back({SortedEntries(folder.GetPath())});
    while (!stack.empty()) {
        Listing& top = stack.back();
        if (top.next == top.entries.size()) {
            stack.pop_back();
            continue;
        }
        // The entry is copied and the index advanced before a push, because growing the stack can
        // invalidate the reference to its top. With entries "a", "theme.xml" and "z", the files
        // under "a" load before this folder's own file and those under "z" after it.
        std::filesystem::directory_entry entry = top.entries[top.next++];
        if (IsFolderToWalk(entry)) {
            stack.push_back({SortedEntries(entry.path())});
            continue;
        }
        if (!IsThemeFile(entry))
            continue;
        // Names that are not UTF-8 cannot be named by a path here.
        std::wstring path;
        if (!UTF8ToWideString(entry.path().native(), path))
            continue;
        // A file that fails to load drops everything gathered so far, including what the caller
        // passed in. The walk goes on, and later files fill the map again.
        if (!LoadThemeXml(LQXPath(path), settings))
            settings.clear();
    }
    return true;
}

bool ReadThemeBoolean(const QXThemeItem& item, bool& out) {
    const std::wstring* text = FindAttribute(item, L"value");
    if (!text)
        return false;
    // Blanks around the word are ignored but case matters, so "True" is rejected.
    std::wstring_view value = TrimBlanks(*text);
    if (value == L"1" || value == L"true") {
        out = true;
        return true;
    }
    if (value == L"0" || value == L"false") {
        out = false;
        return true;
    }
    return false;
}

bool ReadThemeString(const QXThemeItem& item, std::wstring& out) {
    const std::wstring* text = FindAttribute(item, L"value");
    if (!text)
        return false;
    // The text is taken as it is, blanks included, and an empty value is a success.
    out = *text;
    return true;
}

bool ReadThemeInteger(const QXThemeItem& item, const std::function<float()>& dpi, int& out) {
    const std::wstring* text = FindAttribute(item, L"value");
    if (!text)
        return false;
    std::wstring_view value = *text;
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    std::int64_t number = 0;
    // A bare "dip" is too short for this branch and fails as a number below. "12 dip" works
    // because the parser trims the rest, but "12dip " with a trailing blank does not.
    if (value.size() > kDipSuffix.size() && value.ends_with(kDipSuffix)) {
        value.remove_suffix(kDipSuffix.size());
        if (!ParseDecimal(value, kLow, kHigh, number))
            return false;
        // The callback is asked only for dip values that parsed, and an empty one means 96 DPI.
        out = ScaleForDPIAt(static_cast<std::int32_t>(number), dpi ? dpi() : 96.0f);
        return true;
    }
    if (!ParseDecimal(value, kLow, kHigh, number))
        return false;
    out = static_cast<int>(number);
    return true;
}

bool ReadThemeColor(const QXThemeItem& item, QXThemeColor& out) {
    // Channels go into a local first, so a bad blue value cannot leave the output half changed.
    QXThemeColor color;
    if (!ReadChannel(item, L"r", color.red) || !ReadChannel(item, L"g", color.green) ||
        !ReadChannel(item, L"b", color.blue))
        return false;
    // Opacity is optional and keeps the default of QXThemeColor when absent. If present it must be
    // valid: "256" fails the whole colour.
    if (FindAttribute(item, L"a") && !ReadChannel(item, L"a", color.opacity))
        return false;
    out = color;
    return true;
}
