// The zoom of the whole window: its keys and steps, the window's size following, text and our
// pictures drawn afresh at the zoomed size (not a scaled bitmap), and input at 200 % arriving
// where the window system puts it (device pixels), on the tab bar, a list row, an alert button,
// the order list's pull-up and a picker. The zoom survives a restart; screenshots at 100 % and
// 200 % go to the screenshot folder.
#include "AlertView.h"
#include "AppDelegate.h"
#include "Application.h"
#include "ClientFixture.h"
#include "CodeViewController.h"
#include "ImageView.h"
#include "OrderDetailsViewController.h"
#include "OrderFormViewController.h"
#include "PickOptionsView.h"
#include "PickerOverlay.h"
#include "PickerView.h"
#include "StatisticsViewController.h"
#include "TwoDimensionalImageViewController.h"
#include "UserDefaults.h"
#include "Zoom.h"
#include "welcomeViewController.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

using namespace shelltest;

namespace {

const QString kListPath = QStringLiteral("/KorvaneAutoPlatform/client!businessQueryOrder");

uikit::Zoom* zoom()
{
    return uikit::Zoom::instance();
}

// Share of the 2×2 pixel blocks of `area` that are not one colour: none in a bitmap blown up to
// twice its size, many along the edges of text and pictures drawn at twice the size.
double unevenBlocks(const QImage& image, const QRect& area)
{
    int blocks = 0;
    int uneven = 0;
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2)
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
            ++blocks;
            const QRgb a = image.pixel(x, y);
            uneven += !(a == image.pixel(x + 1, y) && a == image.pixel(x, y + 1) && a == image.pixel(x + 1, y + 1));
        }
    return blocks == 0 ? 0.0 : double(uneven) / blocks;
}

}   // namespace

class TestZoom
    : public QObject
    , protected ClientFixture {
    Q_OBJECT

private:
    QElapsedTimer m_clock;

    // Where the window system sees a point of `widget` at the current zoom: device pixels of
    // the window.
    QPointF nativePoint(const QWidget* widget, QPointF local) const
    {
        return QPointF(widget->mapTo(window, local.toPoint())) * zoom()->factor();
    }
    QPointF nativeCentre(const QWidget* widget) const { return nativePoint(widget, QRectF(widget->rect()).center()); }

    // A mouse event as the window system hands it over, in device pixels.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::LeftButton)
    {
        QWindow* w = window->windowHandle();
        const QPointF global = at + QPointF(w->handle()->geometry().topLeft());
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            w, ulong(m_clock.elapsed()), at, global, buttons, button, type);
        QCoreApplication::processEvents();
    }
    void click(QPointF at)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        QTest::qWait(30);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        harness::spin(20);
    }
    // A finger from `from`, `steps` moves of `by` device pixels `stepMs` apart, lifted after `restMs`.
    void drag(QPointF from, QPointF by, int steps, int stepMs, int restMs)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        QPointF at = from;
        for (int i = 0; i < steps; ++i) {
            QTest::qWait(stepMs);
            at += by;
            mouse(QEvent::MouseMove, at, Qt::LeftButton, Qt::NoButton);
        }
        QTest::qWait(restMs);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void wheel(QPointF at, int notches)
    {
        QWindow* w = window->windowHandle();
        const QPointF global = at + QPointF(w->handle()->geometry().topLeft());
        for (int i = 0; i < qAbs(notches); ++i)
            QWindowSystemInterface::handleWheelEvent(w, ulong(m_clock.elapsed()), at, global, QPoint(),
                                                     QPoint(0, notches > 0 ? -120 : 120));
        QWindowSystemInterface::flushWindowSystemEvents();
        QCoreApplication::processEvents();
    }

    void key(int k, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(window->windowHandle(), Qt::Key(k), modifiers);
        QCoreApplication::processEvents();
    }

    QSize nativeWindowSize() const { return window->windowHandle()->handle()->geometry().size(); }

    OrderFormViewController* list() const { return root->OrderFormVC; }
    bool listIdle() const
    {
        uikit::TableView* t = list()->tableView;
        return !t->isHeaderRefreshing() && !t->isFooterRefreshing() && !t->isAnimatingContentInset();
    }

    void shoot(const QString& what)
    {
        harness::screenshot(window, screenshotPath(QStringLiteral("zoom-%1-%2.png").arg(zoom()->percent()).arg(what)));
    }

