/*
 * Screen where an employee types a card or order number that a customer shows. On submit,
 * BtnAction takes the redemption gate and routes by the text. Empty text gets an alert, and a
 * 16-character account number opens service selection. A direct-order number goes straight to
 * confirmConsume, and anything else goes through OrderCheck. The gate hold travels by value into
 * every callback, and ConsumeFlow::endWith ends it only when the closing alert is answered. The
 * field's text is kept in orderId and the id returned by the consume in OrderID, and both open
 * order details after a successful consume.
 */
#include "CodeViewController.h"

#include "Button.h"
#include "CodePayload.h"
#include "ConsumeFlow.h"
#include "DictionaryHelper.h"
#include "DirectConsumePost.h"
#include "FormKeys.h"
#include "KVWAReminderClass.h"
#include "Log.h"
#include "NavigationController.h"
#include "OrderCheck.h"
#include "OrderDetailsViewController.h"
#include "QiaoliServicesViewController.h"
#include "SelectServiceViewController.h"
#include "tooles.h"

#include <QEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// Horizontal margin on each side, in pixels.
constexpr int kSide = 15;
// Exact length that, with an account prefix, marks the text as an account number.
constexpr int kAccountLength = 16;

}   // namespace

CodeViewController::CodeViewController(QObject* parent)
    : BasicViewController(parent)
{
}

void CodeViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("串码"));
    QWidget* v = view();

    auto* caption = new QLabel(QStringLiteral("请输入顾客出示的卡号或订单号"), v);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setStyleSheet(QStringLiteral("color: rgb(120,120,125); font-size: 14px; background: transparent;"));

    // Created only here, which is why viewDidLayoutSubviews checks it first.
    TextF_1 = new QLineEdit(v);
    TextF_1->setPlaceholderText(QStringLiteral("卡号 / 订单号"));
    TextF_1->setClearButtonEnabled(true);
    TextF_1->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    TextF_1->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid rgb(210,210,215); border-radius: 6px;"
                       " padding: 0 10px; font-size: 18px; color: rgb(51,51,51); }"
                       "QLineEdit:focus { border-color: rgb(56,144,209); }"));

    confirmButton = new uikit::Button(QStringLiteral("确定"), v);
    confirmButton->setTag(ConfirmBtnTag);
    // At the counter: Tab from the field reaches the button; Space or Enter presses it.
    confirmButton->setFocusPolicy(Qt::TabFocus);
    confirmButton->setAutoDefault(true);
    confirmButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; color: white; font-size: 18px; background: rgb(56,144,209); }"
        "QPushButton:pressed { background: rgb(40,115,170); }"
        "QPushButton:focus { background: rgb(40,115,170); border: 2px solid rgb(150,200,240); }"));
    // Passes the button itself, so the tag check in BtnAction lets it through.
    connect(confirmButton, &QPushButton::clicked, this, [this] { BtnAction(confirmButton); });
    QWidget::setTabOrder(TextF_1, confirmButton);
    // Return in the field presses the confirm button.
    uikit::submitOnReturn({TextF_1}, confirmButton);

    // The view's mouse presses arrive in eventFilter below.
    v->installEventFilter(this);
    // Lays the widgets out right away, since the view may already have its size.
    viewDidLayoutSubviews();
}

void CodeViewController::viewDidLayoutSubviews()
{
    // Layout can be asked for before viewDidLoad has built the widgets.
    if (!TextF_1)
        return;
    // For example, a view 375 wide gives a width of 345. A view narrower than 30 gives 0 instead
    // of a negative width.
    const int w = qMax(0, view()->width() - 2 * kSide);
    view()->findChild<QLabel*>(QStringLiteral("caption"))->setGeometry(kSide, 20, w, 24);
    TextF_1->setGeometry(kSide, 50, w, 48);
    confirmButton->setGeometry(kSide, 118, w, 46);
}

void CodeViewController::viewWillAppear(bool animated)
{
    BasicViewController::viewWillAppear(animated);
    // Each visit starts with an empty field, so a previous code is never resubmitted.
    TextF_1->clear();
}

