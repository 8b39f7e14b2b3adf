/*
 * Turns journal entries into CSV. header gives sixteen column names, fields gives one entry's
 * sixteen values in the same order, encode quotes and joins them, and write stores the bytes. A
 * column added to one list must be added to the other at the same place.
 */
#include "JournalCsv.h"

#include <QSaveFile>

namespace {

QString timeText(const QDateTime& at)
{
    // An invalid time gives an empty field; valid ones are shown in the writing machine's local
    // time.
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString quoted(QString field)
{
    // A reason that starts like a formula must stay text when a spreadsheet opens the file.
    if (!field.isEmpty() && QStringLiteral("=+@\t\r").contains(field.front()))
        field.prepend(QLatin1Char('\''));
    // The apostrophe goes in first, so it ends up inside any quotes: =a,b becomes "'=a,b", and say
    // "hi" becomes "say ""hi""".
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n'))
        || field.contains(QLatin1Char('\r'))) {
        field.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

}   // namespace

QStringList JournalCsv::header()
{
    // Words first for the shop; the values as sent and stored follow at the end for support.
    return {QStringLiteral("时间"),      QStringLiteral("商户"),     QStringLiteral("来源"),
            QStringLiteral("类型"),      QStringLiteral("号码"),     QStringLiteral("服务"),
            QStringLiteral("结果"),      QStringLiteral("返回单号"), QStringLiteral("说明"),
            QStringLiteral("核对结果"),  QStringLiteral("核对时间"), QStringLiteral("接口"),
            QStringLiteral("服务代码"),  QStringLiteral("来源代码"), QStringLiteral("类型代码"),
            QStringLiteral("平台记录号")};
}

QStringList JournalCsv::fields(const JournalEntry& e)
{
    // Outside the running client nothing is still waiting: a pending entry has no known outcome.
    const auto outcome = e.outcome == JournalEntry::Outcome::Pending ? JournalEntry::Outcome::Unknown : e.outcome;
    // A success's detail is the platform's record id, so it moves to the last column and 说明 stays
    // empty; any other detail is a reason or message and goes to 说明.
    const bool success = outcome == JournalEntry::Outcome::Success;
    // The 核对结果 cell is empty for an unchecked entry, whose checkedConsumed is false and would
    // otherwise read 未消费.
    return {timeText(e.at),
            e.shopId,
            JournalOrigin::viaText(e.origin.via),
            JournalOrigin::kindText(e.origin.codeKind),
            e.number,
            e.serviceText(),
            JournalEntry::outcomeText(outcome),
            e.resultId,
            success ? QString() : e.detail,
            e.isChecked() ? JournalEntry::checkText(e.checkedConsumed) : QString(),
            timeText(e.checkedAt),
            e.service,
            e.serviceCode,
            e.origin.via,
            e.origin.codeKind,
            success ? e.detail : QString()};
}

QByteArray JournalCsv::encode(const QList<JournalEntry>& entries)
{
    const auto line = [](const QStringList& fields) {
        QStringList out;
        out.reserve(fields.size());
        for (const QString& f : fields)
            out << quoted(f);
        return out.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    QByteArray csv("\xEF\xBB\xBF");
    csv += line(header());
    for (const JournalEntry& e : entries)
        csv += line(fields(e));
    return csv;
}

bool JournalCsv::write(const QList<JournalEntry>& entries, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray csv = encode(entries);
    // A short write or a failed commit returns false; uncommitted, QSaveFile discards its
    // temporary file and the old file at path stays as it was.
    if (file.write(csv) != csv.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
