#include "framework/core/QXAtRestCipher.h"

#include "framework/core/QXRc2Cbc.h"

#include <nettle/md5.h>

#include <array>
#include <new>
#include <string.h> // explicit_bzero
#include <vector>

namespace {

constexpr unsigned kEffectiveKeyBits = 128;
using Key = std::array<std::uint8_t, MD5_DIGEST_SIZE>;

// Zeroes a buffer that held key or plain-text bytes when it goes.
template <typename Buffer> struct Wiped {
    Buffer value{};
    ~Wiped() {
        if (!value.empty())
            explicit_bzero(value.data(), value.size() * sizeof(value[0]));
    }
};

// UTF-32 to UTF-16 units, up to the first zero character. False for a
// surrogate code point or a value past U+10FFFF.
bool ToUTF16Units(const std::wstring& text, std::u16string& units) {
    units.clear();
    for (wchar_t c : text) {
        auto v = static_cast<char32_t>(c);
        if (v == 0)
            break;
        if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF)
            return false;
        if (v < 0x10000) {
            units.push_back(static_cast<char16_t>(v));
        } else {
            v -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return true;
}

// Decodes one code point at units[i], advancing i. False for a lone surrogate.
bool NextCodePoint(const std::u16string& units, std::size_t& i, char32_t& v) {
    char32_t u = units[i++];
    if (u >= 0xDC00 && u <= 0xDFFF)
        return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (i >= units.size() || units[i] < 0xDC00 || units[i] > 0xDFFF)
            return false;
        u = 0x10000 + ((u - 0xD800) << 10) + (units[i++] - 0xDC00);
    }
    v = u;
    return true;
}

// The MD5 digest of the obscured passphrase written as UTF-8. A unit that the
// obscuring byte turns into zero is hashed as a zero byte like any other.
bool DeriveKey(const std::wstring& passphrase, std::uint8_t obscuringByte, Key& key) {
    Wiped<std::u16string> units;
    if (!ToUTF16Units(passphrase, units.value))
        return false;
    for (char16_t& u : units.value)
        u = static_cast<char16_t>(u ^ obscuringByte);
    Wiped<std::string> material;
    material.value.reserve(units.value.size() * 3);
    for (std::size_t i = 0; i < units.value.size();) {
        char32_t v = 0;
        if (!NextCodePoint(units.value, i, v))
            return false; // cannot happen: the XOR keeps surrogates paired
        std::string& m = material.value;
        if (v < 0x80) {
            m.push_back(static_cast<char>(v));
        } else if (v < 0x800) {
            m.push_back(static_cast<char>(0xC0 | (v >> 6)));
            m.push_back(static_cast<char>(0x80 | (v & 0x3F)));
        } else if (v < 0x10000) {
            m.push_back(static_cast<char>(0xE0 | (v >> 12)));
            m.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
            m.push_back(static_cast<char>(0x80 | (v & 0x3F)));
        } else {
            m.push_back(static_cast<char>(0xF0 | (v >> 18)));
            m.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
            m.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
            m.push_back(static_cast<char>(0x80 | (v & 0x3F)));
        }
    }
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, material.value.size(), reinterpret_cast<const std::uint8_t*>(material.value.data()));
    md5_digest(&ctx, key.size(), key.data());
    explicit_bzero(&ctx, sizeof ctx);
    return true;
}

struct WipedKey {
    Key key{};
    ~WipedKey() { explicit_bzero(key.data(), key.size()); }
};

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// The text of a stored form; false when the stored form is damaged.
bool Decipher(const std::wstring& passphrase, const std::wstring& stored, std::uint8_t obscuringByte,
              std::wstring& text) {
    text.clear();
    if (stored.empty())
        return true;
    if (stored.size() % 2 != 0)
        return false;
    std::vector<std::uint8_t> cipher;
    cipher.reserve(stored.size() / 2);
    for (std::size_t i = 0; i < stored.size(); i += 2) {
        int high = HexValue(stored[i]);
        int low = HexValue(stored[i + 1]);
        if (high < 0 || low < 0)
            return false;
        cipher.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    WipedKey key;
    if (!DeriveKey(passphrase, obscuringByte, key.key))
        return false;
    Wiped<std::vector<std::uint8_t>> plain;
    if (!QXRc2CbcDecrypt(key.key.data(), key.key.size(), kEffectiveKeyBits, QXRc2Iv{}, cipher.data(),
                         cipher.size(), plain.value))
        return false;
    if (plain.value.size() % 2 != 0)
        return false;
    Wiped<std::u16string> units;
    bool terminated = false;
    for (std::size_t i = 0; i < plain.value.size(); i += 2) {
        auto u = static_cast<char16_t>(plain.value[i] | plain.value[i + 1] << 8);
        if (u == 0) {
            terminated = true;
            break;
        }
        units.value.push_back(u);
    }
    if (!terminated)
        return false;
    text.reserve(units.value.size());
    for (std::size_t i = 0; i < units.value.size();) {
        char32_t v = 0;
        if (!NextCodePoint(units.value, i, v))
            return false;
        text.push_back(static_cast<wchar_t>(v));
    }
    return true;
}

} // namespace

bool EncryptString(const std::wstring& passphrase, const std::wstring& text, std::wstring& out,
                   std::uint8_t obscuringByte) {
    out.clear();
    try {
        Wiped<std::u16string> units;
        if (!ToUTF16Units(text, units.value))
            return false;
        if (units.value.empty())
            return true;
        WipedKey key;
        if (!DeriveKey(passphrase, obscuringByte, key.key))
            return false;
        Wiped<std::vector<std::uint8_t>> plain;
        plain.value.reserve(units.value.size() * 2 + 2);
        for (char16_t u : units.value) {
            plain.value.push_back(static_cast<std::uint8_t>(u & 0xFF));
            plain.value.push_back(static_cast<std::uint8_t>(u >> 8));
        }
        plain.value.push_back(0);
        plain.value.push_back(0);
        std::vector<std::uint8_t> cipher;
        if (!QXRc2CbcEncrypt(key.key.data(), key.key.size(), kEffectiveKeyBits, QXRc2Iv{}, plain.value.data(),
                             plain.value.size(), cipher))
            return false;
        static constexpr wchar_t kDigits[] = L"0123456789abcdef";
        std::wstring stored;
        stored.reserve(cipher.size() * 2);
        for (std::uint8_t b : cipher) {
            stored.push_back(kDigits[b >> 4]);
            stored.push_back(kDigits[b & 0x0F]);
        }
        out = std::move(stored);
        return true;
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}

bool DecryptString(const std::wstring& passphrase, const std::wstring& stored, std::wstring& out,
                   std::uint8_t obscuringByte) {
    try {
        Wiped<std::wstring> text;
        if (!Decipher(passphrase, stored, obscuringByte, text.value)) {
            out.clear();
            return false;
        }
        out = std::move(text.value);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
