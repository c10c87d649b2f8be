/*
 * Turns a text into a string of hex digits enciphered under a passphrase, and back. Encrypting
 * takes the text as UTF-16LE, adds a zero unit, runs RC2 in CBC mode and writes each byte as two
 * digits; decrypting undoes these steps in reverse. Both directions derive the key in the same way
 * from the passphrase and the obscuring byte, so both values must match those used for encrypting.
 * Buffers with key or plain-text bytes sit in wrappers that zero them on every way out, exceptions
 * included.
 */
#include "framework/core/QXAtRestCipher.h"

#include "framework/core/QXRc2Cbc.h"
#include "framework/core/QXUtf.h"

#include <nettle/md5.h>

#include <array>
#include <new>
#include <string.h> // explicit_bzero
#include <vector>

namespace {

// Equals the full 16 bytes of the MD5 digest used as key. Both directions use it, and a change
// would make strings stored earlier unreadable.
constexpr unsigned kEffectiveKeyBits = 128;
using Key = std::array<std::uint8_t, MD5_DIGEST_SIZE>;

// Zeroes a buffer that held key or plain-text bytes when it goes.
template <typename Buffer> struct Wiped {
    Buffer value{};
    // explicit_bzero is used because the compiler may drop an ordinary memset on memory that is
    // about to be released.
    ~Wiped() {
        if (!value.empty())
            explicit_bzero(value.data(), value.size() * sizeof(value[0]));
    }
};

// The text up to its first zero character.
std::wstring UpToZero(const std::wstring& text) {
    return text.substr(0, text.find(L'\0'));
}

// The MD5 digest of the obscured passphrase written as UTF-8. A unit that the
// obscuring byte turns into zero is hashed as a zero byte like any other.
bool DeriveKey(const std::wstring& passphrase, std::uint8_t obscuringByte, Key& key) {
    Wiped<std::u16string> units;
    if (!WideStringToUTF16(UpToZero(passphrase), units.value))
        return false;
    // Only the low 8 bits of a unit change, while its top 6 bits decide the kind of surrogate.
    // With the byte 0x20, 0xD83D becomes 0xD81D, still a high surrogate, so pairs stay
    // convertible.
    for (char16_t& u : units.value)
        u = static_cast<char16_t>(u ^ obscuringByte); // surrogates stay surrogates of their kind
    Wiped<std::string> material;
    // A single unit needs at most 3 bytes and a surrogate pair 4 for its two units, so 5 units get
    // room for 15 bytes. The unused rest is left out of the hash through length.
    material.value.resize(units.value.size() * 3); // no unit takes more
    const char16_t* source = units.value.data();
    char* target = material.value.data();
    // The call moves target past the last byte written, which is what length is computed from.
    if (ConvertUTF16ToUTF8(source, source + units.value.size(), target, target + material.value.size()) !=
        QXUtfResult::Ok)
        return false;
    std::size_t length = static_cast<std::size_t>(target - material.value.data());
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, length, reinterpret_cast<const std::uint8_t*>(material.value.data()));
    md5_digest(&ctx, key.size(), key.data());
    explicit_bzero(&ctx, sizeof ctx);
    return true;
}

struct WipedKey {
    Key key{};
    ~WipedKey() { explicit_bzero(key.data(), key.size()); }
};

// Accepts both letter cases, though EncryptString writes lower case. Any other character gives -1,
// which Decipher takes as damage.
int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return static_cast<int>(c - L'0');
    if (c >= L'a' && c <= L'f')
        return static_cast<int>(c - L'a') + 10;
    if (c >= L'A' && c <= L'F')
        return static_cast<int>(c - L'A') + 10;
    return -1;
}

// The text of a stored form; false when the stored form is damaged.
bool Decipher(const std::wstring& passphrase, const std::wstring& stored, std::uint8_t obscuringByte,
              std::wstring& text) {
    text.clear();
    // Mirrors EncryptString, which stores an empty text as an empty string.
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
        // The first digit is the upper half: 3f gives 3 << 4 | 15, which is 63.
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
    std::size_t end = 0;
    // Steps by whole units, since a Latin letter has a zero high byte of its own. For Hi the bytes
    // are 48 00 69 00 00 00, and end stops at 4. The even size checked above keeps end + 1 in
    // range.
    while (end < plain.value.size() && (plain.value[end] != 0 || plain.value[end + 1] != 0))
        end += 2;
    if (end == plain.value.size())
        return false; // no zero unit ends the text
    UTF16LEToWideString(plain.value.data(), end, text);
    return true;
}

} // namespace

bool EncryptString(const std::wstring& passphrase, const std::wstring& text, std::wstring& out,
                   std::uint8_t obscuringByte) {
    // Emptied first, so every failure leaves out empty. For the same reason out must not be the
    // same object as text or passphrase, which are read afterwards.
    out.clear();
    try {
        Wiped<std::vector<std::uint8_t>> plain;
        if (!WideStringToUTF16LE(UpToZero(text), plain.value))
            return false;
        if (plain.value.empty())
            return true;
        WipedKey key;
        if (!DeriveKey(passphrase, obscuringByte, key.key))
            return false;
        // Adds the zero unit that Decipher searches for to find the end of the text; without it
        // decrypting would fail.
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
            // Upper half first, as Decipher expects: 0x3F becomes 3 and then f.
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
        // Deciphers into a local and writes out afterwards, so out may be the same object as
        // stored.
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
