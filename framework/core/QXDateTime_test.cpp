/*
 * Checks the date and time helpers in both directions: web text, UTC values and Unix seconds
 * become a QXDateTime, and values become display text or HTML headings. Most tests walk a table,
 * put each input through one function and compare the outcome as text, with a trace naming the
 * row. Where input can be refused, the output starts from a known value, so what a refusal leaves
 * behind is checked too. The parsers, UtcToLocalDateTime and the formatters leave the output alone
 * then, while UnixTimeToDateTime sets it to not-a-date-time.
 */
#include "framework/core/QXDateTime.h"

#include "framework/core/testing/ScopedTimeZone.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

namespace pt = boost::posix_time;

// A value in ISO form with 'T', "-" for not-a-date-time.
std::string Iso(const QXDateTime& value) {
    // Boost adds a fraction to the text when there is one, with six digits at microsecond
    // resolution: .250 comes out as .250000, and a whole second ends at the seconds.
    return value.is_not_a_date_time() ? "-" : pt::to_iso_extended_string(value);
}

// No row in the tables expects 1999-09-09 09:09:09, so a value that a function failed to set
// cannot pass for a result.
const QXDateTime kUntouched(QXDate(1999, 9, 9), pt::time_duration(9, 9, 9));

struct ParseCase {
    const wchar_t* text;
    const char* expected; // nullptr: the text does not parse
};

// Takes the parser as a function pointer, so both parse tests share one check of the return value
// and of what is left in out.
void ExpectParses(bool (*parse)(const std::wstring&, QXDateTime&), const ParseCase& c) {
    QXDateTime out = kUntouched;
    bool ok = parse(c.text, out);
    if (c.expected) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(Iso(out), c.expected);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(out, kUntouched) << "a failed parse must leave the value alone";
    }
}

// The offset is cut off without moving the clock: 12:34:56+09:00 stays 12:34:56. A fraction is
// kept to the microsecond and cut, not rounded, so .123456789 gives .123456. Missing seconds count
// as zero, but a date without a time is refused.
TEST(QXDateTimeTest, ParseDateTimeReadsTheWebFormsAndDropsZoneOffsets) {
    // The 2040 and 2106 rows lie past 32-bit Unix time; 2106-02-07T06:28:16 is exactly 2^32
    // seconds after 1970. The 2562047788 hours make 9223372036800000000 microseconds, just under
    // the signed 64-bit limit of 9223372036854775807, so it is adding them to a date that would
    // overflow.
    const ParseCase cases[] = {
        {L"2015-05-12T15:50:38Z", "2015-05-12T15:50:38"},
        {L"2015-05-12 15:50:38", "2015-05-12T15:50:38"},
        {L"2013-05-20T12:34:56+0000", "2013-05-20T12:34:56"},
        {L"2013-05-20T12:34:56+09:00", "2013-05-20T12:34:56"},
        // A negative offset is dropped like a positive one, not read as a
        // fraction of a second.
        {L"2013-05-20 12:34:56-05:00", "2013-05-20T12:34:56"},
        {L"2013-05-20T12:34:56-0500", "2013-05-20T12:34:56"},
        {L"2013-05-20T12:34:56.250Z", "2013-05-20T12:34:56.250000"},
        {L"2013-05-20T12:34:56.5-05:00", "2013-05-20T12:34:56.500000"},
        {L"2013-05-20T12:34:56.123456789+01:00", "2013-05-20T12:34:56.123456"},
        {L"2013-05-20T12:34", "2013-05-20T12:34:00"},
        {L"2040-02-29T23:59:59Z", "2040-02-29T23:59:59"},
        {L"2106-02-07T06:28:16Z", "2106-02-07T06:28:16"},
        {L"", nullptr},
        {L"2013-05-20", nullptr},
        {L"2013-02-30T00:00:00Z", nullptr},
        {L"2013-13-01T00:00:00Z", nullptr},
        {L"2013-05-20T12:xx:56Z", nullptr},
        {L"yesterday", nullptr},
        {L"\x65e5\x4ed8 12:00:00", nullptr},
        // Hostile numbers from a web answer or a photo's metadata: refused
        // before the date library's integer arithmetic can overflow.
        {L"2013-05-20 99999999999999999999:00:00", nullptr},
        {L"2013-05-20 12:99999999999999999999:00", nullptr},
        {L"01004-1-1 9:00:00", nullptr},
        {L"2013-05-20 2562047788:00:00", nullptr},
        {L"99999999999-05-20 12:00:00", nullptr},
        {L"2013-05-20 -2562047788:00:00", nullptr},
    };
    for (const auto& c : cases) {
        // Each wide character is cut to a char here, which is enough for a label; the parser gets
        // the full wide text.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<wchar_t>::length(c.text)));
        ExpectParses(ParseDateTime, c);
    }
}

