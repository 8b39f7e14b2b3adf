// Scrolling lists: rubber-band pulls and bounce, cells only for rows in view, reuse, taps.

#include "CollectionView.h"
#include "RefreshFooterView.h"
#include "TableView.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using uikit::IndexPath;
using uikit::TableView;
using uikit::TableViewCell;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 568;

// A list whose data source counts the cells it had to make and the ones it got back.
class CountingSource : public uikit::TableViewDataSource {
public:
    // Starts as one section with zero rows. numberOfSectionsInTableView returns the list's length,
    // and rowsPerSection.value() returns 0 for any section beyond it.
    QList<int> rowsPerSection{0};
    QStringList titles;
    // Counts cells created because the reuse pool was empty. reused counts cells handed back by
    // dequeueReusableCell. Together they show how many rows cost a new widget.
    int made = 0;
    int reused = 0;

    int numberOfSectionsInTableView(TableView*) override { return int(rowsPerSection.size()); }
    int numberOfRowsInSection(TableView*, int section) override { return rowsPerSection.value(section); }
    // titles.value() gives an empty string past the end of the list. Only tapSelectsRow sets
    // titles. The other tests' content heights are plain rows × rowHeight, so sections with empty
    // titles add no header height.
    QString titleForHeaderInSection(TableView*, int section) override { return titles.value(section); }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& path) override
    {
        // dequeueReusableCell returns null when no pooled cell with this identifier is free. That
        // is when a new cell is built and counted.
        TableViewCell* cell = table->dequeueReusableCell(QStringLiteral("OrderTableViewCell"));
        if (cell) {
            ++reused;
        } else {
            ++made;
            cell = new TableViewCell(QStringLiteral("OrderTableViewCell"));
        }
        // The "section/row" text is rewritten on every call, reused or new. Tests compare it
        // against the cell's index path to catch a reused cell still showing an earlier row.
        cell->textLabel()->setText(QStringLiteral("%1/%2").arg(path.section).arg(path.row));
        return cell;
    }
};

// Sets the row height, sizes the list to a 320 × 568 screen and shows it. It waits for exposure so
// layout and the first round of cellForRowAtIndexPath calls have run before the caller counts
// cells.
void showList(TableView& table, qreal rowHeight)
{
    table.setRowHeight(rowHeight);
    table.resize(kWidth, kHeight);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
}

QString textOf(TableViewCell* cell)
{
    // A missing cell yields an empty string, so a wrong lookup fails the comparison instead of
    // dereferencing null.
    return cell ? cell->textLabel()->text() : QString();
}

}   // namespace

// Each slot with a _data twin runs once per row added in that twin. QFETCH reads the row's
// columns.
class TestLists : public QObject {
    Q_OBJECT

private slots:
    void onlyVisibleRowsAreBuilt_data();
    void onlyVisibleRowsAreBuilt();
    void scrollingReusesCells();
    void reloadWithFewerRows();
    void dataSourceSetOnShownListLoads();
    void tapSelectsRow_data();
    void tapSelectsRow();
    void selectionMayCloseTheList();
    void rubberBandAndBounce_data();
    void rubberBandAndBounce();
    void flickCoastsAndStopsAtTheEnd();

    void gridGeometryAndTaps_data();
    void gridGeometryAndTaps();
    void gridBuildsOnlyWhatIsInView();
};

void TestLists::onlyVisibleRowsAreBuilt_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qreal>("rowHeight");
    QTest::addColumn<int>("inView");

    QTest::newRow("10 short rows, all in view") << 10 << 44.0 << 10;
    // 568 / 44 = 12.9, so 13 cells.
    QTest::newRow("10,000 rows") << 10000 << 44.0 << 13;         // 12 whole rows and part of one
    // 568 / 131 = 4.3, so 5 cells.
    QTest::newRow("10,000 order rows") << 10000 << 131.0 << 5;   // 4 whole rows and part of one
    QTest::newRow("empty") << 0 << 44.0 << 0;
}

