/*
 * Shows one order's details as three white cards of caption and value rows inside a scroll view,
 * fills them from a network request and, for an order awaiting confirmation, offers buttons to
 * confirm or refuse it. viewDidLoad builds the labels in layOUtSubViews, adds the buttons, places
 * everything with placeCards and starts httpForOrderDetail; viewDidLayoutSubviews places it all
 * again on each resize. A button opens an alert, the alert's answer goes out through sendDecision,
 * and the alert shown after a successful decision goes back to the previous screen. Network
 * callbacks hold the controller through a QPointer, so a reply that comes after the screen is gone
 * touches none of its labels.
 */
#include "OrderDetailsViewController.h"

#include "Button.h"
#include "DictionaryHelper.h"
#include "KVWAReminderClass.h"
#include "LabelText.h"
#include "NavigationController.h"
#include "OrderChanges.h"
#include "OrderStatus.h"
#include "PendingAppointmentWatcher.h"
#include "Request.h"
#include "ScrollView.h"
#include "tooles.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace {

// kSide is the left and right margin of the cards and buttons; kGap is the space above, between
// and below them.
constexpr int kSide = 10;
constexpr int kGap = 10;
constexpr int kRowHeight = 36;
constexpr int kCaptionWidth = 82;
constexpr int kRemarksHeight = 50;   // about three lines; what does not fit is not shown
constexpr int kButtonHeight = 44;

// A white card with rounded corners behind a group of rows.
class CardView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints the card, then a separator line above every caption found except the first, so the
    // one-row remarks card gets none.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(rect(), 5, 5);
        p.setPen(QColor(236, 236, 240));
        // Only captions carry this object name (set in makeCard), and only direct children are
        // searched, so value labels never add lines.
        const auto rows = findChildren<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly);
        for (int i = 1; i < rows.size(); ++i) {
            const int y = rows.at(i)->y();
            p.drawLine(12, y, width() - 12, y);
        }
    }
};

// Only "1" reads as confirmed; any other op text reads as refused. sendDecision is given only "1"
// or "2".
QString describeDecision(const QString& op)
{
    return op == QLatin1String("1") ? QStringLiteral("预约已确认") : QStringLiteral("预约已拒绝");
}

}   // namespace

OrderDetailsViewController::OrderDetailsViewController(QObject* parent)
    : BasicViewController(parent)
{
}

// Returns a controller with no parent, owned by the caller. OrderStatusStr is not set here, and
// viewDidLoad compares it to decide whether to add the buttons.
OrderDetailsViewController* OrderDetailsViewController::forOrder(const QString& orderID, const QString& id_)
{
    auto* details = new OrderDetailsViewController;
    details->orderID = orderID;
    details->id_ = id_;
    return details;
}

// layOUtSubViews must come first, since it creates scrollView and the cards; the buttons are made
// before placeCards so the first placement frames them too.
void OrderDetailsViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("订单详情"));
    layOUtSubViews();
    // Decided once, from what the opener knew: the reply's status does not add or remove them.
    if (OrderStatusStr == ::OrderStatus::textForCode(::OrderStatus::kAwaitingConfirmation)) {
        // Each button starts with an empty frame that placeCards sets; its pressed colour is the
        // same colour made darker by darker(120).
        const auto makeButton = [this](const QString& title, int tag, const QString& colour) {
            auto* button = new uikit::Button(title);
            button->setTag(tag);
            button->setStyleSheet(
                QStringLiteral(
                    "QPushButton { border: none; border-radius: 5px; color: white; font-size: 16px; background: %1; }"
                    "QPushButton:pressed { background: %2; }")
                    .arg(colour, QColor(colour).darker(120).name()));
            // The button is captured so BtnAction receives it as the sender and can read its tag.
            connect(button, &QPushButton::clicked, this, [this, button] { BtnAction(button); });
            scrollView->addSubview(button, QRectF());
            return button;
        };
        leftBtn = makeButton(QStringLiteral("确认预约"), ConfirmBtnTag, QStringLiteral("#3890d1"));
        rightBtn = makeButton(QStringLiteral("拒绝订单"), RefuseBtnTag, QStringLiteral("#dc4437"));
    }
    placeCards();
    httpForOrderDetail();
}

