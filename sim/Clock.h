#pragma once

#include <chrono>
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
    // "yyyyMMdd" -> "yyyy-MM-dd", or "" when it is not a real calendar date.
    static std::string isoDayFromCompact(const std::string& yyyymmdd);
};

} // namespace sim