void TestLists::onlyVisibleRowsAreBuilt()
{
    QFETCH(int, rows);
    QFETCH(qreal, rowHeight);
    QFETCH(int, inView);

    CountingSource source;
    source.rowsPerSection = {rows};
    TableView table;
    table.setDataSource(&source);
    showList(table, rowHeight);

    QCOMPARE(table.numberOfSections(), 1);
    QCOMPARE(table.numberOfRowsInSection(0), rows);
    // No header view and untitled sections, so content height is rows × rowHeight. For 10,000 rows
    // of 44 that is 440,000 points, yet only the rows in view get cells.
    QCOMPARE(table.contentSize().height(), rows * rowHeight);
    QCOMPARE(source.made, inView);
    QCOMPARE(table.visibleCells().size(), inView);
    QCOMPARE(table.cellWidgetCount(), inView);
    for (int r = 0; r < inView; ++r)
        QCOMPARE(textOf(table.cellForRowAtIndexPath({0, r})), QStringLiteral("0/%1").arg(r));
    // The row just past the view has no cell. For the empty list that is {0, 0}.
    QVERIFY(!table.cellForRowAtIndexPath({0, inView}));
}

void TestLists::scrollingReusesCells()
{
    CountingSource source;
    source.rowsPerSection = {10000};
    TableView table;
    table.setDataSource(&source);
    showList(table, 44);
    // The cells made for the first screen set the baseline that later reuse is measured against.
    const int firstScreen = source.made;

    // Down through the first 3000 points in uneven steps, then straight to the end.
    for (qreal y = 0; y < 3000; y += 37) {
        table.setContentOffset(QPointF(0, y));
        const QList<IndexPath> paths = table.indexPathsForVisibleRows();
        // The first visible row is the one holding the top edge. At y = 74, int(74 / 44) = 1.
        QCOMPARE(paths.first().row, int(y / 44));
        for (const IndexPath& p : paths)
            QCOMPARE(textOf(table.cellForRowAtIndexPath(p)), QStringLiteral("0/%1").arg(p.row));
    }
    // maximumContentOffsetY is 10,000 × 44 − 568 = 439,432. There the last visible row must be
    // 9999.
    table.setContentOffset(QPointF(0, table.maximumContentOffsetY()));
    QCOMPARE(table.indexPathsForVisibleRows().last(), (IndexPath{0, 9999}));
    QCOMPARE(textOf(table.cellForRowAtIndexPath({0, 9999})), QStringLiteral("0/9999"));

    // A step may show one row more than the first screen did; beyond that every row is a reused cell.
    QVERIFY2(source.made <= firstScreen + 1, qPrintable(QString::number(source.made)));
    // At least 3000 / 44 = 68 rows scrolled in past the first screen. With no more than one extra
    // cell ever made, those rows must have come through dequeueReusableCell.
    QVERIFY(source.reused >= 3000 / 44);   // every row scrolled into view
    QVERIFY(table.cellWidgetCount() <= firstScreen + 1);
    // Pooled cells are out of sight.
    for (TableViewCell* cell : table.contentView()->findChildren<TableViewCell*>())
        QCOMPARE(cell->isVisible(), table.indexPathForCell(cell).isValid());
}

void TestLists::reloadWithFewerRows()
{
    CountingSource source;
    source.rowsPerSection = {100};
    TableView table;
    table.setDataSource(&source);
    showList(table, 44);
    // Scrolled to the bottom, at 100 × 44 − 568 = 3832, before the row count shrinks.
    table.setContentOffset(QPointF(0, table.maximumContentOffsetY()));

    source.rowsPerSection = {5};
    table.reloadData();
    // Five rows fill 220 of 568 points, so no offset above 0 is possible. reloadData must pull the
    // old 3832 back to 0.
    QCOMPARE(table.contentOffset().y(), 0.0);
    QCOMPARE(table.visibleCells().size(), 5);
    QCOMPARE(textOf(table.cellForRowAtIndexPath({0, 4})), QStringLiteral("0/4"));
    int shown = 0;
    for (TableViewCell* cell : table.contentView()->findChildren<TableViewCell*>())
        shown += cell->isVisible() ? 1 : 0;
    // Cells left from the bottom of the 100-row list stay as pooled children. Only the five
    // current rows may be shown.
    QCOMPARE(shown, 5);
}

