/*
 * Checks the EXIF reader and the dates, turns and thumbnails drawn from it against three
 * references: exiftool on sample photos, JPEG bytes built to a known layout, and the C library's
 * own zone conversion. Bytes go through a reader into tables, an LQXExif holds the tables, and its
 * answers are compared. A date without an offset tag is read in the machine's zone, so a test that
 * expects an exact UTC time sets the zone with ScopedTimeZone before its first conversion.
 */
#include "app/album/LQXExif.h"

#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "framework/core/testing/QXTestFolder.h"
#include "framework/core/testing/ScopedTimeZone.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

using albumtesting::ExifSamples;
using albumtesting::JpegFilesIn;
using albumtesting::ReadBytes;

namespace {

using qxtesting::ScopedTimeZone;

// Parses a JPEG already in memory, so a test can cut or alter the bytes without a file; `result`
// gets the reader's own code, which LQXExif::Read drops.
LQXExif ExifOfBytes(const std::string& bytes, int& result) {
    return LQXExif(
        ReadExifTablesFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), result));
}

// Takes the dashed form "2016-05-03 10:20:30". Boost throws on a text that is no date, so a slip
// in an expected value fails the test.
QXDateTime Time(const char* text) {
    return boost::posix_time::time_from_string(text);
}

// What exiftool reads from the files: orientation and DateTimeOriginal by
// file name ("-" where a file has none).
std::map<std::string, std::pair<std::string, std::string>> ReadWithExiftool(const std::string& files) {
    std::string out;
    // Without -n the orientation would come as words, which could not equal the number the test
    // turns into text. -T gives one line per file, with tabs between the fields and "-" for an
    // absent tag.
    EXPECT_TRUE(albumtesting::ReadCommandOutput(
        "exiftool -q -q -T -n -FileName -Orientation -DateTimeOriginal " + files, out));
    std::map<std::string, std::pair<std::string, std::string>> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, orientation, date;
        // The date holds a space, so the fields are split at tabs alone.
        std::getline(fields, name, '\t');
        std::getline(fields, orientation, '\t');
        std::getline(fields, date, '\t');
        // The key is the bare file name, so two samples of one name in different folders would
        // leave a single entry.
        values[name] = {orientation, date};
    }
    return values;
}

} // namespace

TEST(LQXExifSamples, OrientationDateAndThumbnailEqualExiftool) {
    // exiftool prints the camera's clock as the file has it. With the zone at UTC, GetDateTime
    // gives that same time, as long as no sample carries an offset tag other than zero.
    ScopedTimeZone utc("UTC");
    QXTestFolder folder;
    std::string samples =
        ExifSamples("camera").string() + "/*.jpg " + ExifSamples("orientation").string() + "/*.jpg";
    auto expected = ReadWithExiftool(samples);
    std::string ignored;
    ASSERT_TRUE(albumtesting::ReadCommandOutput(
        "exiftool -q -q -b -ThumbnailImage -w '" + folder.Root() + "/%f.thumb' " + samples, ignored));
    // Catches a sample lost on the way, or two sharing a name, before the lookups by name below.
    ASSERT_EQ(expected.size(), 23u);

    int thumbnails = 0;
    for (const char* sub : {"camera", "orientation"}) {
        for (const auto& file : JpegFilesIn(ExifSamples(sub))) {
            SCOPED_TRACE(file.filename().string());
            const auto& [orientationText, dateText] = expected.at(file.filename().string());
            LQXExif exif;
            ASSERT_TRUE(exif.Read(LQXPath(ToWide(file.string()))));

            int orientation = -1;
            EXPECT_EQ(exif.GetOrientation(orientation), orientationText != "-");
            if (orientationText != "-") {
                EXPECT_EQ(std::to_string(orientation), orientationText);
            }

            QXDateTime taken;
            EXPECT_EQ(exif.GetDateTime(taken), dateText != "-");
            if (dateText != "-") {
                std::string iso = dateText;
                // Turns "2016:05:03 10:20:30" into "2016-05-03 10:20:30"; the colons of the time,
                // at 13 and 16, stay.
                iso[4] = iso[7] = '-';
                EXPECT_EQ(taken, Time(iso.c_str()));
            }

            std::string reference = folder.Read(file.stem().string() + ".thumb");
            LQXPath saved = folder.Path(file.stem().string() + ".ours");
            EXPECT_EQ(exif.SaveThumbnail(saved), !reference.empty());
            // SaveThumbnail makes no file when there is nothing to save, so this line relies on
            // folder.Read giving an empty text for a file that is not there.
            EXPECT_EQ(folder.Read(file.stem().string() + ".ours"), reference);
            thumbnails += !reference.empty();
        }
    }
    // Without this the thumbnail checks would pass just as well if no sample held one.
    EXPECT_GT(thumbnails, 0);
}

