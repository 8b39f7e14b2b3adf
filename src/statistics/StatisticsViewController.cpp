/*
 * Runs the settlement query screen. Four tappable rows show the conditions in Lab_1 to Lab_4, and
 * a 查询 button sits below them. Every row, the query button and the date chooser's done button
 * route through BtnAction by tag. The date rows open one date chooser, whose done button writes
 * the chosen day into the row named by datePickerID. The activity and status rows open a
 * PickOptionsView, whose answer returns through PickOptionsViewSelectRow and sets Code or
 * setStatus along with the label. viewDidLoad builds the controls, asks for the activity list and
 * fills today's defaults; query() turns the labels and codes into request fields and pushes the
 * details screen with the records.
 */
#include "StatisticsViewController.h"

#include "Button.h"
#include "DataModel.h"
#include "DatePicker.h"
#include "DictionaryHelper.h"
#include "KVWAReminderClass.h"
#include "NavigationController.h"
#include "OrderStatisticsDetailsViewController.h"
#include "PickerOverlay.h"
#include "Request.h"
#include "tooles.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLabel>

namespace {
// The text for no filter: shown in Lab_3 and Lab_4, and used as the name of the first activity
// entry.
const QString kAll = QStringLiteral("全部");

// Pixels: rows are 50 high with a 1-pixel gap, so four rows make a card 4*51+1 = 205 high, 15 from
// the top.
constexpr int kSide = 15;
constexpr int kCardTop = 15;
constexpr int kRowHeight = 50;
constexpr int kCaptionWidth = 80;
constexpr int kChevronWidth = 22;
constexpr int kQueryGap = 30;
constexpr int kQueryHeight = 44;
// The records of a reply's `list` when the platform said "SUCCESS"; else its message is shown and
// nothing comes back. Only objects are records: anything else has nothing to show or send.
std::optional<QList<QJsonObject>> recordsOf(const QJsonValue& responseObject)
{
    const QJsonObject reply = responseObject.toObject();
    if (!DictionaryHelper::isSuccess(reply)) {
        tooles::MsgBox(DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")));
        return std::nullopt;
    }
    QList<QJsonObject> records;
    // Non-object entries are dropped, so [obj, 3, obj] gives two records and indexes count only
    // what is kept.
    for (const QJsonValue& record : reply.value(QStringLiteral("list")).toArray())
        if (record.isObject())
            records.append(record.toObject());
    return records;
}
}   // namespace

// Row i of the status picker is entry i here: the picker shows text and PickOptionsViewSelectRow
// stores setStatus of the same index; 全部 stores an empty status.
const QList<StatisticsViewController::StatusChoice>& StatisticsViewController::statusChoices()
{
    static const QList<StatusChoice> choices{
        {QStringLiteral("全部"), QString()},
        {QStringLiteral("已结算"), QStringLiteral("1")},
        {QStringLiteral("未结算"), QStringLiteral("0")},
    };
    return choices;
}

StatisticsViewController::StatisticsViewController(QObject* parent)
    : BasicViewController(parent)
{
}

QString StatisticsViewController::dateText(const QDateTime& instant, const QTimeZone& zone)
{
    // Converted into the zone before formatting, so 16:30 UTC on 1 December shows as 2 December in
    // a UTC+8 zone.
    return instant.toTimeZone(zone).toString(QStringLiteral("yyyy年MM月dd日"));
}

QString StatisticsViewController::queryDate(const QString& labelText)
{
    // Only the three characters go, so 2026年12月01日 becomes 20261201; any other text passes through
    // unchanged.
    QString digits = labelText;
    digits.remove(QStringLiteral("年")).remove(QStringLiteral("月")).remove(QStringLiteral("日"));
    return digits;
}

std::pair<QString, QString> StatisticsViewController::typeAndCode(const QString& code)
{
    // split keeps empty pieces, so the default "|" gives two empty strings and "a|b|c" gives type
    // a and code c; split never returns an empty list, so first() and last() always exist.
    const QStringList pieces = code.split(QLatin1Char('|'));
    return {pieces.first(), pieces.last()};
}

QString StatisticsViewController::activityTitle(const QJsonObject& record)
{
    // A nameless activity keeps its row (rows are indexes into ActivityList) and needs a text,
    // or Lab_3 would be empty and every query refused for a missing condition.
    const QString name = DictionaryHelper::stringForKey(record, QStringLiteral("name"));
    return name.isEmpty() ? QStringLiteral("未命名活动") : name;
}

void StatisticsViewController::setClock(std::function<QDateTime()> now, const QTimeZone& zone, const QLocale& locale)
{
    m_now = std::move(now);
    m_zone = zone;
    m_locale = locale;
}

QDateTime StatisticsViewController::now() const
{
    // With no clock set, now is the current UTC instant; dateText then places it in m_zone.
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void StatisticsViewController::viewDidLoad()
{
    // The controls must exist before initData writes into Lab_1 to Lab_4; the activity reply only
    // touches ActivityList, not the labels.
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("订单统计"));
    buildControls();
    httpGetActivityList();
    initData();
}

void StatisticsViewController::initData()
{
    const QString today = dateText(now(), m_zone);
    Lab_1->setText(today);
    Lab_2->setText(today);
    Lab_3->setText(kAll);
    Lab_4->setText(kAll);
    // The empty status and the code "|" match the 全部 shown in both labels, so the query sends
    // empty status, type and code.
    setStatus = QString();
    Code = QStringLiteral("|");
}

// ---- controls ------------------------------------------------------------------------------------

uikit::Button* StatisticsViewController::makeRow(const QString& caption, int tag, QLabel** value)
{
    auto* row = new uikit::Button(m_card);
    row->setTag(tag);
    row->setFlat(true);
    // Enter presses the row that has the focus, as a desktop user expects of a button.
    row->setAutoDefault(true);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: white; }"
                                      "QPushButton:focus { background: rgb(236,244,251); }"
                                      "QPushButton:pressed { background: rgb(228,228,232); }"));
    auto* captionLabel = new QLabel(caption, row);
    captionLabel->setObjectName(QStringLiteral("caption"));
    // Transparent to the mouse, so a click anywhere on the row reaches the button.
    captionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    captionLabel->setStyleSheet(QStringLiteral("color: rgb(51,51,51); font-size: 15px; background: transparent;"));
    auto* valueLabel = new QLabel(row);
    // Tags 10, 11 and 12 name Lab_1, Lab_2 and Lab_3; any other tag gives Lab_4.
    valueLabel->setObjectName(QStringLiteral("Lab_%1").arg(tag == 10 ? 1 : tag == 11 ? 2 : tag == 12 ? 3 : 4));
    // Plain text, so activity names from the platform are never read as rich text.
    valueLabel->setTextFormat(Qt::PlainText);
    valueLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueLabel->setStyleSheet(QStringLiteral("color: rgb(102,102,102); font-size: 15px; background: transparent;"));
    auto* chevron = new QLabel(QStringLiteral("›"), row);
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->setAlignment(Qt::AlignCenter);
    chevron->setStyleSheet(QStringLiteral("color: rgb(199,199,204); font-size: 24px; background: transparent;"));
    connect(row, &QPushButton::clicked, this, [this, row] { BtnAction(row); });
    *value = valueLabel;
    // m_rows keeps creation order, and viewDidLayoutSubviews stacks the rows in that order.
    m_rows.append(row);
    return row;
}

