#pragma once

#include <map>
#include <string>

// The addresses through which a page talks to the program. A page never
// loads them: its browser handler sees the navigation before it starts,
// cancels it and acts on the address. Prefixes are compared exactly
// (case-sensitive) at the start of the URL.
//
// Action link: the action prefix followed by a URL-encoded action text and
// optionally one '/', e.g.
//     http://vantile-action/ShowView%28PhotoAlbum|site|account|album%29
// Event link: the event prefix, the event's name, "/?" and key=value pairs
// separated by '&', e.g.
//     http://vantile-event/OnChangePhotoSliderIndex/?currentIndex=12

inline constexpr const wchar_t* kQXActionLinkPrefix = L"http://vantile-action/";
inline constexpr const wchar_t* kQXEventLinkPrefix = L"http://vantile-event/";

bool IsActionLink(const std::wstring& url);
bool IsEventLink(const std::wstring& url);

// The action text of an action link: the whole URL decoded (DecodeURL: '+'
// a blank, %XX a byte, the bytes read as UTF-8), the prefix cut off, then
// one trailing '/' (looked for after decoding, so an encoded %2F counts).
// False (out untouched) when the URL is no action link. The prefix alone
// gives the empty text.
bool ParseActionLink(const std::wstring& url, std::wstring& actionText);

// An event link taken apart.
struct QXBrowserEvent {
    // The event's name.
    std::wstring name;
    // The key=value pairs; a key given twice keeps its first value, an item
    // without '=' is a key with an empty value.
    std::map<std::wstring, std::wstring> parameters;
};

// Parses an event link. After the prefix, the name runs up to the first '/'
// or '?'; then one '/' and one '?' may follow, and the rest is the query:
// items split at '&' (empty items skipped), the key before an item's first
// '=', the value after it. The name, each key and each value are decoded
// on their own with DecodeURL, so an encoded '&', '=' or '/' stays in its
// field. False (out untouched) when the URL is no event link or the name
// is empty.
bool ParseEventLink(const std::wstring& url, QXBrowserEvent& event);
