// The redemption journal when its file lets it down: a full file system (a file size limit), a
// read-only file, a file deleted or replaced under the running client. Each is said (a notice at
// start, or the question before a consume), 取消 sends nothing, 继续 sends, and nothing that could
// be written is lost. Two client processes on one journal: a start beside a running client leaves
// its consume alone, and marks it unknown once that client has been killed.
#include "AlertView.h"
#include "AppDelegate.h"
#include "DataModel.h"
#include "FileFaults.h"
#include "JournalGuard.h"
#include "JournalViewController.h"
#include "KorvaneResources.h"
#include "RedemptionJournal.h"
#include "TableView.h"
#include "UiHarness.h"
#include "Window.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

QList<JournalEntry> allEntries()
{
    return RedemptionJournal::shared().entriesBetween(QDate(2000, 1, 1), QDate(2100, 1, 1));
}

JournalEntry entryFor(const QString& number)
{
    JournalEntry e;
    e.shopId = QStringLiteral("shop-1");
    e.origin = {QStringLiteral("camera"), QStringLiteral("direct-order")};
    e.number = number;
    e.service = QStringLiteral("useOrder");
    return e;
}

// A write-ahead journal writes by appending to its "-wal" file: a limit at its size is a disk
// that has no room left for it (and none for a new one when there is none).
qint64 walSize(const QString& journal)
{
    return QFileInfo(journal + QStringLiteral("-wal")).size();
}

// While it lives, no file of this process may grow past `bytes`, as on a full disk: writes past
// it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { lift(); }
    void lift()
    {
        if (m_lifted)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        m_lifted = true;
    }

private:
    rlimit m_saved{};
    bool m_lifted = false;
};

struct Answer {
    int calls = 0;
    bool send = false;
};

}   // namespace

class TestJournalFaults : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<AppDelegate> delegate;
    QString path;
    QString readOnlyPath;

    RedemptionJournal& journal() { return RedemptionJournal::shared(); }

    void start(const QString& journalPath)
    {
        delegate = std::make_unique<AppDelegate>();
        delegate->applicationDidFinishLaunchingWithOptions();
        delegate->openRedemptionJournal(journalPath);
    }

    // The guard's verdict; answers its question, if it asks, with button `press`.
    Answer askGuard(std::optional<int> press)
    {
        Answer answer;
        JournalGuard::confirmRecording(delegate->window(), [&answer](bool send) {
            ++answer.calls;
            answer.send = send;
        });
        if (press) {
            if (!harness::waitFor(
                    [] { return harness::topAlert() && harness::topAlert()->tag() == JournalGuard::kQuestionTag; }))
                return answer;
            harness::pressAlertButton(*press);
            harness::waitFor([&] { return answer.calls > 0; });
        }
        return answer;
    }

