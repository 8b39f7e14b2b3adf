#pragma once

#include "DirectConsumePost.h"
#include "RedemptionGate.h"
#include "Request.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace uikit {
class AlertView;
}

// A consume from the employee's question to the last alert of its outcome, the same on every
// redemption screen: the question (with a second line naming what will be consumed), the checks
// before sending, the busy notice, the send (journaled by the sender), the outcome alert, and
// the redemption gate held until that alert is answered. Screens hand over their texts and tags;
// the outcome alerts go to `context` (an uikit::AlertViewDelegate) for what follows them.
// Main thread only.
class ConsumeFlow {
public:
    using Answered = std::function<void(const QJsonObject& reply)>;
    using Failed = std::function<void(int transportCode)>;

    // What is consumed, fixed when the question is asked: the send goes for this number only.
    struct Consume {
        QString number;   // order, account or code number; checked against the journal too
        QString numberLabel = QStringLiteral("订单");   // how the second line names it ("订单", "卡号")
        QString serviceName;                            // where known
        QString price;                                  // in 点, where known
        // Sends the consume for `number` (journaled first by the sender) and reports exactly once.
        // A sender must not show a transport message of its own: the flow says what happened.
        std::function<void(Answered, Failed)> send;
    };

    struct Texts {
        // The question: an alert with `questionTitle`, `question` and `questionButtons`, the one at
        // `confirmIndex` consuming; or, when `boxService` is set, the box "确定选择 <service> 服务？".
        QString questionTitle;
        QString question;
        QStringList questionButtons{QStringLiteral("取消"), QStringLiteral("确认")};
        int confirmIndex = 1;
        int questionTag = 0;
        QString boxService;

        QString consumedTitle;
        QString consumedMessage;
        QStringList consumedButtons;
        int consumedTag = 0;
        QString consumedElsewhere;   // told when the screen has gone; consumedMessage when empty

        QStringList refusedButtons{QStringLiteral("确定")};
        int refusedTag = 0;
        bool refusedAsNotice = false;   // a passing text notice instead of an alert

        // A failure that surely never reached the platform; the transport's message when unset.
        std::function<QString(int transportCode)> failureMessage;
        int failedTag = 0;
        int unknownTag = 0;
    };

    struct Outcomes {
        // 取消 on the question, or a check before sending said no: nothing was sent.
        std::function<void()> declined;
        // The platform answered (success or refusal), before its alert: the screen keeps its ids.
        std::function<void(const QJsonObject& reply)> answered;
    };

    // A consume posted by DirectConsumePost (its number is the parameters' order).
    static Consume directPost(const DirectConsumePost::Parameters& parameters);
    // The send of a consume made through the catalogue: `call` makes the operation on a request
    // that journals with `origin` and shows no transport message of its own.
    using CatalogueCall = std::function<void(Request& request, BaseRequest::Success, BaseRequest::Failure)>;
    static std::function<void(Answered, Failed)> catalogueSend(const JournalOrigin& origin, CatalogueCall call);

    // Asks, then consumes. `hold` is the redemption the code was read under; without one the flow
    // takes the gate itself and does nothing when a redemption is already under way (false).
    static bool run(RedemptionGate::Hold hold, QObject* context, const Consume& consume, const Texts& texts,
                    const Outcomes& outcomes = {});

    // Keeps `hold` until `alert` is answered (an alert that ends a redemption); a null alert ends
    // it now.
    static void endWith(RedemptionGate::Hold hold, uikit::AlertView* alert);

    // Asked after the employee confirmed and before the journal entry and the send (then the
    // journal's own "cannot record" question): a 结果未知 entry of the last 24 hours for the same
    // number asks first. Calls `proceed(true)` to go on or `proceed(false)` to send nothing.
    using Proceed = std::function<void(bool go)>;
    static void askAboutUnknownOutcome(const Consume& consume, Proceed proceed);

    // The second line of a question: "订单 <number>", then the service and its price where known.
    static QString describe(const Consume& consume);

    static QString unknownOutcomeMessage() { return QStringLiteral("核销结果未知,请在核销记录中核对"); }
    // What the direct-order consumes say for any failure that never reached the platform.
    static QString networkFailureMessage(int /*transportCode*/) { return QStringLiteral("网络异常,请检查网络"); }
};
