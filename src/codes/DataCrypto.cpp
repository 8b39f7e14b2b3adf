#include "DataCrypto.h"

#include "Md5.h"
#include "SigningSalt.h"

#include <QStringDecoder>

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet bytes, -1 for every byte the decoder skips.
constexpr std::array<signed char, 256> makeDecodeTable()
{
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr std::array<signed char, 256> kDecodeTable = makeDecodeTable();

constexpr int kBlockSize = 16;
constexpr int kKeyBufferSize = kBlockSize + 1;
constexpr int kInputBytesPerLine = 48;

std::optional<QByteArray> aes128(const QByteArray& input, const QString& key, bool encrypt)
{
    const QByteArray keyBytes = key.toUtf8();
    if (keyBytes.size() > kBlockSize || input.size() > std::numeric_limits<int>::max() - kBlockSize)
        return std::nullopt;
    unsigned char keyBuffer[kKeyBufferSize] = {};
    std::memcpy(keyBuffer, keyBytes.constData(), static_cast<size_t>(keyBytes.size()));

    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                              &EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, keyBuffer, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);

    // One output area of input + one block, filled in a single pass.
    QByteArray output(input.size() + kBlockSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size()))
            != 1
        || EVP_CipherFinal_ex(ctx.get(), out + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    output.truncate(written + finalWritten);
    return output;
}

}   // namespace

QByteArray DataCrypto::dataFromBase64String(const QString& text)
{
    const qsizetype n = text.size();
    QByteArray output;
    output.reserve(((n + 3) / 4) * 3);

    unsigned char group[4];
    int filled = 0;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit > 0x7f)
            return QByteArray();
        const signed char value = kDecodeTable[unit];
        if (value < 0)
            continue;
        group[filled++] = static_cast<unsigned char>(value);
        if (filled == 4) {
            output.append(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
            output.append(static_cast<char>((group[1] << 4) | (group[2] >> 2)));
            output.append(static_cast<char>((group[2] << 6) | group[3]));
            filled = 0;
        }
    }
    if (filled >= 2)
        output.append(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
    if (filled == 3)
        output.append(static_cast<char>((group[1] << 4) | (group[2] >> 2)));
    return output;
}

QString DataCrypto::base64EncodedString(const QByteArray& data)
{
    const qsizetype n = data.size();
    if (n == 0)
        return QString();
    const qsizetype lines = (n + kInputBytesPerLine - 1) / kInputBytesPerLine;
    QByteArray output;
    output.reserve(((n + 2) / 3) * 4 + (lines - 1) * 2 + 1);

    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype i = 0; i < n; i += 3) {
        if (i > 0 && i % kInputBytesPerLine == 0)
            output.append("\r\n");
        const qsizetype remaining = n - i;
        const unsigned b0 = bytes[i];
        const unsigned b1 = remaining > 1 ? bytes[i + 1] : 0;
        const unsigned b2 = remaining > 2 ? bytes[i + 2] : 0;
        output.append(kAlphabet[b0 >> 2]);
        output.append(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
        output.append(remaining > 1 ? kAlphabet[((b1 & 0x0f) << 2) | (b2 >> 6)] : '=');
        output.append(remaining > 2 ? kAlphabet[b2 & 0x3f] : '=');
    }
    return QString::fromLatin1(output);
}

std::optional<QByteArray> DataCrypto::AES128EncryptWithKey(const QByteArray& plain, const QString& key)
{
    return aes128(plain, key, true);
}

std::optional<QByteArray> DataCrypto::AES128DecryptWithKey(const QByteArray& cipher, const QString& key)
{
    return aes128(cipher, key, false);
}

QString DataCrypto::codePayloadKey()
{
    return Md5::hexDigest(QString::fromLatin1(kSigningSalt)).mid(8, 16);
}

std::optional<QString> DataCrypto::decipherCode(const QString& qrText)
{
    const std::optional<QByteArray> plain = AES128DecryptWithKey(dataFromBase64String(qrText), codePayloadKey());
    if (!plain || plain->isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*plain);
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

QString DataCrypto::encipherCode(const QString& payload)
{
    const std::optional<QByteArray> cipher = AES128EncryptWithKey(payload.toUtf8(), codePayloadKey());
    return cipher ? base64EncodedString(*cipher) : QString();
}
