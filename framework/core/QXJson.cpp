#include "framework/core/QXJson.h"

#include <cwchar>
#include <string>
#include <string_view>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "framework/core/QXFileHelpers.h"
#include "framework/core/QXTextStream.h"

namespace {

using WideEncoding = rapidjson::UTF32<wchar_t>;

// Iterative (no recursion on the call stack) and strict about encodings.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

// Longest text handed to the parser. Together with the exponent check below
// it keeps the reader's exponent arithmetic inside a 32-bit integer.
constexpr size_t kMaxTextLength = 128u << 20;

// Most significant digits of a negative exponent. This RapidJSON adds a
// negative exponent and the count of fraction digits without an overflow
// check, so a number such as 0.000000000001e-2147483639 made it index its
// table of powers of ten far out of bounds (a positive exponent is checked
// against 308). A double's decimal exponent has at most three digits, so six
// leave any real number alone.
constexpr int kMaxExponentDigits = 6;

// True when `p` starts more than kMaxExponentDigits significant digits.
template <typename Ch> bool IsLongExponent(const Ch* p, const Ch* end) {
    while (p < end && *p == '0')
        ++p;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (++digits > kMaxExponentDigits)
            return true;
    }
    return false;
}

// True when no number in the text has a negative exponent of more than
// kMaxExponentDigits significant digits. A text that is not JSON may pass
// (the parser refuses it).
template <typename Ch> bool HasSafeExponents(const Ch* text, const Ch* end) {
    // First a quick look at every '-' of the text: a long exponent is rare
    // even inside strings, so only a text with one is scanned in full.
    bool suspect = false;
    for (const Ch* p = text; p < end && !suspect; ++p) {
        p = std::char_traits<Ch>::find(p, static_cast<size_t>(end - p), Ch('-'));
        if (!p)
            break;
        suspect = p > text && (p[-1] == 'e' || p[-1] == 'E') && IsLongExponent(p + 1, end);
    }
    if (!suspect)
        return true;
    // Then the characters outside strings.
    const Ch* p = text;
    while (p < end) {
        Ch c = *p++;
        if (c == '"') {
            // Its end is the next quote that is not escaped, that is, not
            // preceded by an odd run of backslashes.
            for (;;) {
                const Ch* quote = std::char_traits<Ch>::find(p, static_cast<size_t>(end - p), Ch('"'));
                if (!quote)
                    return true; // an unterminated string: the parser refuses it
                const Ch* q = quote;
                while (q > p && q[-1] == '\\')
                    --q;
                p = quote + 1;
                if ((quote - q) % 2 == 0)
                    break;
            }
        } else if ((c == 'e' || c == 'E') && p < end && *p == '-' && IsLongExponent(p + 1, end)) {
            return false;
        }
    }
    return true;
}

// Passes the reader's events on to the document and stops the parse when arrays and objects nest deeper than
// kQXJSONMaxDepth.
class DepthLimitingHandler {
public:
    using Ch = wchar_t;
    explicit DepthLimitingHandler(QXJSONDocument& document) : m_document(document) {}

    bool Null() { return m_document.Null(); }
    bool Bool(bool b) { return m_document.Bool(b); }
    bool Int(int i) { return m_document.Int(i); }
    bool Uint(unsigned u) { return m_document.Uint(u); }
    bool Int64(int64_t i) { return m_document.Int64(i); }
    bool Uint64(uint64_t u) { return m_document.Uint64(u); }
    bool Double(double d) { return m_document.Double(d); }
    bool RawNumber(const Ch* str, rapidjson::SizeType length, bool copy) {
        return m_document.RawNumber(str, length, copy);
    }
    bool String(const Ch* str, rapidjson::SizeType length, bool copy) {
        return IsScalarText(str, length) && m_document.String(str, length, copy);
    }
    bool Key(const Ch* str, rapidjson::SizeType length, bool copy) {
        return IsScalarText(str, length) && m_document.Key(str, length, copy);
    }
    bool StartObject() { return Enter() && m_document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        --m_depth;
        return m_document.EndObject(count);
    }
    bool StartArray() { return Enter() && m_document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --m_depth;
        return m_document.EndArray(count);
    }

private:
    bool Enter() { return ++m_depth <= kQXJSONMaxDepth; }

