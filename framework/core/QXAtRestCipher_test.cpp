#include "framework/core/QXAtRestCipher.h"
#include "framework/core/QXRc2Cbc.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 0x0F]);
    }
    return hex;
}

// The test vectors of RFC 2268, section 5 (one block each, so the first
// block of CBC with a zero vector is the plain block cipher).
struct Rc2Vector {
    const char* key;
    unsigned effectiveBits;
    const char* plain;
    const char* cipher;
};

const Rc2Vector kRfc2268[] = {
    {"0000000000000000", 63, "0000000000000000", "ebb773f993278eff"},
    {"ffffffffffffffff", 64, "ffffffffffffffff", "278b27e42e2f0d49"},
    {"3000000000000000", 64, "1000000000000001", "30649edf9be7d2c2"},
    {"88", 64, "0000000000000000", "61a8a244adacccf0"},
    {"88bca90e90875a", 64, "0000000000000000", "6ccf4308974c267f"},
    {"88bca90e90875a7f0f79c384627bafb2", 64, "0000000000000000", "1a807d272bbe5db1"},
    {"88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000", "2269552ab0f85ca6"},
    {"88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e", 129, "0000000000000000",
     "5b78d3a43dfff1f1"},
};

TEST(QXRc2Cbc, MatchesRfc2268VectorsAndPadsAWholeBlock) {
    for (const auto& v : kRfc2268) {
        SCOPED_TRACE(std::string(v.key) + "/" + std::to_string(v.effectiveBits));
        auto key = FromHex(v.key);
        auto plain = FromHex(v.plain);
        std::vector<std::uint8_t> cipher;
        ASSERT_TRUE(
            QXRc2CbcEncrypt(key.data(), key.size(), v.effectiveBits, QXRc2Iv{}, plain.data(), 8, cipher));
        ASSERT_EQ(cipher.size(), 16u); // a whole block of padding after a whole block of data
        EXPECT_EQ(ToHex(cipher, 8), v.cipher);

        std::vector<std::uint8_t> back;
        ASSERT_TRUE(QXRc2CbcDecrypt(key.data(), key.size(), v.effectiveBits, QXRc2Iv{}, cipher.data(),
                                    cipher.size(), back));
        EXPECT_EQ(back, plain);
    }
}

TEST(QXRc2Cbc, RefusesBadKeysAndDamagedCipherText) {
    auto key = FromHex("88bca90e90875a7f0f79c384627bafb2");
    std::vector<std::uint8_t> data(5, 0x41), cipher, out{1};
    EXPECT_FALSE(QXRc2CbcEncrypt(key.data(), 0, 128, QXRc2Iv{}, data.data(), data.size(), cipher));
    EXPECT_FALSE(QXRc2CbcEncrypt(key.data(), key.size(), 0, QXRc2Iv{}, data.data(), data.size(), cipher));
    EXPECT_FALSE(QXRc2CbcEncrypt(key.data(), key.size(), 1025, QXRc2Iv{}, data.data(), data.size(), cipher));

    ASSERT_TRUE(QXRc2CbcEncrypt(key.data(), key.size(), 128, QXRc2Iv{}, data.data(), data.size(), cipher));
    ASSERT_EQ(cipher.size(), 8u);
    EXPECT_FALSE(QXRc2CbcDecrypt(key.data(), key.size(), 128, QXRc2Iv{}, cipher.data(), 0, out));
    EXPECT_FALSE(QXRc2CbcDecrypt(key.data(), key.size(), 128, QXRc2Iv{}, cipher.data(), 7, out));
    EXPECT_TRUE(out.empty());
    cipher[7] ^= 0x01; // damages the padding of the only block
    EXPECT_FALSE(QXRc2CbcDecrypt(key.data(), key.size(), 128, QXRc2Iv{}, cipher.data(), cipher.size(), out));
}

// Stored forms computed independently, with Python and the OpenSSL command:
//   material = passphrase as UTF-16LE, the low byte of every unit XOR 0x9D,
//              decoded back and encoded as UTF-8
//   key      = md5(material)
//   stored   = hex(openssl enc -rc2-cbc -K <key> -iv 0000000000000000
//                  -provider legacy -provider default  <<< UTF-16LE(text) 00 00)
// OpenSSL's rc2-cbc with a 16-byte key uses 128 effective bits.
struct StoredVector {
    const wchar_t* passphrase;
    const wchar_t* text;
    const wchar_t* stored;
};

const StoredVector kIndependent[] = {
    // key 1a0ccdc43d827053abbbbc9e3f725590; the text has a pair of surrogates.
    {kQXDefaultAccountPassphrase, L"t\u00f6k\u20acn \U0001F5BC",
     L"3129bb498995c8472783a5aa910ea139e094a0beb4f381ea"},
    // key 77d318abcbc39fbfc5a7b57cad049d3b
    {L"pass", L"a", L"410d2c8f6251c488"},
};

TEST(QXAtRestCipher, StoredFormMatchesIndependentComputation) {
    for (const auto& v : kIndependent) {
        SCOPED_TRACE(v.stored);
        std::wstring stored, text;
        ASSERT_TRUE(EncryptString(v.passphrase, v.text, stored));
        EXPECT_EQ(stored, v.stored);
        ASSERT_TRUE(DecryptString(v.passphrase, v.stored, text));
        EXPECT_EQ(text, v.text);

        std::wstring upper = v.stored;
        for (wchar_t& c : upper)
            c = static_cast<wchar_t>(std::towupper(c));
        ASSERT_TRUE(DecryptString(v.passphrase, upper, text));
        EXPECT_EQ(text, v.text);
    }
}

