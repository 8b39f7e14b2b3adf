// The redemption service screens driven through their controls against the simulator: what
// each consume sends, what the platform then holds, and what the employee is told.
#include "Application.h"
#include "ClientFixture.h"
#include "CodeViewController.h"
#include "DirectConsumePost.h"
#include "FileFaults.h"
#include "ImageView.h"
#include "JournalGuard.h"
#include "KVWAAlertView.h"
#include "KVWAReminderClass.h"
#include "KVWASelectServiceAViewController.h"
#include "KVWAServiceCell.h"
#include "KVWAStyleBCollectionReusableView.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "ProgressOverlay.h"
#include "QiaoliServicesViewController.h"
#include "RedemptionJournal.h"
#include "RemoteImageLoader.h"
#include "Resources.h"
#include "RootViewController.h"
#include "ScrollView.h"
#include "SelectServiceViewController.h"
#include "ServerConfig.h"
#include "WireCheck.h"
#include "sim/Server.h"
#include "sim/Store.h"
#include "tooles.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

using namespace shelltest;

namespace {

// Endpoint paths of the simulated platform. `lastForm`, `requestsTo` and `injectFault` are keyed
// by these strings, so a request counts or gets a fault only when its path matches one of them
// exactly.
const QString kGjUseOrder = QStringLiteral("/KorvaneAutoPlatform/gj!useOrder");
const QString kGjAccount = QStringLiteral("/KorvaneAutoPlatform/gj!accountQuery");
const QString kClientUseOrder = QStringLiteral("/KorvaneAutoPlatform/client!useOrder");
const QString kSourceActivity = QStringLiteral("/KorvaneAutoPlatform/activity!querySourceActivity");
const QString kNcUseOrder = QStringLiteral("/KorvaneAutoPlatform/nc!useOrder");

// The text notices on the window (self-dismissing, text only).
QStringList textNotices()
{
    // Only overlays in `Text` mode are collected, so a loading overlay that is still spinning is
    // left out. That lets a case wait for a message while the loading notice is up.
    QStringList texts;
    for (uikit::ProgressOverlay* o : uikit::ProgressOverlay::overlaysOn(uikit::Application::keyWindow()))
        if (o->mode() == uikit::ProgressOverlay::Text)
            texts << o->text();
    return texts;
}

// Builds one record shaped like an entry of the listing reply. The name is derived from the code,
// so code "3000" gives "服务3000", which the question cases expect. The price is always "30", which
// is why the listed question's detail ends in "30 点".
QJsonObject serviceRecord(const QString& code, const QString& size, int type, const QString& image)
{
    return {{"activityId", code},   {"activityName", "服务" + code},
            {"activitySize", size}, {"usePrice", "30"},
            {"imagePath", image},   {"type", type}};
}

}   // namespace

