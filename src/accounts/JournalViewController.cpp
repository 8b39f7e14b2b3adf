/*
 * Shows the shop's redemption journal one day at a time: a bar to step days, a summary of
 * outcomes, a table of entries and an export to CSV. reload reads the day's entries from the
 * shared RedemptionJournal into entries, which every table callback and the export use. The
 * journal's entriesChanged and recordingChanged signals keep the screen current while open.
 * viewDidLayoutSubviews runs layoutBar before layoutRecordingLine, because the latter shrinks the
 * table geometry the former just set. Selecting an unknown entry, or its cell button, asks the
 * platform for the order's status and records the answer as a check beside the entry.
 */
#include "JournalViewController.h"

#include "Button.h"
#include "DataModel.h"
#include "DictionaryHelper.h"
#include "FileDialogs.h"
#include "JournalCsv.h"
#include "JournalTableViewCell.h"
#include "KVWAReminderClass.h"
#include "RedemptionJournal.h"
#include "Request.h"
#include "TableView.h"

#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>

namespace {

constexpr int kBarHeight = 44;
constexpr int kSummaryHeight = 30;
// The status an order has once it is consumed.
constexpr int kConsumedStatus = 5;

const char kBarButtonStyle[]
    = "QPushButton { border: none; color: rgb(56,144,209); font-size: 14px; background: transparent; }"
      "QPushButton:disabled { color: rgb(190,190,195); }"
      "QPushButton:focus { text-decoration: underline; }";

// Entries are stored per shop, and the signed-in user's id picks which ones are shown.
QString shopId()
{
    return DataModel::shareDataSource()->userId();
}

}   // namespace

JournalViewController::JournalViewController(QObject* parent)
    : BasicViewController(parent)
{
}

JournalViewController::~JournalViewController()
{
    // The table is not deleted here, so it is left with no pointer back to this controller.
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
}

void JournalViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("核销记录"));
    QWidget* v = view();

    previousButton = new uikit::Button(QStringLiteral("‹ 前一天"), v);
    nextButton = new uikit::Button(QStringLiteral("后一天 ›"), v);
    exportButton = new uikit::Button(QStringLiteral("导出"), v);
    for (uikit::Button* button : {previousButton, nextButton})
        button->setStyleSheet(QLatin1String(kBarButtonStyle));
    exportButton->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid rgb(56,144,209); border-radius: 4px; color: rgb(56,144,209);"
                       " font-size: 13px; background: white; }"
                       "QPushButton:disabled { border-color: rgb(200,200,205); color: rgb(190,190,195); }"
                       "QPushButton:focus { background: rgb(225,238,250); }"));
    // At the counter: Tab reaches the day buttons and the export; Space or Enter presses them.
    for (uikit::Button* button : {previousButton, nextButton, exportButton}) {
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(true);
    }
    connect(previousButton, &QPushButton::clicked, this, [this] { showDay(day.addDays(-1)); });
    connect(nextButton, &QPushButton::clicked, this, [this] { showDay(day.addDays(1)); });
    connect(exportButton, &QPushButton::clicked, this, &JournalViewController::exportShownDay);

    dayLabel = new QLabel(v);
    dayLabel->setAlignment(Qt::AlignCenter);
    dayLabel->setStyleSheet(
        QStringLiteral("color: rgb(51,51,51); font-size: 16px; font-weight: bold; background: white;"));
    summaryLabel = new QLabel(v);
    summaryLabel->setStyleSheet(QStringLiteral("color: rgb(120,120,125); font-size: 12px; background: transparent;"));

    tableView = new uikit::TableView(uikit::TableView::Plain, v);
    tableView->setObjectName(QStringLiteral("journalList"));
    tableView->setSeparatorStyle(uikit::TableView::SeparatorStyleNone);
    tableView->setDataSource(this);
    tableView->setDelegate(this);

    emptyLabel = new QLabel(v);
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setWordWrap(true);
    emptyLabel->setStyleSheet(QStringLiteral("color: rgb(142,142,147); font-size: 14px; background: transparent;"));

    QWidget::setTabOrder(previousButton, nextButton);
    QWidget::setTabOrder(nextButton, exportButton);
    QWidget::setTabOrder(exportButton, tableView);

    // A consume answered while the screen is open shows up at once.
    connect(&RedemptionJournal::shared(), &RedemptionJournal::entriesChanged, this, &JournalViewController::reload);
    notRecordingLabel = new QLabel(v);
    notRecordingLabel->setWordWrap(true);
    notRecordingLabel->setStyleSheet(
        QStringLiteral("color: rgb(180,40,30); font-size: 12px; background: rgb(253,236,234); padding: 2px 12px;"));
    connect(&RedemptionJournal::shared(), &RedemptionJournal::recordingChanged, this,
            &JournalViewController::showRecordingState);
    // Runs before day is set, but only lays out; reload in viewWillAppear fills the list.
    showRecordingState();
    day = QDate::currentDate();
    viewDidLayoutSubviews();
}

