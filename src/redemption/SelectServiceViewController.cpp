/*
 * Redeems a points account. On load the screen builds a balance header and two cards of four
 * service rows, then fills the titles and prices for the account's series from kServices. Each
 * appearance queries the balance again. A row tap turns the button tag into a table index, picks
 * the service code and price for the series, and runs ConsumeFlow with a catalogue send that posts
 * the account and code. The answer stores the returned record id and order number, which the
 * consumed alert can open. The other alert answers return to the opener after half a second.
 */
#include "SelectServiceViewController.h"

#include "Button.h"
#include "ConsumeFlow.h"
#include "DictionaryHelper.h"
#include "Dispatch.h"
#include "KVWAAlertView.h"
#include "KVWAReminderClass.h"
#include "LabelText.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "Request.h"
#include "Resources.h"
#include "ScrollView.h"
#include "ServerConfig.h"
#include "tooles.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>

namespace {

// The eight services, in button order (tag − 101): small car first, then big car.
struct Service {
    // The name, code and price for series 1011 and 1012 sit side by side in each row, and column
    // reads one of these fields for all eight rows.
    const char* name1011;
    const char* name1012;
    const char* code1011;
    const char* code1012;
    const char* price1011;
    const char* price1012;
};
// Index i here matches the button tagged FirstServiceTag + i and the entry m_rows[i].
const Service kServices[8] = {
    {"洗车(小车)", "洗车(小车)", "81", "81", "30.5", "33"},
    {"汽车桑拿(小车)", "臭氧杀菌(小车)", "3021", "4102", "118", "118"},
    {"普通打蜡(小车)", "普通打蜡(小车)", "82", "82", "95", "125"},
    {"机器抛光(小车)", "机器抛光(小车)", "3023", "3023", "338", "338"},
    {"洗车(大车)", "洗车(大车)", "3000", "3000", "38", "40"},
    {"汽车桑拿(大车)", "臭氧杀菌(大车)", "3021", "4102", "118", "118"},
    {"普通打蜡(大车)", "普通打蜡(大车)", "3020", "3020", "115", "145"},
    {"机器抛光(大车)", "机器抛光(大车)", "3024", "3024", "428", "428"},
};

constexpr int kSide = 10;
constexpr int kRowHeight = 52;
constexpr int kCaptionHeight = 34;
const QColor kPriceColour(240, 100, 40);
const QColor kUnitColour(170, 170, 175);
const QColor kBalanceColour(76, 148, 245);

// Takes a pointer to one Service field and reads it from every row in table order, so the list
// always has eight entries. For example, column(&Service::code1012) has "4102" at index 1.
QStringList column(const char* Service::*field)
{
    QStringList list;
    for (const Service& s : kServices)
        list << QString::fromUtf8(s.*field);
    return list;
}

}   // namespace

SelectServiceViewController::SelectServiceViewController(QObject* parent)
    : BasicViewController(parent)
{
}

void SelectServiceViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("选择服务"));

    // The header label is firstLabel's parent, so the balance text is drawn over the background
    // picture.
    m_header = new QLabel(view());
    m_header->setPixmap(uikit::imageNamed(QStringLiteral("accountBG")));
    m_header->setScaledContents(true);
    firstLabel = new QLabel(QStringLiteral("您的账户余额为:"), m_header);
    firstLabel->setStyleSheet(QStringLiteral("color: rgb(120,120,125); font-size: 15px; background: transparent;"));

    scrollView = new uikit::ScrollView(view());
    scrollView->setObjectName(QStringLiteral("services"));
    // The rows must exist before layout and before initPriceOfService, which writes into the
    // labels that buildRows records.
    buildRows();
    viewDidLayoutSubviews();
    // The prices depend on Source, so the opener must set it before the view loads. For any other
    // series the prices stay empty, and so do the titles of rows 1 and 5.
    initPriceOfService();
}

