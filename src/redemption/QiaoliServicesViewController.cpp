/*
 * Offers two car-wash services for a partner-channel order and consumes the chosen one through
 * ConsumeFlow, with a direct post that carries the order number, the service code in flag and the
 * origin. viewDidLoad builds two tile buttons and lays them out. Each tap sets flag and calls
 * consumeOrderWithType, which does nothing while RedemptionGate reports a redemption under way.
 * Alert answers come back through alertViewClickedButtonAtIndex: it either opens the order details
 * with the record id the consume returned, or returns to the previous screen.
 */
#include "QiaoliServicesViewController.h"

#include "Button.h"
#include "ConsumeFlow.h"
#include "DictionaryHelper.h"
#include "DirectConsumePost.h"
#include "KVWAAlertView.h"
#include "KVWAReminderClass.h"
#include "NavigationController.h"
#include "OrderDetailsViewController.h"
#include "tooles.h"

#include <QLabel>
#include <QPointer>

namespace {

constexpr int kSide = 15;
constexpr int kButtonHeight = 88;

}   // namespace

QiaoliServicesViewController::QiaoliServicesViewController(QObject* parent)
    : BasicViewController(parent)
{
}

void QiaoliServicesViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("选择服务"));
    smallCarButton = makeServiceButton(QStringLiteral("小车洗车"), QStringLiteral("轿车、两厢车"));
    bigCarButton = makeServiceButton(QStringLiteral("大车洗车"), QStringLiteral("SUV、MPV、越野车"));
    connect(smallCarButton, &QPushButton::clicked, this, [this] { SmallCarConsume(smallCarButton); });
    connect(bigCarButton, &QPushButton::clicked, this, [this] { bigCarConsume(bigCarButton); });
    // Called once by hand so the tiles have a geometry before the first resize arrives.
    viewDidLayoutSubviews();
}

uikit::Button* QiaoliServicesViewController::makeServiceButton(const QString& title, const QString& detail)
{
    auto* button = new uikit::Button(view());
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true);
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: none; border-radius: 8px; }"
                                         "QPushButton:pressed { background: rgb(236,236,240); }"
                                         "QPushButton:focus { background: rgb(230,240,250); }"));
    // viewDidLayoutSubviews finds this label again through its object name, and the sub label
    // below through its own.
    auto* name = new QLabel(title, button);
    name->setObjectName(QStringLiteral("title"));
    name->setStyleSheet(
        QStringLiteral("color: rgb(51,51,51); font-size: 20px; font-weight: bold; background: transparent;"));
    // Transparent to the mouse so a click on the text reaches the button underneath.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* sub = new QLabel(detail, button);
    sub->setObjectName(QStringLiteral("detail"));
    sub->setStyleSheet(QStringLiteral("color: rgb(142,142,147); font-size: 14px; background: transparent;"));
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

void QiaoliServicesViewController::viewDidLayoutSubviews()
{
    // Layout can run before viewDidLoad has made the tiles, and then there is nothing to place.
    if (!smallCarButton)
        return;
    const int w = qMax(0, view()->width() - 2 * kSide);
    int y = 20;
    for (uikit::Button* button : {smallCarButton, bigCarButton}) {
        button->setGeometry(kSide, y, w, kButtonHeight);
        button->findChild<QLabel*>(QStringLiteral("title"))->setGeometry(20, 16, w - 40, 30);
        button->findChild<QLabel*>(QStringLiteral("detail"))->setGeometry(20, 48, w - 40, 22);
        // Each tile is 88 high with a 15 gap: the first starts at y 20, the second at 123.
        y += kButtonHeight + 15;
    }
}

void QiaoliServicesViewController::SmallCarConsume(QObject*)
{
    flag = QStringLiteral("81");
    consumeOrderWithType(QStringLiteral("小车消费"));
}

void QiaoliServicesViewController::bigCarConsume(QObject*)
{
    flag = QStringLiteral("3000");
    consumeOrderWithType(QStringLiteral("大车消费"));
}

void QiaoliServicesViewController::consumeOrderWithType(const QString& serviceText)
{
    // While another redemption holds the gate the tap is ignored silently, so two consumes never
    // run at once.
    if (RedemptionGate::isBusy())
        return;
    DirectConsumePost::Parameters parameters;
    parameters.orderId = orderId;
    parameters.activityId = flag;
    parameters.origin = origin;
    ConsumeFlow::Consume consume = ConsumeFlow::directPost(parameters);
    consume.serviceName = serviceText;
    if (orderId.isEmpty()) {
        // Without a number there is nothing to send: told as a refusal.
        consume.send = [](ConsumeFlow::Answered answered, ConsumeFlow::Failed) {
            answered({{QStringLiteral("resultCode"), QStringLiteral("FAIL")},
                      {QStringLiteral("resultDesc"), QStringLiteral("无效订单")}});
        };
    }

    ConsumeFlow::Texts texts;
    texts.boxService = serviceText;
    texts.consumedMessage = QStringLiteral("订单消费成功");
    texts.consumedButtons = {QStringLiteral("继续扫描"), QStringLiteral("查看订单")};
    texts.consumedTag = ConsumedAlertTag;
    texts.refusedTag = InvalidOrRefusedAlertTag;
    texts.failedTag = FailedAlertTag;
    texts.unknownTag = UnknownOutcomeAlertTag;

    ConsumeFlow::Outcomes outcomes;
    QPointer<QiaoliServicesViewController> self(this);
    outcomes.answered
        = [self](const QJsonObject& reply) { self->id = DictionaryHelper::stringForKey(reply, QStringLiteral("id")); };
    // The first argument is null here. The scanning screen instead passes the hold it took when
    // the code was read.
    ConsumeFlow::run(nullptr, this, consume, texts, outcomes);
}

void QiaoliServicesViewController::alertViewClickedButtonAtIndex(uikit::AlertView* alertView, int buttonIndex)
{
    uikit::NavigationController* nav = navigationController();
    if (!nav)
        return;
    // The screen is popped only while it is on top, so an answer that arrives after another screen
    // was pushed leaves the stack alone.
    const bool onTop = nav->topViewController() == this;
    // Button 1 of the consumed alert opens the details with the id stored by outcomes.answered.
    // Button 0, a refusal or an unknown outcome goes back. A FailedAlertTag alert matches no
    // branch, so the screen stays for another try.
    if (alertView->tag() == ConsumedAlertTag && buttonIndex == 1) {
        pushScreen(OrderDetailsViewController::forOrder(orderId, id));
    } else if ((alertView->tag() == ConsumedAlertTag && buttonIndex == 0)
               || alertView->tag() == InvalidOrRefusedAlertTag || alertView->tag() == UnknownOutcomeAlertTag) {
        if (onTop)
            nav->popViewController(true);
    }
}
