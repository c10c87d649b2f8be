/*
 * Builds OAuth 1.0a base strings and signs them with HMAC-SHA1. Parameter text is split at '&',
 * decoded, then encoded again, so different spellings of one value end up as the same pair.
 * BuildBaseString merges the stored pairs with those of the URL's query, sorts and joins them, and
 * encodes the result a second time; Sign hashes that string with a key made of both secrets. A
 * signature covers the pairs held at the time of the call, so parameters must be added before
 * signing. The free functions at the end do the same work through a temporary QXOAuth10Parameters.
 */
#include "app/photosite/QXOAuth10Signature.h"

#include "app/photosite/QXSha1.h"
#include "framework/core/QXIdentifiers.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/core/QXUtf.h"

#include <algorithm>
#include <ctime>
#include <cwctype>
#include <utility>
#include <vector>

namespace {

using Pair = QXOAuth10Parameters::Pair;

// Decodes one name or value: '%XX' to its byte, '+' to a blank, then the
// bytes as UTF-8. False for bytes that are not UTF-8: such a text would be
// signed differently from what the server reads.
bool Decode(const std::wstring& text, std::wstring& out) {
    std::string bytes;
    auto hex = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9')
            return c - L'0';
        if (c >= L'A' && c <= L'F')
            return c - L'A' + 10;
        if (c >= L'a' && c <= L'f')
            return c - L'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // Both digits must be present and be hex: "%40" gives 4 * 16 + 0 = 64, '@'. A stray '%',
        // as in "5%" or "%zz", falls through to the ASCII branch and stays a literal '%', later
        // encoded as "%25".
        if (c == L'%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else if (c == L'+') {
            bytes.push_back(' ');
        } else if (c > 0 && c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else {
            std::string utf8;
            if (!WideStringToUTF8(std::wstring(1, c), utf8))
                return false;
            bytes += utf8;
        }
    }
    // Converted only once all bytes are collected, because one character may span several escapes:
    // "%E5%86%99" is a single one.
    return UTF8ToWideString(bytes, out);
}

// Splits the fields, skipping empty ones; each decoded.
bool SplitFields(const std::wstring& parameters, std::vector<Pair>& pairs) {
    std::vector<std::wstring> fields;
    SplitString(parameters, L'&', fields);
    for (const std::wstring& field : fields) {
        if (field.empty())
            continue;
        // Only the first '=' splits, so "a=b=c" has the value "b=c". Without '=' the whole field
        // is the name and the value stays empty: "c2" signs as "c2=".
        auto eq = field.find(L'=');
        Pair pair;
        if (!Decode(field.substr(0, eq), pair.first))
            return false;
        if (eq != std::wstring::npos && !Decode(field.substr(eq + 1), pair.second))
            return false;
        pairs.push_back(std::move(pair));
    }
    return true;
}

// Replaces plain pairs by encoded ones. It runs before sorting, since OAuth orders parameters by
// their encoded text. After a failure the list is half encoded and must be dropped, as both
// callers do.
bool EncodePairs(std::vector<Pair>& pairs) {
    for (Pair& pair : pairs) {
        std::wstring name, value;
        if (!OAuth10Encode(pair.first, name) || !OAuth10Encode(pair.second, value))
            return false;
        pair = {std::move(name), std::move(value)};
    }
    return true;
}

std::wstring JoinPairs(const std::vector<Pair>& pairs) {
    std::size_t size = 0;
    for (const Pair& pair : pairs)
        size += pair.first.size() + pair.second.size() + 2;
    std::wstring joined;
    joined.reserve(size);
    for (const Pair& pair : pairs) {
        // The '=' added for each pair makes `joined` non-empty after the first one, even if that
        // pair has an empty name.
        if (!joined.empty())
            joined += L'&';
        joined += pair.first;
        joined += L'=';
        joined += pair.second;
    }
    return joined;
}

// The base string URI and the query of `url`.
bool SplitURL(const std::wstring& url, std::wstring& base, std::wstring& query) {
    // The fragment goes first, so a '?' behind '#' is not taken for the start of a query.
    std::wstring text = url.substr(0, url.find(L'#'));
    auto q = text.find(L'?');
    query = q == std::wstring::npos ? std::wstring() : text.substr(q + 1);
    // The query is cut off before the scheme is looked up, so a "://" inside a parameter value
    // cannot be mistaken for it.
    text = text.substr(0, q);
    auto schemeEnd = text.find(L"://");
    if (schemeEnd == std::wstring::npos)
        return false;
    std::wstring scheme = text.substr(0, schemeEnd);
    for (wchar_t& c : scheme)
        c = static_cast<wchar_t>(std::towlower(c));
    if (scheme != L"http" && scheme != L"https")
        return false;
    auto pathStart = text.find(L'/', schemeEnd + 3);
    std::wstring host = text.substr(
        schemeEnd + 3, pathStart == std::wstring::npos ? std::wstring::npos : pathStart - schemeEnd - 3);
    std::wstring path = pathStart == std::wstring::npos ? L"/" : text.substr(pathStart);
    for (wchar_t& c : host)
        if (c < 128)
            c = static_cast<wchar_t>(std::towlower(c));
    if ((scheme == L"https" && host.ends_with(L":443")) || (scheme == L"http" && host.ends_with(L":80")))
        host.resize(host.rfind(L':'));
    if (host.empty())
        return false;
    base = scheme + L"://" + host + path;
    return true;
}

} // namespace