TEST(LQXExifSamples, DamagedAndTruncatedFilesNeverCrash) {
    // Prefixes of every camera file, through the reader and the three
    // questions (every cut inside the first 512 bytes, where the marker
    // chain, the header and the 0th IFD lie, then every 29th); then the
    // damaged files from disk. The fuzz target covers the rest.
    for (const auto& file : JpegFilesIn(ExifSamples("camera"))) {
        std::string bytes = ReadBytes(file);
        // Runs through 0, 1 and so on to 512, then 541, 570 and up; the full length is tried only
        // when a step lands on it.
        for (std::size_t size = 0; size <= bytes.size(); size += size < 512 ? 1 : 29) {
            int result = 0;
            // substr makes a string of just the cut length, so a read past the cut does not land
            // in the rest of the file. The answers are not compared, since a cut file may give
            // either; getting through is the test.
            LQXExif exif = ExifOfBytes(bytes.substr(0, size), result);
            int orientation = 0;
            QXDateTime taken;
            (void)exif.GetOrientation(orientation);
            (void)exif.GetDateTime(taken);
            // Copied to memory rather than saved, which keeps the disk out of a loop run once per
            // cut.
            std::vector<std::uint8_t> thumbnail;
            int error = 0;
            (void)CopyExifThumbnail(&exif.GetTables(), thumbnail, error);
        }
    }
    QXTestFolder folder;
    for (const auto& file : JpegFilesIn(ExifSamples("invalid"))) {
        SCOPED_TRACE(file.filename().string());
        LQXExif exif;
        (void)exif.Read(LQXPath(ToWide(file.string())));
        int orientation = 0;
        QXDateTime taken;
        (void)exif.GetOrientation(orientation);
        (void)exif.GetDateTime(taken);
        (void)exif.SaveThumbnail(folder.Path("thumb.jpg"));
    }
}

// The crafted files: one table of layouts and what the reader makes of them.
struct CraftedCase {
    const char* name;
    std::function<void(QXExifFileBuilder&)> shape;
    // The number of tables when the whole chain was read (3 for the 0th, Exif and 1st IFDs, 2
    // without the 1st), or an error code. An error does not mean that no table was kept: see the
    // last case.
    int result;        // of ReadExifTables
    int orientation;   // -1: GetOrientation gives false
    bool hasThumbnail; // SaveThumbnail writes the embedded bytes
    const char* taken; // nullptr: GetDateTime gives false
};

// The parameter is the byte order of the crafted files: true for big-endian.
class LQXExifCrafted : public ::testing::TestWithParam<bool> {};

