// Finishing a flow without a mouse: Escape and Alt+Left go back on the stack in view, the selected
// tab chosen again goes home, lists move, open and show their highlighted row by keyboard, and the
// order list is driven that way against the simulator. Keys go in through the window, as the
// window system hands them over, so the focus decides who gets them.
#include "ActionSheet.h"
#include "AlertView.h"
#include "Application.h"
#include "CollectionView.h"
#include "KVWAReminderClass.h"
#include "KVWASelectServiceAViewController.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "OrderFormViewController.h"
#include "RedemptionJournal.h"
#include "RootViewController.h"
#include "ServerConfig.h"
#include "ShellTestHelpers.h"
#include "TabBarController.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "UiHarness.h"
#include "Window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using uikit::IndexPath;
using uikit::NavigationController;
using uikit::TableView;

namespace {

// A screen with a text field on top and, below it, a list of 44-point rows ten rows tall.
class ListScreen
    : public uikit::ViewController
    , public uikit::TableViewDelegate {
public:
    // rowsPerSection gives the row count of each section in order, so {3, 0, 2} is three sections
    // with an empty middle one; withField false leaves field null, so the list becomes the only
    // focus stop on the screen.
    explicit ListScreen(QList<int> rowsPerSection = {100}, bool withField = true)
        : m_rows(std::move(rowsPerSection))
        , m_withField(withField)
    {
    }
    ~ListScreen() override
    {
        // The list goes while the screen that answers it is still whole.
        if (isViewLoaded())
            delete view();
    }

    // Stays null when the screen is built without a field; tests that call field->setFocus() must
    // keep the default.
    QLineEdit* field = nullptr;
    // Set only in viewDidLoad, so it is null until showWindow has loaded the view.
    TableView* table = nullptr;
    // Each opening can add up to three entries, prefixed "function", "signal" and "delegate" after
    // the listener that heard it; enterOpensAsATapDoes compares the whole list from a key with the
    // one from a tap, so the order counts.
    QStringList log;         // who heard each opening, in order
    // Never cleared, so it gathers every row asked for across all scrolling;
    // onlyRowsInViewAreBuilt reads it after a whole run of keys.
    QSet<IndexPath> built;   // rows the list asked a cell for
    // Runs after the delegate entry is logged; focusComesBackToTheListAfterGoingBack uses it to
    // push a screen when a row opens.
    std::function<void(const IndexPath&)> onOpen;
    // Applied when a cell is built or reused, so it must be set before showWindow for the first
    // screenful to carry it, as outlineFollowsTheKeyboard does.
    uikit::TableViewCell::SelectionStyle selectionStyle = uikit::TableViewCell::SelectionStyleDefault;

    // Section, slash, row: section 2 row 1 gives "2/1", the same form parsePath reads back from
    // the data tables.
    static QString name(const IndexPath& p) { return QStringLiteral("%1/%2").arg(p.section).arg(p.row); }

    // The table starts at y 40 even when there is no field, so its 440-point height always holds
    // exactly ten 44-point rows.
    void viewDidLoad() override
    {
        if (m_withField) {
            field = new QLineEdit(view());
            field->setGeometry(0, 0, 320, 40);
        }
        table = new TableView(TableView::Plain, view());
        table->setGeometry(0, 40, 320, 440);
        // Both count functions read m_rows live; QList::value returns 0 for a section past the
        // end, so an unknown section counts as empty.
        table->setNumberOfSectionsFunction([this] { return int(m_rows.size()); });
        table->setNumberOfRowsFunction([this](int section) { return m_rows.value(section); });
        // Every path the list asks for is recorded before a "row" cell is reused or made.
        table->setCellFunction([this](const IndexPath& p) {
            built.insert(p);
            uikit::TableViewCell* cell = table->dequeueReusableCell(QStringLiteral("row"));
            if (!cell)
                cell = new uikit::TableViewCell(QStringLiteral("row"));
            // A reused cell still carries the style and text of the row it showed before, so both
            // are set on every call.
            cell->setSelectionStyle(selectionStyle);
            cell->textLabel()->setText(name(p));
            return cell;
        });
        // Three listeners hear an opening: this delegate, the did-select function and the
        // didSelectRowAtIndexPath signal, each writing its own prefix into log.
        table->setDelegate(this);
        table->setDidSelectRowFunction([this](const IndexPath& p) { log << "function " + name(p); });
        QObject::connect(table, &TableView::didSelectRowAtIndexPath, this,
                         [this](const IndexPath& p) { log << "signal " + name(p); });
    }

    // Logs before calling onOpen, so a log entry exists even when onOpen pushes a screen;
    // enterOpensAsATapDoes expects "delegate" to be the first entry of each opening.
    void didSelectRowAtIndexPath(TableView*, const IndexPath& p) override
    {
        log << "delegate " + name(p);
        if (onOpen)
            onOpen(p);
    }

private:
    QList<int> m_rows;
    bool m_withField;
};

// A screen with a grid of two columns, 100-point tiles, under a 45-point header per section.
class GridScreen
    : public uikit::ViewController
    , public uikit::CollectionViewDelegate {
public:
    // One entry per section, each the number of tiles in it; {2, 0, 1} is three sections with an
    // empty middle one.
    explicit GridScreen(QList<int> itemsPerSection)
        : m_items(std::move(itemsPerSection))
    {
    }
    ~GridScreen() override
    {
        if (isViewLoaded())
            delete view();
    }

    uikit::CollectionView* grid = nullptr;
    // Each opened tile as "section/row", the form parsePath reads, so gridMoveKeys can compare it
    // against its highlighted string.
    QStringList opened;

    // With two 150-point tiles per row, 5 points between rows and a 45-point header, tile row n
    // starts at 45 + 105n; the sixth row (items 10 and 11) starts at 570, below the 480 points in
    // view.
    void viewDidLoad() override
    {
        grid = new uikit::CollectionView(view());
        grid->setGeometry(0, 0, 320, 480);
        grid->setColumns(2);
        grid->setItemSize(QSizeF(150, 100));
        grid->setMinimumLineSpacing(5);
        grid->setSectionInset(uikit::EdgeInsets{0, 5, 0, 5});
        grid->setHeaderHeight(45);
        // QList::value gives 0 for a missing section, so a section past the list is treated as
        // empty.
        grid->setNumberOfSectionsFunction([this] { return int(m_items.size()); });
        grid->setNumberOfItemsFunction([this](int section) { return m_items.value(section); });
        // The path is ignored: every tile is a blank view reused under "tile", since only position
        // and outline are checked.
        grid->setCellFunction([this](const IndexPath&) {
            uikit::CollectionReusableView* cell = grid->dequeueReusableCell(QStringLiteral("tile"));
            return cell ? cell : new uikit::CollectionReusableView(QStringLiteral("tile"));
        });
        grid->setDelegate(this);
    }

    // Appends once per opening, so three keys on one tile leave three equal entries.
    void didSelectItemAtIndexPath(uikit::CollectionView*, const IndexPath& p) override
    {
        opened << QStringLiteral("%1/%2").arg(p.section).arg(p.row);
    }

private:
    QList<int> m_items;
};

// A screen with two fields; it may put the focus in the first one each time it appears.
class FieldScreen : public uikit::ViewController {
public:
    // With focusOnAppear the first field takes the focus every time the screen appears, including
    // when a pop uncovers it.
    explicit FieldScreen(bool focusOnAppear = false)
        : m_focusOnAppear(focusOnAppear)
    {
    }

