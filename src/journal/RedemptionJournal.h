#pragma once

#include "JournalEntry.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// The device's own record of every consume it sends: an entry is committed to disk before its
// request leaves, and its outcome is added when the answer comes. An SQLite file in write-ahead
// mode, one connection on the main thread. A file that is damaged, foreign or from a newer
// version is left untouched and the client runs without a journal.
//
// It never stops recording silently: isRecording() says whether the last write (or the check
// before a consume) worked, and why not. A file deleted or replaced under a running client is
// noticed at the next write and opened again at its path, with this run's entries carried over.
// Several clients may share one file: each run holds a lock of its own (a file lock in the
// "<journal>.runs" folder, which the system drops when the process ends, however it ends), and
// only the unanswered entries of runs whose lock is free become 结果未知.
class RedemptionJournal : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 2;

    static RedemptionJournal& shared();
    // The user's data folder: .../korvane-merchant/journal.sqlite.
    static QString defaultPath();

    // Opens (creating it when missing) for recording and writes this run's start, which is the
    // first proof that it can record. Entries that ended runs left without an answer become
    // 结果未知 and are counted in unknownFromLastRun(). False: problem() says why. True with
    // isRecording() false: the file is a journal but cannot be written now.
    bool open(const QString& path);
    // Opens an existing journal without changing it (export); a missing file reads as empty.
    bool openForReading(const QString& path);
    void close();

    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }
    QString problem() const { return m_problem; }
    int unknownFromLastRun() const { return m_unknownFromLastRun; }

    // Whether entries are being written; when not, recordingProblem() says why.
    bool isRecording() const { return m_open && !m_readOnly && m_recordingProblem.isEmpty(); }
    QString recordingProblem() const { return m_open ? m_recordingProblem : m_problem; }
    // Before a consume: opens again a journal that could not be opened or written at start (not
    // one that was refused as not ours), finds a deleted or replaced file (and opens it again),
    // then proves with a small committed write that an entry can be written now. Returns
    // isRecording().
    bool checkRecording();
    // This run's identity in the entries it writes.
    QString runId() const { return m_runId; }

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
    void recordingChanged();
    // The file was deleted or replaced and has been opened again at its path; emitted once a run.
    void reopened(const QString& notice);

private:
    explicit RedemptionJournal(QObject* parent = nullptr);
    bool openConnection(const QString& path, bool readOnly);
    void closeConnection();
    bool checkExisting();
    bool createSchema();
    void markInterrupted();
    bool fail(const QString& problem);
    bool prepareForWriting();
    bool holdRunLock();
    void releaseRunLock();
    bool runIsAlive(const QString& run) const;
    QString runsFolder() const;
    bool registerRun();
    // Notes the file's identity; a later mismatch means it was deleted or replaced.
    void rememberFile();
    void followFile();
    void reopenAtPath();
    // Records the result of a write: problem empty means it worked.
    void setWriteProblem(const QString& problem);
    qint64 mapped(qint64 id) const { return m_moved.value(id, id); }
    QList<JournalEntry> select(const QString& where, const QVariantList& values) const;

    QString m_connection;
    QString m_path;
    QString m_problem;
    bool m_open = false;
    bool m_readOnly = false;
    int m_unknownFromLastRun = 0;
    QString m_recordingProblem;
    QString m_runId;
    int m_lockFd = -1;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_saidReopened = false;
    bool m_retryable = false;        // open() failed on something that may pass later
    QHash<qint64, qint64> m_moved;   // ids of this run's entries in a file opened again
};
