// The action sheet: what it offers, how a tap, a key or a tap beside it answers, that the answer
// comes once, and which of the stacked sheets and alerts the keys reach.

#include "ActionSheet.h"
#include "AlertView.h"
#include "Application.h"
#include "TabBarController.h"
#include "UiHarness.h"
#include "ViewController.h"
#include "Window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using uikit::ActionSheet;

namespace {

// Drives an ActionSheet through a real window: init builds a fresh Window whose root is a
// ViewController, makes it key, waits until it is active and creates a Recorder as the delegate.
// cleanup destroys the window and the delegate, flushes deferred deletions and checks that
// ActionSheet::visibleSheets() is empty. Each test shows a sheet through showSheet and feeds taps
// and keys through the window handle, so they take the route of real input. It then checks the
// Recorder, a clicked signal spy or the harness queries. With the six default entries the cancel
// entry sits at index 6.
const QStringList kOrderEntries{"全部订单", "待预约确认", "待服务", "预约拒绝", "完成订单", "已取消"};

// Remembers each answer and whether the sheet had left the screen by the time it came.
class Recorder
    : public QObject
    , public uikit::ActionSheetDelegate {
public:
    // Checks both the widget's own visibility and its membership in visibleSheets, since either
    // one still holding would mean the sheet answered before leaving.
    void actionSheetClickedButtonAtIndex(ActionSheet* sheet, int buttonIndex) override
    {
        answers << buttonIndex;
        tags << sheet->tag();
        if (sheet->isVisible() || ActionSheet::visibleSheets().contains(sheet))
            answeredWhileShown = true;
    }
    // Indices in arrival order; a second element would mean the sheet answered twice.
    QList<int> answers;
    // Parallel to answers, so sheetOverSheet can tell which of two stacked sheets answered.
    QList<int> tags;
    // Once set it stays true for the rest of the test.
    bool answeredWhileShown = false;
};

// Selects the show call in showFrom: showInView, showFromTabBar with the controller, with its tab
// bar, or with a null TabBar pointer.
enum class Host { View, TabBarController, TabBar, NoTabBar };

}   // namespace

// Lets Host travel through QVariant as a QTest data column.
Q_DECLARE_METATYPE(Host)

class TestActionSheet : public QObject {
    Q_OBJECT

private slots:
    // init and cleanup run around every test function, once per data row.
    void init();
    void cleanup();

    // Each _data slot fills the rows that QFETCH reads in the slot of the same name.
    void entries_data();
    void entries();
    void cancelEntryStandsApart();
    void mouseClickAnswersOnce_data();
    void mouseClickAnswersOnce();
    void clickButtonAtIndex_data();
    void clickButtonAtIndex();
    void keyboard_data();
    void keyboard();
    void keysNeverReachTheScreenBelow();
    void escapeIsNotTheScreensShortcutMeanwhile();
    void backdropTap_data();
    void backdropTap();
    void withoutCancelEntryEscapeAndBackdropLeaveItOpen();
    void delegateGoneBeforeTheAnswer();
    void nowhereToShowGoesAtOnce_data();
    void nowhereToShowGoesAtOnce();
    void shownFrom_data();
    void shownFrom();
    void followsItsViewWhenResized();
    void alertOverSheetTakesTheKeys();
    void sheetOverAlertTakesTheKeys();
    void sheetOverSheet();
    void screenshot();

private:
    // The defaults give the six order entries, a cancel entry and no title.
    QPointer<ActionSheet> showSheet(const QStringList& entries = kOrderEntries,
                                    const QString& cancel = QStringLiteral("取消"), const QString& title = {});
    void showFrom(ActionSheet* sheet, Host host, uikit::TabBarController* tabs);
    void pressKeys(const QList<int>& keys);
    static uikit::AlertView* showAlert();
    void typeIntoWindow(const char* text);
    void tapWindowAt(const QPoint& pos);
    QPoint centreInWindow(const QWidget* widget) const;

    // Reset first in cleanup, taking with it every widget parented to it.
    std::unique_ptr<uikit::Window> m_window;
    // Not owned; shownFrom points it at the tab bar controller it installs as root.
    uikit::ViewController* m_root = nullptr;
    // delegateGoneBeforeTheAnswer resets it early to test a sheet whose delegate is already gone.
    std::unique_ptr<Recorder> m_delegate;
};

