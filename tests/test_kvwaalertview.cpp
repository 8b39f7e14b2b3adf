// The two-button confirmation box: where it shows, how it moves, the order its blocks run in, and
// its keys at a desktop counter.

#include "Animation.h"
#include "Application.h"
#include "KVWAAlertView.h"
#include "ModalOverlay.h"
#include "NavigationController.h"
#include "UiHarness.h"
#include "ViewController.h"
#include "Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <memory>

namespace {

// Size of the final tilt a falling box ends at, compared exactly: negative after the left button,
// positive after the right one.
constexpr double kTilt = 0.2122;

// Snapshot of the box taken from its closed signal, since the box is deleted soon after and cannot
// be asked later.
struct Outcome {
    QRect finalGeometry;
    double finalRotation = 0;
    bool closed = false;
};

}   // namespace

// Each test gets a fresh window with a plain root controller from init() and loses it in
// cleanup(), so no box or backdrop carries over between rows.
class TestKVWAAlertView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dropsInOverBackdrop();
    void buttonPress_data();
    void buttonPress();
    void contentLineInThreePieces();
    void shownOverTopMostController_data();
    void shownOverTopMostController();
    void backdropTakesTouches();
    void dismissBlockMayCloseTheScreen();
    void keysPressTheButtons_data();
    void keysPressTheButtons();
    void rightButtonLooksDefault();
    void backKeyWithTheBoxOpen_data();
    void backKeyWithTheBoxOpen();
    void screenshot();

private:
    // An empty left title gives a box with the right button only, as buttonPress and
    // keysPressTheButtons rely on.
    KVWAAlertView* showBox(const QString& left = QStringLiteral("取消"), const QString& right = QStringLiteral("确认"));
    // The outcome must outlive the box's closed signal; callers keep it as a local of the test
    // function.
    void watch(KVWAAlertView* box, Outcome* outcome);
    // Records each block into the list in the order the box calls them, so two runs can be
    // compared entry by entry.
    static void logBlocks(KVWAAlertView* box, QStringList* log);
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Owns the window; resetting it in cleanup() takes down every controller and widget of the
    // test with it.
    std::unique_ptr<uikit::Window> m_window;
    uikit::ViewController* m_root = nullptr;
};

