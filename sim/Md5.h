#pragma once

#include <string>
#include <string_view>

namespace sim {

// MD5 as the platform writes it on the wire: 32 lower-case hex digits.
class Md5 {
public:
    static std::string hex(std::string_view bytes);
    static bool isHex32(std::string_view text);
};

} // namespace sim
