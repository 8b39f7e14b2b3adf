#pragma once

#include "JournalEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

// Journal entries as CSV for spreadsheets: UTF-8 with a byte-order mark (so the Chinese reads
// right), one header line, fields quoted as RFC 4180 says, CRLF line ends.
class JournalCsv {
public:
    static QStringList header();
    static QStringList fields(const JournalEntry& entry);
    static QByteArray encode(const QList<JournalEntry>& entries);
    // Writes atomically; false with `error` set when the file cannot be written.
    static bool write(const QList<JournalEntry>& entries, const QString& path, QString* error);
};
