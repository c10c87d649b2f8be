/*
 * Searches wide text with PCRE2, taking each wchar_t as one 32-bit unit. A search fetches its
 * compiled pattern from a shared, locked cache, matches into match data of its own and copies the
 * groups out by their offsets.
 */
#include "app/accounts/QXWideRegex.h"

// Must precede the include: pcre2.h maps its generic names to the 32-bit functions by it.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::shared_ptr<pcre2_code>;

Code Compiled(const std::wstring& pattern) {
    static std::mutex lock;
    static std::map<std::wstring, Code> compiled;
    std::lock_guard guard(lock);
    auto found = compiled.find(pattern);
    if (found != compiled.end())
        return found->second;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(), PCRE2_UTF,
                                     &error, &offset, nullptr);
    Code held(code, CodeDeleter());
    // A failed pattern is not kept, so it is compiled again on each search.
    if (code)
        compiled.emplace(pattern, held);
    return held;
}

} // namespace

bool SearchWideRegex(const std::wstring& pattern, const std::wstring& text,
                     std::vector<std::wstring>& groups) {
    const Code code = Compiled(pattern);
    if (!code)
        return false;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
    if (!match)
        return false;
    const int count = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.c_str()), text.size(), 0, 0,
                                  match.get(), nullptr);
    // `groups` stays untouched on failure.
    if (count <= 0)
        return false;
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
    groups.clear();
    // The count ends at the last group that took part: (a)|(b) gives two entries on "a", but three
    // on "b", the second empty.
    for (int i = 0; i < count; ++i) {
        const PCRE2_SIZE start = offsets[2 * i], end = offsets[2 * i + 1];
        groups.push_back(start == PCRE2_UNSET || end < start ? std::wstring()
                                                             : text.substr(start, end - start));
    }
    return true;
}

std::wstring EscapeWideRegex(const std::wstring& text) {
    std::wstring escaped;
    for (wchar_t c : text) {
        // Letters and digits stay bare because a backslash can give them a meaning, as in \d.
        if (!std::iswalnum(static_cast<wint_t>(c)))
            escaped += L'\\';
        escaped += c;
    }
    return escaped;
}
