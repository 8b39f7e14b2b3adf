#include "RedemptionJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// "KVJN": tells our journal from any other SQLite file.
constexpr qint64 kApplicationId = 0x4B564A4E;
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

QString dayOf(const QDateTime& at)
{
    return at.toLocalTime().date().toString(kDayFormat);
}

// A null QString binds as SQL NULL; the text columns hold "" for "nothing".
QString text(const QString& value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QDateTime fromMs(const QVariant& ms)
{
    return ms.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms.toLongLong());
}

}   // namespace

RedemptionJournal& RedemptionJournal::shared()
{
    static RedemptionJournal* journal = new RedemptionJournal;
    return *journal;
}

RedemptionJournal::RedemptionJournal(QObject* parent)
    : QObject(parent)
    , m_connection(QStringLiteral("korvane-journal"))
{
}

QString RedemptionJournal::defaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/korvane-merchant");
    return folder + QStringLiteral("/journal.sqlite");
}

bool RedemptionJournal::fail(const QString& problem)
{
    close();
    m_problem = problem;
    return false;
}

bool RedemptionJournal::openConnection(const QString& path, bool readOnly)
{
    closeConnection();
    m_problem.clear();
    m_unknownFromLastRun = 0;
    m_path = QFileInfo(path).absoluteFilePath();
    m_readOnly = readOnly;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!db.isValid())
        return fail(QStringLiteral("SQLite 驱动不可用"));
    db.setDatabaseName(m_path);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    else
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open())
        return fail(QStringLiteral("无法打开 %1：%2").arg(m_path, db.lastError().text()));
    m_open = true;
    return true;
}

bool RedemptionJournal::open(const QString& path)
{
    // Whatever comes of it, a screen showing whether the run records must look again.
    const auto told = qScopeGuard([this] { emit recordingChanged(); });
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("%1 不是文件").arg(info.absoluteFilePath()));
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("无法创建文件夹 %1").arg(info.absolutePath()));
    m_recordingProblem.clear();
    m_moved.clear();
    m_saidReopened = false;
    if (m_runId.isEmpty())
        m_runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A file we may not open or write now (full disk, no permission) is tried again before
    // each consume; one that is not ours is never touched again.
    m_retryable = true;
    if (!openConnection(path, false))
        return false;
    m_retryable = false;
    if (!checkExisting())
        return false;
    // Customers' numbers: owner-only, like the preferences. SQLite gives the -wal and -shm files
    // it makes the mode of the journal; ones left by an older run are set too. Only the bits of
    // others are taken away: a journal its owner made read-only stays read-only.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString file = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(file))
            QFile::setPermissions(file,
                                  QFile::permissions(file)
                                      & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                         | QFileDevice::WriteUser));
    }
    m_retryable = true;
    if (!prepareForWriting())
        return false;
    m_retryable = false;
    rememberFile();
    holdRunLock();
    markInterrupted();
    registerRun();
    return true;
}

bool RedemptionJournal::prepareForWriting()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Each commit reaches the disk before the request it announces is sent.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return fail(QStringLiteral("无法写入 %1：%2").arg(m_path, q.lastError().text()));
    return createSchema();
}

QString RedemptionJournal::runsFolder() const
{
    return m_path + QStringLiteral(".runs");
}

bool RedemptionJournal::holdRunLock()
{
    releaseRunLock();
    const QString folder = runsFolder();
    // Without its lock the run still records; only a client starting beside it could take its
    // unanswered consumes for an ended run's, so this is worth a line, not a question.
    if (!QDir().mkpath(folder)) {
        qWarning("korvane-merchant: no run lock, cannot create %s", qPrintable(folder));
        return false;
    }
    const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + m_runId + QStringLiteral(".lock"));
    const int fd = ::open(file.constData(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        qWarning("korvane-merchant: no run lock %s: %s", file.constData(), qPrintable(reason));
        return false;
    }
    m_lockFd = fd;
    return true;
}

