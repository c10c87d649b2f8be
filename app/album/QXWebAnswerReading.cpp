/*
 * Reads numbers, times and nested texts out of JSON members whose form varies between answers, and
 * encodes text for a query. The readers that want digits in a string share one strict decimal
 * parser, which takes no sign, space or other character. Values are checked in locals before `out`
 * is written, so a failed number or time leaves the caller's value as it was.
 */
#include "app/album/QXWebAnswerReading.h"

#include "framework/core/QXUtf.h"

#include <limits>

namespace {

template <typename Number> bool ParseDecimal(std::wstring_view text, Number& out) {
    if (text.empty())
        return false;
    Number value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        const Number digit = static_cast<Number>(c - L'0');
        // Tests before multiplying, as the product could already have wrapped. For 32 bits and a
        // value of 429496729, a digit of 5 gives the limit 429496729 and passes; a 6 gives
        // 429496728 and is refused.
        if (value > (std::numeric_limits<Number>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

const QXJSONValue* Member(const QXJSONValue& object, const std::wstring& key) {
    if (!object.IsObject())
        return nullptr;
    // The first member of that name wins if the object has it twice. The comparison uses the
    // stored length, so a zero character inside a name does not cut it short.
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        if (it->name.IsString() &&
            key.compare(0, std::wstring::npos, it->name.GetString(), it->name.GetStringLength()) == 0)
            return &it->value;
    return nullptr;
}

} // namespace

bool ParseDecimalUInt32(std::wstring_view text, std::uint32_t& out) {
    return ParseDecimal(text, out);
}

bool ParseDecimalUInt64(std::wstring_view text, std::uint64_t& out) {
    return ParseDecimal(text, out);
}

bool GetJSONInteger64(const QXJSONValue& object, const std::wstring& key, std::int64_t& out) {
    const QXJSONValue* value = Member(object, key);
    if (!value || !value->IsInt64())
        return false;
    out = value->GetInt64();
    return true;
}

bool GetJSONSize(const QXJSONValue& object, const std::wstring& key, std::int32_t& out) {
    std::int32_t number = 0;
    // A negative number is refused at once; only a member that is not read as an integer is tried
    // as a string of digits.
    if (GetJSONInteger(object, key, number)) {
        if (number < 0)
            return false;
        out = number;
        return true;
    }
    std::wstring text;
    std::uint32_t parsed = 0;
    // The parser allows up to 4294967295, so "2147483648" must be stopped here before the cast.
    if (!GetJSONString(object, key, text) || !ParseDecimalUInt32(text, parsed) ||
        parsed > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    out = static_cast<std::int32_t>(parsed);
    return true;
}

bool GetJSONUnixTime(const QXJSONValue& object, const std::wstring& key, QXDateTime& out) {
    std::wstring text;
    std::uint32_t seconds = 0;
    QXDateTime time;
    if (!GetJSONString(object, key, text) || !ParseDecimalUInt32(text, seconds) ||
        !UnixTimeToDateTime(seconds, time))
        return false;
    out = time;
    return true;
}

bool GetJSONContent(const QXJSONValue& object, const std::wstring& key, std::wstring& out) {
    const QXJSONValue* inner = nullptr;
    return GetJSONObject(object, key, inner) && GetJSONString(*inner, L"_content", out);
}

std::wstring EncodeURLComponent(const std::wstring& text) {
    std::string bytes;
    // Text that cannot be converted gives an empty result, the same as empty text does.
    if (!WideStringToUTF8(text, bytes))
        return {};
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    out.reserve(bytes.size() * 3);
    // Works on UTF-8 bytes, so "é" becomes "%C3%A9". They must be unsigned, or bytes from 0x80 up
    // could give a negative index into the hex digits.
    for (unsigned char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<wchar_t>(c);
        } else {
            out += L'%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
