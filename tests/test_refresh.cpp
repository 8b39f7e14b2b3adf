// Pull-to-refresh header and footer, driven through the list the way a finger (or the mouse) does.

#include "Animation.h"
#include "ArrowImageView.h"
#include "ProgressOverlay.h"
#include "RefreshFooterView.h"
#include "RefreshHeaderView.h"
#include "TableView.h"
#include "UiHarness.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using uikit::EdgeInsets;
using uikit::TableView;
using State = RefreshBaseView::State;

namespace {

// Every shown list and every row use these sizes, and the footer expectations follow from them: 20
// rows take 20 × 44 = 880 points against a 568-point viewport, while 3 rows take only 132.
constexpr int kListWidth = 320;
constexpr int kListHeight = 568;
constexpr int kRowHeight = 44;

// A shown list of `rows` plain rows.
struct List {
    // The data source is built from lambdas that capture this, so each reloadData reads rowCount
    // again. The List must therefore stay at one address while its table lives. The content starts
    // at offset -inset.top, so the first row sits just under the top inset, which is the resting
    // position the header tests measure from.
    explicit List(int rows, const EdgeInsets& inset = {})
        : rowCount(rows)
    {
        // The section argument is ignored, and the count is read on every call so a test can
        // change rowCount before reloadData.
        table.setNumberOfRowsFunction([this](int) { return rowCount; });
        table.setCellFunction([this](const uikit::IndexPath& path) {
            // A cell queued under the "row" identifier is reused when there is one, otherwise a
            // new one is made; each cell shows its row number.
            auto* cell = table.dequeueReusableCell(QStringLiteral("row"));
            if (!cell)
                cell = new uikit::TableViewCell(QStringLiteral("row"));
            cell->textLabel()->setText(QString::number(path.row));
            return cell;
        });
        table.setRowHeight(kRowHeight);
        table.setContentInset(inset);
        table.setContentOffset(QPointF(0, -inset.top));
        table.resize(kListWidth, kListHeight);
        table.show();
        // Rows are loaded only after the window is exposed, so they are laid out at the final size
        // and the header works on a list that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.reloadData();
    }

    // The row-count lambda reads this at each reload; tests assign it and reload to bring in a new
    // page.
    int rowCount;
    TableView table;
};

// Local and window positions are the same point. A move reports NoButton as the changed button and
// carries the held buttons separately; a press or release reports LeftButton.
QMouseEvent mouse(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    return QMouseEvent(type, pos, pos, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                       Qt::NoModifier);
}

// Presses at `from`, moves in small steps to `to`, lets go.
void mouseDrag(QWidget* w, QPointF from, QPointF to)
{
    auto press = mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    QApplication::sendEvent(w, &press);
    // Twenty moves 5 ms apart feed the scroll view a steady track of positions; a 300-point drag
    // advances 15 points per step.
    const int steps = 20;
    for (int i = 1; i <= steps; ++i) {
        auto move = mouse(QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
        QApplication::sendEvent(w, &move);
        QTest::qWait(5);
    }
    QTest::qWait(120);   // rest before lifting: no flick
    // The release carries NoButton in the held buttons because the left button is up by then.
    auto release = mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QApplication::sendEvent(w, &release);
}

}   // namespace

// init and cleanup run around every test: each test gets a fresh preferences file, a fixed zone
// and a fixed clock for the time label.
class TestRefresh : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void headerPullThreshold_data();
    void headerPullThreshold();
    void headerDraggedBackStaysNormal();
    void headerByMouseDrag_data();
    void headerByMouseDrag();
    void headerByWheel();
    void hiddenOrRemovedHeaderIgnoresPulls_data();
    void hiddenOrRemovedHeaderIgnoresPulls();

    void targetAction_data();
    void targetAction();
    void beginRefreshingWhileRefreshingCallsAgain();
    void endRefreshingRestoresAfterDelay();
    void beginRefreshingBeforeShownWaitsForScreen();

    void footerPlacementAndInset_data();
    void footerPlacementAndInset();
    void footerFollowsContentSize();
    void footerEndRefreshingKeepsNewRowsInPlace();

    void timeLabel_data();
    void timeLabel();
    void timeLabelPersistsAcrossHeaders();
    void missingArrowImageIsDrawn();

