// The redemption journal end to end: every consume path driven through its screen against the
// simulator leaves one entry with its outcome; a client killed mid-consume leaves an unknown
// entry that "核对" settles; the 核销记录 screen, its export and the command-line export; files
// that are damaged or from a newer version are left alone.
#include "AppDelegate.h"
#include "ClientFixture.h"
#include "CodePicture.h"
#include "CodeViewController.h"
#include "ConsumeJournal.h"
#include "DataCrypto.h"
#include "DirectConsumePost.h"
#include "FileDialogs.h"
#include "JournalCsv.h"
#include "JournalGuard.h"
#include "JournalTableViewCell.h"
#include "JournalViewController.h"
#include "KVWASelectServiceAViewController.h"
#include "KVWAServiceCell.h"
#include "NavigationController.h"
#include "QiaoliServicesViewController.h"
#include "RedemptionJournal.h"
#include "SelectServiceViewController.h"
#include "SetUpViewController.h"
#include "TwoDimensionalViewController.h"
#include "tools/QrImage.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

using namespace shelltest;
using Outcome = JournalEntry::Outcome;

namespace {

const QString kPrefix = QStringLiteral("/KorvaneAutoPlatform/");
constexpr int kShortTimeoutMs = 1000;
// Longer than kShortTimeoutMs, so a reply delayed by this much reaches the client after it has
// given up.
constexpr int kPastTimeoutMs = 1800;

// Where each consume path posts.
QString consumePath(const QString& path)
{
    // Several paths share one endpoint: account and coupon go to gj!useOrder, and partner, direct
    // and platform go to client!useOrder. A name not in the table maps to the bare prefix.
    static const QHash<QString, QString> paths{
        {QStringLiteral("account"), QStringLiteral("gj!useOrder")},
        {QStringLiteral("coupon"), QStringLiteral("gj!useOrder")},
        {QStringLiteral("customer"), QStringLiteral("nc!useOrder")},
        {QStringLiteral("partner"), QStringLiteral("client!useOrder")},
        {QStringLiteral("direct"), QStringLiteral("client!useOrder")},
        {QStringLiteral("platform"), QStringLiteral("client!useOrder")},
        {QStringLiteral("scanQRCode"), QStringLiteral("client!scanQRCode")},
    };
    return kPrefix + paths.value(path);
}

// SHA-256 of the whole file, or an empty array when the file can't be opened; used to prove a file
// was left unchanged.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// RFC 4180 as a spreadsheet reads it: quoted fields may hold commas, doubled quotes and line breaks.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // A state machine over characters: inside quotes everything is kept except a quote, where a
    // doubled quote adds one quote and a single one closes the field; e.g. a,"b""c" followed by
    // CRLF gives the row [a, b"c].
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last line without CRLF is still added; text that ends in CRLF leaves field and row empty,
    // so no empty row follows it.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// A minimal entry as a camera scan of the given kind would record it, for tests that fill the
// journal directly without going through a consume.
JournalEntry made(const QString& shop, const QDateTime& at, const QString& kind, const QString& number)
{
    JournalEntry e;
    e.shopId = shop;
    e.at = at;
    e.origin = {QStringLiteral("camera"), kind};
    e.number = number;
    e.service = QStringLiteral("useOrder");
    return e;
}

}   // namespace

