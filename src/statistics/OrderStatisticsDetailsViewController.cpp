/*
 * Lists the records in DataSource, one row each, under a wrapped header that shows the period, the
 * chosen activity and status, and the total count. DataSource and the three header texts must be
 * set before the view loads. viewDidLoad reads DataSource once to find the largest count, and
 * every row's bar is scaled against it. countValue accepts a number or a numeric string, and
 * anything else counts as 0. That one rule feeds the bar scaling, the rows and the total.
 */
#include "OrderStatisticsDetailsViewController.h"

#include "DictionaryHelper.h"
#include "OrderStatisticsDetailsCell.h"

#include <QJsonValue>
#include <QLabel>

#include <cmath>

OrderStatisticsDetailsViewController::OrderStatisticsDetailsViewController(QObject* parent)
    : BasicViewController(parent)
{
}

OrderStatisticsDetailsViewController::~OrderStatisticsDetailsViewController()
{
    // The list may outlive this object by a moment (its view goes with the view tree).
    if (tableView)
        tableView->setDataSource(nullptr);
}

QString OrderStatisticsDetailsViewController::countText(const QJsonObject& record)
{
    // An empty text shows a dash, so the unit is never shown alone.
    const QString text = DictionaryHelper::stringForKey(record, QStringLiteral("count"));
    return (text.isEmpty() ? QStringLiteral("—") : text) + QStringLiteral("条");
}

double OrderStatisticsDetailsViewController::countValue(const QJsonObject& record)
{
    // Examples: 12 or "12" give 12, " 7 " gives 7, and "abc", a missing key, a bool, a negative
    // number, NaN or infinity all give 0.
    const QJsonValue value = record.value(QStringLiteral("count"));
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            number = 0;
    }
    return std::isfinite(number) && number > 0 ? number : 0;
}

void OrderStatisticsDetailsViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("订单统计"));
    // Reset before the scan; if every record counts 0 the largest stays 0 and no row draws a bar.
    m_largestCount = 0;
    for (const QJsonObject& record : DataSource)
        m_largestCount = qMax(m_largestCount, countValue(record));
    initSubViews();
}

void OrderStatisticsDetailsViewController::initSubViews()
{
    // The table is parented to the view, so it goes with the view tree, which is why the
    // destructor clears the data source.
    tableView = new uikit::TableView(uikit::TableView::Plain, view());
    tableView->setObjectName(QStringLiteral("statisticsList"));
    tableView->setBackgroundColor(Qt::transparent);
    tableView->setSeparatorStyle(uikit::TableView::SeparatorStyleNone);
    tableView->setRowHeight(OrderStatisticsDetailsCell::kRowHeight);
    tableView->setAllowsSelection(false);
    // An empty footer: nothing drawn under the last row.
    tableView->setTableFooterView(new QWidget);
    // Set after the row height and the other options, so the first rows are built with them.
    tableView->setDataSource(this);

    summaryLabel = new QLabel;
    summaryLabel->setObjectName(QStringLiteral("statisticsSummary"));
    summaryLabel->setTextFormat(Qt::PlainText);
    summaryLabel->setWordWrap(true);
    summaryLabel->setContentsMargins(16, 8, 16, 8);
    // The parts are separate lines; the activity and status share one line, joined by a full-width
    // space.
    summaryLabel->setStyleSheet(QStringLiteral("color: rgb(51,51,51); font-size: 13px; background: transparent;"));
    // The period on a line of its own (it does not break inside a date at 320 wide), then what
    // was chosen, then the sum.
    QStringList lines;
    if (!periodText.isEmpty())
        lines << periodText;
    QStringList chosen;
    if (!activityText.isEmpty())
        chosen << QStringLiteral("活动：%1").arg(activityText);
    if (!statusText.isEmpty())
        chosen << QStringLiteral("结算状态：%1").arg(statusText);
    if (!chosen.isEmpty())
        lines << chosen.join(QStringLiteral("　"));
    lines << totalText(DataSource);
    summaryLabel->setText(lines.join(QLatin1Char('\n')));
    // Sizes the label for its wrapped text before it becomes the header, so the header gets the
    // right height.
    viewDidLayoutSubviews();
    tableView->setTableHeaderView(summaryLabel);
}

QString OrderStatisticsDetailsViewController::totalText(const QList<QJsonObject>& records)
{
    double total = 0;
    for (const QJsonObject& record : records)
        total += countValue(record);
    // With 15 significant digits in 'g' format, whole totals print without an exponent or a
    // decimal point: 3 + 4.5 prints "7.5", and 1200000 prints "1200000".
    return QStringLiteral("合计 %1条").arg(QString::number(total, 'g', 15));
}

void OrderStatisticsDetailsViewController::viewDidLayoutSubviews()
{
    if (!tableView)
        return;
    tableView->setGeometry(view()->rect());
    if (summaryLabel) {
        const int width = view()->width();
        // The height follows the wrapped text at the current width, so the header grows when lines
        // wrap.
        summaryLabel->resize(width, summaryLabel->heightForWidth(width));
    }
}

int OrderStatisticsDetailsViewController::numberOfRowsInSection(uikit::TableView*, int)
{
    return int(DataSource.size());
}

uikit::TableViewCell* OrderStatisticsDetailsViewController::cellForRowAtIndexPath(uikit::TableView* table,
                                                                                  const uikit::IndexPath& indexPath)
{
    // A reused cell of another type casts to null, and a new one is created instead.
    auto* cell = qobject_cast<OrderStatisticsDetailsCell*>(
        table->dequeueReusableCell(OrderStatisticsDetailsCell::kReuseIdentifier));
    if (!cell)
        cell = new OrderStatisticsDetailsCell;
    // value() gives an empty object for a row out of range: empty name, a dash for the count, and
    // no bar.
    const QJsonObject record = DataSource.value(indexPath.row);
    cell->name->setText(DictionaryHelper::stringForKey(record, QStringLiteral("name")));
    cell->count->setText(countText(record));
    // With a largest count of 40, a record of 10 gets a fraction of 0.25, a quarter of the track.
    cell->setBarFraction(m_largestCount > 0 ? countValue(record) / m_largestCount : 0);
    return cell;
}