void SelectServiceViewController::buildRows()
{
    // The second title is left empty because initPriceOfService sets it for each series.
    const QString titles[4]
        = {QStringLiteral("洗车"), QString(), QStringLiteral("普通打蜡"), QStringLiteral("机器抛光")};
    for (int group = 0; group < 2; ++group) {
        // Captions and cards are made without a parent and handed to the scroll view with an empty
        // frame, which layoutRows replaces.
        auto* caption = new QLabel(group == 0 ? QStringLiteral("小型车") : QStringLiteral("大型车"));
        caption->setStyleSheet(QStringLiteral("color: rgb(120,120,125); font-size: 14px; background: transparent;"));
        scrollView->addSubview(caption, QRectF());
        m_groupCaptions << caption;
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("serviceCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#serviceCard { background: white; border-radius: 6px; }"));
        scrollView->addSubview(card, QRectF());
        m_groupCards << card;
        for (int i = 0; i < 4; ++i) {
            Row row;
            row.button = new uikit::Button(card);
            // Tags run from 101 to 104 on the small-car card and from 105 to 108 on the big-car
            // card. clickButton subtracts FirstServiceTag to get back the table index.
            row.button->setTag(FirstServiceTag + group * 4 + i);
            // Reachable from the keyboard at the counter: Tab to a service, Enter or Space.
            row.button->setFocusPolicy(Qt::TabFocus);
            row.button->setAutoDefault(true);
            row.button->setStyleSheet(
                QStringLiteral("QPushButton { background: transparent; border: none; border-top: %1; }"
                               "QPushButton:pressed { background: rgb(236,236,240); }"
                               "QPushButton:focus { background: rgb(230,240,250); }")
                    .arg(i == 0 ? QStringLiteral("none") : QStringLiteral("1px solid rgb(236,236,240)")));
            // The button pointer is copied into the lambda because row is a local copy that ends
            // with this iteration.
            connect(row.button, &QPushButton::clicked, this, [this, b = row.button] { clickButton(b); });
            row.title = new QLabel(titles[i], row.button);
            row.title->setStyleSheet(QStringLiteral("color: rgb(51,51,51); font-size: 16px; background: transparent;"));
            row.title->setAttribute(Qt::WA_TransparentForMouseEvents);
            row.price = new QLabel(row.button);
            row.price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row.price->setStyleSheet(
                QStringLiteral("color: %1; font-size: 17px; background: transparent;").arg(kPriceColour.name()));
            row.price->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* arrow = new QLabel(QStringLiteral("›"), row.button);
            arrow->setObjectName(QStringLiteral("arrow"));
            arrow->setStyleSheet(QStringLiteral("color: rgb(199,199,204); font-size: 22px; background: transparent;"));
            arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_rows << row;
        }
    }
    // These named pointers alias the rows just built. Indices 1 and 5 are the rows whose title
    // changes with the series.
    sangNaOrShaJun = m_rows[1].title;
    sangNaOrShajun_big = m_rows[5].title;
    xiche_samll = m_rows[0].price;
    sangna_small = m_rows[1].price;
    dala_small = m_rows[2].price;
    paoguang_small = m_rows[3].price;
    xiche_big = m_rows[4].price;
    sangna_big = m_rows[5].price;
    dala_big = m_rows[6].price;
    paoguang_big = m_rows[7].price;
}

void SelectServiceViewController::viewDidLayoutSubviews()
{
    if (!scrollView)
        return;
    // The header is a fixed 40 high, and the scroll view takes the rest of the height, never less
    // than zero.
    const int w = view()->width();
    m_header->setGeometry(0, 0, w, kHeaderHeight);
    firstLabel->setGeometry(34, 0, qMax(0, w - 44), kHeaderHeight);
    scrollView->setGeometry(0, kHeaderHeight, w, qMax(0, view()->height() - kHeaderHeight));
    layoutRows();
}

