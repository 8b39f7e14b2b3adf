#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Byte-buffer operations behind customer codes: a QR code carries base64 of AES-128-ECB
// (PKCS#7) cipher text of the payload text, under the code payload key.
class DataCrypto {
public:
    // Lenient decoder: every character outside the standard alphabet (including "=", blanks,
    // CR, LF, "-" and "_") is skipped, padding is optional and left-over bits are dropped.
    // Any non-ASCII character gives an empty buffer. Never fails.
    static QByteArray dataFromBase64String(const QString& text);

    // Standard alphabet with "=" padding and a CR LF after every 64 output characters
    // (none after the last line).
    static QString base64EncodedString(const QByteArray& data);

    // AES-128-ECB with PKCS#7 padding. The key's UTF-8 bytes fill a zero-initialised 16-byte
    // key, so shorter keys are zero-padded. Absent on any cipher failure, and for a key longer
    // than 16 bytes (truncating it would make distinct keys collide silently).
    static std::optional<QByteArray> AES128EncryptWithKey(const QByteArray& plain, const QString& key);
    static std::optional<QByteArray> AES128DecryptWithKey(const QByteArray& cipher, const QString& key);

    // Characters 8..23 of the MD5 hex of the signing salt; derived on each call, never stored.
    static QString codePayloadKey();

    // QR text -> payload text. Absent when the text is not a code of ours: undecryptable,
    // empty plain text, or plain text that is not valid UTF-8.
    static std::optional<QString> decipherCode(const QString& qrText);
    // Payload text -> QR text (the inverse of decipherCode).
    static QString encipherCode(const QString& payload);
};
