// Opening 核销记录 on a journal of 100 entries and of 100,000 spread over a year: the screen reads
// one shop's day through the (shop, day) index, so both should cost about the same.

#include "DataModel.h"
#include "JournalViewController.h"
#include "NavigationController.h"
#include "RedemptionJournal.h"
#include "Window.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "QtBenchmarkMain.h"

namespace {

// A journal file of `count` entries: the shop's 20 of today, the rest spread over the past year
// across three shops, so the screen shows the same rows whatever the file's size.
QString filledJournal(QTemporaryDir& dir, int count)
{
    const QString path = dir.filePath(QStringLiteral("journal-%1.sqlite").arg(count));
    RedemptionJournal& journal = RedemptionJournal::shared();
    journal.open(path);
    journal.close();
    {
        // One transaction: filling through begin() would commit (and sync) each entry.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT INTO entries (at_ms, day, shop, via, kind, number, service, service_code, outcome)"
                           " VALUES (?, ?, ?, 'camera', 'platform-order', ?, 'useOrder', '', 'success')"));
        const QDateTime now = QDateTime::currentDateTime();
        constexpr int kToday = 20;
        for (int i = 0; i < count; ++i) {
            const QDateTime at
                = i < kToday ? now.addSecs(-i) : QDateTime(now.date().addDays(-1 - (i * 365LL) / count), QTime(12, 0));
            q.addBindValue(at.toMSecsSinceEpoch());
            q.addBindValue(at.date().toString(QStringLiteral("yyyy-MM-dd")));
            q.addBindValue(i < kToday || i % 3 == 0 ? QStringLiteral("10001")
                                                    : QStringLiteral("1000%1").arg(2 + i % 3));
            q.addBindValue(QStringLiteral("88%1").arg(i, 13, 10, QLatin1Char('0')));
            q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    journal.open(path);
    return path;
}

void BM_OpenJournalScreen(benchmark::State& state)
{
    QTemporaryDir dir;
    filledJournal(dir, int(state.range(0)));
    DataModel::shareDataSource()->setUserId(QStringLiteral("10001"));
    qsizetype shown = 0;
    uikit::Window window;
    window.show();
    for (auto _ : state) {
        // As the settings push it: a stack in the window, the screen appearing in it.
        auto* screen = new JournalViewController;
        window.setRootViewController(new uikit::NavigationController(screen));
        QApplication::processEvents();
        shown = screen->entries.size();
        if (shown == 0)
            state.SkipWithError(qPrintable(QStringLiteral("nothing shown; journal open: %1 %2")
                                               .arg(RedemptionJournal::shared().isOpen())
                                               .arg(RedemptionJournal::shared().problem())));
    }
    state.counters["rows"] = double(shown);
    RedemptionJournal::shared().close();
}

}   // namespace

BENCHMARK(BM_OpenJournalScreen)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
