/*
 * Checks a host against a short list of allowed characters: "example.org:8080" passes, while
 * "a:b:c", ":80" and "h/x" fail.
 */
#include "framework/core/QXHostName.h"

#include <cwctype>

bool IsPlainHost(const std::wstring& host) {
    if (host.empty() || host.size() > 253)
        return false;
    std::size_t colons = 0;
    for (wchar_t c : host) {
        if (c == L':')
            ++colons;
        else if (!(c < 128 && (std::iswalnum(c) || c == L'.' || c == L'-')))
            return false;
    }
    return colons <= 1 && host.front() != L':' && host.back() != L':';
}