    void screenshot();

private:
    // Holds one preferences file per test; QTemporaryDir removes the directory and its files when
    // the test object goes away.
    QTemporaryDir m_dir;
    // Counts tests to name their preferences files prefs-1.ini, prefs-2.ini and so on.
    int m_prefs = 0;
};

// A target for the target-action form.
class Reloader : public QObject {
    Q_OBJECT
public:
    // plain counts calls to addHeader and withControl counts calls to addFooter, which also
    // records the control it was given; targetAction looks at which counter moved to learn which
    // slot the header resolved.
    int plain = 0;
    int withControl = 0;
    RefreshBaseView* lastControl = nullptr;

public slots:
    void addHeader() { ++plain; }
    void addFooter(RefreshBaseView* control)
    {
        ++withControl;
        lastControl = control;
    }
};

void TestRefresh::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The harness time scale applies to the whole run, so the one-second QTRY timeouts cover inset
    // and offset animations; endRefreshingRestoresAfterDelay opts back into real time.
    uikit::setAnimationTimeScale(harness::kAnimationTimeScale);
}

void TestRefresh::init()
{
    // Each test gets a new storage file, so a last-update time saved by one test is never read
    // back by another; reload drops whatever was cached from the previous file.
    uikit::UserDefaults::setStorageFile(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_prefs)));
    uikit::UserDefaults::standardUserDefaults().reload();
    // With the zone and the current time fixed, labels such as "today 10:30" come out the same on
    // any machine.
    RefreshHeaderView::setTimeZone(QTimeZone("Asia/Shanghai"));
    RefreshHeaderView::setCurrentTimeFunction(
        [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 30), QTimeZone("Asia/Shanghai")); });
}

void TestRefresh::cleanup()
{
    // An empty function and a default zone put the header back on the real clock for anything that
    // runs later.
    RefreshHeaderView::setCurrentTimeFunction({});
    RefreshHeaderView::setTimeZone(QTimeZone());
}

void TestRefresh::headerPullThreshold_data()
{
    // Each row drags the content to -insetTop - pull, checks the state while the finger is still
    // down, then checks whether the release starts a refresh.
    QTest::addColumn<qreal>("insetTop");
    QTest::addColumn<qreal>("pull");   // points past the header's trigger
    QTest::addColumn<int>("stateWhileDragging");
    QTest::addColumn<bool>("refreshes");

    // Only a pull strictly past 64 points triggers: 64 exactly stays normal and 64.5 pulls. With
    // inset 20, a 64.5 pull is an offset of -84.5.
    QTest::newRow("63 stays normal") << 0.0 << 63.0 << int(State::Normal) << false;
    QTest::newRow("64 exactly stays normal") << 0.0 << 64.0 << int(State::Normal) << false;
    QTest::newRow("64.5 pulls") << 0.0 << 64.5 << int(State::Pulling) << true;
    QTest::newRow("far pull") << 0.0 << 300.0 << int(State::Pulling) << true;
    QTest::newRow("inset 20: 63 stays normal") << 20.0 << 63.0 << int(State::Normal) << false;
    QTest::newRow("inset 20: 64.5 pulls") << 20.0 << 64.5 << int(State::Pulling) << true;
}