// UTC is the written time less its offset: 10:00 less +09:00 is 01:00, and 23:30 less -01:00 is
// 00:30 of the next day, so the date can move either way, over the end of a month or year too.
// Text without an offset is taken as it stands.
TEST(QXDateTimeTest, ParseDateTimeWithOffsetGivesUtc) {
    // Some of the refused rows are 25 characters long, like a full text with its offset, so the
    // right length alone must not let a text through.
    const ParseCase cases[] = {
        {L"2014-03-01T10:00:00+09:00", "2014-03-01T01:00:00"},
        {L"2014-03-01T10:00:00-05:00", "2014-03-01T15:00:00"},
        {L"2014-03-01T23:30:00-01:00", "2014-03-02T00:30:00"},
        {L"2014-03-01T00:30:00+05:30", "2014-02-28T19:00:00"},
        {L"2014-03-01T10:00:00", "2014-03-01T10:00:00"},
        {L"2014-03-01 10:00:00+00:00", "2014-03-01T10:00:00"},
        // An offset that does not parse counts as zero.
        {L"2014-03-01T10:00:00+xx:yy", "2014-03-01T10:00:00"},
        {L"2040-12-31T22:00:00-03:00", "2041-01-01T01:00:00"},
        {L"", nullptr},
        {L"2014-02-30T10:00:00+09:00", nullptr},
        {L"2014-03-01T25:00+09:00:00", nullptr},
        {L"not a date, but 25 chars.", nullptr},
        {L"2014-03-01T9999999999:00+09:00", nullptr},
        {L"2014-03-01T10:00:00+99999", "2014-03-01T10:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<wchar_t>::length(c.text)));
        ExpectParses(ParseDateTimeWithOffset, c);
    }
}

// The range taken is that of Boost's dates, 1400-01-01 to 9999-12-31: both end seconds are
// accepted and the next second on either side is refused. The step from 2147483647 to 2147483648
// shows that the count is not cut to 32 bits.
TEST(QXDateTimeTest, UnixTimeIsSixtyFourBitSecondsSince1970) {
    struct Case {
        std::int64_t seconds;
        const char* expected; // "-": refused
    };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00"},
        {-86400, "1969-12-31T00:00:00"},
        {1431445838, "2015-05-12T15:50:38"},
        {2147483647, "2038-01-19T03:14:07"},
        {2147483648LL, "2038-01-19T03:14:08"},
        {4102444800LL, "2100-01-01T00:00:00"},
        {-17987443200LL, "1400-01-01T00:00:00"},
        {253402300799LL, "9999-12-31T23:59:59"},
        {-17987443201LL, "-"},
        {253402300800LL, "-"},
        {std::numeric_limits<std::int64_t>::max(), "-"},
        {std::numeric_limits<std::int64_t>::min(), "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        QXDateTime out = kUntouched;
        EXPECT_EQ(UnixTimeToDateTime(c.seconds, out), std::string(c.expected) != "-");
        // A refused count must leave not-a-date-time, which Iso writes as "-"; kUntouched still
        // standing in out would fail here.
        EXPECT_EQ(Iso(out), c.expected);
    }
}

// A UTC instant as the machine's clocks showed it: the zone's offset at that
// date, summer time included, also before 1970; the fraction kept.
TEST(QXDateTimeTest, UtcToLocalDateTimeIsTheTimeTheMachinesClocksShowed) {
    // The utc text has a space between date and time, as time_from_string reads it; the local text
    // has the 'T' that Iso writes.
    struct Case {
        const char* zone;
        const char* utc;
        const char* local;
    };
    // New York's clocks went back at 06:00 UTC on 2020-11-01, so 05:30 less four hours and 06:30
    // less five both give 01:30: two instants share one local time.
    const Case cases[] = {
        {"Europe/Berlin", "2020-05-31 23:30:00", "2020-06-01T01:30:00"}, // summer time: +2
        {"Europe/Berlin", "2020-01-15 23:30:00", "2020-01-16T00:30:00"}, // winter time: +1
        {"Europe/Berlin", "1960-07-01 12:00:00", "1960-07-01T13:00:00"}, // before 1970, no summer time then
        {"America/New_York", "2020-06-01 05:30:00", "2020-06-01T01:30:00"},
        {"America/New_York", "2020-06-01 03:59:59.250000", "2020-05-31T23:59:59.250000"},
        {"America/New_York", "2020-11-01 05:30:00", "2020-11-01T01:30:00"}, // 01:30 the first time
        {"America/New_York", "2020-11-01 06:30:00", "2020-11-01T01:30:00"}, // and the second
        {"Asia/Kathmandu", "2020-06-01 00:00:00", "2020-06-01T05:45:00"},
        {"UTC0", "2020-06-01 01:30:00", "2020-06-01T01:30:00"},
        {"UTC0", "9999-12-31 23:59:59", "9999-12-31T23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        // The zone has to be set before the conversion below, and anew on each pass, since the
        // rows differ in zone.
        qxtesting::ScopedTimeZone zone(c.zone);
        QXDateTime out = kUntouched;
        EXPECT_TRUE(UtcToLocalDateTime(pt::time_from_string(c.utc), out));
        EXPECT_EQ(Iso(out), c.local);
    }
    qxtesting::ScopedTimeZone zone("Asia/Tokyo");
    // None of these is an instant that an offset could move, so all three are refused, the
    // infinities included.
    for (const QXDateTime special :
         {QXDateTime(boost::date_time::not_a_date_time), QXDateTime(boost::date_time::pos_infin),
          QXDateTime(boost::date_time::neg_infin)}) {
        QXDateTime out = kUntouched;
        EXPECT_FALSE(UtcToLocalDateTime(special, out)) << special;
        EXPECT_EQ(out, kUntouched);
    }
    // The last day the date type holds, a day later in Tokyo: no date.
    QXDateTime out = kUntouched;
    // Nine hours on from 23:00 would be 08:00 on the first day of the year 10000, past the end of
    // the range.
    EXPECT_FALSE(UtcToLocalDateTime(pt::time_from_string("9999-12-31 23:00:00"), out));
    EXPECT_EQ(out, kUntouched);
}

// The half second of the first row is cut, not rounded up: 03:04:05.5 gives 03:04:05. The
// infinities have a text of their own and return true; not-a-date-time is refused.
TEST(QXDateTimeTest, FormatDateTimeWritesSlashesAndDropsTheFraction) {
    struct Case {
        QXDateTime value;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {QXDateTime(QXDate(2016, 1, 2), pt::time_duration(3, 4, 5) + pt::milliseconds(500)),
         L"2016/01/02 03:04:05"},
        {QXDateTime(QXDate(2015, 5, 12), pt::time_duration(15, 50, 38)), L"2015/05/12 15:50:38"},
        {QXDateTime(QXDate(2045, 12, 31), pt::time_duration(23, 59, 59)), L"2045/12/31 23:59:59"},
        {QXDateTime(QXDate(1970, 1, 1)), L"1970/01/01 00:00:00"},
        {QXDateTime(boost::date_time::pos_infin), L"+infinity"},
        {QXDateTime(boost::date_time::neg_infin), L"-infinity"},
    };
    for (const auto& c : cases) {
        std::wstring out;
        EXPECT_TRUE(FormatDateTime(c.value, out));
        EXPECT_EQ(out, c.expected);
    }

    // The string starts out filled, so that clearing it on a refusal would show as a change too.
    std::wstring out = L"untouched";
    EXPECT_FALSE(FormatDateTime(QXDateTime(boost::date_time::not_a_date_time), out));
    EXPECT_EQ(out, L"untouched");
}

// Runs parser and formatter one after the other: the -07:00 is dropped rather than applied, and
// .999 does not carry 06:05:04 up to the next second.
TEST(QXDateTimeTest, ParsedWebDatesFormatForDisplay) {
    QXDateTime value;
    std::wstring text;
    ASSERT_TRUE(ParseDateTime(L"2039-08-07T06:05:04.999-07:00", value));
    ASSERT_TRUE(FormatDateTime(value, text));
    EXPECT_EQ(text, L"2039/08/07 06:05:04");
    // 2208988800 seconds is the first second of 2040 in UTC, beyond what a signed 32-bit count can
    // hold.
    ASSERT_TRUE(UnixTimeToDateTime(2208988800LL, value));
    ASSERT_TRUE(FormatDateTime(value, text));
    EXPECT_EQ(text, L"2040/01/01 00:00:00");
}

// Whole strings are compared, so every space and tab of the markup counts. Month and day are
// padded to two digits: 7 gives 07.
TEST(QXDateTimeTest, DateHeadingsAreFilledWithEnglishNames) {
    std::wstring out;
    ASSERT_TRUE(FormatDateDayHeading(QXDate(2015, 7, 5), out));
    EXPECT_EQ(out, L"<div class=\"date\">     <div class=\"day\">     \t2015<span class=\"sep\">/</span>07"
                   L"<span class=\"sep\">/</span>05     </div>     <div class=\"week\">Sunday</div> </div> ");
    ASSERT_TRUE(FormatDateMonthHeading(QXDate(2041, 9, 30), out));
    EXPECT_EQ(out, L"<div class=\"datemonth\">     <div class=\"month\">09</div>     <div class=\"rth\">  "
                   L"       <div class=\"moonthen\">September</div>         <div class=\"year\">2041</div>"
                   L"     </div> </div> ");
    ASSERT_TRUE(FormatDateYearHeading(QXDate(1999, 12, 31), out));
    EXPECT_EQ(out, L"<div class=\"dateyear\"> \t<div class=\"year\">1999</div> </div> ");

    ASSERT_TRUE(FormatDateDayHeading(QXDate(2016, 2, 29), out));
    // The angle brackets make the search match an element's whole text, not a part of it.
    EXPECT_NE(out.find(L">Monday<"), std::wstring::npos);

    // One string serves all three calls, so the single check at the end covers them all. An
    // infinite date is refused here, though FormatDateTime writes infinities.
    out = L"untouched";
    EXPECT_FALSE(FormatDateDayHeading(QXDate(boost::date_time::not_a_date_time), out));
    EXPECT_FALSE(FormatDateMonthHeading(QXDate(boost::date_time::not_a_date_time), out));
    EXPECT_FALSE(FormatDateYearHeading(QXDate(boost::date_time::pos_infin), out));
    EXPECT_EQ(out, L"untouched");
}

} // namespace