void TestKVWAAlertView::init()
{
    // Animations in most tests run at the harness scale; dropsInOverBackdrop holds real time
    // instead through its RealTime guard.
    uikit::setAnimationTimeScale(harness::kAnimationTimeScale);
    m_window = std::make_unique<uikit::Window>();
    m_root = new uikit::ViewController;
    m_window->setRootViewController(m_root);
    m_window->makeKeyAndVisible();
    // Clicks, key presses and grabs need a mapped window, so every test waits here first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestKVWAAlertView::cleanup()
{
    m_window.reset();
    // Lets queued events run, deferred deletions among them, before the next test builds its
    // window.
    QTest::qWait(0);
}

KVWAAlertView* TestKVWAAlertView::showBox(const QString& left, const QString& right)
{
    // No parent is given: show() itself attaches the box to the view of the topmost controller, as
    // shownOverTopMostController checks.
    auto* box = new KVWAAlertView(QStringLiteral("提示"), QStringLiteral("确认使用"), QStringLiteral("小车洗车"),
                                  QStringLiteral("服务?"), left, right);
    box->show();
    return box;
}

void TestKVWAAlertView::watch(KVWAAlertView* box, Outcome* outcome)
{
    // The box is the sender, so it is still alive while this lambda reads its geometry and
    // rotation.
    connect(box, &KVWAAlertView::closed, this, [box, outcome] {
        outcome->closed = true;
        outcome->finalGeometry = box->geometry();
        outcome->finalRotation = box->rotation();
    });
}

void TestKVWAAlertView::logBlocks(KVWAAlertView* box, QStringList* log)
{
    box->setLeftBlock([log] { *log << QStringLiteral("left"); });
    box->setRightBlock([log] { *log << QStringLiteral("right"); });
    box->setDismissBlock([log] { *log << QStringLiteral("dismiss"); });
}

// Through the window, as the window system hands a key over: to whatever has the focus.
void TestKVWAAlertView::press(int key, Qt::KeyboardModifiers modifiers)
{
    // Unlike keyClick on a widget, this reaches the box only if the box holds the focus.
    QTest::keyClick(m_window->windowHandle(), Qt::Key(key), modifiers);
}

void TestKVWAAlertView::dropsInOverBackdrop()
{
    const harness::RealTime realTime;
    QElapsedTimer moving;
    moving.start();
    // A QPointer so later checks can tell when the box has deleted itself.
    QPointer<KVWAAlertView> box = showBox();
    QWidget* view = m_root->view();
    QCOMPARE(box->parentWidget(), view);

    // Starts 140 points above the top edge, centred, tilted by -1/(2 pi).
    QVERIFY(box->isMoving());
    QCOMPARE(box->geometry().top(), -140);
    QCOMPARE(box->size(), QSize(245, 110));
    QVERIFY(std::abs(box->geometry().center().x() - view->rect().center().x()) <= 1);
    QCOMPARE(box->rotation(), -1.0 / (2.0 * M_PI));

    QWidget* backdrop = box->backImageView();
    QVERIFY(backdrop);
    QCOMPARE(backdrop->geometry(), view->rect());
    QVERIFY(backdrop->isVisible());
    // Black at alpha 0.6 over the white screen.
    QCOMPARE(backdrop->grab().toImage().pixelColor(5, 5), QColor(102, 102, 102));

    // On its way it is tilted less and less.
    QList<double> tilts;
    QList<int> tops;
    // Samples every 5 ms until the movement stops; the tilt rises from -1/(2 pi) towards 0 and the
    // top from -140 downward, so both lists must come out ascending.
    while (box->isMoving()) {
        tilts << box->rotation();
        tops << box->geometry().top();
        QTest::qWait(5);
    }
    // The movement takes its 0.35 seconds, at real time here.
    QCOMPARE(uikit::animationTimeScale(), 1.0);
    // 0.35 s is 350 ms; the bound of 330 leaves 20 ms for timer coarseness. The scale check above
    // makes the bound mean real milliseconds.
    QVERIFY2(moving.elapsed() >= 330, qPrintable(QString::number(moving.elapsed())));
    QVERIFY(std::is_sorted(tilts.begin(), tilts.end()));
    QVERIFY(std::is_sorted(tops.begin(), tops.end()));
    QCOMPARE(box->rotation(), 0.0);
    QVERIFY((box->geometry().center() - view->rect().center()).manhattanLength() <= 1);
    QVERIFY(box->isVisible());
    // The box is above the backdrop.
    QWidget* hit = view->childAt(box->geometry().center());
    QVERIFY(hit == box || box->isAncestorOf(hit));
    QCOMPARE(view->childAt(5, 5), backdrop);
}

void TestKVWAAlertView::buttonPress_data()
{
    QTest::addColumn<bool>("twoButtons");
    QTest::addColumn<bool>("pressLeft");
    QTest::addColumn<bool>("withBlocks");
    QTest::addColumn<QStringList>("calls");

    // The one-button row presses the right button because no left one exists; the rows without
    // blocks check that a press with nothing to call still closes the box.
    QTest::newRow("left") << true << true << true << QStringList{"dismiss", "left"};
    QTest::newRow("right") << true << false << true << QStringList{"dismiss", "right"};
    QTest::newRow("one button") << false << false << true << QStringList{"dismiss", "right"};
    QTest::newRow("left, no blocks") << true << true << false << QStringList{};
    QTest::newRow("right, no blocks") << true << false << false << QStringList{};
}

void TestKVWAAlertView::buttonPress()
{
    QFETCH(bool, twoButtons);
    QFETCH(bool, pressLeft);
    QFETCH(bool, withBlocks);
    QFETCH(QStringList, calls);

    // An empty left title removes the left button and centres the right one in the box.
    QPointer<KVWAAlertView> box = showBox(twoButtons ? QStringLiteral("取消") : QString());
    QCOMPARE(box->leftBtn() != nullptr, twoButtons);
    if (!twoButtons)
        QVERIFY(std::abs(box->rightBtn()->geometry().center().x() - box->rect().center().x()) <= 1);
    QStringList log;
    // Starts true and is ANDed at every block call, so one block run after the fall ended, or
    // before closing began, makes it false for good.
    bool fallingWhenCalled = true;
    auto note = [&](const char* name) {
        // name is copied because it is a parameter of the outer lambda and gone once that returns;
        // log, box and the flag are locals that outlive the box.
        return [&, name] {
            log << QString::fromLatin1(name);
            // Both blocks run as the box starts to fall, not when it has gone.
            fallingWhenCalled = fallingWhenCalled && box && box->isMoving() && box->isClosing();
        };
    };
    if (withBlocks) {
        box->setLeftBlock(note("left"));
        box->setRightBlock(note("right"));
        box->setDismissBlock(note("dismiss"));
    }
    Outcome outcome;
    watch(box, &outcome);
    // Presses are made only after the drop-in ends, so the press starts the fall from the resting
    // place.
    QTRY_VERIFY_WITH_TIMEOUT(!box->isMoving(), 1000);

    QPushButton* button = pressLeft ? box->leftBtn() : box->rightBtn();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(log, calls);
    QVERIFY(fallingWhenCalled);
    // leftLeave records which button answered; the sign of the falling tilt follows it.
    QCOMPARE(box->leftLeave(), pressLeft);
    QVERIFY(!box->backImageView());   // the backdrop goes at once

    // A second press while it falls is not another answer.
    (pressLeft ? box->leftBtnClicked() : box->rightBtnClicked());
    QCOMPARE(log, calls);

    // It falls tilted towards the pressed side, ends just below the bottom edge, and goes.
    QTRY_VERIFY(!box || std::abs(box->rotation()) > 0.01);
    if (box)
        QCOMPARE(box->rotation() < 0, pressLeft);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.closed, 1000);
    QCOMPARE(outcome.finalRotation, pressLeft ? -kTilt : kTilt);
    // The final top equals the view height: the box rests wholly below the bottom edge.
    QCOMPARE(outcome.finalGeometry.top(), m_root->view()->height());
    QTRY_VERIFY(box.isNull());
}

