// SHA-1 (FIPS 180-1), HMAC-SHA1 (RFC 2202) and Base64 (RFC 4648) vectors.
#include "app/photosite/QXSha1.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Hashes one string with a fresh object, so no state carries over between calls. The EXPECT lines
// record a failure and go on, so a failed digest comes back as an empty string.
std::string Hex(const std::string& input) {
    sha1 hash;
    EXPECT_TRUE(hash.Update(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
    std::string out;
    EXPECT_TRUE(hash.HexDigest(out));
    return out;
}

TEST(QXSha1, FipsVectorsInUpperCaseHex) {
    EXPECT_EQ(Hex("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    // The input has 56 bytes. With the padding byte and the 8-byte length that makes 65, one more
    // than a block holds, so the padding spills into a second block.
    EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
    EXPECT_EQ(Hex(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

TEST(QXSha1, AMillionAsInChunksAndFinalStartsOver) {
    sha1 hash;
    std::string chunk(1000, 'a');
    // 1000 bytes are 15 blocks of 64 and 40 bytes more, so a chunk can leave part of a block for
    // the next call to complete.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(hash.Update(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
    EXPECT_EQ(hash.GetTotalLength(), 1000000u);
    std::string out;
    ASSERT_TRUE(hash.HexDigest(out));
    EXPECT_EQ(out, "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
    // The object hashes again from the start.
    EXPECT_EQ(hash.GetTotalLength(), 0u);
    ASSERT_TRUE(hash.Update(reinterpret_cast<const std::uint8_t*>("abc"), 3));
    ASSERT_TRUE(hash.HexDigest(out));
    EXPECT_EQ(out, "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(hash.GetDigestSize(), 20u);
    EXPECT_EQ(hash.GetBlockSize(), 64u);
    EXPECT_STREQ(hash.GetName(), "SHA1");
}

// Opens the protected count setter to the test, since hashing close to 2^64 bytes for real is out
// of reach.
class NearlyFullSha1 : public sha1 {
public:
    void Fill(std::uint64_t length) { SetTotalLengthForTest(length); }
};

TEST(QXSha1, ALengthOverflowStopsTheHashUntilInit) {
    NearlyFullSha1 hash;
    // Leaves room for one byte. The first Update brings the count to the maximum; the second finds
    // 0 left, and 1 > 0 makes it fail.
    hash.Fill(std::numeric_limits<std::uint64_t>::max() - 1);
    const std::uint8_t bytes[2] = {1, 2};
    EXPECT_TRUE(hash.Update(bytes, 1));
    EXPECT_FALSE(hash.Update(bytes, 1));
    EXPECT_TRUE(hash.HasFailed());
    // Zero bytes would fit, but the failure flag is tested before the length.
    EXPECT_FALSE(hash.Update(bytes, 0));
    std::string out = "untouched";
    // Final refuses before HexDigest clears its output, so the caller's text survives.
    EXPECT_FALSE(hash.HexDigest(out));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(hash.Init());
    EXPECT_EQ(Hex(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

// Reads two digits at a time, so "0b" becomes the byte 11. The loop bound drops an odd last digit,
// and std::stoi throws on a pair that does not start with a number.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Lower-case digits to match the expected HMAC strings; HexDigest's upper case would not compare
// equal.
std::string HexOf(const std::uint8_t* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

TEST(QXHmacSha1, Rfc2202TestCases) {
    struct Case {
        std::string key;
        std::string data;
        const char* digest;
    };
    // The 80-byte keys exceed the 64-byte block of SHA-1, so HMAC hashes them first; the shorter
    // keys are used as they are, padded with zeros.
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        std::uint8_t out[20];
        ComputeHmacSha1(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size(),
                        reinterpret_cast<const std::uint8_t*>(c.key.data()), c.key.size(), out);
        EXPECT_EQ(HexOf(out, 20), c.digest);
    }
}

TEST(QXBase64, Rfc4648VectorsAndTheDigestLength) {
    // The inputs cover each remainder modulo 3: one byte left over gives two '=', two give one,
    // none gives none. The bytes fb ff split into 62, 63 and 60, which reaches '+' and '/'.
    const std::pair<std::string, std::wstring> cases[] = {
        {"", L""},
        {"f", L"Zg=="},
        {"fo", L"Zm8="},
        {"foo", L"Zm9v"},
        {"foob", L"Zm9vYg=="},
        {"fooba", L"Zm9vYmE="},
        {"foobar", L"Zm9vYmFy"},
        {"\xfb\xff", L"+/8="},
    };
    for (const auto& [input, expected] : cases) {
        std::wstring out = L"old";
        EncodeBase64(std::vector<std::uint8_t>(input.begin(), input.end()), out);
        EXPECT_EQ(out, expected) << input;
    }
    std::wstring digest;
    // 20 bytes are six groups of three and one of two: 7 * 4 = 28 characters, with the only '=' at
    // index 27.
    EncodeBase64(std::vector<std::uint8_t>(20, 0xff), digest);
    EXPECT_EQ(digest.size(), 28u);
    EXPECT_EQ(digest.find(L'='), 27u);
}

} // namespace
