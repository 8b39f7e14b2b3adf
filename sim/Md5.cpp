/*
 * Computes MD5 through OpenSSL's EVP digest interface and writes it as lower-case hex. isHex32
 * checks that a text already has exactly that form.
 */
#include "Md5.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace sim {

std::string Md5::hex(std::string_view bytes)
{
    // The unique_ptr frees the context on every path out, including the throw below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A context that failed to allocate, or any failing digest step, throws instead of letting a
    // partial digest out.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1
        || EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1
        || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        throw std::runtime_error("MD5 failed");
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // Writes the high nibble first, so a byte 0xa7 gives "a7". MD5's 16 bytes give the 32
        // digits.
        out.push_back(digits[digest[i] >> 4]);
        out.push_back(digits[digest[i] & 0x0f]);
    }
    return out;
}

bool Md5::isHex32(std::string_view text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace sim
