// Alerts at a desktop counter: Enter is the confirming button and Escape the cancelling one, the
// top-most alert, sheet or confirmation box alone hears them, and a held key answers one of them
// only. Keys go in through the window, as the window system hands them over, so the focus
// decides who gets them.
#include "ActionSheet.h"
#include "AlertView.h"
#include "Application.h"
#include "KVWAAlertView.h"
#include "ModalOverlay.h"
#include "UiHarness.h"
#include "ViewController.h"
#include "Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using uikit::AlertView;

namespace {

// What the delegate heard: the index and what the field held at that moment.
class Recorder
    : public QObject
    , public uikit::AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView* alert, int index) override
    {
        indexes << index;
        QLineEdit* field = alert->textFieldAtIndex(0);
        texts << (field ? field->text() : QString());
    }
    QList<int> indexes;
    QStringList texts;
};

enum class Kind { Alert, Sheet, Box };

struct AlertForm {
    QStringList buttons;
    int cancelIndex = -1;   // -1: as built
    bool textField = false;
};

}   // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(AlertForm)

class TestAlertKeys : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysPressTheMatchingButton_data();
    void keysPressTheMatchingButton();
    void confirmingButtonLooksDefault_data();
    void confirmingButtonLooksDefault();
    void textFieldKeepsItsEditingKeys();
    void topMostHearsTheKeys_data();
    void topMostHearsTheKeys();
    void heldKeyAnswersOnce_data();
    void heldKeyAnswersOnce();
    void repeatsAloneNeverAnswer_data();
    void repeatsAloneNeverAnswer();
    void keyThatOpensItDoesNotAnswerIt_data();
    void keyThatOpensItDoesNotAnswerIt();
    void screenBelowHearsNothing_data();
    void screenBelowHearsNothing();
    void doubleClickThatOpensItDoesNotAnswerIt_data();
    void doubleClickThatOpensItDoesNotAnswerIt();

private:
    AlertView* showAlert(const AlertForm& form, QObject* delegate);
    QPointer<QWidget> show(Kind kind, const QString& name);
    void press(int key);
    void typeIntoWindow(const char* text);
    QPoint centreInWindow(const QWidget* widget) const;
    QLineEdit* focusedField();
    static void answersToReturn();

    std::unique_ptr<uikit::Window> m_window;
    uikit::ViewController* m_root = nullptr;
    QStringList m_log;   // "<name>:<answer>" of each overlay, in the order they were answered
};

void TestAlertKeys::init()
{
    m_window = std::make_unique<uikit::Window>();
    m_root = new uikit::ViewController;
    m_window->setRootViewController(m_root);
    m_window->makeKeyAndVisible();
    // A bare X server has no window manager to give the new window the focus.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(harness::xdotool(
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(m_window->winId())}));
    }
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_log.clear();
}

void TestAlertKeys::cleanup()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!uikit::anyModalOverlayOpen());
}

AlertView* TestAlertKeys::showAlert(const AlertForm& form, QObject* delegate)
{
    auto* alert = new AlertView(QStringLiteral("提示"), QStringLiteral("确认使用订单?"), delegate, form.buttons);
    if (form.textField)
        alert->setAlertViewStyle(AlertView::PlainTextInput);
    if (form.cancelIndex >= 0)
        alert->setCancelButtonIndex(form.cancelIndex);
    alert->show();
    return alert;
}

// One overlay of each kind, answered into m_log: an alert "取消"/"确定", a sheet of two entries and
// a cancel entry, a confirmation box "取消"/"确定".
QPointer<QWidget> TestAlertKeys::show(Kind kind, const QString& name)
{
    auto note = [this, name](const QString& answer) { m_log << name + QLatin1Char(':') + answer; };
    switch (kind) {
    case Kind::Alert: {
        auto* alert = showAlert({{QStringLiteral("取消"), QStringLiteral("确定")}}, nullptr);
        connect(alert, &AlertView::clicked, this, [note](int i) { note(QString::number(i)); });
        return alert;
    }
    case Kind::Sheet: {
        auto* sheet = new uikit::ActionSheet(QString(), nullptr, QStringLiteral("取消"),
                                             {QStringLiteral("今天"), QStringLiteral("昨天")});
        connect(sheet, &uikit::ActionSheet::clicked, this, [note](int i) { note(QString::number(i)); });
        sheet->showInView(nullptr);
        return sheet;
    }
    case Kind::Box: {
        auto* box = new KVWAAlertView(QString(), QStringLiteral("确定选择"), name, QStringLiteral("服务？"),
                                      QStringLiteral("取消"), QStringLiteral("确定"));
        box->setLeftBlock([note] { note(QStringLiteral("left")); });
        box->setRightBlock([note] { note(QStringLiteral("right")); });
        box->show();
        return box;
    }
    }
    return nullptr;
}