void TestRefresh::headerPullThreshold()
{
    QFETCH(qreal, insetTop);
    QFETCH(qreal, pull);
    QFETCH(int, stateWhileDragging);
    QFETCH(bool, refreshes);

    // The header measures the pull from the top inset, and the content starts at -insetTop.
    List list(30, EdgeInsets{insetTop, 0, 0, 0});
    int calls = 0;
    list.table.addHeaderWithCallback([&] { ++calls; });
    RefreshHeaderView* header = list.table.header();
    QCOMPARE(header->state(), State::Normal);
    QCOMPARE(header->statusLabel()->text(), QStringLiteral("下拉可以刷新"));

    // beginDragging, dragTo and endDragging drive the scroll view directly, as a finger would,
    // without sending events.
    list.table.beginDragging();
    list.table.dragTo(QPointF(0, -insetTop - pull));
    QCOMPARE(int(header->state()), stateWhileDragging);
    QCOMPARE(header->statusLabel()->text(),
             refreshes ? QStringLiteral("松开立即刷新") : QStringLiteral("下拉可以刷新"));
    // The release decides the outcome: Pulling turns into Refreshing and runs the callback once,
    // while Normal lets the content spring back.
    list.table.endDragging();

    QCOMPARE(calls, refreshes ? 1 : 0);
    QCOMPARE(list.table.isHeaderRefreshing(), refreshes);
    if (refreshes) {
        QCOMPARE(header->statusLabel()->text(), QStringLiteral("正在帮你刷新..."));
        QVERIFY(header->activityView()->isAnimating());
        QVERIFY(header->arrowImage()->isHidden());
        // The header stays in view below the saved inset while loading.
        QTRY_COMPARE_WITH_TIMEOUT(list.table.contentInset().top, insetTop + 64, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(list.table.contentOffset().y(), -(insetTop + 64), 1000);
        // The saved inset is the original one, not the enlarged one, so ending can restore it
        // exactly; with inset 20 the list shows 84 while loading and keeps 20 saved.
        QCOMPARE(header->scrollViewOriginalInset().top, insetTop);
    } else {
        // With no refresh the content bounces back to its resting offset and the inset is left as
        // it was.
        QTRY_COMPARE_WITH_TIMEOUT(list.table.contentOffset().y(), -insetTop, 1000);
        QCOMPARE(list.table.contentInset().top, insetTop);
        QCOMPARE(header->state(), State::Normal);
    }
}

// Pulling past the trigger and back under it returns the header to Normal before release, so
// letting go starts nothing.
void TestRefresh::headerDraggedBackStaysNormal()
{
    List list(30);
    int calls = 0;
    list.table.addHeaderWithCallback([&] { ++calls; });
    RefreshHeaderView* header = list.table.header();

    list.table.dragTo(QPointF(0, -80));
    QCOMPARE(header->state(), State::Pulling);
    // The arrow turns to π on entering Pulling and has to turn back to 0 once the header is Normal
    // again.
    QTRY_COMPARE_WITH_TIMEOUT(header->arrowImage()->angle(), M_PI, 1000);
    // -64 is exactly the threshold, which counts as not past it.
    list.table.dragTo(QPointF(0, -64));
    QCOMPARE(header->state(), State::Normal);
    list.table.endDragging();
    QCOMPARE(calls, 0);
    QTRY_COMPARE_WITH_TIMEOUT(header->arrowImage()->angle(), 0.0, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(list.table.contentOffset().y(), 0.0, 1000);
}

void TestRefresh::headerByMouseDrag_data()
{
    QTest::addColumn<int>("distance");   // mouse travel in points
    QTest::addColumn<bool>("refreshes");

    // The rubber band halves a long pull: 100 points of travel move the content about 50.
    QTest::newRow("short drag") << 100 << false;
    // 300 points of travel pull the content past 64 even with resistance, while 100 points move it
    // only about 50, which is short of the trigger.
    QTest::newRow("long drag") << 300 << true;
}

void TestRefresh::headerByMouseDrag()
{
    QFETCH(int, distance);
    QFETCH(bool, refreshes);

    List list(30);
    int calls = 0;
    list.table.addHeaderWithCallback([&] { ++calls; });
    // Starts at 0 and keeps the most negative offset seen during the drag.
    qreal deepest = 0;
    connect(&list.table, &uikit::ScrollView::contentOffsetChanged, this,
            [&](const QPointF& offset) { deepest = qMin(deepest, offset.y()); });

    mouseDrag(&list.table, QPointF(160, 100), QPointF(160, 100 + distance));
    QVERIFY(deepest < 0);
    // Resistance means the content moves less than the mouse: after 300 points of travel the
    // deepest offset stays above -300.
    QVERIFY2(deepest > -distance, "the content follows the mouse with resistance past the top");
    QCOMPARE(calls, refreshes ? 1 : 0);
    QCOMPARE(list.table.isHeaderRefreshing(), refreshes);
    // While refreshing, the content settles with the 64-point header in view; otherwise it goes
    // back to the top.
    QTRY_COMPARE_WITH_TIMEOUT(list.table.contentOffset().y(), refreshes ? -64.0 : 0.0, 1000);
    // No row was selected by the drag.
    QVERIFY(!list.table.indexPathForSelectedRow().isValid());
}

void TestRefresh::headerByWheel()
{
    List list(30);
    int calls = 0;
    list.table.addHeaderWithCallback([&] { ++calls; });
    // A trackpad pulling down at the top: pixel deltas in one burst.
    for (int i = 0; i < 8; ++i) {
        // Each event carries a 40-pixel downward delta, so eight of them make 320 pixels. With
        // NoScrollPhase no end phase arrives; the table ends the drag on its own, which the QTRY
        // below waits for, and that end starts the refresh as a release would.
        QWheelEvent wheel(QPointF(160, 200), list.table.mapToGlobal(QPointF(160, 200)), QPoint(0, 40), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&list.table, &wheel);
    }
    // While the burst is still going on, the wheel counts as a drag.
    QVERIFY(list.table.isDragging());
    QCOMPARE(list.table.header()->state(), State::Pulling);
    QTRY_VERIFY_WITH_TIMEOUT(!list.table.isDragging(), 1000);
    QCOMPARE(calls, 1);
    QVERIFY(list.table.isHeaderRefreshing());
}

void TestRefresh::hiddenOrRemovedHeaderIgnoresPulls_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("hidden") << false;
    QTest::newRow("removed") << true;
}

void TestRefresh::hiddenOrRemovedHeaderIgnoresPulls()
{
    QFETCH(bool, remove);
    List list(30);
    int calls = 0;
    list.table.addHeaderWithCallback([&] { ++calls; });
    // A QPointer turns null once the removed header is deleted, so the state check further down
    // runs only for the hidden header.
    QPointer<RefreshHeaderView> header = list.table.header();
    if (remove) {
        list.table.removeHeader();
        QVERIFY(!list.table.header());
        // The header may go away only after the event loop runs, so this waits for it.
        QTRY_VERIFY(header.isNull());
    } else {
        list.table.setHeaderHidden(true);
        QVERIFY(list.table.isHeaderHidden());
    }
    // A 150-point pull is far past the trigger, yet neither a hidden nor a removed header reacts
    // to it.
    list.table.dragTo(QPointF(0, -150));
    list.table.endDragging();
    QCOMPARE(calls, 0);
    QVERIFY(!list.table.isHeaderRefreshing());
    if (header)
        QCOMPARE(header->state(), State::Normal);
    QTRY_COMPARE_WITH_TIMEOUT(list.table.contentOffset().y(), 0.0, 1000);
}

void TestRefresh::targetAction_data()
{
    // action is the text handed to addHeaderWithTarget. The rows cover a bare slot name, the
    // SLOT() macro text with its method-code prefix and signature, a slot that takes the control,
    // and a name the target does not have, which calls nothing.
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<int>("plain");
    QTest::addColumn<int>("withControl");

    QTest::newRow("by name") << QByteArray("addHeader") << 1 << 0;
    QTest::newRow("SLOT form") << QByteArray(SLOT(addHeader())) << 1 << 0;
    QTest::newRow("taking the control") << QByteArray("addFooter") << 0 << 1;
    QTest::newRow("unknown action") << QByteArray("reloadEverything") << 0 << 0;
}

void TestRefresh::targetAction()
{
    QFETCH(QByteArray, action);
    QFETCH(int, plain);
    QFETCH(int, withControl);

    List list(30);
    Reloader target;
    list.table.addHeaderWithTarget(&target, action.constData());
    // Refreshing started from code on a shown list runs the action at once, with no drag.
    list.table.headerBeginRefreshing();
    QVERIFY(list.table.isHeaderRefreshing());
    QCOMPARE(target.plain, plain);
    QCOMPARE(target.withControl, withControl);
    if (withControl)
        QCOMPARE(target.lastControl, list.table.header());
}

void TestRefresh::beginRefreshingWhileRefreshingCallsAgain()
{
    List list(30);
    Reloader target;
    int callbacks = 0;
    list.table.addHeaderWithTarget(&target, "addHeader");
    // On a list that already has a header, this adds the callback to that same header, so both
    // actions run on every refresh.
    list.table.addHeaderWithCallback([&] { ++callbacks; });   // same header, gains a callback
    list.table.headerBeginRefreshing();
    QCOMPARE(target.plain, 1);
    QCOMPARE(callbacks, 1);
    QTRY_COMPARE_WITH_TIMEOUT(list.table.contentInset().top, 64.0, 1000);

    // Beginning again while already refreshing runs both actions a second time.
    list.table.headerBeginRefreshing();
    QCOMPARE(target.plain, 2);
    QCOMPARE(callbacks, 2);
    QVERIFY(list.table.isHeaderRefreshing());
    // The inset is not added twice.
    QTest::qWait(300);
    // Adding the 64-point header height a second time would give 128.
    QCOMPARE(list.table.contentInset().top, 64.0);

    // A target that has gone is not called; the callback still is.
    auto gone = std::make_unique<Reloader>();
    list.table.addHeaderWithTarget(gone.get(), "addHeader");
    // The target is destroyed before the refresh, so only the callback is counted.
    gone.reset();
    list.table.headerBeginRefreshing();
    QCOMPARE(callbacks, 3);
}

void TestRefresh::endRefreshingRestoresAfterDelay()
{
    // The 300 ms before the end at its real length, with what follows it.
    const harness::RealTime realTime;
    // Top 10 and bottom 5: restoring has to give back both edges, not just the top.
    const EdgeInsets original{10, 0, 5, 0};
    List list(30, original);
    list.table.addHeaderWithCallback([] {});
    RefreshHeaderView* header = list.table.header();
    // No time is stored yet in this test's fresh preferences file.
    QVERIFY(!header->lastUpdateTime().isValid());

    list.table.headerBeginRefreshing();
    list.table.headerEndRefreshing();
    QElapsedTimer clock;
    clock.start();
    // At 250 ms the 300 ms delay has not run out, so the header is still Refreshing; the elapsed
    // check bounds the switch to Normal from below, with 10 ms of slack.
    QTest::qWait(250);
    QCOMPARE(header->state(), State::Refreshing);
    QTRY_COMPARE_WITH_TIMEOUT(header->state(), State::Normal, 1000);
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));

    // Back to normal: arrow at rest, spinner fading out, inset restored over 0.4 s.
    QVERIFY(header->arrowImage()->isVisible());
    QCOMPARE(header->arrowImage()->angle(), 0.0);
    QCOMPARE(header->statusLabel()->text(), QStringLiteral("下拉可以刷新"));
    QTRY_VERIFY_WITH_TIMEOUT(!header->activityView()->isVisible(), 1000);
    QVERIFY(!header->activityView()->isAnimating());
    QTRY_COMPARE_WITH_TIMEOUT(list.table.contentInset(), original, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(list.table.contentOffset().y(), -original.top, 1000);

    // The finished reload is the last update, kept in the preferences.
    const QDateTime now = RefreshHeaderView::currentTime();
    QCOMPARE(header->lastUpdateTime(), now);
    QCOMPARE(header->lastUpdateTimeLabel()->text(), QStringLiteral("最后更新：今天 10:30"));
    // Reloading from the file shows the time was written to storage and not only kept in memory,
    // under the key RefreshHeaderView.
    uikit::UserDefaults::standardUserDefaults().reload();
    QCOMPARE(uikit::UserDefaults::standardUserDefaults().dateForKey(QStringLiteral("RefreshHeaderView")), now);

    // Ending a control that is not loading changes nothing.
    list.table.headerEndRefreshing();
    // Waiting past the 300 ms delay shows that no late restore happens.
    QTest::qWait(350);
    QCOMPARE(header->state(), State::Normal);
    QCOMPARE(list.table.contentInset(), original);
}