void TestActionSheet::init()
{
    m_window = std::make_unique<uikit::Window>();
    m_root = new uikit::ViewController;
    m_window->setRootViewController(m_root);
    m_window->makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_delegate = std::make_unique<Recorder>();
}

void TestActionSheet::cleanup()
{
    m_window.reset();
    m_delegate.reset();
    // Sheets that answered delete themselves later, so deferred deletions are flushed before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(ActionSheet::visibleSheets().isEmpty());
}

QPointer<ActionSheet> TestActionSheet::showSheet(const QStringList& entries, const QString& cancel,
                                                 const QString& title)
{
    // Created without a parent; the QPointer lets callers see when the sheet has deleted itself.
    QPointer<ActionSheet> sheet = new ActionSheet(title, m_delegate.get(), cancel, entries);
    sheet->showInView(m_window.get());
    return sheet;
}

void TestActionSheet::showFrom(ActionSheet* sheet, Host host, uikit::TabBarController* tabs)
{
    // tabs may be null, as in nowhereToShowGoesAtOnce, so the TabBar case passes a null bar
    // instead of dereferencing it. In the last case the cast picks the TabBar overload, which a
    // bare nullptr would leave ambiguous.
    if (host == Host::View)
        sheet->showInView(nullptr);
    else if (host == Host::TabBarController)
        sheet->showFromTabBar(tabs);
    else if (host == Host::TabBar)
        sheet->showFromTabBar(tabs ? tabs->tabBar() : nullptr);
    else
        sheet->showFromTabBar(static_cast<uikit::TabBar*>(nullptr));
}

uikit::AlertView* TestActionSheet::showAlert()
{
    // Shown with no delegate; tests watch its clicked signal and count it with
    // harness::alertCount.
    auto* alert = new uikit::AlertView(QStringLiteral("提示"), QStringLiteral("网络请求失败"), nullptr,
                                       {QStringLiteral("确定")});
    alert->show();
    return alert;
}

// Through the window system's path: the window hands each key to its focus widget.
void TestActionSheet::pressKeys(const QList<int>& keys)
{
    // The keys are held as ints so data rows can carry them, and Qt::Key(key) turns each back into
    // the enum.
    for (int key : keys)
        QTest::keyClick(m_window->windowHandle(), Qt::Key(key));
}

void TestActionSheet::typeIntoWindow(const char* text)
{
    // Each character is a separate key click carrying its text, so a focused line edit would take
    // it as typing.
    for (const char* c = text; *c; ++c)
        QTest::keyClick(m_window->windowHandle(), *c);
}

// Lands on whatever widget is under `pos`, as a real tap would.
void TestActionSheet::tapWindowAt(const QPoint& pos)
{
    // pos is in window coordinates, which is why callers map widget positions through
    // centreInWindow first.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, pos);
}

QPoint TestActionSheet::centreInWindow(const QWidget* widget) const
{
    // Maps the widget's centre up through its parents into window coordinates.
    return widget->mapTo(m_window.get(), widget->rect().center());
}

void TestActionSheet::entries_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("cancelIndex");

    // Six entries plus cancel: the cancel title comes last and its index equals the entry count,
    // 6.
    QTest::newRow("order types") << QString() << kOrderEntries << "取消" << (kOrderEntries + QStringList{"取消"}) << 6;
    QTest::newRow("with a title") << "选择日期" << QStringList{"全部", "今天"} << "取消"
                                  << QStringList{"全部", "今天", "取消"} << 2;
    // With no entries the cancel entry is the only button, so its index is 0.
    QTest::newRow("cancel alone") << QString() << QStringList{} << "取消" << QStringList{"取消"} << 0;
    // An empty cancel title adds no button, and cancelButtonIndex reports -1.
    QTest::newRow("no cancel entry") << QString() << QStringList{"甲", "乙"} << QString() << QStringList{"甲", "乙"}
                                     << -1;
}

