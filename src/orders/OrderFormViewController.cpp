/*
 * Runs the order list screen: a filter bar with two buttons over a table of order records that
 * arrive page by page. A filter button opens an action sheet. The choice sets orderType or
 * querydate and calls filterChanged, which clears the rows and starts a refresh. addHeader fetches
 * page 1 and replaces the rows; addFooter fetches the next page and appends it through
 * appendOrders. The generation, the request serials and m_pagesShown, shared by these methods,
 * decide which replies are applied, which one ends a spinner and which page comes next. Tapping a
 * row pushes an OrderDetailsViewController for that record.
 */
#include "OrderFormViewController.h"

#include "Button.h"
#include "DictionaryHelper.h"
#include "NavigationController.h"
#include "OrderChanges.h"
#include "OrderDetailsViewController.h"
#include "OrderStatus.h"
#include "OrderTableViewCell.h"
#include "Request.h"
#include "Resources.h"
#include "TabBarController.h"

#include <QJsonValue>
#include <QLabel>
#include <QPointer>

namespace {
const QString kCancel = QStringLiteral("取消");
}   // namespace

const QList<OrderFormViewController::OrderTypeChoice>& OrderFormViewController::orderTypeChoices()
{
    // "全部订单" and "完成订单" send the same code: the platform lists every order for "5".
    static const QList<OrderTypeChoice> choices{
        {QStringLiteral("全部订单"), QStringLiteral("5")}, {QStringLiteral("待预约确认"), QStringLiteral("2")},
        {QStringLiteral("待服务"), QStringLiteral("3")},   {QStringLiteral("预约拒绝"), QStringLiteral("4")},
        {QStringLiteral("完成订单"), QStringLiteral("5")}, {QStringLiteral("已取消"), QStringLiteral("7")},
    };
    return choices;
}

const QList<OrderFormViewController::QueryDateChoice>& OrderFormViewController::queryDateChoices()
{
    // A dayCount of -1 becomes an empty querydate in actionSheetClickedButtonAtIndex; every other
    // dayCount goes through getQueryDateWithIndex.
    static const QList<QueryDateChoice> choices{
        {QStringLiteral("全部"), -1},  {QStringLiteral("今天"), 0},   {QStringLiteral("昨天"), 1},
        {QStringLiteral("三天内"), 3}, {QStringLiteral("一周内"), 7},
    };
    return choices;
}

OrderFormViewController::OrderFormViewController(QObject* parent)
    : BasicViewController(parent)
{
}