TEST(QXAtRestCipher, RoundTripsWithLengthsByUtf16Units) {
    struct Case {
        std::wstring text;
        std::size_t hexDigits;
    };
    const Case cases[] = {
        {L"a", 16},           // 4 plain bytes
        {L"ab", 16},          // 6
        {L"abc", 32},         // 8: a whole block of padding follows
        {L"abcd", 32},        // 10
        {L"\U0001F5BC", 16},  // one character, two units
        {L"ab\U0001F5BC", 32} // four units
    };
    const std::wstring passphrase = L"{00000000-1111-2222-3333-444444444444}";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hexDigits);
        std::wstring stored, again, text;
        ASSERT_TRUE(EncryptString(passphrase, c.text, stored));
        EXPECT_EQ(stored.size(), c.hexDigits);
        EXPECT_EQ(stored.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
        ASSERT_TRUE(EncryptString(passphrase, c.text, again));
        EXPECT_EQ(again, stored); // no random vector: the same every time
        ASSERT_TRUE(DecryptString(passphrase, stored, text));
        EXPECT_EQ(text, c.text);
    }

    std::wstring out = L"old";
    EXPECT_TRUE(EncryptString(passphrase, L"", out));
    EXPECT_TRUE(out.empty());
    out = L"old";
    EXPECT_TRUE(DecryptString(passphrase, L"", out));
    EXPECT_TRUE(out.empty());
}

TEST(QXAtRestCipher, KeyDependsOnWholePassphraseAndObscuringByte) {
    std::wstring plainKey, cutKey, otherByte;
    ASSERT_TRUE(EncryptString(L"a", L"secret", plainKey));
    // U+009D XOR the obscuring byte is a zero unit; the key material goes on
    // past it.
    ASSERT_TRUE(EncryptString(L"a\u009Db", L"secret", cutKey));
    EXPECT_NE(cutKey, plainKey);
    std::wstring text;
    ASSERT_TRUE(DecryptString(L"a\u009Db", cutKey, text));
    EXPECT_EQ(text, L"secret");

    ASSERT_TRUE(EncryptString(L"a", L"secret", otherByte, 0xC3));
    EXPECT_NE(otherByte, plainKey);
    ASSERT_TRUE(DecryptString(L"a", otherByte, text, 0xC3));
    EXPECT_EQ(text, L"secret");
}

TEST(QXAtRestCipher, DamagedStoredFormsAreRefused) {
    // "pass" vectors computed like kIndependent; the plain data is given.
    const wchar_t* damaged[] = {
        L"410d2c8f6251c48",                  // odd length
        L"410d2c8f6251c4",                   // not a whole block
        L"410d2c8f6251c48g",                 // not hex
        L" 10d2c8f6251c488",                 // blank where a digit belongs
        L"+10d2c8f6251c488",                 // sign where a digit belongs
        L"410d2c8f6251c489",                 // padding broken
        L"410d2c8f6251c488410d2c8f6251c488", // second block pads wrongly
        L"449603b71020fc6c",                 // "ab" without the zero unit
        L"c9403c5993b6b16a",                 // 61 00 00: an odd number of bytes
    };
    for (const wchar_t* stored : damaged) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(stored)));
        std::wstring out = L"old";
        EXPECT_FALSE(DecryptString(L"pass", stored, out));
        EXPECT_TRUE(out.empty());
    }

    std::wstring out = L"old";
    EXPECT_FALSE(DecryptString(L"wrong", L"410d2c8f6251c488", out));
    EXPECT_TRUE(out.empty());

    // 61 00 00 00 62 00 00 00: the text ends at the first zero unit.
    ASSERT_TRUE(DecryptString(L"pass", L"c419e3e869d7466f7a728d62a556f70f", out));
    EXPECT_EQ(out, L"a");
}

TEST(QXAtRestCipher, UnpairedSurrogatesAreKeptAndValuesPastUnicodeRefused) {
    const std::wstring lone(1, static_cast<wchar_t>(0xD800));
    std::wstring out;
    // 00 d8 00 00, computed like kIndependent.
    ASSERT_TRUE(EncryptString(L"pass", lone, out));
    EXPECT_EQ(out, L"a04c1f87f067aee9");
    ASSERT_TRUE(DecryptString(L"pass", L"a04c1f87f067aee9", out));
    EXPECT_EQ(out, lone);

    out = L"old";
    EXPECT_FALSE(EncryptString(L"pass", std::wstring(1, static_cast<wchar_t>(0x110000)), out));
    EXPECT_TRUE(out.empty());
    out = L"old";
    EXPECT_FALSE(EncryptString(std::wstring(1, static_cast<wchar_t>(0x110000)), L"text", out));
    EXPECT_TRUE(out.empty());
    out = L"old";
    EXPECT_FALSE(DecryptString(L"pass" + lone, L"410d2c8f6251c488", out));
    EXPECT_TRUE(out.empty());
}

} // namespace