void TestAlertKeys::press(int key)
{
    QTest::keyClick(m_window->windowHandle(), Qt::Key(key));
}

void TestAlertKeys::typeIntoWindow(const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(m_window->windowHandle(), *c);
}

QPoint TestAlertKeys::centreInWindow(const QWidget* widget) const
{
    return widget->mapTo(m_window.get(), widget->rect().center());
}

// A field of the screen, with the focus.
QLineEdit* TestAlertKeys::focusedField()
{
    auto* field = new QLineEdit(m_root->view());
    field->setGeometry(10, 80, 200, 30);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    return field;
}

void TestAlertKeys::keysPressTheMatchingButton_data()
{
    QTest::addColumn<AlertForm>("form");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("button");

    const AlertForm one{{QStringLiteral("确定")}};
    const AlertForm two{{QStringLiteral("取消"), QStringLiteral("确认")}};
    const AlertForm three{{QStringLiteral("取消"), QStringLiteral("继续扫描"), QStringLiteral("查看详情")}};
    const AlertForm field{{QStringLiteral("取消"), QStringLiteral("确定")}, -1, true};
    const AlertForm okFirst{{QStringLiteral("确定"), QStringLiteral("取消")}, 1};

    QTest::newRow("one button, Enter") << one << int(Qt::Key_Return) << 0;
    QTest::newRow("one button, Escape: the only way out") << one << int(Qt::Key_Escape) << 0;
    QTest::newRow("two buttons, Enter") << two << int(Qt::Key_Return) << 1;
    QTest::newRow("two buttons, keypad Enter") << two << int(Qt::Key_Enter) << 1;
    QTest::newRow("two buttons, Escape") << two << int(Qt::Key_Escape) << 0;
    QTest::newRow("three buttons, Enter") << three << int(Qt::Key_Return) << 2;
    QTest::newRow("three buttons, Escape") << three << int(Qt::Key_Escape) << 0;
    QTest::newRow("text field, Enter") << field << int(Qt::Key_Return) << 1;
    QTest::newRow("text field, Escape") << field << int(Qt::Key_Escape) << 0;
    QTest::newRow("确定 before 取消, Enter") << okFirst << int(Qt::Key_Return) << 0;
    QTest::newRow("确定 before 取消, Escape") << okFirst << int(Qt::Key_Escape) << 1;
}

void TestAlertKeys::keysPressTheMatchingButton()
{
    QFETCH(AlertForm, form);
    QFETCH(int, key);
    QFETCH(int, button);

    // The mouse first: a tap on the button the key stands for.
    Recorder byMouse;
    AlertView* alert = showAlert(form, &byMouse);
    if (form.textField)
        typeIntoWindow("ab");
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, centreInWindow(alert->buttonAtIndex(button)));
    QCOMPARE(byMouse.indexes, QList<int>{button});
    QCOMPARE(harness::alertCount(), 0);

    Recorder byKey;
    QPointer<AlertView> keyed = showAlert(form, &byKey);
    QCOMPARE(QApplication::focusWidget(),
             form.textField ? static_cast<QWidget*>(keyed->textFieldAtIndex(0)) : keyed.data());
    if (form.textField)
        typeIntoWindow("ab");
    press(key);
    QCOMPARE(byKey.indexes, byMouse.indexes);
    QCOMPARE(byKey.texts, byMouse.texts);
    QCOMPARE(byKey.texts.first(), form.textField ? QStringLiteral("ab") : QString());
    QVERIFY(!uikit::anyModalOverlayOpen());

    // Answered once: the same key again reaches nothing.
    press(key);
    QCOMPARE(byKey.indexes.size(), 1);
    QVERIFY(harness::waitFor([&] { return keyed.isNull(); }));
}

