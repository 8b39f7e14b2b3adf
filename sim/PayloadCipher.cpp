#include "PayloadCipher.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "Md5.h"
#include "Signature.h"

namespace sim {

std::string PayloadCipher::key()
{
    return Md5::hex(Signature::salt()).substr(8, 16);
}

std::string PayloadCipher::encipher(std::string_view payload)
{
    const std::string k = key();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
    std::string out(payload.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                              reinterpret_cast<const unsigned char*>(k.data()), nullptr) != 1
        || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                             reinterpret_cast<const unsigned char*>(payload.data()),
                             static_cast<int>(payload.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                               &tail) != 1)
        throw std::runtime_error("AES failed");
    out.resize(static_cast<size_t>(written + tail));
    return base64(out);
}

std::string PayloadCipher::base64(std::string_view bytes)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    size_t inLine = 0;
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < bytes.size()) {
        // The platform's encoder breaks lines every 48 input bytes with CR LF.
        if (inLine == 48) {
            out += "\r\n";
            inLine = 0;
        }
        const size_t left = bytes.size() - i;
        const unsigned b0 = at(i);
        const unsigned b1 = left > 1 ? at(i + 1) : 0;
        const unsigned b2 = left > 2 ? at(i + 2) : 0;
        out.push_back(alphabet[b0 >> 2]);
        out.push_back(alphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
        out.push_back(left > 1 ? alphabet[((b1 & 0x0f) << 2) | (b2 >> 6)] : '=');
        out.push_back(left > 2 ? alphabet[b2 & 0x3f] : '=');
        i += 3;
        inLine += 3;
    }
    return out;
}

} // namespace sim