private slots:
    void initTestCase()
    {
        initKorvaneResources();
        harness::useTemporaryPreferences();
        DataModel::shareDataSource()->setUserId(QStringLiteral("shop-1"));
    }

    void init()
    {
        files = std::make_unique<QTemporaryDir>();
        path = files->filePath(QStringLiteral("journal.sqlite"));
        JournalGuard::forgetAnswer();
    }

    void cleanup()
    {
        harness::dismissAllAlerts();
        journal().close();
        delegate.reset();
        if (!readOnlyPath.isEmpty())
            filefaults::makeUnwritable(readOnlyPath, false);
        readOnlyPath.clear();
        files.reset();
    }

    void faultIsSaidBeforeAnyConsume_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("atStart");   // the fault is there when the client starts
        QTest::newRow("full, from the start") << "full" << true;
        QTest::newRow("full, during the run") << "full" << false;
        QTest::newRow("read-only file") << "read-only" << true;
    }

    void faultIsSaidBeforeAnyConsume()
    {
        QFETCH(QString, fault);
        QFETCH(bool, atStart);
        {
            // A journal from an earlier run, with one answered consume in it.
            QVERIFY(journal().open(path));
            journal().finish(journal().begin(entryFor(QStringLiteral("1001"))), JournalEntry::Outcome::Success,
                             QStringLiteral("r1"));
            journal().close();
        }
        std::unique_ptr<FileSizeLimit> full;
        if (fault == QLatin1String("read-only")) {
            if (!filefaults::makeUnwritable(path, true))
                QSKIP("this file system cannot make a file read-only for this user");
            readOnlyPath = path;
        }
        if (fault == QLatin1String("full") && atStart)
            full = std::make_unique<FileSizeLimit>(walSize(path));
        start(path);
        if (fault == QLatin1String("full") && !atStart) {
            QVERIFY(journal().isRecording());
            QCOMPARE(harness::alertCount(), 0);
            full = std::make_unique<FileSizeLimit>(walSize(path));
        }

        if (atStart) {
            QVERIFY(harness::waitFor(
                [] { return harness::topAlert() && harness::topAlert()->tag() == AppDelegate::kJournalNoticeTag; }));
            QVERIFY2(harness::alertMessage().contains(QStringLiteral("本次运行不记录核销")),
                     qPrintable(harness::alertMessage()));
            harness::dismissAllAlerts();
            QVERIFY(!journal().isRecording());
        }

        // Before a consume: the question, with the reason, 取消 the default.
        Answer cancelled = askGuard(0);
        QCOMPARE(cancelled.calls, 1);
        QVERIFY(!cancelled.send);
        QVERIFY(!journal().isRecording());
        QVERIFY(!journal().recordingProblem().isEmpty());

        JournalGuard::confirmRecording(delegate->window(), [](bool) {});
        QVERIFY(harness::waitFor(
            [] { return harness::topAlert() && harness::topAlert()->tag() == JournalGuard::kQuestionTag; }));
        uikit::AlertView* question = harness::topAlert();
        QCOMPARE(question->message(), JournalGuard::question(journal().recordingProblem()));
        QVERIFY(question->message().startsWith(QStringLiteral("核销记录无法写入(")));
        QVERIFY(question->message().endsWith(QStringLiteral("),继续核销将不被记录。继续?")));
        QCOMPARE(harness::alertButtons(), (QStringList{QStringLiteral("取消"), QStringLiteral("继续")}));
        QCOMPARE(question->confirmButtonIndex(), 0);
        QCOMPARE(question->cancelButtonIndex(), 0);
        harness::dismissAllAlerts();

        // 继续 sends, and holds for the rest of the run: no second question.
        const Answer continued = askGuard(1);
        QCOMPARE(continued.calls, 1);
        QVERIFY(continued.send);
        const Answer later = askGuard(std::nullopt);
        QCOMPARE(later.calls, 1);
        QVERIFY(later.send);
        QCOMPARE(harness::alertCount(), 0);

        // The disk has room again: the next consume is recorded, and nothing written is lost.
        if (full) {
            full->lift();
            QVERIFY(journal().checkRecording());
            QVERIFY(journal().begin(entryFor(QStringLiteral("1002"))) > 0);
            QVERIFY(journal().isRecording());
            QCOMPARE(allEntries().size(), 2);
        } else {
            QCOMPARE(journal().begin(entryFor(QStringLiteral("1002"))), 0);
        }
    }

    void fileGoneOrReplacedIsOpenedAgain_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced") << true;
    }

    void fileGoneOrReplacedIsOpenedAgain()
    {
        QFETCH(bool, replaced);
        const QString other = files->filePath(QStringLiteral("other.sqlite"));
        if (replaced) {
            // A journal made elsewhere (a restored copy, say) with one entry of its own.
            QVERIFY(journal().open(other));
            journal().begin(entryFor(QStringLiteral("9001")));
            journal().close();
        }
        start(path);
        QCOMPARE(harness::alertCount(), 0);
        const qint64 answered = journal().begin(entryFor(QStringLiteral("1001")));
        journal().finish(answered, JournalEntry::Outcome::Success, QStringLiteral("r1"));
        const qint64 inFlight = journal().begin(entryFor(QStringLiteral("1002")));
        QVERIFY(answered > 0 && inFlight > 0);

        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        if (replaced)
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                if (QFile::exists(other + suffix))
                    QVERIFY(QFile::rename(other + suffix, path + suffix));

        // The next consume finds it out: no question, the file is back, and the employee hears once.
        const Answer answer = askGuard(std::nullopt);
        QCOMPARE(answer.calls, 1);
        QVERIFY(answer.send);
        QVERIFY(QFile::exists(path));
        QVERIFY(harness::waitFor(
            [] { return harness::topAlert() && harness::topAlert()->tag() == AppDelegate::kJournalReopenedTag; }));
        QVERIFY(harness::alertMessage().contains(QStringLiteral("重新打开")));
        harness::dismissAllAlerts();

        // The consume in flight gets its answer into the file at the path; later ones go there too.
        journal().finish(inFlight, JournalEntry::Outcome::Refused, QStringLiteral("已使用"));
        QVERIFY(journal().begin(entryFor(QStringLiteral("1003"))) > 0);
        journal().close();
        QVERIFY(journal().openForReading(path));
        QStringList numbers;
        for (const JournalEntry& e : allEntries())
            numbers << e.number + QLatin1Char(' ') + JournalEntry::outcomeKey(e.outcome);
        QStringList expected{QStringLiteral("1003 pending"), QStringLiteral("1002 refused"),
                             QStringLiteral("1001 success")};
        if (replaced)
            expected << QStringLiteral("9001 pending");   // not this run's to judge
        QCOMPARE(numbers, expected);
        journal().close();

        // Said once a run: gone again, it is opened again without a second alert.
        QVERIFY(journal().open(path));
        start(path);
        QFile::remove(path);
        QVERIFY(journal().begin(entryFor(QStringLiteral("1004"))) > 0);
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }, 1000));
        harness::dismissAllAlerts();
        QFile::remove(path);
        QVERIFY(journal().begin(entryFor(QStringLiteral("1005"))) > 0);
        harness::spin(100);
        QCOMPARE(harness::alertCount(), 0);
    }

    void journalScreenSaysWhileNotRecording()
    {
        QVERIFY(journal().open(path));
        journal().close();
        if (!filefaults::makeUnwritable(path, true))
            QSKIP("this file system cannot make a file read-only for this user");
        readOnlyPath = path;
        start(path);
        harness::dismissAllAlerts();
        auto* screen = new JournalViewController;
        screen->view()->resize(320, 500);
        screen->viewWillAppear(false);
        QVERIFY(!screen->notRecordingLabel->isHidden());
        QVERIFY(screen->notRecordingLabel->text().startsWith(QStringLiteral("本次运行不记录核销：")));
        QVERIFY(screen->notRecordingLabel->geometry().bottom() < screen->tableView->geometry().top());
        harness::screenshot(screen->view(), harness::screenshotPath(QStringLiteral("journal-not-recording.png")));

        // Writable again: the line goes at the next check.
        QVERIFY(filefaults::makeUnwritable(path, false));
        journal().close();
        QVERIFY(journal().open(path));
        QVERIFY(journal().checkRecording());
        QVERIFY(screen->notRecordingLabel->isHidden());
        delete screen;
    }

    void journalOfTheEarlierVersionIsCarriedOver()
    {
        // A journal as the previous version wrote it, with a consume its run never heard back about.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const char* statement :
                 {"CREATE TABLE entries (id INTEGER PRIMARY KEY, at_ms INTEGER NOT NULL, day TEXT NOT NULL,"
                  " shop TEXT NOT NULL, via TEXT NOT NULL DEFAULT '', kind TEXT NOT NULL DEFAULT '',"
                  " number TEXT NOT NULL DEFAULT '', service TEXT NOT NULL DEFAULT '',"
                  " service_code TEXT NOT NULL DEFAULT '', outcome TEXT NOT NULL DEFAULT 'pending',"
                  " result_id TEXT NOT NULL DEFAULT '', detail TEXT NOT NULL DEFAULT '', answered_ms INTEGER)",
                  "CREATE INDEX entries_shop_day ON entries (shop, day, id)",
                  "CREATE INDEX entries_day ON entries (day, id)",
                  "CREATE TABLE checks (id INTEGER PRIMARY KEY, entry_id INTEGER NOT NULL REFERENCES entries (id),"
                  " at_ms INTEGER NOT NULL, consumed INTEGER NOT NULL, status TEXT NOT NULL DEFAULT '')",
                  "CREATE INDEX checks_entry ON checks (entry_id, id)",
                  "INSERT INTO entries (at_ms, day, shop, number, service) VALUES (1700000000000, '2023-11-14', "
                  "'shop-1', '3001', 'useOrder')",
                  "PRAGMA application_id = 1263946318", "PRAGMA user_version = 1"})
                QVERIFY2(q.exec(QString::fromLatin1(statement)), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("v1"));
        start(path);
        QVERIFY(journal().isRecording());
        QCOMPARE(journal().unknownFromLastRun(), 1);
        QCOMPARE(allEntries().size(), 1);
        QCOMPARE(allEntries().first().number, QStringLiteral("3001"));
        QCOMPARE(allEntries().first().outcome, JournalEntry::Outcome::Unknown);
        QVERIFY(journal().begin(entryFor(QStringLiteral("3002"))) > 0);
    }

    void twoClientsOnOneJournal()
    {
        // The first client: a consume on its way, its answer not come yet.
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVANE_FAULTS_CHILD"), path);
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(first.waitForStarted());
        QVERIFY(harness::waitFor([&] { return first.canReadLine() || first.state() != QProcess::Running; }, 20000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("pending"));

        // A second client starts beside it: nothing of the first's is touched, nothing is said.
        start(path);
        QCOMPARE(journal().unknownFromLastRun(), 0);
        QCOMPARE(harness::alertCount(), 0);
        QCOMPARE(allEntries().size(), 1);
        QCOMPARE(allEntries().first().outcome, JournalEntry::Outcome::Pending);
        journal().close();
        delegate.reset();

        // Killed, the first run has ended: the next start marks its consume and says so.
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(5000));
        start(path);
        QCOMPARE(journal().unknownFromLastRun(), 1);
        QCOMPARE(allEntries().first().outcome, JournalEntry::Outcome::Unknown);
        QVERIFY(harness::waitFor(
            [] { return harness::topAlert() && harness::topAlert()->tag() == AppDelegate::kJournalNoticeTag; }));
        QVERIFY(harness::alertMessage().contains(QStringLiteral("上次运行有 1 笔核销没有收到结果")));
    }
};

// The first client of twoClientsOnOneJournal: records a consume that never gets its answer,
// says "pending" and waits to be killed.
static int runPendingChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!RedemptionJournal::shared().open(qEnvironmentVariable("KORVANE_FAULTS_CHILD"))
        || RedemptionJournal::shared().begin(entryFor(QStringLiteral("2001"))) <= 0)
        return 3;
    std::puts("pending");
    std::fflush(stdout);
    return app.exec();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("KORVANE_FAULTS_CHILD"))
        return runPendingChild(argc, argv);
    QApplication app(argc, argv);
    TestJournalFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_journal_faults.moc"
