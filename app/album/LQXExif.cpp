#include "app/album/LQXExif.h"

#include "framework/core/QXUtf.h"

#include <boost/date_time/posix_time/conversion.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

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
    std::tm parts = boost::posix_time::to_tm(local);
    parts.tm_isdst = -1;
    std::time_t seconds = std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1))
        return false;
    QXDateTime utc;
    if (!UnixTimeToDateTime(seconds, utc))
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
