// The scan tab end to end: customers' codes shown to the reader as camera frames (drawn the way
// korvane-code draws them), typed by a scanner gun or read from an image file, against the
// simulator; what each kind of code leads to and what the employee is told.
#include "ClientFixture.h"
#include "DataCrypto.h"
#include "KVWASelectServiceAViewController.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "QiaoliServicesViewController.h"
#include "QrImage.h"
#include "SelectServiceViewController.h"
#include "SyntheticFrameSource.h"
#include "TwoDimensionalViewController.h"
#include "ZBarReaderView.h"

#include <QFileDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace shelltest;

namespace {
const QString kDetail = QStringLiteral("/KorvaneAutoPlatform/client!orderDetailQuery");
const QString kUseOrder = QStringLiteral("/KorvaneAutoPlatform/client!useOrder");
const QString kGjUseOrder = QStringLiteral("/KorvaneAutoPlatform/gj!useOrder");

QImage codeImage(const QString& payload)
{
    return qrImage(DataCrypto::encipherCode(payload).toUtf8(), 6);
}

QImage blank()
{
    QImage image(320, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}
} // namespace

class TestScan : public QObject, protected ClientFixture
{
    Q_OBJECT

private:
    QPointer<SyntheticFrameSource> camera;
    QTemporaryDir files;

    TwoDimensionalViewController* scan() const { return qobject_cast<TwoDimensionalViewController*>(root->TwoDimensionalVC.data()); }
    uikit::NavigationController* stack() const { return scan()->navigationController(); }

