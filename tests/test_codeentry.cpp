// The code-entry tab typed at like a counter keyboard, against the simulator: which kind each
// typed text is, what the order check and the consume send, and what the employee is told.
#include "ClientFixture.h"
#include "CodeViewController.h"
#include "DirectConsumePost.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "QiaoliServicesViewController.h"
#include "SelectServiceViewController.h"
#include "WireCheck.h"

#include <QJsonDocument>
#include <QLineEdit>

using namespace shelltest;

namespace {
// Simulator paths that the tests count and inspect. Detail is the order check, source is queried
// before the confirm prompt, and useOrder and scanQRCode carry the consume.
const QString kDetail = QStringLiteral("/KorvaneAutoPlatform/client!orderDetailQuery");
const QString kSource = QStringLiteral("/KorvaneAutoPlatform/client!source");
const QString kUseOrder = QStringLiteral("/KorvaneAutoPlatform/client!useOrder");
const QString kScanQRCode = QStringLiteral("/KorvaneAutoPlatform/client!scanQRCode");
}   // namespace

// Each test starts a fresh client on the code-entry tab against the simulator. ClientFixture
// supplies root, sim, the request counters and the alert helpers.
class TestCodeEntry
    : public QObject
    , protected ClientFixture {
    Q_OBJECT

private:
    // qobject_cast gives null if the code tab holds another kind of controller.
    CodeViewController* entry() const { return qobject_cast<CodeViewController*>(root->CodeVC.data()); }
    uikit::NavigationController* stack() const { return entry()->navigationController(); }

    // Types the text into the field and presses the confirm button, as at the counter.
    void submit(const QString& text)
    {
        typeInto(entry()->TextF_1, text);
        tap(entry()->confirmButton);
    }

private slots:
    // One window serves all tests. Only the client is restarted per test.
    void initTestCase() { setUpWindow(); }
    void init()
    {
        // Tab 3 is the code-entry tab; counterKeyboard returns to it by index 3.
        startClient(3);
        // Counts start at zero once the client is up, whatever it sent while starting.
        sim->clearRequests();
    }
    void cleanup()
    {
        // consumeFailures lowers the timeout through a static setter, and the value persists
        // across tests, so it is restored after each one.
        DirectConsumePost::setTimeoutMs(DirectConsumePost::kDefaultTimeoutMs);
        stopClient();
    }
    void cleanupTestCase() { tearDownWindow(); }

    // For example, "1011000000000001" is 16 characters starting with 1011 and goes to service
    // selection with Source "1011". "101100000000000" has 15 characters, so it falls to the order
    // check.
    void kindsOfTypedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>(
            "outcome");   // "1011"/"1012": service selection; "confirm": tag 25; "check": order check
        QTest::newRow("account 1011, 16") << "1011000000000001"
                                          << "1011";
        QTest::newRow("account 1012, 16") << "1012000000000002"
                                          << "1012";
        QTest::newRow("1011, 15") << "101100000000000"
                                  << "check";
        QTest::newRow("1011, 17") << "10110000000000011"
                                  << "check";
        // Starting with "1009ZX" asks for direct confirmation at 12, 16 and 18 characters alike.
        QTest::newRow("direct order prefix alone") << "1009ZX000000"
                                                   << "confirm";
        QTest::newRow("direct order") << "1009ZX000000880107"
                                      << "confirm";
        QTest::newRow("16 starting with the direct prefix") << "1009ZX0000008801"
                                                            << "confirm";
        QTest::newRow("16, other prefix") << "8800000000001011"
                                          << "check";
        QTest::newRow("platform order") << "880000000000101"
                                        << "check";
        // Long coupon-like text is still treated as an order and checked.
        QTest::newRow("coupon text: an order here") << "770000000000000000000401RMTPXWE"
                                                    << "check";
    }

    void kindsOfTypedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, outcome);
        submit(text);
        // Account numbers skip the order check and open the selection screen. settle() lets the
        // push finish before the top controller is read.
        if (outcome == QLatin1String("1011") || outcome == QLatin1String("1012")) {
            settle();
            auto* screen = qobject_cast<SelectServiceViewController*>(stack()->topViewController());
            QVERIFY(screen);
            QCOMPARE(screen->accountID, text);
            QCOMPARE(screen->orderId, text);
            QCOMPARE(screen->Source, outcome);
            QCOMPARE(entry()->orderId, text);
            QCOMPARE(requestsTo(kDetail), 0);
        } else if (outcome == QLatin1String("confirm")) {
            // Direct orders prompt first and make no order check.
            QVERIFY(waitAlert(CodeViewController::ConfirmDirectOrderAlertTag));
            QCOMPARE(harness::alertMessage(), QStringLiteral("确认使用订单?"));
            QCOMPARE(harness::alertButtons(), QStringList({"取消", "确认"}));
            QCOMPARE(requestsTo(kDetail), 0);
        } else {
            // Waits for both the single detail request and the alert that follows its answer.
            QVERIFY(harness::waitFor([&] { return requestsTo(kDetail) == 1 && harness::topAlert(); }));
            QCOMPARE(lastForm(kDetail)[QStringLiteral("orderId")].toString(), text);
            QCOMPARE(lastForm(kDetail)[QStringLiteral("service")].toString(), QStringLiteral("orderDetailQuery"));
        }
        // In every branch the controller keeps the typed text as its orderId.
        QCOMPARE(entry()->orderId, text);
    }

    void emptyFieldAsksForANumber()
    {
        submit(QString());
        QVERIFY(harness::topAlert());
        QCOMPARE(harness::alertMessage(), QStringLiteral("请输入卡号"));
        QCOMPARE(harness::alertButtons(), QStringList({"确定"}));
        // Gives any stray request time to arrive before asserting that none was sent.
        harness::spin(100);
        QCOMPARE(sim->requests().size(), 0);
    }

    void consumeVariants_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("service");
        // Numbers starting with 1001 are consumed through scanQRCode. A platform order goes
        // through useOrder.
        QTest::newRow("1001 series: scanQRCode") << "100100000000301" << kScanQRCode << "scanQRCode";
        QTest::newRow("platform order: useOrder") << "880000000000101" << kUseOrder << "useOrder";
    }

    // Sequence: the order check, a source query with the same orderId, the confirm prompt, then
    // the consume after button 1, and finally the success prompt.
    void consumeVariants()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(QString, service);
        submit(text);
        QVERIFY(waitAlert(CodeViewController::ConfirmOrderAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("确认使用订单?"));
        QCOMPARE(lastForm(kSource)[QStringLiteral("orderId")].toString(), text);
        // Button 1 is the second, confirming button.
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(waitAlert(CodeViewController::ConsumedAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功,是否查看订单?"));
        QCOMPARE(harness::alertButtons(), QStringList({"否", "是"}));
        const QJsonObject form = lastForm(path);
        QCOMPARE(form[QStringLiteral("service")].toString(), service);
        QCOMPARE(form[QStringLiteral("orderId")].toString(), text);
        QCOMPARE(form[QStringLiteral("shopId")].toString(), demoShop[QStringLiteral("userId")].toString());
        // Signed over "useOrder" whatever the service word.
        QCOMPARE(form[QStringLiteral("digest")].toString(),
                 wire::digest(QStringLiteral("useOrder"), form[QStringLiteral("timestamp")].toString()));
        // Exactly service, orderId, shopId, timestamp and digest; any other field fails.
        QCOMPARE(form.size(), 5);
        // OrderID, distinct from orderId, is filled once the consume succeeds.
        QVERIFY(!entry()->OrderID.isEmpty());

        // "否" leaves everything as it is, the number still in the field.
        QVERIFY(harness::pressAlertButton(0));
        settle();
        QCOMPARE(stack()->topViewController(), entry());
        QCOMPARE(entry()->TextF_1->text(), text);
    }

    // A direct order goes from confirmation straight to the consume. Answering yes at the end
    // opens that order's details.
    void consumedThenTheOrder()
    {
        submit(QStringLiteral("1009ZX000000880107"));
        QVERIFY(waitAlert(CodeViewController::ConfirmDirectOrderAlertTag));
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(waitAlert(CodeViewController::ConsumedAlertTag));
        QCOMPARE(lastForm(kUseOrder)[QStringLiteral("orderId")].toString(), QStringLiteral("1009ZX000000880107"));
        // Read before pressing, then compared with the id handed to the details screen.
        const QString id = entry()->OrderID;
        QVERIFY(harness::pressAlertButton(1));   // 是
        settle();
        auto* details = qobject_cast<OrderDetailsViewController*>(stack()->topViewController());
        QVERIFY(details);
        QCOMPARE(details->orderID, QStringLiteral("1009ZX000000880107"));
        QCOMPARE(details->id_, id);
    }

    // Rows with -1 use the status the simulator holds for that order. 9 and 0 are injected and
    // both fall to the same generic message.
    void statusMessages_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("injectedStatus");   // -1: the simulator's own
        QTest::addColumn<QString>("message");
        QTest::newRow("4 refused") << "880000000000103" << -1 << "该预约已被拒绝";
        QTest::newRow("5 consumed") << "880000000000102" << -1 << "该订单已消费";
        QTest::newRow("6 expired") << "880000000000104" << -1 << "该订单已失效";
        QTest::newRow("7 cancelled") << "880000000000105" << -1 << "该订单已取消";
        QTest::newRow("9") << "880000000000101" << 9 << "请输入正确的订单号";
        QTest::newRow("0") << "880000000000101" << 0 << "请输入正确的订单号";
    }

    void statusMessages()
    {
        QFETCH(QString, order);
        QFETCH(int, injectedStatus);
        QFETCH(QString, message);
        // Replaces the detail reply with a SUCCESS result carrying only the given status.
        if (injectedStatus >= 0)
            sim->injectFault(
                kDetail, 200, QStringLiteral("text/plain"),
                QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"}, {"status", injectedStatus}}).toJson());
        submit(order);
        QVERIFY(waitAlert(CodeViewController::StatusAlertTag));
        QCOMPARE(harness::alertMessage(), message);
        QCOMPARE(harness::alertButtons(), QStringList({"确定"}));
        // A status that stops the flow prevents the source query.
        QCOMPARE(requestsTo(kSource), 0);
        // Any busy indicator must be gone or on its way out when the message is shown.
        QVERIFY(!tooles::currentHUD() || tooles::currentHUD()->isHiding());
    }

    // Each row is an order that must open the partner screen directly, without any alert.
    void partnerOrdersOpenThePartnerScreen_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("QLBKAPP") << "660000000000201";
        QTest::newRow("PRVMZ") << "660000000000202";
        QTest::newRow("WKDLAPP") << "660000000000203";
        QTest::newRow("TNHG prefix") << "TNHG00000000204";
    }

    void partnerOrdersOpenThePartnerScreen()
    {
        QFETCH(QString, order);
        submit(order);
        // Navigation is asynchronous, so this waits until the partner screen is on top.
        QVERIFY(harness::waitFor(
            [&] { return qobject_cast<QiaoliServicesViewController*>(stack()->topViewController()); }));
        auto* partner = qobject_cast<QiaoliServicesViewController*>(stack()->topViewController());
        QCOMPARE(partner->orderId, order);
        QCOMPARE(harness::alertCount(), 0);
    }

    // The path column says where the refusal is injected; an empty path injects nothing.
    // emptiesField says whether dismissing the alert clears the typed number.
    void refusalsAreTold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");   // where the refusal comes from; empty: none injected
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("emptiesField");
        const int refused = CodeViewController::RefusedAlertTag;
        QTest::newRow("unknown order") << "880000000000101" << kDetail << refused << "订单不存在" << true;
        QTest::newRow("source refused") << "880000000000101" << kSource << refused << "订单不存在" << true;
        // A status that may not be consumed is no refusal: the number stays to be corrected.
        QTest::newRow("status message") << "880000000000102" << QString() << int(CodeViewController::StatusAlertTag)
                                        << "该订单已消费" << false;
    }

    void refusalsAreTold()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(int, tag);
        QFETCH(QString, message);
        QFETCH(bool, emptiesField);
        // The alert shows the reply's resultDesc, which is why the message column matches it.
        if (!path.isEmpty())
            sim->injectFault(path, 200, QStringLiteral("text/plain"),
                             R"({"resultCode":"ERROR_ORDER","resultDesc":"订单不存在"})");
        submit(text);
        QVERIFY(waitAlert(tag));
        QCOMPARE(harness::alertMessage(), message);
        // Dismisses the alert first, because the field is only judged afterwards.
        QVERIFY(harness::pressAlertButton(0));
        QCOMPARE(entry()->TextF_1->text().isEmpty(), emptiesField);
    }

    // Status -1 points the client at an unused port. A delay of 1500 ms against the 500 ms timeout
    // forces a time-out.
    void consumeFailures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("message");
        // An error status or no reply in time: the platform may have carried it out.
        const QString unknown = QStringLiteral("核销结果未知,请在核销记录中核对");
        QTest::newRow("checked order, HTTP 500") << "880000000000101" << 500 << 0 << unknown;
        QTest::newRow("checked order, time-out") << "880000000000101" << 0 << 1500 << unknown;
        QTest::newRow("direct order, HTTP 500") << "1009ZX000000880107" << 500 << 0 << unknown;
        // Nothing listens: surely not taken, told as before.
        QTest::newRow("direct order, connection refused") << "1009ZX000000880107" << -1 << 0 << "网络异常,请检查网络";
    }

    void consumeFailures()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(QString, message);
        // 500 ms is shorter than the 1500 ms delay, so the time-out row passes the limit by 1000
        // ms.
        DirectConsumePost::setTimeoutMs(500);
        if (status < 0)
            ServerConfig::setServerRoot(QStringLiteral("http://127.0.0.1:1"));
        else
            sim->injectFault(kUseOrder, status, QStringLiteral("text/plain"), "{}", delayMs);
        submit(text);
        // The first alert is the confirm prompt, whichever kind of order it is.
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(harness::waitFor([&] { return harness::alertMessage() == message; }));
        // The busy indicator must be removed after the failure message.
        QVERIFY(harness::waitFor([] { return !tooles::currentHUD(); }));
    }

    void counterKeyboard()
    {
        // The field has the keys whenever the screen appears.
        QVERIFY(harness::waitFor([&] { return entry()->TextF_1->hasFocus(); }));
        // The text goes to whatever widget has focus, which the wait above proved is the field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("880000000000101"));
        QCOMPARE(entry()->TextF_1->text(), QStringLiteral("880000000000101"));
        // Return submits, as 确认 does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(harness::waitFor([&] { return requestsTo(kDetail) == 1; }));
        QVERIFY(waitAlert(CodeViewController::ConfirmOrderAlertTag));
        // Button 0 cancels, so nothing is consumed.
        QVERIFY(harness::pressAlertButton(0));
        // After the message the field has the keys again: the next code is typed without a click.
        QTRY_COMPARE(QApplication::focusWidget(), entry()->TextF_1);
        // Cancelling leaves the number in place, so it is cleared by hand.
        entry()->TextF_1->clear();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
        // Enter on the numeric keypad submits just as Return does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        const QString error = harness::alertMessage();
        // "12345" matches no kind. Only a non-empty answer is required, not its wording.
        QVERIFY2(!error.isEmpty(), "a number of no known kind is answered");
        QVERIFY(harness::pressAlertButton(0));
        QTRY_COMPARE(QApplication::focusWidget(), entry()->TextF_1);
        entry()->TextF_1->clear();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("880000000000101"));
        QCOMPARE(entry()->TextF_1->text(), QStringLiteral("880000000000101"));
        // Tab from the field reaches the button; Space presses it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entry()->confirmButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Two detail requests in total, because the counter was not reset after the first submit.
        QVERIFY(harness::waitFor([&] { return requestsTo(kDetail) == 2; }));
        QVERIFY(waitAlert(CodeViewController::ConfirmOrderAlertTag));
        harness::dismissAllAlerts();
        // Coming back to the tab: emptied, and the field has the keys again.
        root->setSelectedIndex(0);
        settle();
        root->setSelectedIndex(3);
        settle();
        QCOMPARE(entry()->TextF_1->text(), QString());
        QVERIFY(harness::waitFor([&] { return entry()->TextF_1->hasFocus(); }));
    }

    void screenshots()
    {
        harness::screenshot(window, screenshotPath(QStringLiteral("codeentry.png")));
        submit(QStringLiteral("1009ZX000000880107"));
        // Gives the confirm alert time to paint before the second screenshot.
        harness::spin(200);
        harness::screenshot(window, screenshotPath(QStringLiteral("codeentry-confirm.png")));
    }
};

QTEST_MAIN(TestCodeEntry)
#include "test_codeentry.moc"
