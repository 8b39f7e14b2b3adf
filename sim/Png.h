#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Minimal PNG writer (8-bit grey or RGB, no interlace): enough for QR codes and tile pictures.
class Png {
public:
    static std::string grey(int width, int height, const std::vector<std::uint8_t>& pixels);
    static std::string rgb(int width, int height, const std::vector<std::uint8_t>& pixels);

private:
    static std::string encode(int width, int height, int colourType, int channels,
                              const std::vector<std::uint8_t>& pixels);
};

} // namespace sim
