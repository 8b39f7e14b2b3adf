#pragma once

#include <QByteArray>
#include <QString>

// The platform's MD5 text form: 32 lower-case hex digits, most significant byte first.
// Input is treated as C text: hashing stops at the first zero byte, as the server expects.
class Md5 {
public:
    static QString hexDigest(const QString& text);
    static QString hexDigest(const QByteArray& utf8);
};
