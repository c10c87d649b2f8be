/*
 * Encrypts and decrypts byte buffers with RC2 in CBC mode through Nettle, padding on the way in
 * and checking and removing the padding on the way out. Both directions empty the output first and
 * then load the key, so a refused call leaves no result behind. Each works on its own copy of the
 * start vector, because Nettle overwrites the chaining block as it goes.
 */
#include "framework/core/QXRc2Cbc.h"

#include <nettle/arctwo.h>
#include <nettle/cbc.h>

#include <cstring>
#include <string.h> // explicit_bzero

namespace {

constexpr std::size_t kBlock = ARCTWO_BLOCK_SIZE;

// Wipes the key schedule when the call ends, whichever way it ends.
struct ScopedArctwo {
    arctwo_ctx ctx;
    ~ScopedArctwo() { explicit_bzero(&ctx, sizeof ctx); }
};

// Ranges are tested first because Nettle's call returns nothing that could report a bad key.
bool SetKey(ScopedArctwo& scoped, const std::uint8_t* key, std::size_t keySize, unsigned effectiveBits) {
    if (!key || keySize < ARCTWO_MIN_KEY_SIZE || keySize > ARCTWO_MAX_KEY_SIZE || effectiveBits < 1 ||
        effectiveBits > 1024)
        return false;
    arctwo_set_key_ekb(&scoped.ctx, keySize, key, effectiveBits);
    return true;
}

void EncryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
    arctwo_encrypt(static_cast<arctwo_ctx*>(const_cast<void*>(ctx)), length, dst, src);
}

void DecryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
    arctwo_decrypt(static_cast<arctwo_ctx*>(const_cast<void*>(ctx)), length, dst, src);
}

} // namespace

bool QXRc2CbcEncrypt(const std::uint8_t* key, std::size_t keySize, unsigned effectiveBits, const QXRc2Iv& iv,
                     const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
    out.clear();
    ScopedArctwo scoped;
    if (!SetKey(scoped, key, keySize, effectiveBits) || (!data && size != 0))
        return false;
    // Five bytes get three bytes of value 3; sixteen get a full block of eight 8s, so there is
    // always padding to remove.
    std::size_t pad = kBlock - size % kBlock;
    out.resize(size + pad);
    if (size != 0)
        std::memcpy(out.data(), data, size);
    std::memset(out.data() + size, static_cast<int>(pad), pad);
    QXRc2Iv chain = iv;
    cbc_encrypt(&scoped.ctx, EncryptBlocks, kBlock, chain.data(), out.size(), out.data(), out.data());
    return true;
}

bool QXRc2CbcDecrypt(const std::uint8_t* key, std::size_t keySize, unsigned effectiveBits, const QXRc2Iv& iv,
                     const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
    out.clear();
    ScopedArctwo scoped;
    if (!SetKey(scoped, key, keySize, effectiveBits) || !data || size == 0 || size % kBlock != 0)
        return false;
    out.resize(size);
    QXRc2Iv chain = iv;
    cbc_decrypt(&scoped.ctx, DecryptBlocks, kBlock, chain.data(), size, out.data(), data);
    std::size_t pad = out.back();
    // Bounding pad by the block size keeps the loop inside the buffer, which holds at least one
    // block here.
    bool wellFormed = pad >= 1 && pad <= kBlock;
    for (std::size_t i = 0; wellFormed && i < pad; ++i)
        wellFormed = out[size - 1 - i] == pad;
    if (!wellFormed) {
        // Wiped before clear(), which would only drop the size and leave the decrypted bytes in
        // memory.
        explicit_bzero(out.data(), out.size());
        out.clear();
        return false;
    }
    out.resize(size - pad);
    return true;
}