void RedemptionJournal::releaseRunLock()
{
    if (m_lockFd < 0)
        return;
    ::unlink(QFile::encodeName(runsFolder() + QLatin1Char('/') + m_runId + QStringLiteral(".lock")).constData());
    ::close(m_lockFd);   // drops the lock
    m_lockFd = -1;
}

// A run is alive while some process holds its lock; a lock nobody holds (or no lock file at
// all) belongs to a run that has ended, however it ended.
bool RedemptionJournal::runIsAlive(const QString& run) const
{
    if (run.isEmpty() || run.contains(QLatin1Char('/')))
        return false;
    const QByteArray file = QFile::encodeName(runsFolder() + QLatin1Char('/') + run + QStringLiteral(".lock"));
    const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held)
        ::unlink(file.constData());   // the ended run's lock file is of no more use
    ::close(fd);
    return held;
}

// Writes this run's mark: the proof, before anything depends on it, that the file takes writes.
bool RedemptionJournal::registerRun()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO runs (id, started_ms, pid) VALUES (?, ?, ?)"));
    q.addBindValue(m_runId);
    q.addBindValue(QDateTime::currentMSecsSinceEpoch());
    q.addBindValue(qint64(::getpid()));
    bool ok = q.exec();
    if (ok) {
        // The value must change: SQLite writes nothing for an update that leaves a row as it
        // was, and a check in the same millisecond as the last would prove nothing.
        q.prepare(QStringLiteral("UPDATE runs SET checked_ms = MAX(?, IFNULL(checked_ms, 0) + 1) WHERE id = ?"));
        q.addBindValue(QDateTime::currentMSecsSinceEpoch());
        q.addBindValue(m_runId);
        ok = q.exec();
    }
    setWriteProblem(ok ? QString() : QStringLiteral("无法写入 %1：%2").arg(m_path, q.lastError().text()));
    return ok;
}

bool RedemptionJournal::checkRecording()
{
    if (!m_open && m_retryable && !m_path.isEmpty())
        open(m_path);
    if (!m_open || m_readOnly)
        return false;
    followFile();
    if (!m_open)
        return false;
    if (registerRun() && m_lockFd < 0)
        holdRunLock();   // the folder may be back
    return isRecording();
}

void RedemptionJournal::setWriteProblem(const QString& problem)
{
    if (problem == m_recordingProblem)
        return;
    if (!problem.isEmpty())
        qWarning("korvane-merchant: the journal is not recording: %s", qPrintable(problem));
    m_recordingProblem = problem;
    emit recordingChanged();
}

void RedemptionJournal::rememberFile()
{
    struct stat st { };
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_device = quint64(st.st_dev);
        m_inode = quint64(st.st_ino);
    }
}

void RedemptionJournal::followFile()
{
    if (!m_open || m_readOnly)
        return;
    struct stat st { };
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0 && quint64(st.st_dev) == m_device
        && quint64(st.st_ino) == m_inode)
        return;
    reopenAtPath();
}