// Makes one caption and one value label per text, in the same order, so captions[r] and values[r]
// form row r of the card.
OrderDetailsViewController::Card OrderDetailsViewController::makeCard(const QStringList& captions)
{
    Card card;
    card.view = new CardView;
    for (const QString& text : captions) {
        auto* caption = new QLabel(text, card.view);
        caption->setObjectName(QStringLiteral("caption"));
        caption->setStyleSheet(QStringLiteral("color: rgb(142,142,147); font-size: 14px; background: transparent;"));
        auto* value = new QLabel(card.view);
        value->setTextFormat(Qt::PlainText);
        value->setStyleSheet(QStringLiteral("color: rgb(51,51,51); font-size: 14px; background: transparent;"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        card.captions << caption;
        card.values << value;
    }
    // Added with an empty frame; placeCards gives the card its place and height.
    scrollView->addSubview(card.view, QRectF());
    return card;
}

void OrderDetailsViewController::layOUtSubViews()
{
    scrollView = new uikit::ScrollView(view());
    scrollView->setObjectName(QStringLiteral("orderDetails"));

    m_cards << makeCard({QStringLiteral("订单状态:"), QStringLiteral("订单编号:"), QStringLiteral("服务项目:"),
                         QStringLiteral("服务商:"), QStringLiteral("价格:")});
    m_cards << makeCard({QStringLiteral("预约人:"), QStringLiteral("下单时间:"), QStringLiteral("服务时间:")});
    m_cards << makeCard({QStringLiteral("备注信息:")});

    // These indexes follow the caption order above: card 0 holds five rows, card 1 three and card
    // 2 the remarks alone, so reordering captions means changing them here too.
    OrderStatus = m_cards[0].values[0];
    OrderNum = m_cards[0].values[1];
    ServiceItems = m_cards[0].values[2];
    ServiceProviders = m_cards[0].values[3];
    Price = m_cards[0].values[4];
    subscribePerson = m_cards[1].values[0];
    orderTime = m_cards[1].values[1];
    appointmentTime = m_cards[1].values[2];
    Remarks = m_cards[2].values[0];
    Remarks->setWordWrap(true);
    Remarks->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Shows the status the opener passed until the reply replaces it.
    OrderStatus->setText(OrderStatusStr);
    // Sized in placeCards() to show the whole number.
    OrderNum->setStyleSheet(QStringLiteral("color: rgb(51,51,51); background: transparent;"));
    OrderNum->setFont(uikit::fontOfSize(14));
    OrderNum->setText(orderID);
}

void OrderDetailsViewController::viewDidLayoutSubviews()
{
    if (!scrollView)
        return;
    scrollView->setGeometry(view()->rect());
    placeCards();
}

// Stacks the cards from the top. With a 375-wide view: width 355; card 0 has five 36-high rows, so
// it is 180 high at y 10; card 1 is 108 high at y 200; the remarks card at y 318 is 30 + 50 + 8 =
// 88 high; the buttons then sit at y 426, each (355 - 10) / 2 = 172 wide, and the content is 490
// high.
void OrderDetailsViewController::placeCards()
{
    const int width = qMax(0, view()->width() - 2 * kSide);
    int y = kGap;
    for (int c = 0; c < m_cards.size(); ++c) {
        Card& card = m_cards[c];
        // Only the last card gets the remark layout, so the remarks card must stay last in
        // m_cards.
        const bool remarks = c == m_cards.size() - 1;
        int rowY = 0;
        for (int r = 0; r < card.captions.size(); ++r) {
            card.captions[r]->setGeometry(12, rowY, kCaptionWidth, kRowHeight);
            if (remarks) {
                // The remark box sits under its caption and clips what does not fit.
                card.values[r]->setGeometry(12, rowY + kRowHeight - 6, width - 24, kRemarksHeight);
                rowY += kRowHeight - 6 + kRemarksHeight + 8;
            } else {
                card.values[r]->setGeometry(12 + kCaptionWidth, rowY, width - 24 - kCaptionWidth, kRowHeight);
                rowY += kRowHeight;
                // Only the order-number row can grow: when the number does not fit, its label
                // moves to a full-width line starting 8 above the row's end and the row grows from
                // 36 to 60.
                if (card.values[r] == OrderNum && !uikit::fitLabelText(OrderNum, 14, 12)) {
                    // A long number takes a line of its own under its caption.
                    OrderNum->setGeometry(12, rowY - 8, width - 24, kRowHeight - 8);
                    uikit::fitLabelText(OrderNum, 14, 9);
                    rowY += kRowHeight - 12;
                }
            }
        }
        scrollView->setSubviewFrame(card.view, QRectF(kSide, y, width, rowY));
        y += rowY + kGap;
    }
    // Both exist only when viewDidLoad made them for an order awaiting confirmation.
    if (leftBtn && rightBtn) {
        y += kGap;
        const int half = (width - kGap) / 2;
        scrollView->setSubviewFrame(leftBtn, QRectF(kSide, y, half, kButtonHeight));
        scrollView->setSubviewFrame(rightBtn, QRectF(kSide + width - half, y, half, kButtonHeight));
        y += kButtonHeight + kGap;
    }
    // The content ends one more gap below the last card or the buttons.
    scrollView->setContentSize(QSizeF(view()->width(), y + kGap));
}

// Without an order id no request is sent and the labels stay empty. The HUD is removed on every
// answer, even when the screen is gone; an unsuccessful reply leaves the labels as they were and
// shows no message.
void OrderDetailsViewController::httpForOrderDetail()
{
    if (orderID.isEmpty())
        return;
    KVWAReminderClass::showHUD(QStringLiteral("正在查询"));
    QPointer<OrderDetailsViewController> self(this);
    Request request;
    request.post_httpGetUserCompletedOrderDetailWithOrderId(
        orderID, id_,
        [self](QNetworkReply*, const QJsonValue& responseObject) {
            KVWAReminderClass::removeHUD(0);
            if (!self)
                return;
            const QJsonObject reply = responseObject.toObject();
            if (!DictionaryHelper::isSuccess(reply))
                return;
            const auto text
                = [&reply](const char* key) { return DictionaryHelper::stringForKey(reply, QString::fromLatin1(key)); };
            self->OrderStatus->setText(::OrderStatus::textFor(reply.value(QStringLiteral("status"))));
            self->ServiceItems->setText(text("activityName"));
            self->ServiceProviders->setText(text("relaMerchant"));
            // The platform agrees prices with the shop; the reply carries none to show.
            self->Price->setText(QStringLiteral("协议价"));
            self->subscribePerson->setText(text("userName"));
            self->orderTime->setText(text("createTime"));
            self->appointmentTime->setText(text("useTime"));
            self->Remarks->setText(text("remark"));
        },
        [](QNetworkReply*, const RequestError&) { KVWAReminderClass::removeHUD(0); });
}

// Any sender carrying neither button tag is handled as going back.
void OrderDetailsViewController::BtnAction(QObject* sender)
{
    const int tag = uikit::Button::tagOf(sender);
    if (tag == ConfirmBtnTag) {
        KVWAReminderClass::showAlertWithMessage(
            QStringLiteral("确认预约?"), {QStringLiteral("取消"), QStringLiteral("确定")}, ConfirmAlertTag, this);
    } else if (tag == RefuseBtnTag) {
        auto* alert = new uikit::AlertView(QStringLiteral("请输入拒绝理由"), QString(), this,
                                           {QStringLiteral("取消"), QStringLiteral("确定")});
        alert->setAlertViewStyle(uikit::AlertView::PlainTextInput);
        alert->setTag(RefuseAlertTag);
        alert->show();
    } else {
        BackBtnAction(sender);
    }
}

// In both decision alerts index 1 is "确定" and index 0 is cancel, which sends nothing.
void OrderDetailsViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex)
{
    switch (alertView->tag()) {
    case ConfirmAlertTag:
        if (buttonIndex == 1)
            sendDecision(QString(), QStringLiteral("1"));
        break;
    case RefuseAlertTag:
        if (buttonIndex == 1) {
            // A missing text field is taken as an empty reason, so the refusal is not sent.
            const QLineEdit* field = alertView->textFieldAtIndex(0);
            const QString reason = field ? field->text() : QString();
            // Any text counts, blanks included; only an empty field is refused here.
            if (reason.isEmpty())
                tooles::MsgBox(QStringLiteral("未填写拒绝理由,预约拒绝失败"));
            else
                sendDecision(reason, QStringLiteral("2"));
        }
        break;
    // Goes back only while this screen is still on top, so a screen pushed over it is never
    // popped.
    case DecidedAlertTag:
        if (uikit::NavigationController* nav = navigationController()) {
            if (nav->topViewController() == this)
                nav->popViewController(true);
        }
        break;
    default:
        break;
    }
}

// Confirming sends op "1" with an empty remark; refusing sends op "2" with the reason. A network
// failure does nothing and shows no message.
void OrderDetailsViewController::sendDecision(const QString& remark, const QString& op)
{
    QPointer<OrderDetailsViewController> self(this);
    Request request;
    request.post_httpUserOrderByConfirmedOrRefusedWithOrderNum(
        orderID, remark, op,
        [self, op, orderId = orderID](QNetworkReply*, const QJsonValue& responseObject) {
            // Taken or refused, the order's state may differ from what the list shows.
            OrderChanges::noteChange();
            const QJsonObject reply = responseObject.toObject();
            // This check comes after noteChange, so even an unsuccessful reply marks the orders as
            // changed; the platform's resultDesc is shown as the error.
            if (!DictionaryHelper::isSuccess(reply)) {
                tooles::MsgBox(DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")));
                return;
            }
            // The waiting count drops now, not at the next poll.
            PendingAppointmentWatcher::appointmentDecided(orderId);
            if (!self) {
                // The screen has gone back already; the decision still took effect.
                tooles::MsgBox(describeDecision(op));
                return;
            }
            // Pressing its button comes back through alertViewClickedButtonAtIndex as
            // DecidedAlertTag, which goes back to the previous screen.
            KVWAReminderClass::showAlertWithMessage(describeDecision(op), {QStringLiteral("确定")}, DecidedAlertTag,
                                                    self);
        },
        [](QNetworkReply*, const RequestError&) {});
}
