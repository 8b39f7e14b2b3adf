// Feeds arbitrary text through what a scanned code goes through (base64 decoding, decryption under
// the code payload key, UTF-8, payload kinds) and checks the invariants that must hold on the way.

#include "CodePayload.h"
#include "DataCrypto.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Both readings of the bytes: as UTF-8 (what a QR text is) and as Latin-1 (every byte value).
    const QString texts[] = {QString::fromUtf8(input), QString::fromLatin1(input)};
    const QString key = DataCrypto::codePayloadKey();

    for (const QString& text : texts) {
        const QByteArray bytes = DataCrypto::dataFromBase64String(text);
        check(bytes.size() <= ((text.size() + 3) / 4) * 3);

        // Re-encoding what was decoded gives a text that decodes to the same bytes.
        check(DataCrypto::dataFromBase64String(DataCrypto::base64EncodedString(bytes)) == bytes);

        const std::optional<QByteArray> plain = DataCrypto::AES128DecryptWithKey(bytes, key);
        if (plain) {
            check(bytes.size() % 16 == 0 && !bytes.isEmpty());
            check(plain->size() < bytes.size() && plain->size() > bytes.size() - 17);
            check(DataCrypto::AES128EncryptWithKey(*plain, key) == std::optional<QByteArray>(bytes));
        }

        const std::optional<QString> payload = DataCrypto::decipherCode(text);
        check(!payload || (plain && !payload->isEmpty()));

        // The kinds are a total function of any text, the deciphered one or the raw one.
        for (const QString& candidate : {payload.value_or(QString()), text}) {
            const CodePayload code = CodePayload::classify(candidate);
            check((code.kind == CodePayload::Kind::Invalid) == candidate.isEmpty());
            check(code.kindName().isEmpty() == (code.kind == CodePayload::Kind::Invalid));
            check(code.value.size() <= candidate.size());
            if (code.kind == CodePayload::Kind::Coupon)
                check(candidate.startsWith(code.value) && code.value.size() == candidate.size() - 7);
            CodePayload::isPartnerOrder(candidate, candidate);
        }
    }

    // Any byte buffer round-trips through the cipher under a key taken from the input.
    QByteArray keyBytes = input.left(16);
    for (char& c : keyBytes)
        c = char(c & 0x7f);   // ASCII, so the key never exceeds 16 bytes
    const QString shortKey = QString::fromLatin1(keyBytes);
    const std::optional<QByteArray> cipher = DataCrypto::AES128EncryptWithKey(input, shortKey);
    check(cipher && cipher->size() == (input.size() / 16 + 1) * 16);
    check(DataCrypto::AES128DecryptWithKey(*cipher, shortKey) == std::optional<QByteArray>(input));
    return 0;
}
