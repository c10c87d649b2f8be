#include "app/album/QXPhotoCachePaths.h"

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

bool CacheBucketName(const std::wstring& id, std::wstring& bucket) {
    std::vector<std::uint8_t> bytes;
    if (!WideStringToUTF16LE(id, bytes))
        return false;
    std::uint32_t crc = ComputeCRC32(bytes.data(), bytes.size());
    bucket = L"0";
    bucket += static_cast<wchar_t>(L'0' + crc % 10);
    return true;
}