    QLineEdit* field = nullptr;
    QLineEdit* other = nullptr;

    // Two fields let a test put the focus somewhere other than the first one, to tell where the
    // focus was apart from where the screen puts it.
    void viewDidLoad() override
    {
        field = new QLineEdit(view());
        field->setGeometry(10, 10, 300, 40);
        other = new QLineEdit(view());
        other->setGeometry(10, 60, 300, 40);
    }
    // viewWillAppear runs again when the screen above is popped, so a screen that focuses here
    // takes the focus back from wherever it was before it was covered.
    void viewWillAppear(bool) override
    {
        if (m_focusOnAppear)
            field->setFocus();
    }

private:
    bool m_focusOnAppear;
};

// Counts how often a tap asked to change the tab, and may say no.
class Tabs : public uikit::TabBarController {
public:
    // When true every change of tab is refused.
    bool veto = false;
    // Counts each question; tappingATab expects 0 when the tap is on the tab already selected.
    int asked = 0;

protected:
    // The return value decides the change; the count goes up whether or not the change is refused.
    bool shouldSelectViewController(uikit::ViewController*) override
    {
        ++asked;
        return !veto;
    }
};

// Each value is a situation in which Escape must not pop; backKeyHeldBack then removes it and
// expects the same key to pop.
enum class HeldBack { OnlyRoot, AlertOpen, ActionSheetOpen, PresentedOver, OtherTab, DuringSlide };

// "2/1" becomes section 2 row 1; a missing part becomes an empty string and toInt gives 0, so ""
// parses as 0/0 and callers test for an empty string first.
IndexPath parsePath(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    return {parts.value(0).toInt(), parts.value(1).toInt()};
}

// The frame is looked up by object name; it is null if the list has none, and tests that call
// isVisible() on it directly rely on it being there.
QWidget* highlightFrame(const TableView* table)
{
    return table->findChild<QWidget*>(QStringLiteral("keyboardHighlight"));
}

// Where the list shows a row now, in its own coordinates.
QRect shownRect(const TableView* table, const IndexPath& path)
{
    // The row's rect in content coordinates, moved up by the scroll: a row at content y 176 with
    // the list scrolled 30 down shows at y 146.
    return table->rectForRowAtIndexPath(path).translated(-table->contentOffset()).toRect();
}

// The frame's geometry must match the row's shown rect exactly, so a frame that stays put while
// the list scrolls fails the check.
bool outlined(const TableView* table, const IndexPath& path)
{
    const QWidget* frame = highlightFrame(table);
    return frame && frame->isVisible() && frame->geometry() == shownRect(table, path);
}

// The outline lies over the tile's widget, where the tile shows.
bool outlined(const uikit::CollectionView* grid, const IndexPath& path)
{
    // cellForItemAtIndexPath can return null for a tile not built, and the check then fails.
    const QWidget* frame = grid->findChild<QWidget*>(QStringLiteral("keyboardHighlight"));
    const QWidget* tile = grid->cellForItemAtIndexPath(path);
    // Frame and tile may have different parents, so both top-left corners are mapped into the
    // grid's coordinates before being compared.
    return frame && tile && frame->isVisible() && tile->isVisible()
        && frame->parentWidget()->mapTo(grid, frame->geometry().topLeft())
        == tile->parentWidget()->mapTo(grid, tile->geometry().topLeft())
        && frame->size() == tile->size();
}

}   // namespace

// Lets QTest::addColumn<HeldBack> and QFETCH carry the enum through the data table.
Q_DECLARE_METATYPE(HeldBack)

class TestKeyboard : public QObject {
    Q_OBJECT

private:
    // Each showWindow replaces it, so a test that shows two roots drops the first window; cleanup
    // resets it after every test.
    std::unique_ptr<uikit::Window> m_window;
    // Set only by showTabs and cleared in cleanup; it points into the window's controllers, so it
    // is good only while m_window lives.
    Tabs* m_tabs = nullptr;
    ListScreen* m_home = nullptr;

