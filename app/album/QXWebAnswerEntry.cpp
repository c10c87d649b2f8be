/*
 * Holds the small member readers shared by the answer readers, and the removal of access tokens
 * from addresses. The count and size readers work on local values and write `out` last, so a
 * half-read size never reaches the caller.
 */
#include "app/album/QXWebAnswerEntry.h"

bool ReadJSONDate(const QXJSONValue& object, const wchar_t* key, QXDateTime& out) {
    std::wstring text;
    return GetJSONString(object, key, text) && ParseDateTime(text, out);
}

bool ReadJSONDateWithOffset(const QXJSONValue& object, const wchar_t* key, QXDateTime& out) {
    std::wstring text;
    return GetJSONString(object, key, text) && ParseDateTimeWithOffset(text, out);
}

bool ReadJSONCount(const QXJSONValue& object, const wchar_t* key, int& out) {
    std::int32_t value = 0;
    if (!GetJSONInteger(object, key, value) || value < 0)
        return false;
    out = value;
    return true;
}

bool ReadJSONSize(const QXJSONValue& object, const wchar_t* key, const wchar_t* widthKey,
                  const wchar_t* heightKey, std::pair<int, int>& out) {
    const QXJSONValue* size = nullptr;
    int width = 0, height = 0;
    // The order matters: `size` is null until the object has been found.
    if (!GetJSONObject(object, key, size) || !ReadJSONCount(*size, widthKey, width) ||
        !ReadJSONCount(*size, heightKey, height))
        return false;
    out = {width, height};
    return true;
}

namespace {

bool IsTokenParameter(const std::wstring& parameter) {
    return parameter.rfind(L"access_token=", 0) == 0 || parameter == L"access_token";
}

} // namespace

std::wstring StripAccessToken(const std::wstring& url) {
    const std::size_t query = url.find(L'?');
    if (query == std::wstring::npos)
        return url;
    const std::size_t hash = url.find(L'#', query);
    const std::wstring fragment = hash == std::wstring::npos ? L"" : url.substr(hash);
    // Without a fragment `hash` is npos, which as a length takes all the rest.
    const std::wstring parameters =
        url.substr(query + 1, hash == std::wstring::npos ? hash : hash - query - 1);
    std::wstring kept;
    std::size_t start = 0;
    while (start <= parameters.size()) {
        std::size_t end = parameters.find(L'&', start);
        if (end == std::wstring::npos)
            end = parameters.size();
        const std::wstring parameter = parameters.substr(start, end - start);
        // Empty parameters go too, so "a=1&&b=2" becomes "a=1&b=2".
        if (!parameter.empty() && !IsTokenParameter(parameter))
            kept += (kept.empty() ? L"" : L"&") + parameter;
        start = end + 1;
    }
    // The '?' goes when no parameter is left: "p?access_token=t#top" gives "p#top", and
    // "p?a=1&access_token=t" gives "p?a=1".
    return url.substr(0, query) + (kept.empty() ? L"" : L"?" + kept) + fragment;
}
