#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "Clock.h"

namespace sim {

class Form;

// The request signature: digest = MD5(salt + word + timestamp + salt), timestamp 14 digits.
// The client writes its timestamp "YYYYMMddhhmmss" in its local time with a week-based year and
// a 12-hour clock without AM/PM, so one timestamp stands for several instants; it is fresh when
// any of them lies near the server's local clock.
class Signature {
public:
    static std::string_view salt();
    static std::string digest(std::string_view word, std::string_view timestamp);
    static bool timestampWellFormed(std::string_view timestamp);
    // True when a plausible reading of the timestamp lies within maxSkew of now: either reading
    // of the 12-hour hour (01-12), and, in the last days of December and the first of January,
    // the calendar year before or after the week-based year written.
    static bool timestampFresh(std::string_view timestamp, Clock::TimePoint now,
                               std::chrono::minutes maxSkew);
    // Throws Refusal ("签名错误") when the form is not signed over word, or when maxSkew is
    // above zero and its timestamp is not fresh at now (a replayed request).
    static void verify(const Form& form, std::string_view word,
                       Clock::TimePoint now = Clock::now(),
                       std::chrono::minutes maxSkew = std::chrono::minutes(0));
};

} // namespace sim