// `out` is cleared before `text` is read, so the two must be different strings. After false, `out`
// holds only the part encoded so far.
bool OAuth10Encode(const std::wstring& text, std::wstring& out) {
    // Upper case is required: "%3d" instead of "%3D" would change the signed bytes and so the
    // signature.
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    out.clear();
    out.reserve(text.size() + text.size() / 2);
    auto escape = [&out](unsigned byte) {
        out.push_back(L'%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0f]);
    };
    for (wchar_t c : text) {
        auto code = static_cast<std::uint32_t>(c);
        if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
            c == L'.' || c == L'_' || c == L'~') {
            out.push_back(c);
        } else if (code < 0x80) {
            escape(code);
        } else if (code < 0x800) {
            escape(0xC0 | (code >> 6));
            escape(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            if (code >= 0xD800 && code <= 0xDFFF)
                return false; // a lone surrogate is not text
            // Three-byte UTF-8, four bits and then twice six: 0x5199 becomes E5 86 99.
            escape(0xE0 | (code >> 12));
            escape(0x80 | ((code >> 6) & 0x3F));
            escape(0x80 | (code & 0x3F));
        } else if (code <= 0x10FFFF) {
            escape(0xF0 | (code >> 18));
            escape(0x80 | ((code >> 12) & 0x3F));
            escape(0x80 | ((code >> 6) & 0x3F));
            escape(0x80 | (code & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

// Works on a local list and appends it only when every field was accepted, which keeps m_pairs
// unchanged on failure.
bool QXOAuth10Parameters::AddFields(const std::wstring& parameters) {
    std::vector<Pair> pairs;
    if (!SplitFields(parameters, pairs) || !EncodePairs(pairs))
        return false;
    m_pairs.insert(m_pairs.end(), std::make_move_iterator(pairs.begin()),
                   std::make_move_iterator(pairs.end()));
    return true;
}

// The text is not decoded first, unlike in AddFields: a value "%40" is stored here as "%2540".
bool QXOAuth10Parameters::Add(const std::wstring& name, const std::wstring& value) {
    Pair pair;
    if (!OAuth10Encode(name, pair.first) || !OAuth10Encode(value, pair.second))
        return false;
    m_pairs.push_back(std::move(pair));
    return true;
}

bool QXOAuth10Parameters::AddNonceAndTimestamp() {
    std::wstring nonce;
    return CreateRandomString(nonce) && Add(L"oauth_nonce", nonce) &&
           Add(L"oauth_timestamp", std::to_wstring(std::time(nullptr)));
}

std::wstring QXOAuth10Parameters::Join() const {
    return JoinPairs(m_pairs);
}

bool QXOAuth10Parameters::BuildBaseString(const std::wstring& url, bool usePost, std::wstring& base) const {
    std::wstring baseURL, query;
    std::vector<Pair> pairs;
    if (!SplitURL(url, baseURL, query) || !SplitFields(query, pairs) || !EncodePairs(pairs))
        return false;
    pairs.insert(pairs.end(), m_pairs.begin(), m_pairs.end());
    // Pairs compare by name, then by value, so "a=1" comes before "a1=2". Sorting joined text
    // would reverse them, because '1' is below '='. Only the local copy is sorted; Join keeps the
    // order of adding.
    std::sort(pairs.begin(), pairs.end());
    std::wstring encodedURL, encodedParameters;
    // The joined pairs are encoded a second time, so an '@' stored as "%40" appears as "%2540" in
    // the base string.
    if (!OAuth10Encode(baseURL, encodedURL) || !OAuth10Encode(JoinPairs(pairs), encodedParameters))
        return false;
    base = usePost ? L"POST&" : L"GET&";
    base.reserve(base.size() + encodedURL.size() + encodedParameters.size() + 1);
    base += encodedURL;
    base += L'&';
    base += encodedParameters;
    return true;
}

QXResult QXOAuth10Parameters::Sign(const std::wstring& consumerSecret, const std::wstring& tokenSecret,
                                   const std::wstring& url, bool usePost, std::wstring& signature) const {
    std::wstring base, consumer, token;
    if (!BuildBaseString(url, usePost, base) || !OAuth10Encode(consumerSecret, consumer) ||
        !OAuth10Encode(tokenSecret, token))
        return QXResult::InvalidArgument;
    std::string key, message;
    // The '&' stays even when the token secret is empty. Since both secrets are encoded, it is the
    // only raw '&' in the key: "c s" and "t&s" give "c%20s&t%26s".
    if (!WideStringToUTF8(consumer + L'&' + token, key) || !WideStringToUTF8(base, message))
        return QXResult::InvalidArgument;
    // A SHA-1 digest has 20 bytes; ComputeHmacSha1 gets only a pointer, so the buffer must have
    // its full size beforehand.
    std::vector<std::uint8_t> digest(20);
    ComputeHmacSha1(reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                    reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), digest.data());
    EncodeBase64(digest, signature);
    return QXResult::Ok;
}

bool BuildOAuth10SignatureBaseString(const std::wstring& url, const std::wstring& parameters, bool usePost,
                                     std::wstring& base) {
    QXOAuth10Parameters pairs;
    return pairs.AddFields(parameters) && pairs.BuildBaseString(url, usePost, base);
}

QXResult ComputeOAuth10Signature(const std::wstring& consumerSecret, const std::wstring& tokenSecret,
                                 const std::wstring& url, const std::wstring& parameters, bool usePost,
                                 std::wstring& signature) {
    QXOAuth10Parameters pairs;
    if (!pairs.AddFields(parameters))
        return QXResult::InvalidArgument;
    return pairs.Sign(consumerSecret, tokenSecret, url, usePost, signature);
}

bool AppendOAuth10NonceAndTimestamp(std::wstring& parameters) {
    std::wstring nonce;
    if (!CreateRandomString(nonce))
        return false;
    // With empty `parameters` the text starts with '&'; SplitFields skips the empty field this
    // makes.
    parameters += L"&oauth_nonce=" + nonce + L"&oauth_timestamp=" + std::to_wstring(std::time(nullptr));
    return true;
}