void TestAlertKeys::confirmingButtonLooksDefault_data()
{
    QTest::addColumn<AlertForm>("form");
    QTest::addColumn<int>("confirming");

    QTest::newRow("one button") << AlertForm{{QStringLiteral("确定")}} << 0;
    QTest::newRow("two buttons") << AlertForm{{QStringLiteral("否"), QStringLiteral("是")}} << 1;
    QTest::newRow("three buttons") << AlertForm{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}} << 2;
    QTest::newRow("确定 before 取消") << AlertForm{{QStringLiteral("确定"), QStringLiteral("取消")}, 1} << 0;
}

void TestAlertKeys::confirmingButtonLooksDefault()
{
    QFETCH(AlertForm, form);
    QFETCH(int, confirming);

    AlertView* alert = showAlert(form, nullptr);
    QCOMPARE(alert->confirmButtonIndex(), confirming);
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
        QPushButton* b = alert->buttonAtIndex(i);
        b->ensurePolished();
        QCOMPARE(b->isDefault(), i == confirming);
        QCOMPARE(b->font().bold(), i == confirming);
    }
}

void TestAlertKeys::textFieldKeepsItsEditingKeys()
{
    Recorder delegate;
    AlertView* alert = showAlert({{QStringLiteral("取消"), QStringLiteral("确定")}, -1, true}, &delegate);
    QLineEdit* field = alert->textFieldAtIndex(0);
    typeIntoWindow("acx");
    press(Qt::Key_Backspace);
    press(Qt::Key_Left);
    typeIntoWindow("b");
    // Tab would take the focus out from under the alert to the screen below.
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->text(), QStringLiteral("abc"));
    QVERIFY(delegate.indexes.isEmpty());

    press(Qt::Key_Enter);
    QCOMPARE(delegate.indexes, QList<int>{1});
    QCOMPARE(delegate.texts, QStringList{QStringLiteral("abc")});
}

void TestAlertKeys::topMostHearsTheKeys_data()
{
    QTest::addColumn<Kind>("first");
    QTest::addColumn<Kind>("second");
    QTest::addColumn<QStringList>("answers");

    // Return: the alert's "确定" (1), the sheet's first entry (0), the box's right button.
    QTest::newRow("alert over alert") << Kind::Alert << Kind::Alert << QStringList{"second:1", "first:1"};
    QTest::newRow("alert over sheet") << Kind::Sheet << Kind::Alert << QStringList{"second:1", "first:0"};
    QTest::newRow("sheet over alert") << Kind::Alert << Kind::Sheet << QStringList{"second:0", "first:1"};
    QTest::newRow("alert over box") << Kind::Box << Kind::Alert << QStringList{"second:1", "first:right"};
    QTest::newRow("box over box") << Kind::Box << Kind::Box << QStringList{"second:right", "first:right"};
    // The box sits on the screen; an alert already open stays drawn over it, and keeps the keys.
    QTest::newRow("box under an open alert") << Kind::Alert << Kind::Box << QStringList{"first:1", "second:right"};
}

void TestAlertKeys::topMostHearsTheKeys()
{
    QFETCH(Kind, first);
    QFETCH(Kind, second);
    QFETCH(QStringList, answers);

    show(first, QStringLiteral("first"));
    show(second, QStringLiteral("second"));
    press(Qt::Key_Return);
    QCOMPARE(m_log, answers.mid(0, 1));
    // The other one has the keys now.
    press(Qt::Key_Return);
    QCOMPARE(m_log, answers);
    QVERIFY(!uikit::anyModalOverlayOpen());
}

void TestAlertKeys::heldKeyAnswersOnce_data()
{
    QTest::addColumn<Kind>("next");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("xStyle");
    QTest::addColumn<QString>("answer");

    QTest::newRow("alert, Return") << Kind::Alert << int(Qt::Key_Return) << false << QStringLiteral("next:1");
    QTest::newRow("alert, Escape") << Kind::Alert << int(Qt::Key_Escape) << false << QStringLiteral("next:0");
    QTest::newRow("sheet, Return") << Kind::Sheet << int(Qt::Key_Return) << false << QStringLiteral("next:0");
    QTest::newRow("box, Return") << Kind::Box << int(Qt::Key_Return) << false << QStringLiteral("next:right");
    QTest::newRow("box, Escape") << Kind::Box << int(Qt::Key_Escape) << false << QStringLiteral("next:left");
    // As X sends a held key: a release and a press at the same server time, not flagged as repeats.
    QTest::newRow("alert, Return, X pairs") << Kind::Alert << int(Qt::Key_Return) << true << QStringLiteral("next:1");
    QTest::newRow("box, Escape, X pairs") << Kind::Box << int(Qt::Key_Escape) << true << QStringLiteral("next:left");
}