OrderFormViewController::~OrderFormViewController()
{
    // The list may outlive this object by a moment (its view goes with the view tree).
    if (tableView) {
        // Without this, a table that lives on would keep calling into this object after it is
        // freed.
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
}

// Example: dayCount 1, now 01:00 UTC, zone UTC+8. Going 24 hours back gives 01:00 UTC the day
// before, which is 09:00 there, so the result is the previous local date. The qint64 cast keeps
// dayCount * 86400 from overflowing int.
QString OrderFormViewController::getQueryDateWithIndex(int dayCount, const QDateTime& now, const QTimeZone& zone)
{
    // Whole days of seconds back, then the calendar date where the shop is.
    return now.addSecs(-qint64(dayCount) * 86400).toTimeZone(zone).toString(QStringLiteral("yyyyMMdd"));
}

QString OrderFormViewController::getQueryDateWithIndex(int dayCount) const
{
    // With no clock set through setClock, the current UTC time is used; the zone still comes from
    // m_zone.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
    return getQueryDateWithIndex(dayCount, now, m_zone);
}

void OrderFormViewController::setClock(std::function<QDateTime()> now, const QTimeZone& zone)
{
    m_now = std::move(now);
    m_zone = zone;
}

void OrderFormViewController::initData()
{
    // Code "5" and an empty date match the first button titles "全部订单" and "全部", so the first load
    // agrees with what the bar shows.
    orderType = QStringLiteral("5");
    querydate = QString();
    orderTypeArr = OrderStatus::texts();
}

void OrderFormViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("订单管理"));
    initData();

    QWidget* v = view();
    auto* bar = new QLabel(v);
    bar->setPixmap(uikit::imageNamed(QStringLiteral("navbackgroundBtn")));
    bar->setScaledContents(true);
    // Stored before makeFilterButton runs, because both buttons are parented to this bar.
    m_filterBar = bar;
    OrderBtn = makeFilterButton(QStringLiteral("全部订单"), OrderBtnTag);
    TimeBtn = makeFilterButton(QStringLiteral("全部"), TimeBtnTag);

    tableView = new uikit::TableView(uikit::TableView::Plain, v);
    tableView->setObjectName(QStringLiteral("orderList"));
    tableView->setBackgroundColor(Qt::transparent);
    tableView->setSeparatorStyle(uikit::TableView::SeparatorStyleNone);
    tableView->setRowHeight(OrderTableViewCell::kRowHeight);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    // The table may call these after this object is gone; the guarded pointer turns such calls
    // into nothing.
    QPointer<OrderFormViewController> self(this);
    tableView->addHeaderWithCallback([self] {
        if (self)
            self->addHeader();
    });
    tableView->addFooterWithCallback([self] {
        if (self)
            self->addFooter();
    });
    // A child of the table, so it sits over the rows. It lets mouse events through so the list
    // still gets them, and showEmptyText alone decides when it shows.
    m_emptyLabel = new QLabel(QStringLiteral("暂无订单"), tableView);
    m_emptyLabel->setObjectName(QStringLiteral("emptyOrders"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setStyleSheet(QStringLiteral("color: rgb(142,142,147); font-size: 15px; background: transparent;"));
    m_emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyLabel->hide();
    // Sizes the widgets at once rather than waiting for the first layout pass.
    viewDidLayoutSubviews();
    tableView->headerBeginRefreshing();
    DataSource.clear();
}

void OrderFormViewController::viewWillAppear(bool animated)
{
    BasicViewController::viewWillAppear(animated);
    // Rows asked for before a consume or a decision made since may show an old state: ask
    // again, once, with the same filters.
    if (tableView && !m_refreshPending && m_rowsChangeSerial != OrderChanges::serial())
        tableView->headerBeginRefreshing();
}

void OrderFormViewController::viewDidAppear(bool animated)
{
    BasicViewController::viewDidAppear(animated);
    // The list is what this screen is for: arrows work at once.
    giveKeyboardTo(tableView);
}

void OrderFormViewController::showEmptyText()
{
    // Shows only after a refresh has been answered, with no rows and no refresh still pending. It
    // never flashes before the first page or while page 1 is loading again.
    m_emptyLabel->setVisible(m_loadedOnce && DataSource.isEmpty() && !m_refreshPending);
}

uikit::Button* OrderFormViewController::makeFilterButton(const QString& title, int tag)
{
    auto* button = new uikit::Button(title, m_filterBar);
    button->setTag(tag);
    button->setImage(uikit::imageNamed(QStringLiteral("APP 首页小部件-03")));
    // The arrow follows the title.
    button->setLayoutDirection(Qt::RightToLeft);
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: rgb(51,51,51); font-size: 15px; }"
                       "QPushButton:pressed { color: rgb(56,144,209); }"));
    // The receiver is this, so the connection ends with the screen; the button is passed so that
    // BtnAction can read its tag.
    connect(button, &QPushButton::clicked, this, [this, button] { BtnAction(button); });
    return button;
}

void OrderFormViewController::viewDidLayoutSubviews()
{
    // Layout can run before viewDidLoad has built the widgets, and tableView is null until then.
    if (!tableView)
        return;
    const int w = view()->width();
    const int h = view()->height();
    m_filterBar->setGeometry(0, 0, w, kFilterBarHeight);
    // The right half takes w - w / 2 so that an odd width is covered in full: at 375 the halves
    // are 187 and 188.
    OrderBtn->setGeometry(0, 0, w / 2, kFilterBarHeight);
    TimeBtn->setGeometry(w / 2, 0, w - w / 2, kFilterBarHeight);
    // Clamped so that a view shorter than the bar gives a height of zero, not a negative one.
    tableView->setGeometry(0, kFilterBarHeight, w, qMax(0, h - kFilterBarHeight));
    m_emptyLabel->setGeometry(0, 40, w, 40);
}

// ---- loading ----------------------------------------------------------------------------------

