#include "Log.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>

void korvaneLog(const char* file, int line, const QString& message)
{
    const char* slash = std::strrchr(file, '/');
    const char* name = slash ? slash + 1 : file;
    const QByteArray text = message.toUtf8();
    std::fprintf(stderr, "[%s:%d行] %s\n", name, line, text.constData());
}