    // Returns whether the window became active; tests wrap it in QVERIFY because keys are sent to
    // the window and the focus widget only gets them in an active window.
    bool showWindow(uikit::ViewController* root)
    {
        m_window = std::make_unique<uikit::Window>();
        m_window->setRootViewController(root);
        m_window->makeKeyAndVisible();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    // Two tabs, each a stack whose root is a list screen.
    bool showTabs()
    {
        // m_home is the root of the first tab's stack; the second tab gets its own list screen as
        // root.
        m_tabs = new Tabs;
        m_home = new ListScreen;
        m_tabs->setViewControllers({new NavigationController(m_home), new NavigationController(new ListScreen)});
        return showWindow(m_tabs);
    }

    // Null when the tab is out of range (QList::value) or its controller is not a
    // NavigationController.
    NavigationController* stack(int tab) const
    {
        return qobject_cast<NavigationController*>(m_tabs->viewControllers().value(tab));
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The modifiers go with the key, so Alt+Left or Ctrl+Return reach the focus widget as one
        // key press.
        QTest::keyClick(m_window->windowHandle(), Qt::Key(key), modifiers);
    }
    void pressAll(const QList<int>& keys)
    {
        for (int key : keys)
            press(key);
    }

    // Returns false if the stack is still moving when the wait ends, so callers wrap it in QVERIFY
    // before counting controllers.
    static bool still(NavigationController* nav)
    {
        return harness::waitFor([nav] { return !nav->isTransitioning(); });
    }

private slots:
    // Every test starts on a 320 by 568 screen, which the 320-point widths of the screens above
    // match.
    void init() { uikit::Application::setScreenSize(QSize(320, 568)); }

    // Alerts first, then any action sheets, each cancelled until none is left on top; then the
    // window goes, the raw pointers into it are cleared, and deferred deletes are flushed so
    // nothing from one test is deleted during the next.
    void cleanup()
    {
        harness::dismissAllAlerts();
        while (uikit::ActionSheet* sheet = harness::topActionSheet())
            sheet->clickButtonAtIndex(sheet->cancelButtonIndex());
        m_window.reset();
        m_tabs = nullptr;
        m_home = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- lists ------------------------------------------------------------------------------

    void listMoveKeys_data()
    {
        // Each entry is the row count of one section, in order.
        QTest::addColumn<QList<int>>("rows");   // per section
        // Tab always comes first, from the field into the list, so an empty list of keys still
        // highlights a row.
        QTest::addColumn<QList<int>>("keys");   // after Tab into the list
        QTest::addColumn<QString>("highlighted");

        // A single section of 100 rows, 0 to 99, of which ten show at a time.
        const QList<int> hundred{100};
        QTest::newRow("tab alone: the first row") << hundred << QList<int>{} << "0/0";
        QTest::newRow("down") << hundred << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "0/3";
        QTest::newRow("down, up") << hundred << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << "0/1";
        QTest::newRow("up at the top stays") << hundred << QList<int>{Qt::Key_Up, Qt::Key_Up} << "0/0";
        QTest::newRow("end") << hundred << QList<int>{Qt::Key_End} << "0/99";
        QTest::newRow("down at the end does not wrap")
            << hundred << QList<int>{Qt::Key_End, Qt::Key_Down, Qt::Key_Down} << "0/99";
        QTest::newRow("home after end") << hundred << QList<int>{Qt::Key_End, Qt::Key_Home} << "0/0";
        // Page Down moves ten rows, the number that fit in the list: 0/0 becomes 0/10.
        QTest::newRow("page down: a screenful") << hundred << QList<int>{Qt::Key_PageDown} << "0/10";
        QTest::newRow("page down twice") << hundred << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << "0/20";
        QTest::newRow("page up after page down")
            << hundred << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << "0/10";
        // Two Downs give 0/2; Page Up would go ten back to -8 and stops at 0/0 instead.
        QTest::newRow("page up near the top: the first row")
            << hundred << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_PageUp} << "0/0";
        // End gives 0/99, Up 0/98, and Page Down stops at the last row rather than 0/108.
        QTest::newRow("page down near the end: the last row")
            << hundred << QList<int>{Qt::Key_End, Qt::Key_Up, Qt::Key_PageDown} << "0/99";
        // Sections of 3, 0 and 2 rows: Downs go 0/1, 0/2 and then straight to 2/0, skipping the
        // empty section.
        QTest::newRow("down over an empty section")
            << QList<int>{3, 0, 2} << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "2/0";
        // The same three Downs reach 2/0; Up jumps back over the empty section to 0/2.
        QTest::newRow("up over an empty section")
            << QList<int>{3, 0, 2} << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << "0/2";
        QTest::newRow("end: the last row of the last section")
            << QList<int>{3, 0, 2} << QList<int>{Qt::Key_End} << "2/1";
        // Tab highlights the first row of the first section that has rows, here 1/0.
        QTest::newRow("tab past an empty first section") << QList<int>{0, 5} << QList<int>{} << "1/0";
        // Three rows only: Page Down stops at 0/2.
        QTest::newRow("page down in a short list") << QList<int>{3} << QList<int>{Qt::Key_PageDown} << "0/2";
    }

    // Checks focus, highlight, selection, the cell's selected state, that the row is wholly in
    // view, and the outline, so a key that moves the highlight without scrolling or selecting
    // fails here.
    void listMoveKeys()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, keys);
        QFETCH(QString, highlighted);
        auto* screen = new ListScreen(rows);
        QVERIFY(showWindow(screen));
        TableView* t = screen->table;
        screen->field->setFocus();

        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), t);
        pressAll(keys);

        const IndexPath expected = parsePath(highlighted);
        QCOMPARE(QApplication::focusWidget(), t);
        QCOMPARE(t->indexPathForHighlightedRow(), expected);
        QCOMPARE(t->indexPathForSelectedRow(), expected);
        // The cell must exist, which holds because the row has just been found in view.
        QVERIFY(t->cellForRowAtIndexPath(expected)->isSelected());
        // Wholly in view, and outlined where it shows.
        const QRectF row = t->rectForRowAtIndexPath(expected);
        QVERIFY(row.top() >= t->contentOffset().y());
        QVERIFY(row.bottom() <= t->contentOffset().y() + t->height());
        QVERIFY(outlined(t, expected));
    }

    // --- grids --------------------------------------------------------------------------------

    void gridMoveKeys_data()
    {
        QTest::addColumn<QList<int>>("items");   // per section
        QTest::addColumn<QList<int>>("keys");
        // An empty string means no tile is highlighted.
        QTest::addColumn<QString>("highlighted");   // empty: none

        const QList<int> six{6};
        // The grid has the focus but no key has been pressed, so nothing is highlighted yet.
        QTest::newRow("nothing pressed") << six << QList<int>{} << "";
        // The first key of any kind highlights 0/0 without moving from it.
        QTest::newRow("first key: the first tile") << six << QList<int>{Qt::Key_Down} << "0/0";
        QTest::newRow("right") << six << QList<int>{Qt::Key_Right, Qt::Key_Right} << "0/1";
        // First Right highlights 0/0, then 0/1; the third goes to 0/2, the start of the next row.
        QTest::newRow("right wraps to the next row")
            << six << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "0/2";
        // Rights give 0/0 and 0/1; Down stays in the second column and gives 0/3.
        QTest::newRow("down keeps the column")
            << six << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << "0/3";
        QTest::newRow("left at the first stays") << six << QList<int>{Qt::Key_Left, Qt::Key_Left} << "0/0";
        // End gives 0/5; Up goes back one row in the same column, to 0/3.
        QTest::newRow("up from the second row") << six << QList<int>{Qt::Key_End, Qt::Key_Up} << "0/3";
        // End gives 0/5, the last tile; neither Down nor Right moves it.
        QTest::newRow("down at the end stays") << six << QList<int>{Qt::Key_End, Qt::Key_Down, Qt::Key_Right} << "0/5";
        QTest::newRow("home") << six << QList<int>{Qt::Key_End, Qt::Key_Home} << "0/0";
        // Three tiles: from 0/1 in the second column, the row below holds only 0/2, so Down lands
        // there.
        QTest::newRow("down to a shorter last row")
            << QList<int>{3} << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << "0/2";
        // From 0/1, Down crosses into section 1 and keeps the second column: 1/1.
        QTest::newRow("down into the next section, same column")
            << QList<int>{2, 3} << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << "1/1";
        // Sections of 2, 0 and 1: from 0/1, Down skips the empty section and lands on 2/0, the
        // only tile there.
        QTest::newRow("down over an empty section")
            << QList<int>{2, 0, 1} << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << "2/0";
        // End gives 1/1; Up goes to the last row of section 0, which holds only 0/2.
        QTest::newRow("up into the last row of the section before")
            << QList<int>{3, 2} << QList<int>{Qt::Key_End, Qt::Key_Up} << "0/2";
        // End gives 1/1, Left gives 1/0, and a second Left goes back to 0/2.
        QTest::newRow("left into the section before")
            << QList<int>{3, 2} << QList<int>{Qt::Key_End, Qt::Key_Left, Qt::Key_Left} << "0/2";
        // The last section is empty, so End stops at 1/1.
        QTest::newRow("end: the last tile of the last section")
            << QList<int>{3, 2, 0} << QList<int>{Qt::Key_End} << "1/1";
        // The first Down highlights 0/0 and five more go down a row each, to 0/10, whose row lies
        // below the 480 points in view.
        QTest::newRow("far down scrolls it into view")
            << QList<int>{40}
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "0/10";
    }

    // The grid gets the focus directly; there is no Tab, so the first key in each row of data is
    // what makes the highlight.
    void gridMoveKeys()
    {
        QFETCH(QList<int>, items);
        QFETCH(QList<int>, keys);
        QFETCH(QString, highlighted);
        auto* screen = new GridScreen(items);
        QVERIFY(showWindow(screen));
        uikit::CollectionView* grid = screen->grid;
        grid->setFocus();
        pressAll(keys);

        QCOMPARE(QApplication::focusWidget(), grid);
        if (highlighted.isEmpty()) {
            QVERIFY(!grid->indexPathForHighlightedItem().isValid());
            // The frame must exist even before any key, since it is used without a null check.
            QVERIFY(!grid->findChild<QWidget*>(QStringLiteral("keyboardHighlight"))->isVisible());
            return;
        }
        const IndexPath expected = parsePath(highlighted);
        QCOMPARE(grid->indexPathForHighlightedItem(), expected);
        QCOMPARE(grid->indexPathForSelectedItem(), expected);
        const QRectF tile = grid->rectForItemAtIndexPath(expected);
        QVERIFY(tile.top() >= grid->contentOffset().y());
        QVERIFY(tile.bottom() <= grid->contentOffset().y() + grid->height());
        QVERIFY(outlined(grid, expected));

        // Return, Enter and Space open it as a tap would; an arrow with a modifier is not for the grid.
        pressAll({Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space});
        QCOMPARE(screen->opened, QStringList({highlighted, highlighted, highlighted}));
        // Ctrl+Right must leave the highlight where it was.
        press(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(grid->indexPathForHighlightedItem(), expected);
    }

    // Without a field, Tab has nowhere to go but the list itself, and that arrival highlights 0/0
    // as Tab from a field does.
    void tabWhenTheListIsTheOnlyStop()
    {
        auto* screen = new ListScreen({20}, false);
        QVERIFY(showWindow(screen));
        TableView* t = screen->table;
        t->setFocus();
        // Focus given by the program shows no outline until a key arrives.
        QVERIFY(!highlightFrame(t)->isVisible());

        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), t);
        QCOMPARE(t->indexPathForHighlightedRow(), IndexPath(0, 0));
        QVERIFY(outlined(t, {0, 0}));
    }

    void enterOpensAsATapDoes_data()
    {
        // Keys pressed before the key under test; an empty list leaves nothing highlighted.
        QTest::addColumn<QList<int>>("before");   // after the list has the focus
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        // The row that opens, as "section/row"; empty means no listener hears anything.
        QTest::addColumn<QString>("opened");   // empty: nothing opens

        const QList<int> down{Qt::Key_Down};
        // Two Downs highlight 0/0 and then 0/1, so Return opens 0/1.
        QTest::newRow("return") << QList<int>{Qt::Key_Down, Qt::Key_Down} << int(Qt::Key_Return)
                                << Qt::KeyboardModifiers() << false << "0/1";
        // Enter with the keypad modifier opens as Return does.
        QTest::newRow("enter on the keypad")
            << down << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << "0/0";
        QTest::newRow("space") << down << int(Qt::Key_Space) << Qt::KeyboardModifiers() << false << "0/0";
        QTest::newRow("nothing highlighted")
            << QList<int>{} << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << "";
        // A repeat from holding Return down opens nothing.
        QTest::newRow("return held down") << down << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true << "";
        QTest::newRow("ctrl+return") << down << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                     << false << "";
    }

    // Two sections of 3 and 4 rows; the list gets the focus directly, so nothing is highlighted
    // until a key in before.
    void enterOpensAsATapDoes()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, opened);
        auto* screen = new ListScreen({3, 4});
        QVERIFY(showWindow(screen));
        TableView* t = screen->table;
        t->setFocus();
        pressAll(before);

        if (autoRepeat) {
            // The window system marks a held key; QTest cannot, so the focus widget gets it as one.
            QKeyEvent held(QEvent::KeyPress, key, modifiers, QString(), true);
            QApplication::sendEvent(QApplication::focusWidget(), &held);
        } else {
            press(key, modifiers);
        }
        // Kept before the log is cleared, so the key's entries and the tap's can be compared.
        const QStringList byKey = screen->log;
        if (opened.isEmpty()) {
            QCOMPARE(byKey, QStringList());
            return;
        }
        QVERIFY(!byKey.isEmpty());

        // A tap on the same row says the same to the same listeners.
        screen->log.clear();
        const IndexPath path = parsePath(opened);
        uikit::TableViewCell* cell = t->cellForRowAtIndexPath(path);
        QVERIFY(cell);
        // A tap at the cell's centre goes through the mouse path the key must match.
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        QCOMPARE(screen->log, byKey);
        QCOMPARE(byKey.first(), "delegate " + opened);
    }

    // 10000 rows: End highlights 0/9999, two Page Ups 0/9989 and 0/9979, then Home and two Downs
    // end on 0/2.
    void onlyRowsInViewAreBuilt()
    {
        auto* screen = new ListScreen({10000});
        QVERIFY(showWindow(screen));
        screen->field->setFocus();
        press(Qt::Key_Tab);
        pressAll({Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Down, Qt::Key_Down});
        QCOMPARE(screen->table->indexPathForHighlightedRow(), IndexPath(0, 2));

        // The first screenful and the last three, nothing between.
        for (const IndexPath& p : std::as_const(screen->built))
            QVERIFY2(p.row <= 11 || p.row >= 9968, qPrintable(ListScreen::name(p)));
        // However many rows were shown on the way, cells are reused, so no more than 20 cell
        // widgets may exist.
        QVERIFY(screen->table->cellWidgetCount() <= 20);
    }

    // Cells that draw no selection, so only the outline shows where the keyboard is.
    void outlineFollowsTheKeyboard()
    {
        auto* screen = new ListScreen({30});
        screen->selectionStyle = uikit::TableViewCell::SelectionStyleNone;   // cells that draw no selection
        QVERIFY(showWindow(screen));
        TableView* t = screen->table;
        screen->field->setFocus();

        press(Qt::Key_Tab);
        QVERIFY(outlined(t, {0, 0}));
        // Shift+Tab takes the focus back to the field, and the outline must go with it.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), screen->field);
        QVERIFY(!highlightFrame(t)->isVisible());

        // A tap moves the highlight but draws no outline; the next key does.
        uikit::TableViewCell* third = t->cellForRowAtIndexPath({0, 3});
        QTest::mouseClick(third, Qt::LeftButton, {}, third->rect().center());
        QCOMPARE(QApplication::focusWidget(), t);
        QCOMPARE(t->indexPathForHighlightedRow(), IndexPath(0, 3));
        QVERIFY(!highlightFrame(t)->isVisible());
        press(Qt::Key_Down);
        QVERIFY(outlined(t, {0, 4}));

        // The outline moves with the row when the list scrolls.
        t->setContentOffset(QPointF(0, 30));
        QVERIFY(outlined(t, {0, 4}));
    }

    // The footer's load callback counts its calls; the highlight must not move off the last row.
    void downPastTheEndAsksTheFooterOnce()
    {
        auto* screen = new ListScreen({30});
        QVERIFY(showWindow(screen));
        TableView* t = screen->table;
        int loads = 0;
        t->addFooterWithCallback([&loads] { ++loads; });
        screen->field->setFocus();

        // Tab, then End, highlights 0/29, the last of the 30 rows, without asking for more.
        pressAll({Qt::Key_Tab, Qt::Key_End});
        QCOMPARE(loads, 0);
        // Down past the last row asks the footer to load once and starts its refresh.
        press(Qt::Key_Down);
        QCOMPARE(loads, 1);
        QVERIFY(t->isFooterRefreshing());
        // While the footer is refreshing, a second Down past the end neither asks again nor moves
        // the highlight.
        press(Qt::Key_Down);
        QCOMPARE(loads, 1);
        QCOMPARE(t->indexPathForHighlightedRow(), IndexPath(0, 29));
    }

    void highlightOutlivesAReloadWhileTheRowExists()
    {
        QList<int> rows{30};
        auto* screen = new ListScreen(rows);
        QVERIFY(showWindow(screen));
        TableView* t = screen->table;
        screen->field->setFocus();
        pressAll({Qt::Key_Tab, Qt::Key_Down, Qt::Key_Down});

        // Same 30 rows after the reload, so the highlight stays on 0/2 and keys go on from there.
        t->reloadData();   // a page appended, say
        QCOMPARE(t->indexPathForHighlightedRow(), IndexPath(0, 2));
        press(Qt::Key_Down);
        QCOMPARE(t->indexPathForHighlightedRow(), IndexPath(0, 3));

        // The row count function is replaced, so m_rows no longer matters; with two rows the
        // highlighted 0/3 is gone.
        t->setNumberOfRowsFunction([](int) { return 2; });
        t->reloadData();
        // A highlight whose row no longer exists is cleared, not moved to the last row, and the
        // outline hides.
        QCOMPARE(t->indexPathForHighlightedRow(), IndexPath());
        QVERIFY(!highlightFrame(t)->isVisible());
    }

    void listWithoutSelectionTakesNoKeys()
    {
        auto* screen = new ListScreen({30});
        QVERIFY(showWindow(screen));
        TableView* t = screen->table;
        // A list that cannot select is not a Tab stop, so Tab from the field comes back to the
        // field.
        t->setAllowsSelection(false);
        screen->field->setFocus();
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen->field);   // no stop on the way

        t->setFocus();   // a program may still put it there
        // Neither a move nor an opening key does anything: no highlight, no log entry, no outline.
        pressAll({Qt::Key_Down, Qt::Key_Return, Qt::Key_Space});
        QCOMPARE(t->indexPathForHighlightedRow(), IndexPath());
        QCOMPARE(screen->log, QStringList());
        QVERIFY(!highlightFrame(t)->isVisible());
    }

    // --- going back -------------------------------------------------------------------------

    void backKeys_data()
    {
        // Sent alone through the window, with the modifiers below.
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("goesBack");

        // Only Escape alone and Alt+Left go back; Left with no or other modifiers, Shift+Escape
        // and Backspace do not.
        QTest::newRow("escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
        QTest::newRow("alt+left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
        QTest::newRow("left") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << false;
        QTest::newRow("ctrl+left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("alt+right") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
        QTest::newRow("shift+escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << false;
    }

    // The first tab's stack is pushed to three deep without slides, so a slide after the key can
    // only be the pop.
    void backKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, goesBack);
        QVERIFY(showTabs());
        NavigationController* nav = stack(0);
        auto* first = new uikit::ViewController;
        nav->pushViewController(first, false);
        nav->pushViewController(new uikit::ViewController, false);

        press(key, modifiers);
        QCOMPARE(nav->isTransitioning(), goesBack);   // the pop slides
        QVERIFY(still(nav));
        QCOMPARE(nav->viewControllers().size(), goesBack ? 2 : 3);
        if (goesBack)
            QCOMPARE(nav->topViewController(), first);
    }

    void backKeyHeldBack_data()
    {
        QTest::addColumn<HeldBack>("condition");
        QTest::newRow("a stack of its root alone") << HeldBack::OnlyRoot;
        QTest::newRow("an alert is open") << HeldBack::AlertOpen;
        QTest::newRow("an action sheet is open") << HeldBack::ActionSheetOpen;
        QTest::newRow("a screen is presented over the tabs") << HeldBack::PresentedOver;
        QTest::newRow("the pushed screen is on another tab") << HeldBack::OtherTab;
        QTest::newRow("the push is still sliding") << HeldBack::DuringSlide;
    }

    void backKeyHeldBack()
    {
        QFETCH(HeldBack, condition);
        QVERIFY(showTabs());
        // For OtherTab the screen is pushed onto the second tab's stack while the first tab stays
        // selected.
        NavigationController* nav = condition == HeldBack::OtherTab ? stack(1) : stack(0);
        // Only DuringSlide pushes with a slide; the others push at once, and OnlyRoot pushes
        // nothing.
        if (condition != HeldBack::OnlyRoot)
            nav->pushViewController(new uikit::ViewController, condition == HeldBack::DuringSlide);
        // 1 for OnlyRoot and 2 for every other condition; Escape must leave it unchanged.
        const qsizetype depth = nav->viewControllers().size();
        // A QPointer, since Escape may answer the sheet and it may be deleted before the check
        // below.
        QPointer<uikit::ActionSheet> sheet;
        switch (condition) {
        case HeldBack::AlertOpen:
            (new uikit::AlertView(QStringLiteral("提示"), QStringLiteral("网络请求失败"), nullptr,
                                  {QStringLiteral("确定")}))
                ->show();
            break;
        case HeldBack::ActionSheetOpen:
            sheet = new uikit::ActionSheet(QString(), nullptr, QStringLiteral("取消"),
                                           {QStringLiteral("今天"), QStringLiteral("昨天")});
            sheet->showFromTabBar(m_tabs);
            break;
        case HeldBack::PresentedOver:
            m_tabs->presentViewController(new uikit::ViewController, false);
            break;
        case HeldBack::DuringSlide:
            // The push must still be sliding when Escape is pressed.
            QVERIFY(nav->isTransitioning());
            break;
        default:
            break;
        }

        press(Qt::Key_Escape);
        // For DuringSlide this waits out the push slide, so the count compared is the settled one.
        QVERIFY(still(nav));
        QCOMPARE(nav->viewControllers().size(), depth);
        if (condition == HeldBack::ActionSheetOpen)
            QVERIFY(!sheet || sheet->isAnswered());   // Escape was the sheet's

        // With the obstacle gone the same key goes back.
        switch (condition) {
        case HeldBack::OnlyRoot:
            nav->pushViewController(new uikit::ViewController, false);
            break;
        case HeldBack::AlertOpen:
            harness::dismissAllAlerts();
            break;
        case HeldBack::PresentedOver:
            m_tabs->dismissViewController(false);
            break;
        case HeldBack::OtherTab:
            m_tabs->setSelectedIndex(1);
            break;
        default:
            break;
        }
        // Every condition must now leave the stack at two deep.
        QCOMPARE(nav->viewControllers().size(), 2);
        press(Qt::Key_Escape);
        QVERIFY(still(nav));
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // The tab's stack and the presented stack are each two deep; Escape belongs to the presented
    // one.
    void presentedStackGoesBackItself()
    {
        QVERIFY(showTabs());
        stack(0)->pushViewController(new uikit::ViewController, false);
        auto* presented = new NavigationController(new FieldScreen);
        m_tabs->presentViewController(presented, false);
        presented->pushViewController(new uikit::ViewController, false);

        press(Qt::Key_Escape);
        QVERIFY(still(presented));
        QCOMPARE(presented->viewControllers().size(), 1);
        QCOMPARE(stack(0)->viewControllers().size(), 2);

        // At the presented stack's root Escape does nothing more, and still does not reach the
        // tab's stack below.
        press(Qt::Key_Escape);
        QVERIFY(still(presented));
        QCOMPARE(presented->viewControllers().size(), 1);
        QCOMPARE(stack(0)->viewControllers().size(), 2);
    }

    void backKeysLeaveAFieldOnAPushedScreen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
        QTest::newRow("alt+left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::AltModifier);
    }

    // The pushed screen focuses its field on appearing, so the back keys arrive while a text field
    // has the focus.
    void backKeysLeaveAFieldOnAPushedScreen()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QVERIFY(showTabs());
        auto* screen = new FieldScreen(true);
        stack(0)->pushViewController(screen, false);
        QCOMPARE(QApplication::focusWidget(), screen->field);
        screen->field->setText(QStringLiteral("12345"));

        // The field keeps its own keys.
        press(Qt::Key_Left);
        QCOMPARE(screen->field->cursorPosition(), 4);
        QCOMPARE(stack(0)->viewControllers().size(), 2);

        press(key, modifiers);
        QVERIFY(still(stack(0)));
        QCOMPARE(stack(0)->viewControllers().size(), 1);
    }

    void focusComesBackToTheListAfterGoingBack()
    {
        QVERIFY(showTabs());
        NavigationController* nav = stack(0);
        // Opening a row pushes a screen with a slide, so keys pressed next arrive while the push
        // is moving.
        m_home->onOpen = [nav](const IndexPath&) { nav->pushViewController(new FieldScreen, true); };
        TableView* t = m_home->table;
        m_home->field->setFocus();
        // Tab highlights 0/0, Down 0/1, and Return opens 0/1.
        pressAll({Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return});
        QCOMPARE(nav->viewControllers().size(), 2);
        QVERIFY(nav->isTransitioning());

        // The covered list hears nothing more, while the new screen slides in nor after.
        pressAll({Qt::Key_Down, Qt::Key_Return});
        QVERIFY(still(nav));
        pressAll({Qt::Key_Down, Qt::Key_Return});
        QCOMPARE(nav->viewControllers().size(), 2);
        // The keys pressed during and after the slide must not reach the covered list: the
        // highlight stays on 0/1 and 0/1 opened once.
        QCOMPARE(t->indexPathForHighlightedRow(), IndexPath(0, 1));
        QCOMPARE(m_home->log.count(QStringLiteral("delegate 0/1")), 1);

        press(Qt::Key_Escape);
        QVERIFY(still(nav));
        QCOMPARE(nav->viewControllers().size(), 1);
        // After the pop the focus and outline come back to the list on the row that was opened.
        QCOMPARE(QApplication::focusWidget(), t);
        QVERIFY(outlined(t, {0, 1}));
        press(Qt::Key_Down);
        QCOMPARE(t->indexPathForHighlightedRow(), IndexPath(0, 2));
    }

    void focusWhenAScreenIsUncovered_data()
    {
        QTest::addColumn<bool>("focusOnAppear");
        QTest::addColumn<QString>("focused");
        // Without its own choice, the uncovered screen gets the focus back in the field it was in,
        // other.
        QTest::newRow("where it was") << false << "other";
        // With focusOnAppear, viewWillAppear puts it in field, overriding where it was.
        QTest::newRow("where the screen puts it") << true << "field";
    }

    void focusWhenAScreenIsUncovered()
    {
        QFETCH(bool, focusOnAppear);
        QFETCH(QString, focused);
        QVERIFY(showTabs());
        NavigationController* nav = stack(0);
        auto* screen = new FieldScreen(focusOnAppear);
        nav->pushViewController(screen, false);
        screen->other->setFocus();

        auto* next = new FieldScreen(true);
        // A pushed screen with a slide; its viewWillAppear moves the focus into its field as soon
        // as it is pushed.
        nav->pushViewController(next, true);
        QCOMPARE(QApplication::focusWidget(), next->field);   // the new screen's own choice
        QVERIFY(still(nav));
        QCOMPARE(QApplication::focusWidget(), next->field);

        press(Qt::Key_Escape);
        QVERIFY(still(nav));
        QCOMPARE(nav->topViewController(), screen);
        QCOMPARE(QApplication::focusWidget(), focused == "field" ? screen->field : screen->other);
    }

    // --- the selected tab again ---------------------------------------------------------------

    void tappingATab_data()
    {
        QTest::addColumn<int>("tab");
        // The depth of the first tab's stack before the tap; depth 1 is its root alone.
        QTest::addColumn<int>("depth");   // of the first tab's stack before the tap
        QTest::addColumn<bool>("veto");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("depthAfter");
        QTest::addColumn<int>("asked");

        // Tapping the selected tab goes home from any depth and does not ask the delegate.
        QTest::newRow("selected tab, three deep") << 0 << 3 << false << 0 << 1 << 0;
        // The veto is never consulted for the selected tab, so going home still happens.
        QTest::newRow("selected tab, two deep, a vetoing delegate") << 0 << 2 << true << 0 << 1 << 0;
        QTest::newRow("selected tab at its root") << 0 << 1 << false << 0 << 1 << 0;
        // Another tab is asked once and selected; the first stack stays two deep.
        QTest::newRow("another tab") << 1 << 2 << false << 1 << 2 << 1;
        // The vetoed change leaves the first tab selected and its stack untouched.
        QTest::newRow("another tab, vetoed") << 1 << 2 << true << 0 << 2 << 1;
    }

    // depth - 1 screens are pushed without slides onto the first tab's root.
    void tappingATab()
    {
        QFETCH(int, tab);
        QFETCH(int, depth);
        QFETCH(bool, veto);
        QFETCH(int, selected);
        QFETCH(int, depthAfter);
        QFETCH(int, asked);
        QVERIFY(showTabs());
        NavigationController* nav = stack(0);
        for (int i = 1; i < depth; ++i)
            nav->pushViewController(new uikit::ViewController, false);
        m_tabs->veto = veto;

        QTest::mouseClick(m_tabs->tabBar(), Qt::LeftButton, {}, m_tabs->tabBar()->itemRect(tab).center());
        // Only a tap that pops shows a slide; a tab change or a tap at the root does not.
        QCOMPARE(nav->isTransitioning(), depthAfter < depth);   // home with a slide
        QVERIFY(still(nav));
        QCOMPARE(m_tabs->selectedIndex(), selected);
        QCOMPARE(nav->viewControllers().size(), depthAfter);
        if (depthAfter == 1)
            QCOMPARE(nav->topViewController(), m_home);
        QCOMPARE(m_tabs->asked, asked);
    }

    // --- the order list against the simulator --------------------------------------------------

    void orderListByKeyboard()
    {
        // Filled by startSimulator with the shop's sign-in fields, copied into the session below.
        QJsonObject shop;
        std::unique_ptr<SimFixture> sim = shelltest::startSimulator(&shop);
        ServerConfig::setServerRoot(sim->root());
        DataModel* session = DataModel::shareDataSource();
        session->setUserId(shop[QStringLiteral("userId")].toString());
        session->setUserName(shop[QStringLiteral("userName")].toString());
        session->setUserIsLogin(true);
        auto* root = new RootViewController;
        QVERIFY(showWindow(root));
        OrderFormViewController* orders = root->OrderFormVC;
        TableView* t = orders->tableView;
        // Waits for the first page of 10 orders and for the header refresh to end, so the list has
        // its rows before keys arrive.
        QVERIFY(harness::waitFor([&] { return orders->DataSource.size() == 10 && !t->isHeaderRefreshing(); }));

        // The list has the keys as soon as it is there: no Tab first.
        QTRY_COMPARE(QApplication::focusWidget(), t);
        press(Qt::Key_Down);
        QVERIFY(outlined(t, {0, 0}));
        press(Qt::Key_Down);
        QVERIFY(outlined(t, {0, 1}));

        // The second order, 0/1, opens its details; the orderId checked is from DataSource at
        // index 1.
        press(Qt::Key_Return);
        NavigationController* nav = orders->navigationController();
        QVERIFY(still(nav));
        auto* details = qobject_cast<OrderDetailsViewController*>(nav->topViewController());
        QVERIFY(details);
        const QString number = orders->DataSource.at(1).value(QStringLiteral("orderId")).toString();
        QCOMPARE(details->orderID, number);
        // The details screen must have asked the simulator for that same order number.
        QVERIFY(harness::waitFor([&] {
            return sim->lastRequestTo(
                          QStringLiteral("orderDetailQuery"))[QStringLiteral("form")][QStringLiteral("orderId")]
                       .toString()
                == number;
        }));

        // Back on the list, the focus and the highlight return there, so Down goes on to 0/2.
        press(Qt::Key_Escape);
        QVERIFY(still(nav));
        QCOMPARE(nav->viewControllers().size(), 1);
        QCOMPARE(QApplication::focusWidget(), t);
        press(Qt::Key_Down);
        QVERIFY(outlined(t, {0, 2}));

        harness::screenshot(m_window.get(), harness::screenshotPath(QStringLiteral("keyboard-order-list.png")));
        // The window is dropped first and events run for 50 ms before the HUD and the session are
        // cleared.
        m_window.reset();
        harness::spin(50);
        KVWAReminderClass::removeHUD(0);
        shelltest::clearSession();
    }

    void listedServicesByKeyboard()
    {
        QJsonObject shop;
        std::unique_ptr<SimFixture> sim = shelltest::startSimulator(&shop);
        ServerConfig::setServerRoot(sim->root());
        shelltest::signIn(shop);
        // A journal that records, so the only questions are the consume's own.
        QTemporaryDir journalDir;
        // The scope guard closes the journal however this test ends, including an early return
        // from a failed check.
        QVERIFY(RedemptionJournal::shared().open(journalDir.filePath(QStringLiteral("journal.sqlite"))));
        auto closeJournal = qScopeGuard([] { RedemptionJournal::shared().close(); });
        auto* root = new RootViewController;
        QVERIFY(showWindow(root));
        NavigationController* nav = root->OrderFormVC->navigationController();
        auto* screen = new KVWASelectServiceAViewController;
        // The customer code from the simulator's demo data, minus its first four characters, as
        // the screen's userName.
        screen->userName = sim->demo()[QStringLiteral("codes")][QStringLiteral("customer")].toString().mid(4);
        nav->pushViewController(screen, true);
        QVERIFY(still(nav));
        // Waits for the HUD to go and the services to arrive before the grid is asked for keys.
        QVERIFY(harness::waitFor([&] { return !KVWAReminderClass::currentHUD() && !screen->dataSource.isEmpty(); }));
        uikit::CollectionView* grid = screen->collectionView;
        QCOMPARE(QApplication::focusWidget(), grid);

        // A used-up tile asks nothing.
        IndexPath usedUp;
        // The inner loop does not stop at the first match, so usedUp is the last tile of type 1 in
        // the first section that has one.
        for (int s = 0; s < screen->dataSource.size() && !usedUp.isValid(); ++s)
            for (int r = 0; r < screen->dataSource[s].size(); ++r)
                if (screen->dataSource[s][r][QStringLiteral("type")].toInt() == 1)
                    usedUp = {s, r};
        QVERIFY(usedUp.isValid());
        press(Qt::Key_Home);
        // Right moves one tile at a time from 0/0; the cap of 20 presses ends the loop if the tile
        // is never reached, and the check below then fails.
        for (int i = 0; i < 20 && grid->indexPathForHighlightedItem() != usedUp; ++i)
            press(Qt::Key_Right);
        QCOMPARE(grid->indexPathForHighlightedItem(), usedUp);
        QVERIFY(outlined(grid, usedUp));
        press(Qt::Key_Return);
        // Gives a question 100 ms to appear, so the count of zero means none was raised.
        harness::spin(100);
        QCOMPARE(harness::alertCount(), 0);

        // The second tile: Enter asks, Enter confirms, Enter on the success opens the order.
        press(Qt::Key_Home);
        press(Qt::Key_Right);
        QVERIFY(outlined(grid, {0, 1}));
        // Copied before the keys, so the name and activityId are those of the tile that was
        // opened.
        const QJsonObject record = screen->dataSource[0][1];
        press(Qt::Key_Return);
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
        QCOMPARE(harness::alertMessage(),
                 QStringLiteral("确定选择 %1 服务").arg(record[QStringLiteral("activityName")].toString()));
        // Return answers the confirm question; the wait then needs the alert tagged as consumed.
        press(Qt::Key_Return);
        QVERIFY(harness::waitFor([] {
            return harness::topAlert()
                && harness::topAlert()->tag() == KVWASelectServiceAViewController::ConsumedAlertTag;
        }));
        const QJsonObject form = sim->lastRequestTo(QStringLiteral("nc!useOrder"))[QStringLiteral("form")].toObject();
        QCOMPARE(form[QStringLiteral("activityId")].toString(), record[QStringLiteral("activityId")].toString());
        // Return on the success alert opens the details of the order the consume returned.
        press(Qt::Key_Return);
        QVERIFY(still(nav));
        auto* details = qobject_cast<OrderDetailsViewController*>(nav->topViewController());
        QVERIFY(details);
        QCOMPARE(details->orderID, screen->orderId);

        // Escape comes back to the grid, which has the keys again; Escape again leaves it.
        QVERIFY(harness::waitFor([] { return !KVWAReminderClass::currentHUD(); }));
        // The HUD must be gone and alerts dismissed, so Escape reaches the stack rather than an
        // open alert.
        harness::dismissAllAlerts();
        press(Qt::Key_Escape);
        QVERIFY(still(nav));
        QCOMPARE(nav->topViewController(), screen);
        QCOMPARE(QApplication::focusWidget(), grid);
        // A second Escape pops the service screen too, leaving the order list's root alone.
        press(Qt::Key_Escape);
        QVERIFY(still(nav));
        QCOMPARE(nav->viewControllers().size(), 1);

        m_window.reset();
        harness::spin(50);
        KVWAReminderClass::removeHUD(0);
        shelltest::clearSession();
    }
};

// Builds the application object, runs every private slot of TestKeyboard with init before and
// cleanup after each one, and returns the failure count.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
