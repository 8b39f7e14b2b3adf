// The order list and the order details, driven through their controls against the simulator:
// what is sent, what is shown, what paging and filters do when replies fail or come late.
#include "ActionSheet.h"
#include "ClientFixture.h"
#include "KVWAReminderClass.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "OrderFormViewController.h"
#include "OrderStatus.h"
#include "OrderTableViewCell.h"
#include "RefreshFooterView.h"
#include "RefreshHeaderView.h"
#include "Request.h"
#include "RootViewController.h"
#include "ServerConfig.h"
#include "sim/DemoData.h"
#include "sim/Server.h"
#include "sim/Store.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QSet>
#include <QTimeZone>

#include <cmath>

using namespace shelltest;
using uikit::IndexPath;

namespace {

// Path of the order-list request. listRequests reads the forms sent to it, and injectFault on it
// replaces the next answer the list gets. Each count check in the cases below is a count of forms
// logged under this path.
const QString kListPath = QStringLiteral("/KorvaneAutoPlatform/client!businessQueryOrder");
// Path of the details request. Its form carries orderId and the row's id, as detailsShowTheReply
// checks. openedWithoutAnOrderNumberAsksNothing expects no form here when the number is empty.
const QString kDetailPath = QStringLiteral("/KorvaneAutoPlatform/client!orderDetailQuery");
// Path of a confirm or refuse decision. Its form carries orderId, op, remark and shopId.
// requestsTo on this path counts what was actually sent, which is how decisionsNotSent proves
// nothing left the client.
const QString kDecisionPath = QStringLiteral("/KorvaneAutoPlatform/order!orderScheduleConfirmed");
// In the simulator's store this order starts with status 2 and remark 希望上午到店; decisionsNotSent
// compares exactly "2|希望上午到店". Confirm and refuse are accepted for it, so the decision cases use
// it for the success paths.
const QString kPending = QStringLiteral("880000000000106");   // the demo shop's appointment to decide
// The platform turns down a confirmation of this order, as refusedDecisionKeepsTheScreen shows.
// The consume case moves its stored status to 5.
const QString kNotPending = QStringLiteral("880000000000101");
// A reply held by the simulator until the case releases it (SimFixture::releaseHeldAnswers).
constexpr int kUntilReleasedMs = 20000;

// Compact form of a reply body passed to injectFault. The client parses it as JSON, so the layout
// of the text does not matter.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Success envelope around an orders array. listReply({}) sends an empty array. That differs from
// refreshWithoutOrdersEmptiesTheList, whose reply has no "orders" key at all; both must leave an
// empty list.
QJsonObject listReply(const QJsonArray& orders)
{
    return {{"resultCode", "SUCCESS"}, {"resultDesc", "查询成功"}, {"orders", orders}};
}

// Builds one list record with fixed fields except the number and status. Every record gets id "7",
// so rowOf searches by orderId, never by id.
QJsonObject orderRecord(const QString& number, const QJsonValue& status)
{
    QJsonObject o{{"id", "7"},
                  {"orderId", number},
                  {"userName", "139****0000"},
                  {"date", "2026-12-01 10:00:00"},
                  {"activityName", "小车洗车"}};
    // An undefined status leaves the key out entirely, which gives statusTexts its "missing" row.
    // A JSON null is still inserted as a value, which gives the separate "null" row.
    if (!status.isUndefined())
        o.insert(QStringLiteral("orderStatus"), status);
    return o;
}

}   // namespace

