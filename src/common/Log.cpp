#include "Log.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>

// Info and up: a rule such as "*.debug=false", common for quietening Qt, leaves these lines on.
Q_LOGGING_CATEGORY(korvaneLogCategory, "korvane.log", QtInfoMsg)

void korvaneLog(const char* file, int line, const QString& message)
{
    // The category decides whether the line is written; the line itself is written here rather
    // than through Qt's message handler, whose default pattern would put "korvane.log: " before it.
    if (!korvaneLogCategory().isInfoEnabled())
        return;
    const char* slash = std::strrchr(file, '/');
    const char* name = slash ? slash + 1 : file;
    const QByteArray text = korvaneLogText(message);
    std::fprintf(stderr, "[%s:%d行] %s\n", name, line, text.constData());
}

QByteArray korvaneLogText(const QString& message)
{
    QByteArray text = message.toUtf8();
    if (text.size() <= kLogLineBytes)
        return text;
    const qsizetype total = text.size();
    qsizetype cut = kLogLineBytes;
    // Back off continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.truncate(cut);
    text += QStringLiteral("……(共 %1 字节，只记前 %2 字节)").arg(total).arg(cut).toUtf8();
    return text;
}
