/*
 * Turns outside text and file paths into forms a page can carry: script literals, markup text,
 * action links and picture URLs. An action link is built in layers: the fields are joined, the
 * name and parentheses added, and the whole is then percent-encoded as UTF-8. Picture URLs start
 * from the path's browser URL and may gain a version query taken from the file's identity. No
 * state is kept between calls.
 */
#include "framework/view/QXPageEscaping.h"

#include "framework/core/QXActionFields.h"
#include "framework/core/QXFileIdentity.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"
#include "framework/view/QXBrowserLinks.h"
#include "framework/view/QXTextTemplate.h"

#include <cstdint>

namespace {

bool IsUnreserved(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'.' || c == L'_' || c == L'~';
}

// The text with every surrogate and every value past U+10FFFF replaced by
// U+FFFD, so that it converts to UTF-8 in full.
std::wstring WithoutNonCharacters(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) {
        // The unsigned cast makes a negative wchar_t a huge value, so the upper bound alone
        // catches it.
        const auto code = static_cast<std::uint32_t>(c);
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            c = static_cast<wchar_t>(0xFFFD);
    }
    return out;
}

} // namespace

std::wstring ScriptStringLiteral(const std::wstring& text) {
    std::wstring literal;
    EncodeJavaScriptString(text, literal);
    return literal;
}

std::wstring EscapeHTMLText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    // One pass over the input, so the '&' of an entity just written is not escaped again: "<&"
    // gives "&lt;&amp;".
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'\'':
            out += L"&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::wstring MakeActionText(const std::wstring& actionName, const std::vector<std::wstring>& fields) {
    return actionName + L"(" + JoinActionFields(fields) + L")";
}

std::wstring MakeActionLink(const std::wstring& actionName, const std::vector<std::wstring>& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::wstring link = kQXActionLinkPrefix;
    // This encoding lies over the one of the fields: a '|' inside a field arrives as "%7C" and
    // leaves as "%257C", while a separating '|' leaves as "%7C". Decoding once therefore restores
    // the action text with its fields still encoded.
    for (unsigned char byte : ToUTF8(WithoutNonCharacters(MakeActionText(actionName, fields)))) {
        if (IsUnreserved(static_cast<wchar_t>(byte))) {
            link.push_back(static_cast<wchar_t>(byte));
        } else {
            link.push_back(L'%');
            // The unsigned byte keeps both indexes within 0 to 15: 0xC3 gives "%C3".
            link.push_back(static_cast<wchar_t>(kHex[byte >> 4]));
            link.push_back(static_cast<wchar_t>(kHex[byte & 0xF]));
        }
    }
    return link;
}

bool MakeFileURL(const LQXPath& path, std::wstring& url) {
    return path.GetBrowserURL(url);
}

bool MakePictureURL(const LQXPath& path, const std::string& identity, std::wstring& url) {
    // Built aside so that `url` keeps its value on failure.
    std::wstring plain;
    if (!path.GetBrowserURL(plain))
        return false;
    if (!identity.empty())
        plain += L"?v=" + std::wstring(identity.begin(), identity.end()); // hex digits only
    url = std::move(plain);
    return true;
}

bool MakeOwnPictureURL(const LQXPath& path, std::wstring& url) {
    // The UI thread looks at no file that is not the program's own: such a
    // picture keeps its plain URL.
    QXFileIdentity identity;
    // The order matters: && and || stop early, so Read is not reached on the UI thread for a
    // foreign file.
    const bool looked =
        (!IsUiThread() || IsOwnFile(path.GetPath().native())) && QXFileIdentity::Read(path, identity);
    return MakePictureURL(path, looked ? identity.Token() : std::string(), url);
}