void TestRefresh::beginRefreshingBeforeShownWaitsForScreen()
{
    // A bare table that is not shown yet cannot scroll its header into view, so beginning waits in
    // WillRefreshing and the callback does not run.
    TableView table;
    table.setNumberOfRowsFunction([](int) { return 5; });
    table.resize(kListWidth, kListHeight);
    int calls = 0;
    table.addHeaderWithCallback([&] { ++calls; });
    table.headerBeginRefreshing();
    QCOMPARE(table.header()->state(), State::WillRefreshing);
    QCOMPARE(calls, 0);

    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // Once the window is exposed, the pending refresh goes ahead: the header is Refreshing, the
    // callback runs once, and the header scrolls into view at -64.
    QTRY_COMPARE(table.header()->state(), State::Refreshing);
    QCOMPARE(calls, 1);
    QTRY_COMPARE_WITH_TIMEOUT(table.contentOffset().y(), -64.0, 1000);
}

void TestRefresh::footerPlacementAndInset_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qreal>("insetTop");
    QTest::addColumn<qreal>("insetBottom");
    QTest::addColumn<qreal>("footerY");   // in content coordinates
    QTest::addColumn<qreal>("bottomWhileLoading");

    // 3 rows fill 132 of 568 points: the footer sits at the bottom edge and loading adds the
    // 436 missing points to its own 64.
    QTest::newRow("short list") << 3 << 0.0 << 0.0 << 568.0 << 64.0 + 436.0;
    // Insets of 20 and 30 leave 568 - 50 = 518 visible points: the footer sits at 518, and loading
    // adds 518 - 132 = 386 on top of 30 + 64.
    QTest::newRow("short list, insets") << 3 << 20.0 << 30.0 << 518.0 << 30.0 + 64.0 + 386.0;
    // An empty list has no rows, so all 568 points are missing.
    QTest::newRow("empty list") << 0 << 0.0 << 0.0 << 568.0 << 64.0 + 568.0;
    // 20 rows reach 880: the footer follows the last row.
    QTest::newRow("long list") << 20 << 0.0 << 0.0 << 880.0 << 64.0;
    // A long list keeps its bottom inset, giving 30 + 64 = 94 while loading.
    QTest::newRow("long list, insets") << 20 << 20.0 << 30.0 << 880.0 << 94.0;
}

