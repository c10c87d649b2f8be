#pragma once

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <string>

// A date and time of day with microsecond resolution, without a zone. The
// special value not-a-date-time marks a date that is missing or unreadable;
// +infinity and -infinity also exist. Parsed values are the time written in
// the text (UTC where the text says so or where an offset was taken off).
using QXDateTime = boost::posix_time::ptime;
using QXDate = boost::gregorian::date;

// 1970-01-01 00:00:00 plus `seconds` (negative counts go back before 1970).
// Sixty-four bits, so dates after 2038 come out right. False, with `out` set
// to not-a-date-time, for a count outside the years 1400 to 9999 that the
// date type can hold.
bool UnixTimeToDateTime(std::int64_t seconds, QXDateTime& out);

// Reads "YYYY-MM-DD hh:mm:ss[.fff]" with 'T' accepted for the blank, 'Z'
// ignored and a numeric zone offset ("+09:00", "+0000", "-05:00") dropped,
// not applied. False (and `out` unchanged) when the text does not parse.
bool ParseDateTime(const std::wstring& text, QXDateTime& out);

// Reads "YYYY-MM-DDThh:mm:ss+hh:mm" (or '-') and takes the offset off, giving
// UTC. A text of another length or without the sign after the seconds is
// read whole, without an offset; an offset that does not parse counts as
// zero. False (and `out` unchanged) when the date and time do not parse.
bool ParseDateTimeWithOffset(const std::wstring& text, QXDateTime& out);

// The time the machine's clocks showed at the UTC instant `utc`, in the
// machine's time zone with its summer time at that date (years before 1970
// too). The photos' dates are instants in UTC; what the album shows of them,
// its day headings and the slider's caption alike, is this local time, which
// for a camera's clock read without an offset is the time that clock showed.
// False (and `out` unchanged) for a special value or an instant the zone
// rules cannot turn.
bool UtcToLocalDateTime(const QXDateTime& utc, QXDateTime& out);

// "YYYY/MM/DD hh:mm:ss", the fraction dropped; "+infinity" and "-infinity"
// for those values. False (and `out` unchanged) for not-a-date-time or a
// value the date library cannot write.
bool FormatDateTime(const QXDateTime& value, std::wstring& out);

// Fixed English names, not localised: week days from Sunday (the date
// library's day-of-week numbers) and months from January (index 0 for
// month 1).
inline constexpr const wchar_t* kWeekDayNames[7] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                                    L"Thursday", L"Friday", L"Saturday"};
inline constexpr const wchar_t* kMonthNames[12] = {L"January",   L"February", L"March",    L"April",
                                                   L"May",       L"June",     L"July",     L"August",
                                                   L"September", L"October",  L"November", L"December"};

// Headings of the album page's date groups, printf-style. Placeholders in
// order: day: year, month, day, week-day name; month: month number, month
// name, year; year: year. The "%s" is the Windows meaning (a wide text), which
// the C library here reads as a narrow one: fill them through the
// FormatDate*Heading functions below, not with swprintf directly.
inline constexpr const wchar_t* kDateHeadingDayFormat =
    L"<div class=\"date\">     <div class=\"day\">     \t%04d<span class=\"sep\">/</span>%02d"
    L"<span class=\"sep\">/</span>%02d     </div>     <div class=\"week\">%s</div> </div> ";
inline constexpr const wchar_t* kDateHeadingMonthFormat =
    L"<div class=\"datemonth\">     <div class=\"month\">%02d</div>     <div class=\"rth\">         "
    L"<div class=\"moonthen\">%s</div>         <div class=\"year\">%04d</div>     </div> </div> ";
inline constexpr const wchar_t* kDateHeadingYearFormat =
    L"<div class=\"dateyear\"> \t<div class=\"year\">%04d</div> </div> ";

// The headings filled for `date`, with its English week-day and month names.
// False (and `out` unchanged) for a special date (not-a-date, infinities).
bool FormatDateDayHeading(const QXDate& date, std::wstring& out);
bool FormatDateMonthHeading(const QXDate& date, std::wstring& out);
bool FormatDateYearHeading(const QXDate& date, std::wstring& out);
