/*
 * Recognises action and event links by their prefix and takes them apart. An action link is
 * decoded as a whole and then cut, whereas an event link is cut at its separators first and
 * decoded piece by piece. The output parameter is written only on success.
 */
#include "framework/view/QXBrowserLinks.h"

#include "framework/core/QXTextHelpers.h"

#include <string_view>
#include <vector>

namespace {

bool StartsWith(const std::wstring& text, std::wstring_view prefix) {
    // A text shorter than the prefix yields a shorter piece and so does not match.
    return std::wstring_view(text).substr(0, prefix.size()) == prefix;
}

std::wstring Decoded(const std::wstring& text) {
    std::wstring out;
    DecodeURL(text, out);
    return out;
}

} // namespace

bool IsActionLink(const std::wstring& url) {
    return StartsWith(url, kQXActionLinkPrefix);
}

bool IsEventLink(const std::wstring& url) {
    return StartsWith(url, kQXEventLinkPrefix);
}

bool ParseActionLink(const std::wstring& url, std::wstring& actionText) {
    if (!IsActionLink(url))
        return false;
    // The prefix is plain ASCII without '+' or '%', so the decoded URL still
    // begins with it (a decoding fault only shortens the tail).
    const std::wstring decoded = Decoded(url);
    const size_t prefixLength = std::wstring_view(kQXActionLinkPrefix).size();
    std::wstring text = decoded.size() > prefixLength ? decoded.substr(prefixLength) : std::wstring();
    if (!text.empty() && text.back() == L'/')
        text.pop_back();
    actionText = std::move(text);
    return true;
}

bool ParseEventLink(const std::wstring& url, QXBrowserEvent& event) {
    if (!IsEventLink(url))
        return false;
    const std::wstring rest = url.substr(std::wstring_view(kQXEventLinkPrefix).size());
    size_t at = rest.find_first_of(L"/?");
    QXBrowserEvent parsed;
    // Without a separator `at` is npos and the whole rest is the name.
    parsed.name = Decoded(rest.substr(0, at));
    if (parsed.name.empty())
        return false;
    if (at != std::wstring::npos && rest[at] == L'/')
        ++at;
    if (at < rest.size() && rest[at] == L'?')
        ++at;
    if (at < rest.size()) {
        std::vector<std::wstring> items;
        // Split before decoding, so an encoded & or = stays inside its key or value: x=a%26b gives
        // a&b.
        SplitString(rest.substr(at), L'&', items);
        for (const auto& item : items) {
            if (item.empty())
                continue;
            const size_t equals = item.find(L'=');
            std::wstring key = Decoded(item.substr(0, equals));
            std::wstring value =
                equals == std::wstring::npos ? std::wstring() : Decoded(item.substr(equals + 1));
            // emplace keeps an existing entry, so for x=1&x=2 the value stays 1.
            parsed.parameters.emplace(std::move(key), std::move(value));
        }
    }
    event = std::move(parsed);
    return true;
}
