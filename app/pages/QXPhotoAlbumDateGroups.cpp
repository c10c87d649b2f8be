/*
 * Sorts photos into date groups and writes the groups as script text. CollectPhotoGroups walks a
 * range of loader indices, gets a group date for each item from GetPhotoGroupDate and files the
 * index in the map. WriteGroupsText then walks that map in either direction and lets
 * WriteGroupJSON append one object per group. The same kind has to be passed to both steps, since
 * the map holds only dates and the key and heading are made from them at writing time.
 */
#include "app/pages/QXPhotoAlbumDateGroups.h"

#include "app/album/IQXPhotoAlbumLoader.h"

#include <algorithm>
#include <cstdio>

namespace {

// Appends `text` as the contents of a single-quoted script string, so the
// page receives exactly `text` (a raw tab would become a blank on its way
// into the page: scripts run as one line).
void AppendQuotedContents(const std::wstring& text, std::wstring& out) {
    for (wchar_t c : text) {
        switch (c) {
        case L'\\':
            out += L"\\\\";
            break;
        case L'\'':
            out += L"\\'";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\n':
            out += L"\\n";
            break;
        default:
            out += c;
        }
    }
}

void AppendDecimal(std::uint32_t value, std::wstring& out) {
    out += std::to_wstring(value);
}

// The digits of a key, zero-padded to `width`.
void AppendPadded(int value, int width, std::wstring& out) {
    wchar_t buffer[16];
    std::swprintf(buffer, std::size(buffer), L"%0*d", width, value);
    out += buffer;
}

} // namespace

bool QXGroupDateLess::operator()(const QXDate& a, const QXDate& b) const {
    // Two not-a-dates compare as equivalent, so all undated photos share one map entry; a real
    // date is less than not-a-date and never the other way round, which keeps the strict ordering
    // std::map requires.
    if (a.is_not_a_date() || b.is_not_a_date())
        return !a.is_not_a_date() && b.is_not_a_date();
    return a < b;
}

void GetGroupDate(const QXDateTime& time, std::uint32_t kind, QXDate& date) {
    // This also stops infinite times, which have no calendar day to group by.
    if (time.is_special())
        return;
    QXDateTime localTime;
    if (!UtcToLocalDateTime(time, localTime))
        return;
    // The calendar fields are taken after the conversion, because the zone can change even the
    // year: 2021-01-01 03:00 UTC is 2020-12-31 five hours to the west, and groups by year under
    // 2020-01-01.
    const QXDate local = localTime.date();
    switch (kind) {
    case kGroupAll:
        // One fixed real date puts all dated photos into a single group, yet keeps them apart from
        // the not-a-date group.
        date = QXDate(1400, 1, 1);
        break;
    case kGroupByDay:
        date = local;
        break;
    case kGroupByMonth:
        date = QXDate(local.year(), local.month(), 1);
        break;
    case kGroupByYear:
        date = QXDate(local.year(), 1, 1);
        break;
    default:
        break;
    }
}

void GetGroupKey(const QXDate& date, std::uint32_t kind, std::wstring& out) {
    out.clear();
    // The test comes before the switch, so undated photos get an empty key even for kGroupAll,
    // where dated ones get "0".
    if (date.is_special())
        return;
    switch (kind) {
    case kGroupAll:
        out = L"0";
        break;
    case kGroupByDay:
        AppendPadded(date.year(), 4, out);
        AppendPadded(date.month(), 2, out);
        AppendPadded(date.day(), 2, out);
        break;
    case kGroupByMonth:
        AppendPadded(date.year(), 4, out);
        AppendPadded(date.month(), 2, out);
        break;
    case kGroupByYear:
        AppendPadded(date.year(), 4, out);
        break;
    default:
        break;
    }
}

void GetGroupDisplayHTML(const QXDate& date, std::uint32_t kind, std::wstring& out) {
    out.clear();
    // Stays true for kinds without a formatter, whose heading is simply the cleared string.
    bool written = true;
    switch (kind) {
    case kGroupByDay:
        written = FormatDateDayHeading(date, out);
        break;
    case kGroupByMonth:
        written = FormatDateMonthHeading(date, out);
        break;
    case kGroupByYear:
        written = FormatDateYearHeading(date, out);
        break;
    default:
        break;
    }
    if (!written)
        out.clear();
}

void WriteGroupJSON(bool notFirst, const QXDate& date, const std::vector<std::uint32_t>& indices,
                    std::uint32_t kind, std::wstring& out) {
    std::wstring key;
    std::wstring heading;
    GetGroupKey(date, kind, key);
    GetGroupDisplayHTML(date, kind, heading);
    if (notFirst)
        out += L',';
    // The key goes in unescaped because GetGroupKey yields only digits or nothing; the heading has
    // to pass through AppendQuotedContents.
    out += L"{'uid':'";
    out += key;
    out += L"','dsp':'";
    AppendQuotedContents(heading, out);
    out += L"',items:[";
    bool first = true;
    for (std::uint32_t index : indices) {
        if (!first)
            out += L',';
        first = false;
        out += L"{'uid':'";
        AppendDecimal(index, out);
        out += L"'}";
    }
    out += L"]}";
}

void WriteGroupsText(const QXPhotoGroupMap& groups, std::uint32_t kind, bool latestFirst, std::wstring& out) {
    out.clear();
    bool notFirst = false;
    // The lambda changes `notFirst` by reference, so each group after the first gets its comma in
    // either direction.
    auto write = [&](const auto& group) {
        WriteGroupJSON(notFirst, group.first, group.second, kind, out);
        notFirst = true;
    };
    if (latestFirst)
        std::for_each(groups.rbegin(), groups.rend(), write);
    else
        std::for_each(groups.begin(), groups.end(), write);
}

QXDate GetPhotoGroupDate(IQXPhotoItem& item, std::uint32_t kind, bool& taken) {
    QXDateTime time;
    taken = item.GetTakenTime(time) == QXResult::Ok && !time.is_special();
    if (!taken) {
        // Wipes a special value such as infinity that the first query may have delivered, so it
        // cannot pass for the created time.
        time = QXDateTime();
        (void)item.GetCreatedTime(time); // not-a-date-time stays when there is none
    }
    QXDate date; // not-a-date
    GetGroupDate(time, kind, date);
    return date;
}

void CollectPhotoGroups(IQXPhotoAlbumLoader& loader, std::uint32_t first, std::uint32_t count,
                        std::uint32_t kind, QXPhotoGroupMap& groups, std::vector<std::uint32_t>* untaken) {
    // The 64-bit counter keeps the end from wrapping: with first 0xFFFFFFF0 and count 0x10, a
    // 32-bit sum would be 0 and the loop would not run.
    for (std::uint64_t i = first; i < std::uint64_t{first} + count; ++i) {
        auto index = static_cast<std::uint32_t>(i);
        std::shared_ptr<IQXPhotoItem> item;
        if (loader.GetItem(index, item) != QXResult::Ok || !item)
            continue;
        bool taken = false;
        // The first photo of a date creates its group; later ones are appended, so indices within
        // one call stay ascending.
        groups[GetPhotoGroupDate(*item, kind, taken)].push_back(index);
        if (!taken && untaken)
            untaken->push_back(index);
    }
}

std::uint32_t GetEmptyTileBatchSize(std::uint32_t first, std::uint32_t count, std::uint32_t next) {
    std::uint64_t end = std::uint64_t{first} + count;
    if (next < first || next >= end)
        return 0;
    // `next` is below `end` here, so the difference is at least 1: a run of 0 + 250 at 200 leaves
    // 50, under the cap.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(end - next, kEmptyTileBatchSize));
}