void TestActionSheet::entries()
{
    QFETCH(QString, title);
    QFETCH(QStringList, entries);
    QFETCH(QString, cancel);
    QFETCH(QStringList, buttons);
    QFETCH(int, cancelIndex);

    QPointer<ActionSheet> sheet = showSheet(entries, cancel, title);
    QCOMPARE(harness::topActionSheet(), sheet.data());
    QCOMPARE(sheet->numberOfButtons(), int(buttons.size()));
    QCOMPARE(sheet->cancelButtonIndex(), cancelIndex);
    QCOMPARE(harness::actionSheetButtons(), buttons);
    // One past the last index yields an empty title rather than failing.
    QCOMPARE(sheet->buttonTitleAtIndex(int(buttons.size())), QString());
    for (int i = 0; i < buttons.size(); ++i)
        QCOMPARE(sheet->buttonAtIndex(i)->text(), buttons.at(i));

    // Entries are laid out top to bottom in index order, inside the phone's width.
    QVERIFY(harness::waitFor([&] { return !sheet->isSliding(); }));
    // Each button, in window coordinates, must lie inside the window and start at or below the
    // previous button's bottom, so entries never overlap and keep index order.
    for (int i = 0; i < buttons.size(); ++i) {
        const QRect r(sheet->buttonAtIndex(i)->mapTo(m_window.get(), QPoint()), sheet->buttonAtIndex(i)->size());
        QVERIFY2(m_window->rect().contains(r), qPrintable(buttons.at(i)));
        if (i > 0)
            QVERIFY(r.top() >= sheet->buttonAtIndex(i - 1)->mapTo(m_window.get(), QPoint(0, 0)).y()
                        + sheet->buttonAtIndex(i - 1)->height());
    }
}

void TestActionSheet::cancelEntryStandsApart()
{
    QPointer<ActionSheet> sheet = showSheet();
    QVERIFY(harness::waitFor([&] { return !sheet->isSliding(); }));
    // Index 5 is the last of the six default entries, the one just above cancel.
    QPushButton* last = sheet->buttonAtIndex(5);
    QPushButton* cancel = sheet->buttonAtIndex(sheet->cancelButtonIndex());
    const int lastBottom = last->mapTo(m_window.get(), QPoint(0, last->height())).y();
    const int cancelTop = cancel->mapTo(m_window.get(), QPoint()).y();
    QVERIFY2(cancelTop - lastBottom >= 6, "the cancel entry needs a gap above it");
    // Bold or at least DemiBold counts as emphasised, and only the cancel entry may be.
    QVERIFY(cancel->font().bold() || cancel->font().weight() >= QFont::DemiBold);
    QVERIFY(!(last->font().bold() || last->font().weight() >= QFont::DemiBold));
    // The sheet sits at the bottom of the window.
    QVERIFY(m_window->height() - cancel->mapTo(m_window.get(), QPoint(0, cancel->height())).y() <= 12);
}

void TestActionSheet::mouseClickAnswersOnce_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 3;
    QTest::newRow("last entry") << 5;
    // With the default entries, index 6 is the cancel entry.
    QTest::newRow("cancel") << 6;
}

void TestActionSheet::mouseClickAnswersOnce()
{
    QFETCH(int, index);
    QPointer<ActionSheet> sheet = showSheet();
    // A tag set before the tap must reach the delegate together with the answer.
    sheet->setTag(20);
    QSignalSpy clicked(sheet.data(), &ActionSheet::clicked);
    QVERIFY(harness::waitFor([&] { return !sheet->isSliding(); }));

    // Taken before the tap so the second tap can hit the same spot after the sheet is gone.
    const QPoint at = centreInWindow(sheet->buttonAtIndex(index));
    tapWindowAt(at);
    QCOMPARE(m_delegate->answers, QList<int>{index});
    QCOMPARE(m_delegate->tags, QList<int>{20});
    QVERIFY(!m_delegate->answeredWhileShown);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), index);
    QVERIFY(ActionSheet::visibleSheets().isEmpty());
    // The sheet deletes itself later; the QPointer turns null once that happens.
    QVERIFY(harness::waitFor([&] { return sheet.isNull(); }));

    tapWindowAt(at);   // lands on the screen below now
    // The repeated tap must not produce a second answer.
    QCOMPARE(m_delegate->answers, QList<int>{index});
}