void TestAlertKeys::heldKeyAnswersOnce()
{
    QFETCH(Kind, next);
    QFETCH(int, key);
    QFETCH(bool, xStyle);
    QFETCH(QString, answer);

    // Answering the first alert brings up the next question under the finger.
    auto* first = showAlert({{QStringLiteral("取消"), QStringLiteral("确定")}}, nullptr);
    connect(first, &AlertView::clicked, this, [&](int i) {
        m_log << QStringLiteral("first:%1").arg(i);
        show(next, QStringLiteral("next"));
    });
    QWindow* handle = m_window->windowHandle();
    // A key from the window system, with a scan code and the server's time in milliseconds.
    auto fromX = [&](QEvent::Type type, quint64 time) {
        QKeyEvent event(type, key, Qt::NoModifier, 9, 0, 0);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(handle, &event);
    };
    if (xStyle)
        fromX(QEvent::KeyPress, 1000);
    else
        QTest::simulateEvent(handle, true, key, Qt::NoModifier, QString(), false);
    QCOMPARE(m_log.size(), 1);

    // The key stays down and repeats.
    if (xStyle) {
        for (quint64 time = 1500; time < 1700; time += 33) {
            fromX(QEvent::KeyRelease, time);
            fromX(QEvent::KeyPress, time);
        }
    } else {
        // Flagged as repeats, with and without releases in between.
        for (int i = 0; i < 3; ++i)
            QTest::simulateEvent(handle, true, key, Qt::NoModifier, QString(), true);
        for (int i = 0; i < 3; ++i) {
            QTest::simulateEvent(handle, false, key, Qt::NoModifier, QString(), true);
            QTest::simulateEvent(handle, true, key, Qt::NoModifier, QString(), true);
        }
    }
    QCOMPARE(m_log.size(), 1);

    // Let go and press again: that answers it.
    if (xStyle)
        fromX(QEvent::KeyRelease, 1800);
    else
        QTest::simulateEvent(handle, false, key, Qt::NoModifier, QString(), false);
    QCOMPARE(m_log.size(), 1);
    if (xStyle)
        fromX(QEvent::KeyPress, 1950);
    else
        press(key);
    QCOMPARE(m_log.value(1), answer);
}

// Each kind, and what Return answers it with when it is shown as "it".
void TestAlertKeys::answersToReturn()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("answer");
    QTest::newRow("alert") << Kind::Alert << QStringLiteral("it:1");
    QTest::newRow("sheet") << Kind::Sheet << QStringLiteral("it:0");
    QTest::newRow("box") << Kind::Box << QStringLiteral("it:right");
}

void TestAlertKeys::repeatsAloneNeverAnswer_data()
{
    answersToReturn();
}

void TestAlertKeys::repeatsAloneNeverAnswer()
{
    QFETCH(Kind, kind);
    QFETCH(QString, answer);

    // A key held down since before this window had the keys: only its repeats arrive here.
    show(kind, QStringLiteral("it"));
    for (int i = 0; i < 3; ++i)
        QTest::simulateEvent(m_window->windowHandle(), true, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QVERIFY(m_log.isEmpty());
    press(Qt::Key_Return);
    QCOMPARE(m_log, QStringList{answer});
}

void TestAlertKeys::keyThatOpensItDoesNotAnswerIt_data()
{
    answersToReturn();
}

void TestAlertKeys::keyThatOpensItDoesNotAnswerIt()
{
    QFETCH(Kind, kind);
    QFETCH(QString, answer);

    // A field that checks its text on Return and asks at once; the field lets Return go on up
    // through its parents afterwards.
    QLineEdit* field = focusedField();
    QPointer<QWidget> opened;
    connect(field, &QLineEdit::returnPressed, this, [&] { opened = show(kind, QStringLiteral("it")); });

    press(Qt::Key_Return);
    QVERIFY(opened);
    QVERIFY(m_log.isEmpty());
    QVERIFY(uikit::anyModalOverlayOpen());

    press(Qt::Key_Return);
    QCOMPARE(m_log, QStringList{answer});
}

void TestAlertKeys::screenBelowHearsNothing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("escape");
    QTest::newRow("alert") << Kind::Alert << QStringLiteral("it:0");
    QTest::newRow("box") << Kind::Box << QStringLiteral("it:left");
}