void OrderFormViewController::addHeader()
{
    // The new generation makes every reply still on its way, refresh or page, get dropped, because
    // this reply replaces the rows.
    pagenum = 1;
    const quint64 generation = ++m_generation;
    const quint64 serial = ++m_requestSerial;
    m_newestRefresh = serial;
    m_refreshPending = true;
    // Recorded now so that viewWillAppear can tell whether OrderChanges moved on after these rows
    // were asked for.
    m_rowsChangeSerial = OrderChanges::serial();
    m_emptyLabel->hide();

    QPointer<OrderFormViewController> self(this);
    const auto answered = [self, serial] {
        // Only the newest refresh clears the pending flag, marks the first load and ends the
        // spinner. An older refresh that answers late touches nothing.
        if (!self || serial != self->m_newestRefresh)
            return false;
        self->m_refreshPending = false;
        self->m_loadedOnce = true;
        self->tableView->headerEndRefreshing();
        self->showEmptyText();
        return true;
    };
    // The rows stay (or stay cleared); the page count follows them.
    const auto notApplied = [self, generation] {
        // Example: pages 1 to 3 are on screen and pagenum was set to 1 above. The refresh fails,
        // pagenum goes back to 3, and the next pull-up asks for page 4.
        if (self && generation == self->m_generation)
            self->pagenum = self->m_pagesShown;
    };
    Request request;
    request.post_httpGetUserOrderWithOrderType(
        orderType, querydate, QString::number(pagenum),
        [self, generation, answered, notApplied](QNetworkReply*, const QJsonValue& responseObject) {
            answered();
            // A reply from an earlier generation, meaning an older filter or refresh, leaves the
            // rows and pagenum alone.
            if (!self || generation != self->m_generation)
                return;
            const QJsonObject reply = responseObject.toObject();
            if (!DictionaryHelper::isSuccess(reply)) {
                notApplied();
                return;
            }
            // Page 1 replaces everything shown, including pages appended meanwhile.
            self->DataSource.clear();
            self->m_pagesShown = 1;
            self->appendOrders(reply.value(QStringLiteral("orders")).toArray());
        },
        [answered, notApplied](QNetworkReply*, const RequestError&) {
            answered();
            notApplied();
        });
}

void OrderFormViewController::addFooter()
{
    if (m_refreshPending) {
        // Page 1 is still on its way and replaces the rows when it lands: a page appended
        // now would be thrown away with them and never asked for again.
        tableView->footerEndRefreshing();
        return;
    }
    // pagenum moves ahead at once, so a second pull before this one answers asks for the page
    // after it.
    const qint64 page = ++pagenum;
    // Not bumped, because a page adds to the current rows; a refresh or filter change started
    // later will drop this reply.
    const quint64 generation = m_generation;
    const quint64 serial = ++m_requestSerial;
    m_newestLoadMore = serial;

    QPointer<OrderFormViewController> self(this);
    // A page that did not come is asked for again by the next pull.
    const auto notLoaded = [self, generation, page] {
        // Rolled back only if no later pull has moved pagenum on. Example: pagenum goes to 4, page
        // 4 fails, pagenum returns to 3, and the next pull asks for 4 again.
        if (self && generation == self->m_generation && self->pagenum == page)
            self->pagenum = page - 1;
    };
    const auto answered = [self, serial] {
        // Only the newest pull-up's answer ends the footer spinner.
        if (self && serial == self->m_newestLoadMore)
            self->tableView->footerEndRefreshing();
    };
    Request request;
    request.post_httpGetUserOrderWithOrderType(
        orderType, querydate, QString::number(page),
        [self, generation, page, answered, notLoaded](QNetworkReply*, const QJsonValue& responseObject) {
            answered();
            if (!self || generation != self->m_generation)
                return;
            const QJsonObject reply = responseObject.toObject();
            if (!DictionaryHelper::isSuccess(reply)) {
                notLoaded();
                return;
            }
            // qMax keeps the highest page received, whatever order the replies land in.
            self->m_pagesShown = qMax(self->m_pagesShown, page);
            self->appendOrders(reply.value(QStringLiteral("orders")).toArray());
        },
        [answered, notLoaded](QNetworkReply*, const RequestError&) {
            answered();
            notLoaded();
        });
}

void OrderFormViewController::appendOrders(const QJsonArray& orders)
{
    // Sized for the case where every entry is an object; other entries are skipped below.
    DataSource.reserve(DataSource.size() + orders.size());
    for (const QJsonValue& order : orders)
        if (order.isObject())   // anything else has nothing to show
            DataSource.append(order.toObject());
    tableView->reloadData();
    showEmptyText();
}

// ---- rows -------------------------------------------------------------------------------------

int OrderFormViewController::numberOfRowsInSection(uikit::TableView*, int)
{
    // A single section, with one row per record held.
    return int(DataSource.size());
}

