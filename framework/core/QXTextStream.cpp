/*
 * Turns bytes or whole streams into wide text appended to a caller's wstringstream. Both readers
 * load their complete input into memory and then pass it to AppendEncodedText, so the target is
 * written in one place, after reading and decoding have succeeded. Exceptions, such as a failed
 * allocation, become false, or an empty text in GetStreamText.
 */
#include "framework/core/QXTextStream.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "framework/core/QXUtf.h"

bool AppendEncodedText(std::wstringstream& text, const void* bytes, size_t count, int encoding) {
    if (!bytes && count > 0)
        return false;
    try {
        if (encoding == QXTextEncodingUTF8) {
            std::wstring decoded;
            // Empty input may come with a null pointer, so the decoder gets "" instead. It decodes
            // into a local string, which keeps the valid first part of a refused input out of
            // text.
            if (!UTF8ToWideString(count ? static_cast<const char*>(bytes) : "", count, decoded))
                return false;
            text << decoded;
            return true;
        }
        if (encoding == QXTextEncodingWide) {
            // The bytes need not be aligned for wchar_t: copy them out.
            std::wstring units(count / sizeof(wchar_t), L'\0');
            if (!units.empty())
                std::memcpy(units.data(), bytes, units.size() * sizeof(wchar_t));
            text.write(units.data(), static_cast<std::streamsize>(units.size()));
            return true;
        }
    } catch (...) {
    }
    return false;
}

bool ReadUTF8Stream(std::wstringstream& text, std::istream& stream) {
    try {
        if (stream.fail())
            return false;
        stream.seekg(0, std::ios::end);
        std::streamoff size = stream.tellg();
        // tellg answers -1 when the stream cannot seek; clear() then takes the failbit away again,
        // so the caller gets the stream back usable.
        if (size < 0 || stream.fail()) {
            stream.clear();
            return true; // the size cannot be told
        }
        // Tested before the allocation: 2147483647 bytes still pass, one more is refused.
        if (static_cast<unsigned long long>(size) > std::numeric_limits<std::int32_t>::max())
            return false;
        stream.seekg(0, std::ios::beg);
        std::string bytes(static_cast<size_t>(size), '\0');
        stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (static_cast<size_t>(stream.gcount()) != bytes.size())
            return false;
        return AppendEncodedText(text, bytes.data(), bytes.size(), QXTextEncodingUTF8);
    } catch (...) {
        return false;
    }
}

bool ReadWideStream(std::wstringstream& text, std::wistream& stream, int encoding) {
    try {
        if (stream.fail())
            return false;
        stream.seekg(0, std::ios::beg);
        if (stream.fail())
            return false;
        std::wstring units{std::istreambuf_iterator<wchar_t>(stream), std::istreambuf_iterator<wchar_t>()};
        if (stream.bad())
            return false;
        return AppendEncodedText(text, units.data(), units.size() * sizeof(wchar_t), encoding);
    } catch (...) {
        return false;
    }
}

const std::wstring& GetStreamText(std::wstringstream& text, std::wstring& out) {
    try {
        out = text.str();
    } catch (...) {
        out.clear();
    }
    return out;
}