class TestJournal
    : public QObject
    , protected ClientFixture {
    Q_OBJECT

private:
    // Holds every journal, picture and export the tests make; it is removed when the test object
    // goes.
    QTemporaryDir files;
    QString journalPath;
    // Numbered journal names give each test a new file without deleting the previous one.
    int journalCounter = 0;

    TwoDimensionalViewController* scan() const { return root->TwoDimensionalVC.data(); }
    CodeViewController* codeEntry() const { return root->CodeVC.data(); }

    template <class Screen> Screen* pushedOn(uikit::NavigationController* stack) { return topScreen<Screen>(stack); }

    void readFromImage(const QString& payload)
    {
        // Tab 2 holds the scan screen; the picture is written into files and then read as if the
        // employee had chosen it.
        root->setSelectedIndex(2);
        settle();
        QVERIFY(readCodePicture(scan(), writeCodePicture(files, payload)));
    }

    // Drives one consume path through its screens up to the consume being sent.
    void drive(const QString& path)
    {
        // The scanQRCode path has no picture: the code is typed on tab 3 and confirmed with its
        // alert's second button.
        if (path == QLatin1String("scanQRCode")) {
            root->setSelectedIndex(3);
            settle();
            typeInto(codeEntry()->TextF_1, codes[QStringLiteral("scanOrder1001")].toString());
            tap(codeEntry()->confirmButton);
            QVERIFY(waitAlert(CodeViewController::ConfirmOrderAlertTag));
            QVERIFY(harness::pressAlertButton(1));
            return;
        }
        static const QHash<QString, QString> codeOf{
            {QStringLiteral("account"), QStringLiteral("account1011")},
            {QStringLiteral("coupon"), QStringLiteral("coupon")},
            {QStringLiteral("customer"), QStringLiteral("customer")},
            {QStringLiteral("direct"), QStringLiteral("directOrder")},
            {QStringLiteral("platform"), QStringLiteral("platformOrder")},
        };
        // The partner code comes from a nested object keyed by partner; every other path looks its
        // code name up in codeOf.
        const QString payload = path == QLatin1String("partner")
            ? codes[QStringLiteral("partnerOrders")][QStringLiteral("QLBKAPP")].toString()
            : codes[codeOf.value(path)].toString();
        readFromImage(payload);
        uikit::NavigationController* stack = scan()->navigationController();
        // account, customer and partner each push a service chooser; the remaining paths confirm
        // in an alert whose tag depends on the code kind.
        if (path == QLatin1String("account")) {
            auto* screen = pushedOn<SelectServiceViewController>(stack);
            QVERIFY(screen);
            tap(buttonWithTag(screen->view(), SelectServiceViewController::FirstServiceTag));
            confirmBox();
        } else if (path == QLatin1String("customer")) {
            auto* screen = pushedOn<KVWASelectServiceAViewController>(stack);
            QVERIFY(screen);
            // The customer chooser loads its services from the server, so the tap waits until the
            // busy indicator is gone and the list has entries.
            QVERIFY(
                harness::waitFor([&] { return !KVWAReminderClass::currentHUD() && !screen->dataSource.isEmpty(); }));
            settle();
            auto* cell = qobject_cast<KVWAServiceCell*>(screen->collectionView->cellForItemAtIndexPath({0, 0}));
            QVERIFY(cell);
            QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
            QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
            // This confirmation is accepted with button 0, the others with button 1.
            QVERIFY(harness::pressAlertButton(0));
        } else if (path == QLatin1String("partner")) {
            auto* screen = pushedOn<QiaoliServicesViewController>(stack);
            QVERIFY(screen);
            tap(screen->smallCarButton);
            confirmBox();
        } else {
            // direct and coupon have their own confirmation tags; platform uses the general order
            // tag.
            const int tag = path == QLatin1String("direct") ? TwoDimensionalViewController::ConfirmDirectOrderAlertTag
                : path == QLatin1String("coupon")           ? TwoDimensionalViewController::ConfirmCouponAlertTag
                                                            : TwoDimensionalViewController::ConfirmOrderAlertTag;
            QVERIFY(waitAlert(tag));
            QVERIFY(harness::pressAlertButton(1));
        }
    }

    JournalViewController* openJournalScreen()
    {
        root->setSelectedIndex(4);
        settle();
        SetUpViewController* settings = root->SetUpVC.data();
        // Row 1 of section 0 in the settings table opens the journal; null when that row can't be
        // tapped or no journal screen gets pushed.
        if (!tapRow(settings->tableView, {0, 1}))
            return nullptr;
        return pushedOn<JournalViewController>(settings->navigationController());
    }

    JournalTableViewCell* rowOf(JournalViewController* screen, int row)
    {
        // Scrolled to without animation first, so a cell for the row exists to fetch.
        screen->tableView->scrollToRowAtIndexPath({0, row}, uikit::TableView::ScrollPositionNone, false);
        return qobject_cast<JournalTableViewCell*>(screen->tableView->cellForRowAtIndexPath({0, row}));
    }

    // "核对" pressed on the entry's row; waits for the recorded answer.
    bool checkThroughScreen(qint64 id)
    {
        // Finds the entry's row among the screen's entries by id; false for a missing screen,
        // entry or cell, or a hidden check button, and otherwise the result of waiting for the
        // entry to be marked checked.
        JournalViewController* screen = openJournalScreen();
        if (!screen)
            return false;
        const auto row = std::find_if(screen->entries.cbegin(), screen->entries.cend(),
                                      [id](const JournalEntry& e) { return e.id == id; });
        if (row == screen->entries.cend())
            return false;
        JournalTableViewCell* cell = rowOf(screen, int(row - screen->entries.cbegin()));
        if (!cell || !cell->checkButton->isVisible())
            return false;
        tap(cell->checkButton);
        return harness::waitFor([&] { return journal().entry(id).isChecked(); });
    }

    void useNewJournal()
    {
        // The counter makes the names journal-1.sqlite, journal-2.sqlite and so on; on failure the
        // message carries the journal's own problem text.
        journalPath = files.filePath(QStringLiteral("journal-%1.sqlite").arg(++journalCounter));
        QVERIFY2(journal().open(journalPath), qPrintable(journal().problem()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        setUpWindow();
        // Both the general request time-out and the direct-consume post's time-out are cut to one
        // second, so the late cases finish within seconds.
        ServerConfig::setRequestTimeoutMs(kShortTimeoutMs);
        DirectConsumePost::setTimeoutMs(kShortTimeoutMs);
    }

    void init()
    {
        startClient();
        useNewJournal();
        // Cleared after the client has started, so the log holds only the test's own requests.
        sim->clearRequests();
    }

    void cleanup()
    {
        stopClient();
        journal().close();
    }

    void cleanupTestCase() { tearDownWindow(); }

    void everyConsumePathLeavesOneEntry_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("answer");   // ok, refused, failed, late (past the time-out), lateRefused
        // Seven paths by four answers give 28 rows, plus the two lateRefused rows below.
        const QStringList paths{"account", "customer", "partner", "direct", "platform", "coupon", "scanQRCode"};
        for (const QString& path : paths)
            for (const char* answer : {"ok", "refused", "failed", "late"})
                QTest::addRow("%s %s", qPrintable(path), answer) << path << QString::fromLatin1(answer);
        // An answer lost after the platform turned the consume down: "核对" must say 未消费.
        for (const char* path : {"direct", "coupon"})
            QTest::addRow("%s lateRefused", path) << QString::fromLatin1(path) << QStringLiteral("lateRefused");
    }

    void everyConsumePathLeavesOneEntry()
    {
        QFETCH(QString, path);
        QFETCH(QString, answer);
        const QString endpoint = consumePath(path);
        // A reason holding a comma and quotes, which must come back unchanged as the entry's
        // detail.
        const QString reason = QStringLiteral("测试拒绝, 含\"引号\"");
        // refused is a 200 reply with an error result code, failed is a 500, late is the normal
        // reply delayed past the time-out, and lateRefused is a 500 delayed past it.
        if (answer == QLatin1String("refused"))
            sim->injectFault(endpoint, 200, QStringLiteral("text/plain"),
                             QJsonDocument(QJsonObject{{"resultCode", "ERROR_TEST"}, {"resultDesc", reason}}).toJson());
        else if (answer == QLatin1String("failed"))
            sim->injectFault(endpoint, 500, QStringLiteral("text/plain"), "{}");
        else if (answer == QLatin1String("late"))
            sim->injectFault(endpoint, 0, QString(), {}, kPastTimeoutMs);   // carried out, answered too late
        else if (answer == QLatin1String("lateRefused"))
            sim->injectFault(endpoint, 500, QStringLiteral("text/plain"), "{}", kPastTimeoutMs);

        drive(path);
        // Waits for the first entry to leave Pending; the limit allows one client time-out plus
        // four seconds.
        QVERIFY(harness::waitFor(
            [&] { return !allEntries().isEmpty() && allEntries().first().outcome != Outcome::Pending; },
            kShortTimeoutMs + 4000));
        const QList<JournalEntry> entries = allEntries();
        // Exactly one entry per consume, whatever the answer.
        QCOMPARE(entries.size(), 1);
        const JournalEntry e = entries.first();
        QCOMPARE(e.shopId, shopId());
        // Only the typed path records "typed"; every other path reads a picture.
        QCOMPARE(e.origin.via, path == QLatin1String("scanQRCode") ? QStringLiteral("typed") : QStringLiteral("image"));
        static const QHash<QString, QString> kinds{{"account", "account-1011"},     {"customer", "customer"},
                                                   {"partner", "partner-order"},    {"direct", "direct-order"},
                                                   {"platform", "platform-order"},  {"coupon", "coupon"},
                                                   {"scanQRCode", "platform-order"}};
        QCOMPARE(e.origin.codeKind, kinds.value(path));
        QVERIFY(!e.number.isEmpty());
        QCOMPARE(e.service,
                 path == QLatin1String("customer")         ? QStringLiteral("nc!useOrder")
                     : path == QLatin1String("scanQRCode") ? QStringLiteral("scanQRCode")
                                                           : QStringLiteral("useOrder"));
        // Only the paths that pick a service on a chooser screen record a service code; the
        // partner's small-car button stores 81.
        QCOMPARE(e.serviceCode.isEmpty(),
                 path != QLatin1String("account") && path != QLatin1String("customer")
                     && path != QLatin1String("partner"));
        if (path == QLatin1String("partner"))
            QCOMPARE(e.serviceCode, QStringLiteral("81"));

        if (answer == QLatin1String("ok")) {
            QCOMPARE(e.outcome, Outcome::Success);
            QVERIFY(!e.resultId.isEmpty());
        } else if (answer == QLatin1String("refused")) {
            QCOMPARE(e.outcome, Outcome::Refused);
            QCOMPARE(e.detail, reason);
        } else if (answer == QLatin1String("failed")) {
            // An error status may come after the platform carried the consume out.
            QCOMPARE(e.outcome, Outcome::Unknown);
            QCOMPARE(e.detail, QStringLiteral("服务器异常"));
        } else {
            // late and lateRefused look alike to the client at first: timed out, with the outcome
            // unknown.
            QCOMPARE(e.outcome, Outcome::Unknown);
            QCOMPARE(e.detail, QStringLiteral("请求超时"));
            harness::dismissAllAlerts();
            // The platform finishes (or refuses) the consume after the client gave up on it.
            QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 0; }, kPastTimeoutMs + 3000));
            // checkedConsumed is true for late, which the platform carried out, and false for
            // lateRefused, which it answered with a 500.
            if (e.canCheckOrder()) {
                QVERIFY(checkThroughScreen(e.id));
                QCOMPARE(journal().entry(e.id).checkedConsumed, answer == QLatin1String("late"));
                QCOMPARE(journal().entry(e.id).outcome, Outcome::Unknown);   // the original entry stays
            } else {
                JournalViewController* screen = openJournalScreen();
                QVERIFY(screen);
                QCOMPARE(rowOf(screen, 0)->checkLabel->text(), QStringLiteral("请在订单列表中核对"));
                QVERIFY(!rowOf(screen, 0)->checkButton->isVisible());
            }
        }
    }

    void killedWhileInFlightThenChecked_data()
    {
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("the platform consumed it") << true;
        QTest::newRow("the platform did not") << false;
    }

    void killedWhileInFlightThenChecked()
    {
        QFETCH(bool, carriedOut);
        // Closed here so only the child process has the file open while it consumes.
        journal().close();
        const QString endpoint = consumePath(QStringLiteral("direct"));
        // The reply is held for 3 seconds, long enough for the child to report and be killed while
        // its post is still open.
        constexpr int kHoldMs = 3000;
        // carriedOut gets the normal reply late; otherwise a 503 comes after the same hold.
        if (carriedOut)
            sim->injectFault(endpoint, 0, QString(), {}, kHoldMs);
        else
            sim->injectFault(endpoint, 503, QStringLiteral("text/plain"), "{}", kHoldMs);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child flag makes main run runConsumingChild from this same executable; the other
        // variables give it the server, journal file, shop and code picture.
        env.insert(QStringLiteral("KORVANE_JOURNAL_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("KORVANE_CHILD_SERVER"), sim->root());
        env.insert(QStringLiteral("KORVANE_CHILD_JOURNAL"), journalPath);
        env.insert(QStringLiteral("KORVANE_CHILD_SHOP"),
                   QString::fromUtf8(QJsonDocument(demoShop).toJson(QJsonDocument::Compact)));
        env.insert(QStringLiteral("KORVANE_CHILD_IMAGE"),
                   writeCodePicture(files, codes[QStringLiteral("directOrder")].toString()));
        child.setProcessEnvironment(env);
        // The child's stderr goes straight to this process's stderr, so its messages show in the
        // test log.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Up to 20 seconds for the child's first line, or for it to exit; an exit ends the wait
        // early, so a failed child shows up as a wrong line rather than a time-out.
        QVERIFY(harness::waitFor([&] { return child.canReadLine() || child.state() != QProcess::Running; }, 20000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("sent"));
        // The post is on the wire, held by the platform.
        QVERIFY(harness::waitFor([&] { return requestsTo(endpoint) == 1; }));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));

        // The next start: the entry is unknown, never "still running", and a notice says so.
        AppDelegate delegate;
        // A fresh start that opens the same journal, as the client does after a crash.
        delegate.applicationDidFinishLaunchingWithOptions();
        delegate.openRedemptionJournal(journalPath);
        QCOMPARE(journal().unknownFromLastRun(), 1);
        QVERIFY(waitAlert(AppDelegate::kJournalNoticeTag));
        QVERIFY(harness::alertMessage().contains(QStringLiteral("1 笔核销没有收到结果")));
        harness::screenshot(delegate.window(), screenshotPath(QStringLiteral("journal-unknown-notice.png")));
        harness::dismissAllAlerts();
        // The delegate's own window is deleted and the fixture's window made key again for the
        // rest of the test.
        delete delegate.window();
        window->makeKeyAndVisible();

        const QList<JournalEntry> entries = allEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().outcome, Outcome::Unknown);
        QCOMPARE(entries.first().number, codes[QStringLiteral("directOrder")].toString());
        // Still one request: opening the journal after the crash does not repeat the consume.
        QCOMPARE(requestsTo(endpoint), 1);
        // The platform ends the consume it was holding.
        QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 0; }, kHoldMs + 3000));
        QVERIFY(checkThroughScreen(entries.first().id));
        QCOMPARE(journal().entry(entries.first().id).checkedConsumed, carriedOut);
        // The alert ends with the text for the checked result, consumed or not.
        QVERIFY(harness::alertMessage().endsWith(JournalEntry::checkText(carriedOut)));
        harness::dismissAllAlerts();
        harness::screenshot(window, screenshotPath(QStringLiteral("journal-checked-%1.png").arg(carriedOut)));
    }

    void eachShopSeesOnlyItsOwn()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Three entries for the signed-in shop and one for shop 10002, all at the same moment.
        for (int i = 0; i < 3; ++i)
            journal().begin(
                made(shopId(), now, QStringLiteral("platform-order"), QStringLiteral("88000000000010%1").arg(i)));
        journal().begin(
            made(QStringLiteral("10002"), now, QStringLiteral("platform-order"), QStringLiteral("880000000000599")));
        JournalViewController* screen = openJournalScreen();
        QVERIFY(screen);
        QCOMPARE(screen->entries.size(), 3);
        for (const JournalEntry& e : screen->entries)
            QCOMPARE(e.shopId, shopId());
        screen->navigationController()->popViewController(false);
        settle();

        // After signing in as shop 10002, a newly opened screen lists only that shop's single
        // entry.
        signIn(QJsonObject{{"userId", "10002"}, {"userName", "second"}});
        screen = openJournalScreen();
        QVERIFY(screen);
        QCOMPARE(screen->entries.size(), 1);
        QCOMPARE(screen->entries.first().number, QStringLiteral("880000000000599"));
    }

    void screenShowsDaysNewestFirstWithOutcomeColours()
    {
        const QDateTime today = QDateTime::currentDateTime();
        const QDateTime yesterday = today.addDays(-1);
        // One entry yesterday, used by the previous-day button below.
        journal().begin(made(shopId(), yesterday, QStringLiteral("coupon"), QStringLiteral("Y1")));
        struct Row {
            Outcome outcome;
            QString kind;
            QString text;
        };
        const QList<Row> rows{
            {Outcome::Success, "direct-order", "1234"},     {Outcome::Refused, "platform-order", "该订单已消费"},
            {Outcome::Failed, "coupon", "服务器异常"},      {Outcome::Unknown, "platform-order", "请求超时"},
            {Outcome::Unknown, "account-1011", "请求超时"},
        };
        for (int i = 0; i < rows.size(); ++i) {
            // Times run from now minus 60 through minus 56 seconds, so the last row is the newest
            // and the screen lists the rows in reverse.
            const qint64 id = journal().begin(
                made(shopId(), today.addSecs(i - 60), rows[i].kind, QStringLiteral("88000000000010%1").arg(i)));
            journal().finish(id, rows[i].outcome, rows[i].text);
        }
        JournalViewController* screen = openJournalScreen();
        QVERIFY(screen);
        QCOMPARE(screen->day, QDate::currentDate());
        QCOMPARE(screen->entries.size(), rows.size());
        QVERIFY(!screen->nextButton->isEnabled());   // no tomorrow
        for (int i = 0; i < rows.size(); ++i) {
            const Row& expected = rows[rows.size() - 1 - i];   // newest first
            JournalTableViewCell* cell = rowOf(screen, i);
            QVERIFY(cell);
            QCOMPARE(cell->outcomeLabel->text(), JournalEntry::outcomeText(expected.outcome));
            QCOMPARE(cell->outcomeLabel->palette().color(QPalette::WindowText),
                     JournalTableViewCell::colourOf(expected.outcome));
            // The check button shows only for unknown entries that aren't account consumes.
            QCOMPARE(cell->checkButton->isVisible(),
                     expected.outcome == Outcome::Unknown && expected.kind != QLatin1String("account-1011"));
        }
        QCOMPARE(JournalTableViewCell::colourOf(Outcome::Success), QColor(52, 168, 83));
        QCOMPARE(JournalTableViewCell::colourOf(Outcome::Refused), QColor(220, 68, 55));
        QCOMPARE(JournalTableViewCell::colourOf(Outcome::Unknown), QColor(240, 130, 20));
        // Scrolled to the top so the screenshot starts with the first row.
        screen->tableView->setContentOffset(QPointF(0, 0));
        harness::spin(50);
        harness::screenshot(window, screenshotPath(QStringLiteral("journal-day.png")));

        // An unknown account consume has no order to ask about: the row says where to look.
        QVERIFY(tapRow(screen->tableView, {0, 0}));
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        QVERIFY(harness::alertMessage().contains(QStringLiteral("订单列表")));
        harness::dismissAllAlerts();

        // One day back shows only Y1, and next is enabled since today follows.
        tap(screen->previousButton);
        QCOMPARE(screen->day, QDate::currentDate().addDays(-1));
        QCOMPARE(screen->entries.size(), 1);
        QCOMPARE(screen->entries.first().number, QStringLiteral("Y1"));
        QVERIFY(screen->nextButton->isEnabled());
        // Two days back has no entries: the empty label shows and export is disabled.
        tap(screen->previousButton);
        QVERIFY(screen->entries.isEmpty());
        QVERIFY(screen->emptyLabel->isVisible());
        QVERIFY(!screen->exportButton->isEnabled());
        // Two steps forward return to today.
        tap(screen->nextButton);
        tap(screen->nextButton);
        QCOMPARE(screen->day, QDate::currentDate());
    }

    void exportReadsBackAsTheSameRows()
    {
        // A refusal text with a comma, quotes and a CRLF, all of which CSV must quote.
        const QString awkward = QStringLiteral("余额不足, 请\"充值\"\r\n后再试");
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 refused = journal().begin(
            made(shopId(), now.addSecs(-5), QStringLiteral("platform-order"), QStringLiteral("880000000000101")));
        journal().finish(refused, Outcome::Refused, awkward);
        // A number starting with = would be read as a formula by a spreadsheet.
        const qint64 ok = journal().begin(made(shopId(), now, QStringLiteral("coupon"), QStringLiteral("=SUM(A1)")));
        journal().finish(ok, Outcome::Success, QStringLiteral("42"));
        JournalViewController* screen = openJournalScreen();
        QVERIFY(screen);

        // Through the button and the save dialog, as the employee does it.
        const QString path = files.filePath(QStringLiteral("export.csv"));
        // The next file dialog gets the full path in its name field and is accepted, as if the
        // employee saved by hand.
        harness::answerNextFileDialog([path](QFileDialog* dialog) {
            // Typed whole into the name field, as a person would paste it.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        tap(screen->exportButton);
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        QVERIFY(harness::alertMessage().startsWith(QStringLiteral("已导出 2 笔")));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with the UTF-8 byte order mark, which is stripped before parsing.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes.mid(3)));
        // A header and two rows, the newer success first; the CRLF inside the refusal must not
        // split its row.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], JournalCsv::header());
        // The exported number carries a leading apostrophe.
        QCOMPARE(rows[1][4], QStringLiteral("'=SUM(A1)"));   // stays text in a spreadsheet
        QCOMPARE(rows[1][6], QStringLiteral("成功"));
        QCOMPARE(rows[1][7], QStringLiteral("42"));
        QCOMPARE(rows[2][1], shopId());
        QCOMPARE(rows[2][2], QStringLiteral("扫码"));
        QCOMPARE(rows[2][3], QStringLiteral("平台订单"));
        QCOMPARE(rows[2][4], QStringLiteral("880000000000101"));
        QCOMPARE(rows[2][6], QStringLiteral("拒绝"));
        QCOMPARE(rows[2][8], awkward);
        // Every row must have as many fields as the header, which fails if quoting let a field
        // break apart.
        for (const QStringList& row : rows)
            QCOMPARE(row.size(), JournalCsv::header().size());

        // A folder that cannot be written: the employee is told, nothing crashes.
        harness::dismissAllAlerts();
        // exportTo, called directly with a path in a folder that doesn't exist, returns false and
        // shows an alert.
        QVERIFY(!screen->exportTo(QStringLiteral("/nonexistent-folder/x.csv")));
        QVERIFY(harness::alertMessage().startsWith(QStringLiteral("导出失败")));
    }

    void entriesInTheCountersWords_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("viaText");
        QTest::addColumn<QString>("serviceText");
        // Each row holds the recorded via, kind, service and code, then the words the screen and
        // the CSV must use for the source and the service.
        QTest::newRow("camera, sauna by points") << "camera"
                                                 << "account-1011"
                                                 << "useOrder"
                                                 << "3021"
                                                 << "扫码"
                                                 << "汽车桑拿";
        QTest::newRow("scanner gun, big-car wash") << "scanner"
                                                   << "account-1012"
                                                   << "useOrder"
                                                   << "3000"
                                                   << "扫码枪"
                                                   << "洗车(大车)";
        QTest::newRow("picture, platform order") << "image"
                                                 << "platform-order"
                                                 << "useOrder"
                                                 << ""
                                                 << "图片"
                                                 << "订单所购服务";
        QTest::newRow("typed, customer code") << "typed"
                                              << "customer"
                                              << "nc!useOrder"
                                              << "12"
                                              << "串码"
                                              << "平台服务(活动 12)";
        // Empty via and kind and an unlisted code fall back to generic words with the raw code.
        QTest::newRow("not known") << ""
                                   << ""
                                   << "useOrder"
                                   << "999"
                                   << "未知"
                                   << "服务 999";
    }

    void entriesInTheCountersWords()
    {
        QFETCH(QString, via);
        QFETCH(QString, kind);
        QFETCH(QString, service);
        QFETCH(QString, code);
        QFETCH(QString, viaText);
        QFETCH(QString, serviceText);
        const QString number = QStringLiteral("1011000000000001");
        const QString returned = QStringLiteral("99202612130528210C0001");
        JournalEntry e = made(shopId(), QDateTime::currentDateTime(), kind, number);
        e.origin.via = via;
        e.service = service;
        e.serviceCode = code;
        const qint64 id = journal().begin(e);
        // The platform's answer, as every consume path hands it over.
        QVERIFY(
            ConsumeJournal::answered(id, QJsonObject{{"resultCode", "SUCCESS"}, {"id", "35"}, {"orderId", returned}}));
        // The stored result is the reply's orderId, not its id; the id appears as the platform
        // record number in the CSV.
        const JournalEntry stored = journal().entry(id);
        QCOMPARE(stored.resultId, returned);   // the number the employee finds in the order list

        JournalViewController* screen = openJournalScreen();
        QVERIFY(screen);
        JournalTableViewCell* cell = rowOf(screen, 0);
        QVERIFY(cell);
        // Everything the row shows, joined, so the raw service name, the words 记录 and 代码 and the
        // record id 35 can be checked to appear nowhere in it.
        const QString shown = cell->codeLabel->text() + cell->serviceLabel->text() + cell->detailLabel->text();
        QCOMPARE(cell->codeLabel->text(), number);
        QVERIFY2(cell->serviceLabel->text().contains(viaText), qPrintable(cell->serviceLabel->text()));
        QVERIFY2(cell->serviceLabel->text().contains(serviceText), qPrintable(cell->serviceLabel->text()));
        QCOMPARE(cell->detailLabel->text(), QStringLiteral("订单号 ") + returned);
        for (const QString& code : {service, QStringLiteral("记录"), QStringLiteral("代码"), QStringLiteral("35")})
            QVERIFY2(!shown.contains(code), qPrintable(shown));

        // The CSV: words first, the raw values at the end.
        const QStringList header = JournalCsv::header();
        const QStringList row = JournalCsv::fields(stored);
        QCOMPARE(row.size(), header.size());
        // Columns are looked up by header name, so the test holds whatever their order; a missing
        // name gives index -1 and an empty string.
        const auto column = [&](const char* name) { return row.value(header.indexOf(QString::fromUtf8(name))); };
        QCOMPARE(column("来源"), viaText);
        QCOMPARE(column("服务"), serviceText);
        QCOMPARE(column("返回单号"), returned);
        QCOMPARE(column("说明"), QString());
        QCOMPARE(column("接口"), service);
        QCOMPARE(column("服务代码"), code);
        QCOMPARE(column("来源代码"), via);
        QCOMPARE(column("类型代码"), kind);
        QCOMPARE(column("平台记录号"), QStringLiteral("35"));
        // The raw values come after the check-time column, at the end.
        QVERIFY(header.indexOf(QStringLiteral("接口")) > header.indexOf(QStringLiteral("核对时间")));
        if (via == QLatin1String("camera"))
            harness::screenshot(window, screenshotPath(QStringLiteral("journal-words.png")));
    }

    void journalFileIsTheOwnersOnly()
    {
        // A file another program left readable by all is narrowed too.
        journal().close();
        const QString path = files.filePath(QStringLiteral("open-to-all.sqlite"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Owner read and write plus group and world read, as another program might leave the file.
        QVERIFY(QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // Opening the journal must narrow the permissions of an existing file.
        QVERIFY(journal().open(path));
        journal().begin(made(shopId(), QDateTime::currentDateTime(), QStringLiteral("coupon"), QStringLiteral("1")));
        // The main file and SQLite's write-ahead log and shared-memory files, each checked only
        // when present, must allow no group or world access.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString file = path + QLatin1String(suffix);
            if (!QFileInfo::exists(file))
                continue;
            QCOMPARE(QFile::permissions(file)
                         & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                            | QFileDevice::WriteOther),
                     QFileDevice::Permissions());
        }
        // A new one from scratch.
        useNewJournal();
        // A journal created from nothing must not be readable by group or others either.
        QCOMPARE(QFile::permissions(journalPath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void qtDialogsSpeakChineseOverTheWindow()
    {
        QVERIFY2(uikit::installQtTranslations(), "qt6-translations-l10n is installed by scripts/install-deps.sh");
        journal().begin(made(shopId(), QDateTime::currentDateTime(), QStringLiteral("coupon"), QStringLiteral("1")));
        JournalViewController* screen = openJournalScreen();
        QVERIFY(screen);
        const QRect frame = window->geometry();
        // Where each dialog was and what its buttons said; a picture of it over the window.
        const auto look = [&](QFileDialog* dialog, const QString& picture) {
            QStringList texts;
            for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                if (b->isVisible() && !b->text().isEmpty())
                    texts << b->text();
            QImage shot = window->grab().toImage();
            {
                QPainter p(&shot);
                p.fillRect(shot.rect(), QColor(0, 0, 0, 80));
                p.drawPixmap(dialog->geometry().topLeft() - frame.topLeft(), dialog->grab());
            }
            shot.save(screenshotPath(picture));
            return qMakePair(dialog->geometry(), texts);
        };

        QRect saveAt;
        QStringList saveTexts;
        // Records the save dialog, then cancels it, so no file is written.
        harness::answerNextFileDialog([&](QFileDialog* dialog) {
            std::tie(saveAt, saveTexts) = look(dialog, QStringLiteral("dialog-export.png"));
            dialog->reject();
        });
        tap(screen->exportButton);
        QVERIFY(harness::waitFor([&] { return saveAt.isValid(); }));
        QVERIFY2(saveTexts.contains(QStringLiteral("取消")), qPrintable(saveTexts.join(QLatin1Char('|'))));
        // The dialog's centre must fall within the window, and its width must be no more than the
        // window's or 360, whichever is larger.
        QVERIFY2(frame.contains(saveAt.center()), "the save dialog is placed over the client");
        QVERIFY2(saveAt.width() <= qMax(frame.width(), 360), qPrintable(QStringLiteral("%1 wide").arg(saveAt.width())));
        harness::dismissAllAlerts();

        // The picture chooser of the scan tab, a full path typed whole into the name field.
        screen->navigationController()->popViewController(false);
        root->setSelectedIndex(2);
        settle();
        TwoDimensionalViewController* scan = root->TwoDimensionalVC;
        QVERIFY(scan);
        const QString picture = files.filePath(QStringLiteral("not-a-code.png"));
        // A plain white picture with no code in it, so reading succeeds but finds nothing.
        QImage blank(64, 64, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(blank.save(picture));
        QSignalSpy read(scan, &TwoDimensionalViewController::imageFileRead);
        QRect openAt;
        QStringList openTexts;
        harness::answerNextFileDialog([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setFocus();
            // The whole path is typed into the name field key by key.
            QTest::keyClicks(name, picture);
            std::tie(openAt, openTexts) = look(dialog, QStringLiteral("dialog-picture.png"));
            // The completion list, when the folder has been read by then, would take the Return.
            if (name->completer() && name->completer()->popup())
                name->completer()->popup()->hide();
            QTest::keyClick(name, Qt::Key_Return);
        });
        // Queued, so the call returns at once and the chooser runs from the event loop while
        // waitFor spins it.
        QMetaObject::invokeMethod(scan, &TwoDimensionalViewController::chooseImageFile, Qt::QueuedConnection);
        QVERIFY(harness::waitFor([&] { return read.count() == 1; }, 8000));
        // The signal's first argument is false: the file was read but held no code.
        QCOMPARE(read.first().first().toBool(), false);   // opened and read: no code in it
        QVERIFY2(openTexts.contains(QStringLiteral("取消")), qPrintable(openTexts.join(QLatin1Char('|'))));
        QVERIFY2(frame.contains(openAt.center()), "the picture chooser is placed over the client");
        harness::dismissAllAlerts();
    }

    void commandLineExport_data()
    {
        QTest::addColumn<QStringList>("arguments");   // "OUT" is the output file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("rows");   // entries written, -1: no file
        QTest::addColumn<QString>("message");
        // Three entries, one per day; the "everything" row exports all three.
        QTest::newRow("everything") << QStringList{"--export-journal", "OUT"} << 0 << 3 << "3 entries";
        // The middle day alone exports one entry; from the middle day on exports two.
        QTest::newRow("one day") << QStringList{"--export-journal", "OUT", "--from", "2026-03-02", "--to", "2026-03-02"}
                                 << 0 << 1 << "1 entries";
        QTest::newRow("from on") << QStringList{"--export-journal", "OUT", "--from", "2026-03-02"} << 0 << 2
                                 << "2 entries";
        // A day that does not exist and a date without leading zeros are both refused with exit
        // code 2, a message naming the expected format, and no file.
        QTest::newRow("not a date") << QStringList{"--export-journal", "OUT", "--from", "2026-02-30"} << 2 << -1
                                    << "YYYY-MM-DD";
        QTest::newRow("loose date") << QStringList{"--export-journal", "OUT", "--to", "2026-3-2"} << 2 << -1
                                    << "YYYY-MM-DD";
        QTest::newRow("from after to") << QStringList{"--export-journal", "OUT",  "--from",
                                                      "2026-03-03",       "--to", "2026-03-01"}
                                       << 2 << -1 << "is after";
        QTest::newRow("unwritable") << QStringList{"--export-journal", "/nonexistent-folder/x.csv"} << 2 << -1
                                    << "cannot write";
        // A range without --export-journal is refused, and the message names the missing option.
        QTest::newRow("range alone") << QStringList{"--from", "2026-03-02"} << 2 << -1 << "--export-journal";
    }

    void commandLineExport()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(int, rows);
        QFETCH(QString, message);
        for (const QDate& day : {QDate(2026, 3, 1), QDate(2026, 3, 2), QDate(2026, 3, 3)})
            journal().begin(made(shopId(), QDateTime(day, QTime(12, 0)), QStringLiteral("coupon"), day.toString()));
        // Closed so the separate client process has the file to itself.
        journal().close();
        // One output file per row, named by its data tag.
        const QString out = files.filePath(QStringLiteral("cli-%1.csv").arg(QTest::currentDataTag()));
        arguments.replaceInStrings(QStringLiteral("OUT"), out);
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // DISPLAY and QT_QPA_PLATFORM are removed, so the export must run with no display at all.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));   // needs no display at all
        client.setProcessEnvironment(env);
        // The client executable, whose path is fixed at build time, gets the journal file ahead of
        // the row's arguments.
        client.start(QStringLiteral(KORVANE_MERCHANT_EXE), QStringList{"--journal", journalPath} + arguments);
        QVERIFY(client.waitForFinished(15000));
        const QString err = QString::fromUtf8(client.readAllStandardError());
        QCOMPARE(client.exitCode(), exitCode);
        QVERIFY2(err.contains(message), qPrintable(err));
        if (rows < 0) {
            QVERIFY(!QFile::exists(out));
            return;
        }
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The byte order mark is skipped; the count is the rows plus one for the header.
        QCOMPARE(parseCsv(QString::fromUtf8(file.readAll().mid(3))).size(), rows + 1);
    }

    void damagedOrNewerFilesAreLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("a newer journal") << "newer";
        QTest::newRow("another program's database") << "foreign";
    }

    void damagedOrNewerFilesAreLeftAlone()
    {
        QFETCH(QString, kind);
        journal().close();
        const QString path = files.filePath(QStringLiteral("kept-%1.sqlite").arg(kind));
        if (kind == QLatin1String("garbage")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 8192 bytes of one repeated value, which is not a SQLite file.
            f.write(QByteArray(8192, '\x5a'));
        } else {
            {
                // A named connection inside a scope of its own, so db and q are destroyed before
                // removeDatabase, as Qt requires.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x)")));
                if (kind == QLatin1String("newer")) {
                    QVERIFY(q.exec(QStringLiteral("PRAGMA application_id = %1").arg(0x4B564A4E)));
                    QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 99")));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        }
        // The hash is taken now to show later that neither opening nor redeeming changed the file.
        const QByteArray before = fileHash(path);
        // An earlier row's 继续 would hold for this one too.
        JournalGuard::forgetAnswer();
        // Forgotten again when the test ends, whether it passes or not.
        auto forget = qScopeGuard([] { JournalGuard::forgetAnswer(); });

        AppDelegate delegate;
        delegate.applicationDidFinishLaunchingWithOptions();
        delegate.openRedemptionJournal(path);
        // The journal refuses the file and names it in its problem, and a notice says the journal
        // can't be used.
        QVERIFY(!journal().isOpen());
        QVERIFY(journal().problem().contains(path));
        QVERIFY(waitAlert(AppDelegate::kJournalNoticeTag));
        QVERIFY(harness::alertMessage().startsWith(QStringLiteral("核销记录无法使用")));
        if (kind == QLatin1String("newer"))
            QVERIFY(harness::alertMessage().contains(QStringLiteral("更新版本")));
        harness::dismissAllAlerts();
        delete delegate.window();
        window->makeKeyAndVisible();

        // Redeeming still works, unrecorded, once the employee has said to go on.
        drive(QStringLiteral("direct"));
        QVERIFY(waitAlert(JournalGuard::kQuestionTag));
        QVERIFY(harness::alertMessage().contains(path));
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(waitAlert(TwoDimensionalViewController::ConsumedAlertTag));
        // Same hash and no -wal file: the file was not written.
        QCOMPARE(fileHash(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }
};

// Run by killedWhileInFlightThenChecked as a separate client: signs in, redeems the direct
// order from an image, says "sent" once the consume is on its way, and waits to be killed.
static int runConsumingChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    initKorvaneResources();
    harness::useTemporaryPreferences();
    ServerConfig::setServerRoot(qEnvironmentVariable("KORVANE_CHILD_SERVER"));
    signIn(QJsonDocument::fromJson(qgetenv("KORVANE_CHILD_SHOP")).object());
    // Exit code 3 when the journal won't open, and 4 when the confirmation alert doesn't appear or
    // can't be pressed; in both cases the parent reads no "sent".
    if (!RedemptionJournal::shared().open(qEnvironmentVariable("KORVANE_CHILD_JOURNAL")))
        return 3;
    uikit::Window* window = harness::makeWindow();
    auto* root = new RootViewController;
    window->setRootViewController(root);
    root->setSelectedIndex(2);
    settle();
    root->TwoDimensionalVC->readImageFile(qEnvironmentVariable("KORVANE_CHILD_IMAGE"));
    if (!waitAlert(TwoDimensionalViewController::ConfirmDirectOrderAlertTag) || !harness::pressAlertButton(1))
        return 4;
    // Flushed at once, since stdout to a pipe is buffered and the parent is waiting for this line.
    std::puts("sent");
    std::fflush(stdout);
    // The event loop keeps the post in flight until the parent kills the process.
    return app.exec();
}

int main(int argc, char** argv)
{
    // Checked before anything else, so the child never builds the test object.
    if (qEnvironmentVariableIsSet("KORVANE_JOURNAL_CHILD"))
        return runConsumingChild(argc, argv);
    QApplication app(argc, argv);
    TestJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_journal.moc"