void TestActionSheet::clickButtonAtIndex_data()
{
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<QList<int>>("answers");

    // Only the first valid press answers; later presses are not recorded.
    QTest::newRow("second press ignored") << QList<int>{1, 2} << QList<int>{1};
    QTest::newRow("cancel then entry") << QList<int>{6, 0} << QList<int>{6};
    // -1 and 7 fall outside 0..6 for the default sheet and are dropped without closing it.
    QTest::newRow("below range ignored") << QList<int>{-1} << QList<int>{};
    QTest::newRow("past cancel ignored") << QList<int>{7} << QList<int>{};
    // Rejected presses leave the sheet open, so the valid 4 still answers.
    QTest::newRow("out of range, then valid") << QList<int>{7, -1, 4} << QList<int>{4};
}

void TestActionSheet::clickButtonAtIndex()
{
    QFETCH(QList<int>, presses);
    QFETCH(QList<int>, answers);
    QPointer<ActionSheet> sheet = showSheet();
    // Presses stop if the sheet has already been deleted.
    for (int index : presses)
        if (sheet)
            sheet->clickButtonAtIndex(index);
    QCOMPARE(m_delegate->answers, answers);
    // A sheet stays listed exactly when no press was accepted.
    QCOMPARE(ActionSheet::visibleSheets().isEmpty(), !answers.isEmpty());
}

void TestActionSheet::keyboard_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("toWindowWidget");
    QTest::addColumn<int>("answer");

    // The highlight starts on entry 0, so two Downs reach 2.
    QTest::newRow("down down enter") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << false << 2;
    // Up at the top entry does not wrap around to cancel.
    QTest::newRow("up from the first stays") << QList<int>{Qt::Key_Up, Qt::Key_Return} << false << 0;
    QTest::newRow("escape is cancel") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << false << 6;
    QTest::newRow("enter at once") << QList<int>{Qt::Key_Return} << false << 0;
    QTest::newRow("keypad enter") << QList<int>{Qt::Key_Down, Qt::Key_Enter} << false << 1;
    // Ten Downs stop on cancel at 6 rather than wrapping.
    QTest::newRow("down to cancel stops there")
        << QList<int>(10, Qt::Key_Down) + QList<int>{Qt::Key_Return} << false << 6;
    // Three Downs reach 3 and Up returns to 2.
    QTest::newRow("down and back up") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Enter}
                                      << false << 2;
    // Sent to the window widget itself, as when nothing in it has the focus.
    QTest::newRow("window widget: down enter") << QList<int>{Qt::Key_Down, Qt::Key_Return} << true << 1;
    QTest::newRow("window widget: escape") << QList<int>{Qt::Key_Escape} << true << 6;
}

void TestActionSheet::keyboard()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, toWindowWidget);
    QFETCH(int, answer);

    QPointer<ActionSheet> sheet = showSheet();
    // Showing the sheet gives it the keyboard focus.
    QCOMPARE(QApplication::focusWidget(), sheet.data());
    for (int key : keys) {
        // toWindowWidget sends the key straight to the Window widget, bypassing focus delivery;
        // otherwise it goes through the window handle.
        if (toWindowWidget)
            QTest::keyClick(m_window.get(), Qt::Key(key));
        else
            pressKeys({key});
    }
    QCOMPARE(m_delegate->answers, QList<int>{answer});
    QVERIFY(ActionSheet::visibleSheets().isEmpty());
    QVERIFY(harness::waitFor([&] { return sheet.isNull(); }));
}

void TestActionSheet::keysNeverReachTheScreenBelow()
{
    // Two fields, the second one focused: the focus must come back to it, not to the next in the chain.
    auto* other = new QLineEdit(m_root->view());
    other->setGeometry(10, 40, 200, 30);
    other->show();
    auto* field = new QLineEdit(m_root->view());
    field->setGeometry(10, 80, 200, 30);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), field);

    QPointer<ActionSheet> sheet = showSheet();
    QCOMPARE(QApplication::focusWidget(), sheet.data());
    // Letters typed while the sheet is up must not reach the field behind it.
    typeIntoWindow("ab");
    // A key sent straight to the field, as if it had taken the focus back, is the sheet's too.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_X);
    QVERIFY(m_delegate->answers.isEmpty());
    // The Down sent to the field moved the highlight to 1 and the letters did nothing, so Return
    // answers 1.
    pressKeys({Qt::Key_Return});
    QCOMPARE(m_delegate->answers, QList<int>{1});
    // Neither the typed letters nor the X reached the field.
    QCOMPARE(field->text(), QString());

    // Once the sheet is gone, the keys go where they went before it came.
    QCOMPARE(QApplication::focusWidget(), field);
    typeIntoWindow("cd");
    QCOMPARE(field->text(), QStringLiteral("cd"));
    // The focus came back to field, not to other, which comes first in the chain.
    QCOMPARE(other->text(), QString());
}

