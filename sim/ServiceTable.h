#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The platform's service type codes, their names and their prices in points for the two
// points-account series (in hundredths of a point, so 30.5 points is 3050).
class ServiceTable {
public:
    struct Service {
        const char* code;
        const char* name;
        const char* size;            // "0" small car, "1" big car, "2" other
        const char* image;           // picture name under /sim/images/
        std::int64_t price1011;      // -1: not offered to series 1011
        std::int64_t price1012;      // -1: not offered to series 1012
    };

    static const std::vector<Service>& all();
    static const Service* find(std::string_view code);
    // Price for a points account of that series ("1011" or "1012"), if offered.
    static std::optional<std::int64_t> price(std::string_view series, std::string_view code);
    static bool isImage(std::string_view name);
};

} // namespace sim
