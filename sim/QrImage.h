#pragma once

#include <string>
#include <string_view>

namespace sim {

// A QR code of some text as a PNG (libqrencode), with a quiet zone of four modules.
class QrImage {
public:
    // Empty result when the text cannot be encoded (too long).
    static std::string png(std::string_view text, int moduleSize = 8);
};

} // namespace sim