private slots:
    void initTestCase()
    {
        m_clock.start();
        setUpWindow();
        zoom()->installShortcuts(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    void init()
    {
        startClient();
        QVERIFY(harness::waitFor([&] { return list()->DataSource.size() == 10 && listIdle(); }));
    }
    void cleanup()
    {
        stopClient();
        zoom()->reset();
    }
    void cleanupTestCase() { tearDownWindow(); }

    // The keys move through the steps; the window keeps its size in points and grows in
    // device pixels; what was on screen stays.
    void keysStepThroughTheZoom_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("percent");

        QTest::newRow("Ctrl+=") << "=" << 125;
        QTest::newRow("Ctrl++") << "+" << 125;
        QTest::newRow("Ctrl+Shift++ (a + typed with Shift)") << "S+" << 125;
        QTest::newRow("up to 200 and no further") << "= = = = = =" << 200;
        QTest::newRow("Ctrl+- at 100 stays") << "-" << 100;
        QTest::newRow("up and down") << "= = = -" << 150;
        QTest::newRow("Ctrl+0 back to 100") << "= = = 0" << 100;
        QTest::newRow("under an alert") << "A = =" << 150;
    }

    void keysStepThroughTheZoom()
    {
        QFETCH(QString, keys);
        QFETCH(int, percent);

        root->setSelectedIndex(3);
        settle();
        QLineEdit* field = root->CodeVC->TextF_1;
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("1234"));

        QPointer<uikit::AlertView> alert;
        for (const QString& k : keys.split(QLatin1Char(' '))) {
            if (k == QLatin1String("A")) {
                alert
                    = new uikit::AlertView(QString(), QStringLiteral("无效的订单"), nullptr, {QStringLiteral("确定")});
                alert->show();
            } else if (k == QLatin1String("="))
                key(Qt::Key_Equal, Qt::ControlModifier);
            else if (k == QLatin1String("+"))
                key(Qt::Key_Plus, Qt::ControlModifier);
            else if (k == QLatin1String("S+"))
                key(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
            else if (k == QLatin1String("-"))
                key(Qt::Key_Minus, Qt::ControlModifier);
            else
                key(Qt::Key_0, Qt::ControlModifier);
        }
        QCOMPARE(zoom()->percent(), percent);
        if (keys.startsWith(QLatin1Char('A'))) {
            // The alert is still there to be answered, over the zoomed window.
            QVERIFY(alert && !alert->isAnswered());
            QCOMPARE(harness::alertCount(), 1);
            harness::dismissAllAlerts();
        }
        QCOMPARE(window->size(), QSize(320, 568));
        QCOMPARE(window->devicePixelRatioF(), percent / 100.0);
        QCOMPARE(nativeWindowSize(), QSize(qRound(320 * percent / 100.0), qRound(568 * percent / 100.0)));
        // The screen and its field as they were, keys included.
        QCOMPARE(root->selectedIndex(), 3);
        QCOMPARE(field->text(), QStringLiteral("1234"));
        QVERIFY(field->hasFocus());
        QVERIFY(!field->text().contains(QLatin1Char('=')) && !field->text().contains(QLatin1Char('0')));
    }

    // At 200 % the window is drawn with twice the pixels, text and pictures drawn at that size:
    // not the 100 % picture blown up.
    void textAndPicturesAreDrawnAtTheZoomedSize()
    {
        uikit::NavigationController* nav = list()->navigationController();
        QWidget* title = nav->view()->findChildren<QLabel*>().value(0);
        QVERIFY(title && !title->isHidden());
        QWidget* bar = root->tabBar();
        const QImage before = window->grab().toImage();
        QCOMPARE(before.size(), QSize(320, 568));

        zoom()->setPercent(200);
        const QPixmap grabbed = window->grab();
        QCOMPARE(grabbed.devicePixelRatio(), 2.0);
        const QImage after = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(after.size(), QSize(640, 1136));
        const QImage blownUp = before.scaled(640, 1136, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                   .convertToFormat(QImage::Format_RGB32);

        const QRect titleArea(QPoint(nativePoint(title, QPointF(0, 0)).toPoint()), title->size() * 2);
        const QRect iconArea(QPoint(nativePoint(bar, bar->rect().topLeft()).toPoint()),
                             QSize(bar->width() * 2, bar->height() * 2));
        for (const QRect& area : {titleArea, iconArea}) {
            QVERIFY(unevenBlocks(blownUp, area) == 0.0);
            QVERIFY2(unevenBlocks(after, area) > 0.01, qPrintable(QString::number(unevenBlocks(after, area))));
        }
    }

    // At 200 %, clicks where the window system shows things hit them.
    void clicksAtZoomedPositionsHit()
    {
        zoom()->setPercent(200);
        uikit::TabBar* bar = root->tabBar();
        click(nativePoint(bar, bar->itemRect(1).center()));
        QCOMPARE(root->selectedIndex(), 1);
        click(nativePoint(bar, bar->itemRect(0).center()));
        QCOMPARE(root->selectedIndex(), 0);

        // The second row: its centre at 200 %.
        uikit::TableViewCell* cell = list()->tableView->cellForRowAtIndexPath({0, 1});
        QVERIFY(cell);
        click(nativeCentre(cell));
        uikit::NavigationController* nav = list()->navigationController();
        QVERIFY(harness::waitFor([&] { return qobject_cast<OrderDetailsViewController*>(nav->topViewController()); }));
        auto* details = qobject_cast<OrderDetailsViewController*>(nav->topViewController());
        QCOMPARE(details->orderID, list()->DataSource.at(1).value(QStringLiteral("orderId")).toString());
        settle();

        // An alert's "取消", at 200 %.
        tooles::MsgBox(QStringLiteral("缩放测试"));
        KVWAReminderClass::showAlertWithMessage(QStringLiteral("确认预约?"),
                                                {QStringLiteral("取消"), QStringLiteral("确定")}, 77, nullptr);
        QVERIFY(harness::waitFor([] { return harness::topAlert() && harness::topAlert()->tag() == 77; }));
        QPointer<uikit::AlertView> alert = harness::topAlert();
        int pressed = -1;
        alert->setClickedHandler([&](int index) { pressed = index; });
        shoot(QStringLiteral("alert"));
        click(nativeCentre(alert->buttonAtIndex(1)));
        QCOMPARE(pressed, 1);
        QVERIFY(harness::waitFor([&] { return harness::topAlert() && harness::topAlert() != alert.data(); }));
        click(nativeCentre(harness::topAlert()->buttonAtIndex(0)));
        QVERIFY(harness::waitFor([] { return harness::alertCount() == 0; }));
    }

    // The order list's pull-up at 200 %: a finger dragging up past the end loads the next page.
    void pullUpAtDoubleZoom()
    {
        zoom()->setPercent(200);
        uikit::TableView* t = list()->tableView;
        t->setContentOffset(QPointF(0, qMax<qreal>(0, t->contentSize().height() - t->height())));
        const int before = int(formsSentTo(*sim, kListPath).size());
        // 160 points up, in device pixels, then a rest so nothing is flung.
        drag(nativePoint(t, QPointF(t->width() / 2.0, t->height() - 20)), QPointF(0, -2 * 40), 4, 20, 150);
        QVERIFY(harness::waitFor([&] { return formsSentTo(*sim, kListPath).size() == before + 1 && listIdle(); }));
        QCOMPARE(formsSentTo(*sim, kListPath).last().value(QStringLiteral("page")).toString(), QStringLiteral("2"));
        QCOMPARE(list()->DataSource.size(), 20);
        shoot(QStringLiteral("order-list"));
    }

    // A picker at 200 %: opened by a click, turned by a finger and by the wheel, confirmed by a click.
    void pickerAtDoubleZoom()
    {
        zoom()->setPercent(200);
        uikit::TabBar* bar = root->tabBar();
        click(nativePoint(bar, bar->itemRect(1).center()));
        QCOMPARE(root->selectedIndex(), 1);
        settle();
        StatisticsViewController* screen = root->StatisticsVC;
        QAbstractButton* status = buttonWithTag(screen->view(), StatisticsViewController::StatusTag);
        QVERIFY(status);
        click(nativeCentre(status));
        QVERIFY(harness::waitFor([] { return harness::topPicker() && !harness::topPicker()->isSliding(); }));
        auto* options = qobject_cast<PickOptionsView*>(harness::topPicker());
        QVERIFY(options);
        uikit::PickerView* wheelView = options->pickerView();
        shoot(QStringLiteral("picker"));

        // One row up is 36 points: 72 device pixels in four moves, resting before the lift.
        drag(nativeCentre(wheelView), QPointF(0, -18), 4, 20, 150);
        QVERIFY(harness::waitFor([&] { return !wheelView->isTurning(); }));
        QCOMPARE(wheelView->selectedRow(), 1);
        wheel(nativeCentre(wheelView), 1);
        QVERIFY(harness::waitFor([&] { return !wheelView->isTurning(); }));
        QCOMPARE(wheelView->selectedRow(), 2);

        QPointer<uikit::PickerOverlay> picker = harness::topPicker();
        click(nativeCentre(picker->doneButton()));
        QVERIFY(harness::waitFor([&] { return picker.isNull(); }));
        QCOMPARE(screen->Lab_4->text(), StatisticsViewController::statusChoices().at(2).text);
    }

    // The shop's QR code at 200 %: every module a square of black or white, no grey edges.
    void qrPictureStaysCrisp()
    {
        DataModel::shareDataSource()->setCodePicUrl(sim->root() + QStringLiteral("/sim/shop/10001/qr.png"));
        zoom()->setPercent(200);
        auto* screen = new TwoDimensionalImageViewController;
        screen->NavBackBtn_is_show = true;
        list()->navigationController()->pushViewController(screen, false);
        QVERIFY(harness::waitFor([&] { return !screen->imageView->image().isNull(); }));
        settle();
        const QImage shown = screen->imageView->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), screen->imageView->size() * 2);
        int grey = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const int v = qGray(shown.pixel(x, y));
                grey += v > 40 && v < 215;
            }
        QCOMPARE(grey, 0);
        shoot(QStringLiteral("shop-qr"));
        DataModel::shareDataSource()->setCodePicUrl(QString());
    }

    // The screens people look at, at both ends of the zoom.
    void screenshots_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("100 %") << 100;
        QTest::newRow("200 %") << 200;
    }

    void screenshots()
    {
        QFETCH(int, percent);
        zoom()->setPercent(percent);
        harness::spin(100);
        shoot(QStringLiteral("order-list"));
        root->setSelectedIndex(2);
        settle();
        shoot(QStringLiteral("scan"));
        tooles::MsgBox(QStringLiteral("订单消费成功"));
        QVERIFY(harness::waitFor([] { return harness::alertCount() == 1; }));
        harness::spin(300);
        shoot(QStringLiteral("alert"));
        harness::dismissAllAlerts();
        window->setRootViewController(new uikit::NavigationController(new LoginViewController));
        settle();
        shoot(QStringLiteral("login"));
        QCOMPARE(window->grab().toImage().size(), QSize(320, 568) * (percent / 100.0));
    }

    // The zoom an employee chose comes back at the next start; --zoom is for one run only.
    void theZoomSurvivesARestart()
    {
        auto first = std::make_unique<AppDelegate>();
        first->applicationDidFinishLaunchingWithOptions();
        QCOMPARE(zoom()->percent(), 100);
        QVERIFY(QTest::qWaitForWindowExposed(first->window()));
        first->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(first->window()));
        QTest::keyClick(first->window()->windowHandle(), Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(first->window()->windowHandle(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(zoom()->percent(), 150);
        first.reset();

        uikit::UserDefaults::standardUserDefaults().reload();
        QCOMPARE(uikit::UserDefaults::standardUserDefaults().objectForKey(AppDelegate::kZoomKey).toInt(), 150);
        auto second = std::make_unique<AppDelegate>();
        second->applicationDidFinishLaunchingWithOptions();
        QCOMPARE(zoom()->percent(), 150);
        QVERIFY(QTest::qWaitForWindowExposed(second->window()));
        QCOMPARE(second->window()->windowHandle()->handle()->geometry().size(), QSize(480, 852));
        second.reset();

        auto third = std::make_unique<AppDelegate>();
        third->setStartZoom(200);
        third->applicationDidFinishLaunchingWithOptions();
        QCOMPARE(zoom()->percent(), 200);
        third.reset();
        uikit::UserDefaults::standardUserDefaults().reload();
        QCOMPARE(uikit::UserDefaults::standardUserDefaults().objectForKey(AppDelegate::kZoomKey).toInt(), 150);
        // The other four keys are not touched by any of it.
        for (const char* other : {"username", "password", "RememberPassword", "AutomaticLogin"})
            QVERIFY(!uikit::UserDefaults::standardUserDefaults().hasKey(QString::fromLatin1(other)));
        uikit::UserDefaults::standardUserDefaults().removeObjectForKey(AppDelegate::kZoomKey);
        uikit::UserDefaults::standardUserDefaults().synchronize();
        uikit::Application::setKeyWindow(window);
    }
};

QTEST_MAIN(TestZoom)
#include "test_zoom.moc"