TEST_P(LQXExifCrafted, LayoutsGiveTheirValuesInBothByteOrders) {
    const bool bigEndian = GetParam();
    ScopedTimeZone utc("UTC");
    // Not a picture that decodes, just 21 bytes between JPEG start and end markers. That is
    // enough, because SaveThumbnail copies the bytes without looking at them.
    const std::string thumbnail = "\xFF\xD8 thumbnail bytes \xFF\xD9";
    // The base of the cases: each calls it and then changes one thing, so an expectation that
    // differs from 3, 6, true and the plain date shows the effect of that change alone.
    auto standard = [&](QXExifFileBuilder& b) {
        b.ifd0 = {QXExifFileBuilder::Short(0x0112, 6)};
        b.exif = {QXExifFileBuilder::Ascii(0x9003, "2016:05:03 10:20:30")};
        b.thumbnail = thumbnail;
    };
    const std::string app0 = QXExifFileBuilder::Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    // XMP travels under the same 0xE1 marker as EXIF, so the reader has to go by the text at the
    // head of the segment and pass over this one.
    const std::string xmp =
        QXExifFileBuilder::Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42));
    const std::vector<CraftedCase> cases = {
        {"plain", standard, 3, 6, true, "2016-05-03 10:20:30"},
        {"APP0 and XMP before the EXIF segment",
         [&](QXExifFileBuilder& b) {
             standard(b);
             b.before = app0 + xmp;
         },
         3, 6, true, "2016-05-03 10:20:30"},
        // The reader takes the file's first block in one read: a segment
        // that begins past it, or runs over its end, is read all the same.
        {"EXIF segment past the first block",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // Two segments, because a segment's length is a 16-bit field and one could not hold
             // 80,000 bytes. The case tests what it says only while the two together are longer
             // than kExifFirstBlockBytes.
             const std::string icc = QXExifFileBuilder::Segment(0xE2, std::string(40000, 'c'));
             b.before = app0 + icc + icc;
         },
         3, 6, true, "2016-05-03 10:20:30"},
        {"EXIF segment across the end of the first block",
         [&](QXExifFileBuilder& b) {
             // With four bytes of marker and length each, the two fillers take 65,004 and
             // kExifFirstBlockBytes - 65,064 bytes. After the two-byte start marker, the EXIF
             // marker thus lies at kExifFirstBlockBytes - 58.
             standard(b);
             // The EXIF marker 58 bytes before the block's end.
             b.before = QXExifFileBuilder::Segment(0xE2, std::string(65000, 'c')) +
                        QXExifFileBuilder::Segment(0xE2, std::string(kExifFirstBlockBytes - 65068, 'c'));
         },
         3, 6, true, "2016-05-03 10:20:30"},
        {"orientation stored as LONG",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // The value is the same 6, but GetOrientation takes a SHORT only.
             b.ifd0 = {QXExifFileBuilder::Long(0x0112, 6)};
         },
         3, -1, true, "2016-05-03 10:20:30"},
        {"orientation without values",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // Type 3 (SHORT) with a count of 0 and a 6 where the value would lie: the entry
             // claims no values, so the 6 must not be taken for one.
             b.ifd0 = {{0x0112, 3, 0, {}, 6}};
         },
         3, -1, true, "2016-05-03 10:20:30"},
        {"offset tag turns the camera clock to UTC",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // The camera is two hours ahead of UTC, so 10:20:30 becomes 08:20:30; the tag wins
             // over the zone set above.
             b.exif.push_back(QXExifFileBuilder::Ascii(0x9011, "+02:00"));
         },
         3, 6, true, "2016-05-03 08:20:30"},
        {"thumbnail length past the segment",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // A length this close to the 32-bit limit can wrap round when the thumbnail's offset
             // is added to it, so a check of the sum alone could let it pass.
             b.thumbnailLengthExtra = 0xFFFFFF00u;
         },
         3, 6, false, "2016-05-03 10:20:30"},
        {"date text pointing past the segment",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // Type 2 (ASCII) with 20 bytes, the 19 of a date and its closing zero, at an offset
             // far outside the segment. Only the date is lost; the table count, the turn and the
             // thumbnail stay.
             b.exif = {{0x9003, 2, 20, {}, 0x7FFFFFF0u}};
         },
         3, 6, true, nullptr},
        {"values of SHORTs pointing past the segment",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // Three SHORTs need six bytes, more than the four an entry holds in place, so the
             // last field is taken as an offset. The bad entry must not cost the orientation
             // beside it.
             b.ifd0.push_back({0x0102, 3, 3, {}, 0xFFFFFFF0u});
         },
         3, 6, true, "2016-05-03 10:20:30"},
        {"date of an unset field",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // This text has the right form of digits and colons, so it passes IsExifDateForm and
             // is refused only when parsed, there being no month 0.
             b.exif = {QXExifFileBuilder::Ascii(0x9003, "0000:00:00 00:00:00")};
         },
         3, 6, true, nullptr},
        {"date text with bytes outside ASCII",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // The 17 ASCII characters and three further bytes make 20, so the form check refuses
             // the text by its length of 19 before any number is read.
             b.exif = {QXExifFileBuilder::Ascii(0x9003, "2016:05:03 10:20:\xEF\xBC\x93")};
         },
         3, 6, true, nullptr},
        {"date text with more after it",
         [&](QXExifFileBuilder& b) {
             standard(b);
             b.exif = {QXExifFileBuilder::Ascii(0x9003, "2016:05:03 10:20:30 x")};
         },
         3, 6, true, nullptr},
        {"date text too short",
         [&](QXExifFileBuilder& b) {
             standard(b);
             b.exif = {QXExifFileBuilder::Ascii(0x9003, "2016:05:03 10:20")};
         },
         3, 6, true, nullptr},
        {"no 1st IFD",
         [&](QXExifFileBuilder& b) {
             standard(b);
             b.thumbnail.clear();
         },
         2, 6, false, "2016-05-03 10:20:30"},
        {"Exif IFD pointer past the segment",
         [&](QXExifFileBuilder& b) {
             standard(b);
             // The Exif entries are cleared so that the pointer pushed here is the one the reader
             // follows. It leads nowhere and the result is an error, yet the turn and the
             // thumbnail must still answer.
             b.exif.clear();
             b.ifd0.push_back(QXExifFileBuilder::Long(0x8769, 60000));
         },
         kExifBadIfd, 6, true, nullptr},
    };
    QXTestFolder folder;
    for (const CraftedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new builder for each case, so nothing a shape sets reaches the next one.
        QXExifFileBuilder builder(bigEndian);
        c.shape(builder);
        LQXPath file = folder.Write("crafted.jpg", builder.File());
        int result = 0;
        ExifTables tables = ReadExifTables(file.GetPath().native(), result);
        EXPECT_EQ(result, c.result);
        LQXExif exif(std::move(tables));

        int orientation = -1;
        EXPECT_EQ(exif.GetOrientation(orientation), c.orientation >= 0);
        // On a refusal the out parameter must keep its -1, which is why -1 can stand for "no
        // orientation" in the table.
        EXPECT_EQ(orientation, c.orientation);

        QXDateTime taken;
        EXPECT_EQ(exif.GetDateTime(taken), c.taken != nullptr);
        if (c.taken) {
            EXPECT_EQ(taken, Time(c.taken));
        }

        LQXPath saved = folder.Path("thumb.jpg");
        (void)saved.RemoveFile(); // left by the case before
        EXPECT_EQ(exif.SaveThumbnail(saved), c.hasThumbnail);
        // A refused save must not leave even an empty file behind.
        EXPECT_EQ(saved.Exists(), c.hasThumbnail);
        if (c.hasThumbnail) {
            EXPECT_EQ(folder.Read("thumb.jpg"), thumbnail);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, LQXExifCrafted, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST(LQXExifReader, MarkerChainAndHeaderFaultsGiveTheirResults) {
    QXExifFileBuilder good(false);
    good.ifd0 = {QXExifFileBuilder::Short(0x0112, 3)};
    std::string file = good.File();
    // Swaps the first segment's marker for a quantization table's (0xDB) and keeps the rest, so
    // the EXIF bytes are still there but no longer under an EXIF marker.
    std::string badOrder = file, badMagic = file, dqtFirst = "\xFF\xD8\xFF\xDB" + file.substr(4);
    // The TIFF header starts at byte 12, after the start marker (2), the segment's marker and
    // length (4) and "Exif" with two zeros (6). Byte 14 is the low byte of the magic number 42 in
    // this little-endian file.
    badOrder[12] = 'X';
    badMagic[14] = 43;
    const struct {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {
        {"empty", "", kExifCannotRead},
        {"SOI only", "\xFF\xD8", kExifCannotRead},
        {"not a JPEG", "GIF89a......", kExifNotJpeg},
        {"DQT first", dqtFirst, kExifNoSegment},
        {"no EXIF segment",
         std::string("\xFF\xD8", 2) + QXExifFileBuilder::Segment(0xE0, "JFIF") + "\xFF\xDA", kExifNoSegment},
        {"APP segment cut short", std::string("\xFF\xD8\xFF\xE0\x00\x40JFIF", 10), kExifCannotRead},
        {"byte order neither II nor MM", badOrder, kExifBadHeader},
        {"magic number not 42", badMagic, kExifBadHeader},
        {"good", file, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects 99, so a reader that returned without setting its result would be
        // caught.
        int result = 99;
        ExifTables tables = ReadExifTablesFromBytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                                    c.bytes.size(), result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(tables.empty(), c.result <= 0);
    }
    int result = 0;
    EXPECT_TRUE(ReadExifTables("/nonexistent/file.jpg", result).empty());
    EXPECT_EQ(result, kExifCannotRead);
}

TEST(LQXExifDate, TakenTimeFollowsTheMachineZoneWithoutAnOffsetTag) {
    // Tokyo is nine hours ahead all year: the camera clock minus nine hours.
    const struct {
        const char* zone;
        const char* local;
        const char* utc;
    } cases[] = {
        {"Asia/Tokyo", "2016-05-03 10:20:30", "2016-05-03 01:20:30"},
        {"Asia/Tokyo", "2016-05-03 05:00:00", "2016-05-02 20:00:00"},
        {"UTC", "2016-05-03 10:20:30", "2016-05-03 10:20:30"},
        {"Europe/Berlin", "2016-01-10 12:00:00", "2016-01-10 11:00:00"}, // winter time
        {"Europe/Berlin", "2016-07-10 12:00:00", "2016-07-10 10:00:00"}, // summer time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.local);
        // The code under test has the zone read only once for the process, so the later cases
        // depend on ScopedTimeZone making the C library take up each new zone.
        ScopedTimeZone zone(c.zone);
        QXDateTime out;
        ASSERT_TRUE(ExifLocalTimeToUtc(Time(c.local), "", out));
        EXPECT_EQ(out, Time(c.utc));
        // A malformed offset text falls back to the zone as well.
        ASSERT_TRUE(ExifLocalTimeToUtc(Time(c.local), "+9:00", out));
        EXPECT_EQ(out, Time(c.utc));
        // An offset tag wins over the zone.
        ASSERT_TRUE(ExifLocalTimeToUtc(Time(c.local), "-05:30", out));
        // The offset is subtracted, and minus 330 minutes taken away adds five and a half hours:
        // 10:20:30 gives 15:50:30 whatever the zone.
        EXPECT_EQ(out, Time(c.local) + boost::posix_time::minutes(330));
    }
}

namespace {

// The instants (seconds since 1970) at which the machine's clocks showed
// the wall time `wall` (its count read as UTC): one for each offset the
// zone has had (`offsets`) that was in force at the instant it gives.
std::vector<std::int64_t> InstantsShowing(std::int64_t wall, const std::set<long>& offsets) {
    // One instant is the usual answer. Two mean that the clocks showed the time twice, none that
    // they skipped it. In Berlin, 02:30 on 2021-10-31 gives 00:30 and 01:30 UTC; 02:30 on
    // 2021-03-28 gives nothing.
    std::vector<std::int64_t> found;
    for (const long offset : offsets) {
        const std::time_t instant = static_cast<std::time_t>(wall - offset);
        std::tm parts{};
        // Subtracting an offset proves nothing by itself: it counts only if the zone really had
        // that offset at the resulting instant.
        if (localtime_r(&instant, &parts) && parts.tm_gmtoff == offset)
            found.push_back(wall - offset);
    }
    return found;
}

// What mktime makes of the wall time, with the zone's summer time left to it.
std::int64_t MktimeOf(std::int64_t wall) {
    const std::time_t asUtc = static_cast<std::time_t>(wall);
    std::tm parts{};
    gmtime_r(&asUtc, &parts);
    // gmtime_r leaves 0 here, which would tell mktime that summer time is not in force; -1 lets it
    // decide.
    parts.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&parts));
}

QXDateTime FromSeconds(std::int64_t seconds) {
    return QXDateTime(QXDate(1970, 1, 1)) + boost::posix_time::seconds(seconds);
}

// The wall times to try in the machine's zone over the years 2020 to 2022:
// every quarter hour from a day before each change of its clocks to a day
// after it, and every seventh hour in between; `offsets` gets every offset
// the zone had.
std::vector<std::int64_t> WallTimesToTry(std::set<long>& offsets) {
    const std::int64_t first = 1577836800, last = 1672531200; // 2020-01-01, 2023-01-01
    std::vector<std::int64_t> walls;
    long previous = 0;
    // Steps in real time, not wall time, so no instant is met twice or skipped when the clocks
    // change.
    for (std::int64_t instant = first; instant < last; instant += 900) {
        const std::time_t at = static_cast<std::time_t>(instant);
        std::tm parts{};
        EXPECT_NE(localtime_r(&at, &parts), nullptr);
        offsets.insert(parts.tm_gmtoff);
        // `previous` holds no offset yet on the first round. Afterwards `instant + previous` is
        // what the old offset would show at the change: 03:00 for Berlin's 01:00 UTC on
        // 2021-10-31, so the doubled hour from 02:00 lies inside the span.
        if (instant > first && parts.tm_gmtoff != previous)
            for (std::int64_t wall = instant + previous - 86400; wall <= instant + previous + 86400;
                 wall += 900)
                walls.push_back(wall);
        previous = parts.tm_gmtoff;
    }
    // Seven hours do not divide a day, so the hour tried shifts from step to step and each of the
    // 24 comes up within seven days.
    for (std::int64_t wall = first; wall < last; wall += 7 * 3600)
        walls.push_back(wall);
    return walls;
}

} // namespace

// Without an offset tag, the camera's clock is read in the machine's zone as
// mktime reads it, at every time of the year and every change of the
// clocks; an hour the clocks showed twice is taken the first time, whatever
// was converted before (mktime takes it by the offset of the time it last
// converted).
TEST(LQXExifDate, TheMachineZoneReadsEveryWallTimeAsTheCLibraryDoes) {
    const struct {
        // The zones differ in what could upset the conversion: Lord Howe shifts by half an hour
        // only, Sydney and Santiago have summer time across the new year, and St John's and
        // Kathmandu are not whole hours from UTC.
        const char* name;
        bool changes; // the clocks went forward and back in these years
    } zones[] = {{"Europe/Berlin", true},
                 {"America/New_York", true},
                 {"Australia/Sydney", true},
                 {"Australia/Lord_Howe", true},
                 {"America/Santiago", true},
                 {"Europe/Dublin", true},
                 {"Africa/Casablanca", true},
                 {"America/St_Johns", true},
                 {"Asia/Kathmandu", false},
                 {"Asia/Tokyo", false},
                 {"UTC", false}};
    for (const auto& [name, changes] : zones) {
        SCOPED_TRACE(name);
        ScopedTimeZone zone(name);
        int twice = 0, never = 0, mismatches = 0;
        std::set<long> offsets;
        for (const std::int64_t wall : WallTimesToTry(offsets)) {
            const std::vector<std::int64_t> instants = InstantsShowing(wall, offsets);
            // mktime's answer for a doubled time depends on what it converted before, so there the
            // earlier instant is the reference; for a time shown once or never, mktime is.
            const std::int64_t expected =
                instants.size() > 1 ? *std::min_element(instants.begin(), instants.end()) : MktimeOf(wall);
            twice += instants.size() > 1;
            never += instants.empty();
            QXDateTime out;
            ASSERT_TRUE(ExifLocalTimeToUtc(FromSeconds(wall), "", out));
            // Every mismatch is counted, but only the first five of a zone are printed.
            if (out != FromSeconds(expected) && ++mismatches <= 5) {
                ADD_FAILURE() << "the wall time " << FromSeconds(wall) << " gave " << out << ", not "
                              << FromSeconds(expected) << " (" << instants.size() << " instants show it)";
            }
        }
        EXPECT_EQ(mismatches, 0);
        // Shows that the times tried do reach the doubled and the skipped hours in zones that
        // change, and that the fixed zones have none; otherwise the loop could pass without
        // meeting a hard case.
        EXPECT_EQ(twice > 0, changes) << "hours the clocks showed twice";
        EXPECT_EQ(never > 0, changes) << "hours the clocks never showed";
    }
}

TEST(LQXExifDate, AnHourShownTwiceIsTakenTheFirstTimeWhateverCameBefore) {
    ScopedTimeZone zone("Europe/Berlin");
    const QXDateTime twice = Time("2021-10-31 02:30:00"); // summer time ends at 03:00
    // The times converted first leave summer time, winter time and the doubled hour itself as the
    // last offset used. A conversion swayed by it would give 01:30 UTC in some of the rounds.
    for (const char* before : {"2021-07-01 12:00:00", "2021-01-01 12:00:00", "2021-10-31 02:30:00"}) {
        SCOPED_TRACE(before);
        QXDateTime out;
        ASSERT_TRUE(ExifLocalTimeToUtc(Time(before), "", out));
        ASSERT_TRUE(ExifLocalTimeToUtc(twice, "", out));
        EXPECT_EQ(out, Time("2021-10-31 00:30:00")) << "02:30 of summer time, two hours ahead of UTC";
    }
}

// What a photo keeps once its date is learnt: its turn and its embedded
// thumbnail answer as before, the rest is let go, and EXIF data holding
// neither keeps nothing.
TEST(LQXExifKept, OnlyTheTurnAndTheThumbnailStay) {
    const std::string thumbnail = "\xFF\xD8 thumbnail bytes \xFF\xD9";
    struct Case {
        const char* name;
        bool turn, embedded;
    };
    for (const Case& c : {Case{"turn and thumbnail", true, true}, Case{"turn only", true, false},
                          Case{"thumbnail only", false, true}, Case{"neither", false, false}}) {
        SCOPED_TRACE(c.name);
        QXExifFileBuilder builder(false);
        // Two entries that must go in each case. Without a turn they are all the 0th IFD has, so
        // the whole table has to be dropped.
        builder.ifd0 = {QXExifFileBuilder::Ascii(0x010F, "Maker"), QXExifFileBuilder::Ascii(0x0110, "Model")};
        if (c.turn)
            builder.ifd0.push_back(QXExifFileBuilder::Short(0x0112, 6));
        builder.exif = {QXExifFileBuilder::Ascii(0x9003, "2016:05:03 10:20:30"),
                        QXExifFileBuilder::Long(0xA002, 4000)};
        if (c.embedded)
            builder.thumbnail = thumbnail;
        int result = 0;
        LQXExif exif = ExifOfBytes(builder.File(), result);
        ASSERT_GT(result, 0);

        EXPECT_EQ(exif.KeepTurnAndThumbnail(), c.turn || c.embedded);
        int orientation = -1;
        EXPECT_EQ(exif.GetOrientation(orientation), c.turn);
        EXPECT_EQ(orientation, c.turn ? 6 : -1);
        QXDateTime taken;
        // The Exif IFD is let go entirely, so the date has to be read before KeepTurnAndThumbnail
        // is called.
        EXPECT_FALSE(exif.GetDateTime(taken)) << "the date was kept";
        std::size_t entries = 0;
        for (const ExifIfdTable& table : exif.GetTables())
            entries += table.tags.size();
        // One entry for the orientation and one for the thumbnail, whose length tag stays beside
        // its bytes: 2 with both, 0 with neither.
        EXPECT_EQ(entries, std::size_t{c.turn} + std::size_t{c.embedded});
        // A fresh folder for each case, so no thumbnail saved earlier can be mistaken for this
        // one's.
        QXTestFolder folder;
        const LQXPath saved(ToWide(folder.Root() + "/thumbnail.jpg"));
        EXPECT_EQ(exif.SaveThumbnail(saved), c.embedded);
        if (c.embedded) {
            EXPECT_EQ(ReadBytes(folder.Root() + "/thumbnail.jpg"), thumbnail);
        }
    }
}