void CodeViewController::viewDidAppear(bool animated)
{
    BasicViewController::viewDidAppear(animated);
    // A counter keyboard types straight into the field.
    TextF_1->setFocus(Qt::OtherFocusReason);
}

bool CodeViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A tap outside the field puts the keyboard away.
    if (watched == view() && event->type() == QEvent::MouseButtonPress)
        TextF_1->clearFocus();
    // The event is never consumed here, so the base class still sees it.
    return BasicViewController::eventFilter(watched, event);
}

void CodeViewController::BtnAction(QObject* sender)
{
    // The field keeps the keyboard: after the answer's message the next code is typed at once.
    if (uikit::Button::tagOf(sender) != ConfirmBtnTag)
        return;
    // One redemption at a time: a submit while one is under way does nothing.
    RedemptionGate::Hold hold = RedemptionGate::enter();
    // A redemption already under way holds the gate, so this submit returns silently.
    if (!hold)
        return;
    const QString text = TextF_1->text();
    if (text.isEmpty()) {
        // The hold lasts until this alert is answered.
        ConsumeFlow::endWith(
            hold,
            KVWAReminderClass::showAlertWithMessage(QStringLiteral("请输入卡号"), {QStringLiteral("确定")}, 0, this));
        return;
    }
    // Stored before routing, and used later by the 是 button of the consumed alert.
    orderId = text;
    // For example, 16 characters with either account prefix open service selection, while 15
    // characters with the same prefix go on to the order check.
    if (text.size() == kAccountLength
        && (text.startsWith(CodePayload::kAccount1011Prefix) || text.startsWith(CodePayload::kAccount1012Prefix))) {
        auto* screen = new SelectServiceViewController;
        screen->orderId = text;
        screen->accountID = text;
        // The first four characters of the number.
        screen->Source = text.left(4);
        screen->origin = JournalOrigin{QStringLiteral("typed"), QStringLiteral("account-") + text.left(4)};
        pushScreen(screen);
        return;
    }
    // A direct order is one whatever its length, as when the camera reads it; any other
    // 16-character text is looked up as a platform order, as a scan would treat it: a valid
    // order is never silently ignored.
    if (text.startsWith(CodePayload::kDirectOrderPrefix)) {
        // Direct orders skip the order check and go straight to the question (tag 25).
        confirmConsume(hold, text, ConfirmDirectOrderAlertTag);
        return;
    }
    // detailAnswered in checkOrder removes this notice.
    tooles::showHUD(QStringLiteral("正在处理"));
    checkOrder(hold, text);
}

void CodeViewController::checkOrder(RedemptionGate::Hold hold, const QString& number)
{
    QPointer<CodeViewController> self(this);
    // Each outcome lambda copies the hold, so the gate stays held until one of them passes it to
    // endWith or confirmConsume.
    OrderCheck::Outcomes outcomes;
    outcomes.detailAnswered = [] { tooles::removeHUD(0); };
    outcomes.detailReceived = [](const QJsonObject& reply) {
        // The full detail reply goes to the log, indented.
        KVLog(QStringLiteral("***  %1").arg(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Indented))));
    };
    outcomes.detailRefused = [self, hold](const QString& resultDesc) {
        ConsumeFlow::endWith(
            hold, KVWAReminderClass::showAlertWithMessage(resultDesc, {QStringLiteral("确认")}, RefusedAlertTag, self));
    };
    outcomes.notConsumable = [self, hold](qint64 status) {
        ConsumeFlow::endWith(hold,
                             KVWAReminderClass::showAlertWithMessage(
                                 OrderCheck::statusMessage(status, QStringLiteral("请输入正确的订单号")),
                                 {QStringLiteral("确定")}, StatusAlertTag, self));
    };
    // A partner order opens its own services screen, and any other order goes to the tag-20
    // question.
    outcomes.checked = [self, hold, number](bool partner) {
        if (partner) {
            auto* screen = new QiaoliServicesViewController;
            screen->orderId = number;
            screen->origin = JournalOrigin{QStringLiteral("typed"), QStringLiteral("partner-order")};
            self->pushScreen(screen);
        } else {
            self->confirmConsume(hold, number, ConfirmOrderAlertTag);
        }
    };
    // The platform's reason is worth telling here too (the employee would otherwise see nothing).
    outcomes.sourceRefused = [self, hold](const QString& resultDesc) {
        ConsumeFlow::endWith(
            hold, KVWAReminderClass::showAlertWithMessage(resultDesc, {QStringLiteral("确定")}, RefusedAlertTag, self));
    };
    // The transport's message is on screen: the redemption ends when it is read.
    outcomes.detailFailed = [hold] { ConsumeFlow::endWith(hold, uikit::AlertView::topAlert()); };
    // Both failures end the same way: on the alert already shown.
    outcomes.sourceFailed = outcomes.detailFailed;
    OrderCheck::run(
        number, this, [number] { return number; }, outcomes);
}