void JournalViewController::viewWillAppear(bool animated)
{
    BasicViewController::viewWillAppear(animated);
    reload();
}

void JournalViewController::viewDidAppear(bool animated)
{
    BasicViewController::viewDidAppear(animated);
    // The list has the keys at once: arrows move, Enter checks an unknown outcome.
    giveKeyboardTo(tableView);
}

void JournalViewController::viewDidLayoutSubviews()
{
    // Layout can be asked for before viewDidLoad has built the widgets.
    if (!tableView)
        return;
    layoutBar();
    layoutRecordingLine();
}

void JournalViewController::showRecordingState()
{
    const RedemptionJournal& journal = RedemptionJournal::shared();
    notRecordingLabel->setText(QStringLiteral("本次运行不记录核销：%1").arg(journal.recordingProblem()));
    notRecordingLabel->setVisible(!journal.isRecording());
    viewDidLayoutSubviews();
}

// While the run is not recording, a line above the list says so.
void JournalViewController::layoutRecordingLine()
{
    // Hidden means recording, and the table keeps the full height layoutBar gave it.
    if (notRecordingLabel->isHidden())
        return;
    const QRect list = tableView->geometry();
    const int height = qMax(24, notRecordingLabel->heightForWidth(list.width()));
    notRecordingLabel->setGeometry(list.x(), list.y(), list.width(), height);
    // Called twice without layoutBar in between it would shrink the table twice;
    // viewDidLayoutSubviews always resets first.
    tableView->setGeometry(list.adjusted(0, height, 0, 0));
    emptyLabel->move(emptyLabel->x(), emptyLabel->y() + height);
    notRecordingLabel->raise();
}

void JournalViewController::layoutBar()
{
    const int w = view()->width();
    dayLabel->setGeometry(0, 0, w, kBarHeight);
    previousButton->setGeometry(4, 0, 80, kBarHeight);
    nextButton->setGeometry(w - 84, 0, 80, kBarHeight);
    previousButton->raise();
    nextButton->raise();
    summaryLabel->setGeometry(12, kBarHeight, w - 80, kSummaryHeight);
    exportButton->setGeometry(w - 62, kBarHeight + 3, 52, kSummaryHeight - 6);
    const int top = kBarHeight + kSummaryHeight;
    tableView->setGeometry(0, top, w, qMax(0, view()->height() - top));
    emptyLabel->setGeometry(20, top + 40, w - 40, 60);
}

void JournalViewController::showDay(const QDate& shown)
{
    // Nothing can have been redeemed tomorrow.
    day = qMin(shown, QDate::currentDate());
    reload();
}

void JournalViewController::reload()
{
    if (!tableView)
        return;
    const RedemptionJournal& journal = RedemptionJournal::shared();
    // A journal that could not open gives an empty day, and emptyLabel below shows why.
    entries = journal.isOpen() ? journal.entriesOfDay(shopId(), day) : QList<JournalEntry>{};
    static const QStringList weekdays{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                      QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                      QStringLiteral("周日")};
    dayLabel->setText(
        QStringLiteral("%1 %2").arg(day.toString(QStringLiteral("yyyy-MM-dd")), weekdays.value(day.dayOfWeek() - 1)));
    nextButton->setEnabled(day < QDate::currentDate());

    int counts[5] = {};
    for (const JournalEntry& e : entries)
        ++counts[int(e.outcome)];
    using O = JournalEntry::Outcome;
    summaryLabel->setText(QStringLiteral("共 %1 笔  成功 %2 · 拒绝 %3 · 失败 %4 · 未知 %5")
                              .arg(entries.size())
                              .arg(counts[int(O::Success)])
                              .arg(counts[int(O::Refused)])
                              .arg(counts[int(O::Failed)])
                              .arg(counts[int(O::Unknown)] + counts[int(O::Pending)]));
    // Nothing to export on an empty day.
    exportButton->setEnabled(!entries.isEmpty());
    if (!journal.isOpen())
        emptyLabel->setText(QStringLiteral("核销记录不可用：%1").arg(journal.problem()));
    else
        emptyLabel->setText(QStringLiteral("当天没有核销记录"));
    emptyLabel->setVisible(entries.isEmpty());
    tableView->reloadData();
}