void TestRefresh::footerPlacementAndInset()
{
    QFETCH(int, rows);
    QFETCH(qreal, insetTop);
    QFETCH(qreal, insetBottom);
    QFETCH(qreal, footerY);
    QFETCH(qreal, bottomWhileLoading);

    const EdgeInsets original{insetTop, 0, insetBottom, 0};
    List list(rows, original);
    int calls = 0;
    list.table.addFooterWithCallback([&] { ++calls; });
    RefreshFooterView* footer = list.table.footer();
    // subviewFrame gives the footer's frame in content coordinates: the full width and 64 high.
    QCOMPARE(uikit::ScrollView::subviewFrame(footer), QRectF(0, footerY, kListWidth, 64));
    QCOMPARE(footer->statusLabel()->text(), QStringLiteral("上拉可以加载更多数据"));

    // The footer uses the same threshold as the header: the offset has to pass triggerOffset by
    // more than 64, so +64 stays Normal and +64.5 pulls.
    const qreal trigger = footer->triggerOffset();
    list.table.dragTo(QPointF(0, trigger + 64));
    QCOMPARE(footer->state(), State::Normal);
    list.table.dragTo(QPointF(0, trigger + 64.5));
    QCOMPARE(footer->state(), State::Pulling);
    QCOMPARE(footer->statusLabel()->text(), QStringLiteral("松开立即加载更多数据"));
    list.table.endDragging();
    QCOMPARE(calls, 1);
    QCOMPARE(footer->state(), State::Refreshing);
    // lastRefreshCount holds the number of rows at the moment loading started.
    QCOMPARE(footer->lastRefreshCount(), rows);
    QCOMPARE(footer->statusLabel()->text(), QStringLiteral("正在帮你加载数据..."));
    QTRY_COMPARE_WITH_TIMEOUT(list.table.contentInset().bottom, bottomWhileLoading, 1000);
    // Settled with the whole footer in view, its bottom on the list's visible bottom edge.
    QTRY_VERIFY_WITH_TIMEOUT(!list.table.isAnimatingContentOffset(), 1000);
    // geometry() is in the table's coordinates, and QRect::bottom is one less than top plus
    // height, hence the +1; with a 30-point bottom inset the footer's bottom lands at 538.
    QCOMPARE(footer->geometry().bottom() + 1, kListHeight - int(insetBottom));

    list.table.footerEndRefreshing();
    QTRY_COMPARE_WITH_TIMEOUT(footer->state(), State::Normal, 1000);
    // The footer's arrow rests at π, pointing the other way from the header's, which rests at 0.
    QCOMPARE(footer->arrowImage()->angle(), M_PI);
    QTRY_COMPARE_WITH_TIMEOUT(list.table.contentInset(), original, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!list.table.isAnimatingContentOffset(), 1000);
    // Once the inset is restored, the content rests at its largest offset, the very bottom of the
    // list.
    QCOMPARE(list.table.contentOffset().y(), list.table.maximumContentOffsetY());
}

