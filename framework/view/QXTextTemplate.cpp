/*
 * Loads template text in UTF-8 or UTF-16, fills its placeholders and flattens the result to one
 * line for running in a page. LoadFile keeps two copies, the text as loaded and a working text;
 * the Replace methods and GetSingleLineText change only the working one, so a template can be
 * reset and filled again. UTF-16 pairs are joined into one wchar_t on decoding, and
 * EncodeJavaScriptString accordingly treats each surrogate it meets as unpaired.
 */
#include "framework/view/QXTextTemplate.h"

#include "framework/core/QXFileHelpers.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/core/QXUtf.h"

#include <cstdint>

namespace {

constexpr wchar_t kByteOrderMark = 0xFEFF;

bool IsHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// UTF-16 bytes in the given order, the mark included.
bool DecodeUTF16(const std::string& bytes, bool bigEndian, std::wstring& out) {
    out.clear();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t units = bytes.size() / 2;
    auto unitAt = [&](size_t i) -> std::uint32_t {
        const unsigned char first = data[2 * i];
        const unsigned char second = data[2 * i + 1];
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        std::uint32_t unit = unitAt(i);
        // A pair joins into one code point: D83D DCF7 gives 0x10000 + (0x3D << 10) + 0xF7 =
        // 0x1F4F7. The i + 1 test keeps the look-ahead inside the data.
        if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00)));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            return false;
        } else {
            out.push_back(static_cast<wchar_t>(unit));
        }
    }
    // The unit count was rounded down, so a leftover odd byte shows only here.
    return bytes.size() % 2 == 0;
}

void AppendHexEscape(std::uint32_t unit, std::wstring& out) {
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    out += L"\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHex[(unit >> shift) & 0xF]);
}

} // namespace

bool DecodeTemplateBytes(const std::string& bytes, std::wstring& out) {
    if (bytes.size() >= 2) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        if (first == 0xFF && second == 0xFE)
            return DecodeUTF16(bytes, false, out);
        if (first == 0xFE && second == 0xFF)
            return DecodeUTF16(bytes, true, out);
    }
    return UTF8ToWideString(bytes, out);
}

bool ReadTemplateTextFile(const LQXPath& file, std::wstring& out) {
    out.clear();
    std::string bytes;
    if (!ReadBinaryFile(file, bytes) || !DecodeTemplateBytes(bytes, out)) {
        // A failed decode leaves the text before the fault in the output, so it is emptied again.
        out.clear();
        return false;
    }
    if (!out.empty() && out.front() == kByteOrderMark)
        out.erase(0, 1);
    return true;
}

void EncodeJavaScriptString(const std::wstring& text, std::wstring& out) {
    out.clear();
    out.reserve(text.size() + 2);
    out.push_back(L'"');
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        switch (c) {
        case L'"':
            out += L"\\\"";
            break;
        case L'\\':
            out += L"\\\\";
            break;
        case L'\b':
            out += L"\\b";
            break;
        case L'\f':
            out += L"\\f";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\t':
            out += L"\\t";
            break;
        default:
            if (code < 0x20 || code == 0x7F || c == L'<' || c == L'>' || c == L'&' || c == L'\'' ||
                code == 0x2028 || code == 0x2029 || IsHighSurrogate(code) || IsLowSurrogate(code))
                AppendHexEscape(code, out);
            else if (code > 0x10FFFF)
                AppendHexEscape(0xFFFD, out);
            else
                out.push_back(c);
        }
    }
    out.push_back(L'"');
}

bool QXTextTemplate::LoadFile(const LQXPath& file) {
    if (!file.CanOpen())
        return false;
    m_loaded.clear();
    std::string bytes;
    std::wstring text;
    // Decoding goes into a local text because a failed decode leaves a partial one, which must not
    // reach m_loaded.
    if (!ReadBinaryFile(file, bytes) || !DecodeTemplateBytes(bytes, text))
        return false;
    m_loaded = std::move(text);
    m_working = m_loaded;
    return true;
}

void QXTextTemplate::Replace(const std::wstring& placeholder, const std::wstring& value) {
    ReplaceAll(m_working, placeholder, value);
}

void QXTextTemplate::ReplaceInteger(const std::wstring& placeholder, int value) {
    Replace(placeholder, std::to_wstring(value));
}

void QXTextTemplate::ReplaceWithFileContents(const std::wstring& placeholder, const LQXPath& file) {
    std::wstring text;
    ReadTemplateTextFile(file, text); // empty when it cannot be read
    Replace(placeholder, text);
}

// The literal brings its own quotes, so the placeholder must stand bare in the snippet, without
// quotes around it.
void QXTextTemplate::ReplaceWithJavaScriptString(const std::wstring& placeholder, const std::wstring& value) {
    std::wstring literal;
    EncodeJavaScriptString(value, literal);
    Replace(placeholder, literal);
}

// Flattens the working text itself, so call it after the last replacement: a value inserted later
// can bring in new line breaks. The returned reference shows later changes made by Replace or
// Reset.
const std::wstring& QXTextTemplate::GetSingleLineText() {
    for (wchar_t& c : m_working) {
        if (c == L'\r' || c == L'\n')
            c = L' ';
    }
    return m_working;
}
