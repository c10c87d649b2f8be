/*
 * Counts and hashes runs of bytes and turns digests into text. Update does the counting and the
 * overflow check in the base and hands the bytes to Absorb; HexDigest goes through Final, which
 * resets the count, so a digest ends its input. The HMAC and Base64 functions keep no state
 * between calls.
 */
#include "app/photosite/QXSha1.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>

#include <limits>

bool crypto_hash::Init() {
    m_failed = false;
    m_totalLength = 0;
    return true;
}

bool crypto_hash::Update(const std::uint8_t* bytes, std::size_t length) {
    if (m_failed)
        return false;
    // Compares with the room that is left, since adding first would wrap. With the count at the
    // maximum minus 1, one byte fits and two set the failure flag.
    if (length > std::numeric_limits<std::uint64_t>::max() - m_totalLength) {
        m_failed = true;
        return false;
    }
    m_totalLength += length;
    if (length > 0)
        Absorb(bytes, length);
    return true;
}

bool crypto_hash::HexDigest(std::string& out) {
    std::vector<std::uint8_t> digest(GetDigestSize());
    if (!Final(digest.data()))
        return false;
    static const char kDigits[] = "0123456789ABCDEF";
    out.clear();
    for (std::uint8_t byte : digest) {
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0f]);
    }
    return true;
}

bool sha1::Init() {
    crypto_hash::Init();
    sha1_init(&m_context);
    return true;
}

void sha1::Absorb(const std::uint8_t* bytes, std::size_t length) {
    sha1_update(&m_context, length, bytes);
}

bool sha1::Final(std::uint8_t* out) {
    if (HasFailed())
        return false;
    // nettle pads, writes the digest and starts over.
    sha1_digest(&m_context, SHA1_DIGEST_SIZE, out);
    // The digest call resets nettle's context only; the count kept in the base needs its own
    // reset.
    crypto_hash::Init();
    return true;
}

void ComputeHmacSha1(const std::uint8_t* message, std::size_t messageLength, const std::uint8_t* key,
                     std::size_t keyLength, std::uint8_t out[20]) {
    hmac_sha1_ctx context;
    hmac_sha1_set_key(&context, keyLength, key);
    hmac_sha1_update(&context, messageLength, message);
    hmac_sha1_digest(&context, SHA1_DIGEST_SIZE, out);
}

void EncodeBase64(const std::vector<std::uint8_t>& bytes, std::wstring& out) {
    // Four characters for each started group of three bytes, so 20 bytes need 28.
    std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    if (!bytes.empty())
        base64_encode_raw(text.data(), bytes.size(), bytes.data());
    // Base64 is ASCII, so widening is exact.
    out.assign(text.begin(), text.end());
}