void TestRefresh::footerFollowsContentSize()
{
    List list(3);
    list.table.addFooterWithCallback([] {});
    RefreshFooterView* footer = list.table.footer();
    // Three rows make a short list, so the footer sits at the viewport height of 568.
    QCOMPARE(uikit::ScrollView::subviewFrame(footer).y(), 568.0);
    list.rowCount = 25;
    list.table.reloadData();
    // 25 rows take 1100 points, so the footer follows the last row.
    QCOMPARE(uikit::ScrollView::subviewFrame(footer).y(), 25.0 * kRowHeight);
    list.rowCount = 2;
    list.table.reloadData();
    // Shrinking back to two rows puts the footer on the bottom edge again.
    QCOMPARE(uikit::ScrollView::subviewFrame(footer).y(), 568.0);
    // And with the list's height.
    list.table.resize(kListWidth, 400);
    // Resizing alone, with no reloadData, moves the footer to the new height of 400.
    QCOMPARE(uikit::ScrollView::subviewFrame(footer), QRectF(0, 400, kListWidth, 64));
}

void TestRefresh::footerEndRefreshingKeepsNewRowsInPlace()
{
    List list(20);
    list.table.addFooterWithCallback([] {});
    RefreshFooterView* footer = list.table.footer();
    // 80 points past triggerOffset is beyond the 64-point threshold.
    list.table.dragTo(QPointF(0, footer->triggerOffset() + 80));
    list.table.endDragging();
    QVERIFY(list.table.isFooterRefreshing());
    QTRY_VERIFY_WITH_TIMEOUT(!list.table.isAnimatingContentOffset(), 1000);
    // This offset, with the footer in view, has to survive the arrival of the new rows.
    const qreal shown = list.table.contentOffset().y();

    // The next page arrives: ten more rows below; the rows in view stay where they are.
    list.rowCount = 30;
    // The reload comes before footerEndRefreshing, so the content is already 1320 points tall and
    // reaches past the footer; restoring the inset must not scroll the list.
    list.table.reloadData();
    list.table.footerEndRefreshing();
    QTRY_COMPARE_WITH_TIMEOUT(footer->state(), State::Normal, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!list.table.isAnimatingContentInset(), 1000);
    QCOMPARE(list.table.contentOffset().y(), shown);
    // With 30 rows the footer follows the last row at 30 × 44 = 1320.
    QCOMPARE(uikit::ScrollView::subviewFrame(footer).y(), 30.0 * kRowHeight);
}