void SelectServiceViewController::layoutRows()
{
    const int w = view()->width();
    const int cardWidth = qMax(0, w - 2 * kSide);
    qreal y = 0;
    for (int group = 0; group < m_groupCards.size(); ++group) {
        // Each group stacks a 34-high caption over a card of four 52-high rows (208). The first
        // caption is at y 0 and the first card at 34; the second caption is at 242 and the second
        // card at 276. The content ends at 484, plus the 10 margin.
        scrollView->setSubviewFrame(m_groupCaptions[group], QRectF(kSide + 5, y, cardWidth, kCaptionHeight));
        y += kCaptionHeight;
        scrollView->setSubviewFrame(m_groupCards[group], QRectF(kSide, y, cardWidth, 4 * kRowHeight));
        for (int i = 0; i < 4; ++i) {
            const Row& row = m_rows[group * 4 + i];
            row.button->setGeometry(0, i * kRowHeight, cardWidth, kRowHeight);
            row.title->setGeometry(15, 0, cardWidth / 2, kRowHeight);
            // The price fills the right half minus 34 pixels, so it ends before the arrow at
            // cardWidth - 26.
            row.price->setGeometry(cardWidth / 2, 0, cardWidth / 2 - 34, kRowHeight);
            if (auto* arrow = row.button->findChild<QLabel*>(QStringLiteral("arrow")))
                arrow->setGeometry(cardWidth - 26, 0, 16, kRowHeight - 3);
        }
        y += 4 * kRowHeight;
    }
    scrollView->setContentSize(QSizeF(w, y + kSide));
}

void SelectServiceViewController::initPriceOfService()
{
    QStringList prices;
    QString rowTitle;
    // Only the known series fills its lists, and the other series' lists stay empty. clickButton
    // relies on this when it picks the code and price.
    if (Source == QLatin1String("1011")) {
        services = column(&Service::name1011);
        gjPrice = column(&Service::price1011);
        giFlag = column(&Service::code1011);
        prices = gjPrice;
        rowTitle = QStringLiteral("汽车桑拿");
    } else if (Source == QLatin1String("1012")) {
        services = column(&Service::name1012);
        SZPrice = column(&Service::price1012);
        SZFlag = column(&Service::code1012);
        prices = SZPrice;
        rowTitle = QStringLiteral("臭氧杀菌");
    } else {
        return;
    }
    sangNaOrShaJun->setText(rowTitle);
    sangNaOrShajun_big->setText(rowTitle);
    for (int i = 0; i < m_rows.size(); ++i) {
        QLabel* label = m_rows[i].price;
        // Each price gets two decimals followed by a space and a one-character unit, so "30.5"
        // becomes 30.50 and the unit. A missing entry reads as an empty string and shows 0.00.
        const QString text = QString::asprintf("%.2f 点", prices.value(i).toDouble());
        label->setText(text);
        // The unit in light grey; the figure keeps the label's style.
        uikit::styleLabelRange(label, int(text.size()) - 1, 1, uikit::fontOfSize(15), kUnitColour);
    }
}

void SelectServiceViewController::viewWillAppear(bool animated)
{
    BasicViewController::viewWillAppear(animated);
    // The balance is fetched each time the screen comes into view, not only when it loads.
    getAccountMoney();
}

void SelectServiceViewController::getAccountMoney()
{
    // Both callbacks remove the progress notice before the liveness check, so the notice never
    // outlives the request.
    tooles::showHUD(QStringLiteral("正在获取账户余额..."));
    QPointer<SelectServiceViewController> self(this);
    Request request;
    request.post_httpUserAccountQueryWithOrderId(
        accountID, ServerConfig::gjBase(), QStringLiteral("accountQuery"),
        [self](QNetworkReply*, const QJsonValue& responseObject) {
            tooles::removeHUD(0);
            if (!self)
                return;
            const QJsonObject reply = responseObject.toObject();
            if (!DictionaryHelper::isSuccess(reply)) {
                // A refused query leaves the header on its first text and shows the description
                // under BalanceRefusedAlertTag, which alertViewClickedButtonAtIndex leaves without
                // action.
                KVWAReminderClass::showAlertWithMessage(
                    DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")), {QStringLiteral("确认")},
                    BalanceRefusedAlertTag, self);
                return;
            }
            self->account = DictionaryHelper::stringForKey(reply, QStringLiteral("balance"));
            const QString lead = QStringLiteral("您的账户目前余额为:");
            self->firstLabel->setText(lead + self->account + QStringLiteral("点"));
            // The figure and its unit stand out after the ten-character lead.
            uikit::styleLabelRange(self->firstLabel, int(lead.size()), int(self->account.size()) + 1,
                                   uikit::fontOfSize(16), kBalanceColour);
        },
        [](QNetworkReply*, const RequestError&) { tooles::removeHUD(0); });
}