void TestLists::dataSourceSetOnShownListLoads()
{
    // A screen that shows its list first and gives it rows afterwards.
    TableView table;
    showList(table, 44);
    // Lets pending events run, so the list has already shown itself with no data source before one
    // arrives.
    QTest::qWait(0);
    CountingSource source;
    source.rowsPerSection = {3};
    table.setDataSource(&source);
    // Nobody asks the list anything: it loads by itself.
    QTRY_COMPARE(table.contentView()->findChildren<TableViewCell*>().size(), 3);
    // Three rows of 44 points.
    QCOMPARE(table.contentSize().height(), 132.0);
}

void TestLists::tapSelectsRow_data()
{
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<int>("y");   // in the list's own coordinates
    QTest::addColumn<IndexPath>("expected");

    // A 50-point header view, then sections of 3 and 5 rows of 44 points, each with a titled
    // 22-point header: section 0 rows at 72..204, section 1 header 204..226, rows 226..446.
    QTest::newRow("first row") << 0.0 << 80 << IndexPath{0, 0};
    QTest::newRow("last row of section 0") << 0.0 << 203 << IndexPath{0, 2};
    QTest::newRow("first row of section 1") << 0.0 << 226 << IndexPath{1, 0};
    // Offset 100 plus point 130 gives content 230, inside section 1's first row at 226..270.
    QTest::newRow("scrolled") << 100.0 << 130 << IndexPath{1, 0};
    // With the offset at −40, point 120 maps to content 80, which is inside row 0's 72..116.
    QTest::newRow("pulled down past the top") << -40.0 << 120 << IndexPath{0, 0};
    QTest::newRow("header view") << 0.0 << 30 << IndexPath{};
    // Content 210 falls in section 1's header at 204..226. Hitting a header selects nothing.
    QTest::newRow("section header") << 0.0 << 210 << IndexPath{};
    // Content 500 is past the last row, which ends at 446.
    QTest::newRow("below the last row") << 0.0 << 500 << IndexPath{};
}

void TestLists::tapSelectsRow()
{
    QFETCH(qreal, offset);
    QFETCH(int, y);
    QFETCH(IndexPath, expected);

    CountingSource source;
    source.rowsPerSection = {3, 5};
    // Giving both sections a title is what makes their 22-point headers appear in the layout
    // described above.
    source.titles = {QStringLiteral("甲"), QStringLiteral("乙")};
    TableView table;
    table.setDataSource(&source);
    auto* headerView = new QWidget;
    headerView->resize(kWidth, 50);
    table.setTableHeaderView(headerView);
    QList<IndexPath> heard;
    // Selection is reported twice, through this function and through the didSelectRowAtIndexPath
    // signal. Each must fire exactly once per hit.
    table.setDidSelectRowFunction([&](const IndexPath& p) { heard << p; });
    QSignalSpy selected(&table, &TableView::didSelectRowAtIndexPath);
    showList(table, 44);
    table.setContentOffset(QPointF(0, offset));

    // Click the widget under the point (a cell, a header or the list), as the mouse would.
    const QPoint point(160, y);
    // childAt may return a cell, a label inside it or a header. The click goes to that widget, in
    // its own coordinates, so the event takes the path a real mouse press would.
    QWidget* target = table.childAt(point);
    if (!target)
        target = &table;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&table, point));

    // A tap on the header view, a section header or empty space must neither emit nor call back.
    if (!expected.isValid()) {
        QCOMPARE(selected.size(), 0);
        QVERIFY(heard.isEmpty());
        return;
    }
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().value<IndexPath>(), expected);
    QCOMPARE(heard, QList<IndexPath>{expected});
    QCOMPARE(table.indexPathForSelectedRow(), expected);
    // The hit row's cell also shows itself as selected, besides the table recording the path.
    QVERIFY(table.cellForRowAtIndexPath(expected)->isSelected());
}

