#pragma once

#include "JournalEntry.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

// The device's own record of every consume it sends: an entry is committed to disk before its
// request leaves, and its outcome is added when the answer comes. An SQLite file in write-ahead
// mode, one connection on the main thread. A file that is damaged, foreign or from a newer
// version is left untouched and the client runs without a journal.
class RedemptionJournal : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 1;

    static RedemptionJournal& shared();
    // The user's data folder: .../korvane-merchant/journal.sqlite.
    static QString defaultPath();

    // Opens (creating it when missing) for recording. Entries a previous run left without an
    // answer become 结果未知 and are counted in unknownFromLastRun(). False: problem() says why.
    bool open(const QString& path);
    // Opens an existing journal without changing it (export); a missing file reads as empty.
    bool openForReading(const QString& path);
    void close();

    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }
    QString problem() const { return m_problem; }
    int unknownFromLastRun() const { return m_unknownFromLastRun; }

    // Commits a new pending entry (its time now unless `entry.at` is set) and returns its id;
    // 0 when there is no journal, so a consume is never held up by it.
    qint64 begin(const JournalEntry& entry);
    // A success keeps the returned number as resultId and `record` (the platform's record id) as detail.
    void finish(qint64 id, JournalEntry::Outcome outcome, const QString& resultIdOrDetail, const QString& record = {});
    // The platform's answer to "核对", kept beside the original outcome.
    void recordCheck(qint64 id, bool consumed, const QString& status);

    // The shop's entries of one local day, newest first.
    QList<JournalEntry> entriesOfDay(const QString& shopId, const QDate& day) const;
    // Entries of the days from..to (inclusive), newest first; an empty shop means every shop.
    QList<JournalEntry> entriesBetween(const QDate& from, const QDate& to, const QString& shopId = {}) const;
    JournalEntry entry(qint64 id) const;

signals:
    void entriesChanged();

private:
    explicit RedemptionJournal(QObject* parent = nullptr);
    bool openConnection(const QString& path, bool readOnly);
    bool checkExisting();
    bool createSchema();
    void markInterrupted();
    bool fail(const QString& problem);
    QList<JournalEntry> select(const QString& where, const QVariantList& values) const;

    QString m_connection;
    QString m_path;
    QString m_problem;
    bool m_open = false;
    bool m_readOnly = false;
    int m_unknownFromLastRun = 0;
};