// The file at the path is gone or is another one: whatever this run wrote is read from the file
// still open (an unlinked file lives on while open) and written again into the one at the path.
void RedemptionJournal::reopenAtPath()
{
    QList<QVariantList> rows;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.prepare(QStringLiteral("SELECT id, at_ms, day, shop, via, kind, number, service, service_code, outcome,"
                                 " result_id, detail, answered_ms, run FROM entries WHERE run = ? ORDER BY id"));
        q.addBindValue(m_runId);
        if (q.exec())
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < 14; ++i)
                    row << q.value(i);
                rows << row;
            }
    }
    const int unknownFromLastRun = m_unknownFromLastRun;
    const QString path = m_path;
    const QString notice = QStringLiteral("核销记录文件 %1 在运行中被删除或替换，已在原位置重新打开。").arg(path);
    std::fprintf(stderr, "korvane-merchant: %s\n", qPrintable(notice));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !openConnection(path, false) || !checkExisting()
        || !prepareForWriting()) {
        if (m_problem.isEmpty())
            fail(QStringLiteral("无法重新建立 %1").arg(path));
        emit recordingChanged();
        return;
    }
    m_unknownFromLastRun = unknownFromLastRun;
    rememberFile();
    holdRunLock();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    db.transaction();
    for (const QVariantList& row : rows) {
        q.prepare(QStringLiteral(
            "INSERT INTO entries (at_ms, day, shop, via, kind, number, service, service_code,"
            " outcome, result_id, detail, answered_ms, run) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i < row.size(); ++i)
            q.addBindValue(row.at(i));
        if (!q.exec())
            continue;
        const qint64 old = row.at(0).toLongLong();
        const qint64 now = q.lastInsertId().toLongLong();
        for (auto it = m_moved.begin(); it != m_moved.end(); ++it)
            if (it.value() == old)
                it.value() = now;
        m_moved.insert(old, now);
    }
    db.commit();
    registerRun();
    emit entriesChanged();
    emit recordingChanged();
    if (!m_saidReopened) {
        m_saidReopened = true;
        emit reopened(notice);
    }
}

bool RedemptionJournal::openForReading(const QString& path)
{
    m_retryable = false;
    if (!QFileInfo::exists(path)) {
        close();
        m_problem.clear();
        m_path = QFileInfo(path).absoluteFilePath();
        return true;   // nothing recorded yet: reads as empty
    }
    return openConnection(path, true) && checkExisting();
}

// Refuses, without writing a byte, a file that is not a journal of ours or is one from a newer
// version; an empty new file passes and gets the schema.
bool RedemptionJournal::checkExisting()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    const auto pragma = [&q](const QString& name, bool* ok) -> qint64 {
        *ok = q.exec(QStringLiteral("PRAGMA ") + name) && q.next();
        return *ok ? q.value(0).toLongLong() : 0;
    };
    const QString damaged = QStringLiteral("%1 已损坏或不是核销记录文件，已保留原样").arg(m_path);
    bool ok = false;
    const qint64 applicationId = pragma(QStringLiteral("application_id"), &ok);
    if (!ok) {
        // Only "not a database" and "corrupt" say the file is bad; anything else (no room for
        // the shared-memory file, an I/O error) is the disk's, and may pass later.
        const int code = q.lastError().nativeErrorCode().toInt() & 0xFF;
        constexpr int kCorrupt = 11, kNotADatabase = 26;
        if (code != kCorrupt && code != kNotADatabase) {
            m_retryable = true;
            return fail(QStringLiteral("无法读取 %1：%2").arg(m_path, q.lastError().text()));
        }
        return fail(damaged);
    }
    const qint64 version = pragma(QStringLiteral("user_version"), &ok);
    if (!ok)
        return fail(damaged);
    const qint64 tables = [&] {
        return q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next() ? q.value(0).toLongLong() : -1;
    }();
    if (tables < 0)
        return fail(damaged);
    if (applicationId == 0 && version == 0 && tables == 0)
        return true;   // a new, empty file
    if (applicationId != kApplicationId)
        return fail(damaged);
    if (version > kSchemaVersion)
        return fail(QStringLiteral("%1 来自更新版本的程序，已保留原样").arg(m_path));
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok"))
        return fail(damaged);
    return true;
}