void TestLists::selectionMayCloseTheList()
{
    CountingSource source;
    source.rowsPerSection = {20};
    auto* table = new TableView;
    // The QPointer turns null when the table is destroyed, so the test can confirm deletion
    // without touching the freed object.
    QPointer<TableView> guard(table);
    table->setDataSource(&source);
    int heard = 0;
    // A screen that pops itself on a tap takes the list with it.
    table->setDidSelectRowFunction([&](const IndexPath&) {
        ++heard;
        // The list is destroyed inside its own selection callback. It must not use itself after
        // the callback returns, or this click would touch freed memory.
        delete table;
    });
    showList(*table, 44);
    // Point (100, 100) lies in row 2, 88..132.
    QTest::mouseClick(table, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(heard, 1);
    QVERIFY(guard.isNull());
}

void TestLists::rubberBandAndBounce_data()
{
    QTest::addColumn<bool>("atBottom");
    QTest::addColumn<bool>("bounces");
    QTest::newRow("top") << false << true;
    QTest::newRow("bottom") << true << true;
    QTest::newRow("top, no bounce") << false << false;
}

void TestLists::rubberBandAndBounce()
{
    QFETCH(bool, atBottom);
    QFETCH(bool, bounces);

    CountingSource source;
    source.rowsPerSection = {40};
    TableView table;
    table.setDataSource(&source);
    table.setBounces(bounces);
    showList(table, 44);
    // The pull starts from whichever end is being tested. For 40 rows the bottom is 40 × 44 − 568
    // = 1192.
    const qreal end = atBottom ? table.maximumContentOffsetY() : 0.0;
    table.setContentOffset(QPointF(0, end));

    QSignalSpy dragging(&table, &uikit::ScrollView::draggingChanged);
    QSignalSpy ended(&table, &uikit::ScrollView::didEndDragging);
    table.beginDragging();
    QVERIFY(table.isDragging());
    // The finger travels 200 points past the end, in steps.
    for (int i = 0; i < 10; ++i)
        table.dragBy(atBottom ? -20 : 20);
    // How far the content moved beyond the edge, while the finger itself moved 200 points.
    const qreal past = std::abs(table.contentOffset().y() - end);
    if (!bounces) {
        // With bounces off, the offset is clamped at the edge and does not move at all.
        QCOMPARE(past, 0.0);
    } else {
        // (1 - 1 / (200 * 0.55 / 568 + 1)) * 568 = 92.2 points.
        QVERIFY2(qAbs(past - 92.2) < 0.5, qPrintable(QString::number(past)));
    }
    // Moving back follows the same curve back.
    for (int i = 0; i < 10; ++i)
        table.dragBy(atBottom ? 20 : -20);
    // The overshoot depends on the total finger travel rather than on the steps summed. Dragging
    // the same 200 points back must land exactly on the edge again.
    QVERIFY(qAbs(table.contentOffset().y() - end) < 1e-6);
    for (int i = 0; i < 10; ++i)
        table.dragBy(atBottom ? -20 : 20);
    table.endDragging();
    QVERIFY(!table.isDragging());
    // draggingChanged fires once on beginDragging and once on endDragging.
    QCOMPARE(dragging.size(), 2);
    QCOMPARE(ended.size(), 1);
    // The flag is false for this scripted drag. The flick test below expects true after a fast
    // release.
    QCOMPARE(ended.first().first().toBool(), false);
    // After release the offset animates back to the edge within a second. Once there, no animation
    // may still be running.
    QTRY_COMPARE_WITH_TIMEOUT(table.contentOffset().y(), end, 1000);
    QVERIFY(!table.isAnimatingContentOffset());
}

void TestLists::flickCoastsAndStopsAtTheEnd()
{
    CountingSource source;
    source.rowsPerSection = {30};
    TableView table;
    table.setDataSource(&source);
    showList(table, 44);

    // A quick upward flick: the content keeps going after the mouse is let go, and rests at the end.
    QSignalSpy ended(&table, &uikit::ScrollView::didEndDragging);
    QSignalSpy decelerated(&table, &uikit::ScrollView::didEndDecelerating);
    // The press is at y = 500. Five moves 10 ms apart then lift the point by 60 each, 300 points
    // in about 50 ms.
    QTest::mousePress(&table, Qt::LeftButton, Qt::NoModifier, QPoint(160, 500));
    for (int i = 1; i <= 5; ++i) {
        QTest::qWait(10);
        // The move events are built by hand so each one carries the held left button while the
        // pointer moves.
        QMouseEvent move(QEvent::MouseMove, QPointF(160, 500 - 60 * i), table.mapToGlobal(QPointF(160, 500 - 60 * i)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&table, &move);
    }
    const qreal released = table.contentOffset().y();
    // Releasing at the last move's position (500 − 300 = 200) ends the drag at speed. That should
    // report true and start decelerating.
    QTest::mouseRelease(&table, Qt::LeftButton, Qt::NoModifier, QPoint(160, 200));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toBool(), true);
    QVERIFY(table.isDecelerating());
    QTRY_COMPARE_WITH_TIMEOUT(decelerated.size(), 1, 2000);
    // The content keeps going after release, but stops no further than 30 × 44 − 568 = 752.
    QVERIFY(table.contentOffset().y() > released);
    QVERIFY(table.contentOffset().y() <= table.maximumContentOffsetY());
    // A press that turned into a scroll must not select the row under it.
    QVERIFY(!table.indexPathForSelectedRow().isValid());
}

namespace {

// The service tiles' grid: two columns of (width - 15) / 2, 5 points between rows, insets of 5
// left and right, 45-point section headers.
struct Grid {
    // The data functions capture this and read itemsPerSection whenever the grid asks. The grid's
    // counts therefore follow that member.
    explicit Grid(QList<int> items)
        : itemsPerSection(std::move(items))
    {
        grid.setNumberOfSectionsFunction([this] { return int(itemsPerSection.size()); });
        grid.setNumberOfItemsFunction([this](int section) { return itemsPerSection.value(section); });
        grid.setCellFunction([this](const IndexPath& path) {
            auto* tile = grid.dequeueReusableCell(QStringLiteral("KVWAServiceCell"));
            if (!tile) {
                // Only tiles built because dequeueReusableCell had none pooled are counted.
                ++made;
                tile = new uikit::CollectionReusableView(QStringLiteral("KVWAServiceCell"));
            }
            // The path is written into objectName on every fill. Tests compare it with the index
            // path asked for, to catch stale reused tiles.
            tile->setObjectName(QStringLiteral("%1/%2").arg(path.section).arg(path.item()));
            return tile;
        });
        grid.setHeaderFunction([this](int section) {
            auto* header = grid.dequeueReusableHeaderView(QStringLiteral("KVWAStyleBCollectionReusableView"));
            if (!header)
                header = new uikit::CollectionReusableView(QStringLiteral("KVWAStyleBCollectionReusableView"));
            header->setObjectName(QStringLiteral("header %1").arg(section));
            return header;
        });
        // (320 − 15) / 2 = 152.5. With 5-point insets and a 5-point gap, 5 + 152.5 + 5 + 152.5 + 5
        // = 320.
        grid.setItemSize(QSizeF((kWidth - 15) / 2.0, 100));
        grid.setMinimumLineSpacing(5);
        grid.setSectionInset(uikit::EdgeInsets{0, 5, 0, 5});
        grid.setHeaderHeight(45);
        grid.resize(kWidth, kHeight);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

    QList<int> itemsPerSection;
    int made = 0;
    uikit::CollectionView grid;
};

}   // namespace

void TestLists::gridGeometryAndTaps_data()
{
    QTest::addColumn<QPoint>("point");   // in the grid's own coordinates
    QTest::addColumn<IndexPath>("expected");

    // Section 0: header 0..45, rows at 45..145 and 150..250; section 1: header 250..295, rows from 295.
    QTest::newRow("left tile") << QPoint(6, 50) << IndexPath{0, 0};
    QTest::newRow("right tile") << QPoint(314, 50) << IndexPath{0, 1};
    // x = 160 lies in the 157.5..162.5 gap between the columns.
    QTest::newRow("between the columns") << QPoint(160, 50) << IndexPath{};
    QTest::newRow("second row, alone") << QPoint(80, 200) << IndexPath{0, 2};
    // Section 0 has three tiles, so its second row holds only item 2, on the left.
    QTest::newRow("empty place beside it") << QPoint(240, 200) << IndexPath{};
    // y = 147 falls in the 5-point spacing between 145 and 150.
    QTest::newRow("between rows") << QPoint(80, 147) << IndexPath{};
    QTest::newRow("section header") << QPoint(80, 260) << IndexPath{};
    // Section 1's rows start at 295. x = 240 is in the right column, 162.5..315, so item 1.
    QTest::newRow("second section") << QPoint(240, 300) << IndexPath{1, 1};
}

void TestLists::gridGeometryAndTaps()
{
    QFETCH(QPoint, point);
    QFETCH(IndexPath, expected);

    Grid g({3, 4});
    QCOMPARE(g.grid.rectForItemAtIndexPath({0, 0}), QRectF(5, 45, 152.5, 100));
    QCOMPARE(g.grid.rectForItemAtIndexPath({0, 1}), QRectF(162.5, 45, 152.5, 100));
    QCOMPARE(g.grid.rectForItemAtIndexPath({0, 2}), QRectF(5, 150, 152.5, 100));
    QCOMPARE(g.grid.rectForHeaderInSection(1), QRectF(0, 250, kWidth, 45));
    // Section 1 is a 45-point header plus two rows: 100 + 5 + 100 = 205. Section 0 adds no bottom
    // inset.
    QCOMPARE(g.grid.contentSize().height(), 250.0 + 45 + 205);
    QCOMPARE(g.grid.headerViewForSection(1)->objectName(), QStringLiteral("header 1"));

    QSignalSpy selected(&g.grid, &uikit::CollectionView::didSelectItemAtIndexPath);
    QWidget* target = g.grid.childAt(point);
    if (!target)
        target = &g.grid;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&g.grid, point));
    QCOMPARE(selected.size(), expected.isValid() ? 1 : 0);
    if (expected.isValid()) {
        QCOMPARE(selected.first().first().value<IndexPath>(), expected);
        QCOMPARE(g.grid.indexPathForSelectedItem(), expected);
    }
}

