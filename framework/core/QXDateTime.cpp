#include "framework/core/QXDateTime.h"

#include "framework/core/QXUtf.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdio>
#include <ctime>
#include <cwchar>
#include <exception>
#include <vector>

namespace {

namespace pt = boost::posix_time;

const QXDateTime& Epoch() {
    static const QXDateTime epoch(QXDate(1970, 1, 1));
    return epoch;
}

// True when every run of digits is short enough for the date library's
// field readers: at most four digits, but for the fraction of a second,
// which the library cuts to its resolution itself. Its readers multiply in
// int and overflow on longer runs, which hostile dates from the web or from
// a photo's metadata would reach.
bool HasShortNumbers(const std::wstring& text) {
    std::size_t run = 0;
    bool fraction = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= L'0' && text[i] <= L'9') {
            if (run == 0)
                fraction = i > 0 && text[i - 1] == L'.';
            if (++run > 4 && !fraction)
                return false;
        } else {
            run = 0;
        }
    }
    return true;
}

// Reads "YYYY-MM-DD hh:mm:ss[.fff]" with the date library's own parser.
bool ParseText(const std::wstring& text, QXDateTime& out) {
    if (!HasShortNumbers(text))
        return false;
    std::string utf8;
    if (!WideStringToUTF8(text, utf8))
        return false;
    try {
        QXDateTime value = pt::time_from_string(utf8);
        if (value.is_special())
            return false;
        out = value;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The offset text after the sign ("09:00"); zero when it does not parse.
pt::time_duration ParseOffset(const std::wstring& text) {
    if (!HasShortNumbers(text))
        return pt::time_duration(0, 0, 0);
    std::string utf8;
    if (!WideStringToUTF8(text, utf8))
        return pt::time_duration(0, 0, 0);
    try {
        return pt::duration_from_string(utf8);
    } catch (const std::exception&) {
        return pt::time_duration(0, 0, 0);
    }
}

void ReplaceAll(std::wstring& text, wchar_t from, wchar_t to) {
    for (auto& c : text) {
        if (c == from)
            c = to;
    }
}

// printf-style filling of a heading format whose "%s" means a wide text.
template <typename... Args> bool FillHeading(const wchar_t* format, std::wstring& out, Args... args) {
    std::wstring wideFormat = format;
    for (auto at = wideFormat.find(L"%s"); at != std::wstring::npos; at = wideFormat.find(L"%s", at + 3))
        wideFormat.replace(at, 2, L"%ls");
    std::vector<wchar_t> buffer(wideFormat.size() + 256);
    int written = std::swprintf(buffer.data(), buffer.size(), wideFormat.c_str(), args...);
    if (written < 0)
        return false;
    out.assign(buffer.data(), static_cast<std::size_t>(written));
    return true;
}

} // namespace

bool UnixTimeToDateTime(std::int64_t seconds, QXDateTime& out) {
    // The date type holds the years 1400 to 9999; outside them the tick
    // count would not be a date any more.
    static const std::int64_t first = (QXDateTime(QXDate(1400, 1, 1)) - Epoch()).total_seconds();
    static const std::int64_t last =
        (QXDateTime(QXDate(9999, 12, 31), pt::time_duration(23, 59, 59)) - Epoch()).total_seconds();
    if (seconds < first || seconds > last) {
        out = QXDateTime(boost::date_time::not_a_date_time);
        return false;
    }
    out = Epoch() + pt::seconds(seconds);
    return !out.is_not_a_date_time();
}

bool UtcToLocalDateTime(const QXDateTime& utc, QXDateTime& out) {
    if (utc.is_special())
        return false;
    try {
        const auto instant = static_cast<std::time_t>((utc - Epoch()).total_seconds());
        std::tm local{};
        if (localtime_r(&instant, &local) == nullptr)
            return false;
        out = QXDateTime(QXDate(static_cast<unsigned short>(local.tm_year + 1900),
                                static_cast<unsigned short>(local.tm_mon + 1),
                                static_cast<unsigned short>(local.tm_mday)),
                         pt::time_duration(local.tm_hour, local.tm_min, local.tm_sec) +
                             pt::microseconds(utc.time_of_day().fractional_seconds()));
        return true;
    } catch (const std::exception&) {
        return false; // a local year outside the date type's range
    }
}

bool ParseDateTime(const std::wstring& text, QXDateTime& out) {
    std::wstring copy = text;
    ReplaceAll(copy, L'T', L' ');
    std::erase(copy, L'Z');
    // A zone offset is dropped, whatever its sign. A '-' counts as the start
    // of an offset only inside the time of day (after the blank), and not as
    // its first character, which the parser reads as the sign of the time.
    auto plus = copy.find(L'+');
    if (plus != std::wstring::npos)
        copy.erase(plus);
    auto blank = copy.find(L' ');
    if (blank != std::wstring::npos && blank + 2 <= copy.size()) {
        auto minus = copy.find(L'-', blank + 2);
        if (minus != std::wstring::npos)
            copy.erase(minus);
    }
    return ParseText(copy, out);
}

bool ParseDateTimeWithOffset(const std::wstring& text, QXDateTime& out) {
    std::wstring copy = text;
    ReplaceAll(copy, L'T', L' ');
    pt::time_duration offset(0, 0, 0);
    wchar_t sign = 0;
    if (copy.size() == 25 && (copy[19] == L'+' || copy[19] == L'-')) {
        sign = copy[19];
        offset = ParseOffset(copy.substr(20, 5));
        copy.resize(19);
    }
    QXDateTime value;
    if (!ParseText(copy, value))
        return false;
    try {
        if (sign == L'+')
            value -= offset;
        else if (sign == L'-')
            value += offset;
    } catch (const std::exception&) {
        return false;
    }
    out = value;
    return true;
}

bool FormatDateTime(const QXDateTime& value, std::wstring& out) {
    if (value.is_not_a_date_time())
        return false;
    std::string text;
    try {
        text = pt::to_simple_string(value);
    } catch (const std::exception&) {
        return false;
    }
    auto dot = text.find('.');
    if (dot != std::string::npos)
        text.erase(dot);
    static const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 0; month < 12; ++month) {
        const std::string from = std::string("-") + kShortMonths[month] + "-";
        char to[5];
        std::snprintf(to, sizeof to, "/%02d/", month + 1);
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 4))
            text.replace(at, from.size(), to);
    }
    std::wstring wide;
    if (!UTF8ToWideString(text, wide))
        return false;
    out = std::move(wide);
    return true;
}

bool FormatDateDayHeading(const QXDate& date, std::wstring& out) {
    if (date.is_special())
        return false;
    auto ymd = date.year_month_day();
    return FillHeading(kDateHeadingDayFormat, out, static_cast<int>(ymd.year), static_cast<int>(ymd.month),
                       static_cast<int>(ymd.day), kWeekDayNames[date.day_of_week().as_number()]);
}

bool FormatDateMonthHeading(const QXDate& date, std::wstring& out) {
    if (date.is_special())
        return false;
    auto ymd = date.year_month_day();
    return FillHeading(kDateHeadingMonthFormat, out, static_cast<int>(ymd.month), kMonthNames[ymd.month - 1],
                       static_cast<int>(ymd.year));
}

bool FormatDateYearHeading(const QXDate& date, std::wstring& out) {
    if (date.is_special())
        return false;
    return FillHeading(kDateHeadingYearFormat, out, static_cast<int>(date.year()));
}