    // Holds the code in front of the camera until it is read, then takes it away.
    void show(const QImage& image)
    {
        QSignalSpy read(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        camera->setImages({image});
        QVERIFY(read.wait(5000) || !read.isEmpty());
        camera->setImages({blank()});
    }
    void showCode(const QString& payload) { show(codeImage(payload)); }

    // What a dispatch led to: the screen pushed on top, or the alert shown.
    template <class Screen>
    Screen* pushed()
    {
        return topScreen<Screen>(stack());
    }

private slots:
    void initTestCase()
    {
        setUpWindow();
        QVERIFY(files.isValid());
    }

    void init()
    {
        startClient(2);
        camera = new SyntheticFrameSource({blank()}, 30);
        scan()->zBarReaderView->setFrameSource(camera);
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }));
        sim->clearRequests();
    }

    void cleanup() { stopClient(); }
    void cleanupTestCase() { tearDownWindow(); }

    void codesLeadWhereTheirKindSays_data()
    {
        QTest::addColumn<QString>("code");       // the demo code's name, or a payload after "="
        QTest::addColumn<QString>("outcome");
        QTest::newRow("account 1011") << "account1011" << "select:1011";
        QTest::newRow("account 1012") << "account1012" << "select:1012";
        QTest::newRow("direct order") << "directOrder" << "alert:25:确认使用订单?";
        QTest::newRow("coupon") << "coupon" << "alert:100:确认使用优惠券";
        QTest::newRow("customer") << "customer" << "customer";
        QTest::newRow("platform order") << "platformOrder" << "alert:20:确认使用订单?";
        QTest::newRow("partner QLBKAPP") << "=660000000000201" << "partner";
        QTest::newRow("partner PRVMZ") << "=660000000000202" << "partner";
        QTest::newRow("partner WKDLAPP") << "=660000000000203" << "partner";
        QTest::newRow("partner TNHG") << "=TNHG00000000204" << "partner";
        QTest::newRow("4 refused") << "refusedOrder" << "alert:200:该预约已被拒绝";
        QTest::newRow("5 consumed") << "consumedOrder" << "alert:200:该订单已消费";
        QTest::newRow("6 expired") << "expiredOrder" << "alert:200:该订单已失效";
        QTest::newRow("7 cancelled") << "cancelledOrder" << "alert:200:该订单已取消";
        QTest::newRow("unknown order") << "=880000000000999" << "alert:15:";
    }

    void codesLeadWhereTheirKindSays()
    {
        QFETCH(QString, code);
        QFETCH(QString, outcome);
        const QString payload = code.startsWith(QLatin1Char('=')) ? code.mid(1) : codes[code].toString();
        showCode(payload);
        QVERIFY(!scan()->zBarReaderView->isRunning());
        if (outcome.startsWith(QLatin1String("select:"))) {
            auto* screen = pushed<SelectServiceViewController>();
            QVERIFY(screen);
            QCOMPARE(screen->accountID, payload);
            QCOMPARE(screen->Source, outcome.mid(7));
        } else if (outcome == QLatin1String("customer")) {
            auto* screen = pushed<KVWASelectServiceAViewController>();
            QVERIFY(screen);
            QCOMPARE(screen->userName, payload.mid(4));
        } else if (outcome == QLatin1String("partner")) {
            auto* screen = pushed<QiaoliServicesViewController>();
            QVERIFY(screen);
            QCOMPARE(screen->orderId, payload);
        } else {
            const QStringList parts = outcome.split(QLatin1Char(':'));
            QVERIFY(waitAlert(parts[1].toInt()));
            if (!parts[2].isEmpty())
                QCOMPARE(harness::alertMessage(), parts[2]);
            else
                QVERIFY(!harness::alertMessage().isEmpty());
        }
    }

    void statusesOutsideTheTableAskForAnotherCode_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("0") << 0;
        QTest::newRow("8") << 8;
    }

    void statusesOutsideTheTableAskForAnotherCode()
    {
        QFETCH(int, status);
        sim->injectFault(kDetail, 200, QStringLiteral("text/plain"),
                         QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"}, {"status", status}}).toJson());
        showCode(codes[QStringLiteral("platformOrder")].toString());
        QVERIFY(waitAlert(TwoDimensionalViewController::MessageAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("请选择正确的二维码"));
    }

    void foreignCodeSoundsAndSaysSo()
    {
        QSignalSpy sound(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        show(qrImage("https://example.invalid/not-ours", 6));
        QCOMPARE(sound.size(), 1);
        QVERIFY(waitAlert(TwoDimensionalViewController::MessageAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("二维码格式不正确"));
        QCOMPARE(harness::alertButtons(), QStringList({"确定"}));
        // Answering resumes: the line at once, the reader half a second later.
        QVERIFY(!scan()->zBarReaderView->isRunning());
        QVERIFY(harness::pressAlertButton(0));
        QVERIFY(scan()->isScanLineRunning());
        harness::spin(250);
        QVERIFY(!scan()->zBarReaderView->isRunning());
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
    }

    void directOrderConsumedThenTheOrder()
    {
        showCode(codes[QStringLiteral("directOrder")].toString());
        QVERIFY(waitAlert(TwoDimensionalViewController::ConfirmDirectOrderAlertTag));
        QCOMPARE(harness::alertButtons(), QStringList({"取消", "确认"}));
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(waitAlert(TwoDimensionalViewController::ConsumedAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功"));
        QCOMPARE(harness::alertButtons(), QStringList({"继续扫描", "查看订单"}));
        QCOMPARE(lastForm(kUseOrder)[QStringLiteral("orderId")].toString(), codes[QStringLiteral("directOrder")].toString());
        QVERIFY(harness::pressAlertButton(1));
        auto* details = pushed<OrderDetailsViewController>();
        QVERIFY(details);
        QCOMPARE(details->orderID, codes[QStringLiteral("directOrder")].toString());
        QCOMPARE(details->id_, scan()->_id);
        QVERIFY(!details->id_.isEmpty());
    }

    void couponConsumedThenTheOrder()
    {
        const QString coupon = codes[QStringLiteral("coupon")].toString();
        showCode(coupon);
        QVERIFY(waitAlert(TwoDimensionalViewController::ConfirmCouponAlertTag));
        QCOMPARE(harness::alertTitle(), QStringLiteral("提示"));
        QCOMPARE(scan()->orderId, coupon.chopped(7));
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(waitAlert(TwoDimensionalViewController::ConsumedAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功"));
        QCOMPARE(harness::alertButtons(), QStringList({"继续扫描", "查看详情"}));
        const QJsonObject form = lastForm(kGjUseOrder);
        QCOMPARE(form[QStringLiteral("orderId")].toString(), coupon.chopped(7));
        QCOMPARE(form[QStringLiteral("userName")].toString(), QString());
        QVERIFY(harness::pressAlertButton(1));
        auto* details = pushed<OrderDetailsViewController>();
        QVERIFY(details);
        QCOMPARE(details->orderID, coupon.chopped(7));
    }

    void couponFailuresLetTheNextCodeBeScanned()
    {
        sim->injectFault(kDetail, 503, QStringLiteral("text/plain"), "{}");
        showCode(codes[QStringLiteral("coupon")].toString());
        QVERIFY(harness::waitFor([] { return harness::alertMessage() == QStringLiteral("\n服务器异常"); }));
        QVERIFY(!scan()->zBarReaderView->isRunning());
        QVERIFY(harness::pressAlertButton(0));
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
    }

    // Every answer that ends a redemption lets the next code be read once it is answered.
    void answersThatLetTheNextCodeBeScanned_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("path");      // where a fault is set; empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("confirmTag");    // a confirmation answered "确认" first; 0: none
        QTest::addColumn<QString>("message");   // the alert then answered with its first button
        QTest::addColumn<QString>("consume");   // the consume path that must not be asked; empty: any

        const QString source = QStringLiteral("/KorvaneAutoPlatform/client!source");
        const QByteArray refused(R"({"resultCode":"ERROR_ORDER","resultDesc":"订单不可用"})");
        const QByteArray consumed = QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"}, {"status", 5}}).toJson();
        const int coupon = TwoDimensionalViewController::ConfirmCouponAlertTag;
        const int direct = TwoDimensionalViewController::ConfirmDirectOrderAlertTag;
        QTest::newRow("coupon of an order that may not be used") << "coupon" << kDetail << 200 << consumed << 0
                                                                << "无效的订单" << kGjUseOrder;
        QTest::newRow("coupon check refused") << "coupon" << kDetail << 200 << refused << 0 << "订单不可用"
                                              << kGjUseOrder;
        QTest::newRow("coupon consume refused") << "coupon" << kGjUseOrder << 200 << refused << coupon << "订单不可用"
                                                << QString();
        QTest::newRow("coupon consume failed") << "coupon" << kGjUseOrder << 500 << QByteArray("{}") << coupon
                                               << "\n服务器异常" << QString();
        QTest::newRow("取消 on a coupon (100)") << "coupon" << QString() << 0 << QByteArray() << 0 << "确认使用优惠券"
                                               << kGjUseOrder;
        QTest::newRow("取消 on a checked order (20)") << "platformOrder" << QString() << 0 << QByteArray() << 0
                                                     << "确认使用订单?" << kUseOrder;
        QTest::newRow("取消 on a direct order (25)") << "directOrder" << QString() << 0 << QByteArray() << 0
                                                    << "确认使用订单?" << kUseOrder;
        QTest::newRow("get-source refused") << "platformOrder" << source << 200 << refused << 0 << "订单不可用"
                                            << kUseOrder;
        QTest::newRow("order check failed") << "platformOrder" << kDetail << 500 << QByteArray("{}") << 0
                                            << "\n服务器异常" << kUseOrder;
        QTest::newRow("direct consume refused") << "directOrder" << kUseOrder << 200 << refused << direct
                                                << "订单不可用" << QString();
    }

    void answersThatLetTheNextCodeBeScanned()
    {
        QFETCH(QString, code);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, confirmTag);
        QFETCH(QString, message);
        QFETCH(QString, consume);
        if (!path.isEmpty())
            sim->injectFault(path, status, QStringLiteral("text/plain"), body);
        showCode(codes[code].toString());
        if (confirmTag) {
            QVERIFY(waitAlert(confirmTag));
            QVERIFY(harness::pressAlertButton(1));
        }
        QVERIFY(harness::waitFor([&] { return harness::topAlert() && harness::alertMessage() == message; }));
        QVERIFY(!scan()->zBarReaderView->isRunning());
        QVERIFY(harness::pressAlertButton(0));
        QCOMPARE(harness::alertCount(), 0);
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
        if (!consume.isEmpty())
            QCOMPARE(requestsTo(consume), 0);
        // And the next code is read.
        showCode(codes[QStringLiteral("directOrder")].toString());
        QVERIFY(waitAlert(TwoDimensionalViewController::ConfirmDirectOrderAlertTag));
    }

    void platformOrderConsumed()
    {
        showCode(codes[QStringLiteral("platformOrder")].toString());
        QVERIFY(waitAlert(TwoDimensionalViewController::ConfirmOrderAlertTag));
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(waitAlert(TwoDimensionalViewController::ConsumedAlertTag));
        const QJsonObject form = lastForm(kUseOrder);
        QCOMPARE(form[QStringLiteral("service")].toString(), QStringLiteral("useOrder"));
        QCOMPARE(form[QStringLiteral("orderId")].toString(), codes[QStringLiteral("platformOrder")].toString());
        // "继续扫描" scans again.
        QVERIFY(harness::pressAlertButton(0));
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
    }

    void scanningLineSweeps()
    {
        scan()->line->move(scan()->line->x(), 65);
        scan()->upOrdown = false;
        QList<int> tops;
        for (int i = 0; i < 31; ++i) {
            scan()->lineAnimation();
            tops << scan()->line->y();
        }
        QList<int> expected;
        for (int y = 80; y <= 290; y += 15)
            expected << y;
        for (int y = 275; y >= 65; y -= 15)
            expected << y;
        expected << 80;
        QCOMPARE(tops, expected);
    }

    void scannerGunBurstIsARead()
    {
        const QString qr = DataCrypto::encipherCode(codes[QStringLiteral("account1011")].toString());
        QSignalSpy sound(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClicks(target, qr);
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(sound.size(), 1);
        auto* screen = pushed<SelectServiceViewController>();
        QVERIFY(screen);
        QCOMPARE(screen->accountID, codes[QStringLiteral("account1011")].toString());
    }

    void humanTypingIsNotARead()
    {
        QSignalSpy sound(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        for (const QChar c : QStringLiteral("880000000000101")) {
            QTest::keyClicks(target, QString(c));
            QTest::qWait(45);
        }
        QTest::keyClick(target, Qt::Key_Return);
        harness::spin(200);
        QCOMPARE(sound.size(), 0);
        QCOMPARE(sim->requests().size(), 0);
        QCOMPARE(stack()->topViewController(), scan());
    }

    void burstOverAnAlertIsDropped()
    {
        show(qrImage("not ours", 6));
        QVERIFY(waitAlert(TwoDimensionalViewController::MessageAlertTag));
        QPointer<uikit::AlertView> alert = harness::topAlert();
        QSignalSpy sound(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        const QString qr = DataCrypto::encipherCode(codes[QStringLiteral("account1011")].toString());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClicks(target, qr);
        QTest::keyClick(target, Qt::Key_Return);
        harness::spin(200);
        QCOMPARE(sound.size(), 0);
        QVERIFY(alert);   // its Enter answered nothing
        QCOMPARE(harness::topAlert(), alert.data());
        QCOMPARE(stack()->topViewController(), scan());
    }

    void ctrlOAsksForAPictureAsSoonAsTheTabShows()
    {
        bool asked = false;
        harness::answerNextFileDialog([&asked](QFileDialog* dialog) {
            asked = true;
            dialog->reject();
        });
        // Back from another tab whose screen had the keys, as at the counter.
        root->setSelectedIndex(3);
        settle();
        root->setSelectedIndex(2);
        settle();
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target && (target == scan()->view() || scan()->view()->isAncestorOf(target)));
        QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(harness::waitFor([&] { return asked; }, 2000));
    }

    void imageFiles_data()
    {
        QTest::addColumn<QString>("payload");   // empty: a picture without a code
        QTest::addColumn<QString>("outcome");
        QTest::newRow("account") << "1012000000000002" << "select";
        QTest::newRow("no code") << "" << "图片中未发现二维码";
    }

    void imageFiles()
    {
        QFETCH(QString, payload);
        QFETCH(QString, outcome);
        const QString path = files.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()));
        QVERIFY((payload.isEmpty() ? blank() : codeImage(payload)).save(path));
        QSignalSpy done(scan(), &TwoDimensionalViewController::imageFileRead);
        scan()->readImageFile(path);
        QVERIFY(done.wait(5000));
        if (outcome == QLatin1String("select")) {
            auto* screen = pushed<SelectServiceViewController>();
            QVERIFY(screen);
            QCOMPARE(screen->accountID, payload);
        } else {
            QVERIFY(waitAlert(TwoDimensionalViewController::MessageAlertTag));
            QCOMPARE(harness::alertMessage(), outcome);
            QVERIFY(harness::pressAlertButton(0));
            QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
        }
    }

    void screenshots()
    {
        camera->setImages({blank()});
        harness::spin(600);
        harness::screenshot(window, screenshotPath(QStringLiteral("scan.png")));
        show(qrImage("not ours", 6));
        QVERIFY(waitAlert(TwoDimensionalViewController::MessageAlertTag));
        harness::screenshot(window, screenshotPath(QStringLiteral("scan-not-ours.png")));
        harness::pressAlertButton(0);
        showCode(codes[QStringLiteral("coupon")].toString());
        QVERIFY(waitAlert(TwoDimensionalViewController::ConfirmCouponAlertTag));
        harness::screenshot(window, screenshotPath(QStringLiteral("scan-coupon.png")));
        harness::pressAlertButton(0);
        // Without a camera (this machine has none): the notice where the picture would be.
        scan()->zBarReaderView->setFrameSource(nullptr);
        harness::spin(600);
        harness::screenshot(window, screenshotPath(QStringLiteral("scan-no-camera.png")));
    }
};

QTEST_MAIN(TestScan)
#include "test_scan.moc"
