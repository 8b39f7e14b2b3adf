#pragma once

#include <QLoggingCategory>
#include <QString>

// The client's diagnostic lines (requests, replies, decoded codes): "[file:line行] message" on
// standard error. They belong to the logging category "korvane.log", on by default;
// QT_LOGGING_RULES="korvane.*=false" turns them off.
Q_DECLARE_LOGGING_CATEGORY(korvaneLogCategory)

// A line longer than kLogLineBytes (a reply body, typically) is cut there, at a character
// boundary, and says how long it was: a large reply must not flood the log.
constexpr qsizetype kLogLineBytes = 4096;

void korvaneLog(const char* file, int line, const QString& message);
// The message as korvaneLog writes it, cut when too long.
QByteArray korvaneLogText(const QString& message);

// The message is only built when the category is on.
#define KVLog(message)                                                                                                 \
    do {                                                                                                               \
        if (korvaneLogCategory().isInfoEnabled())                                                                      \
            ::korvaneLog(__FILE__, __LINE__, (message));                                                               \
    } while (false)
