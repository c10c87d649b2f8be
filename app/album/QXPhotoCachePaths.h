#pragma once

#include <array>
#include <string>

// The names of the photo cache. A web photo object's files lie at
//   photos folder / site / account / album folder / kind / bucket / name.ext
// where the album folder (only for a non-empty album id) and the name are
// the ids made safe by CacheSafeName, the kind is "Thumbnail" or "Content"
// and the bucket is CacheBucketName of the raw id.

enum class QXCacheKind { Thumbnail, Content };

// "Thumbnail" or "Content".
const wchar_t* CacheKindFolderName(QXCacheKind kind);

// The id with each of the 13 characters . \ / : * ? " < > | TAB CR LF
// replaced by '!'. So no id can climb out of its folder or carry an
// extension of its own: "a/b:c.jpg" gives "a!b!c!jpg".
std::wstring CacheSafeName(const std::wstring& id);

// "0" and the digit (CRC-32 of the id's UTF-16LE bytes) mod 10: "00" to "09".
// False for an id that cannot be written as UTF-16.
bool CacheBucketName(const std::wstring& id, std::wstring& bucket);

// The extensions the cache probe tries, in order: the first that exists wins.
inline constexpr std::array<const wchar_t*, 4> kCacheProbeExtensions{L"jpg", L"gif", L"png", L"bmp"};