    // The reader pairs a high surrogate escape with a low one but lets a lone
    // low surrogate escape through (and wide input may hold raw surrogates);
    // the program's UTF converters refuse such text, so the parse does too.
    static bool IsScalarText(const Ch* str, rapidjson::SizeType length) {
        for (rapidjson::SizeType i = 0; i < length; ++i) {
            if (str[i] >= 0xD800 && str[i] <= 0xDFFF)
                return false;
        }
        return true;
    }

    QXJSONDocument& m_document;
    unsigned m_depth = 0;
};

// Parses `stream` (of SourceEncoding) into the document; the document is
// null when the parse fails.
template <typename SourceEncoding, typename Stream> bool ParseInto(Stream& stream, QXJSONDocument& document) {
    bool ok = false;
    auto generate = [&](QXJSONDocument& target) {
        DepthLimitingHandler handler(target);
        rapidjson::GenericReader<SourceEncoding, WideEncoding> reader;
        ok = !reader.template Parse<kParseFlags>(stream, handler).IsError();
        return ok;
    };
    try {
        document.Populate(generate);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        document.SetNull();
    return ok;
}

// The member `key` of `object`, or null when `object` is not an object or
// has no such member.
const QXJSONValue* FindMember(const QXJSONValue& object, const std::wstring& key) {
    if (!object.IsObject())
        return nullptr;
    QXJSONValue name(rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size())));
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Sets out to the member `key` of `object` when it is of the kind that `is`
// asks for.
bool GetMemberOfKind(const QXJSONValue& object, const std::wstring& key, bool (QXJSONValue::*is)() const,
                     const QXJSONValue*& out) {
    const QXJSONValue* member = FindMember(object, key);
    if (!member || !(member->*is)())
        return false;
    out = member;
    return true;
}

} // namespace

bool ParseJSONUTF8(const char* text, size_t size, const std::shared_ptr<QXJSONDocument>& document) {
    if (!document)
        return false;
    if (!text || size > kMaxTextLength || !HasSafeExponents(text, text + size)) {
        document->SetNull();
        return false;
    }
    // A plain memory stream: unlike RapidJSON's encoded stream it does not
    // skip a byte-order mark.
    rapidjson::MemoryStream stream(text, size);
    return ParseInto<rapidjson::UTF8<>>(stream, *document);
}

bool ParseJSONText(const std::wstring& text, const std::shared_ptr<QXJSONDocument>& document) {
    if (!document)
        return false;
    const wchar_t* begin = text.c_str();
    size_t length = std::wcslen(begin);
    if (length > kMaxTextLength || !HasSafeExponents(begin, begin + length)) {
        document->SetNull();
        return false;
    }
    rapidjson::GenericStringStream<WideEncoding> stream(text.c_str());
    return ParseInto<WideEncoding>(stream, *document);
}

bool ParseJSONStream(std::wistream& stream, const std::shared_ptr<QXJSONDocument>& document) {
    if (!document)
        return false;
    std::wstringstream collected;
    std::wstring text;
    if (!ReadWideStream(collected, stream, QXTextEncodingWide)) {
        document->SetNull();
        return false;
    }
    return ParseJSONText(GetStreamText(collected, text), document);
}

bool LoadJSONFile(const LQXPath& path, const std::shared_ptr<QXJSONDocument>& document) {
    if (!document || !path.Exists() || !path.CanOpen())
        return false;
    std::string bytes;
    if (!ReadBinaryFile(path, bytes)) {
        document->SetNull();
        return false;
    }
    return ParseJSONUTF8(bytes.data(), bytes.size(), document);
}

bool GetJSONString(const QXJSONValue& object, const std::wstring& key, std::wstring& out) {
    const QXJSONValue* member = FindMember(object, key);
    if (!member || !member->IsString())
        return false;
    // The whole text, U+0000 included: cut at it, "a\u0000b" would read as
    // another text than the one sent.
    out.assign(member->GetString(), member->GetStringLength());
    return true;
}

bool GetJSONObject(const QXJSONValue& object, const std::wstring& key, const QXJSONValue*& out) {
    return GetMemberOfKind(object, key, &QXJSONValue::IsObject, out);
}

bool GetJSONArray(const QXJSONValue& object, const std::wstring& key, const QXJSONValue*& out) {
    return GetMemberOfKind(object, key, &QXJSONValue::IsArray, out);
}

bool GetJSONInteger(const QXJSONValue& object, const std::wstring& key, std::int32_t& out) {
    const QXJSONValue* member = FindMember(object, key);
    if (!member || !member->IsInt())
        return false;
    out = member->GetInt();
    return true;
}
