#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The local calendar time of one moment, to the millisecond.
struct QXLocalTimeStamp {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

QXLocalTimeStamp ToLocalTimeStamp(std::chrono::system_clock::time_point moment);

// year × 10000 + month × 100 + day, the form the update preferences keep.
std::int32_t ToDateNumber(const QXLocalTimeStamp& time);

// The update pages under the update host: the first check of a day asks the
// start-up form, every other check the menu form.
inline constexpr const wchar_t* kUpdateStartupPage = L"/glimmerbox/startup.php";
inline constexpr const wchar_t* kUpdateMenuPage = L"/glimmerbox/menu.php";

// "https://" + host + page + "?buildversion=<build>", then
// "&lastbuildversion=<previous>" when `previousBuild` is not -1, then
// "&no-cache=" + year (4 digits), month, day, hour, minute, second and
// millisecond (2 digits each, the milliseconds 3 from 100 on).
std::wstring BuildUpdateCheckURL(const std::wstring& host, const wchar_t* page, std::int32_t build,
                                 std::int32_t previousBuild, const QXLocalTimeStamp& now);
