/*
 * Turns ids into the folder and file names of the photo cache without touching the disk. Site and
 * account names only have characters replaced, so two of them may end up alike; album and photo
 * ids are escaped or hashed to keep them apart. The bucket is computed from the raw id, so it does
 * not depend on how the file name is written.
 */
#include "app/album/QXPhotoCachePaths.h"

#include "app/photosite/QXSha1.h"
#include "framework/core/QXCrc32.h"
#include "framework/core/QXUtf.h"

#include <cstdint>
#include <vector>

const wchar_t* CacheKindFolderName(QXCacheKind kind) {
    return kind == QXCacheKind::Thumbnail ? L"Thumbnail" : L"Content";
}

std::wstring CacheSafeName(const std::wstring& id) {
    static const std::wstring kReplaced = L".\\/:*?\"<>|\t\r\n";
    std::wstring name = id;
    for (wchar_t& c : name)
        if (kReplaced.find(c) != std::wstring::npos)
            c = L'!';
    return name;
}

namespace {

// "%%" and the SHA-1 of the bytes in hexadecimal.
std::wstring DigestName(const std::vector<std::uint8_t>& bytes) {
    sha1 hash;
    std::string hex;
    if (!hash.Update(bytes.data(), bytes.size()) || !hash.HexDigest(hex))
        return L"%%";
    return L"%%" + std::wstring(hex.begin(), hex.end());
}

} // namespace

std::wstring CacheFileName(const std::wstring& id) {
    static const std::wstring kEscaped = L"%.\\/:*?\"<>|";
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring name;
    for (wchar_t c : id) {
        const auto code = static_cast<std::uint32_t>(c);
        // The characters escaped here all lie below 0x80, so two digits are enough: '/' is 0x2F
        // and becomes "%2F".
        if (code < 0x20 || code == 0x7F || kEscaped.find(c) != std::wstring::npos) {
            name += L'%';
            name += kHex[(code >> 4) & 0xF];
            name += kHex[code & 0xF];
        } else {
            name += c;
        }
    }
    std::string utf8;
    // The limit counts UTF-8 bytes, not characters: 54 characters of three bytes each make 162 and
    // go on to the digest.
    if (WideStringToUTF8(name, utf8) && utf8.size() <= kMaxEscapedCacheNameBytes)
        return name;
    std::vector<std::uint8_t> bytes;
    if (WideStringToUTF8(id, utf8)) {
        bytes.assign(utf8.begin(), utf8.end());
    } else {
        // Takes four bytes of each character, lowest first, so that lone surrogates such as 0xD800
        // and 0xDC00 still give different bytes to hash.
        for (wchar_t c : id)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(c) >> shift));
    }
    return DigestName(bytes);
}

bool CacheBucketName(const std::wstring& id, std::wstring& bucket) {
    std::vector<std::uint8_t> bytes;
    if (!WideStringToUTF16LE(id, bytes))
        return false;
    std::uint32_t crc = ComputeCRC32(bytes.data(), bytes.size());
    bucket = L"0";
    bucket += static_cast<wchar_t>(L'0' + crc % 10);
    return true;
}