void TestLists::gridBuildsOnlyWhatIsInView()
{
    Grid g({5000, 5000});
    // The total is summed over both sections, 5000 + 5000.
    QCOMPARE(g.grid.totalDataCount(), 10000);
    // 568 points show the header and rows 0..4 (of 105 points each; row 5 starts at 570): 10 tiles.
    QCOMPARE(g.made, 10);
    // Steps of 53 do not line up with the 105-point row stride. This exercises partial rows at
    // both edges while the objectName check catches misfilled reused tiles.
    for (qreal y = 0; y < 6000; y += 53) {
        g.grid.setContentOffset(QPointF(0, y));
        for (const IndexPath& p : g.grid.indexPathsForVisibleItems())
            QCOMPARE(g.grid.cellForItemAtIndexPath(p)->objectName(),
                     QStringLiteral("%1/%2").arg(p.section).arg(p.item()));
    }
    // Into the second section: its header is in view, the first section's is pooled.
    const qreal second = g.grid.rectForHeaderInSection(1).top();
    // The view then spans 100 points of section 0 above the header and 468 points below it.
    // Section 0's header is far above the top.
    g.grid.setContentOffset(QPointF(0, second - 100));
    QVERIFY(g.grid.headerViewForSection(1));
    QVERIFY(!g.grid.headerViewForSection(0));
    QCOMPARE(g.grid.indexPathsForVisibleItems().last().section, 1);
    // 568 points meet at most 7 rows of 105 (a sliver at each end): never more than 14 tiles.
    QVERIFY2(g.made <= 14, qPrintable(QString::number(g.made)));
    QVERIFY(g.grid.viewWidgetCount() <= 14 + 2 + 4);

    // A footer counts the grid's items.
    g.grid.addFooterWithCallback([] {});
    g.grid.footerBeginRefreshing();
    // lastRefreshCount is expected to equal totalDataCount, the 10,000 items across both sections.
    QCOMPARE(g.grid.footer()->lastRefreshCount(), 10000);
}

QTEST_MAIN(TestLists)
#include "test_lists.moc"
