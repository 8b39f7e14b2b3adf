#include "Md5.h"

#include <openssl/evp.h>

#include <memory>

QString Md5::hexDigest(const QString& text)
{
    return hexDigest(text.toUtf8());
}

QString Md5::hexDigest(const QByteArray& utf8)
{
    const qsizetype zero = utf8.indexOf('\0');
    const qsizetype length = zero < 0 ? utf8.size() : zero;

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1
        || EVP_DigestUpdate(ctx.get(), utf8.constData(), static_cast<size_t>(length)) != 1
        || EVP_DigestFinal_ex(ctx.get(), digest, &digestLength) != 1) {
        // Only an allocation failure gets here; an empty digest can never match a server's.
        return QString();
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), digestLength).toHex());
}
