#pragma once

#include <string>
#include <string_view>

namespace sim {

class Form;

// The request signature: digest = MD5(salt + word + timestamp + salt), timestamp 14 digits.
// The client's timestamp uses a week-based year and a 12-hour clock, so it is checked for its
// form only, never against the clock.
class Signature {
public:
    static std::string_view salt();
    static std::string digest(std::string_view word, std::string_view timestamp);
    static bool timestampWellFormed(std::string_view timestamp);
    // Throws Refusal ("签名错误") when the form is not signed over word.
    static void verify(const Form& form, std::string_view word);
};

} // namespace sim
