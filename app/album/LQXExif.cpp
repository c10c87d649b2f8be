#include "app/album/LQXExif.h"

#include "framework/core/QXUtf.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

namespace {

constexpr std::int64_t kSecondsADay = 24 * 60 * 60;

const ExifIfdTable* FindTable(const ExifTables& tables, int kind) {
    auto found =
        std::find_if(tables.begin(), tables.end(), [kind](const ExifIfdTable& t) { return t.kind == kind; });
    return found == tables.end() ? nullptr : &*found;
}

// The text of an ASCII entry: its bytes up to the first zero or its count.
std::string EntryText(const ExifTagNode& tag) {
    auto end = std::find(tag.bytes.begin(), tag.bytes.end(), std::uint8_t{0});
    return std::string(tag.bytes.begin(), end);
}

// "+hh:mm" or "-hh:mm" as signed minutes; false for anything else.
bool ParseOffsetMinutes(const std::string& text, int& minutes) {
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':')
        return false;
    for (int i : {1, 2, 4, 5})
        if (text[i] < '0' || text[i] > '9')
            return false;
    int hours = (text[1] - '0') * 10 + (text[2] - '0');
    int mins = (text[4] - '0') * 10 + (text[5] - '0');
    if (hours > 14 || mins > 59)
        return false;
    minutes = (hours * 60 + mins) * (text[0] == '-' ? -1 : 1);
    return true;
}

// The EXIF form "YYYY:MM:DD hh:mm:ss" with ASCII digits and nothing after
// it. Only such texts reach the date parser, whose number reading is not
// safe for arbitrary bytes.
bool IsExifDateForm(const std::string& text) {
    static const char kForm[] = "dddd:dd:dd dd:dd:dd";
    if (text.size() != sizeof kForm - 1)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (kForm[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != kForm[i])
            return false;
    return true;
}

// The machine's zone is read once, by the first conversion, while any
// other waits: localtime_r reads it only when nothing has yet. (mktime reads
// it again at every call, freeing and copying the zone's name as it goes,
// which readers side by side must not do.)
void ReadMachineZoneOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::time_t now = std::time(nullptr);
        std::tm parts{};
        (void)localtime_r(&now, &parts); // a zone that cannot be read fails each conversion
    });
}

// The machine zone's offset from UTC, in seconds, at the instant `seconds`,
// and whether the zone calls it summer time.
bool ZoneOffsetAt(std::int64_t seconds, long& offset, bool& summer) {
    const auto instant = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (localtime_r(&instant, &parts) == nullptr)
        return false;
    offset = parts.tm_gmtoff;
    summer = parts.tm_isdst > 0;
    return true;
}

// The instant (seconds since 1970, UTC) at which the machine's clocks showed
// `wall` (the same count of a wall-clock time). The offsets in force a day
// before and a day after it are those on either side of any change of the
// clocks near it: the instant is `wall` less the one of them in force then.
// A time the clocks showed twice (they went back) is taken the first time.
// One they never showed (they went forward) is taken as mktime takes it:
// less either offset, whichever gives an instant of the zone's summer time
// (the offset from before the change, in most zones). mktime takes a time
// shown twice by the offset of whatever it converted before.
bool MachineWallTimeToUtc(std::int64_t wall, std::int64_t& utc) {
    ReadMachineZoneOnce();
    long before = 0, after = 0;
    bool summer = false;
    if (!ZoneOffsetAt(wall - kSecondsADay, before, summer) ||
        !ZoneOffsetAt(wall + kSecondsADay, after, summer))
        return false;
    long found = 0;
    bool earlySummer = false, lateSummer = false;
    const bool earlyKnown = ZoneOffsetAt(wall - before, found, earlySummer);
    const bool early = earlyKnown && found == before;
    const bool lateKnown = ZoneOffsetAt(wall - after, found, lateSummer);
    const bool late = lateKnown && found == after && after != before;
    if (early && late)
        utc = std::min(wall - before, wall - after);
    else if (early || late)
        utc = wall - (early ? before : after);
    else
        utc = wall - (lateSummer && !earlySummer ? after : before);
    return true;
}

} // namespace

bool ExifLocalTimeToUtc(const QXDateTime& local, const std::string& offset, QXDateTime& out) {
    if (local.is_special())
        return false;
    int minutes = 0;
    if (ParseOffsetMinutes(offset, minutes)) {
        out = local - boost::posix_time::minutes(minutes);
        return true;
    }
    // The machine's zone, with its summer time at that date.
    const std::int64_t wall = (local - QXDateTime(QXDate(1970, 1, 1))).total_seconds();
    std::int64_t seconds = 0;
    QXDateTime utc;
    if (!MachineWallTimeToUtc(wall, seconds) || !UnixTimeToDateTime(seconds, utc))
        return false;
    out = utc + boost::posix_time::microseconds(local.time_of_day().fractional_seconds());
    return true;
}

bool LQXExif::GetDateTime(QXDateTime& out) const {
    const ExifIfdTable* exif = FindTable(m_tables, kExifIfdExif);
    const ExifTagNode* tag = exif ? exif->Find(kExifTagDateTimeOriginal) : nullptr;
    if (!tag)
        return false;
    std::unique_ptr<ExifTagNode> copy = CopyExifTag(*tag);
    if (!copy || copy->bytes.empty())
        return false;
    std::string text = EntryText(*copy);
    if (!IsExifDateForm(text))
        return false;
    text[4] = '-';
    text[7] = '-';
    QXDateTime local;
    if (!ParseDateTime(ToWide(text), local) || local.is_special())
        return false;
    std::string offset;
    if (const ExifTagNode* zone = exif->Find(kExifTagOffsetTimeOriginal); zone && !zone->bytes.empty())
        offset = EntryText(*zone);
    return ExifLocalTimeToUtc(local, offset, out);
}

bool LQXExif::GetOrientation(int& out) const {
    const ExifIfdTable* ifd0 = FindTable(m_tables, kExifIfd0);
    const ExifTagNode* tag = ifd0 ? ifd0->Find(kExifTagOrientation) : nullptr;
    if (!tag || tag->type != kExifShort || tag->values.empty())
        return false;
    out = static_cast<int>(tag->values[0]);
    return true;
}

bool LQXExif::KeepTurnAndThumbnail() {
    ExifTables kept;
    bool ifd0Seen = false, ifd1Seen = false;
    for (ExifIfdTable& table : m_tables) {
        // Only the first table of a kind is ever asked.
        bool& seen = table.kind == kExifIfd0 ? ifd0Seen : ifd1Seen;
        if ((table.kind != kExifIfd0 && table.kind != kExifIfd1) || seen)
            continue;
        seen = true;
        const std::uint16_t keptTag = table.kind == kExifIfd0 ? kExifTagOrientation : kExifTagThumbnailLength;
        table.tags.remove_if([keptTag](const ExifTagNode& tag) { return tag.tagId != keptTag; });
        if (table.kind == kExifIfd0 ? table.tags.empty() : table.thumbnail.empty())
            continue;
        kept.push_back(std::move(table));
    }
    m_tables = std::move(kept);
    return !m_tables.empty();
}

bool LQXExif::SaveThumbnail(const LQXPath& path) const {
    std::vector<std::uint8_t> bytes;
    int error = 0;
    if (!CopyExifThumbnail(&m_tables, bytes, error))
        return false;
    const std::string& name = path.GetPath().native();
    std::FILE* file = std::fopen(name.c_str(), "wbe");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    if (!written)
        (void)path.RemoveFile(); // best effort: a half-written thumbnail must not stay
    return written;
}