void TestKVWAAlertView::contentLineInThreePieces()
{
    // Sixty wide characters are far wider than the middle label may grow, so its 200-point cap is
    // reached.
    const QString longText(60, QChar(u'长'));
    for (const QString& middle : {QStringLiteral("小车洗车"), longText}) {
        auto box
            = std::make_unique<KVWAAlertView>(QStringLiteral("提示"), QStringLiteral("确认使用"), middle,
                                              QStringLiteral("服务?"), QStringLiteral("取消"), QStringLiteral("确认"));
        const QRect a = box->alertContentLabel()->geometry();
        const QRect b = box->alertMiddleLabel()->geometry();
        const QRect c = box->alertRightLabel()->geometry();
        // QRect::right() is left + width - 1, so right() + 1 == left() means the pieces touch with
        // no gap or overlap.
        QCOMPARE(a.right() + 1, b.left());
        QCOMPARE(b.right() + 1, c.left());
        QCOMPARE(a.top(), b.top());
        QVERIFY(b.width() <= 200);
        // The first piece is right-aligned in its rectangle.
        QCOMPARE(box->alertContentLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QVERIFY(box->alertMiddleLabel()->palette().color(QPalette::WindowText).blue() > 200);
        if (middle == longText) {
            QCOMPARE(b.width(), 200);
        } else {
            // A short line is centred as a whole.
            QVERIFY(std::abs((a.left() + c.right()) / 2 - 245 / 2) <= 1);
        }
    }
}

void TestKVWAAlertView::shownOverTopMostController_data()
{
    // How many controllers are presented in a chain above the root before the box is shown.
    QTest::addColumn<int>("presented");
    QTest::newRow("root") << 0;
    QTest::newRow("one presented") << 1;
    QTest::newRow("presented over presented") << 2;
}

void TestKVWAAlertView::shownOverTopMostController()
{
    QFETCH(int, presented);
    uikit::ViewController* top = m_root;
    for (int i = 0; i < presented; ++i) {
        auto* next = new uikit::ViewController;
        top->presentViewController(next, false);
        top = next;
    }
    // With 2, the root presents one controller and that one presents the next; the top of the
    // chain is the second.
    QCOMPARE(m_root->topPresentedController(), top);

    QPointer<KVWAAlertView> box = showBox();
    QCOMPARE(box->parentWidget(), top->view());
    // The backdrop goes into the same view as the box, so it covers exactly the screen the box
    // sits on.
    QCOMPARE(box->backImageView()->parentWidget(), top->view());
    QTRY_VERIFY_WITH_TIMEOUT(!box->isMoving(), 1000);
    // Seen on top of everything in the window.
    const QPoint centre = m_window->rect().center();
    QWidget* hit = m_window->childAt(centre);
    QVERIFY(hit == box || box->isAncestorOf(hit));
    // Closes the box so the row ends without an open box, and waits until it has deleted itself.
    box->rightBtnClicked();
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 1000);
}