void StatisticsViewController::buildControls()
{
    QWidget* v = view();
    m_card = new QWidget(v);
    m_card->setObjectName(QStringLiteral("conditions"));
    m_card->setAutoFillBackground(true);
    QPalette line = m_card->palette();
    line.setColor(QPalette::Window, QColor(224, 224, 228));   // shows through as the hairlines
    m_card->setPalette(line);

    makeRow(QStringLiteral("开始日期"), StartDateTag, &Lab_1);
    makeRow(QStringLiteral("结束日期"), EndDateTag, &Lab_2);
    makeRow(QStringLiteral("活动名称"), ActivityTag, &Lab_3);
    makeRow(QStringLiteral("结算状态"), StatusTag, &Lab_4);

    m_queryButton = new uikit::Button(QStringLiteral("查询"), v);
    m_queryButton->setTag(QueryTag);
    m_queryButton->setAutoDefault(true);
    m_queryButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 5px; background: rgb(56,144,209); color: white; font-size: 18px; }"
        "QPushButton:focus { background: rgb(40,120,184); }"
        "QPushButton:pressed { background: rgb(34,104,160); }"));
    connect(m_queryButton, &QPushButton::clicked, this, [this] { BtnAction(m_queryButton); });
    viewDidLayoutSubviews();
}

