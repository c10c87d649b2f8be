#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nettle/sha1.h>

// Block hashes for request signing. A hash object takes bytes with Update
// and gives its digest with Final, which also makes it ready for the next
// input. Once the total length overflows the object refuses further work.
class crypto_hash {
public:
    virtual ~crypto_hash() = default;

    // Starts a new input; true.
    virtual bool Init();
    // False when the object failed before or the total length overflows now.
    bool Update(const std::uint8_t* bytes, std::size_t length);
    // The digest as upper-case hexadecimal, two digits a byte; its Final's
    // result.
    bool HexDigest(std::string& out);
    // Writes the digest (GetDigestSize bytes) and starts a new input. False,
    // nothing written, when the object failed.
    virtual bool Final(std::uint8_t* out) = 0;

    virtual std::size_t GetDigestSize() const = 0;
    virtual std::size_t GetBlockSize() const = 0;
    virtual const char* GetName() const = 0;

    bool HasFailed() const { return m_failed; }
    std::uint64_t GetTotalLength() const { return m_totalLength; }

protected:
    // Takes bytes the base has counted.
    virtual void Absorb(const std::uint8_t* bytes, std::size_t length) = 0;
    // For tests of the overflow rule: the count as if that much was hashed.
    void SetTotalLengthForTest(std::uint64_t length) { m_totalLength = length; }

private:
    bool m_failed = false;
    std::uint64_t m_totalLength = 0;
};

// SHA-1 (FIPS 180-1), over nettle.
class sha1 : public crypto_hash {
public:
    sha1() { sha1::Init(); }
    bool Init() override;
    bool Final(std::uint8_t* out) override;
    std::size_t GetDigestSize() const override { return SHA1_DIGEST_SIZE; }
    std::size_t GetBlockSize() const override { return SHA1_BLOCK_SIZE; }
    const char* GetName() const override { return "SHA1"; }

protected:
    void Absorb(const std::uint8_t* bytes, std::size_t length) override;

private:
    sha1_ctx m_context{};
};

// HMAC (RFC 2104) over SHA-1 of `message` with `key`; fills 20 bytes.
void ComputeHmacSha1(const std::uint8_t* message, std::size_t messageLength, const std::uint8_t* key,
                     std::size_t keyLength, std::uint8_t out[20]);

// Base64 (RFC 4648, standard alphabet, '=' padding) of `bytes` as wide text.
void EncodeBase64(const std::vector<std::uint8_t>& bytes, std::wstring& out);
