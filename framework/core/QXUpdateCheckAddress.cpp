/*
 * Splits a moment into local calendar fields, and packs such fields into a day number or into the
 * query of an update check address.
 */
#include "framework/core/QXUpdateCheckAddress.h"

#include <cstdio>
#include <ctime>

QXLocalTimeStamp ToLocalTimeStamp(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    QXLocalTimeStamp stamp;
    // On failure the stamp stays all zeros, with month and day outside their ranges.
    if (!localtime_r(&seconds, &local))
        return stamp;
    stamp.year = local.tm_year + 1900;
    stamp.month = local.tm_mon + 1;
    stamp.day = local.tm_mday;
    stamp.hour = local.tm_hour;
    stamp.minute = local.tm_min;
    stamp.second = local.tm_sec;
    const auto sinceEpoch = moment.time_since_epoch();
    stamp.millisecond = static_cast<int>(
        (std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch) % std::chrono::seconds(1))
            .count());
    // The remainder takes the sign of the count, so a moment before 1970 can give -750, which
    // becomes 250.
    if (stamp.millisecond < 0)
        stamp.millisecond += 1000;
    return stamp;
}

std::int32_t ToDateNumber(const QXLocalTimeStamp& time) {
    // Later dates give larger numbers, so two can be compared directly.
    return time.year * 10000 + time.month * 100 + time.day;
}

std::wstring BuildUpdateCheckURL(const std::wstring& host, const wchar_t* page, std::int32_t build,
                                 std::int32_t previousBuild, const QXLocalTimeStamp& now) {
    std::wstring url = L"https://" + host + page + L"?buildversion=" + std::to_wstring(build);
    if (previousBuild != -1)
        url += L"&lastbuildversion=" + std::to_wstring(previousBuild);
    wchar_t stamp[64];
    // swprintf takes its limit in wide characters, not bytes, hence the division.
    std::swprintf(stamp, sizeof stamp / sizeof stamp[0], L"&no-cache=%04d%02d%02d%02d%02d%02d%02d", now.year,
                  now.month, now.day, now.hour, now.minute, now.second, now.millisecond);
    return url + stamp;
}
