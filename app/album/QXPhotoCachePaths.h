#pragma once

#include <array>
#include <cstddef>
#include <string>

// The names of the photo cache. A web photo object's files lie at
//   photos folder / site / account / album folder / kind / bucket / name.ext
// where the album folder (only for a non-empty album id) and the name are
// the ids named by CacheFileName, the kind is "Thumbnail" or "Content" and
// the bucket is CacheBucketName of the raw id.

enum class QXCacheKind { Thumbnail, Content };

// "Thumbnail" or "Content".
const wchar_t* CacheKindFolderName(QXCacheKind kind);

// The id with each of the 13 characters . \ / : * ? " < > | TAB CR LF
// replaced by '!': the folder names of sites and accounts.
std::wstring CacheSafeName(const std::wstring& id);

// The longest name CacheFileName gives by escaping, in UTF-8 bytes: room
// is left for the prefixes and extensions the cache adds to it.
inline constexpr std::size_t kMaxEscapedCacheNameBytes = 160;

// The name under which the cache keeps what belongs to an album or photo
// id; different ids always get different names. The id is escaped: each of
// '%', the 13 characters above and every other control character becomes
// '%' and two upper-case hexadecimal digits, so no name climbs out of its
// folder or carries an extension of its own ("a/b:c.jpg" gives
// "a%2Fb%3Ac%2Ejpg"). An id whose escaped name would be longer than
// kMaxEscapedCacheNameBytes, or that is not valid text, is named by its
// digest instead: "%%" and the 40 hexadecimal digits of the SHA-1 of its
// UTF-8 text (of its code units when it has none), which no escaped name
// begins with.
std::wstring CacheFileName(const std::wstring& id);

// "0" and the digit (CRC-32 of the id's UTF-16LE bytes) mod 10: "00" to "09".
// False for an id that cannot be written as UTF-16.
bool CacheBucketName(const std::wstring& id, std::wstring& bucket);

// The extensions the cache probe tries, in order: the first that exists wins.
inline constexpr std::array<const wchar_t*, 4> kCacheProbeExtensions{L"jpg", L"gif", L"png", L"bmp"};
