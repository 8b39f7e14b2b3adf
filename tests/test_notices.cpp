// Alerts and progress notices as the employee sees them.
#include "AlertView.h"
#include "Application.h"
#include "KVWAReminderClass.h"
#include "ProgressOverlay.h"
#include "UiHarness.h"
#include "Window.h"
#include "tooles.h"

#include <QDir>
#include <QLabel>
#include <QTest>

// Delegate that keeps every button press it is told about, so tests can check which alert answered
// and in what order.
class Recorder
    : public QObject
    , public uikit::AlertViewDelegate {
    Q_OBJECT
public:
    // In arrival order; the tag is read at click time, so a tag set after showing still counts.
    QList<QPair<int, int>> answers;   // tag, index
    void alertViewClickedButtonAtIndex(uikit::AlertView* alert, int index) override
    {
        answers.append({alert->tag(), index});
    }
};

class TestNotices : public QObject {
    Q_OBJECT

    uikit::Window* window = nullptr;

    // Counts overlays of one mode on the key window, leaving out those already fading out.
    static int overlaysShown(uikit::ProgressOverlay::Mode mode)
    {
        int n = 0;
        for (auto* o : uikit::ProgressOverlay::overlaysOn(uikit::Application::keyWindow()))
            if (o->mode() == mode && !o->isHiding())
                ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        // Temporary preferences keep the tests away from the real stored settings.
        harness::useTemporaryPreferences();
        window = harness::makeWindow();
    }
    // Both notice slots are removed at once, and the wait ensures no overlay carries into the next
    // test.
    void cleanup()
    {
        harness::dismissAllAlerts();
        tooles::removeHUD(0);
        KVWAReminderClass::removeHUD(0);
        harness::waitFor([] { return uikit::ProgressOverlay::overlaysOn(uikit::Application::keyWindow()).isEmpty(); });
    }
    void cleanupTestCase() { delete window; }