void StatisticsViewController::viewDidLayoutSubviews()
{
    // Layout may be asked for before buildControls runs; the query button is the last control
    // made, so its presence means all exist.
    if (!m_queryButton)
        return;
    const int w = view()->width();
    // One pixel of the card's grey shows above, between and below the white rows.
    m_card->setGeometry(0, kCardTop, w, int(m_rows.size()) * (kRowHeight + 1) + 1);
    int y = 1;
    for (uikit::Button* row : m_rows) {
        row->setGeometry(0, y, w, kRowHeight);
        const QList<QLabel*> labels = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        for (QLabel* label : labels) {
            if (label->objectName() == QLatin1String("caption"))
                label->setGeometry(kSide, 0, kCaptionWidth, kRowHeight);
            else if (label->objectName() == QLatin1String("chevron"))
                label->setGeometry(w - kSide - kChevronWidth + 6, 0, kChevronWidth, kRowHeight - 2);
            else
                label->setGeometry(kSide + kCaptionWidth, 0, qMax(0, w - 2 * kSide - kCaptionWidth - kChevronWidth),
                                   kRowHeight);
        }
        y += kRowHeight + 1;
    }
    // bottom() is top+height-1, so the +1 gives the card's lower edge; with the 205-high card at
    // 15, the button lands at y = 220+30 = 250.
    m_queryButton->setGeometry(kSide, m_card->geometry().bottom() + 1 + kQueryGap, w - 2 * kSide, kQueryHeight);
}

// ---- actions -------------------------------------------------------------------------------------

void StatisticsViewController::BtnAction(QObject* sender)
{
    // Each button passes itself, and its tag picks the action; DoneTag arrives from the date
    // chooser's done button.
    switch (uikit::Button::tagOf(sender)) {
    case StartDateTag:
    case EndDateTag:
        datePickerID = uikit::Button::tagOf(sender);
        showDataPick();
        break;
    case DoneTag: {
        // The overlay or chooser may already be gone or closing; a press after dismiss writes
        // nothing.
        if (!myView || !datePicker || myView->isDismissed())
            break;
        const QString text = dateText(datePicker->date(), m_zone);
        // datePickerID records which row opened the chooser, so only that label changes.
        if (datePickerID == StartDateTag)
            Lab_1->setText(text);
        else if (datePickerID == EndDateTag)
            Lab_2->setText(text);
        myView->dismiss();
        break;
    }
    case ActivityTag: {
        if (!ActivityList)
            break;   // the list never came: the query runs for every activity
        QStringList names;
        for (const QJsonObject& record : *ActivityList)
            names << activityTitle(record);
        showOptions(names, ActivityTag);
        break;
    }
    case StatusTag:
        // Rebuilt from statusChoices on every open, so its rows match statusChoices index by index
        // when the answer returns.
        DataSource.clear();
        for (const StatusChoice& choice : statusChoices())
            DataSource << choice.text;
        showOptions(DataSource, StatusTag);
        break;
    case QueryTag:
        query();
        break;
    default:
        break;
    }
}

void StatisticsViewController::showDataPick()
{
    if (myView && !myView->isDismissed())
        return;   // one chooser at a time
    // The wheels show the days of the zone the labels are written in, so the day chosen is the
    // day written; no day after today there.
    const QDateTime current = now();
    auto* chooser = new uikit::DatePicker;
    chooser->setObjectName(QStringLiteral("datePicker"));
    chooser->setLocale(m_locale);
    chooser->setTimeZone(m_zone);
    chooser->setMaximumDate(current);
    chooser->setDate(current);
    auto* overlay = new uikit::PickerOverlay(chooser);
    overlay->setObjectName(QStringLiteral("myView"));
    uikit::Button* done = overlay->doneButton();
    connect(done, &QPushButton::clicked, this, [this, done] { BtnAction(done); });
    // Held in QPointer members so DoneTag can read the date and dismiss this overlay, and a
    // deleted overlay reads as null.
    datePicker = chooser;
    toolBar = overlay->toolBar();
    myView = overlay;
    overlay->showInView(nullptr);
}

