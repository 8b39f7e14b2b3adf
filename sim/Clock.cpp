/*
 * Turns system-clock time points into local-time texts through localtime_r and strftime, and
 * builds local times on other days through mktime. Wall-clock seconds are counted from calendar
 * fields with std::chrono civil days, with no zone applied. realDate is the one calendar check,
 * shared by the compact-date parser and wallSeconds. pastDayAt is built on dayAt.
 */
#include "Clock.h"

#include <algorithm>
#include <ctime>

namespace sim {

namespace {

std::tm localOf(Clock::TimePoint at)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

bool realDate(int year, int month, int dayOfMonth)
{
    // February is allowed 29 days here, and the leap rule below then refuses the 29th outside leap
    // years: 1900 fails (divisible by 100 but not by 400), while 2000 passes.
    static const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > lengths[month - 1])
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && dayOfMonth == 29 && !leap);
}

std::string format(Clock::TimePoint at, const char* pattern)
{
    const std::tm tm = localOf(at);
    char buffer[64];
    // strftime returns 0 when the text does not fit the 64 bytes, which gives an empty string; the
    // patterns used here need at most 19 characters.
    const size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    return std::string(buffer, n);
}

} // namespace

std::string Clock::dateTime(TimePoint at)
{
    return format(at, "%Y-%m-%d %H:%M:%S");
}

std::string Clock::compact(TimePoint at)
{
    return format(at, "%Y%m%d%H%M%S");
}

std::string Clock::day(TimePoint at)
{
    return format(at, "%Y%m%d");
}

Clock::TimePoint Clock::dayAt(TimePoint at, int dayOffset, int hour, int minute)
{
    std::tm tm = localOf(at);
    // tm_mday may leave its month's range and mktime normalizes it, so an offset of -1 on the 1st
    // becomes the previous month's last day.
    tm.tm_mday += dayOffset;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    // -1 lets mktime decide daylight saving for the new date instead of keeping the flag of the
    // original day.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

Clock::TimePoint Clock::pastDayAt(TimePoint at, int dayOffset, int hour, int minute)
{
    if (dayOffset != 0)
        return dayAt(at, dayOffset, hour, minute);
    const TimePoint midnight = dayAt(at, 0, 0, 0);
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(at - midnight);
    const std::int64_t ofDay = (static_cast<std::int64_t>(hour) * 60 + minute) * 60;
    // The wanted time of day is scaled by the fraction of today already gone: at 12:00 an 18:00
    // time gives 43200*64800/86400 = 32400 seconds, that is 09:00.
    return midnight + std::chrono::seconds(elapsed.count() * ofDay / 86400);
}

std::string Clock::isoDayFromCompact(const std::string& yyyymmdd)
{
    if (yyyymmdd.size() != 8)
        return std::string();
    for (char c : yyyymmdd)
        if (c < '0' || c > '9')
            return std::string();
    // Every character was checked to be a digit above, so stoi cannot throw here.
    const int year = std::stoi(yyyymmdd.substr(0, 4));
    const int month = std::stoi(yyyymmdd.substr(4, 2));
    const int dayOfMonth = std::stoi(yyyymmdd.substr(6, 2));
    if (!realDate(year, month, dayOfMonth))
        return std::string();
    return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

std::int64_t Clock::localWallSeconds(TimePoint at)
{
    const std::tm tm = localOf(at);
    // tm_sec can read 60 during a leap second, which wallSeconds refuses; clamping it keeps the
    // optional filled for the dereference.
    return *wallSeconds(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        std::min(tm.tm_sec, 59));
}

std::optional<std::int64_t> Clock::wallSeconds(int year, int month, int day, int hour, int minute,
                                               int second)
{
    if (!realDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59)
        return std::nullopt;
    // The epoch day itself counts 0 days, so 01:00 on it gives 3600.
    const auto days = std::chrono::sys_days(std::chrono::year(year) / month / day).time_since_epoch().count();
    return static_cast<std::int64_t>(days) * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace sim
