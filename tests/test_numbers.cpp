// Order and code numbers are never cut or elided: the order list, the order details and the
// 核销记录 screen, each laid out in a window of every accepted size with the longest numbers the
// platform uses, and every label that holds a number checked with QFontMetrics against its room.
#include "Application.h"
#include "ClientFixture.h"
#include "JournalTableViewCell.h"
#include "JournalViewController.h"
#include "LabelText.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "OrderFormViewController.h"
#include "OrderTableViewCell.h"
#include "RedemptionJournal.h"
#include "SetUpViewController.h"

#include <QFontMetrics>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace shelltest;

namespace {

const QString kListPath = QStringLiteral("/KorvaneAutoPlatform/client!businessQueryOrder");
const QString kDetailPath = QStringLiteral("/KorvaneAutoPlatform/client!orderDetailQuery");

// What the label needs against what it has, for the failure message.
QString measure(const QLabel* label)
{
    const QFontMetrics metrics(label->font());
    return QStringLiteral("'%1' needs %2x%3 at %4px, has %5x%6")
        .arg(label->text())
        .arg(metrics.horizontalAdvance(label->text()))
        .arg(metrics.height())
        .arg(label->font().pixelSize())
        .arg(label->contentsRect().width())
        .arg(label->contentsRect().height());
}

// The label shows the number whole: the very text, on one line, inside its own rectangle and
// inside its parent's.
void verifyWhole(const QLabel* label, const QString& number)
{
    QVERIFY(label);
    QCOMPARE(label->text(), number);
    QVERIFY2(label->isVisible(), qPrintable(number));
    QVERIFY2(uikit::labelShowsWholeText(label), qPrintable(measure(label)));
    const QRect inParent = label->geometry();
    QVERIFY2(label->parentWidget()->rect().contains(inParent),
             qPrintable(QStringLiteral("%1 lies outside its parent").arg(number)));
}

}   // namespace

class TestNumbers
    : public QObject
    , protected ClientFixture {
    Q_OBJECT

    QTemporaryDir files;

    // A new window of `size` with the demo shop signed in on the order list.
    void openAt(const QSize& size)
    {
        stopClient();
        tearDownWindow();
        uikit::Application::setScreenSize(size);
        window = harness::makeWindow();
        startClient();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        setUpWindow();
        startClient();
    }

    void cleanupTestCase()
    {
        stopClient();
        tearDownWindow();
        uikit::Application::setScreenSize(QSize(320, 568));
        RedemptionJournal::shared().close();
    }

    void numbersAreShownWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("number");
        // The kinds the platform hands out, at their longest, and the longest it allows (31).
        const QList<QPair<const char*, QString>> numbers{
            {"consume order 22", QStringLiteral("99202612130528210C0001")},
            {"direct order 18", QStringLiteral("1009ZX000000880107")},
            {"points account 16", QStringLiteral("1011000000000001")},
            {"coupon 31", QStringLiteral("7701000000000000000000000000401")},
            {"31 with letters", QStringLiteral("1009ZX000000000000000000000C107")},
        };
        const QList<QSize> sizes{{240, 320}, {320, 480}, {320, 568}, {375, 667}, {414, 736}};
        for (const QSize& size : sizes)
            for (const auto& [name, number] : numbers)
                QTest::addRow("%dx%d %s", size.width(), size.height(), name) << size << number;
    }

    void numbersAreShownWhole()
    {
        QFETCH(QSize, size);
        QFETCH(QString, number);
        if (window->size() != size)
            openAt(size);

        // The order list: the row of that number, as the list lays it out.
        QJsonObject record{{"id", "7"},
                           {"orderId", number},
                           {"userName", "139****0000"},
                           {"date", "2026-12-01 10:00:00"},
                           {"activityName", "汽车桑拿(小车)"},
                           {"orderStatus", 2}};
        const QJsonObject listReply{{"resultCode", "SUCCESS"}, {"orders", QJsonArray{record}}};
        sim->injectFault(kListPath, 200, QStringLiteral("text/plain"), QJsonDocument(listReply).toJson());
        OrderFormViewController* list = root->OrderFormVC.data();
        list->tableView->headerBeginRefreshing();
        QVERIFY(
            harness::waitFor([&] { return list->DataSource.size() == 1 && !list->tableView->isHeaderRefreshing(); }));
        settle();
        auto* row = qobject_cast<OrderTableViewCell*>(list->tableView->cellForRowAtIndexPath({0, 0}));
        QVERIFY(row);
        verifyWhole(row->orderNumber, number);
        QVERIFY2(!row->orderNumber->geometry().intersects(row->orderStatus->geometry()), "number under the status");
        if (size == QSize(320, 568) && number.size() == 31)
            harness::screenshot(window,
                                screenshotPath(QStringLiteral("numbers-order-list-%1.png").arg(number.left(4))));

        // The order details of it.
        auto* details = new OrderDetailsViewController;
        details->NavBackBtn_is_show = true;
        details->orderID = number;
        details->OrderStatusStr = QStringLiteral("待预约确认");
        sim->injectFault(kDetailPath, 200, QStringLiteral("text/plain"), R"({"resultCode":"FAIL","resultDesc":"x"})");
        list->navigationController()->pushViewController(details, false);
        settle();
        verifyWhole(details->OrderNum, number);
        list->navigationController()->popViewController(false);
        settle();

        // 核销记录: a consume of that number, as the journal screen lays it out.
        QVERIFY(RedemptionJournal::shared().open(
            files.filePath(QStringLiteral("j-%1.sqlite").arg(QTest::currentDataTag()))));
        JournalEntry e;
        e.shopId = demoShop[QStringLiteral("userId")].toString();
        e.at = QDateTime::currentDateTime();
        e.origin = {QStringLiteral("typed"), QStringLiteral("coupon")};
        e.number = number;
        e.service = QStringLiteral("useOrder");
        e.serviceCode = QStringLiteral("3021");
        const qint64 id = RedemptionJournal::shared().begin(e);
        RedemptionJournal::shared().finish(id, JournalEntry::Outcome::Success, number, QStringLiteral("35"));
        root->setSelectedIndex(4);
        settle();
        SetUpViewController* settings = root->SetUpVC.data();
        QVERIFY(tapRow(settings->tableView, {0, 1}));
        auto* journal = qobject_cast<JournalViewController*>(settings->navigationController()->topViewController());
        QVERIFY(journal);
        QVERIFY(harness::waitFor([&] { return journal->entries.size() == 1; }));
        settle();
        auto* cell = qobject_cast<JournalTableViewCell*>(journal->tableView->cellForRowAtIndexPath({0, 0}));
        QVERIFY(cell);
        verifyWhole(cell->codeLabel, number);
        if (size == QSize(320, 568) && number.size() == 31)
            harness::screenshot(window, screenshotPath(QStringLiteral("numbers-journal-%1.png").arg(number.left(4))));
        settings->navigationController()->popViewController(false);
        root->setSelectedIndex(0);
        settle();
        RedemptionJournal::shared().close();
    }
};

QTEST_MAIN(TestNumbers)
#include "test_numbers.moc"
