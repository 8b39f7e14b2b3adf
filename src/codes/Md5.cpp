#include "Md5.h"

#include <QCryptographicHash>

// Qt's own MD5: every signed request needs it, and taking it from libcrypto would load that large
// library before the first screen.
QString Md5::hexDigest(const QString& text)
{
    return hexDigest(text.toUtf8());
}

QString Md5::hexDigest(const QByteArray& utf8)
{
    const qsizetype zero = utf8.indexOf('\0');
    const qsizetype length = zero < 0 ? utf8.size() : zero;
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(utf8.constData(), length), QCryptographicHash::Md5).toHex());
}
