#pragma once

#include "framework/core/QXDateTime.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IQXPhotoAlbumLoader;
class IQXPhotoItem;

// The date groups of the album page: each photo falls into the group of its
// local calendar day, month or year (or one group for all), and every batch
// of empty tiles hands the page a text of groups, each with its key, its
// heading and the indices of its photos:
//     {'uid':'20150705','dsp':'<div class="date">...',items:[{'uid':'5'},{'uid':'6'}]}
// Groups are separated by commas, without enclosing brackets. The text holds
// only the program's own characters (digits and fixed headings), so the
// page script takes it as code. Each heading is written as the contents of
// its single-quoted string (its tab as \t), so the page gets it exactly.

// Grouping kinds, as the auto-filter kind preference stores them.
inline constexpr std::uint32_t kGroupAll = 0;
inline constexpr std::uint32_t kGroupByDay = 1;
inline constexpr std::uint32_t kGroupByMonth = 2;
inline constexpr std::uint32_t kGroupByYear = 3;

// Not-a-date after every real date, so the group of photos without a usable
// date sorts last.
struct QXGroupDateLess {
    bool operator()(const QXDate& a, const QXDate& b) const;
};
// Group date -> indices in the order they were added.
using QXPhotoGroupMap = std::map<QXDate, std::vector<std::uint32_t>, QXGroupDateLess>;

// The group date of a photo taken (or created) at the UTC time `time`:
// the time is turned into local time, and kind 0 gives 1400-01-01 for every
// dated photo, kind 1 the local day, 2 the first of its month, 3 the first
// of January of its year. `date` is left as it is for a time that is not a
// date-time, one that cannot be turned into local time, and any other kind.
void GetGroupDate(const QXDateTime& time, std::uint32_t kind, QXDate& date);

// "0" for kind 0, "YYYYMMDD", "YYYYMM" or "YYYY" for kinds 1 to 3; empty for
// not-a-date and any other kind.
void GetGroupKey(const QXDate& date, std::uint32_t kind, std::wstring& out);

// The heading HTML of a group: the day (with its week day), month or year
// heading for kinds 1 to 3; empty for not-a-date, kind 0 and other kinds.
void GetGroupDisplayHTML(const QXDate& date, std::uint32_t kind, std::wstring& out);

// Appends one group object (with a leading ',' when `notFirst`).
void WriteGroupJSON(bool notFirst, const QXDate& date, const std::vector<std::uint32_t>& indices,
                    std::uint32_t kind, std::wstring& out);

// Sets `out` to every group of the map, earliest first, or latest first when
// `latestFirst` (the not-a-date group then comes first).
void WriteGroupsText(const QXPhotoGroupMap& groups, std::uint32_t kind, bool latestFirst, std::wstring& out);

// The group date of a photo by the date it was taken, else created
// (not-a-date without either); `taken` tells whether the date taken was
// known.
QXDate GetPhotoGroupDate(IQXPhotoItem& item, std::uint32_t kind, bool& taken);

// Adds the items first .. first + count - 1 of the loader to `groups` by the
// date each was taken, else created. An index the loader no longer has is
// left out. Those placed without a date taken (it may be learnt later) are
// added to `untaken` when given.
void CollectPhotoGroups(IQXPhotoAlbumLoader& loader, std::uint32_t first, std::uint32_t count,
                        std::uint32_t kind, QXPhotoGroupMap& groups,
                        std::vector<std::uint32_t>* untaken = nullptr);

// Empty tiles go to the page at most this many per script.
inline constexpr std::uint32_t kEmptyTileBatchSize = 100;

// The number of photos in the batch that starts at `next` of the run
// first .. first + count - 1: at most kEmptyTileBatchSize, 0 when `next` is
// not inside the run. Computed without wrapping.
std::uint32_t GetEmptyTileBatchSize(std::uint32_t first, std::uint32_t count, std::uint32_t next);