void TestKVWAAlertView::backdropTakesTouches()
{
    // A button of the screen below the backdrop.
    auto* below = new QPushButton(QStringLiteral("下面"), m_root->view());
    // The point (20, 20) used below lies inside this button.
    below->setGeometry(10, 10, 80, 30);
    below->show();
    int belowClicks = 0;
    connect(below, &QPushButton::clicked, this, [&] { ++belowClicks; });

    QPointer<KVWAAlertView> box = showBox();
    int blocks = 0;
    box->setDismissBlock([&] { ++blocks; });
    QTRY_VERIFY_WITH_TIMEOUT(!box->isMoving(), 1000);

    QWidget* hit = m_root->view()->childAt(20, 20);
    QCOMPARE(hit, box->backImageView());
    // The backdrop fills the view from its origin, so (20, 20) is the same point in the backdrop's
    // coordinates and in the view's.
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::qWait(50);
    // The tap neither reaches the button below nor closes the box or runs its dismiss block.
    QCOMPARE(belowClicks, 0);
    QCOMPARE(blocks, 0);
    QVERIFY(box && !box->isClosing());
    QVERIFY(box->isVisible());
}

void TestKVWAAlertView::dismissBlockMayCloseTheScreen()
{
    auto* presented = new uikit::ViewController;
    m_root->presentViewController(presented, false);
    QPointer<KVWAAlertView> box = showBox();
    QTRY_VERIFY_WITH_TIMEOUT(!box->isMoving(), 1000);
    QStringList log;
    // The screen goes (and its view with the box) as soon as the box starts closing.
    box->setDismissBlock([&] {
        log << QStringLiteral("dismiss");
        // Deleting the controller inside the block deletes the box while it is still handling the
        // click; the right block must still run after it.
        delete presented;
    });
    box->setRightBlock([&] { log << QStringLiteral("right"); });
    QTest::mouseClick(box->rightBtn(), Qt::LeftButton);
    QCOMPARE(log, (QStringList{"dismiss", "right"}));
    QVERIFY(box.isNull());
    // Longer than the 0.35 s fall, so any movement still pending on the deleted box would have run
    // by now.
    QTest::qWait(400);   // the stopped movement must not touch anything
}

void TestKVWAAlertView::keysPressTheButtons_data()
{
    QTest::addColumn<bool>("twoButtons");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("whileDropping");
    QTest::addColumn<bool>("left");

    // Return and keypad Enter stand for the right button and Escape for the left one, unless the
    // box has only the right one.
    QTest::newRow("Enter") << true << int(Qt::Key_Return) << false << false;
    QTest::newRow("keypad Enter") << true << int(Qt::Key_Enter) << false << false;
    QTest::newRow("Escape") << true << int(Qt::Key_Escape) << false << true;
    QTest::newRow("one button, Enter") << false << int(Qt::Key_Return) << false << false;
    QTest::newRow("one button, Escape: the only way out") << false << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Enter while it drops in") << true << int(Qt::Key_Return) << true << false;
    QTest::newRow("Escape while it drops in") << true << int(Qt::Key_Escape) << true << true;
}

