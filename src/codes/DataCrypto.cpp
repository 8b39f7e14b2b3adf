/*
 * Turns code text into a payload and back. decipherCode base64-decodes, decrypts with AES-128 in
 * ECB mode under a key taken from an MD5 hex digest of the signing salt, then requires non-empty
 * valid UTF-8. encipherCode runs the same steps in reverse. libcrypto is loaded through QLibrary
 * on first use, and its functions are resolved once into a static table that every later call
 * shares. Every failure comes back as an empty optional or an empty string.
 */
#include "DataCrypto.h"

#include "Md5.h"
#include "SigningSalt.h"

#include <QLibrary>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The standard base64 alphabet: a character's index is its 6-bit value.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet bytes, -1 for every byte the decoder skips.
constexpr std::array<signed char, 256> makeDecodeTable()
{
    // Every byte outside the alphabet stays -1, including '=', spaces and line breaks, so the
    // decoder skips them.
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr std::array<signed char, 256> kDecodeTable = makeDecodeTable();

constexpr int kBlockSize = 16;
// The cipher reads 16 key bytes from a zeroed buffer, so a shorter key ends in zero bytes.
constexpr int kKeyBufferSize = kBlockSize + 1;
// 48 input bytes make 64 characters, after which a CRLF follows.
constexpr int kInputBytesPerLine = 48;

// libcrypto is loaded the first time a code is enciphered or deciphered rather than with the
// program: its loading and relocation cost about a millisecond before the first screen, and only
// reading and making codes need it. The functions keep the signatures of the headers built against.
struct Cipher {
    decltype(&EVP_CIPHER_CTX_new) ctxNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) ctxFree = nullptr;
    decltype(&EVP_aes_128_ecb) aes128Ecb = nullptr;
    decltype(&EVP_CipherInit_ex) init = nullptr;
    decltype(&EVP_CIPHER_CTX_set_padding) setPadding = nullptr;
    decltype(&EVP_CipherUpdate) update = nullptr;
    decltype(&EVP_CipherFinal_ex) final = nullptr;

    bool usable() const { return ctxNew && ctxFree && aes128Ecb && init && setPadding && update && final; }
};

template <typename Function> void resolve(QLibrary& library, const char* name, Function& function)
{
    // QLibrary::resolve gives null for a missing symbol, which leaves usable() false.
    function = reinterpret_cast<Function>(library.resolve(name));
}

const Cipher& cipher()
{
    // A static local is initialised once, even under concurrent first calls. The QLibrary object's
    // destruction does not unload the library, so the resolved pointers stay valid.
    static const Cipher loaded = [] {
        Cipher c;
        // The major version from the headers picks the library file whose signatures match.
        QLibrary library(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
        if (!library.load()) {
            qWarning("codes cannot be enciphered or deciphered: %s", qPrintable(library.errorString()));
            return c;
        }
        resolve(library, "EVP_CIPHER_CTX_new", c.ctxNew);
        resolve(library, "EVP_CIPHER_CTX_free", c.ctxFree);
        resolve(library, "EVP_aes_128_ecb", c.aes128Ecb);
        resolve(library, "EVP_CipherInit_ex", c.init);
        resolve(library, "EVP_CIPHER_CTX_set_padding", c.setPadding);
        resolve(library, "EVP_CipherUpdate", c.update);
        resolve(library, "EVP_CipherFinal_ex", c.final);
        if (!c.usable())
            qWarning("codes cannot be enciphered or deciphered: %s lacks a function", qPrintable(library.fileName()));
        return c;
    }();
    return loaded;
}

std::optional<QByteArray> aes128(const QByteArray& input, const QString& key, bool encrypt)
{
    const QByteArray keyBytes = key.toUtf8();
    // Keys longer than one block are refused. The input limit keeps input plus one block within
    // the int lengths the cipher takes.
    if (keyBytes.size() > kBlockSize || input.size() > std::numeric_limits<int>::max() - kBlockSize)
        return std::nullopt;
    unsigned char keyBuffer[kKeyBufferSize] = {};
    std::memcpy(keyBuffer, keyBytes.constData(), static_cast<size_t>(keyBytes.size()));

    const Cipher& c = cipher();
    if (!c.usable())
        return std::nullopt;
    // The deleter frees the context on every return path.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(c.ctxFree)> ctx(c.ctxNew(), c.ctxFree);
    if (!ctx)
        return std::nullopt;
    // ECB takes no IV; the last argument chooses encryption (1) or decryption (0).
    if (c.init(ctx.get(), c.aes128Ecb(), nullptr, keyBuffer, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // With padding on, 20 plain bytes encrypt to 32. On decryption, bad padding makes final fail
    // and yields nullopt.
    c.setPadding(ctx.get(), 1);

    // One output area of input + one block, filled in a single pass.
    QByteArray output(input.size() + kBlockSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    int finalWritten = 0;
    if (c.update(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                 static_cast<int>(input.size()))
            != 1
        || c.final(ctx.get(), out + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    // Keeps only what update and final actually wrote.
    output.truncate(written + finalWritten);
    return output;
}

}   // namespace

QByteArray DataCrypto::dataFromBase64String(const QString& text)
{
    const qsizetype n = text.size();
    QByteArray output;
    // Three bytes per four characters is an upper bound, since skipped characters only shorten the
    // output.
    output.reserve(((n + 3) / 4) * 3);

    unsigned char group[4];
    int filled = 0;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        // A non-ASCII character empties the whole result, unlike skipped ASCII characters.
        if (unit > 0x7f)
            return QByteArray();
        const signed char value = kDecodeTable[unit];
        if (value < 0)
            continue;
        group[filled++] = static_cast<unsigned char>(value);
        // Four 6-bit values make 24 bits, split into three bytes.
        if (filled == 4) {
            output.append(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
            output.append(static_cast<char>((group[1] << 4) | (group[2] >> 2)));
            output.append(static_cast<char>((group[2] << 6) | group[3]));
            filled = 0;
        }
    }
    // Two leftover values give one byte and three give two; a single leftover value is dropped.
    if (filled >= 2)
        output.append(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
    if (filled == 3)
        output.append(static_cast<char>((group[1] << 4) | (group[2] >> 2)));
    return output;
}

QString DataCrypto::base64EncodedString(const QByteArray& data)
{
    const qsizetype n = data.size();
    // Empty data gives an empty string, which keeps lines - 1 from going negative.
    if (n == 0)
        return QString();
    // 100 bytes make 3 lines, so the reserve is 136 characters, 2 CRLFs and one spare.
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
        // One remaining byte ends the group with two '=' and two remaining bytes end it with one
        // '='.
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
    // Sixteen hex characters from offset 8 of the 32-character digest: its middle half, exactly
    // one 16-byte block as UTF-8.
    return Md5::hexDigest(QString::fromLatin1(kSigningSalt)).mid(8, 16);
}

std::optional<QString> DataCrypto::decipherCode(const QString& qrText)
{
    const std::optional<QByteArray> plain = AES128DecryptWithKey(dataFromBase64String(qrText), codePayloadKey());
    // Undecodable base64 gives empty input, which fails padding, so it returns nullopt here as
    // well.
    if (!plain || plain->isEmpty())
        return std::nullopt;
    // hasError reports any invalid UTF-8 in the decrypted bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*plain);
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

QString DataCrypto::encipherCode(const QString& payload)
{
    const std::optional<QByteArray> cipher = AES128EncryptWithKey(payload.toUtf8(), codePayloadKey());
    // A failed encryption yields an empty string rather than an error.
    return cipher ? base64EncodedString(*cipher) : QString();
}
