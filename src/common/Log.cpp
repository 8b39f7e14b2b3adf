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
    const QByteArray text = message.toUtf8();
    std::fprintf(stderr, "[%s:%d行] %s\n", name, line, text.constData());
}