void TestActionSheet::escapeIsNotTheScreensShortcutMeanwhile()
{
    // A pushed screen goes back on Escape; with a sheet up, Escape only cancels the sheet.
    QShortcut back(QKeySequence(Qt::Key_Escape), m_window.get());
    // Counts activations of the screen's own Escape shortcut.
    QSignalSpy wentBack(&back, &QShortcut::activated);
    QPointer<ActionSheet> sheet = showSheet();
    pressKeys({Qt::Key_Escape});
    // Escape answered cancel, index 6, and the shortcut stayed silent.
    QCOMPARE(m_delegate->answers, QList<int>{6});
    QCOMPARE(wentBack.count(), 0);

    // With the sheet gone, the next Escape reaches the shortcut.
    pressKeys({Qt::Key_Escape});
    QCOMPARE(wentBack.count(), 1);
}

void TestActionSheet::backdropTap_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QList<int>>("answers");
    // Taps on the dimmed area outside the sheet answer cancel, index 6.
    QTest::newRow("above the sheet") << "top" << QList<int>{6};
    QTest::newRow("beside the sheet") << "side" << QList<int>{6};
    // The gap between the last entry and cancel belongs to the sheet, so nothing answers and the
    // sheet stays.
    QTest::newRow("between the two groups") << "gap" << QList<int>{};
}

void TestActionSheet::backdropTap()
{
    QFETCH(QString, where);
    QFETCH(QList<int>, answers);
    QPointer<ActionSheet> sheet = showSheet();
    QVERIFY(harness::waitFor([&] { return !sheet->isSliding(); }));
    QPushButton* first = sheet->buttonAtIndex(0);
    QPushButton* last = sheet->buttonAtIndex(5);
    QPushButton* cancel = sheet->buttonAtIndex(6);
    QPoint at;
    // top is 20 px down at mid width; side is 2 px from the left edge at the first entry's height;
    // gap is midway between the last entry's bottom and cancel's top.
    if (where == QLatin1String("top"))
        at = QPoint(m_window->width() / 2, 20);
    else if (where == QLatin1String("side"))
        at = QPoint(2, centreInWindow(first).y());
    else
        at = QPoint(
            m_window->width() / 2,
            (last->mapTo(m_window.get(), QPoint(0, last->height())).y() + cancel->mapTo(m_window.get(), QPoint()).y())
                / 2);
    tapWindowAt(at);
    QCOMPARE(m_delegate->answers, answers);
    // The sheet stays listed only when the tap gave no answer.
    QCOMPARE(ActionSheet::visibleSheets().size(), answers.isEmpty() ? 1 : 0);
}

void TestActionSheet::withoutCancelEntryEscapeAndBackdropLeaveItOpen()
{
    // With an empty cancel title the sheet has only entries 0 and 1.
    QPointer<ActionSheet> sheet = showSheet({"甲", "乙"}, QString());
    QVERIFY(harness::waitFor([&] { return !sheet->isSliding(); }));
    pressKeys({Qt::Key_Escape});
    tapWindowAt(QPoint(m_window->width() / 2, 20));
    QVERIFY(m_delegate->answers.isEmpty());
    QCOMPARE(harness::topActionSheet(), sheet.data());
    // Two Downs from 0 stop on the last entry, 1, since no cancel entry lies below it.
    pressKeys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    QCOMPARE(m_delegate->answers, QList<int>{1});
}

void TestActionSheet::delegateGoneBeforeTheAnswer()
{
    QPointer<ActionSheet> sheet = showSheet();
    QSignalSpy clicked(sheet.data(), &ActionSheet::clicked);
    // With the Recorder destroyed before any answer, the sheet must still emit clicked and delete
    // itself.
    m_delegate.reset();
    pressKeys({Qt::Key_Down, Qt::Key_Return});
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), 1);
    QVERIFY(harness::waitFor([&] { return sheet.isNull(); }));
}