bool RedemptionJournal::createSchema()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return fail(QStringLiteral("无法读取 %1").arg(m_path));
    const int version = q.value(0).toInt();
    if (version == kSchemaVersion)
        return true;
    // Each run marks its entries, so that a client starting beside another one can tell a run
    // that has ended from one still waiting for its answers.
    const QStringList runs{
        QStringLiteral("CREATE TABLE runs (id TEXT PRIMARY KEY, started_ms INTEGER NOT NULL, pid INTEGER NOT NULL,"
                       " checked_ms INTEGER)"),
        QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion),
    };
    QStringList statements{
        QStringLiteral("CREATE TABLE entries ("
                       " id INTEGER PRIMARY KEY,"
                       " at_ms INTEGER NOT NULL,"
                       " day TEXT NOT NULL,"
                       " shop TEXT NOT NULL,"
                       " via TEXT NOT NULL DEFAULT '',"
                       " kind TEXT NOT NULL DEFAULT '',"
                       " number TEXT NOT NULL DEFAULT '',"
                       " service TEXT NOT NULL DEFAULT '',"
                       " service_code TEXT NOT NULL DEFAULT '',"
                       " outcome TEXT NOT NULL DEFAULT 'pending',"
                       " result_id TEXT NOT NULL DEFAULT '',"
                       " detail TEXT NOT NULL DEFAULT '',"
                       " answered_ms INTEGER,"
                       " run TEXT NOT NULL DEFAULT '')"),
        // The screen shows one shop's day: this keeps it as quick at a year of entries as at ten.
        QStringLiteral("CREATE INDEX entries_shop_day ON entries (shop, day, id)"),
        QStringLiteral("CREATE INDEX entries_day ON entries (day, id)"),
        QStringLiteral("CREATE TABLE checks ("
                       " id INTEGER PRIMARY KEY,"
                       " entry_id INTEGER NOT NULL REFERENCES entries (id),"
                       " at_ms INTEGER NOT NULL,"
                       " consumed INTEGER NOT NULL,"
                       " status TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX checks_entry ON checks (entry_id, id)"),
        QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId),
    };
    if (version == 1)
        statements = {QStringLiteral("ALTER TABLE entries ADD COLUMN run TEXT NOT NULL DEFAULT ''")};
    statements << runs;
    if (!db.transaction())
        return fail(QStringLiteral("无法写入 %1：%2").arg(m_path, db.lastError().text()));
    for (const QString& statement : statements) {
        if (!q.exec(statement)) {
            const QString error = q.lastError().text();
            db.rollback();
            return fail(QStringLiteral("无法写入 %1：%2").arg(m_path, error));
        }
    }
    if (!db.commit())
        return fail(QStringLiteral("无法写入 %1：%2").arg(m_path, db.lastError().text()));
    return true;
}

void RedemptionJournal::markInterrupted()
{
    // What is still waiting belongs to a run that ended without its answer, unless that run is
    // still going (another client on the same file).
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT DISTINCT run FROM entries WHERE outcome = 'pending' AND run <> ?"));
    q.addBindValue(m_runId);
    if (!q.exec())
        return;
    QStringList ended;
    while (q.next())
        if (!runIsAlive(q.value(0).toString()))
            ended << q.value(0).toString();
    for (const QString& run : ended) {
        q.prepare(
            QStringLiteral("UPDATE entries SET outcome = 'unknown', detail = ? WHERE outcome = 'pending' AND run = ?"));
        q.addBindValue(QStringLiteral("程序在收到答复前结束"));
        q.addBindValue(run);
        if (q.exec())
            m_unknownFromLastRun += q.numRowsAffected();
    }
}

void RedemptionJournal::close()
{
    const bool wasOpen = m_open;
    closeConnection();
    releaseRunLock();
    if (wasOpen)
        emit recordingChanged();
}

void RedemptionJournal::closeConnection()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

qint64 RedemptionJournal::begin(const JournalEntry& entry)
{
    followFile();
    if (!m_open || m_readOnly)
        return 0;
    const QDateTime at = entry.at.isValid() ? entry.at : QDateTime::currentDateTime();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT INTO entries (at_ms, day, shop, via, kind, number, service, service_code,"
                             " outcome, run) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?)"));
    for (const QVariant& value : QVariantList{at.toMSecsSinceEpoch(), dayOf(at), text(entry.shopId),
                                              text(entry.origin.via), text(entry.origin.codeKind), text(entry.number),
                                              text(entry.service), text(entry.serviceCode), m_runId})
        q.addBindValue(value);
    if (!q.exec()) {
        setWriteProblem(QStringLiteral("无法写入 %1：%2").arg(m_path, q.lastError().text()));
        return 0;
    }
    setWriteProblem({});
    const qint64 id = q.lastInsertId().toLongLong();
    emit entriesChanged();
    return id;
}