    void alertButtons_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<QStringList>("buttons");
        // One button without cancel; with cancel the second button is the cancel.
        QTest::newRow("one button") << false << QStringList{"确定"};
        QTest::newRow("two buttons") << true << QStringList{"确定", "取消"};
    }

    void alertButtons()
    {
        QFETCH(bool, withCancel);
        QFETCH(QStringList, buttons);
        Recorder delegate;
        uikit::AlertView* alert = KVWAReminderClass::showAlertViewWithTitle(
            QStringLiteral("提示"), QStringLiteral("内容"), &delegate, withCancel);
        alert->setTag(77);
        QCOMPARE(harness::alertTitle(), QStringLiteral("提示"));
        QCOMPARE(harness::alertButtons(), buttons);
        // Presses the last button: confirm in the one-button row, cancel in the other.
        const int last = int(buttons.size()) - 1;
        QVERIFY(harness::pressAlertButton(last));
        // The delegate hears once, with the tag set after showing and the pressed index.
        QCOMPARE(delegate.answers, (QList<QPair<int, int>>{{77, last}}));
        QCOMPARE(harness::alertCount(), 0);
    }

    void stackedAlertsAnswerOnceEach()
    {
        Recorder delegate;
        auto* first = KVWAReminderClass::showAlertViewWithTitle({}, QStringLiteral("一"), &delegate, true);
        first->setTag(1);
        auto* second = KVWAReminderClass::showAlertViewWithTitle({}, QStringLiteral("二"), &delegate, true);
        second->setTag(2);
        QCOMPARE(harness::alertCount(), 2);
        // The newest alert is on top.
        QCOMPARE(harness::alertMessage(), QStringLiteral("二"));
        second->clickButtonAtIndex(1);
        second->clickButtonAtIndex(0);   // a second press of a gone alert is ignored
        QCOMPARE(harness::alertMessage(), QStringLiteral("一"));
        harness::pressAlertButton(0);
        // Each alert answers once, newest first: index 1 from tag 2, then index 0 from tag 1.
        QCOMPARE(delegate.answers, (QList<QPair<int, int>>{{2, 1}, {1, 0}}));
    }

    void delegateGoneBeforeTheAnswer()
    {
        auto* delegate = new Recorder;
        KVWAReminderClass::showAlertViewWithTitle({}, QStringLiteral("x"), delegate, false);
        // Deleted while its alert is still up.
        delete delegate;
        QVERIFY(harness::pressAlertButton(0));   // no crash, nobody to tell
        QCOMPARE(harness::alertCount(), 0);
    }

    void messageBoxKeepsLeadingLineBreak()
    {
        tooles::MsgBox(QStringLiteral("\n请求超时"));
        QCOMPARE(harness::alertTitle(), QString());
        QCOMPARE(harness::alertMessage(), QStringLiteral("\n请求超时"));
        QCOMPARE(harness::alertButtons(), QStringList{QStringLiteral("确定")});
        auto* label = harness::topAlert()->findChild<QLabel*>(QStringLiteral("alertMessage"));
        QVERIFY(label);
        // The label keeps the leading line break instead of trimming it.
        QVERIFY(label->text().startsWith(QLatin1Char('\n')));
    }

    void secondTextNoticeDroppedWhileFirstIsUp()
    {
        KVWAReminderClass::showHUDWithText(QStringLiteral("暂无资源"), 0.3);
        // Dropped, not queued: a text notice is already showing.
        KVWAReminderClass::showHUDWithText(QStringLiteral("第二条"), 0.3);
        QCOMPARE(uikit::ProgressOverlay::overlaysOn(window).size(), 1);
        QCOMPARE(uikit::ProgressOverlay::overlaysOn(window).first()->text(), QStringLiteral("暂无资源"));
        // The first notice goes after its 0.3 duration, and only then is a new one accepted.
        QVERIFY(harness::waitFor([] { return !KVWAReminderClass::isTextNoticeShown(); }));
        KVWAReminderClass::showHUDWithText(QStringLiteral("第二条"), 0.3);
        bool found = false;
        // Searched among all overlays, since the first may still be fading out.
        for (auto* o : uikit::ProgressOverlay::overlaysOn(window))
            found = found || o->text() == QStringLiteral("第二条");
        QVERIFY(found);
    }

    void lookOfAlertAndNotice()
    {
        tooles::showHUD(QStringLiteral("正在登录"));
        KVWAReminderClass::showAlertViewWithTitle(QStringLiteral("提示"), QStringLiteral("确认使用订单?"), nullptr,
                                                  true);
        harness::spin(400);
        // Only asserts that the window renders; the two image files are written for inspection.
        const QImage shot = window->grab().toImage();
        QVERIFY(!shot.isNull());
        harness::screenshot(window, QDir::temp().filePath(QStringLiteral("korvane-alert.png")));
        harness::dismissAllAlerts();
        harness::spin(100);
        harness::screenshot(window, QDir::temp().filePath(QStringLiteral("korvane-progress.png")));
    }

    void removeWithoutShowDoesNothing()
    {
        tooles::removeHUD(0);
        KVWAReminderClass::removeHUD(0);
        QVERIFY(!tooles::currentHUD());
        QVERIFY(!KVWAReminderClass::currentHUD());
        QVERIFY(uikit::ProgressOverlay::overlaysOn(window).isEmpty());
    }

    // tooles and KVWAReminderClass keep separate progress notices; removing one never touches the
    // other.
    void slotsAreIndependent()
    {
        tooles::showHUD(QStringLiteral("正在登录"));
        KVWAReminderClass::removeHUD(0);
        harness::spin(50);
        QVERIFY(tooles::currentHUD());
        QCOMPARE(overlaysShown(uikit::ProgressOverlay::Indeterminate), 1);

        KVWAReminderClass::showHUD(QStringLiteral("正在处理"));
        QCOMPARE(overlaysShown(uikit::ProgressOverlay::Indeterminate), 2);
        tooles::removeHUD(0);
        QVERIFY(!tooles::currentHUD());
        QVERIFY(KVWAReminderClass::currentHUD());
        // Waited for, because removal does not take effect at once.
        QVERIFY(harness::waitFor([] { return overlaysShown(uikit::ProgressOverlay::Indeterminate) == 1; }));
        KVWAReminderClass::removeHUD(0);
        QVERIFY(harness::waitFor(
            [] { return uikit::ProgressOverlay::overlaysOn(uikit::Application::keyWindow()).isEmpty(); }));
        QVERIFY(!KVWAReminderClass::currentHUD());
    }

    void replacedNoticeDoesNotStayForever()
    {
        KVWAReminderClass::showHUD(QStringLiteral("一"));
        KVWAReminderClass::showHUD(QStringLiteral("二"));
        KVWAReminderClass::removeHUD(0);
        // Showing twice and removing once must leave no overlay behind.
        QVERIFY(harness::waitFor(
            [] { return uikit::ProgressOverlay::overlaysOn(uikit::Application::keyWindow()).isEmpty(); }));
    }

    void removeAfterDelayStartsLater()
    {
        KVWAReminderClass::showHUD(QStringLiteral("正在处理"));
        // A delay of 1 holds the removal back: after 400 ms the notice is still up, and it must be
        // gone within 3000 ms.
        KVWAReminderClass::removeHUD(1);
        harness::spin(400);
        QCOMPARE(uikit::ProgressOverlay::overlaysOn(window).size(), 1);   // still on screen
        QVERIFY(harness::waitFor(
            [] { return uikit::ProgressOverlay::overlaysOn(uikit::Application::keyWindow()).isEmpty(); }, 3000));
    }
};

QTEST_MAIN(TestNotices)
#include "test_notices.moc"
