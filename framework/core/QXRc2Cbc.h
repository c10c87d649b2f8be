#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// RC2 (RFC 2268) in CBC mode with PKCS#5 padding. The key is 1 to 128 bytes;
// the effective key length is given in bits (1 to 1024).

using QXRc2Iv = std::array<std::uint8_t, 8>;

// Sets `out` to the cipher text: the data plus 1 to 8 padding bytes, so
// always a whole number of 8-byte blocks and never empty. False (out empty)
// for a key or effective length out of range.
bool QXRc2CbcEncrypt(const std::uint8_t* key, std::size_t keySize, unsigned effectiveBits, const QXRc2Iv& iv,
                     const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

// Sets `out` to the plain data with the padding taken off. False (out empty)
// for a key or effective length out of range, a cipher text that is empty or
// not a whole number of blocks, or padding that is not well-formed.
bool QXRc2CbcDecrypt(const std::uint8_t* key, std::size_t keySize, unsigned effectiveBits, const QXRc2Iv& iv,
                     const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);