void RedemptionJournal::finish(qint64 id, JournalEntry::Outcome outcome, const QString& resultIdOrDetail,
                               const QString& record)
{
    followFile();
    if (!m_open || m_readOnly || id <= 0)
        return;
    id = mapped(id);
    const bool success = outcome == JournalEntry::Outcome::Success;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(
        QStringLiteral("UPDATE entries SET outcome = ?, result_id = ?, detail = ?, answered_ms = ? WHERE id = ?"));
    q.addBindValue(JournalEntry::outcomeKey(outcome));
    q.addBindValue(text(success ? resultIdOrDetail : QString()));
    q.addBindValue(text(success ? record : resultIdOrDetail));
    q.addBindValue(QDateTime::currentMSecsSinceEpoch());
    q.addBindValue(id);
    setWriteProblem(q.exec() ? QString() : QStringLiteral("无法写入 %1：%2").arg(m_path, q.lastError().text()));
    emit entriesChanged();
}

void RedemptionJournal::recordCheck(qint64 id, bool consumed, const QString& status)
{
    followFile();
    if (!m_open || m_readOnly || id <= 0)
        return;
    id = mapped(id);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT INTO checks (entry_id, at_ms, consumed, status) VALUES (?, ?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(QDateTime::currentMSecsSinceEpoch());
    q.addBindValue(consumed ? 1 : 0);
    q.addBindValue(text(status));
    setWriteProblem(q.exec() ? QString() : QStringLiteral("无法写入 %1：%2").arg(m_path, q.lastError().text()));
    emit entriesChanged();
}

QList<JournalEntry> RedemptionJournal::select(const QString& where, const QVariantList& values) const
{
    QList<JournalEntry> entries;
    if (!m_open)
        return entries;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT e.id, e.at_ms, e.shop, e.via, e.kind, e.number, e.service, e.service_code, e.outcome,"
                       " e.result_id, e.detail, e.answered_ms, c.consumed, c.at_ms"
                       " FROM entries e LEFT JOIN checks c ON c.id ="
                       " (SELECT max(id) FROM checks WHERE entry_id = e.id)"
                       " WHERE %1 ORDER BY e.id DESC")
            .arg(where));
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec())
        return entries;
    while (q.next()) {
        JournalEntry e;
        e.id = q.value(0).toLongLong();
        e.at = fromMs(q.value(1));
        e.shopId = q.value(2).toString();
        e.origin.via = q.value(3).toString();
        e.origin.codeKind = q.value(4).toString();
        e.number = q.value(5).toString();
        e.service = q.value(6).toString();
        e.serviceCode = q.value(7).toString();
        e.outcome = JournalEntry::outcomeFromKey(q.value(8).toString());
        e.resultId = q.value(9).toString();
        e.detail = q.value(10).toString();
        e.answeredAt = fromMs(q.value(11));
        e.checkedConsumed = q.value(12).toInt() == 1;
        e.checkedAt = fromMs(q.value(13));
        entries.append(e);
    }
    return entries;
}

QList<JournalEntry> RedemptionJournal::entriesOfDay(const QString& shopId, const QDate& day) const
{
    return select(QStringLiteral("e.shop = ? AND e.day = ?"), {shopId, day.toString(kDayFormat)});
}

QList<JournalEntry> RedemptionJournal::entriesBetween(const QDate& from, const QDate& to, const QString& shopId) const
{
    if (shopId.isEmpty())
        return select(QStringLiteral("e.day BETWEEN ? AND ?"), {from.toString(kDayFormat), to.toString(kDayFormat)});
    return select(QStringLiteral("e.shop = ? AND e.day BETWEEN ? AND ?"),
                  {shopId, from.toString(kDayFormat), to.toString(kDayFormat)});
}

JournalEntry RedemptionJournal::entry(qint64 id) const
{
    const QList<JournalEntry> found = select(QStringLiteral("e.id = ?"), {mapped(id)});
    return found.isEmpty() ? JournalEntry{} : found.first();
}