void StatisticsViewController::showOptions(const QStringList& rows, qint64 number)
{
    // A new picker each time; Number carries the row's tag so PickOptionsViewSelectRow knows which
    // row asked.
    auto* picker = new PickOptionsView(rows);
    picker->Number = number;
    picker->delegate = this;
    picker->show();
}

void StatisticsViewController::PickOptionsViewSelectRow(qint64 row, qint64 number)
{
    // The row is checked against both lists, so an out-of-range answer changes nothing.
    if (number == StatusTag) {
        if (row < 0 || row >= DataSource.size() || row >= statusChoices().size())
            return;
        Lab_4->setText(DataSource.at(row));
        setStatus = statusChoices().at(row).setStatus;
    } else if (number == ActivityTag) {
        // Row 0 is the 全部 entry added in httpGetActivityList with code "|"; row n>0 is the
        // platform's record n-1.
        if (!ActivityList || row < 0 || row >= ActivityList->size())
            return;
        const QJsonObject& record = ActivityList->at(row);
        Code = DictionaryHelper::stringForKey(record, QStringLiteral("code"));
        Lab_3->setText(activityTitle(record));
    }
}

// ---- requests ------------------------------------------------------------------------------------

void StatisticsViewController::httpGetActivityList()
{
    // self turns null if the screen is destroyed before the reply, and the callback then does
    // nothing; on failure ActivityList stays unset and the activity row does nothing.
    QPointer<StatisticsViewController> self(this);
    Request request;
    request.post_httpQueryActivityListAndSuccess(
        [self](QNetworkReply*, const QJsonValue& responseObject) {
            if (!self)
                return;
            const std::optional<QList<QJsonObject>> records = recordsOf(responseObject);
            if (!records)
                return;
            // The 全部 entry goes first with the code initData sets, so choosing it restores the
            // unfiltered query.
            const QJsonObject all{{QStringLiteral("name"), kAll}, {QStringLiteral("code"), QStringLiteral("|")}};
            self->ActivityList = QList<QJsonObject>{all} + *records;
        },
        [](QNetworkReply*, const RequestError&) {});
}

void StatisticsViewController::query()
{
    // A query needs all four conditions shown; an empty label stops it before any request.
    if (Lab_1->text().isEmpty() || Lab_2->text().isEmpty() || Lab_3->text().isEmpty() || Lab_4->text().isEmpty()) {
        tooles::MsgBox(QStringLiteral("缺少查询条件"));
        return;
    }
    const QString startTime = queryDate(Lab_1->text());
    const QString endTime = queryDate(Lab_2->text());
    // With the default Code "|", both type and code are empty.
    const auto [type, code] = typeAndCode(Code);

    // What was asked, for the details' heading, as it stood when the query went out.
    const QString period = QStringLiteral("%1 至 %2").arg(Lab_1->text(), Lab_2->text());
    const QString activity = Lab_3->text();
    const QString status = Lab_4->text();
    // Both reply callbacks remove the HUD.
    KVWAReminderClass::showHUD(QStringLiteral("正在查询"));
    QPointer<StatisticsViewController> self(this);
    Request request;
    request.post_httpQueryShopSettlementWithshopId(
        DataModel::shareDataSource()->userId(), setStatus, type, code, startTime, endTime,
        [self, period, activity, status](QNetworkReply*, const QJsonValue& responseObject) {
            // Removed before the self check, so a reply after the screen closes still clears it.
            KVWAReminderClass::removeHUD(0);
            if (!self)
                return;
            const std::optional<QList<QJsonObject>> records = recordsOf(responseObject);
            if (!records)
                return;
            // A success with no records gives a message instead of an empty details screen.
            if (records->isEmpty()) {
                tooles::MsgBox(QStringLiteral("未查询到订单"));
                return;
            }
            // Without a navigation controller, the records are dropped.
            uikit::NavigationController* nav = self->navigationController();
            if (!nav)
                return;
            // The heading texts are the values captured when the query went out, so later label
            // changes do not alter them.
            auto* details = new OrderStatisticsDetailsViewController;
            details->NavBackBtn_is_show = true;
            details->DataSource = *records;
            details->periodText = period;
            details->activityText = activity;
            details->statusText = status;
            nav->pushViewController(details, true);
        },
        [](QNetworkReply*, const RequestError&) { KVWAReminderClass::removeHUD(0); });
}
