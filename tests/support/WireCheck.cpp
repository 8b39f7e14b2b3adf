/*
 * Recomputes the wire's signing rule on its own: an MD5 hex digest of UTF-8 text, and that digest
 * taken over the salted word and timestamp.
 */
#include "WireCheck.h"

#include <QCryptographicHash>

namespace wire {

QString md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString digest(const QString& word, const QString& timestamp)
{
    const QString salt = QStringLiteral("VORTEXPLANE");
    return md5(salt + word + timestamp + salt);
}

}   // namespace wire
