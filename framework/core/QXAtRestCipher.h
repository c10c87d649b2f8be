#pragma once

#include <cstdint>
#include <string>

// Secrets kept in the XML files (account tokens, password preferences) are
// stored enciphered, as lower-case hexadecimal text.
//
// Key: the MD5 digest of the key material, which is the passphrase's UTF-16
// units each XOR-ed with the obscuring byte, written as UTF-8 (every byte of
// it hashed, a zero unit included). Cipher: RC2 with that 16-byte key and 128
// effective bits, CBC with a zero initialisation vector, PKCS#5 padding.
// Plain data: the text's UTF-16LE units followed by one zero unit, so a text
// of n units stores as 2n + 2 bytes rounded up to the next whole 8-byte
// block (a full padding block when already whole), two hex digits a byte.
// Text and passphrase are taken up to their first zero character.

// The obscuring byte every stored secret so far was written with. A caller
// that keeps its own value in a setting passes it; changing it makes the
// secrets stored under the old value unreadable.
inline constexpr std::uint8_t kQXCipherDefaultObscuringByte = 0x9D;

// The account store's passphrase when its setting holds none: the value the
// account files have always been written with.
inline constexpr const wchar_t* kQXDefaultAccountPassphrase = L"{9A27D6C0-5B13-4E92-8D71-C0B36E2A9F58}";

// Sets `out` to the stored form of `text`. An empty text gives an empty out
// and true. False with an empty out when the text or passphrase holds a value
// past U+10FFFF, the passphrase ends in an unpaired high surrogate, or memory
// runs short; nothing of the plain text is written out. Other unpaired
// surrogates are enciphered as units of their own.
bool EncryptString(const std::wstring& passphrase, const std::wstring& text, std::wstring& out,
                   std::uint8_t obscuringByte = kQXCipherDefaultObscuringByte);

// Sets `out` to the text of a stored form. An empty stored form gives an
// empty out and true. False with an empty out when the stored form is
// damaged: not whole pairs of hex digits (either case), not whole cipher
// blocks, wrong padding (which is also what a wrong passphrase usually
// gives), or no zero unit after the text; or when the passphrase cannot be
// used (as above). When memory runs short: false, out unchanged.
bool DecryptString(const std::wstring& passphrase, const std::wstring& stored, std::wstring& out,
                   std::uint8_t obscuringByte = kQXCipherDefaultObscuringByte);
