#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

// Local-time texts the platform writes into orders ("yyyy-MM-dd HH:mm:ss") and the eight-digit
// dates ("yyyyMMdd") the client filters with.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint now() { return std::chrono::system_clock::now(); }
    static std::string dateTime(TimePoint at);
    static std::string compact(TimePoint at);          // yyyyMMddHHmmss
    static std::string day(TimePoint at);              // yyyyMMdd
    // Local midnight days before/after the day of at, plus hours and minutes.
    static TimePoint dayAt(TimePoint at, int dayOffset, int hour, int minute);
    // Like dayAt, but never later than at on its own day: the hours of that day are squeezed
    // into the part of it that has gone by, keeping their order, so demo data of "today" lies
    // in the past at any hour (at 00:30 a 09:05 order is placed at about 00:11).
    static TimePoint pastDayAt(TimePoint at, int dayOffset, int hour, int minute);
    // "yyyyMMdd" -> "yyyy-MM-dd", or "" when it is not a real calendar date.
    static std::string isoDayFromCompact(const std::string& yyyymmdd);

    // A local wall-clock reading as seconds since 1970-01-01 00:00:00 of that same wall clock
    // (no zone applied), so that two readings subtract to the time between them on the clock.
    static std::int64_t localWallSeconds(TimePoint at);
    // The same count for a calendar date and time of day; nothing when it is not a real one.
    static std::optional<std::int64_t> wallSeconds(int year, int month, int day, int hour,
                                                   int minute, int second);
};

} // namespace sim