void TestActionSheet::nowhereToShowGoesAtOnce_data()
{
    QTest::addColumn<Host>("host");
    QTest::newRow("in no view") << Host::View;
    QTest::newRow("from no tab bar controller") << Host::TabBarController;
    QTest::newRow("from no tab bar") << Host::TabBar;
}

void TestActionSheet::nowhereToShowGoesAtOnce()
{
    QFETCH(Host, host);
    // With no key window, a null view, tab bar or controller leaves nowhere to show the sheet.
    uikit::Application::setKeyWindow(nullptr);
    QPointer<ActionSheet> sheet = new ActionSheet({}, m_delegate.get(), QStringLiteral("取消"), kOrderEntries);
    showFrom(sheet, host, nullptr);
    // The sheet is never listed as shown, is deleted on the next deferred-delete pass and gives no
    // answer.
    QVERIFY(ActionSheet::visibleSheets().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(sheet.isNull());
    QVERIFY(m_delegate->answers.isEmpty());
}

void TestActionSheet::shownFrom_data()
{
    QTest::addColumn<Host>("host");
    QTest::newRow("tab bar controller") << Host::TabBarController;
    QTest::newRow("tab bar") << Host::TabBar;
    QTest::newRow("no tab bar: the key window") << Host::NoTabBar;
}

void TestActionSheet::shownFrom()
{
    QFETCH(Host, host);
    // The tab bar controller replaces the plain root, and m_root is updated to keep naming the
    // root.
    auto* tabs = new uikit::TabBarController;
    tabs->setViewControllers({new uikit::ViewController, new uikit::ViewController});
    m_window->setRootViewController(tabs);
    m_root = tabs;
    QVERIFY(!tabs->isTabBarHidden());

    QPointer<ActionSheet> sheet = new ActionSheet({}, m_delegate.get(), QStringLiteral("取消"), kOrderEntries);
    showFrom(sheet, host, tabs);
    // Whatever the host, the sheet becomes a child of the window and covers all of it, the tab bar
    // included.
    QCOMPARE(sheet->parentWidget(), m_window.get());
    QCOMPARE(sheet->geometry(), m_window->rect());
    QVERIFY(harness::waitFor([&] { return !sheet->isSliding(); }));

    // The bar is under the sheet: a tap where its second item is reaches the sheet, not the bar.
    const QRect item = tabs->tabBar()->itemRect(1);
    const QPoint onItem = tabs->tabBar()->mapTo(m_window.get(), QPoint(item.center().x(), 3));
    // The point, 3 px below the bar's top at the second item's centre, must miss the cancel button
    // so the tap lands on the backdrop.
    QVERIFY(!sheet->buttonAtIndex(6)->geometry().contains(sheet->buttonAtIndex(6)->mapFrom(m_window.get(), onItem)));
    tapWindowAt(onItem);
    // The tab stays at 0 because the bar never got the tap, and the backdrop tap answered cancel,
    // 6.
    QCOMPARE(tabs->selectedIndex(), 0);
    QCOMPARE(m_delegate->answers, QList<int>{6});
}

void TestActionSheet::followsItsViewWhenResized()
{
    // A child view set 100 px down in the root, 320 by 400.
    auto* view = new QWidget(m_root->view());
    view->setGeometry(0, 100, 320, 400);
    view->show();
    QPointer<ActionSheet> sheet = new ActionSheet({}, m_delegate.get(), QStringLiteral("取消"), {"甲", "乙"});
    sheet->showInView(view);
    // The sheet covers the view it was shown in, in that view's coordinates.
    QCOMPARE(sheet->geometry(), view->rect());

    view->resize(320, 300);
    QCOMPARE(sheet->geometry(), view->rect());
    // Checked without waiting: straight after the resize the sheet is not sliding.
    QVERIFY(!sheet->isSliding());
    // With two entries cancel is at index 2; its bottom must lie within 12 px of the new height,
    // 300.
    QPushButton* cancel = sheet->buttonAtIndex(2);
    const int bottom = cancel->mapTo(view, QPoint(0, cancel->height())).y();
    QVERIFY(bottom <= 300 && bottom >= 300 - 12);
}

void TestActionSheet::alertOverSheetTakesTheKeys()
{
    QPointer<ActionSheet> sheet = showSheet();
    // The alert goes over the sheet that is already shown.
    QSignalSpy alertClicked(showAlert(), &uikit::AlertView::clicked);
    QCOMPARE(harness::alertCount(), 1);

    // Down is nobody's under the alert; Escape, sent to the window widget itself, is the alert's.
    pressKeys({Qt::Key_Down, Qt::Key_Down});
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    // Escape answered the alert, not the sheet.
    QCOMPARE(alertClicked.count(), 1);
    QVERIFY(m_delegate->answers.isEmpty());
    QCOMPARE(harness::topActionSheet(), sheet.data());
    // The sheet keeps the focus while the alert is up.
    QCOMPARE(QApplication::focusWidget(), sheet.data());

    // With the alert answered the sheet has the keys again, its highlight where it was.
    pressKeys({Qt::Key_Down, Qt::Key_Return});
    // The two Downs under the alert left the highlight on 0, so one Down now gives 1.
    QCOMPARE(m_delegate->answers, QList<int>{1});
}

void TestActionSheet::sheetOverAlertTakesTheKeys()
{
    QSignalSpy alertClicked(showAlert(), &uikit::AlertView::clicked);
    QPointer<ActionSheet> sheet = showSheet();

    // The sheet above the alert answers 2 after two Downs, and the alert stays up.
    pressKeys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    QCOMPARE(m_delegate->answers, QList<int>{2});
    QCOMPARE(alertClicked.count(), 0);
    QCOMPARE(harness::alertCount(), 1);

    // Then the alert has them.
    pressKeys({Qt::Key_Return});
    // Return reached the alert only after the sheet was gone.
    QCOMPARE(alertClicked.count(), 1);
    QCOMPARE(m_delegate->answers, QList<int>{2});
}

void TestActionSheet::sheetOverSheet()
{
    QPointer<ActionSheet> lower = showSheet();
    lower->setTag(20);
    QPointer<ActionSheet> upper = showSheet({"全部", "今天", "昨天"});
    upper->setTag(21);
    QCOMPARE(harness::topActionSheet(), upper.data());

    // Only the upper sheet answers: Down then Return gives 1 with tag 21.
    pressKeys({Qt::Key_Down, Qt::Key_Return});
    QCOMPARE(m_delegate->tags, QList<int>{21});
    QCOMPARE(harness::topActionSheet(), lower.data());
    // The focus falls back to the lower sheet, not to the screen.
    QCOMPARE(QApplication::focusWidget(), lower.data());

    pressKeys({Qt::Key_Escape});
    QCOMPARE(m_delegate->tags, (QList<int>{21, 20}));
    // Escape cancels the lower sheet at index 6 of its default entries.
    QCOMPARE(m_delegate->answers, (QList<int>{1, 6}));
}

void TestActionSheet::screenshot()
{
    // A coloured bar across the top gives the picture a screen behind the backdrop.
    auto* label = new QLabel(QStringLiteral("订单管理"), m_root->view());
    label->setGeometry(0, 0, 320, 44);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: #2d7fd3; color: white; font-size: 17px;"));
    label->show();
    QPointer<ActionSheet> sheet = showSheet();
    QVERIFY(harness::waitFor([&] { return !sheet->isSliding(); }));
    harness::spin(300);   // the backdrop's fade

    const QString path
        = harness::screenshot(m_window.get(), harness::screenshotPath(QStringLiteral("actionsheet.png")));
    const QImage shot(path);
    QVERIFY(!shot.isNull());
    // The saved image may be at a higher resolution, so window points are scaled by its device
    // pixel ratio before a pixel is read.
    const qreal dpr = shot.devicePixelRatio();
    auto pixel = [&](const QPoint& p) { return shot.pixelColor((QPointF(p) * dpr).toPoint()); };
    // Backdrop dimmed, entries on white.
    QVERIFY(pixel(QPoint(160, 200)).lightness() < 200);
    QPushButton* cancel = sheet->buttonAtIndex(6);
    // 6 px in from the cancel button's left edge, at half its height, must be pure white.
    QCOMPARE(pixel(cancel->mapTo(m_window.get(), QPoint(6, cancel->height() / 2))), QColor(Qt::white));
}

// QTEST_MAIN builds a QApplication and runs every private slot; the moc include supplies the
// Q_OBJECT code for this class, which lives in the .cpp.
QTEST_MAIN(TestActionSheet)
#include "test_actionsheet.moc"