void TestKVWAAlertView::keysPressTheButtons()
{
    QFETCH(bool, twoButtons);
    QFETCH(int, key);
    QFETCH(bool, whileDropping);
    QFETCH(bool, left);
    const QString leftTitle = twoButtons ? QStringLiteral("取消") : QString();

    // The mouse on the button the key stands for.
    QStringList byMouse;
    // A reference run by mouse on the button the key stands for; it is deleted before the second
    // box appears so only one box is up for the key.
    QPointer<KVWAAlertView> clicked = showBox(leftTitle);
    logBlocks(clicked, &byMouse);
    QTRY_VERIFY_WITH_TIMEOUT(!clicked->isMoving(), 1000);
    QTest::mouseClick(left ? clicked->leftBtn() : clicked->rightBtn(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(clicked.isNull(), 1000);

    QStringList byKey;
    Outcome outcome;
    QPointer<KVWAAlertView> box = showBox(leftTitle);
    logBlocks(box, &byKey);
    watch(box, &outcome);
    if (whileDropping)
        QVERIFY(box->isMoving() && !box->isClosing());
    else
        QTRY_VERIFY_WITH_TIMEOUT(!box->isMoving(), 1000);
    press(key);
    QCOMPARE(byKey, byMouse);
    QCOMPARE(byKey.last(), left ? QStringLiteral("left") : QStringLiteral("right"));
    QCOMPARE(box->leftLeave(), left);
    // Once the answer is given the box no longer counts as an open modal overlay, even though it
    // is still falling.
    QVERIFY(!uikit::anyModalOverlayOpen());

    // Answered once: the keys while it falls reach nothing.
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    QCOMPARE(byKey, byMouse);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.closed, 1000);
    QCOMPARE(outcome.finalRotation, left ? -kTilt : kTilt);
}

void TestKVWAAlertView::rightButtonLooksDefault()
{
    QPointer<KVWAAlertView> box = showBox();
    // Polishing applies the style before the fonts are read; without it font() could report the
    // unstyled value.
    box->rightBtn()->ensurePolished();
    box->leftBtn()->ensurePolished();
    QVERIFY(box->rightBtn()->isDefault());
    QVERIFY(box->rightBtn()->font().bold());
    QVERIFY(!box->leftBtn()->isDefault());
    QVERIFY(!box->leftBtn()->font().bold());
}

void TestKVWAAlertView::backKeyWithTheBoxOpen_data()
{
    QTest::addColumn<int>("key");
    // Modifiers are stored as an int and turned back into flags when used.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toWindowWidget");
    QTest::addColumn<QStringList>("calls");

    // Escape is the box's left button; Alt+Left is nobody's while the box is up.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << QStringList{"dismiss", "left"};
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << false << QStringList{};
    // Sent to the window widget itself, as when nothing in it has the focus: the back key hears it
    // first there.
    QTest::newRow("Escape to the window widget")
        << int(Qt::Key_Escape) << int(Qt::NoModifier) << true << QStringList{"dismiss", "left"};
    QTest::newRow("Alt+Left to the window widget")
        << int(Qt::Key_Left) << int(Qt::AltModifier) << true << QStringList{};
}

void TestKVWAAlertView::backKeyWithTheBoxOpen()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, toWindowWidget);
    QFETCH(QStringList, calls);

    // A pushed screen, which the back key would pop.
    auto* first = new uikit::ViewController;
    auto* second = new uikit::ViewController;
    auto* nav = new uikit::NavigationController(first);
    m_window->setRootViewController(nav);
    nav->pushViewController(second, false);
    QCOMPARE(nav->viewControllers().size(), 2);

    QPointer<KVWAAlertView> box = showBox();
    // The navigation controller is now the root and nothing is presented on it, so the box
    // attaches to its view.
    QCOMPARE(box->parentWidget(), nav->view());
    QStringList log;
    logBlocks(box, &log);
    QTRY_VERIFY_WITH_TIMEOUT(!box->isMoving(), 1000);

    if (toWindowWidget)
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    else
        press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(log, calls);
    // The stack is unchanged: the key answered the box or reached nothing, but never went back a
    // screen.
    QCOMPARE(nav->viewControllers(), (QList<uikit::ViewController*>{first, second}));
    // With no block called, the box is still up and is closed here through its left button.
    if (calls.isEmpty()) {
        QVERIFY(box && !box->isClosing());
        box->leftBtnClicked();
    }
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 1000);
    QCOMPARE(nav->viewControllers(), (QList<uikit::ViewController*>{first, second}));

    // With the box gone the same key goes back.
    QVERIFY(!uikit::anyModalOverlayOpen());
    press(key, Qt::KeyboardModifiers(modifiers));
    // The pop may be animated, so the stack is polled until only the first controller remains.
    QTRY_COMPARE(nav->viewControllers(), QList<uikit::ViewController*>{first});
}

void TestKVWAAlertView::screenshot()
{
    QPointer<KVWAAlertView> box = showBox();
    // Grabs partway through the drop, once the tilt has passed -0.08, or at its end if the
    // movement stops first.
    while (box->isMoving() && box->rotation() < -0.08)
        QTest::qWait(5);
    // Only the resting screenshot is checked to have been saved; the other two are kept when
    // possible.
    m_window->grab().save(QDir::temp().filePath(QStringLiteral("korvane-alert-dropping.png")));
    QTRY_VERIFY_WITH_TIMEOUT(!box->isMoving(), 1000);
    QVERIFY(m_window->grab().save(QDir::temp().filePath(QStringLiteral("korvane-alert.png"))));
    box->leftBtnClicked();
    QTest::qWait(150);
    m_window->grab().save(QDir::temp().filePath(QStringLiteral("korvane-alert-falling.png")));
}

// QTEST_MAIN builds the QApplication and runs every private slot; the moc include is needed
// because the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestKVWAAlertView)
#include "test_kvwaalertview.moc"