// Both tags share the question and outcome texts. Only the service, the journal origin, the log
// formats and the failure message differ.
void CodeViewController::confirmConsume(RedemptionGate::Hold hold, const QString& number, int confirmationTag)
{
    DirectConsumePost::Parameters parameters;
    parameters.orderId = number;
    // For example, "1001…" posts the scanQRCode service and any other checked order posts
    // useOrder. Direct orders leave the service unset.
    if (confirmationTag == ConfirmOrderAlertTag) {
        // Orders of the 1001 series are consumed as scans.
        parameters.service
            = number.startsWith(QLatin1String("1001")) ? QStringLiteral("scanQRCode") : QStringLiteral("useOrder");
        parameters.origin = JournalOrigin{QStringLiteral("typed"), QStringLiteral("platform-order")};
        parameters.requestLogFormat = QStringLiteral(" url ＝ %1  %2");
    } else {
        parameters.origin = JournalOrigin{QStringLiteral("typed"), QStringLiteral("direct-order")};
        parameters.replyLogFormat = QStringLiteral("消费 %1");
    }
    // The consume's number is parameters.orderId, so the send goes for this number only.
    const ConsumeFlow::Consume consume = ConsumeFlow::directPost(parameters);
    ConsumeFlow::Texts texts;
    texts.question = QStringLiteral("确认使用订单?");
    texts.questionTag = confirmationTag;
    texts.consumedMessage = QStringLiteral("订单消费成功,是否查看订单?");
    texts.consumedButtons = {QStringLiteral("否"), QStringLiteral("是")};
    texts.consumedTag = ConsumedAlertTag;
    texts.consumedElsewhere = QStringLiteral("订单消费成功");
    texts.refusedTag = RefusedAlertTag;
    // Direct orders show a fixed network message. Checked orders fall back to the transport's own
    // message.
    if (confirmationTag == ConfirmDirectOrderAlertTag)
        texts.failureMessage = &ConsumeFlow::networkFailureMessage;
    texts.failedTag = FailedAlertTag;
    texts.unknownTag = UnknownOutcomeAlertTag;

    ConsumeFlow::Outcomes outcomes;
    QPointer<CodeViewController> self(this);
    // Runs before the outcome alert is shown, so OrderID is set by the time 是 can be clicked.
    outcomes.answered = [self](const QJsonObject& reply) {
        self->OrderID = DictionaryHelper::stringForKey(reply, QStringLiteral("id"));
    };
    // The hold passed in is non-null, so run() does not enter the gate again.
    ConsumeFlow::run(hold, this, consume, texts, outcomes);
}

void CodeViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex)
{
    switch (alertView->tag()) {
    case RefusedAlertTag:
        // After a refusal the field is emptied for the next code.
        TextF_1->clear();
        break;
    case ConsumedAlertTag:
        // Index 1 is 是 in consumedButtons {否, 是}.
        if (buttonIndex == 1) {
            pushScreen(OrderDetailsViewController::forOrder(orderId, OrderID));
        }
        break;
    default:
        break;
    }
}