void TestAlertKeys::screenBelowHearsNothing()
{
    QFETCH(Kind, kind);
    QFETCH(QString, escape);

    QLineEdit* field = focusedField();
    // The screen's own Escape, which must wait while something is open over it.
    QShortcut back(QKeySequence(Qt::Key_Escape), m_window.get());
    QSignalSpy wentBack(&back, &QShortcut::activated);

    QPointer<QWidget> overlay = show(kind, QStringLiteral("it"));
    typeIntoWindow("ab");
    // A key sent straight to the field, as if something had given it the focus back meanwhile.
    QTest::keyClick(field, Qt::Key_X);
    QCOMPARE(field->text(), QString());
    QVERIFY(m_log.isEmpty());

    press(Qt::Key_Escape);
    QCOMPARE(m_log, QStringList{escape});
    QCOMPARE(wentBack.count(), 0);

    // Once it has gone the keys go where they went before it came.
    QCOMPARE(QApplication::focusWidget(), field);
    typeIntoWindow("cd");
    QCOMPARE(field->text(), QStringLiteral("cd"));
    press(Qt::Key_Escape);
    QCOMPARE(wentBack.count(), 1);
}

QTEST_MAIN(TestAlertKeys)
// Clicks from the window system itself (run under xcb with xdotool, as the x-window variant of
// this program does): a double-click on a button that opens an overlay whose answering button
// lies under the pointer answers nothing; a click made after that does.
void TestAlertKeys::doubleClickThatOpensItDoesNotAnswerIt_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("answer");
    QTest::newRow("alert") << Kind::Alert << QStringLiteral("it:1");
    QTest::newRow("box") << Kind::Box << QStringLiteral("it:right");
}

void TestAlertKeys::doubleClickThatOpensItDoesNotAnswerIt()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs an X display (QT_QPA_PLATFORM=xcb) and xdotool");
    QFETCH(Kind, kind);
    QFETCH(QString, answer);
    auto answering = [kind](QWidget* overlay) -> QWidget* {
        if (kind == Kind::Box)
            return static_cast<KVWAAlertView*>(overlay)->rightBtn();
        return static_cast<AlertView*>(overlay)->buttonAtIndex(1);
    };

    // Where the answering button will be: shown once, read, answered away.
    QPointer<QWidget> probe = show(kind, QStringLiteral("probe"));
    QVERIFY(harness::waitFor([&] { return answering(probe) && answering(probe)->isVisible(); }));
    const QPoint spot = centreInWindow(answering(probe));
    press(Qt::Key_Escape);
    QVERIFY(harness::waitFor([] { return !uikit::anyModalOverlayOpen(); }));
    m_log.clear();

    // The screen's button, under that spot.
    auto* opener = new QPushButton(QStringLiteral("打开"), m_root->view());
    opener->setGeometry(QRect(spot - QPoint(40, 15), QSize(80, 30)));
    opener->show();
    int opened = 0;
    connect(opener, &QPushButton::clicked, this, [&] {
        if (!opened++)
            show(kind, QStringLiteral("it"));
    });
    const QString windowId = QString::number(m_window->winId());
    QVERIFY(harness::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                              windowId, QString::number(spot.x()), QString::number(spot.y())}));
    QVERIFY(harness::xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                              QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
    QVERIFY(harness::waitFor([&] { return opened > 0; }));
    harness::spin(400);   // every event of both clicks has arrived
    QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(QLatin1Char(' '))));
    QVERIFY(uikit::anyModalOverlayOpen());

    QVERIFY(harness::xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY(harness::waitFor([&] { return !m_log.isEmpty(); }));
    QCOMPARE(m_log, QStringList{answer});
}

#include "test_alertkeys.moc"
