// The scan tab end to end: customers' codes shown to the reader as camera frames (drawn the way
// korvane-code draws them), typed by a scanner gun or read from an image file, against the
// simulator; what each kind of code leads to and what the employee is told.
#include "Application.h"
#include "Button.h"
#include "ClientFixture.h"
#include "CodePayload.h"
#include "CodeViewController.h"
#include "ConsumeFlow.h"
#include "DataCrypto.h"
#include "ImageView.h"
#include "KVWASelectServiceAViewController.h"
#include "KVWAServiceCell.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "ProgressOverlay.h"
#include "QiaoliServicesViewController.h"
#include "RedemptionJournal.h"
#include "SelectServiceViewController.h"
#include "SyntheticFrameSource.h"
#include "TwoDimensionalViewController.h"
#include "ZBarReaderView.h"
#include "tools/QrImage.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace shelltest;

namespace {
// Path of the order check that precedes the question for platform, partner, coupon and 1001
// entries; several rows inject faults or held replies here to stop a flow before its question.
const QString kDetail = QStringLiteral("/KorvaneAutoPlatform/client!orderDetailQuery");
// Consume path for direct, partner and platform orders and the fallback for unmatched entry kinds
// in flowOf; tests read its last form to check the order number sent.
const QString kUseOrder = QStringLiteral("/KorvaneAutoPlatform/client!useOrder");
// Consume path shared by points and coupon entries, so both kinds are counted against the same
// request list in oneCodeAtATime.
const QString kGjUseOrder = QStringLiteral("/KorvaneAutoPlatform/gj!useOrder");

// Produces what a customer's screen would show: the plain payload is enciphered with DataCrypto
// before being drawn, so tests hand in readable payloads and the reader must decipher them to act.
QImage codeImage(const QString& payload)
{
    return qrImage(DataCrypto::encipherCode(payload).toUtf8(), 6);
}

// A code-free white frame; swapped in after a read so the resumed reader does not pick up the same
// code again, and saved as the picture for the "no code" image row.
QImage blank()
{
    // Format_RGB32 with a white fill gives an opaque frame with nothing to decode.
    QImage image(320, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}
}   // namespace

// Each slot starts from a fresh client and a synthetic camera made in init(), drives the scan tab
// through camera frames, scanner-gun bursts, typed numbers, image files or drops, and then checks
// what the simulator was asked, which screen was pushed and which alert is up.
class TestScan
    : public QObject
    , protected ClientFixture {
    Q_OBJECT

private:
    // Guarded pointer: it reads as null once the frame source is destroyed, and init() makes a new
    // one for every test function and data row.
    QPointer<SyntheticFrameSource> camera;
    // Holds every PNG written for picture entries, Ctrl+O answers, drops and the imageFiles rows;
    // initTestCase checks it is valid before any test writes into it.
    QTemporaryDir files;

    // Callers dereference the result directly, so this relies on root's TwoDimensionalVC being a
    // TwoDimensionalViewController; qobject_cast would give null otherwise.
    TwoDimensionalViewController* scan() const
    {
        return qobject_cast<TwoDimensionalViewController*>(root->TwoDimensionalVC.data());
    }
    // Screens opened from a scan are pushed here, so pushed() and the top-of-stack checks look at
    // this stack.
    uikit::NavigationController* stack() const { return scan()->navigationController(); }

    // Holds the code in front of the camera until it is read, then takes it away.
    void show(const QImage& image)
    {
        // foundSoundPlayed is taken as the sign that a code was read; it is spied before the image
        // goes up so an emission during setImages is not missed.
        QSignalSpy read(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        // Replaces whatever the camera was showing with this single frame.
        camera->setImages({image});
        // The read may already have happened before wait() starts, in which case wait times out
        // but the spy is not empty; either way counts as read.
        QVERIFY(read.wait(5000) || !read.isEmpty());
        // Without this the reader, once it resumes, would see the same code and dispatch it a
        // second time.
        camera->setImages({blank()});
    }
    // The payload is enciphered and drawn by codeImage, then held until read as above.
    void showCode(const QString& payload) { show(codeImage(payload)); }

    // What a dispatch led to: the screen pushed on top, or the alert shown.
    template <class Screen> Screen* pushed() { return topScreen<Screen>(stack()); }

    // ---- one code at a time -------------------------------------------------------------------

    struct Flow {
        // Compared with formsSentTo at the end of oneCodeAtATime to count consumes.
        QString consumePath;   // where the consume goes
        QString numberKey;     // the form field that carries the number
        QString number;        // the number the question shows
        // Empty for points, listed and direct entries, which reach their question without a detail
        // check to hold.
        QString checkPath;     // the check before the question, if any
    };

    // Matches the kind before the '/' of a row's entry by prefix; "platform/..." matches none and
    // falls through to the last line, e.g. "platform/camera" gives kUseOrder, orderId and the
    // platformOrder code with kDetail as its check.
    Flow flowOf(const QString& entry) const
    {
        // Points flows are identified by the account code itself, which is both the typed text and
        // the number the question must show.
        const QString account = codes[QStringLiteral("account1011")].toString();
        if (entry.startsWith(QLatin1String("points")))
            return {kGjUseOrder, QStringLiteral("userName"), account, {}};
        // For listed customers the number is CodePayload::classify's value for the customer code,
        // not the raw code; codesLeadWhereTheirKindSays expects the same value as the screen's
        // userName.
        if (entry.startsWith(QLatin1String("listed")))
            return {QStringLiteral("/KorvaneAutoPlatform/nc!useOrder"),
                    QStringLiteral("userName"),
                    CodePayload::classify(codes[QStringLiteral("customer")].toString()).value,
                    {}};
        // Partner rows come in typed only, so this literal is both what is typed and what the
        // question and the consume must carry; it matches the "partner PRVMZ" payload.
        if (entry.startsWith(QLatin1String("partner")))
            return {kUseOrder, QStringLiteral("orderId"), QStringLiteral("660000000000202"), kDetail};
        if (entry.startsWith(QLatin1String("direct")))
            return {kUseOrder, QStringLiteral("orderId"), codes[QStringLiteral("directOrder")].toString(), {}};
        // The coupon number is the classified value of the coupon code; couponConsumedThenTheOrder
        // expects the same string as the coupon with its last seven characters chopped.
        if (entry.startsWith(QLatin1String("coupon")))
            return {kGjUseOrder, QStringLiteral("orderId"),
                    CodePayload::classify(codes[QStringLiteral("coupon")].toString()).value, kDetail};
        // Rows of kind 1001 consume through scanQRCode with this literal number after the kDetail
        // check.
        if (entry.startsWith(QLatin1String("1001")))
            return {QStringLiteral("/KorvaneAutoPlatform/client!scanQRCode"), QStringLiteral("orderId"),
                    QStringLiteral("100100000000301"), kDetail};
        return {kUseOrder, QStringLiteral("orderId"), codes[QStringLiteral("platformOrder")].toString(), kDetail};
    }

    // The payload a scan of `entry` shows.
    QString payloadOf(const QString& entry) const
    {
        if (entry.startsWith(QLatin1String("points")))
            return codes[QStringLiteral("account1011")].toString();
        if (entry.startsWith(QLatin1String("listed")))
            return codes[QStringLiteral("customer")].toString();
        if (entry.startsWith(QLatin1String("direct")))
            return codes[QStringLiteral("directOrder")].toString();
        if (entry.startsWith(QLatin1String("coupon")))
            return codes[QStringLiteral("coupon")].toString();
        return codes[QStringLiteral("platformOrder")].toString();
    }

    // Brings the code in the way the row says, up to the moment its check has been sent.
    void bringIn(const QString& entry, const Flow& flow)
    {
        // section(1) takes the part after the slash, e.g. "coupon/camera" gives "camera"; an
        // unknown way leaves the code unentered and the row fails later waiting for the question.
        const QString via = entry.section(QLatin1Char('/'), 1);
        if (via == QLatin1String("typed")) {
            // Tab 3 is the code entry tab: the number is typed into its field and confirmed, so
            // later screens land on that tab's own navigation stack.
            root->setSelectedIndex(3);
            settle();
            // For points the typed text is the account code, which equals the number flowOf gives
            // for points.
            typeInto(root->CodeVC->TextF_1,
                     entry.startsWith(QLatin1String("points")) ? codes[QStringLiteral("account1011")].toString()
                                                               : flow.number);
            tap(root->CodeVC->confirmButton);
        } else if (via == QLatin1String("camera")) {
            // The code stays in front of the camera until oneCodeAtATime blanks it, after the
            // check or after 100 ms, so the reader sees it for the whole window in which a second
            // read could happen.
            camera->setImages({codeImage(payloadOf(entry))});
        } else if (via == QLatin1String("gun")) {
            // A fast keystroke burst of the enciphered payload; scannerGunBurstIsARead shows such
            // a burst counts as a read.
            harness::typeAsScannerGun(window, DataCrypto::encipherCode(payloadOf(entry)));
        } else if (via == QLatin1String("picture")) {
            // The picture is saved first so the chooser can be answered with an existing file.
            const QString path = files.filePath(QStringLiteral("entry.png"));
            QVERIFY(codeImage(payloadOf(entry)).save(path));
            // Armed before Ctrl+O is pressed, so the chooser is answered as soon as it opens.
            harness::answerNextFileDialog(
                [path](QFileDialog* dialog) {
                    // Typed whole into the name field, as a person would paste it.
                    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
                    // Accepting with the path in the name field returns that file, as choosing it
                    // would.
                    QMetaObject::invokeMethod(dialog, "accept");
                },
                60000);
            // Ctrl+O belongs to the scan screen, which has the keys once it shows.
            QVERIFY(harness::waitFor([&] {
                // Either the scan view itself or one of its descendants must hold focus; keys sent
                // before that would go to the previous screen.
                QWidget* focused = QApplication::focusWidget();
                return focused && (focused == scan()->view() || scan()->view()->isAncestorOf(focused));
            }));
            // Sent to the focused widget so it travels the same way a real key press would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        }
    }

    // From a service screen (when the entry opens one) to its question.
    void chooseService(const QString& entry)
    {
        QWidget* top = nullptr;
        // Typed entries leave the code entry tab (index 3) selected, so their screens are pushed
        // on that tab's stack rather than the scan stack.
        auto stackOnTop = [&] {
            uikit::NavigationController* nav
                = root->selectedIndex() == 3 ? root->CodeVC->navigationController() : stack();
            return nav->topViewController();
        };
        if (entry.startsWith(QLatin1String("points"))) {
            QVERIFY(harness::waitFor([&] { return qobject_cast<SelectServiceViewController*>(stackOnTop()); }));
            // The screen's progress notice must be gone first, or the tap could land while it
            // still covers the buttons.
            QVERIFY(harness::waitFor([] { return !tooles::currentHUD(); }));
            settle();
            top = stackOnTop()->view();
            // Each button carrying FirstServiceTag is given Tab-style focus and tapped, so a
            // following Enter or Space goes to it as it would for a person who tabbed there.
            for (auto* button : top->findChildren<uikit::Button*>())
                if (uikit::Button::tagOf(button) == SelectServiceViewController::FirstServiceTag) {
                    button->setFocus(Qt::TabFocusReason);
                    tap(button);
                }
        } else if (entry.startsWith(QLatin1String("partner"))) {
            QVERIFY(harness::waitFor([&] { return qobject_cast<QiaoliServicesViewController*>(stackOnTop()); }));
            settle();
            auto* screen = qobject_cast<QiaoliServicesViewController*>(stackOnTop());
            // Focus before the tap, as for the points screen, so keyboard second inputs meet a
            // focused control.
            screen->smallCarButton->setFocus(Qt::TabFocusReason);
            tap(screen->smallCarButton);
        } else if (entry.startsWith(QLatin1String("listed"))) {
            QVERIFY(harness::waitFor([&] { return qobject_cast<KVWASelectServiceAViewController*>(stackOnTop()); }));
            QVERIFY(harness::waitFor([] { return !KVWAReminderClass::currentHUD(); }));
            settle();
            // Polls until at least one visible cell with its top image hidden exists; when several
            // qualify, the last one found is clicked.
            KVWAServiceCell* cell = nullptr;
            QVERIFY(harness::waitFor([&] {
                for (auto* c : stackOnTop()->view()->findChildren<KVWAServiceCell*>())
                    if (c->isVisible() && !c->topImageView->isVisible())
                        cell = c;
                return cell != nullptr;
            }));
            // A real mouse click at the cell's centre rather than a call, so the cell's own click
            // handling runs.
            QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        }
    }

    // The question is either the open box or an alert with detail text; outcome alerts are told
    // apart later by their empty detail.
    static bool questionShown()
    {
        return openBox() || (harness::topAlert() && !harness::topAlert()->detailText().isEmpty());
    }

    // The question's confirming control, in window coordinates.
    QPoint confirmPoint() const
    {
        // Call only while questionShown() is true: without a box it reads the top alert's button.
        // The point is mapped into window coordinates because clicks are sent to the window
        // handle.
        QWidget* button = openBox() ? static_cast<QWidget*>(openBox()->rightBtn())
                                    : harness::topAlert()->buttonAtIndex(harness::topAlert()->confirmButtonIndex());
        return button->mapTo(window, button->rect().center());
    }

    void confirmOnce()
    {
        // Presses the confirming control once by call, not by mouse, so each row counts exactly
        // one confirmation from here; does nothing when neither a box nor an alert is up.
        if (KVWAAlertView* box = openBox())
            box->rightBtnClicked();
        else if (harness::topAlert())
            harness::topAlert()->clickButtonAtIndex(harness::topAlert()->confirmButtonIndex());
    }

    // The second input of a row, given at its moment.
    void secondInput(const QString& second, const QString& entry)
    {
        // Keys go to the focused widget, or to the window when nothing has focus, so they arrive
        // even right after a screen change.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        if (second == QLatin1String("enter")) {
            QTest::keyClick(focus, Qt::Key_Return);
        } else if (second == QLatin1String("space")) {
            QTest::keyClick(focus, Qt::Key_Space);
        } else if (second == QLatin1String("dclick")) {
            // At the question the clicks hit its confirm button, otherwise the window centre; a
            // single click followed by a double-click is the event sequence a real double-click
            // produces.
            const QPoint at = questionShown() ? confirmPoint() : window->rect().center();
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
        } else if (second == QLatin1String("gun-same")) {
            // The same code again, as a second pull of the gun.
            harness::typeAsScannerGun(window, DataCrypto::encipherCode(payloadOf(entry)));
        } else if (second == QLatin1String("gun-other")) {
            // A different, valid account code; imageFiles shows this payload leads to the points
            // service screen.
            harness::typeAsScannerGun(window, DataCrypto::encipherCode(QStringLiteral("1012000000000002")));
        } else if (second == QLatin1String("ctrlo")) {
            const QString path = files.filePath(QStringLiteral("other.png"));
            QVERIFY(codeImage(QStringLiteral("1012000000000002")).save(path));
            // Shared so the flag outlives this call even if the dialog is answered after the
            // function returns.
            auto asked = std::make_shared<bool>(false);
            QPointer<QTimer> answer = harness::answerNextFileDialog([asked, path](QFileDialog* dialog) {
                *asked = true;
                // Typed whole into the name field, as a person would paste it.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            // The chooser may open now or not at all; the second below gives it time.
            QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
            // One second is long enough for the chooser to open and be answered.
            harness::spin(1000);
            // Disarmed before the row ends, so it cannot answer a later row's chooser.
            delete answer;
            // Checked at the end of oneCodeAtATime: a chooser may open only in leaving rows.
            m_chooserOpened = *asked;
        } else if (second == QLatin1String("drop")) {
            const QString path = files.filePath(QStringLiteral("dropped.png"));
            QVERIFY(codeImage(QStringLiteral("1012000000000002")).save(path));
            // Created on the heap and deleted after both events, which sendEvent delivers before
            // returning.
            auto* mime = new QMimeData;
            mime->setUrls({QUrl::fromLocalFile(path)});
            // Enter is sent before the drop, as in a real drag; a widget that does not accept the
            // enter would not see the drop normally.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(scan()->view(), &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(scan()->view(), &drop);
            delete mime;
        } else if (second == QLatin1String("tab")) {
            // Switches to the other of tabs 2 and 3 and back, each followed by settle(), so the
            // scan screen hides and reappears mid-flow.
            const int was = root->selectedIndex();
            root->setSelectedIndex(was == 2 ? 3 : 2);
            settle();
            root->setSelectedIndex(was);
            settle();
        }
    }

    // Set only by the ctrlo second input and reset at the start of each oneCodeAtATime row.
    bool m_chooserOpened = false;

private slots:
    void initTestCase()
    {
        // One window serves every test; each test's client is started in init() and stopped in
        // cleanup().
        setUpWindow();
        QVERIFY(files.isValid());
    }

    void init()
    {
        // A fresh client per test function and data row, so state from one row cannot affect
        // another.
        startClient(2);
        // Starts on a code-free frame so nothing is read before a test shows its code.
        camera = new SyntheticFrameSource({blank()}, 30);
        scan()->zBarReaderView->setFrameSource(camera);
        // Tests assume a running reader; counting starts only after this.
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }));
        // Requests made while starting up are cleared, so per-test counts start at zero.
        sim->clearRequests();
    }

    void cleanup() { stopClient(); }
    void cleanupTestCase() { tearDownWindow(); }

    void codesLeadWhereTheirKindSays_data()
    {
        // E.g. "=880000000000999" uses that payload as is; "coupon" looks up the demo code named
        // coupon.
        QTest::addColumn<QString>("code");   // the demo code's name, or a payload after "="
        // "select:SOURCE", "customer", "partner", or "alert:TAG:TEXT" where an empty TEXT accepts
        // any non-empty message.
        QTest::addColumn<QString>("outcome");
        QTest::newRow("account 1011") << "account1011"
                                      << "select:1011";
        QTest::newRow("account 1012") << "account1012"
                                      << "select:1012";
        QTest::newRow("direct order") << "directOrder"
                                      << "alert:25:确认使用订单?";
        QTest::newRow("coupon") << "coupon"
                                << "alert:100:确认使用优惠券";
        QTest::newRow("customer") << "customer"
                                  << "customer";
        QTest::newRow("platform order") << "platformOrder"
                                        << "alert:20:确认使用订单?";
        QTest::newRow("partner QLBKAPP") << "=660000000000201"
                                         << "partner";
        QTest::newRow("partner PRVMZ") << "=660000000000202"
                                       << "partner";
        QTest::newRow("partner WKDLAPP") << "=660000000000203"
                                         << "partner";
        QTest::newRow("partner TNHG") << "=TNHG00000000204"
                                      << "partner";
        QTest::newRow("4 refused") << "refusedOrder"
                                   << "alert:200:该预约已被拒绝";
        QTest::newRow("5 consumed") << "consumedOrder"
                                    << "alert:200:该订单已消费";
        QTest::newRow("6 expired") << "expiredOrder"
                                   << "alert:200:该订单已失效";
        QTest::newRow("7 cancelled") << "cancelledOrder"
                                     << "alert:200:该订单已取消";
        QTest::newRow("unknown order") << "=880000000000999"
                                       << "alert:15:";
    }

    void codesLeadWhereTheirKindSays()
    {
        QFETCH(QString, code);
        QFETCH(QString, outcome);
        // mid(1) strips the '=', so "=660000000000201" gives "660000000000201".
        const QString payload = code.startsWith(QLatin1Char('=')) ? code.mid(1) : codes[code].toString();
        showCode(payload);
        // Any read, whatever it leads to, stops the reader until the result is answered.
        QVERIFY(!scan()->zBarReaderView->isRunning());
        if (outcome.startsWith(QLatin1String("select:"))) {
            auto* screen = pushed<SelectServiceViewController>();
            QVERIFY(screen);
            QCOMPARE(screen->accountID, payload);
            // mid(7) drops "select:", so "select:1011" expects Source "1011".
            QCOMPARE(screen->Source, outcome.mid(7));
        } else if (outcome == QLatin1String("customer")) {
            auto* screen = pushed<KVWASelectServiceAViewController>();
            QVERIFY(screen);
            // The screen's userName is the payload without its first four characters.
            QCOMPARE(screen->userName, payload.mid(4));
        } else if (outcome == QLatin1String("partner")) {
            auto* screen = pushed<QiaoliServicesViewController>();
            QVERIFY(screen);
            QCOMPARE(screen->orderId, payload);
        } else {
            // Splitting on ':' works because none of the expected messages contains a colon;
            // "alert:15:" gives an empty third part.
            const QStringList parts = outcome.split(QLatin1Char(':'));
            QVERIFY(waitAlert(parts[1].toInt()));
            // An empty expected text only requires that some message is shown.
            if (!parts[2].isEmpty())
                QCOMPARE(harness::alertMessage(), parts[2]);
            else
                QVERIFY(!harness::alertMessage().isEmpty());
        }
    }

    // Detail statuses 0 and 8 are outside the statuses the other rows cover.
    void statusesOutsideTheTableAskForAnotherCode_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("0") << 0;
        QTest::newRow("8") << 8;
    }

