#include "RedemptionJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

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

} // namespace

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
    close();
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
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("%1 不是文件").arg(info.absoluteFilePath()));
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("无法创建文件夹 %1").arg(info.absolutePath()));
    if (!openConnection(path, false) || !checkExisting())
        return false;
    // Customers' numbers: owner-only, like the preferences. SQLite gives the -wal and -shm files
    // it makes the mode of the journal; ones left by an older run are set too.
    for (const char* suffix : {"", "-wal", "-shm"})
        if (QFileInfo::exists(m_path + QLatin1String(suffix)))
            QFile::setPermissions(m_path + QLatin1String(suffix), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Each commit reaches the disk before the request it announces is sent.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return fail(QStringLiteral("无法写入 %1：%2").arg(m_path, q.lastError().text()));
    if (!createSchema())
        return false;
    markInterrupted();
    return true;
}

bool RedemptionJournal::openForReading(const QString& path)
{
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
    if (!ok)
        return fail(damaged);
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
    if (q.value(0).toInt() == kSchemaVersion)
        return true;
    const QStringList statements{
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
                       " answered_ms INTEGER)"),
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
        QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion),
    };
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
    // Whatever was still waiting belongs to a run that ended without its answer.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("UPDATE entries SET outcome = 'unknown', detail = ? WHERE outcome = 'pending'"));
    q.addBindValue(QStringLiteral("程序在收到答复前结束"));
    if (q.exec())
        m_unknownFromLastRun = q.numRowsAffected();
}

void RedemptionJournal::close()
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
    if (!m_open || m_readOnly)
        return 0;
    const QDateTime at = entry.at.isValid() ? entry.at : QDateTime::currentDateTime();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT INTO entries (at_ms, day, shop, via, kind, number, service, service_code,"
                             " outcome) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending')"));
    for (const QVariant& value :
         QVariantList{at.toMSecsSinceEpoch(), dayOf(at), text(entry.shopId), text(entry.origin.via),
                      text(entry.origin.codeKind), text(entry.number), text(entry.service), text(entry.serviceCode)})
        q.addBindValue(value);
    if (!q.exec()) {
        qWarning("korvane-merchant: the journal could not record a consume: %s",
                 qPrintable(q.lastError().text()));
        return 0;
    }
    const qint64 id = q.lastInsertId().toLongLong();
    emit entriesChanged();
    return id;
}

void RedemptionJournal::finish(qint64 id, JournalEntry::Outcome outcome, const QString& resultIdOrDetail,
                               const QString& record)
{
    if (!m_open || m_readOnly || id <= 0)
        return;
    const bool success = outcome == JournalEntry::Outcome::Success;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("UPDATE entries SET outcome = ?, result_id = ?, detail = ?, answered_ms = ? WHERE id = ?"));
    q.addBindValue(JournalEntry::outcomeKey(outcome));
    q.addBindValue(text(success ? resultIdOrDetail : QString()));
    q.addBindValue(text(success ? record : resultIdOrDetail));
    q.addBindValue(QDateTime::currentMSecsSinceEpoch());
    q.addBindValue(id);
    if (!q.exec())
        qWarning("korvane-merchant: the journal could not record an outcome: %s", qPrintable(q.lastError().text()));
    emit entriesChanged();
}

void RedemptionJournal::recordCheck(qint64 id, bool consumed, const QString& status)
{
    if (!m_open || m_readOnly || id <= 0)
        return;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT INTO checks (entry_id, at_ms, consumed, status) VALUES (?, ?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(QDateTime::currentMSecsSinceEpoch());
    q.addBindValue(consumed ? 1 : 0);
    q.addBindValue(text(status));
    if (!q.exec())
        qWarning("korvane-merchant: the journal could not record a check: %s", qPrintable(q.lastError().text()));
    emit entriesChanged();
}

QList<JournalEntry> RedemptionJournal::select(const QString& where, const QVariantList& values) const
{
    QList<JournalEntry> entries;
    if (!m_open)
        return entries;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
                  "SELECT e.id, e.at_ms, e.shop, e.via, e.kind, e.number, e.service, e.service_code, e.outcome,"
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
    const QList<JournalEntry> found = select(QStringLiteral("e.id = ?"), {id});
    return found.isEmpty() ? JournalEntry{} : found.first();
}