void TestRefresh::timeLabel_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("last");
    QTest::addColumn<QString>("text");

    const QTimeZone shanghai("Asia/Shanghai");
    const QDateTime now(QDate(2024, 3, 15), QTime(10, 30), shanghai);
    // The same local day shows the word for today and the time only.
    QTest::newRow("today") << now << QDateTime(QDate(2024, 3, 15), QTime(9, 5), shanghai)
                           << QStringLiteral("最后更新：今天 09:05");
    // Another day of the same year shows month-day and time.
    QTest::newRow("this year") << now << QDateTime(QDate(2024, 1, 2), QTime(18, 7), shanghai)
                               << QStringLiteral("最后更新：01-02 18:07");
    // The previous day gets no word of its own, only the same-year form.
    QTest::newRow("yesterday") << now << QDateTime(QDate(2024, 3, 14), QTime(23, 59), shanghai)
                               << QStringLiteral("最后更新：03-14 23:59");
    // An earlier year shows the full date.
    QTest::newRow("previous year") << now << QDateTime(QDate(2023, 12, 31), QTime(23, 59), shanghai)
                                   << QStringLiteral("最后更新：2023-12-31 23:59");
    // The day is the local one: 16:30 UTC of the 14th is 00:30 of the 15th in Shanghai.
    QTest::newRow("read in the local zone") << now << QDateTime(QDate(2024, 3, 14), QTime(16, 30), QTimeZone::utc())
                                            << QStringLiteral("最后更新：今天 00:30");
    // Twenty minutes across the year boundary still counts as the previous year, not today.
    QTest::newRow("new year's night") << QDateTime(QDate(2024, 1, 1), QTime(0, 10), shanghai)
                                      << QDateTime(QDate(2023, 12, 31), QTime(23, 50), shanghai)
                                      << QStringLiteral("最后更新：2023-12-31 23:50");
}