void SelectServiceViewController::clickButton(QObject* sender)
{
    // A service button gives a tag from 101 to 108. Any other tag falls outside 0 to 7 and is
    // ignored, as is any tap while a redemption is under way.
    const int index = uikit::Button::tagOf(sender) - FirstServiceTag;
    if (index < 0 || index >= 8 || RedemptionGate::isBusy())
        return;
    // For any other series flag keeps its last value, and gjPrice is empty, so the price shown in
    // the confirmation stays empty.
    const int series = Source.toInt();
    if (series == 1012)
        flag = SZFlag.value(index);
    else if (series == 1011)
        flag = giFlag.value(index);
    const QStringList& prices = series == 1012 ? SZPrice : gjPrice;

    ConsumeFlow::Consume consume;
    consume.number = accountID;
    consume.numberLabel = QStringLiteral("卡号");
    consume.serviceName = services.value(index);
    // An empty list gives no price rather than 0.00. A present value is formatted like the row, so
    // "118" gives 118.00.
    consume.price = prices.isEmpty() ? QString() : QString::asprintf("%.2f", prices.value(index).toDouble());
    consume.send = ConsumeFlow::catalogueSend(
        origin, [account = accountID, serviceCode = flag](Request& request, auto answered, auto failed) {
            request.post_httpUserChooseSeriveTypeWithOrderId(account, serviceCode, answered, failed);
        });

    ConsumeFlow::Texts texts;
    texts.boxService = consume.serviceName;
    texts.consumedMessage = QStringLiteral("订单消费成功，是否查看订单？");
    texts.consumedButtons = {QStringLiteral("否"), QStringLiteral("是")};
    texts.consumedTag = ConsumedAlertTag;
    texts.consumedElsewhere = QStringLiteral("订单消费成功");
    texts.refusedButtons = {QStringLiteral("确认")};
    texts.refusedTag = ConsumeRefusedAlertTag;
    texts.failedTag = ConsumeFailedAlertTag;
    texts.unknownTag = UnknownOutcomeAlertTag;

    ConsumeFlow::Outcomes outcomes;
    QPointer<SelectServiceViewController> self(this);
    // The returned orderId replaces the one the opener set, so the details button of the consumed
    // alert opens the order just made.
    outcomes.answered = [self](const QJsonObject& reply) {
        self->id_ = DictionaryHelper::stringForKey(reply, QStringLiteral("id"));
        self->orderId = DictionaryHelper::stringForKey(reply, QStringLiteral("orderId"));
    };
    ConsumeFlow::run(nullptr, this, consume, texts, outcomes);
}

void SelectServiceViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex)
{
    // Button 0 of the consumed alert, a refusal and an unknown outcome all leave the screen half a
    // second later. ConsumeFailedAlertTag and BalanceRefusedAlertTag keep the screen open.
    switch (alertView->tag()) {
    case ConsumedAlertTag:
        if (buttonIndex == 0) {
            uikit::afterDelay(this, 0.5, [this] { zBarReaderViewstart(); });
        } else if (buttonIndex == 1) {
            pushScreen(OrderDetailsViewController::forOrder(orderId, id_));
        }
        break;
    case ConsumeRefusedAlertTag:
    case UnknownOutcomeAlertTag:
        uikit::afterDelay(this, 0.5, [this] { zBarReaderViewstart(); });
        break;
    default:
        break;
    }
}

void SelectServiceViewController::zBarReaderViewstart()
{
    uikit::NavigationController* nav = navigationController();
    // Popping only when this screen is on top stops a delayed call from removing a screen pushed
    // in the meantime.
    if (nav && nav->topViewController() == this)
        nav->popViewController(true);
}
