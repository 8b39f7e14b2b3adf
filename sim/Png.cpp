#include "Png.h"

#include <zlib.h>

#include <stdexcept>

namespace sim {

namespace {

void put32(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>((v >> 24) & 0xff));
    out.push_back(static_cast<char>((v >> 16) & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
    out.push_back(static_cast<char>(v & 0xff));
}

void chunk(std::string& out, const char* type, const std::string& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type, 4);
    typed += data;
    out += typed;
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(typed.data()),
                           static_cast<uInt>(typed.size()));
    put32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

std::string Png::grey(int width, int height, const std::vector<std::uint8_t>& pixels)
{
    return encode(width, height, 0, 1, pixels);
}

std::string Png::rgb(int width, int height, const std::vector<std::uint8_t>& pixels)
{
    return encode(width, height, 2, 3, pixels);
}

std::string Png::encode(int width, int height, int colourType, int channels,
                        const std::vector<std::uint8_t>& pixels)
{
    if (width <= 0 || height <= 0
        || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * channels)
        throw std::invalid_argument("PNG size does not match its pixels");

    // Every scanline starts with filter type 0 (none).
    const size_t stride = static_cast<size_t>(width) * channels;
    std::string raw;
    raw.reserve((stride + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(pixels.data() + y * stride), stride);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9)
        != Z_OK)
        throw std::runtime_error("PNG compression failed");
    packed.resize(packedSize);

    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.push_back(8);                              // bit depth
    header.push_back(static_cast<char>(colourType));  // 0 grey, 2 RGB
    header.push_back(0);                              // deflate
    header.push_back(0);                              // adaptive filtering
    header.push_back(0);                              // no interlace

    std::string out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", std::string());
    return out;
}

} // namespace sim
