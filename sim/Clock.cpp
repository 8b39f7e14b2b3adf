#include "Clock.h"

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

std::string format(Clock::TimePoint at, const char* pattern)
{
    const std::tm tm = localOf(at);
    char buffer[64];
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
    tm.tm_mday += dayOffset;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::string Clock::isoDayFromCompact(const std::string& yyyymmdd)
{
    if (yyyymmdd.size() != 8)
        return std::string();
    for (char c : yyyymmdd)
        if (c < '0' || c > '9')
            return std::string();
    const int year = std::stoi(yyyymmdd.substr(0, 4));
    const int month = std::stoi(yyyymmdd.substr(4, 2));
    const int dayOfMonth = std::stoi(yyyymmdd.substr(6, 2));
    static const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > lengths[month - 1])
        return std::string();
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && dayOfMonth == 29 && !leap)
        return std::string();
    return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

} // namespace sim
