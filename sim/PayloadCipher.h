#pragma once

#include <string>
#include <string_view>

namespace sim {

// What a customer's QR code carries: base64 of AES-128-ECB (PKCS#7) of the payload text, under
// the key cut from the MD5 of the signing salt. The simulator only makes such codes for demos.
class PayloadCipher {
public:
    static std::string key();
    static std::string encipher(std::string_view payload);
    static std::string base64(std::string_view bytes);
};

} // namespace sim