void TestRefresh::timeLabel()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, last);
    QFETCH(QString, text);

    // Replaces the clock set by init with this row's now; cleanup resets it afterwards.
    RefreshHeaderView::setCurrentTimeFunction([now] { return now; });
    RefreshHeaderView header;
    // A header with no stored time shows an empty label.
    QCOMPARE(header.lastUpdateTimeLabel()->text(), QString());   // nothing stored yet
    // Setting the time reformats the label at once.
    header.setLastUpdateTime(last);
    QCOMPARE(header.lastUpdateTimeLabel()->text(), text);
}

void TestRefresh::timeLabelPersistsAcrossHeaders()
{
    const QDateTime last(QDate(2024, 3, 2), QTime(8, 0), QTimeZone("Asia/Shanghai"));
    {
        // This header is destroyed at the end of the scope; only what it stored survives.
        RefreshHeaderView first;
        first.setLastUpdateTime(last);
    }
    // Another start of the application: a new header of any list reads it back.
    uikit::UserDefaults::standardUserDefaults().reload();
    List list(5);
    list.table.addHeaderWithCallback([] {});
    QCOMPARE(list.table.header()->lastUpdateTime(), last);
    // A different day of the same year gives the month-day form.
    QCOMPARE(list.table.header()->lastUpdateTimeLabel()->text(), QStringLiteral("最后更新：03-02 08:00"));
}

void TestRefresh::missingArrowImageIsDrawn()
{
    // The arrow image is a deployment resource; this test build has none and must still draw one.
    RefreshHeaderView header;
    // Sized like a header strip so the arrow has room to be laid out.
    header.resize(kListWidth, 64);
    QVERIFY(header.arrowImage()->isDrawnArrow());
    QVERIFY(header.arrowImage()->width() > 0 && header.arrowImage()->height() > 0);
    // Grabs the arrow and scans for any pixel with alpha above zero, stopping at the first one; a
    // fully transparent grab fails.
    const QImage image = header.arrowImage()->grab().toImage();
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = qAlpha(image.pixel(x, y)) > 0;
    QVERIFY(inked);
    // Centred 100 points left of the middle.
    QCOMPARE(header.arrowImage()->geometry().center().x(), kListWidth / 2 - 100);
}

// Saves two images for a person to look at, one of the header while pulled and one while
// refreshing; only the second save is checked.
void TestRefresh::screenshot()
{
    List list(30);
    list.table.addHeaderWithCallback([] {});
    list.table.header()->setLastUpdateTime(QDateTime(QDate(2024, 3, 15), QTime(9, 5), QTimeZone("Asia/Shanghai")));
    // -90 is 26 points past the trigger.
    list.table.dragTo(QPointF(0, -90));
    QTRY_COMPARE_WITH_TIMEOUT(list.table.header()->arrowImage()->angle(), M_PI, 1000);
    list.table.grab().save(QDir::temp().filePath(QStringLiteral("korvane-refresh-pulling.png")));
    list.table.endDragging();
    QTRY_COMPARE_WITH_TIMEOUT(list.table.contentOffset().y(), -64.0, 1000);
    // The extra 200 ms lets the spinner and the label settle before the capture.
    QTest::qWait(200);
    QVERIFY(list.table.grab().save(QDir::temp().filePath(QStringLiteral("korvane-refresh-refreshing.png"))));
}

// QTEST_MAIN creates the QApplication these widget tests need and runs every private slot in turn.
QTEST_MAIN(TestRefresh)
#include "test_refresh.moc"