int JournalViewController::numberOfRowsInSection(uikit::TableView*, int)
{
    return int(entries.size());
}

qreal JournalViewController::heightForRowAtIndexPath(uikit::TableView*, const uikit::IndexPath&)
{
    return JournalTableViewCell::kRowHeight;
}

uikit::TableViewCell* JournalViewController::cellForRowAtIndexPath(uikit::TableView* table,
                                                                   const uikit::IndexPath& indexPath)
{
    auto* cell
        = qobject_cast<JournalTableViewCell*>(table->dequeueReusableCell(JournalTableViewCell::kReuseIdentifier));
    if (!cell)
        cell = new JournalTableViewCell;
    // value gives a default entry for a row out of range instead of failing.
    const JournalEntry entry = entries.value(indexPath.row);
    // The entry is captured by value, so the button checks the entry the cell showed even after
    // entries is reloaded.
    cell->setEntry(entry, [this, entry] { checkEntry(entry); });
    return cell;
}

void JournalViewController::didSelectRowAtIndexPath(uikit::TableView* table, const uikit::IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    const JournalEntry entry = entries.value(indexPath.row);
    // Selection (a click or Enter) only acts on unknown outcomes; the row's button handles other
    // checkable entries.
    if (entry.outcome == JournalEntry::Outcome::Unknown)
        checkEntry(entry);
}

void JournalViewController::checkEntry(const JournalEntry& entry)
{
    // Unknown entries with no order number get an explanation; any other uncheckable entry is left
    // silently.
    if (!entry.canCheckOrder()) {
        if (entry.outcome == JournalEntry::Outcome::Unknown)
            KVWAReminderClass::showAlertWithMessage(
                QStringLiteral("账户和平台服务的核销没有订单号可查，请在订单列表中核对这笔消费。"),
                {QStringLiteral("确定")}, 0, nullptr);
        return;
    }
    KVWAReminderClass::showHUD(QStringLiteral("正在核对"));
    const qint64 id = entry.id;
    // Copied out so the callback keeps working after the entry list or this screen is gone.
    const QString number = entry.number;
    QPointer<JournalViewController> self(this);
    Request request;
    request.post_httpGetUserCompletedOrderDetailWithOrderId(
        number, QString(),
        [id, number](QNetworkReply*, const QJsonValue& responseObject) {
            KVWAReminderClass::removeHUD(0);
            const QJsonObject reply = responseObject.toObject();
            if (!DictionaryHelper::isSuccess(reply)) {
                KVWAReminderClass::showAlertWithMessage(
                    QStringLiteral("无法核对订单 %1：%2")
                        .arg(number, DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc"))),
                    {QStringLiteral("确定")}, 0, nullptr);
                return;
            }
            const QString status = DictionaryHelper::stringForKey(reply, QStringLiteral("status"));
            // Any status other than 5, including an empty or non-numeric one, counts as not
            // consumed.
            const bool consumed = status.toInt() == kConsumedStatus;
            // Kept beside the original entry: what was sent and what was known then stay as they were.
            RedemptionJournal::shared().recordCheck(id, consumed, status);
            KVWAReminderClass::showAlertWithMessage(
                QStringLiteral("订单 %1 核对结果：%2").arg(number, JournalEntry::checkText(consumed)),
                {QStringLiteral("确定")}, 0, nullptr);
        },
        [](QNetworkReply*, const RequestError&) { KVWAReminderClass::removeHUD(0); });
}

bool JournalViewController::exportTo(const QString& path)
{
    QString error;
    // Writes the entries currently shown, which belong to day.
    if (!JournalCsv::write(entries, path, &error)) {
        KVWAReminderClass::showAlertWithMessage(QStringLiteral("导出失败：%1").arg(error), {QStringLiteral("确定")}, 0,
                                                nullptr);
        return false;
    }
    KVWAReminderClass::showAlertWithMessage(
        QStringLiteral("已导出 %1 笔到 %2").arg(entries.size()).arg(QDir::toNativeSeparators(path)),
        {QStringLiteral("确定")}, 0, nullptr);
    return true;
}

void JournalViewController::exportShownDay()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when there is no usable documents folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString suggested
        = folder + QStringLiteral("/核销记录-%1.csv").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
    const QString path
        = uikit::getSaveFileName(view(), QStringLiteral("导出核销记录"), suggested, QStringLiteral("CSV (*.csv)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        exportTo(path);
}
