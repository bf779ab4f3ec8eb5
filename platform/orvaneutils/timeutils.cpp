/*
 * Formats a single reading of the system clock, so that the seconds and the milliseconds belong to
 * the same instant.
 */
#include "orvaneutils/timeutils.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::wstring orvaneutils::TimeUtils::UTCNowInIso8601()
{
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    wchar_t buf[40];
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 print as 2024-01.
    std::swprintf(buf, 40, L"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}