// Drives the three redemption screens on the code-entry tab's stack against the simulator. It
// checks the form each consume posts, the simulator's stored balance afterwards, and the alerts or
// notices the screen shows.
class TestRedemption
    : public QObject
    , protected ClientFixture {
    Q_OBJECT

private:
    // The code-entry tab's stack, where typed codes open these screens.
    uikit::NavigationController* stack() const { return root->CodeVC->navigationController(); }

    // The back button is switched on before the push, and the stack is settled before returning. A
    // caller can then tap or inspect the screen straight away.
    template <class Screen> Screen* push(Screen* screen)
    {
        screen->NavBackBtn_is_show = true;
        stack()->pushViewController(screen, true);
        settle();
        return screen;
    }

    // `Source` is the first four characters of the number; for a "1011…" account that is "1011",
    // the series whose prices the screen shows. `orderId` starts out as the number itself, which
    // is why `serviceCodes` checks that a consume replaced it. Returns null when the loading HUD
    // never clears, so callers guard with `QVERIFY(screen)`.
    SelectServiceViewController* openAccount(const QString& number)
    {
        auto* screen = new SelectServiceViewController;
        screen->accountID = number;
        screen->Source = number.left(4);
        screen->orderId = number;
        push(screen);
        if (!harness::waitFor([] { return !tooles::currentHUD(); }))
            return nullptr;
        return screen;
    }

    // Reads the balance straight from the simulator's store inside a transaction, bypassing the
    // client. A missing account row yields -1, so a lookup that finds nothing cannot pass for a
    // zero balance.
    qint64 balanceCents(const QString& account)
    {
        sim::Store& store = sim->server().store();
        return store.transaction([&] {
            sim::Statement q = store.prepare("SELECT balance_cents FROM points_accounts WHERE number = ?");
            q.bind(1, account.toStdString());
            return q.step() ? q.integer(0) : std::int64_t(-1);
        });
    }

    // Confirms the box the screen opened with its right button.
    void confirmBox(const QString& expectedService)
    {
        // The box may not exist yet right after the tap, hence the wait before it is read.
        QVERIFY(harness::waitFor([] { return openBox() != nullptr; }));
        KVWAAlertView* box = openBox();
        // The question is split over three labels, and only the middle one names the service; that
        // middle one is what callers pass in.
        QCOMPARE(box->alertContentLabel()->text(), QStringLiteral("确定选择"));
        QCOMPARE(box->alertMiddleLabel()->text(), expectedService);
        QCOMPARE(box->alertRightLabel()->text(), QStringLiteral("服务？"));
        QCOMPARE(box->leftBtn()->text(), QStringLiteral("取消"));
        QCOMPARE(box->rightBtn()->text(), QStringLiteral("确定"));
        // The right button is the confirming one; `cancelledChoiceSendsNothing` uses the left one
        // to decline.
        QTest::mouseClick(box->rightBtn(), Qt::LeftButton);
    }

private slots:
    void initTestCase() { setUpWindow(); }

    void init()
    {
        startClient(3);   // code entry: its stack is where typed codes open these screens
        // The request log is cleared after the client starts, so `requestsTo` counts only what the
        // case itself causes.
        sim->clearRequests();
    }

    void cleanup()
    {
        // `partnerFailures` shortens this timeout to 500 ms. Restoring it here keeps later cases
        // from inheriting the short limit even when a case fails midway.
        DirectConsumePost::setTimeoutMs(DirectConsumePost::kDefaultTimeoutMs);
        stopClient();
    }

    void cleanupTestCase() { tearDownWindow(); }

    // ---- points accounts ------------------------------------------------------------------

    void pricesOfTheSeries_data()
    {
        // One row per series: the same screen shows different prices and a different second-row
        // service for 1011 and 1012 accounts.
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("smallWash");
        QTest::addColumn<QString>("bigWash");
        QTest::addColumn<QString>("secondRow");
        QTest::newRow("1011") << "account1011"
                              << "30.50 点"
                              << "38.00 点"
                              << "汽车桑拿";
        QTest::newRow("1012") << "account1012"
                              << "33.00 点"
                              << "40.00 点"
                              << "臭氧杀菌";
    }

    void pricesOfTheSeries()
    {
        QFETCH(QString, account);
        QFETCH(QString, smallWash);
        QFETCH(QString, bigWash);
        QFETCH(QString, secondRow);
        // `codes` maps fixture names to the actual numbers, so the test never depends on the
        // literal account numbers.
        SelectServiceViewController* screen = openAccount(codes[account].toString());
        QVERIFY(screen);
        QCOMPARE(screen->Nav_title->text(), QStringLiteral("选择服务"));
        QCOMPARE(plainText(screen->xiche_samll), smallWash);
        QCOMPARE(plainText(screen->xiche_big), bigWash);
        QCOMPARE(screen->sangNaOrShaJun->text(), secondRow);
        QCOMPARE(screen->sangNaOrShajun_big->text(), secondRow);
        // The unit is styled apart from the figure.
        QVERIFY(screen->xiche_samll->text().contains(QStringLiteral("点</span>")));
        // The balance the platform holds, after the lead text.
        const QJsonObject form = lastForm(kGjAccount);
        // The balance query is sent as form fields with the account number as `userName` and
        // `service` "accountQuery".
        QCOMPARE(form[QStringLiteral("userName")].toString(), codes[account].toString());
        QCOMPARE(form[QStringLiteral("service")].toString(), QStringLiteral("accountQuery"));
        // The seeded balance of 500 is shown as a whole number, unlike the two-decimal prices
        // above.
        QCOMPARE(plainText(screen->firstLabel), QStringLiteral("您的账户目前余额为:500点"));
    }

    // The series table whole: each of the eight services of both series, its price shown under
    // it, its code sent, its price taken from the account.
    void serviceCodes_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("price");   // hundredths of a point
        // One row holds both series side by side. They differ only in the second service and its
        // big-car twin (codes 3021 versus 4102) and in the wash and wax prices.
        struct Row {
            const char* service1011;
            const char* service1012;
            const char* code1011;
            const char* code1012;
            qint64 price1011;
            qint64 price1012;
        };
        // Prices are in hundredths of a point, so 3050 is 30.50 points and 11800 is 118.00 points.
        const Row rows[] = {
            {"洗车(小车)", "洗车(小车)", "81", "81", 3050, 3300},
            {"汽车桑拿(小车)", "臭氧杀菌(小车)", "3021", "4102", 11800, 11800},
            {"普通打蜡(小车)", "普通打蜡(小车)", "82", "82", 9500, 12500},
            {"机器抛光(小车)", "机器抛光(小车)", "3023", "3023", 33800, 33800},
            {"洗车(大车)", "洗车(大车)", "3000", "3000", 3800, 4000},
            {"汽车桑拿(大车)", "臭氧杀菌(大车)", "3021", "4102", 11800, 11800},
            {"普通打蜡(大车)", "普通打蜡(大车)", "3020", "3020", 11500, 14500},
            {"机器抛光(大车)", "机器抛光(大车)", "3024", "3024", 42800, 42800},
        };
        // Formats hundredths as the screen does. For example, 3050 becomes "30.50 点" and 14500
        // becomes "145.00 点"; the remainder is zero-padded, so 3800 becomes "38.00 点" and not
        // "38.0 点".
        const auto shown = [](qint64 cents) {
            return QStringLiteral("%1.%2 点").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        };
        // Eight services times two series give sixteen data rows, each named by series and
        // service.
        for (int i = 0; i < 8; ++i) {
            const Row& r = rows[i];
            // Tags run consecutively from `FirstServiceTag` in table order, so row i is the button
            // at `FirstServiceTag + i`.
            const int tag = SelectServiceViewController::FirstServiceTag + i;
            QTest::addRow("1011 %s", r.service1011) << "account1011" << tag << QString::fromUtf8(r.service1011)
                                                    << r.code1011 << shown(r.price1011) << r.price1011;
            QTest::addRow("1012 %s", r.service1012) << "account1012" << tag << QString::fromUtf8(r.service1012)
                                                    << r.code1012 << shown(r.price1012) << r.price1012;
        }
    }

    void serviceCodes()
    {
        QFETCH(QString, account);
        QFETCH(int, tag);
        QFETCH(QString, service);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QFETCH(qint64, price);
        const QString number = codes[account].toString();
        // Read before the screen opens, so the difference checked at the end is exactly this
        // consume's charge.
        const qint64 before = balanceCents(number);
        SelectServiceViewController* screen = openAccount(number);
        QVERIFY(screen);
        // The label list is in the same order as the tag table, so subtracting `FirstServiceTag`
        // picks the price label under the tapped button.
        const QList<QLabel*> priceLabels{screen->xiche_samll,    screen->sangna_small, screen->dala_small,
                                         screen->paoguang_small, screen->xiche_big,    screen->sangna_big,
                                         screen->dala_big,       screen->paoguang_big};
        QCOMPARE(plainText(priceLabels.at(tag - SelectServiceViewController::FirstServiceTag)), shown);
        tap(buttonWithTag(screen->view(), tag));
        confirmBox(service);
        QVERIFY(waitAlert(SelectServiceViewController::ConsumedAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功，是否查看订单？"));
        QCOMPARE(harness::alertButtons(), QStringList({"否", "是"}));
        // The points endpoint uses `activityID` with a capital D; the partner form below is
        // checked for the lowercase spelling instead.
        const QJsonObject form = lastForm(kGjUseOrder);
        QCOMPARE(form[QStringLiteral("activityID")].toString(), code);
        QCOMPARE(form[QStringLiteral("userName")].toString(), number);
        QCOMPARE(form[QStringLiteral("shopId")].toString(), demoShop[QStringLiteral("userId")].toString());
        // The simulator must have debited exactly the table's price, for example 3300 hundredths
        // for a small wash on a 1012 account.
        QCOMPARE(balanceCents(number), before - price);
        // After success the screen holds the platform's new order id in place of the account
        // number it opened with, plus a separate `id_`. Both are handed on to the order details.
        QVERIFY(!screen->orderId.isEmpty() && screen->orderId != number);
        QVERIFY(!screen->id_.isEmpty());
    }

    void consumedThenTheOrderThenTheNewBalance()
    {
        const QString number = codes[QStringLiteral("account1011")].toString();
        SelectServiceViewController* screen = openAccount(number);
        // The confirm box's expected text pins tag 101 to the small-car wash.
        tap(buttonWithTag(screen->view(), 101));
        confirmBox(QStringLiteral("洗车(小车)"));
        QVERIFY(waitAlert(SelectServiceViewController::ConsumedAlertTag));
        const QString orderId = screen->orderId;
        const QString id = screen->id_;
        // Button index 1 is the second of ("否", "是"), which opens the order.
        QVERIFY(harness::pressAlertButton(1));   // 是
        settle();
        auto* details = qobject_cast<OrderDetailsViewController*>(stack()->topViewController());
        QVERIFY(details);
        QCOMPARE(details->orderID, orderId);
        QCOMPARE(details->id_, id);
        // The details screen loads its status separately, so it is polled rather than read at
        // once.
        QVERIFY(harness::waitFor([&] { return details->OrderStatus->text() == QStringLiteral("完成订单"); }));
        QCOMPARE(details->ServiceItems->text(), QStringLiteral("洗车(小车)"));

        // Popping the details returns to the account screen, which must ask for its balance again.
        stack()->popViewController(false);
        settle();
        QCOMPARE(stack()->topViewController(), screen);
        // 500 points less the 30.50 small wash is 469.50, which this line shows as "469.5" with no
        // trailing zero.
        QVERIFY(harness::waitFor(
            [&] { return plainText(screen->firstLabel) == QStringLiteral("您的账户目前余额为:469.5点"); }));
    }

    void outcomesThatGoBack_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("alertTag");
        QTest::addColumn<int>("button");
        QTest::newRow("consumed, 否") << "account1011" << int(SelectServiceViewController::ConsumedAlertTag) << 0;
        // An account from the fixture with no balance; the platform refuses the consume and the
        // screen shows its refusal alert.
        QTest::newRow("no balance: refused")
            << "account1011Empty" << int(SelectServiceViewController::ConsumeRefusedAlertTag) << 0;
    }

    void outcomesThatGoBack()
    {
        QFETCH(QString, account);
        QFETCH(int, alertTag);
        QFETCH(int, button);
        // The half second before going back at its real length.
        const harness::RealTime realTime;
        QPointer<SelectServiceViewController> screen = openAccount(codes[account].toString());
        tap(buttonWithTag(screen->view(), 101));
        confirmBox(QStringLiteral("洗车(小车)"));
        QVERIFY(waitAlert(alertTag));
        if (alertTag == SelectServiceViewController::ConsumeRefusedAlertTag) {
            QVERIFY(!harness::alertMessage().isEmpty());   // the platform's own words
            QCOMPARE(harness::alertButtons(), QStringList({"确认"}));
        }
        QVERIFY(harness::pressAlertButton(button));
        QElapsedTimer pressed;
        pressed.start();
        // At 200 ms after the press the screen must still be on top. Only the later wait may see
        // it leave.
        harness::spin(200);
        QCOMPARE(stack()->topViewController(), screen.data());   // not before half a second
        QVERIFY(harness::waitFor([&] { return stack()->topViewController() != screen.data(); }));
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(pressed.elapsed() >= 475, qPrintable(QString::number(pressed.elapsed())));
        settle();
        // Only the code-entry root is left after the screen goes.
        QCOMPARE(stack()->viewControllers().size(), 1);
    }

    void refusedBalanceStays()
    {
        // A number not among the fixture's codes, so the balance query is refused as the screen
        // opens.
        SelectServiceViewController* screen = openAccount(QStringLiteral("1011999999999999"));
        QVERIFY(screen);
        QVERIFY(waitAlert(SelectServiceViewController::BalanceRefusedAlertTag));
        QVERIFY(!harness::alertMessage().isEmpty());
        QCOMPARE(harness::alertButtons(), QStringList({"确认"}));
        QVERIFY(harness::pressAlertButton(0));
        // 800 ms is longer than the half second after which the consume outcomes close the screen.
        // The screen must still be on top, because a refused balance does not close it.
        harness::spin(800);
        QCOMPARE(stack()->topViewController(), screen);
        // With no balance, the line keeps its lead text and shows no figure.
        QCOMPARE(plainText(screen->firstLabel), QStringLiteral("您的账户余额为:"));
    }

    void cancelledChoiceSendsNothing()
    {
        SelectServiceViewController* screen = openAccount(codes[QStringLiteral("account1011")].toString());
        tap(buttonWithTag(screen->view(), 104));
        QVERIFY(harness::waitFor([] { return openBox() != nullptr; }));
        // Declines through the box's left-button handler directly, without a mouse click.
        openBox()->leftBtnClicked();
        harness::spin(500);
        // Neither a consume request nor any alert may follow a declined box.
        QCOMPARE(requestsTo(kGjUseOrder), 0);
        QCOMPARE(harness::alertCount(), 0);
    }

    // ---- partner orders -------------------------------------------------------------------

    void partnerServices_data()
    {
        QTest::addColumn<bool>("bigCar");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("activityId");
        // Partner orders offer only two choices. Each posts a fixed activity id: 81 for small cars
        // and 3000 for big cars.
        QTest::newRow("small car") << false << "小车消费"
                                   << "81";
        QTest::newRow("big car") << true << "大车消费"
                                 << "3000";
    }

    void partnerServices()
    {
        QFETCH(bool, bigCar);
        QFETCH(QString, service);
        QFETCH(QString, activityId);
        auto* screen = new QiaoliServicesViewController;
        // Partner order numbers are grouped in `codes` by partner source; this one is taken from
        // the QLBKAPP group.
        screen->orderId = codes[QStringLiteral("partnerOrders")][QStringLiteral("QLBKAPP")].toString();
        push(screen);
        QCOMPARE(screen->Nav_title->text(), QStringLiteral("选择服务"));
        tap(bigCar ? screen->bigCarButton : screen->smallCarButton);
        confirmBox(service);
        QVERIFY(waitAlert(QiaoliServicesViewController::ConsumedAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功"));
        QCOMPARE(harness::alertButtons(), QStringList({"继续扫描", "查看订单"}));

        // The partner consume goes to the client endpoint, not the points one, with its own form
        // layout.
        const QJsonObject form = lastForm(kClientUseOrder);
        QCOMPARE(form[QStringLiteral("service")].toString(), QStringLiteral("useOrder"));
        QCOMPARE(form[QStringLiteral("orderId")].toString(), screen->orderId);
        QCOMPARE(form[QStringLiteral("shopId")].toString(), demoShop[QStringLiteral("userId")].toString());
        QCOMPARE(form[QStringLiteral("activityId")].toString(), activityId);
        QVERIFY(!form.contains(QStringLiteral("activityID")));
        const QString timestamp = form[QStringLiteral("timestamp")].toString();
        // A 14-character timestamp with no colons, which is also the input to the digest checked
        // next.
        QCOMPARE(timestamp.size(), 14);
        QVERIFY(!timestamp.contains(QLatin1Char(':')));
        QCOMPARE(form[QStringLiteral("digest")].toString(), wire::digest(QStringLiteral("useOrder"), timestamp));
        // Exactly six fields: `service`, `orderId`, `shopId`, `activityId`, `timestamp` and
        // `digest`. Any extra field fails this count.
        QCOMPARE(form.keys().size(), 6);

        // Index 1 of ("继续扫描", "查看订单") opens the order; index 0 in `partnerOutcomesThatGoBack`
        // returns to scanning.
        QVERIFY(harness::pressAlertButton(1));   // 查看订单
        settle();
        auto* details = qobject_cast<OrderDetailsViewController*>(stack()->topViewController());
        QVERIFY(details);
        QCOMPARE(details->orderID, screen->orderId);
        // The partner screen keeps its id in `id`, which the details receive as `id_`.
        QCOMPARE(details->id_, screen->id);
        QVERIFY(!screen->id.isEmpty());
    }

    void partnerOutcomesThatGoBack_data()
    {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("message");   // empty: the platform's own words
        QTest::addColumn<int>("button");
        // With an empty order number the screen answers locally with its own message. Nothing is
        // posted, as the case checks below.
        QTest::newRow("no order number") << ""
                                         << "无效订单" << 0;
        // These rows pass literal order numbers rather than fixture codes. The refusal row's
        // message is left empty because the platform's text is shown as it comes.
        QTest::newRow("refused: already used") << "880000000000102"
                                               << "" << 0;
        QTest::newRow("consumed, 继续扫描") << "660000000000202"
                                            << "订单消费成功" << 0;
    }

    void partnerOutcomesThatGoBack()
    {
        QFETCH(QString, orderId);
        QFETCH(QString, message);
        QFETCH(int, button);
        auto* screen = new QiaoliServicesViewController;
        screen->orderId = orderId;
        push(screen);
        tap(screen->smallCarButton);
        confirmBox(QStringLiteral("小车消费"));
        // Waits for any alert rather than a tag, since the rows end in a local message, a refusal
        // or a success.
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        if (message.isEmpty())
            QVERIFY(!harness::alertMessage().isEmpty());
        else
            QCOMPARE(harness::alertMessage(), message);
        if (orderId.isEmpty())
            QCOMPARE(requestsTo(kClientUseOrder), 0);
        QVERIFY(harness::pressAlertButton(button));
        settle();
        QCOMPARE(stack()->viewControllers().size(), 1);
    }

    // A consume that surely never reached the platform is told as a plain failure and keeps the
    // screen; one whose outcome is not known says so and closes it.
    void partnerFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("nothingListens");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("staysOpen");
        const QString unknown = QStringLiteral("核销结果未知,请在核销记录中核对");
        QTest::newRow("HTTP 500") << 500 << 0 << false << unknown << false;
        QTest::newRow("time-out") << 0 << 1500 << false << unknown << false;
        QTest::newRow("JSON") << 200 << 0 << false << unknown << false;
        QTest::newRow("connection refused") << 0 << 0 << true << "\n网络异常,请检查网络" << true;
    }

    void partnerFailures()
    {
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(bool, nothingListens);
        QFETCH(QString, message);
        QFETCH(bool, staysOpen);
        // 500 ms is below the 1500 ms delay of the time-out row, so that reply arrives too late.
        DirectConsumePost::setTimeoutMs(500);
        // The refused-connection row injects nothing. It instead points the client at a port on
        // the loopback address with no listener.
        if (!nothingListens)
            sim->injectFault(kClientUseOrder, status,
                             status == 200 ? QStringLiteral("application/json") : QStringLiteral("text/plain"), "{}",
                             delayMs);
        auto* screen = new QiaoliServicesViewController;
        screen->orderId = codes[QStringLiteral("partnerOrders")][QStringLiteral("PRVMZ")].toString();
        push(screen);
        QPointer<QiaoliServicesViewController> alive(screen);
        // Changed only after the push, so only the consume sent after the tap meets the dead port.
        if (nothingListens)
            ServerConfig::setServerRoot(QStringLiteral("http://127.0.0.1:1"));
        tap(screen->bigCarButton);
        confirmBox(QStringLiteral("大车消费"));
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        QCOMPARE(harness::alertMessage(), message);
        // Exactly one alert: the failure must not be reported twice.
        QCOMPARE(harness::alertCount(), 1);
        // The alert may appear before the HUD clears, so the HUD is awaited before the alerts are
        // dismissed.
        QVERIFY(harness::waitFor([] { return !tooles::currentHUD(); }));
        harness::dismissAllAlerts();
        settle();
        // `alive` turns null once the screen is destroyed. The expression is true only when the
        // screen both exists and is on top, and must match `staysOpen`.
        QVERIFY(harness::waitFor([&] { return (alive && stack()->topViewController() == alive) == staysOpen; }));
    }

    void consumeAnsweredAfterLeavingIsStillTold_data()
    {
        QTest::addColumn<bool>("partner");
        QTest::newRow("points account") << false;
        QTest::newRow("partner order") << true;
    }

    void consumeAnsweredAfterLeavingIsStillTold()
    {
        QFETCH(bool, partner);
        // Holds the consume's reply back by 700 ms, enough to pop the screen before it arrives.
        // The case still expects the success message, so the reply itself is not made to fail.
        sim->injectFault(partner ? kClientUseOrder : kGjUseOrder, 0, QString(), {}, 700);
        // Held as the common base type so the same pop and destruction check serves both screens.
        QPointer<BasicViewController> screen;
        if (partner) {
            auto* s = new QiaoliServicesViewController;
            s->orderId = codes[QStringLiteral("partnerOrders")][QStringLiteral("WKDLAPP")].toString();
            push(s);
            tap(s->smallCarButton);
            screen = s;
            confirmBox(QStringLiteral("小车消费"));
        } else {
            SelectServiceViewController* s = openAccount(codes[QStringLiteral("account1012")].toString());
            screen = s;
            tap(buttonWithTag(s->view(), 101));
            confirmBox(QStringLiteral("洗车(小车)"));
        }
        // Popped while the reply is still held back, so the answer lands after the screen is gone.
        stack()->popViewController(false);
        QVERIFY(harness::waitFor([&] { return screen.isNull(); }));
        // A longer wait than usual, since the held reply and the alert follow the pop.
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }, 3000));
        QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功"));
        harness::dismissAllAlerts();
        // The alert must not leave any screen behind on the stack.
        QCOMPARE(stack()->viewControllers().size(), 1);
    }

    // ---- services the platform lists ------------------------------------------------------

    KVWASelectServiceAViewController* openCustomer()
    {
        auto* screen = new KVWASelectServiceAViewController;
        // The listed-services screen takes the customer code without its first four characters as
        // `userName`.
        screen->userName = codes[QStringLiteral("customer")].toString().mid(4);
        push(screen);
        return screen;
    }
    // The listed screen uses its own loading HUD, so "loaded" means that HUD is gone.
    bool loaded() const { return !KVWAReminderClass::currentHUD(); }

    KVWAServiceCell* tile(KVWASelectServiceAViewController* screen, const uikit::IndexPath& path)
    {
        // Cells exist only when on screen. The grid is scrolled to the item with a 50-pixel margin
        // above it, clamped at 0 for items near the top, before the cell is asked for.
        screen->collectionView->setContentOffset(
            QPointF(0, qMax<qreal>(0, screen->collectionView->rectForItemAtIndexPath(path).top() - 50)));
        return qobject_cast<KVWAServiceCell*>(screen->collectionView->cellForItemAtIndexPath(path));
    }
    void tapTile(KVWASelectServiceAViewController* screen, const uikit::IndexPath& path)
    {
        KVWAServiceCell* cell = tile(screen, path);
        QVERIFY(cell);
        // Clicks the cell's centre so the tap lands on the tile and not on a sub-label edge.
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    }

    void listedServicesGroupedBySize()
    {
        KVWASelectServiceAViewController* screen = openCustomer();
        QVERIFY(harness::waitFor([&] { return loaded() && !screen->dataSource.isEmpty(); }));
        QCOMPARE(screen->Nav_title->text(), QStringLiteral("选择服务"));
        const QJsonObject form = lastForm(kSourceActivity);
        QCOMPARE(form[QStringLiteral("userName")].toString(), screen->userName);
        QCOMPARE(form[QStringLiteral("shopId")].toString(), demoShop[QStringLiteral("userId")].toString());
        // The listing form's digest is built from "useOrder" and its timestamp, the same service
        // name the partner consume uses.
        QCOMPARE(form[QStringLiteral("digest")].toString(),
                 wire::digest(QStringLiteral("useOrder"), form[QStringLiteral("timestamp")].toString()));
        // Sections in size order, each of one size, headed by its picture.
        QString previous;
        for (int s = 0; s < screen->dataSource.size(); ++s) {
            const QString size = screen->dataSource[s].first()[QStringLiteral("activitySize")].toString();
            // Sizes compare as strings and must rise strictly, so two sections with the same size
            // would fail here.
            QVERIFY(size > previous);
            previous = size;
            for (const QJsonObject& r : screen->dataSource[s])
                QCOMPARE(r[QStringLiteral("activitySize")].toString(), size);
            // Scrolled to each header first, since only a visible header can be fetched.
            screen->collectionView->setContentOffset(
                QPointF(0, screen->collectionView->rectForHeaderInSection(s).top()));
            auto* header
                = qobject_cast<KVWAStyleBCollectionReusableView*>(screen->collectionView->headerViewForSection(s));
            QVERIFY(header);
            // The header's picture must be the very bundled image named for that size, compared by
            // cache key.
            QCOMPARE(header->button->image().cacheKey(),
                     uikit::imageNamed(KVWASelectServiceAViewController::getImageNameWithSourceType(size)).cacheKey());
        }
        // A tile shows its record: name, price and its unit, the used-up stamp only when none is left.
        for (int s = 0; s < screen->dataSource.size(); ++s) {
            for (int r = 0; r < screen->dataSource[s].size(); ++r) {
                const QJsonObject record = screen->dataSource[s][r];
                KVWAServiceCell* cell = tile(screen, {s, r});
                QVERIFY(cell);
                QCOMPARE(cell->leftLabel->text(), record[QStringLiteral("activityName")].toString());
                QCOMPARE(plainText(cell->rightLabel),
                         record[QStringLiteral("usePrice")].toString() + QStringLiteral(" 点"));
                // The used-up stamp shows only when `type` is 1, and for no other value.
                QCOMPARE(cell->topImageView->isVisible(), record[QStringLiteral("type")].toInt() == 1);
                QCOMPARE(cell->bgImageView->imageURL().toString(), record[QStringLiteral("imagePath")].toString());
            }
        }
    }

    void pricesShowWhole_data()
    {
        QTest::addColumn<QString>("price");
        QTest::newRow("one digit") << "8";
        QTest::newRow("four digits") << "1280";
        // Lengths of 1, 4, 6 and 9 characters, the longest with decimals, test whether the price
        // label grows to fit.
        QTest::newRow("with decimals") << "118.00";
        QTest::newRow("nine characters") << "123456.50";
    }

    void pricesShowWhole()
    {
        QFETCH(QString, price);
        // A picture the simulator serves from its own root, so tiles load a real image.
        const QString image = sim->root() + QStringLiteral("/sim/images/wash_big.png");
        QJsonObject record = serviceRecord("3000", "1", 0, image);
        record[QStringLiteral("activityName")] = QStringLiteral("普通打蜡(大车)");
        record[QStringLiteral("usePrice")] = price;
        // A 200 fault replaces the listing reply with this fixed body of one record carrying the
        // row's price.
        sim->injectFault(kSourceActivity, 200, QStringLiteral("text/plain"),
                         QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"}, {"list", QJsonArray{record}}}).toJson());
        KVWASelectServiceAViewController* screen = openCustomer();
        QVERIFY(harness::waitFor([&] { return loaded() && !screen->dataSource.isEmpty(); }));
        KVWAServiceCell* cell = tile(screen, {0, 0});
        QVERIFY(cell);
        QCOMPARE(plainText(cell->rightLabel), price + QStringLiteral(" 点"));
        // As wide as its whole text, inside the tile, clear of the name.
        QTRY_VERIFY(cell->rightLabel->width() >= cell->rightLabel->sizeHint().width());
        QVERIFY(cell->rect().contains(cell->rightLabel->geometry()));
        // The name ends strictly left of the price and keeps some width, so a wide price may
        // squeeze the name but never cover it.
        QVERIFY(cell->leftLabel->geometry().right() < cell->rightLabel->geometry().left());
        QVERIFY(cell->leftLabel->width() > 0);
    }

    void onlyBigCarsMakeOneSection()
    {
        const QString image = sim->root() + QStringLiteral("/sim/images/wash_big.png");
        // Two records of size "1" and one of size "7". The expected single section of two records
        // means the size "7" record is left out of the grid.
        sim->injectFault(kSourceActivity, 200, QStringLiteral("text/plain"),
                         QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"},
                                                   {"list",
                                                    QJsonArray{serviceRecord("3000", "1", 0, image),
                                                               serviceRecord("3020", "1", 1, image),
                                                               serviceRecord("9", "7", 0, image)}}})
                             .toJson());
        KVWASelectServiceAViewController* screen = openCustomer();
        QVERIFY(harness::waitFor([&] { return loaded() && !screen->dataSource.isEmpty(); }));
        QCOMPARE(screen->dataSource.size(), 1);
        QCOMPARE(screen->dataSource.first().size(), 2);
        auto* header = qobject_cast<KVWAStyleBCollectionReusableView*>(screen->collectionView->headerViewForSection(0));
        QVERIFY(header);
        // Size "1" is headed by the bundled "Consume_Big_Car" picture.
        QCOMPARE(header->button->image().cacheKey(), uikit::imageNamed(QStringLiteral("Consume_Big_Car")).cacheKey());

        // The used-up one wears the stamp and asks nothing.
        QVERIFY(tile(screen, {0, 1})->topImageView->isVisible());
        tapTile(screen, {0, 1});
        harness::spin(200);
        // Tapping a used-up tile opens no question.
        QCOMPARE(harness::alertCount(), 0);
        tapTile(screen, {0, 0});
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        // The question joins the lead text, the record's name ("服务" plus code 3000) and the
        // trailing word with spaces.
        QCOMPARE(harness::alertMessage(), QStringLiteral("确定选择 服务3000 服务"));
        QCOMPARE(harness::alertButtons(), QStringList({"确定", "取消"}));
        // Escape is "取消" here, though it comes second: nothing is consumed.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        QCOMPARE(harness::alertCount(), 0);
        harness::spin(200);
        // Nothing reaches the endpoint that consumes listed services.
        QCOMPARE(requestsTo(kNcUseOrder), 0);
    }

    // ---- the question and an unknown outcome ------------------------------------------------

    // Each question keeps its described text and names, on a second line, what will be consumed.
    void questionNamesWhatIsConsumed_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("question");
        // The placeholder is filled with the account, order or user number the branch below picks.
        QTest::addColumn<QString>("detail");   // %1: the number
        QTest::newRow("points 1011, small wash") << "account1011"
                                                 << "洗车(小车)"
                                                 << "卡号 %1 · 洗车(小车) 30.50 点";
        QTest::newRow("points 1012, big wax") << "account1012"
                                              << "普通打蜡(大车)"
                                              << "卡号 %1 · 普通打蜡(大车) 145.00 点";
        QTest::newRow("partner, small car") << "partner"
                                            << "小车消费"
                                            << "订单 %1 · 小车消费";
        QTest::newRow("listed service") << "listed"
                                        << "确定选择 服务3000 服务"
                                        << "卡号 %1 · 服务3000 30 点";
        QTest::newRow("typed direct order") << "direct"
                                            << "确认使用订单?"
                                            << "订单 %1";
        QTest::newRow("typed platform order") << "platform"
                                              << "确认使用订单?"
                                              << "订单 %1";
    }

    void questionNamesWhatIsConsumed()
    {
        QFETCH(QString, screen);
        QFETCH(QString, question);
        QFETCH(QString, detail);
        QString number;
        if (screen.startsWith(QLatin1String("account"))) {
            number = codes[screen].toString();
            SelectServiceViewController* s = openAccount(number);
            QVERIFY(s);
            // 107 opens the big-car wax and 101 the small-car wash. The row's question text is
            // what chooses between them.
            tap(buttonWithTag(s->view(), question.contains(QStringLiteral("打蜡")) ? 107 : 101));
        } else if (screen == QLatin1String("partner")) {
            number = codes[QStringLiteral("partnerOrders")][QStringLiteral("PRVMZ")].toString();
            auto* s = new QiaoliServicesViewController;
            s->orderId = number;
            push(s);
            tap(s->smallCarButton);
        } else if (screen == QLatin1String("listed")) {
            sim->injectFault(kSourceActivity, 200, QStringLiteral("text/plain"),
                             QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"},
                                                       {"list", QJsonArray{serviceRecord("3000", "1", 0, QString())}}})
                                 .toJson());
            KVWASelectServiceAViewController* s = openCustomer();
            // The listed screen's number is its `userName`, the customer code minus the first four
            // characters.
            number = s->userName;
            QVERIFY(harness::waitFor([&] { return loaded() && !s->dataSource.isEmpty(); }));
            tapTile(s, {0, 0});
        } else {
            // The last two rows type an order code into the code-entry field. Those screens ask
            // with an alert and not a box.
            number = screen == QLatin1String("direct") ? codes[QStringLiteral("directOrder")].toString()
                                                       : codes[QStringLiteral("platformOrder")].toString();
            typeInto(root->CodeVC->TextF_1, number);
            tap(root->CodeVC->confirmButton);
        }
        // Which of the two appears depends on the screen: account, partner and listed screens open
        // a box, typed orders an alert.
        QVERIFY(harness::waitFor([] { return openBox() || harness::topAlert(); }));
        if (KVWAAlertView* box = openBox()) {
            // Geometry is read only after the box stops moving, or the positions compared would
            // still be changing.
            QVERIFY(harness::waitFor([box] { return !box->isMoving(); }));
            QCOMPARE(box->alertContentLabel()->text(), QStringLiteral("确定选择"));
            QCOMPARE(box->alertMiddleLabel()->text(), question);
            QCOMPARE(box->alertRightLabel()->text(), QStringLiteral("服务？"));
            QVERIFY(box->alertDetailLabel());
            QCOMPARE(box->alertDetailLabel()->text(), detail.arg(number));
            // The line is below the text and above the buttons, whole.
            QVERIFY(box->alertDetailLabel()->geometry().top() >= box->alertContentLabel()->geometry().bottom());
            QVERIFY(box->rightBtn()->geometry().top() >= box->alertDetailLabel()->geometry().bottom());
            QVERIFY(box->geometry().height() >= box->rightBtn()->geometry().bottom());
        } else {
            QCOMPARE(harness::alertMessage(), question);
            QCOMPARE(harness::topAlert()->detailText(), detail.arg(number));
            auto* line = harness::topAlert()->findChild<QLabel*>(QStringLiteral("alertDetail"));
            QVERIFY(line && line->isVisible());
            // With word wrap, the text's bounding height must fit in the label's height, so no
            // wrapped line is clipped.
            QVERIFY(line->fontMetrics().boundingRect(line->rect(), Qt::TextWordWrap, line->text()).height()
                    <= line->height());
        }
        harness::screenshot(window, harness::screenshotPath(QStringLiteral("question-%1.png").arg(screen)));
    }

    // No reply in time: the outcome is unknown and said so; the screen closes; a second consume
    // of the same account asks first, and 取消 (Enter's button there) sends nothing.
    void unknownOutcomeAsksBeforeASecondConsume()
    {
        // A fresh journal in a temporary directory, so the case starts with no unknown entry from
        // earlier runs.
        QTemporaryDir journalDir;
        QVERIFY(RedemptionJournal::shared().open(journalDir.filePath(QStringLiteral("journal.sqlite"))));
        // Closes the journal and restores the 5000 ms timeout even if a check fails midway.
        auto closeJournal = qScopeGuard([] {
            RedemptionJournal::shared().close();
            ServerConfig::setRequestTimeoutMs(5000);
        });
        // 600 ms against a 1500 ms held reply: the client gives up before the platform answers.
        ServerConfig::setRequestTimeoutMs(600);
        const QString number = codes[QStringLiteral("account1011")].toString();
        const qint64 before = balanceCents(number);
        sim->injectFault(kGjUseOrder, 0, QString(), {}, 1500);
        QPointer<SelectServiceViewController> screen = openAccount(number);
        QVERIFY(screen);
        tap(buttonWithTag(screen->view(), 101));
        confirmBox(QStringLiteral("洗车(小车)"));
        QVERIFY(waitAlert(SelectServiceViewController::UnknownOutcomeAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("核销结果未知,请在核销记录中核对"));
        QCOMPARE(harness::alertCount(), 1);
        // Yesterday to tomorrow covers today's entry even when the case runs across midnight.
        const QList<JournalEntry> entries = RedemptionJournal::shared().entriesBetween(QDate::currentDate().addDays(-1),
                                                                                       QDate::currentDate().addDays(1));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().outcome, JournalEntry::Outcome::Unknown);
        QVERIFY(harness::pressAlertButton(0));
        QVERIFY(harness::waitFor([&] { return !screen; }));
        // The held reply was carried out all the same: the platform charged once.
        QVERIFY(harness::waitFor([&] { return balanceCents(number) == before - 3050; }));

        ServerConfig::setRequestTimeoutMs(5000);
        screen = openAccount(number);
        QVERIFY(screen);
        tap(buttonWithTag(screen->view(), 101));
        confirmBox(QStringLiteral("洗车(小车)"));
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        // Only the start and end are fixed; what lies between the brackets is not checked here.
        QVERIFY(harness::alertMessage().startsWith(QStringLiteral("该码有一笔结果未知的核销(")));
        QVERIFY(harness::alertMessage().endsWith(QStringLiteral("),确定再次核销?")));
        QCOMPARE(harness::alertButtons(), QStringList({"取消", "确定"}));
        harness::screenshot(window, harness::screenshotPath(QStringLiteral("unknown-outcome-asks.png")));
        // Return is sent to the focused widget, or to the window if none has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Return);
        QCOMPARE(harness::alertCount(), 0);
        harness::spin(300);
        // Still one request in all, the first consume's: the declined second one sent nothing.
        QCOMPARE(requestsTo(kGjUseOrder), 1);
        QCOMPARE(RedemptionJournal::shared()
                     .entriesBetween(QDate::currentDate().addDays(-1), QDate::currentDate().addDays(1))
                     .size(),
                 1);
        QCOMPARE(balanceCents(number), before - 3050);
        QVERIFY(!tooles::currentHUD());
        // Nothing under way any more: the same service may be chosen again.
        tap(buttonWithTag(screen->view(), 101));
        QVERIFY(harness::waitFor([] { return openBox() != nullptr; }));
    }

    // A journal that cannot take the entry: the consume asks first; 取消 sends nothing, 继续
    // sends it once, unrecorded.
    void unrecordableConsumeAsksFirst()
    {
        // The fixture's own journal is closed, made read-only and reopened. It then opens but does
        // not record.
        const QString path = journal().path();
        journal().close();
        // Where the file cannot be made read-only for this user, the case is skipped rather than
        // failed.
        if (!filefaults::makeUnwritable(path, true))
            QSKIP("this file system cannot make a file read-only for this user");
        // The file is made writable again whatever the outcome, so later cases can record.
        auto writable = qScopeGuard([path] { filefaults::makeUnwritable(path, false); });
        QVERIFY(journal().open(path));
        QVERIFY(!journal().isRecording());
        // A remembered answer from an earlier case would skip the question, so it is cleared
        // before and after.
        JournalGuard::forgetAnswer();
        auto forget = qScopeGuard([] { JournalGuard::forgetAnswer(); });
        const QString number = codes[QStringLiteral("account1011")].toString();
        const qint64 before = balanceCents(number);
        QPointer<SelectServiceViewController> screen = openAccount(number);
        QVERIFY(screen);

        // The first pass declines and the second sends. The question must come up both times,
        // since declining stores no answer.
        for (const bool send : {false, true}) {
            tap(buttonWithTag(screen->view(), 101));
            confirmBox(QStringLiteral("洗车(小车)"));
            QVERIFY(waitAlert(JournalGuard::kQuestionTag));
            QVERIFY(harness::alertMessage().startsWith(QStringLiteral("核销记录无法写入(")));
            // Button 0 declines and 1 sends the consume without a record.
            QVERIFY(harness::pressAlertButton(send ? 1 : 0));
            if (!send) {
                harness::spin(300);
                QCOMPARE(requestsTo(kGjUseOrder), 0);
                QCOMPARE(balanceCents(number), before);
                // A declined consume must leave the gate free, or the next tap would be refused as
                // still busy.
                QVERIFY(!RedemptionGate::isBusy());
            }
        }
        // The sent consume took the 3050 once, with a single request to the points endpoint.
        QVERIFY(harness::waitFor([&] { return balanceCents(number) == before - 3050; }));
        QCOMPARE(requestsTo(kGjUseOrder), 1);
        // Nothing was written to the unwritable journal.
        QVERIFY(allEntries().isEmpty());
    }

    // ---- in a real X window ----------------------------------------------------------------

    // Keys and clicks from the window system itself (run under xcb with xdotool, e.g. in Xvfb):
    // two Enters 30 ms apart and a double-click 80 ms apart on a question consume once.
    void realWindowDoubleInputs_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("input");
        QTest::newRow("points, two Enters") << "points"
                                            << "enter";
        QTest::newRow("points, double-click") << "points"
                                              << "dclick";
        QTest::newRow("code entry, two Enters") << "code"
                                                << "enter";
        QTest::newRow("code entry, double-click") << "code"
                                                  << "dclick";
    }

    void realWindowDoubleInputs()
    {
        // Needs the xcb platform and the xdotool program on the path; otherwise the case is
        // skipped.
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs an X display (QT_QPA_PLATFORM=xcb) and xdotool");
        QFETCH(QString, screen);
        QFETCH(QString, input);
        // A person's pace: the box takes its real 0.35 s to come in, so the keys after it are
        // not taken for a second press of the key that opened it.
        const harness::RealTime realTime;
        // A journal that records, so the only question is the consume's own.
        QTemporaryDir journalDir;
        QVERIFY(RedemptionJournal::shared().open(journalDir.filePath(QStringLiteral("journal.sqlite"))));
        auto closeJournal = qScopeGuard([] { RedemptionJournal::shared().close(); });
        // xdotool addresses the window by its native id.
        const QString windowId = QString::number(window->winId());
        // Waits until the window system has focused the window, then until Qt sees it active,
        // before sending keys.
        QVERIFY(harness::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId}));
        QVERIFY(harness::waitFor([&] { return window->isActiveWindow(); }));
        // The consume's reply is held 700 ms, so the repeated inputs arrive while it is still
        // under way.
        sim->injectFault(screen == QLatin1String("points") ? kGjUseOrder : kClientUseOrder, 0, QString(), {}, 700, -1);

        const QString account = codes[QStringLiteral("account1011")].toString();
        const qint64 before = balanceCents(account);
        if (screen == QLatin1String("points")) {
            SelectServiceViewController* s = openAccount(account);
            QVERIFY(s);
            // Keyboard focus on the service button, so the Return sent next asks the question.
            buttonWithTag(s->view(), 101)->setFocus(Qt::TabFocusReason);
            // Enter on the service asks.
            QVERIFY(harness::xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
            QVERIFY(harness::waitFor([] { return openBox() && !openBox()->isMoving(); }));
        } else {
            QLineEdit* field = root->CodeVC->TextF_1;
            field->setFocus(Qt::OtherFocusReason);
            // Typed as a person types, then Tab to 确定 and Enter.
            QVERIFY(harness::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("90"),
                                      codes[QStringLiteral("platformOrder")].toString()}));
            // Typed text arrives through the window system asynchronously, so the field is polled.
            QTRY_COMPARE(field->text(), codes[QStringLiteral("platformOrder")].toString());
            QVERIFY(harness::xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
            QTRY_COMPARE(QApplication::focusWidget(), root->CodeVC->confirmButton);
            // Two Returns 30 ms apart on the confirm button must open one alert and send one
            // order-detail query.
            QVERIFY(harness::xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"),
                                      QStringLiteral("Return"), QStringLiteral("Return")}));
            QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
            QCOMPARE(harness::alertMessage(), QStringLiteral("确认使用订单?"));
            QCOMPARE(harness::alertCount(), 1);
            QCOMPARE(requestsTo(QStringLiteral("/KorvaneAutoPlatform/client!orderDetailQuery")), 1);
        }
        if (input == QLatin1String("enter")) {
            QVERIFY(harness::xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"),
                                      QStringLiteral("Return"), QStringLiteral("Return")}));
        } else {
            // The box's confirming button is its right one; an alert's is found by its confirm
            // index.
            QWidget* button = openBox() ? static_cast<QWidget*>(openBox()->rightBtn())
                                        : harness::topAlert()->buttonAtIndex(harness::topAlert()->confirmButtonIndex());
            // Mapped to window coordinates, since xdotool moves the pointer relative to the
            // window.
            const QPoint at = button->mapTo(window, button->rect().center());
            QVERIFY(harness::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), windowId,
                                      QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                      QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                                      QStringLiteral("80"), QStringLiteral("1")}));
        }
        // The loading HUD is expected once the consume starts. An alert already up is accepted
        // too.
        QVERIFY(harness::waitFor([] { return tooles::currentHUD() != nullptr; }, 3000) || harness::topAlert());
        harness::screenshot(window, harness::screenshotPath(QStringLiteral("x-%1-%2-notice.png").arg(screen, input)));
        // The notice holds the keys meanwhile: Enter and Space go nowhere.
        QVERIFY(harness::xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"),
                                  QStringLiteral("Return"), QStringLiteral("space")}));
        // Waits up to 8 seconds for the held reply, the HUD to clear and the outcome alert to
        // show.
        QVERIFY(harness::waitFor([] { return harness::topAlert() && !tooles::currentHUD(); }, 8000));
        harness::spin(500);
        // One alert and no box: neither the second press nor the keys sent meanwhile opened
        // another question.
        QCOMPARE(harness::alertCount(), 1);
        QVERIFY(!openBox());
        if (screen == QLatin1String("points")) {
            QCOMPARE(requestsTo(kGjUseOrder), 1);
            QCOMPARE(balanceCents(account), before - 3050);
            // The two screens word success differently; the points one uses full-width
            // punctuation.
            QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功，是否查看订单？"));
        } else {
            QCOMPARE(requestsTo(kClientUseOrder), 1);
            QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功,是否查看订单?"));
        }
        harness::screenshot(window, harness::screenshotPath(QStringLiteral("x-%1-%2-outcome.png").arg(screen, input)));
    }

    void balanceLineBeforeAndAfter()
    {
        // The balance reply is delayed 800 ms, so the line can be read before it arrives.
        sim->injectFault(kGjAccount, 0, QString(), {}, 800);
        KVWASelectServiceAViewController* screen = openCustomer();
        // Before the reply the line shows a zero balance with two decimals.
        QCOMPARE(plainText(screen->topLabel), QStringLiteral("您的账户目前余额为:0.00点"));
        QVERIFY(harness::waitFor([&] { return !screen->balance.isEmpty(); }));
        QCOMPARE(plainText(screen->topLabel),
                 QStringLiteral("您的账户目前余额为:") + screen->balance + QStringLiteral("点"));
        // The seeded customer's balance is 260. `consumeThenTheOrder` relies on the same figure.
        QCOMPARE(screen->balance, QStringLiteral("260"));
        QCOMPARE(lastForm(kGjAccount)[QStringLiteral("userName")].toString(), screen->userName);
    }

    void loadingNoticeWaitsForBoth_data()
    {
        QTest::addColumn<QString>("slowPath");
        QTest::addColumn<QString>("failingPath");
        QTest::addColumn<QString>("notice");   // what the failing one leaves on screen
        // Only the refusal row leaves a text notice; the 500 replies leave nothing to read.
        QTest::newRow("balance slow, list fails") << kGjAccount << kSourceActivity << "";
        QTest::newRow("list slow, balance fails") << kSourceActivity << kGjAccount << "";
        QTest::newRow("list slow, balance refused") << kSourceActivity << QString() << "账户不存在";
    }

    void loadingNoticeWaitsForBoth()
    {
        QFETCH(QString, slowPath);
        QFETCH(QString, failingPath);
        QFETCH(QString, notice);
        // The refusal's text notice keeps its real 1.5 s: it must still be up after the 300 ms
        // this case looks at the loading notice for.
        const harness::RealTime realTime;
        sim->injectFault(slowPath, 0, QString(), {}, 1200);
        if (!failingPath.isEmpty())
            sim->injectFault(failingPath, 500, QStringLiteral("text/plain"), "{}");
        else
            sim->injectFault(kGjAccount, 200, QStringLiteral("text/plain"),
                             R"({"resultCode":"ERROR_ACCOUNT","resultDesc":"账户不存在"})");
        KVWASelectServiceAViewController* screen = openCustomer();
        // The first answer is in, the other is not: the notice stays.
        QVERIFY(harness::waitFor([&] {
            // Both requests are out before the loading notice is checked.
            return requestsTo(slowPath) == 1 && requestsTo(failingPath.isEmpty() ? kGjAccount : failingPath) == 1;
        }));
        harness::spin(300);
        // 300 ms later, with one answer in and the other held for 1200 ms, the loading HUD must
        // still be up.
        QVERIFY(KVWAReminderClass::currentHUD());
        if (!notice.isEmpty())
            QVERIFY(harness::waitFor([&] { return textNotices().contains(notice); }));
        // Up to 4 seconds for the slow answer to land and the HUD to go.
        QVERIFY(harness::waitFor([] { return !KVWAReminderClass::currentHUD(); }, 4000));
        QVERIFY(screen);
    }

    void emptyListSaysSo()
    {
        // A success reply with an empty list.
        sim->injectFault(kSourceActivity, 200, QStringLiteral("text/plain"), R"({"resultCode":"SUCCESS","list":[]})");
        KVWASelectServiceAViewController* screen = openCustomer();
        QVERIFY(harness::waitFor([] { return textNotices().contains(QStringLiteral("暂无资源")); }));
        QVERIFY(harness::waitFor([&] { return loaded(); }));
        QVERIFY(screen->dataSource.isEmpty());
        // An empty list builds no sections at all, not one empty section.
        QCOMPARE(screen->collectionView->numberOfSections(), 0);
    }

    void consumeThenTheOrder()
    {
        KVWASelectServiceAViewController* screen = openCustomer();
        QVERIFY(harness::waitFor([&] { return loaded() && !screen->dataSource.isEmpty(); }));
        const QJsonObject record = screen->dataSource[0][0];
        tapTile(screen, {0, 0});
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        // Index 0 of ("确定", "取消") confirms.
        QVERIFY(harness::pressAlertButton(0));   // 确定
        QVERIFY(waitAlert(KVWASelectServiceAViewController::ConsumedAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("消费成功！"));
        QCOMPARE(harness::alertButtons(), QStringList({"确定"}));
        const QJsonObject form = lastForm(kNcUseOrder);
        QCOMPARE(form[QStringLiteral("activityId")].toString(), record[QStringLiteral("activityId")].toString());
        QCOMPARE(form[QStringLiteral("userName")].toString(), screen->userName);
        QCOMPARE(form[QStringLiteral("shopId")].toString(), demoShop[QStringLiteral("userId")].toString());
        // The consume reply yields both an order id and a main id, which the details receive as
        // `orderID` and `id_`.
        QVERIFY(!screen->orderId.isEmpty() && !screen->mainId.isEmpty());
        QVERIFY(harness::pressAlertButton(0));
        settle();
        auto* details = qobject_cast<OrderDetailsViewController*>(stack()->topViewController());
        QVERIFY(details);
        QCOMPARE(details->orderID, screen->orderId);
        QCOMPARE(details->id_, screen->mainId);
        // Back again: the grid is as it was and another tile can be taken; the balance is asked
        // again (the consume spent some), once.
        const int balanceAsked = requestsTo(kGjAccount);
        QCOMPARE(screen->balance, QStringLiteral("260"));
        // The platform takes the points off (the simulator's entitlements keep the balance, so the
        // test does it for the platform).
        sim::Store& store = sim->server().store();
        // The simulator keeps the balance on a consume, so the case lowers it itself: 260 less
        // 38.00 points gives 222.
        store.transaction([&] {
            store.prepare("UPDATE customers SET balance_cents = balance_cents - 3800 WHERE user_name = ?")
                .bind(1, screen->userName.toStdString())
                .run();
            return 0;
        });
        stack()->popViewController(false);
        settle();
        QCOMPARE(stack()->topViewController(), screen);
        QVERIFY(!screen->dataSource.isEmpty());
        QVERIFY(harness::waitFor(
            [&] { return requestsTo(kGjAccount) == balanceAsked + 1 && screen->balance == QStringLiteral("222"); }));
        QCOMPARE(plainText(screen->topLabel),
                 QStringLiteral("您的账户目前余额为:") + screen->balance + QStringLiteral("点"));
        harness::spin(200);
        // After another 200 ms the count is still one more: the balance was not asked twice.
        QCOMPARE(requestsTo(kGjAccount), balanceAsked + 1);
    }

    void refusedConsumeKeepsTheScreen()
    {
        // A 200 reply with an error result code and a description, standing for a service that is
        // used up.
        sim->injectFault(kNcUseOrder, 200, QStringLiteral("text/plain"),
                         R"({"resultCode":"ERROR_NONE_LEFT","resultDesc":"该服务已用完"})");
        KVWASelectServiceAViewController* screen = openCustomer();
        QVERIFY(harness::waitFor([&] { return loaded() && !screen->dataSource.isEmpty(); }));
        tapTile(screen, {0, 0});
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        QVERIFY(harness::pressAlertButton(0));
        // The refusal is shown as a text notice with the platform's description. No alert opens
        // and the screen stays.
        QVERIFY(harness::waitFor([] { return textNotices().contains(QStringLiteral("该服务已用完")); }));
        QCOMPARE(harness::alertCount(), 0);
        QCOMPARE(stack()->topViewController(), screen);
    }

    void entitlementConsumeAnsweredAfterLeavingIsStillTold()
    {
        KVWASelectServiceAViewController* screen = openCustomer();
        QVERIFY(harness::waitFor([&] { return loaded() && !screen->dataSource.isEmpty(); }));
        // Injected after the grid has loaded, so only the consume's reply is held back.
        sim->injectFault(kNcUseOrder, 0, QString(), {}, 700);
        tapTile(screen, {0, 0});
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        QVERIFY(harness::pressAlertButton(0));
        // Tracks the screen so its destruction after the pop can be awaited.
        QPointer<KVWASelectServiceAViewController> gone(screen);
        stack()->popViewController(false);
        QVERIFY(harness::waitFor([&] { return gone.isNull(); }));
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }, 3000));
        QCOMPARE(harness::alertMessage(), QStringLiteral("消费成功！"));
    }

    void samePictureFetchedOnceForEightTiles()
    {
        // A query of its own, so no picture cached by an earlier case can stand in for the fetch.
        const QString image = sim->root() + QStringLiteral("/sim/images/wax_small.png?case=")
            + QString::number(QDateTime::currentMSecsSinceEpoch());
        QJsonArray list;
        for (int i = 0; i < 8; ++i)
            list.append(serviceRecord(QString::number(81 + i), "0", 0, image));
        sim->injectFault(kSourceActivity, 200, QStringLiteral("text/plain"),
                         QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"}, {"list", list}}).toJson());
        // The in-memory picture cache is cleared too, so a copy from an earlier case cannot be
        // used.
        uikit::RemoteImageLoader::shared().clearMemoryCache();
        KVWASelectServiceAViewController* screen = openCustomer();
        QVERIFY(harness::waitFor([&] { return loaded() && screen->dataSource.value(0).size() == 8; }));
        for (int r = 0; r < 8; ++r)
            QVERIFY(tile(screen, {0, r}));
        // Requests are counted by path without the query: eight tiles, one fetch.
        QTRY_COMPARE(requestsTo(QStringLiteral("/sim/images/wax_small.png")), 1);
        // The last tile shows the fetched picture once its image is no longer the bundled
        // "Consume_XC" one.
        QTRY_VERIFY(tile(screen, {0, 7})->bgImageView->image().cacheKey()
                    != uikit::imageNamed(QStringLiteral("Consume_XC")).cacheKey());
        // After a further 300 ms the count must still be one, so no late duplicate fetch followed.
        harness::spin(300);
        QCOMPARE(requestsTo(QStringLiteral("/sim/images/wax_small.png")), 1);
    }

    void screenshots()
    {
        // Each screen is shown, then its question is opened and declined before the next one is
        // pushed.
        SelectServiceViewController* account = openAccount(codes[QStringLiteral("account1011")].toString());
        harness::screenshot(window, screenshotPath(QStringLiteral("redemption-points.png")));
        tap(buttonWithTag(account->view(), 102));
        harness::spin(600);
        harness::screenshot(window, screenshotPath(QStringLiteral("redemption-points-confirm.png")));
        // Declined so no consume is sent, then popped so the next screen starts from the root.
        openBox()->leftBtnClicked();
        stack()->popViewController(false);
        settle();

        auto* partner = new QiaoliServicesViewController;
        // A literal order number; the partner screen is only shown and asked, never consumed.
        partner->orderId = QStringLiteral("660000000000201");
        push(partner);
        harness::screenshot(window, screenshotPath(QStringLiteral("redemption-partner.png")));
        tap(partner->bigCarButton);
        harness::spin(600);
        harness::screenshot(window, screenshotPath(QStringLiteral("redemption-partner-confirm.png")));
        openBox()->leftBtnClicked();
        stack()->popViewController(false);
        settle();

        KVWASelectServiceAViewController* listed = openCustomer();
        QVERIFY(harness::waitFor([&] { return loaded() && !listed->dataSource.isEmpty(); }));
        // A longer pause so the tile pictures can arrive before the shot.
        harness::spin(800);   // the pictures
        harness::screenshot(window, screenshotPath(QStringLiteral("redemption-listed.png")));
        tapTile(listed, {0, 0});
        harness::spin(300);
        harness::screenshot(window, screenshotPath(QStringLiteral("redemption-listed-confirm.png")));
    }
};

QTEST_MAIN(TestRedemption)
#include "test_redemption.moc"
