/*
 * Signs and checks requests. digest() hashes the word and timestamp between two copies of the
 * salt. verify() recomputes that digest from a form's timestamp and compares it with the digest
 * sent. When a skew is set, it then asks timestampFresh() whether some reading of the timestamp
 * lies near the server's local clock.
 */
#include "Signature.h"

#include <cstdint>
#include <initializer_list>

#include "Form.h"
#include "Md5.h"
#include "Refusal.h"

namespace sim {

namespace {

// Reads count decimal digits starting at at. Callers pass only timestamps that passed
// timestampWellFormed(), so every character read is a digit and all six slices fit in the 14
// characters.
int digitsAt(std::string_view text, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

std::string_view Signature::salt()
{
    return "VORTEXPLANE";
}

std::string Signature::digest(std::string_view word, std::string_view timestamp)
{
    std::string source;
    source.reserve(2 * salt().size() + word.size() + timestamp.size());
    source += salt();
    source += word;
    source += timestamp;
    source += salt();
    return Md5::hex(source);
}

bool Signature::timestampWellFormed(std::string_view timestamp)
{
    if (timestamp.size() != 14)
        return false;
    for (char c : timestamp)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool Signature::timestampFresh(std::string_view timestamp, Clock::TimePoint now,
                               std::chrono::minutes maxSkew)
{
    if (!timestampWellFormed(timestamp))
        return false;
    const int weekYear = digitsAt(timestamp, 0, 4);
    const int month = digitsAt(timestamp, 4, 2);
    const int day = digitsAt(timestamp, 6, 2);
    const int hour12 = digitsAt(timestamp, 8, 2);
    const int minute = digitsAt(timestamp, 10, 2);
    const int second = digitsAt(timestamp, 12, 2);
    // A 12-hour clock writes 01 to 12; anything else was never read off a clock.
    if (hour12 < 1 || hour12 > 12)
        return false;
    // Week 1 of a year starts between 26 December and 7 January whatever the locale's first
    // day of the week and minimal days; only dates in that span can carry a week-based year
    // other than their own.
    int years[3] = {weekYear, weekYear, weekYear};
    if (month == 12 && day >= 26)
        years[1] = weekYear - 1;
    if (month == 1 && day <= 6)
        years[2] = weekYear + 1;
    const std::int64_t clock = Clock::localWallSeconds(now);
    const std::int64_t skew = std::chrono::duration_cast<std::chrono::seconds>(maxSkew).count();
    for (const int year : years) {
        // Tries both readings of the 12-hour hour: 12 gives hours 0 and 12, and 07 gives 7 and 19.
        for (const int hour : {hour12 % 12, hour12 % 12 + 12}) {
            const auto at = Clock::wallSeconds(year, month, day, hour, minute, second);
            // A reading counts when it lies at most skew seconds on either side of the clock. A
            // reading for which wallSeconds() gives no value is skipped.
            if (at && *at - clock <= skew && clock - *at <= skew)
                return true;
        }
    }
    return false;
}

void Signature::verify(const Form& form, std::string_view word, Clock::TimePoint now,
                       std::chrono::minutes maxSkew)
{
    const std::string timestamp = form.value("timestamp");
    const std::string sent = form.value("digest");
    // A wrong digest and a stale timestamp throw the same refusal, so a caller cannot tell them
    // apart.
    if (!timestampWellFormed(timestamp) || !Md5::isHex32(sent) || sent != digest(word, timestamp))
        throw Refusal(Refusal::Sign);
    if (maxSkew.count() > 0 && !timestampFresh(timestamp, now, maxSkew))
        throw Refusal(Refusal::Sign);
}

} // namespace sim
