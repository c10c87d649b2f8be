#pragma once

#include "framework/core/QXDateTime.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One album or photo as a web service's answer describes it, before any
// photo object is made: the readers of the answers fill these (they need
// nothing but the parsed document), and the loaders turn them into objects.
// A field left empty (or unset) was not in the answer.
struct QXWebAnswerEntry {
    bool isAlbum = false;
    std::wstring id;
    std::wstring title;
    std::wstring description;
    std::wstring link;
    std::wstring thumbnailUrl;
    std::wstring contentUrl;
    // The id of the photo whose picture is the album's cover (Facebook).
    std::wstring coverPhotoId;
    std::optional<QXDateTime> created;
    std::optional<QXDateTime> updated;
    std::optional<QXDateTime> taken;
    std::optional<std::uint64_t> fileSize;
    std::optional<int> itemCount;
    std::optional<std::pair<int, int>> thumbnailSize;
    std::optional<std::pair<int, int>> contentSize;
};

// What one page of answers holds, in page order.
struct QXWebAnswerPage {
    std::vector<QXWebAnswerEntry> entries;
    // The address of the following page; empty for none.
    std::wstring next;
};

// Small readers the answer readers share. Each gives false, `out` unchanged,
// when the member is missing or of another type.

// A string member read by ParseDateTime.
bool ReadJSONDate(const QXJSONValue& object, const wchar_t* key, QXDateTime& out);
// A string member read by ParseDateTimeWithOffset.
bool ReadJSONDateWithOffset(const QXJSONValue& object, const wchar_t* key, QXDateTime& out);
// A signed 32-bit integer member that is not negative: sizes and counts.
bool ReadJSONCount(const QXJSONValue& object, const wchar_t* key, int& out);
// An object member with two such members (a width and a height).
bool ReadJSONSize(const QXJSONValue& object, const wchar_t* key, const wchar_t* widthKey,
                  const wchar_t* heightKey, std::pair<int, int>& out);

// Takes every "access_token" parameter out of the address's query: an
// address from an answer is kept and fetched without the token it may
// carry (the request adds the account's own where it belongs).
std::wstring StripAccessToken(const std::wstring& url);