    void statusesOutsideTheTableAskForAnotherCode()
    {
        QFETCH(int, status);
        // The detail check replies SUCCESS with the given status, so only the status decides what
        // the employee is told.
        sim->injectFault(kDetail, 200, QStringLiteral("text/plain"),
                         QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"}, {"status", status}}).toJson());
        showCode(codes[QStringLiteral("platformOrder")].toString());
        QVERIFY(waitAlert(TwoDimensionalViewController::MessageAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("请选择正确的二维码"));
    }

    void foreignCodeSoundsAndSaysSo()
    {
        // The reader's half second at its real length.
        const harness::RealTime realTime;
        QSignalSpy sound(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        show(qrImage("https://example.invalid/not-ours", 6));
        // Exactly one sound: the code is read once even though it is foreign.
        QCOMPARE(sound.size(), 1);
        QVERIFY(waitAlert(TwoDimensionalViewController::MessageAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("二维码格式不正确"));
        QCOMPARE(harness::alertButtons(), QStringList({"确定"}));
        // Answering resumes: the line at once, the reader half a second later.
        QVERIFY(!scan()->zBarReaderView->isRunning());
        QVERIFY(harness::pressAlertButton(0));
        QElapsedTimer pressed;
        pressed.start();
        // The scan line restarts as soon as the alert is answered, before the reader does.
        QVERIFY(scan()->isScanLineRunning());
        harness::spin(250);
        // After 250 ms, half the delay, the reader must still be stopped.
        QVERIFY(!scan()->zBarReaderView->isRunning());
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(pressed.elapsed() >= 475, qPrintable(QString::number(pressed.elapsed())));
    }

    void directOrderConsumedThenTheOrder()
    {
        showCode(codes[QStringLiteral("directOrder")].toString());
        // A direct order asks for confirmation before any consume is sent.
        QVERIFY(waitAlert(TwoDimensionalViewController::ConfirmDirectOrderAlertTag));
        QCOMPARE(harness::alertButtons(), QStringList({"取消", "确认"}));
        // Button 1 is the confirming one; button 0 cancels.
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(waitAlert(TwoDimensionalViewController::ConsumedAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功"));
        QCOMPARE(harness::alertButtons(), QStringList({"继续扫描", "查看订单"}));
        // The consume carries the direct order's code itself as orderId.
        QCOMPARE(lastForm(kUseOrder)[QStringLiteral("orderId")].toString(),
                 codes[QStringLiteral("directOrder")].toString());
        QVERIFY(harness::pressAlertButton(1));
        auto* details = pushed<OrderDetailsViewController>();
        QVERIFY(details);
        QCOMPARE(details->orderID, codes[QStringLiteral("directOrder")].toString());
        // The details screen gets the scan screen's _id, and the check below ensures that id was
        // actually set.
        QCOMPARE(details->id_, scan()->_id);
        QVERIFY(!details->id_.isEmpty());
    }

    void couponConsumedThenTheOrder()
    {
        const QString coupon = codes[QStringLiteral("coupon")].toString();
        showCode(coupon);
        QVERIFY(waitAlert(TwoDimensionalViewController::ConfirmCouponAlertTag));
        QCOMPARE(harness::alertTitle(), QStringLiteral("提示"));
        // The coupon's order id is the coupon code with its last seven characters removed; it is
        // set on the scan screen before the question is answered.
        QCOMPARE(scan()->orderId, coupon.chopped(7));
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(waitAlert(TwoDimensionalViewController::ConsumedAlertTag));
        QCOMPARE(harness::alertMessage(), QStringLiteral("订单消费成功"));
        QCOMPARE(harness::alertButtons(), QStringList({"继续扫描", "查看详情"}));
        const QJsonObject form = lastForm(kGjUseOrder);
        QCOMPARE(form[QStringLiteral("orderId")].toString(), coupon.chopped(7));
        // The coupon consume sends an empty userName; only orderId identifies it.
        QCOMPARE(form[QStringLiteral("userName")].toString(), QString());
        QVERIFY(harness::pressAlertButton(1));
        auto* details = pushed<OrderDetailsViewController>();
        QVERIFY(details);
        QCOMPARE(details->orderID, coupon.chopped(7));
    }

    void couponFailuresLetTheNextCodeBeScanned()
    {
        // A 503 on the detail check fails the coupon flow before any question.
        sim->injectFault(kDetail, 503, QStringLiteral("text/plain"), "{}");
        showCode(codes[QStringLiteral("coupon")].toString());
        // The expected message begins with a newline.
        QVERIFY(harness::waitFor([] { return harness::alertMessage() == QStringLiteral("\n服务器异常"); }));
        QVERIFY(!scan()->zBarReaderView->isRunning());
        QVERIFY(harness::pressAlertButton(0));
        // Answering the failure resumes the reader within two seconds.
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
    }

    // Every answer that ends a redemption lets the next code be read once it is answered.
    void answersThatLetTheNextCodeBeScanned_data()
    {
        // Each row optionally faults one path, optionally confirms, waits for a given message,
        // answers it with button 0 and then proves the scanner is ready for the next code.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("path");   // where a fault is set; empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("confirmTag");    // a confirmation answered "确认" first; 0: none
        QTest::addColumn<QString>("message");   // the alert then answered with its first button
        QTest::addColumn<QString>("consume");   // the consume path that must not be asked; empty: any

        const QString source = QStringLiteral("/KorvaneAutoPlatform/client!source");
        const QByteArray refused(R"({"resultCode":"ERROR_ORDER","resultDesc":"订单不可用"})");
        // A check reply with status 5, the same status as the consumed order row above, makes a
        // coupon unusable.
        const QByteArray consumed = QJsonDocument(QJsonObject{{"resultCode", "SUCCESS"}, {"status", 5}}).toJson();
        const int coupon = TwoDimensionalViewController::ConfirmCouponAlertTag;
        const int direct = TwoDimensionalViewController::ConfirmDirectOrderAlertTag;
        // Faulting the check with that status stops the coupon before its consume, which must not
        // be requested.
        QTest::newRow("coupon of an order that may not be used")
            << "coupon" << kDetail << 200 << consumed << 0 << "无效的订单" << kGjUseOrder;
        QTest::newRow("coupon check refused")
            << "coupon" << kDetail << 200 << refused << 0 << "订单不可用" << kGjUseOrder;
        // Here the check passes and the question is confirmed, so the refusal comes from the
        // consume itself.
        QTest::newRow("coupon consume refused")
            << "coupon" << kGjUseOrder << 200 << refused << coupon << "订单不可用" << QString();
        // An error status may come after the platform carried the consume out: its outcome is unknown.
        QTest::newRow("coupon consume failed") << "coupon" << kGjUseOrder << 500 << QByteArray("{}") << coupon
                                               << ConsumeFlow::unknownOutcomeMessage() << QString();
        // No fault: the awaited message is the question's own text, and answering it with button 0
        // cancels.
        QTest::newRow("取消 on a coupon (100)")
            << "coupon" << QString() << 0 << QByteArray() << 0 << "确认使用优惠券" << kGjUseOrder;
        QTest::newRow("取消 on a checked order (20)")
            << "platformOrder" << QString() << 0 << QByteArray() << 0 << "确认使用订单?" << kUseOrder;
        QTest::newRow("取消 on a direct order (25)")
            << "directOrder" << QString() << 0 << QByteArray() << 0 << "确认使用订单?" << kUseOrder;
        // Faulting the source request refuses a platform order before its consume.
        QTest::newRow("get-source refused")
            << "platformOrder" << source << 200 << refused << 0 << "订单不可用" << kUseOrder;
        QTest::newRow("order check failed")
            << "platformOrder" << kDetail << 500 << QByteArray("{}") << 0 << "\n服务器异常" << kUseOrder;
        QTest::newRow("direct consume refused")
            << "directOrder" << kUseOrder << 200 << refused << direct << "订单不可用" << QString();
    }

    // After any of these endings the alert goes, the reader restarts, and a new direct order read
    // still reaches its confirmation.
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
        // Polls for an alert whose message matches, since failures and questions arrive
        // asynchronously.
        QVERIFY(harness::waitFor([&] { return harness::topAlert() && harness::alertMessage() == message; }));
        QVERIFY(!scan()->zBarReaderView->isRunning());
        QVERIFY(harness::pressAlertButton(0));
        // Answering leaves no second alert stacked behind the first.
        QCOMPARE(harness::alertCount(), 0);
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
        // An empty consume column means the consume may have been sent, as in rows that fault the
        // consume itself.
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
        // The consume form names its service as well as the order id.
        const QJsonObject form = lastForm(kUseOrder);
        QCOMPARE(form[QStringLiteral("service")].toString(), QStringLiteral("useOrder"));
        QCOMPARE(form[QStringLiteral("orderId")].toString(), codes[QStringLiteral("platformOrder")].toString());
        // "继续扫描" scans again.
        QVERIFY(harness::pressAlertButton(0));
        QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
    }

    void scanningLineSweeps()
    {
        // Starts the line at y 65 heading down (upOrdown false), then records the y after each of
        // 31 animation steps.
        scan()->line->move(scan()->line->x(), 65);
        scan()->upOrdown = false;
        QList<int> tops;
        for (int i = 0; i < 31; ++i) {
            scan()->lineAnimation();
            tops << scan()->line->y();
        }
        QList<int> expected;
        // Down in steps of 15: 65 gives 80, up to 290, fifteen values.
        for (int y = 80; y <= 290; y += 15)
            expected << y;
        // At 290 the line turns: 275 down to 65, fifteen more values.
        for (int y = 275; y >= 65; y -= 15)
            expected << y;
        // At 65 it turns again, so the 31st step gives 80.
        expected << 80;
        QCOMPARE(tops, expected);
    }

    void scannerGunBurstIsARead()
    {
        const QString qr = DataCrypto::encipherCode(codes[QStringLiteral("account1011")].toString());
        QSignalSpy sound(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        // keyClicks sends the whole text at once, which is what a gun burst looks like.
        QTest::keyClicks(target, qr);
        QTest::keyClick(target, Qt::Key_Return);
        // Counted right after Return with no waiting: the burst is read during the Return's own
        // handling.
        QCOMPARE(sound.size(), 1);
        auto* screen = pushed<SelectServiceViewController>();
        QVERIFY(screen);
        QCOMPARE(screen->accountID, codes[QStringLiteral("account1011")].toString());
    }

    void humanTypingIsNotARead()
    {
        QSignalSpy sound(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        // One key every 45 ms, a person's typing pace, must not count as a read.
        for (const QChar c : QStringLiteral("880000000000101")) {
            QTest::keyClicks(target, QString(c));
            QTest::qWait(45);
        }
        QTest::keyClick(target, Qt::Key_Return);
        harness::spin(200);
        QCOMPARE(sound.size(), 0);
        // Nothing reaches the simulator and the scan screen stays on top.
        QCOMPARE(sim->requests().size(), 0);
        QCOMPARE(stack()->topViewController(), scan());
    }

    void burstOverAnAlertIsDropped()
    {
        // A foreign code puts the message alert up first.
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
        // The alert survives the burst, so the burst's Return did not answer it either.
        QVERIFY(alert);   // its Enter answered nothing
        QCOMPARE(harness::topAlert(), alert.data());
        QCOMPARE(stack()->topViewController(), scan());
    }

    void ctrlOAsksForAPictureAsSoonAsTheTabShows()
    {
        // Answered by rejecting, so only the opening of the chooser is tested.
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
        // The keys must be within the scan view before Ctrl+O is pressed.
        QVERIFY(target && (target == scan()->view() || scan()->view()->isAncestorOf(target)));
        QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(harness::waitFor([&] { return asked; }, 2000));
    }

    void imageFiles_data()
    {
        // The account payload is the same code the second inputs use.
        QTest::addColumn<QString>("payload");   // empty: a picture without a code
        QTest::addColumn<QString>("outcome");
        QTest::newRow("account") << "1012000000000002"
                                 << "select";
        QTest::newRow("no code") << ""
                                 << "图片中未发现二维码";
    }

    void imageFiles()
    {
        QFETCH(QString, payload);
        QFETCH(QString, outcome);
        // The file is named after the data tag, e.g. "account.png".
        const QString path = files.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()));
        QVERIFY((payload.isEmpty() ? blank() : codeImage(payload)).save(path));
        QSignalSpy done(scan(), &TwoDimensionalViewController::imageFileRead);
        // Reads the file directly; imageFileRead reports when the read is done.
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
            // After the "no code" alert is answered the reader resumes.
            QVERIFY(harness::waitFor([&] { return scan()->zBarReaderView->isRunning(); }, 2000));
        }
    }

    // Every way a code comes in, every second input, at every moment of a redemption: the
    // platform gets one consume for the one confirmation, for the number the question showed,
    // the journal one entry, and no alert of the flow stacks on another.
    void oneCodeAtATime_data()
    {
        // "platform/camera" means a platform order shown to the camera; bringIn reads the part
        // after the slash.
        QTest::addColumn<QString>("entry");   // kind/via
        QTest::addColumn<QString>("second");
        // check: while the detail check is held; question: at the question; flight: while the
        // consume is held; leaving: at the outcome alert.
        QTest::addColumn<QString>("moment");   // check, question, flight, leaving
        QTest::newRow("points typed, Enter in flight") << "points/typed"
                                                       << "enter"
                                                       << "flight";
        QTest::newRow("points typed, Enter at the question") << "points/typed"
                                                             << "enter"
                                                             << "question";
        QTest::newRow("points camera, gun other in flight") << "points/camera"
                                                            << "gun-other"
                                                            << "flight";
        QTest::newRow("points camera, double-click at the question") << "points/camera"
                                                                     << "dclick"
                                                                     << "question";
        QTest::newRow("points typed, Space as it leaves") << "points/typed"
                                                          << "space"
                                                          << "leaving";
        QTest::newRow("listed camera, Enter in flight") << "listed/camera"
                                                        << "enter"
                                                        << "flight";
        QTest::newRow("listed camera, gun same at the question") << "listed/camera"
                                                                 << "gun-same"
                                                                 << "question";
        QTest::newRow("partner typed, Space in flight") << "partner/typed"
                                                        << "space"
                                                        << "flight";
        QTest::newRow("partner typed, Enter during the check") << "partner/typed"
                                                               << "enter"
                                                               << "check";
        QTest::newRow("partner typed, double-click at the question") << "partner/typed"
                                                                     << "dclick"
                                                                     << "question";
        QTest::newRow("direct typed, Space at the question") << "direct/typed"
                                                             << "space"
                                                             << "question";
        QTest::newRow("direct gun, gun same in flight") << "direct/gun"
                                                        << "gun-same"
                                                        << "flight";
        QTest::newRow("direct camera, Enter as it leaves") << "direct/camera"
                                                           << "enter"
                                                           << "leaving";
        QTest::newRow("platform camera, Ctrl+O during the check") << "platform/camera"
                                                                  << "ctrlo"
                                                                  << "check";
        QTest::newRow("platform camera, drop at the question") << "platform/camera"
                                                               << "drop"
                                                               << "question";
        QTest::newRow("platform picture, gun other during the check") << "platform/picture"
                                                                      << "gun-other"
                                                                      << "check";
        QTest::newRow("platform gun, tab away and back in flight") << "platform/gun"
                                                                   << "tab"
                                                                   << "flight";
        QTest::newRow("platform typed, Space during the check") << "platform/typed"
                                                                << "space"
                                                                << "check";
        QTest::newRow("platform typed, gun same as it leaves") << "platform/typed"
                                                               << "gun-same"
                                                               << "leaving";
        QTest::newRow("coupon camera, Ctrl+O during the check") << "coupon/camera"
                                                                << "ctrlo"
                                                                << "check";
        QTest::newRow("coupon camera, tab away and back during the check") << "coupon/camera"
                                                                           << "tab"
                                                                           << "check";
        QTest::newRow("coupon camera, double-click at the question") << "coupon/camera"
                                                                     << "dclick"
                                                                     << "question";
        QTest::newRow("coupon camera, drop in flight") << "coupon/camera"
                                                       << "drop"
                                                       << "flight";
        QTest::newRow("1001 typed, Enter at the question") << "1001/typed"
                                                           << "enter"
                                                           << "question";
        QTest::newRow("1001 typed, double-click in flight") << "1001/typed"
                                                            << "dclick"
                                                            << "flight";
        QTest::newRow("platform camera, drop as it leaves") << "platform/camera"
                                                            << "drop"
                                                            << "leaving";
    }

    void oneCodeAtATime()
    {
        QFETCH(QString, entry);
        QFETCH(QString, second);
        QFETCH(QString, moment);
        // Every expectation of the row comes from flowOf: consume path, form key, number and check
        // path.
        const Flow flow = flowOf(entry);
        QTemporaryDir journalDir;
        // A fresh journal for each row in a temporary directory, so only this row's entries are
        // counted.
        QVERIFY(RedemptionJournal::shared().open(journalDir.filePath(QStringLiteral("journal.sqlite"))));
        // The guard closes the journal even when a QVERIFY returns early.
        auto closeJournal = qScopeGuard([] { RedemptionJournal::shared().close(); });
        // Cleared so only this row's Ctrl+O can set it.
        m_chooserOpened = false;

        // The consume's reply is held back; so is the check's when the row acts during it, until
        // the row's second input is in.
        constexpr int kUntilReleasedMs = 20000;
        // In flight rows the consume's reply is held 20000 ms, effectively until
        // releaseHeldAnswers; otherwise it is held 600 ms.
        sim->injectFault(flow.consumePath, 0, QString(), {}, moment == QLatin1String("flight") ? kUntilReleasedMs : 600,
                         -1);
        // Every check row in the table is of a kind with a check path, so this hold applies to all
        // of them.
        if (moment == QLatin1String("check") && !flow.checkPath.isEmpty())
            sim->injectFault(flow.checkPath, 0, QString(), {}, kUntilReleasedMs, 1);

        // Watches the screen all along: the most alerts of the flow at once.
        int mostAlerts = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this,
                [&] { mostAlerts = qMax(mostAlerts, harness::alertCount() + (openBox() ? 1 : 0)); });
        watch.start(5);

        // Returns once the code is on its way; typed entries have pressed confirm, camera entries
        // are still showing it.
        bringIn(entry, flow);
        if (moment == QLatin1String("check")) {
            // The check must have been sent before the second input, or the input would not fall
            // during the check.
            QVERIFY(harness::waitFor([&] { return !formsSentTo(*sim, flow.checkPath).isEmpty(); }, 20000));
            secondInput(second, entry);
            // Proves the check reply was still held when the second input arrived, so the row
            // tested what it names.
            QVERIFY2(harness::waitFor([&] { return sim->requestsUnderWay() > 0; }),
                     "the check was answered before the second input");
            sim->releaseHeldAnswers();
            // The camera code goes only after the check, so it was in view the whole time.
            camera->setImages({blank()});
        } else {
            // 100 ms is long enough for the reader to take the code, then it is blanked.
            harness::spin(100);
            camera->setImages({blank()});
        }
        // Only service-screen kinds need a service chosen before the question.
        chooseService(entry);
        QVERIFY(harness::waitFor([] { return questionShown(); }, 8000));
        const QString detail = openBox() ? openBox()->alertDetailLabel()->text() : harness::topAlert()->detailText();
        // The question must name the number the consume will send, checked again at the end.
        QVERIFY2(detail.contains(flow.number), qPrintable(detail));

        int confirmations = 0;
        // For these two inputs the double press is the confirmation itself: the first press must
        // answer and the second must do nothing.
        if (moment == QLatin1String("question")
            && (second == QLatin1String("enter") || second == QLatin1String("dclick"))) {
            // The second press of a double one: the question answers the first only.
            if (second == QLatin1String("enter")) {
                // Waits for the box to stop moving, so the first press meets it in place.
                harness::waitFor([] { return !openBox() || !openBox()->isMoving(); });
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                // The first Return may have moved focus or closed the box, hence the fallback to
                // the window.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Return);
            } else {
                harness::waitFor([] { return !openBox() || !openBox()->isMoving(); });
                const QPoint at = confirmPoint();
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
            }
            confirmations = 1;
        } else {
            // Other inputs at the question arrive first; the question must still be showing
            // afterwards, then it is confirmed once by call.
            if (moment == QLatin1String("question"))
                secondInput(second, entry);
            QVERIFY(questionShown());
            confirmOnce();
            confirmations = 1;
        }
        if (moment == QLatin1String("flight")) {
            // The consume has gone out, and its reply is held while the second input arrives.
            QVERIFY(harness::waitFor([&] { return !formsSentTo(*sim, flow.consumePath).isEmpty(); }));
            secondInput(second, entry);
            QVERIFY2(harness::waitFor([&] { return sim->requestsUnderWay() > 0; }),
                     "the consume was answered before the second input");
            // Only now may the consume reply arrive.
            sim->releaseHeldAnswers();
            // Refused: nothing new on screen but the busy notice.
            harness::screenshot(
                window,
                screenshotPath(
                    QStringLiteral("refused-%1.png")
                        .arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')))));
        }
        // The outcome.
        QVERIFY(harness::waitFor(
            [] { return harness::topAlert() && harness::topAlert()->detailText().isEmpty() && !tooles::currentHUD(); },
            8000));
        // At the outcome, Enter is pressed twice; other inputs follow a press of the first button,
        // as the screen goes back to scanning.
        if (moment == QLatin1String("leaving")) {
            if (second == QLatin1String("enter")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Return);
            } else {
                harness::pressAlertButton(0);
                secondInput(second, entry);
            }
        }
        // Long enough for a second consume, alert or chooser to show: every delay the screens
        // time themselves runs under the speed factor here.
        harness::spin(300);
        watch.stop();

        const QList<QJsonObject> consumes = formsSentTo(*sim, flow.consumePath);
        // One consume for the one confirmation, whatever the second input was.
        QCOMPARE(int(consumes.size()), confirmations);
        for (const QJsonObject& form : consumes)
            QCOMPARE(form[flow.numberKey].toString(), flow.number);
        int journaled = 0;
        // A window from yesterday to tomorrow keeps a row run across midnight from missing its
        // entry.
        for (const JournalEntry& e : RedemptionJournal::shared().entriesBetween(QDate::currentDate().addDays(-1),
                                                                                QDate::currentDate().addDays(1)))
            journaled += e.number == flow.number ? 1 : 0;
        QCOMPARE(journaled, confirmations);
        // mostAlerts includes the box, so a box and an alert at once also fails.
        QVERIFY2(mostAlerts <= 1, qPrintable(QString::number(mostAlerts)));
        // The chooser may open only at the leaving moment, once the flow is over.
        QVERIFY(!m_chooserOpened || moment == QLatin1String("leaving"));
        // The row's held replies and faults are removed before the next row.
        sim->clearFaults();
    }

    // A burst anywhere but on the scan screen presses nothing, sends nothing, types nothing, and
    // says where to scan.
    void gunElsewhereIsEaten_data()
    {
        // E.g. "tab:1" selects that tab; "points" pushes that service screen over the scan screen.
        QTest::addColumn<QString>("where");   // "tab:N" or the screen pushed over the scan screen
        QTest::newRow("orders tab") << "tab:0";
        QTest::newRow("statistics tab") << "tab:1";
        QTest::newRow("code entry tab") << "tab:3";
        QTest::newRow("settings tab") << "tab:4";
        QTest::newRow("points screen") << "points";
        QTest::newRow("partner screen") << "partner";
        QTest::newRow("listed services") << "listed";
    }

    void gunElsewhereIsEaten()
    {
        QFETCH(QString, where);
        if (where.startsWith(QLatin1String("tab:"))) {
            root->setSelectedIndex(where.mid(4).toInt());
        } else {
            uikit::ViewController* screen = nullptr;
            if (where == QLatin1String("points")) {
                // Each screen is built with the fields a scan would set, so it shows as after a
                // real read.
                auto* s = new SelectServiceViewController;
                s->accountID = codes[QStringLiteral("account1011")].toString();
                s->Source = QStringLiteral("1011");
                screen = s;
            } else if (where == QLatin1String("partner")) {
                auto* s = new QiaoliServicesViewController;
                s->orderId = QStringLiteral("660000000000202");
                screen = s;
            } else {
                auto* s = new KVWASelectServiceAViewController;
                s->userName = QStringLiteral("13912345678");
                screen = s;
            }
            // Pushed animated onto the scan stack, as a scan would push it.
            stack()->pushViewController(screen, true);
        }
        settle();
        // settle() runs both before and after the notices clear, so the screen is laid out when
        // focus is set.
        QVERIFY(harness::waitFor([] { return !tooles::currentHUD() && !KVWAReminderClass::currentHUD(); }));
        settle();
        // A button has the keys where there is one, as after a Tab.
        QWidget* top = root->selectedViewController()->view();
        // When the selected tab is a navigation controller, its top screen is searched for
        // buttons.
        if (auto* nav = qobject_cast<uikit::NavigationController*>(root->selectedViewController()))
            top = nav->topViewController()->view();
        // The first visible focusable button gets Tab-style focus; a screen with none keeps its
        // focus.
        for (auto* button : top->findChildren<QPushButton*>())
            if (button->isVisible() && button->focusPolicy() != Qt::NoFocus) {
                button->setFocus(Qt::TabFocusReason);
                break;
            }
        if (where == QLatin1String("tab:3"))
            root->CodeVC->TextF_1->setFocus(Qt::OtherFocusReason);
        // Guarded, so a focus widget that goes away compares as null instead of dangling.
        QPointer<QWidget> focused = QApplication::focusWidget();
        QSignalSpy sound(scan(), &TwoDimensionalViewController::foundSoundPlayed);
        // A tab's screen asks for its data the first time it shows (the statistics tab's
        // activity list, without a notice): count from when those requests have gone out.
        int requestsBefore = -1;
        // Spins 300 ms at a time until the request count stops changing, e.g. 0, 3, 3 stops at 3.
        while (requestsBefore != int(sim->requests().size())) {
            requestsBefore = int(sim->requests().size());
            harness::spin(300);
        }

        harness::typeAsScannerGun(window, DataCrypto::encipherCode(codes[QStringLiteral("platformOrder")].toString()));
        // The burst is answered by a text notice telling where to scan.
        QVERIFY(harness::waitFor([] {
            for (uikit::ProgressOverlay* o : uikit::ProgressOverlay::overlaysOn(uikit::Application::keyWindow()))
                if (o->mode() == uikit::ProgressOverlay::Text && o->text() == QStringLiteral("请在扫描页扫码"))
                    return true;
            return false;
        }));
        harness::spin(300);
        // No request beyond those counted before the burst.
        QCOMPARE(int(sim->requests().size()), requestsBefore);
        QCOMPARE(sound.size(), 0);
        QCOMPARE(harness::alertCount(), 0);
        QVERIFY(!openBox());
        QVERIFY(!harness::topActionSheet());
        // Focus stays on the widget that had it before the burst.
        QCOMPARE(QApplication::focusWidget(), focused.data());
        if (where == QLatin1String("tab:3"))
            QVERIFY(root->CodeVC->TextF_1->text().isEmpty());
        if (where == QLatin1String("tab:3"))
            harness::screenshot(window, screenshotPath(QStringLiteral("gun-elsewhere.png")));

        // A person's keys still arrive, in order, a moment later.
        if (where == QLatin1String("tab:3")) {
            // Digits are sent as window-system events with server timestamps 120 ms apart and
            // releases 60 ms after each press, a person's pace.
            for (const QChar c : QStringLiteral("8801")) {
                const quint64 at = harness::nextServerTime(120);
                // Key_0 to Key_9 are consecutive, so '8' gives Key_8.
                harness::windowSystemKey(window, QEvent::KeyPress, Qt::Key_0 + c.digitValue(), QString(c), at);
                harness::windowSystemKey(window, QEvent::KeyRelease, Qt::Key_0 + c.digitValue(), QString(c), at + 60);
                harness::spin(120);
            }
            // Polls until all four digits have arrived in order.
            QTRY_COMPARE(root->CodeVC->TextF_1->text(), QStringLiteral("8801"));
        }
    }

    void screenshots()
    {
        camera->setImages({blank()});
        // 600 ms lets the idle scan screen settle into view before the shot.
        harness::spin(600);
        harness::screenshot(window, screenshotPath(QStringLiteral("scan.png")));
        show(qrImage("not ours", 6));
        QVERIFY(waitAlert(TwoDimensionalViewController::MessageAlertTag));
        harness::screenshot(window, screenshotPath(QStringLiteral("scan-not-ours.png")));
        // Button 0 dismisses the foreign code alert before the coupon is shown.
        harness::pressAlertButton(0);
        showCode(codes[QStringLiteral("coupon")].toString());
        QVERIFY(waitAlert(TwoDimensionalViewController::ConfirmCouponAlertTag));
        harness::screenshot(window, screenshotPath(QStringLiteral("scan-coupon.png")));
        // Button 0 cancels the coupon question, so no consume follows.
        harness::pressAlertButton(0);
        // Without a camera (this machine has none): the notice where the picture would be.
        scan()->zBarReaderView->setFrameSource(nullptr);
        harness::spin(600);
        harness::screenshot(window, screenshotPath(QStringLiteral("scan-no-camera.png")));
    }
};

// Runs the slots in order, with init() and cleanup() around each function and data row.
QTEST_MAIN(TestScan)
#include "test_scan.moc"
