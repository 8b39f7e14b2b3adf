#include "QrImage.h"

#include <qrencode.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Png.h"

namespace sim {

std::string QrImage::png(std::string_view text, int moduleSize)
{
    if (moduleSize < 1 || moduleSize > 32)
        moduleSize = 8;
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return std::string();
    const int quiet = 4;
    const int modules = code->width + 2 * quiet;
    const int side = modules * moduleSize;
    std::vector<std::uint8_t> pixels(static_cast<size_t>(side) * side, 0xff);
    for (int my = 0; my < code->width; ++my) {
        for (int mx = 0; mx < code->width; ++mx) {
            if (!(code->data[my * code->width + mx] & 1))
                continue;
            for (int dy = 0; dy < moduleSize; ++dy) {
                const int y = (my + quiet) * moduleSize + dy;
                std::fill_n(pixels.begin() + y * side + (mx + quiet) * moduleSize, moduleSize, 0);
            }
        }
    }
    return Png::grey(side, side, pixels);
}

} // namespace sim