// One window is built in initTestCase and kept for all cases. init starts the client before each
// case and cleanup stops it after, so each case begins with page 1 shown. root, sim, window and
// the tap and settle helpers come from ClientFixture.
class TestOrders
    : public QObject
    , protected ClientFixture {
    Q_OBJECT

private:
    // Returns null when root is not set. The other helpers dereference it without a check, so they
    // may only run while a client is started.
    OrderFormViewController* list() const { return root ? root->OrderFormVC.data() : nullptr; }
    // The navigation stack that holds the list. openDetails pushes onto it, and topViewController
    // on it tells which screen is in front after a tap, a pop or an alert button.
    uikit::NavigationController* ordersStack() const { return list()->navigationController(); }

    // The forms of every order-list request so far.
    QList<QJsonObject> listRequests() const { return formsSentTo(*sim, kListPath); }

    // Both controls back at rest, the list's inset where it started.
    bool listIdle() const
    {
        // Checking only the refreshing flags is not enough here. The case must also wait out the
        // inset animation and the header and footer state. Otherwise the next drag would start
        // while the list is still shifted by a header or footer.
        uikit::TableView* t = list()->tableView;
        return !t->isHeaderRefreshing() && !t->isFooterRefreshing() && !t->isAnimatingContentInset()
            && t->header()->state() == RefreshBaseView::Normal && t->footer()->state() == RefreshBaseView::Normal
            && t->contentInset() == uikit::EdgeInsets{};
    }
    // Returns a bool so callers can wrap it in QVERIFY. waitFor keeps polling listIdle until it
    // holds or waitFor gives up.
    bool waitIdle()
    {
        return harness::waitFor([&] { return listIdle(); });
    }

    // A finger pulling the list up past its end, then letting go; once the list is at rest,
    // unless told to pull at once.
    void pullUp(bool whenIdle = true)
    {
        // pullUpDuringARefreshIsNotSent passes false. There the refresh reply is held, the list
        // cannot become idle, and waiting would only run out the time.
        if (whenIdle)
            QVERIFY(waitIdle());
        uikit::TableView* t = list()->tableView;
        // Offset of the list's bottom edge. With 10 rows of 131 px (1310 px) in a 568 px view, end
        // is 742. When the content is shorter than the view, the raw difference is negative (300 −
        // 568 = −268), and qMax pins it to 0.
        const qreal end = qMax<qreal>(0, t->contentSize().height() - t->height());
        t->dragTo(QPointF(0, end));
        // From the bottom edge a further 160 px pull reaches past the end into the footer.
        // Releasing there must put the footer into refreshing at once, which the next QVERIFY
        // requires.
        t->dragBy(-160);
        t->endDragging();
        QVERIFY(t->isFooterRefreshing());
    }
    // A finger pulling the list down at its top, then letting go.
    void pullDown()
    {
        QVERIFY(waitIdle());
        uikit::TableView* t = list()->tableView;
        // Scrolls to the top first, so the 160 px pull that follows goes into the header, not into
        // scrolling the rows.
        t->dragTo(QPointF(0, 0));
        t->dragBy(160);
        t->endDragging();
        QVERIFY(t->isHeaderRefreshing());
    }
    // Pulls up and waits for the answer.
    void loadMore()
    {
        // Counts the forms sent so far, so the wait below can look for exactly one more. This
        // works for failed answers too: a failed page still logs its request.
        const int before = listRequests().size();
        pullUp();
        QVERIFY(harness::waitFor([&] { return listRequests().size() == before + 1 && listIdle(); }));
    }

    // Opens the sheet through its button, waits for it to exist, then presses the button at index.
    // For OrderBtn the indices follow orderTypeSheet_data: 0 is 全部订单, 1 is 待预约确认, 6 is 取消.
    void chooseFilter(QAbstractButton* button, int index)
    {
        tap(button);
        QVERIFY(harness::waitFor([] { return harness::topActionSheet() != nullptr; }));
        QVERIFY(harness::pressActionSheetButton(index));
    }

    // A visible row's cell, scrolled into view first.
    OrderTableViewCell* cellAt(int row)
    {
        uikit::TableView* t = list()->tableView;
        // Scrolls the row into view before asking for its cell.
        // tenThousandRowsBuildOnlyWhatIsInView shows the table keeps widgets only for rows near
        // the view.
        t->scrollToRowAtIndexPath({0, row}, uikit::TableView::ScrollPositionTop, false);
        return qobject_cast<OrderTableViewCell*>(t->cellForRowAtIndexPath({0, row}));
    }

    // A person's tap on a row; returns the details screen it opened.
    OrderDetailsViewController* openRow(int row)
    {
        OrderTableViewCell* cell = cellAt(row);
        if (!cell)
            return nullptr;
        // A real mouse click on the cell's centre; settle lets the push finish. The qobject_cast
        // yields null when the top screen is not a details screen, for instance if the click
        // opened nothing.
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        settle();
        return qobject_cast<OrderDetailsViewController*>(ordersStack()->topViewController());
    }

    // The details screen as every opener pushes it.
    OrderDetailsViewController* openDetails(const QString& orderID, const QString& statusText)
    {
        // Sets the same fields the numbers case sets before pushing. orderID and OrderStatusStr
        // are what the screen starts from: its request and the decision buttons depend on them, as
        // decisionButtonsComeFromTheOpener and openedWithoutAnOrderNumberAsksNothing show.
        auto* details = new OrderDetailsViewController;
        details->NavBackBtn_is_show = true;
        details->orderID = orderID;
        details->OrderStatusStr = statusText;
        ordersStack()->pushViewController(details, true);
        settle();
        return details;
    }

    // Linear search of the shown rows by orderId. It returns -1 when the order is not on screen. A
    // filter can remove an order, so callers check for -1 before using the row.
    int rowOf(const QString& orderNumber) const
    {
        for (int i = 0; i < list()->DataSource.size(); ++i)
            if (list()->DataSource.at(i).value(QStringLiteral("orderId")).toString() == orderNumber)
                return i;
        return -1;
    }

    QString orderStatusInStore(const QString& orderNumber)
    {
        // Reads the order straight from the simulator's store, bypassing the client. It shows what
        // the platform actually keeps after a decision or consume.
        sim::Store& store = sim->server().store();
        return QString::fromStdString(store.transaction([&] {
            sim::Statement q = store.prepare("SELECT status, remark FROM orders WHERE order_no = ?");
            q.bind(1, orderNumber.toStdString());
            // Returns "status|remark", for example "3|希望上午到店" after a confirmation. It returns an
            // empty string when no row has that order_no, so a comparison against an expected pair
            // then fails visibly.
            return q.step() ? std::to_string(q.integer(0)) + "|" + q.text(1) : std::string();
        }));
    }

private slots:
    // Builds the window once; startClient in init brings it to life for each case.
    void initTestCase() { setUpWindow(); }

    void init()
    {
        startClient();
        // The case starts only after exactly one list request and ten rows, which is page 1 at
        // pageSize 10. Every later count, such as "== 2" after one refresh, assumes this first
        // request is the only one logged.
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 1 && list()->DataSource.size() == 10; }));
        QVERIFY(waitIdle());
    }

    // Stops the client after each case, so the next init starts from the first appearance again.
    void cleanup() { stopClient(); }
    void cleanupTestCase() { tearDownWindow(); }

    void firstAppearanceSendsOneRequest()
    {
        // Gives time for any duplicate request before counting. A second request at first
        // appearance would make the size 2.
        harness::spin(300);
        const QList<QJsonObject> sent = listRequests();
        QCOMPARE(sent.size(), 1);
        const QJsonObject form = sent.first();
        // orderType "5" is sent for 全部订单. orderTypeSheet_data shows that 完成订单 also sends "5".
        QCOMPARE(form[QStringLiteral("orderType")].toString(), QStringLiteral("5"));
        // The key must be present even with no date filter, with an empty value. Hence both a
        // contains check and a compare with an empty string.
        QVERIFY(form.contains(QStringLiteral("querydate")));
        QCOMPARE(form[QStringLiteral("querydate")].toString(), QString());
        QCOMPARE(form[QStringLiteral("page")].toString(), QStringLiteral("1"));
        QCOMPARE(form[QStringLiteral("pageSize")].toString(), QStringLiteral("10"));
        QCOMPARE(form[QStringLiteral("shopId")].toString(), demoShop[QStringLiteral("userId")].toString());
        QCOMPARE(list()->OrderBtn->text(), QStringLiteral("全部订单"));
        QCOMPARE(list()->TimeBtn->text(), QStringLiteral("全部"));
        QCOMPARE(list()->Nav_title->text(), QStringLiteral("订单管理"));

        // Rows show the records in the platform's order.
        const QJsonObject first = list()->DataSource.first();
        OrderTableViewCell* cell = cellAt(0);
        QVERIFY(cell);
        QCOMPARE(cell->orderNumber->text(), first[QStringLiteral("orderId")].toString());
        QCOMPARE(cell->PhoneNumber->text(), first[QStringLiteral("userName")].toString());
        QCOMPARE(cell->Time->text(), first[QStringLiteral("date")].toString());
        QCOMPARE(cell->activityName->text(), first[QStringLiteral("activityName")].toString());
        // Row height is fixed. tenThousandRowsBuildOnlyWhatIsInView uses kRowHeight for its
        // offsets and for its count of rows in view.
        QCOMPARE(cell->height(), 131);
    }

    // Maps each sheet index to the title the button then shows and the orderType sent. The last
    // row, 取消, sends nothing and keeps the old title; an empty code marks that.
    void orderTypeSheet_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("code");   // empty: nothing is sent
        QTest::newRow("全部订单") << 0 << "全部订单"
                                  << "5";
        QTest::newRow("待预约确认") << 1 << "待预约确认"
                                    << "2";
        QTest::newRow("待服务") << 2 << "待服务"
                                << "3";
        QTest::newRow("预约拒绝") << 3 << "预约拒绝"
                                  << "4";
        QTest::newRow("完成订单") << 4 << "完成订单"
                                  << "5";
        QTest::newRow("已取消") << 5 << "已取消"
                                << "7";
        QTest::newRow("取消") << 6 << "全部订单"
                              << "";
    }

    void orderTypeSheet()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, code);
        tap(list()->OrderBtn);
        QVERIFY(harness::waitFor([] { return harness::topActionSheet() != nullptr; }));
        QCOMPARE(harness::topActionSheet()->tag(), int(OrderFormViewController::OrderTypeSheetTag));
        QCOMPARE(harness::actionSheetButtons(),
                 QStringList({"全部订单", "待预约确认", "待服务", "预约拒绝", "完成订单", "已取消", "取消"}));
        QVERIFY(harness::pressActionSheetButton(index));
        QCOMPARE(list()->OrderBtn->text(), title);
        // Cancel path: after a pause the initial request must still be the only one, and the ten
        // rows must be untouched.
        if (code.isEmpty()) {
            harness::spin(300);
            QCOMPARE(listRequests().size(), 1);
            QCOMPARE(list()->DataSource.size(), 10);
            return;
        }
        // The old rows go at once; the new filter's page 1 follows, the date filter unchanged.
        QVERIFY(list()->DataSource.isEmpty());
        // Two requests means the initial page plus the new filter's page 1.
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 2 && listIdle(); }));
        const QJsonObject form = listRequests().last();
        QCOMPARE(form[QStringLiteral("orderType")].toString(), code);
        QCOMPARE(form[QStringLiteral("page")].toString(), QStringLiteral("1"));
        QCOMPARE(form[QStringLiteral("querydate")].toString(), QString());
        QCOMPARE(list()->TimeBtn->text(), QStringLiteral("全部"));
    }

    // Each instant sits on a different calendar day in Shanghai than in UTC. jan3 is 2 Jan 18:30
    // UTC, which is 3 Jan 02:30 in Shanghai; seven days back gives 20261227. jan1 is 31 Dec 17:00
    // UTC, which is 1 Jan 01:00 in Shanghai; 今天 gives 20270101 and 昨天 gives 20261231.
    void queryDateSheet_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("querydate");   // "-": nothing is sent
        // Shanghai is eight hours ahead: these instants fall on different dates there and in UTC.
        const QDateTime jan3 = QDateTime(QDate(2027, 1, 2), QTime(18, 30), Qt::UTC);    // 3 Jan 02:30
        const QDateTime jan1 = QDateTime(QDate(2026, 12, 31), QTime(17, 0), Qt::UTC);   // 1 Jan 01:00
        QTest::newRow("一周内 on 3 January") << jan3 << 4 << "一周内"
                                             << "20261227";
        QTest::newRow("三天内 on 3 January") << jan3 << 3 << "三天内"
                                             << "20261231";
        QTest::newRow("昨天 on 1 January") << jan1 << 2 << "昨天"
                                           << "20261231";
        QTest::newRow("今天 on 1 January") << jan1 << 1 << "今天"
                                           << "20270101";
        QTest::newRow("全部") << jan1 << 0 << "全部"
                              << "";
        QTest::newRow("取消") << jan1 << 5 << "全部"
                              << "-";
    }

    void queryDateSheet()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, querydate);
        // Fixes the list's clock and time zone for this case, so querydate depends only on the
        // row's instant and not on when the case runs.
        list()->setClock([now] { return now; }, QTimeZone("Asia/Shanghai"));
        // Another order type first, to show that the date choice keeps it.
        chooseFilter(list()->OrderBtn, 2);
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 2 && listIdle(); }));

        tap(list()->TimeBtn);
        QVERIFY(harness::waitFor([] { return harness::topActionSheet() != nullptr; }));
        QCOMPARE(harness::topActionSheet()->tag(), int(OrderFormViewController::QueryDateSheetTag));
        QCOMPARE(harness::actionSheetButtons(), QStringList({"全部", "今天", "昨天", "三天内", "一周内", "取消"}));
        QVERIFY(harness::pressActionSheetButton(index));
        QCOMPARE(list()->TimeBtn->text(), title);
        // "-" marks the 取消 row: nothing new is sent, so the count stays at the two requests made
        // so far.
        if (querydate == QLatin1String("-")) {
            harness::spin(300);
            QCOMPARE(listRequests().size(), 2);
            return;
        }
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 3 && listIdle(); }));
        const QJsonObject form = listRequests().last();
        QCOMPARE(form[QStringLiteral("querydate")].toString(), querydate);
        QCOMPARE(form[QStringLiteral("orderType")].toString(), QStringLiteral("3"));
        QCOMPARE(form[QStringLiteral("page")].toString(), QStringLiteral("1"));
    }

    // Calls the static date function directly. jan3 in UTC is 2 Jan, so a week back is 20261226,
    // one day earlier than in Shanghai. In New York (UTC−5 in January) it is 2 Jan 13:30, so days
    // 0 gives 20270102. 2028 is a leap year, so one day before 1 March is 20280229.
    void queryDateFollowsTheLocalCalendar_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");
        const QDateTime jan3 = QDateTime(QDate(2027, 1, 2), QTime(18, 30), Qt::UTC);
        QTest::newRow("UTC+8 a week back") << jan3 << QByteArray("Asia/Shanghai") << 7 << "20261227";
        QTest::newRow("UTC a week back") << jan3 << QByteArray("UTC") << 7 << "20261226";
        QTest::newRow("UTC-5 today") << jan3 << QByteArray("America/New_York") << 0 << "20270102";
        QTest::newRow("leap day") << QDateTime(QDate(2028, 3, 1), QTime(12, 0), Qt::UTC) << QByteArray("UTC") << 1
                                  << "20280229";
    }

    void queryDateFollowsTheLocalCalendar()
    {
        QFETCH(QDateTime, now);
        QFETCH(QByteArray, zone);
        QFETCH(int, days);
        QFETCH(QString, expected);
        QCOMPARE(OrderFormViewController::getQueryDateWithIndex(days, now, QTimeZone(zone)), expected);
    }

    // Each pull-up asks for the page after the last one asked for. Rows go 10, then 20, then
    // between 21 and 30, so the demo shop's third page is its last and is partial.
    void pullUpAppendsPagesUntilTheLastOne()
    {
        loadMore();
        QCOMPARE(listRequests().last()[QStringLiteral("page")].toString(), QStringLiteral("2"));
        QCOMPARE(list()->DataSource.size(), 20);
        loadMore();
        QCOMPARE(listRequests().last()[QStringLiteral("page")].toString(), QStringLiteral("3"));
        const qsizetype all = list()->DataSource.size();
        QVERIFY(all > 20 && all <= 30);
        // Past the last page every pull asks for the next number and adds nothing.
        for (const char* page : {"4", "5"}) {
            loadMore();
            QCOMPARE(listRequests().last()[QStringLiteral("page")].toString(), QString::fromLatin1(page));
            QCOMPARE(list()->DataSource.size(), all);
        }
        // No order twice, none lost: every order of the shop once, in the platform's order.
        QSet<QString> numbers;
        for (const QJsonObject& o : list()->DataSource)
            numbers.insert(o.value(QStringLiteral("orderId")).toString());
        QCOMPARE(numbers.size(), all);

        // A refresh starts again at page 1 with the rows of page 1 only.
        pullDown();
        QVERIFY(harness::waitFor([&] { return listIdle() && list()->DataSource.size() == 10; }));
        QCOMPARE(listRequests().last()[QStringLiteral("page")].toString(), QStringLiteral("1"));
        loadMore();
        QCOMPARE(listRequests().last()[QStringLiteral("page")].toString(), QStringLiteral("2"));
    }

    // The message column is the alert text expected after the failure; empty means no alert. The
    // 500 and non-JSON cases expect a message beginning with a newline. The ERROR_BUSY refusal
    // with HTTP 200 expects none.
    void failedLoadMoreAsksForTheSamePageAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");   // what the transport shows; empty: nothing
        QTest::newRow("HTTP 500") << 500 << QByteArray("{}") << "\n服务器异常";
        QTest::newRow("refused") << 200 << QByteArray(R"({"resultCode":"ERROR_BUSY","resultDesc":"系统繁忙"})") << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "\n网络异常,请检查网络";
    }

    void failedLoadMoreAsksForTheSamePageAgain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Only the next request to the list path gets this answer. The second loadMore below
        // receives a normal page 2, which the case relies on.
        sim->injectFault(kListPath, status, QStringLiteral("text/plain"), body);
        loadMore();
        QCOMPARE(listRequests().last()[QStringLiteral("page")].toString(), QStringLiteral("2"));
        QCOMPARE(list()->DataSource.size(), 10);
        // pagenum stays 1 after the failure, which is why the retry asks for page 2 again and then
        // brings the rows to 20.
        QCOMPARE(list()->pagenum, qint64(1));
        QCOMPARE(harness::alertMessage(), message);
        harness::dismissAllAlerts();

        loadMore();
        QCOMPARE(listRequests().last()[QStringLiteral("page")].toString(), QStringLiteral("2"));
        QCOMPARE(list()->DataSource.size(), 20);
    }

    void failedRefreshKeepsTheRows()
    {
        // HTTP 503 gives the same alert text as 500 in the previous case. The ten rows and their
        // first record must be exactly what they were.
        sim->injectFault(kListPath, 503, QStringLiteral("text/plain"), "{}");
        const QJsonObject before = list()->DataSource.first();
        pullDown();
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 2 && listIdle(); }));
        QCOMPARE(list()->DataSource.size(), 10);
        QCOMPARE(list()->DataSource.first(), before);
        QCOMPARE(harness::alertMessage(), QStringLiteral("\n服务器异常"));
    }

    // A refresh that is not applied leaves the page count matching the rows on screen, so the
    // next pull-up asks for the page after them: no page twice, none skipped.
    void refreshNotAppliedKeepsThePageOfTheRowsShown_data()
    {
        // The filter variant goes through the order-type sheet, which empties the rows at once
        // (orderTypeSheet). So a failed filter refresh leaves 0 rows and the next page is 1. A
        // failed pull-down keeps the 20 rows and goes on with page 3.
        QTest::addColumn<bool>("byFilter");   // the refresh of a filter change, else a pull-down
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("nextPage");
        const QByteArray refused(R"({"resultCode":"ERROR_BUSY","resultDesc":"系统繁忙"})");
        QTest::newRow("pull-down, HTTP 500") << false << 500 << QByteArray("{}") << 20 << "3";
        QTest::newRow("pull-down, refused") << false << 200 << refused << 20 << "3";
        QTest::newRow("filter, HTTP 500") << true << 500 << QByteArray("{}") << 0 << "1";
        QTest::newRow("filter, refused") << true << 200 << refused << 0 << "1";
    }

    void refreshNotAppliedKeepsThePageOfTheRowsShown()
    {
        QFETCH(bool, byFilter);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, rowsAfter);
        QFETCH(QString, nextPage);
        // Saved so the filter variant can compare: after the failed 全部订单 refresh, the next pull-up
        // loads page 1 of the same orders, which must equal the rows first shown.
        const QList<QJsonObject> firstPage = list()->DataSource;
        loadMore();
        QCOMPARE(list()->DataSource.size(), 20);

        sim->injectFault(kListPath, status, QStringLiteral("text/plain"), body);
        if (byFilter)
            chooseFilter(list()->OrderBtn, 0);   // 全部订单 again: the same orders
        else
            pullDown();
        // Three requests: the initial page, page 2, and the refresh that was not applied.
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 3 && listIdle(); }));
        harness::dismissAllAlerts();
        QCOMPARE(list()->DataSource.size(), rowsAfter);

        loadMore();
        QCOMPARE(listRequests().last()[QStringLiteral("page")].toString(), nextPage);
        QSet<QString> numbers;
        for (const QJsonObject& o : list()->DataSource)
            numbers.insert(o.value(QStringLiteral("orderId")).toString());
        // The unique numbers must equal the row count, whichever page followed. Asking a page
        // twice would show up here as repeated numbers.
        QCOMPARE(numbers.size(), list()->DataSource.size());
        if (byFilter)
            QCOMPARE(list()->DataSource, firstPage);
        else
            QVERIFY(list()->DataSource.size() > 20);
    }

    // A SUCCESS reply with no "orders" key at all still clears the list, and raises no alert.
    void refreshWithoutOrdersEmptiesTheList()
    {
        sim->injectFault(kListPath, 200, QStringLiteral("text/plain"),
                         R"({"resultCode":"SUCCESS","resultDesc":"查询成功"})");
        pullDown();
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 2 && listIdle(); }));
        QVERIFY(list()->DataSource.isEmpty());
        QCOMPARE(list()->tableView->numberOfRowsInSection(0), 0);
        QCOMPARE(harness::alertCount(), 0);
    }

    void pullUpDuringARefreshIsNotSent()
    {
        // Status 0 with an empty body and the long delay holds this answer until
        // releaseHeldAnswers.
        sim->injectFault(kListPath, 0, QString(), {}, kUntilReleasedMs);
        pullDown();
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 2; }));
        // The footer is pulled while page 1 is still on its way.
        pullUp(false);
        // Exactly one request in flight confirms the footer pull sent nothing. After release, the
        // count staying at 2 and pagenum at 1 confirms it was dropped rather than queued.
        QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 1; }));
        sim->releaseHeldAnswers();
        QVERIFY(waitIdle());
        harness::spin(200);
        QCOMPARE(listRequests().size(), 2);
        QCOMPARE(list()->DataSource.size(), 10);
        QCOMPARE(list()->pagenum, qint64(1));
        loadMore();
        QCOMPARE(listRequests().last()[QStringLiteral("page")].toString(), QStringLiteral("2"));
        QCOMPARE(list()->DataSource.size(), 20);
    }

    void replyToAnOldFilterIsNotShown_data()
    {
        QTest::addColumn<bool>("loadingMore");   // the late reply is a next page, else a refresh
        QTest::newRow("refresh") << false;
        QTest::newRow("load-more") << true;
    }

    // The held request is the late one. The filter's own request, the third, is answered normally
    // because only the next request was held.
    void replyToAnOldFilterIsNotShown()
    {
        QFETCH(bool, loadingMore);
        sim->injectFault(kListPath, 0, QString(), {}, kUntilReleasedMs);
        if (loadingMore)
            pullUp();
        else
            pullDown();
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 2; }));

        chooseFilter(list()->OrderBtn, 1);   // 待预约确认
        // Waits for the third request's rows before releasing the second. This way the late reply
        // arrives after the new filter's page is shown.
        QVERIFY(harness::waitFor([&] { return listRequests().size() == 3 && !list()->DataSource.isEmpty(); }));
        // The late reply lands now, and the list stays with the new filter's rows.
        QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 1; }));
        sim->releaseHeldAnswers();
        // Makes sure the released reply has been handled before the rows are checked, so the
        // checks see its effect if it had any.
        QVERIFY(harness::waitForReplies());
        QVERIFY(waitIdle());
        QVERIFY(!list()->DataSource.isEmpty());
        for (const QJsonObject& o : list()->DataSource)
            QCOMPARE(o.value(QStringLiteral("orderStatus")).toInt(), 2);
        QCOMPARE(list()->OrderBtn->text(), QStringLiteral("待预约确认"));
        QCOMPARE(list()->pagenum, qint64(1));
        QCOMPARE(listRequests().size(), 3);
    }

    // Codes 1 to 7 take texts[code − 1], so 1 and 3 both read 待服务, and 6 and 7 both read 已取消. The
    // string "3" is read like the number 3. 0, 8, non-digit text, a missing key, null, and a digit
    // string above 2^64 − 1 (18446744073709551615) all give 未知.
    void statusTexts_data()
    {
        QTest::addColumn<QJsonValue>("status");   // undefined: the key is missing
        QTest::addColumn<QString>("text");
        const char* texts[] = {"待服务", "待预约确认", "待服务", "预约拒绝", "完成订单", "已取消", "已取消"};
        for (int code = 1; code <= 7; ++code)
            QTest::addRow("%d", code) << QJsonValue(code) << QString::fromUtf8(texts[code - 1]);
        QTest::newRow("digits \"3\"") << QJsonValue("3") << "待服务";
        QTest::newRow("0") << QJsonValue(0) << "未知";
        QTest::newRow("8") << QJsonValue(8) << "未知";
        QTest::newRow("text") << QJsonValue("done") << "未知";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "未知";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "未知";
        QTest::newRow("huge") << QJsonValue("18446744073709551617") << "未知";
    }

    void statusTexts()
    {
        QFETCH(QJsonValue, status);
        QFETCH(QString, text);
        // A one-record list reply with the status under test. The following pull-down makes the
        // list show it.
        sim->injectFault(kListPath, 200, QStringLiteral("text/plain"),
                         json(listReply({orderRecord(QStringLiteral("880000000000999"), status)})));
        pullDown();
        QVERIFY(harness::waitFor([&] { return listIdle() && list()->DataSource.size() == 1; }));
        OrderTableViewCell* cell = cellAt(0);
        QVERIFY(cell);
        QCOMPARE(cell->orderStatus->text(), text);

        // The details take the same text from the list, and read the reply's status the same way.
        QJsonObject detail{{"resultCode", "SUCCESS"}, {"activityName", "小车洗车"}};
        if (!status.isUndefined())
            detail.insert(QStringLiteral("status"), status);
        sim->injectFault(kDetailPath, 200, QStringLiteral("text/plain"), json(detail), kUntilReleasedMs);
        OrderDetailsViewController* details = openRow(0);
        QVERIFY(details);
        // openRow hands the list's status text to the details screen, so both screens show the
        // same text before any details reply arrives.
        QCOMPARE(details->OrderStatusStr, text);
        QCOMPARE(details->OrderStatus->text(), text);
        // Price is empty while the details reply is held. After release it reads 协议价 even though
        // this reply has no price field.
        QCOMPARE(details->Price->text(), QString());
        QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 1; }));   // the reply is still held
        sim->releaseHeldAnswers();
        QVERIFY(harness::waitFor([&] { return details->Price->text() == QStringLiteral("协议价"); }));
        // The details reply carries the same status value, and reading it must give the same text
        // the list gave.
        QCOMPARE(details->OrderStatus->text(), text);
    }

    void detailsShowTheReply()
    {
        chooseFilter(list()->OrderBtn, 1);
        QVERIFY(harness::waitFor([&] { return listIdle() && rowOf(kPending) >= 0; }));
        // The details answer is held so the loading notice can be seen while the screen waits.
        sim->injectFault(kDetailPath, 0, QString(), {}, kUntilReleasedMs);   // held, to see the notice
        OrderDetailsViewController* details = openRow(rowOf(kPending));
        QVERIFY(details);
        QCOMPARE(details->Nav_title->text(), QStringLiteral("订单详情"));
        QCOMPARE(details->OrderNum->text(), kPending);
        QVERIFY(KVWAReminderClass::currentHUD());
        QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 1; }));
        sim->releaseHeldAnswers();
        QVERIFY(harness::waitFor([&] { return !details->ServiceItems->text().isEmpty(); }));
        QVERIFY(harness::waitFor([] { return !KVWAReminderClass::currentHUD(); }));
        const QJsonObject form = lastForm(kDetailPath);
        QCOMPARE(form[QStringLiteral("orderId")].toString(), kPending);
        // The details form sends the list record's id field alongside the order number, taken from
        // the row that was tapped.
        QCOMPARE(form[QStringLiteral("id")].toString(),
                 list()->DataSource.at(rowOf(kPending))[QStringLiteral("id")].toString());
        QCOMPARE(details->OrderStatus->text(), QStringLiteral("待预约确认"));
        QCOMPARE(details->Price->text(), QStringLiteral("协议价"));
        QVERIFY(!details->ServiceProviders->text().isEmpty());
        QVERIFY(!details->subscribePerson->text().isEmpty());
        QVERIFY(!details->orderTime->text().isEmpty());
        QCOMPARE(details->Remarks->text(), QStringLiteral("希望上午到店"));
        // Both decision buttons exist because the screen was opened from a 待预约确认 row.
        QVERIFY(details->leftBtn && details->rightBtn);

        // Back: the list keeps its rows and page, and is not asked again.
        const int sent = listRequests().size();
        // Going back only reading: the list keeps its rows and is not asked again.
        // listRefreshesOnceAfterAnAction ("only looked") checks the same thing.
        tap(buttonWithTag(ordersStack()->view(), BasicViewController::kBackButtonTag));
        settle();
        QCOMPARE(ordersStack()->topViewController(), list());
        QCOMPARE(listRequests().size(), sent);
        QVERIFY(rowOf(kPending) >= 0);
    }

    // Every value of the reply in its own label: distinct values, so a swap of two shows.
    void detailsShowEachFieldInItsLabel()
    {
        // Every value differs, so two labels swapped would fail a compare. price "99" is sent, yet
        // Price is expected to read 协议价, not the reply's price.
        const QJsonObject reply{{"resultCode", "SUCCESS"},
                                {"status", 3},
                                {"activityName", "精致洗车"},
                                {"relaMerchant", "栎桥洗车中心"},
                                {"userName", "139****0001"},
                                {"createTime", "2026-11-30 08:15:00"},
                                {"useTime", "2026-12-02 14:00:00"},
                                {"remark", "车在地库B2"},
                                {"price", "99"}};
        sim->injectFault(kDetailPath, 200, QStringLiteral("text/plain"), json(reply));
        OrderDetailsViewController* details = openDetails(QStringLiteral("880000000000777"), QStringLiteral("待服务"));
        QVERIFY(harness::waitFor([&] { return !details->Remarks->text().isEmpty(); }));
        const QList<QPair<QLabel*, QString>> shown{
            {details->OrderNum, "880000000000777"},
            {details->OrderStatus, "待服务"},
            {details->ServiceItems, "精致洗车"},
            {details->ServiceProviders, "栎桥洗车中心"},
            {details->Price, "协议价"},
            {details->subscribePerson, "139****0001"},
            {details->orderTime, "2026-11-30 08:15:00"},
            {details->appointmentTime, "2026-12-02 14:00:00"},
            {details->Remarks, "车在地库B2"},
        };
        for (const auto& [label, text] : shown)
            QCOMPARE(label->text(), text);
    }

    // Buttons depend on the status text the opener passed, not on the reply. 待预约确认 gets buttons
    // even when the reply says 5. An empty text gets none even when the reply says 2. The status
    // label afterwards shows the reply's status, with 9 giving 未知.
    void decisionButtonsComeFromTheOpener_data()
    {
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<int>("replyStatus");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<QString>("shown");
        QTest::newRow("awaiting, reply says done") << "待预约确认" << 5 << true << "完成订单";
        QTest::newRow("awaiting, reply says awaiting") << "待预约确认" << 2 << true << "待预约确认";
        QTest::newRow("from a redemption, reply awaiting") << "" << 2 << false << "待预约确认";
        QTest::newRow("to serve") << "待服务" << 9 << false << "未知";
    }

    void decisionButtonsComeFromTheOpener()
    {
        QFETCH(QString, statusText);
        QFETCH(int, replyStatus);
        QFETCH(bool, buttons);
        QFETCH(QString, shown);
        sim->injectFault(kDetailPath, 200, QStringLiteral("text/plain"),
                         json({{"resultCode", "SUCCESS"}, {"status", replyStatus}, {"remark", "x"}}), kUntilReleasedMs);
        OrderDetailsViewController* details = openDetails(kPending, statusText);
        QCOMPARE(details->OrderStatus->text(), statusText);
        QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 1; }));
        sim->releaseHeldAnswers();
        // The remark "x" arriving is the sign the held reply has been applied, before the status
        // label and buttons are checked.
        QVERIFY(harness::waitFor([&] { return details->Remarks->text() == QLatin1String("x"); }));
        QCOMPARE(details->OrderStatus->text(), shown);
        QCOMPARE(details->leftBtn != nullptr, buttons);
        QCOMPARE(details->rightBtn != nullptr, buttons);
        if (buttons) {
            QCOMPARE(details->leftBtn->text(), QStringLiteral("确认预约"));
            QCOMPARE(details->rightBtn->text(), QStringLiteral("拒绝订单"));
            QVERIFY(details->leftBtn->isVisible() && details->rightBtn->isVisible());
        }
    }

    // op "1" is the confirm button: the stored status becomes 3 and the remark is kept. op "2" is
    // the refuse button: the status becomes 4 and the reason replaces the remark. A single space
    // counts as a reason and is stored as it is.
    void decisions_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("stored");   // status|remark in the platform afterwards
        QTest::newRow("confirm") << int(OrderDetailsViewController::ConfirmBtnTag) << ""
                                 << "1"
                                 << "3|希望上午到店";
        QTest::newRow("refuse") << int(OrderDetailsViewController::RefuseBtnTag) << "今天满了"
                                << "2"
                                << "4|今天满了";
        QTest::newRow("refuse with one space") << int(OrderDetailsViewController::RefuseBtnTag) << " "
                                               << "2"
                                               << "4| ";
    }

    void decisions()
    {
        QFETCH(int, button);
        QFETCH(QString, reason);
        QFETCH(QString, op);
        QFETCH(QString, stored);
        OrderDetailsViewController* details = openDetails(kPending, QStringLiteral("待预约确认"));
        // Waits for the details load to finish, so the decision alert is the only one on top.
        QVERIFY(harness::waitFor([] { return !KVWAReminderClass::currentHUD(); }));
        // Tracks the screen so the end of the case can see it was destroyed after going back.
        QPointer<OrderDetailsViewController> alive(details);

        tap(buttonWithTag(details->view(), button));
        QVERIFY(harness::topAlert());
        if (op == QLatin1String("1")) {
            QCOMPARE(harness::topAlert()->tag(), int(OrderDetailsViewController::ConfirmAlertTag));
            QCOMPARE(harness::alertMessage(), QStringLiteral("确认预约?"));
            QCOMPARE(harness::alertTitle(), QString());
        } else {
            QCOMPARE(harness::topAlert()->tag(), int(OrderDetailsViewController::RefuseAlertTag));
            QCOMPARE(harness::alertTitle(), QStringLiteral("请输入拒绝理由"));
            QLineEdit* field = harness::topAlert()->textFieldAtIndex(0);
            QVERIFY(field);
            typeInto(field, reason);
        }
        QCOMPARE(harness::alertButtons(), QStringList({"取消", "确定"}));
        // Index 1 is 确定; index 0 (取消) is covered by decisionsNotSent.
        QVERIFY(harness::pressAlertButton(1));
        QVERIFY(harness::waitFor([&] {
            return harness::topAlert() && harness::topAlert()->tag() == OrderDetailsViewController::DecidedAlertTag;
        }));
        QCOMPARE(harness::alertMessage(),
                 op == QLatin1String("1") ? QStringLiteral("预约已确认") : QStringLiteral("预约已拒绝"));
        QCOMPARE(harness::alertButtons(), QStringList({"确定"}));
        const QJsonObject form = lastForm(kDecisionPath);
        QCOMPARE(form[QStringLiteral("orderId")].toString(), kPending);
        QCOMPARE(form[QStringLiteral("op")].toString(), op);
        QCOMPARE(form[QStringLiteral("remark")].toString(), reason);
        QCOMPARE(form[QStringLiteral("shopId")].toString(), demoShop[QStringLiteral("userId")].toString());
        QCOMPARE(orderStatusInStore(kPending), stored);

        // The result alert has one button. Pressing it returns to the list, and the details screen
        // is then deleted.
        QVERIFY(harness::pressAlertButton(0));
        settle();
        QCOMPARE(ordersStack()->topViewController(), list());
        QVERIFY(harness::waitFor([&] { return alive.isNull(); }));
    }

    // 取消 at index 0 sends nothing. 确定 with an empty reason field shows a message instead of
    // sending. In both cases the stored order keeps "2|希望上午到店" and the details screen stays on
    // top.
    void decisionsNotSent_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("typeNothing");   // refusal: press 确定 with an empty field
        QTest::newRow("confirm, 取消") << int(OrderDetailsViewController::ConfirmBtnTag) << false;
        QTest::newRow("refuse, 取消") << int(OrderDetailsViewController::RefuseBtnTag) << false;
        QTest::newRow("refuse, empty reason") << int(OrderDetailsViewController::RefuseBtnTag) << true;
    }

    void decisionsNotSent()
    {
        QFETCH(int, button);
        QFETCH(bool, typeNothing);
        OrderDetailsViewController* details = openDetails(kPending, QStringLiteral("待预约确认"));
        tap(buttonWithTag(details->view(), button));
        QVERIFY(harness::pressAlertButton(typeNothing ? 1 : 0));
        if (typeNothing) {
            QCOMPARE(harness::alertMessage(), QStringLiteral("未填写拒绝理由,预约拒绝失败"));
            harness::dismissAllAlerts();
        }
        QCOMPARE(harness::alertCount(), 0);
        harness::spin(200);
        QCOMPARE(requestsTo(kDecisionPath), 0);
        QCOMPARE(ordersStack()->topViewController(), details);
        QCOMPARE(orderStatusInStore(kPending), QStringLiteral("2|希望上午到店"));
    }

    void refusedDecisionKeepsTheScreen()
    {
        // An order that no longer awaits confirmation: the platform refuses, the employee can try again.
        OrderDetailsViewController* details = openDetails(kNotPending, QStringLiteral("待预约确认"));
        // Two rounds show a turned-down decision can be retried. The alert shown is not the
        // decided alert, the screen stays, and both buttons remain. Each round sends its own
        // request, two in all.
        for (int attempt = 0; attempt < 2; ++attempt) {
            tap(details->leftBtn);
            QVERIFY(harness::pressAlertButton(1));
            QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }));
            QVERIFY(!harness::alertMessage().isEmpty());
            QVERIFY(harness::topAlert()->tag() != OrderDetailsViewController::DecidedAlertTag);
            harness::dismissAllAlerts();
            QCOMPARE(ordersStack()->topViewController(), details);
            QVERIFY(details->leftBtn->isVisible() && details->rightBtn->isVisible());
        }
        QCOMPARE(requestsTo(kDecisionPath), 2);
    }

    void openedWithoutAnOrderNumberAsksNothing()
    {
        // Clears the request log so the details count starts at zero on this screen.
        sim->clearRequests();
        OrderDetailsViewController* details = openDetails(QString(), QStringLiteral("完成订单"));
        QVERIFY(!KVWAReminderClass::currentHUD());
        harness::spin(200);
        QCOMPARE(requestsTo(kDetailPath), 0);
        QCOMPARE(details->OrderStatus->text(), QStringLiteral("完成订单"));
        QCOMPARE(details->OrderNum->text(), QString());
    }

    // The held details reply lands after its screen has been deleted. It must not raise an alert,
    // and the loading notice must go away within 3 s.
    void detailReplyAfterTheScreenWentBack()
    {
        sim->injectFault(kDetailPath, 0, QString(), {}, kUntilReleasedMs);
        QPointer<OrderDetailsViewController> details = openDetails(kPending, QStringLiteral("待预约确认"));
        ordersStack()->popViewController(false);
        QVERIFY(harness::waitFor([&] { return details.isNull(); }));
        QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 1; }));
        sim->releaseHeldAnswers();
        QVERIFY(harness::waitForReplies());
        QVERIFY(harness::waitFor([] { return !KVWAReminderClass::currentHUD(); }, 3000));
        QCOMPARE(requestsTo(kDetailPath), 1);
        QCOMPARE(harness::alertCount(), 0);
    }

    // A decision sent before going back is still reported once its answer arrives, and the store
    // shows status 3.
    void decisionAnsweredAfterTheScreenWentBackIsStillReported()
    {
        sim->injectFault(kDecisionPath, 0, QString(), {}, kUntilReleasedMs);
        QPointer<OrderDetailsViewController> details = openDetails(kPending, QStringLiteral("待预约确认"));
        tap(details->leftBtn);
        QVERIFY(harness::pressAlertButton(1));
        ordersStack()->popViewController(false);
        QVERIFY(harness::waitFor([&] { return details.isNull(); }));
        QVERIFY(harness::waitFor([&] { return requestsTo(kDecisionPath) == 1; }));
        QVERIFY(harness::waitFor([&] { return sim->requestsUnderWay() == 1; }));
        sim->releaseHeldAnswers();
        QVERIFY(harness::waitFor([] { return harness::topAlert() != nullptr; }, 3000));
        QCOMPARE(harness::alertMessage(), QStringLiteral("预约已确认"));
        QCOMPARE(orderStatusInStore(kPending), QStringLiteral("3|希望上午到店"));
    }

    // requests is 1 when something changed the platform's data: a decision, a turned-down
    // decision, or a consume on another tab. It is 0 after only looking or only switching tabs. An
    // empty staleText skips the row check.
    void listRefreshesOnceAfterAnAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("filter");   // entry of the order-type sheet chosen first
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("staleText");   // the status the row must no longer show
        QTest::addColumn<int>("requests");        // list requests on coming back
        QTest::newRow("confirm") << "confirm" << 1 << kPending << "待预约确认" << 1;
        QTest::newRow("refuse") << "refuse" << 1 << kPending << "待预约确认" << 1;
        QTest::newRow("refused by the platform") << "confirm-stale" << 0 << kNotPending << "" << 1;
        QTest::newRow("consume on another tab") << "consume" << 0 << kNotPending << "待服务" << 1;
        QTest::newRow("only looked") << "look" << 1 << kPending << "" << 0;
        QTest::newRow("another tab, nothing done") << "tab" << 0 << kNotPending << "" << 0;
    }

    void listRefreshesOnceAfterAnAction()
    {
        QFETCH(QString, action);
        QFETCH(int, filter);
        QFETCH(QString, order);
        QFETCH(QString, staleText);
        QFETCH(int, requests);
        if (filter != 0) {
            chooseFilter(list()->OrderBtn, filter);
            QVERIFY(waitIdle());
        }
        // The refresh after coming back must repeat this filter's orderType and querydate, and
        // restart at page 1.
        const QJsonObject filterSent = listRequests().last();
        const int before = listRequests().size();

        // Tab 3 is another screen. The consume goes through Request directly, and both callbacks
        // set answered so the wait ends on success or failure. The store's status part must then
        // be 5.
        if (action == QLatin1String("consume") || action == QLatin1String("tab")) {
            root->setSelectedIndex(3);
            settle();
            if (action == QLatin1String("consume")) {
                bool answered = false;
                Request().post_httpUserOrderWithOrderId(
                    order, QString(), [&](QNetworkReply*, const QJsonValue&) { answered = true; },
                    [&](QNetworkReply*, const RequestError&) { answered = true; });
                QVERIFY(harness::waitFor([&] { return answered; }));
                QCOMPARE(orderStatusInStore(order).section(QLatin1Char('|'), 0, 0), QStringLiteral("5"));
            }
            harness::spin(100);
            // Nothing is sent while the list is off screen; the refresh waits until the list is
            // shown again.
            QCOMPARE(listRequests().size(), before);   // nothing asked while the list is away
            root->setSelectedIndex(0);
            settle();
        } else {
            OrderDetailsViewController* details = openDetails(order, QStringLiteral("待预约确认"));
            QVERIFY(harness::waitFor([] { return !KVWAReminderClass::currentHUD(); }));
            if (action == QLatin1String("look")) {
                ordersStack()->popViewController(true);
            } else {
                const bool refuse = action == QLatin1String("refuse");
                tap(buttonWithTag(details->view(),
                                  refuse ? OrderDetailsViewController::RefuseBtnTag
                                         : OrderDetailsViewController::ConfirmBtnTag));
                if (refuse)
                    typeInto(harness::topAlert()->textFieldAtIndex(0), QStringLiteral("今天满了"));
                QVERIFY(harness::pressAlertButton(1));
                // kNotPending cannot be confirmed. The turned-down decision still counts as a
                // change, so the list must refresh once after going back.
                if (action == QLatin1String("confirm-stale")) {
                    // "该订单不是待预约确认状态": the list was out of date, so it is asked again.
                    QVERIFY(harness::waitFor([] { return harness::topAlert() && !harness::alertMessage().isEmpty(); }));
                    harness::dismissAllAlerts();
                    ordersStack()->popViewController(true);
                } else {
                    QVERIFY(waitAlert(OrderDetailsViewController::DecidedAlertTag));
                    QVERIFY(harness::pressAlertButton(0));   // goes back to the list
                }
            }
            settle();
        }
        QCOMPARE(ordersStack()->topViewController(), list());
        QVERIFY(harness::waitFor([&] { return listRequests().size() == before + requests && listIdle(); }));
        harness::spin(300);
        // The 300 ms pause catches a second request if the list refreshed on each appearance
        // rather than once per change.
        QCOMPARE(listRequests().size(), before + requests);   // once, not on every appearance
        const QJsonObject sent = listRequests().last();
        QCOMPARE(sent[QStringLiteral("orderType")], filterSent[QStringLiteral("orderType")]);
        QCOMPARE(sent[QStringLiteral("querydate")], filterSent[QStringLiteral("querydate")]);
        QCOMPARE(sent[QStringLiteral("page")].toString(), QStringLiteral("1"));
        // After confirming under the 待预约确认 filter the order may drop out of the rows. So the check
        // runs only when rowOf finds it.
        if (!staleText.isEmpty()) {
            const int row = rowOf(order);
            if (row >= 0)
                QVERIFY(OrderStatus::textFor(list()->DataSource.at(row).value(QStringLiteral("orderStatus")))
                        != staleText);
        }
        // A second return with nothing done since asks nothing.
        root->setSelectedIndex(1);
        settle();
        root->setSelectedIndex(0);
        settle();
        harness::spin(200);
        QCOMPARE(listRequests().size(), before + requests);
    }

    // The empty label starts hidden with ten rows. It shows 暂无订单 after an empty reply, and hides
    // again after the next refresh brings rows.
    void emptyListSaysSo()
    {
        auto* empty = list()->view()->findChild<QLabel*>(QStringLiteral("emptyOrders"));
        QVERIFY(empty);
        QVERIFY(!empty->isVisible());
        sim->injectFault(kListPath, 200, QStringLiteral("text/plain"), json(listReply({})));
        pullDown();
        QVERIFY(harness::waitFor([&] { return list()->DataSource.isEmpty() && listIdle(); }));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("暂无订单"));
        harness::screenshot(window, screenshotPath(QStringLiteral("orders-empty.png")));
        pullDown();
        QVERIFY(harness::waitFor([&] { return !list()->DataSource.isEmpty() && listIdle(); }));
        QVERIFY(!empty->isVisible());
    }

    void arrowsMoveInTheListAsSoonAsItAppears()
    {
        // Another tab first, then back: no click, no Tab.
        root->setSelectedIndex(4);
        settle();
        root->setSelectedIndex(0);
        settle();
        // QTRY_VERIFY keeps retrying until the table has focus. Two Down presses must then end on
        // row 1 without any click or Tab first.
        QTRY_VERIFY(list()->tableView->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(list()->tableView->indexPathForSelectedRow().row, 1);
    }

    void tenThousandRowsBuildOnlyWhatIsInView()
    {
        QJsonArray orders;
        for (int i = 0; i < 10000; ++i)
            orders.append(orderRecord(QStringLiteral("8900%1").arg(i, 11, 10, QLatin1Char('0')), 1 + i % 7));
        list()->DataSource.clear();
        list()->appendOrders(orders);
        uikit::TableView* t = list()->tableView;
        QCOMPARE(t->numberOfRowsInSection(0), 10000);
        // Rows that fit in the view plus one partly shown. For example, 568 / 131 rounds up to 5,
        // giving 6.
        const int inView = int(std::ceil(t->height() / OrderTableViewCell::kRowHeight)) + 1;
        int most = 0;
        // A step of 997 visits rows 0, 997 and so on up to 9970, eleven offsets across the whole
        // list.
        for (int row = 0; row < 10000; row += 997) {
            t->setContentOffset(QPointF(0, row * OrderTableViewCell::kRowHeight));
            most = qMax(most, t->cellWidgetCount());
            OrderTableViewCell* cell = qobject_cast<OrderTableViewCell*>(t->cellForRowAtIndexPath({0, row}));
            QVERIFY(cell);
            QCOMPARE(cell->orderNumber->text(), orders.at(row)[QStringLiteral("orderId")].toString());
        }
        // The most row widgets seen at any offset may exceed the rows in view by at most 6.
        // Widgets per row would give about 10000.
        QVERIFY2(most <= inView + 6,
                 qPrintable(QStringLiteral("%1 row widgets for %2 rows in view").arg(most).arg(inView)));
    }

    void screenshots()
    {
        // The list with its rows, both sheets, the details in each state and the refusal box.
        QWidget* w = window;
        harness::screenshot(w, screenshotPath(QStringLiteral("orders-list.png")));
        tap(list()->OrderBtn);
        harness::spin(400);
        harness::screenshot(w, screenshotPath(QStringLiteral("orders-type-sheet.png")));
        // Index 6 is 取消 on the order-type sheet and index 5 is 取消 on the date sheet. Both close
        // without a new request.
        harness::pressActionSheetButton(6);
        tap(list()->TimeBtn);
        harness::spin(400);
        harness::screenshot(w, screenshotPath(QStringLiteral("orders-date-sheet.png")));
        harness::pressActionSheetButton(5);
        harness::spin(300);

        struct Shot {
            const char* order;
            const char* status;
            const char* file;
        };
        const Shot shots[] = {
            {"880000000000106", "待预约确认", "orders-details-awaiting.png"},
            {"880000000000102", "完成订单", "orders-details-done.png"},
            {"880000000000103", "预约拒绝", "orders-details-refused.png"},
            {"880000000000999", "未知", "orders-details-unknown.png"},
        };
        for (const Shot& s : shots) {
            OrderDetailsViewController* details
                = openDetails(QString::fromLatin1(s.order), QString::fromUtf8(s.status));
            QVERIFY(harness::waitFor([] { return !KVWAReminderClass::currentHUD(); }));
            harness::spin(300);
            // Clears any alert the details load raised, for example for the order 880000000000999,
            // so the screenshot shows the screen.
            harness::dismissAllAlerts();
            harness::screenshot(w, screenshotPath(QString::fromLatin1(s.file)));
            // Only the 待预约确认 opener gets decision buttons, so the refusal box is captured once.
            // Pressing 0 (取消) closes it without sending.
            if (details->rightBtn) {
                tap(details->rightBtn);
                typeInto(harness::topAlert()->textFieldAtIndex(0), QStringLiteral("今天已约满"));
                harness::spin(100);
                harness::screenshot(w, screenshotPath(QStringLiteral("orders-refusal-alert.png")));
                harness::pressAlertButton(0);
            }
            ordersStack()->popViewController(false);
            settle();
        }
    }
};

// Runs the private slots in order. The .moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_MAIN(TestOrders)
#include "test_orders.moc"