uikit::TableViewCell* OrderFormViewController::cellForRowAtIndexPath(uikit::TableView* table,
                                                                     const uikit::IndexPath& indexPath)
{
    // Reuses a free cell with the same identifier, or builds one when none is free.
    auto* cell = qobject_cast<OrderTableViewCell*>(table->dequeueReusableCell(OrderTableViewCell::kReuseIdentifier));
    if (!cell)
        cell = new OrderTableViewCell;
    const QJsonObject& record = DataSource.at(indexPath.row);
    cell->orderNumber->setText(DictionaryHelper::stringForKey(record, QStringLiteral("orderId")));
    cell->PhoneNumber->setText(DictionaryHelper::stringForKey(record, QStringLiteral("userName")));
    cell->Time->setText(DictionaryHelper::stringForKey(record, QStringLiteral("date")));
    cell->activityName->setText(DictionaryHelper::stringForKey(record, QStringLiteral("activityName")));
    // The status may come as a number or a string; OrderStatus reads both and gives "未知" for
    // anything else.
    cell->setStatusText(OrderStatus::textFor(record.value(QStringLiteral("orderStatus"))));
    return cell;
}

void OrderFormViewController::didSelectRowAtIndexPath(uikit::TableView* table, const uikit::IndexPath& indexPath)
{
    // Deselects first, so the row never stays highlighted even when no screen opens.
    table->deselectRowAtIndexPath(indexPath, false);
    // A row index outside the records held opens nothing.
    if (indexPath.row < 0 || indexPath.row >= DataSource.size())
        return;
    uikit::NavigationController* nav = navigationController();
    if (!nav)
        return;
    const QJsonObject& record = DataSource.at(indexPath.row);
    // The record's fields are copied in before the push, so the details screen has them when it
    // loads.
    auto* details = new OrderDetailsViewController;
    details->NavBackBtn_is_show = true;
    details->orderID = DictionaryHelper::stringForKey(record, QStringLiteral("orderId"));
    details->id_ = DictionaryHelper::stringForKey(record, QStringLiteral("id"));
    details->OrderStatusStr = OrderStatus::textFor(record.value(QStringLiteral("orderStatus")));
    nav->pushViewController(details, true);
}

// ---- filters ----------------------------------------------------------------------------------

void OrderFormViewController::BtnAction(QObject* sender)
{
    // The tag set in makeFilterButton tells which filter was tapped; any other tag does nothing.
    const int tag = uikit::Button::tagOf(sender);
    if (tag == OrderBtnTag)
        showSheet(OrderTypeSheetTag);
    else if (tag == TimeBtnTag)
        showSheet(QueryDateSheetTag);
}

void OrderFormViewController::showSheet(int tag)
{
    QStringList titles;
    if (tag == OrderTypeSheetTag) {
        for (const OrderTypeChoice& c : orderTypeChoices())
            titles << c.title;
    } else {
        for (const QueryDateChoice& c : queryDateChoices())
            titles << c.title;
    }
    // The sheet lists the cancel entry after these titles, so index n is entry n of the same
    // table. The tag tells actionSheetClickedButtonAtIndex which table to read.
    auto* sheet = new uikit::ActionSheet(QString(), this, kCancel, titles);
    sheet->setTag(tag);
    uikit::TabBarController* tabs = tabBarController();
    // With no tab bar controller, the sheet is given a null tab bar.
    sheet->showFromTabBar(tabs ? tabs->tabBar() : nullptr);
}

void OrderFormViewController::actionSheetClickedButtonAtIndex(uikit::ActionSheet* actionSheet, int buttonIndex)
{
    if (actionSheet->tag() == OrderTypeSheetTag) {
        // With six type entries, index 6 is the cancel entry; negative indices are ignored too.
        if (buttonIndex < 0 || buttonIndex >= orderTypeChoices().size())
            return;   // the cancel entry
        const OrderTypeChoice& choice = orderTypeChoices().at(buttonIndex);
        orderType = choice.code;
        OrderBtn->setText(choice.title);
    } else if (actionSheet->tag() == QueryDateSheetTag) {
        if (buttonIndex < 0 || buttonIndex >= queryDateChoices().size())
            return;
        const QueryDateChoice& choice = queryDateChoices().at(buttonIndex);
        // Example: "三天内" has a dayCount of 3, so querydate is the local date 72 hours back; "全部",
        // with -1, leaves querydate empty, which means no date filter.
        querydate = choice.dayCount < 0 ? QString() : getQueryDateWithIndex(choice.dayCount);
        TimeBtn->setText(choice.title);
    } else {
        // An unknown sheet changes nothing and starts no load.
        return;
    }
    filterChanged();
}

void OrderFormViewController::filterChanged()
{
    // Whatever is still on its way belongs to the old filter.
    ++m_generation;
    // The rows and m_pagesShown are emptied at once, so rows of the old filter never stay up while
    // the new load is out. A failed refresh then rolls pagenum back to 0, and the next pull-up
    // asks for page 1.
    DataSource.clear();
    m_pagesShown = 0;
    tableView->reloadData();
    tableView->headerBeginRefreshing();
}
