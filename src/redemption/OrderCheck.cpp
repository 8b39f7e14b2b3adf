/*
 * Runs the two-request check a platform order passes before it may be consumed, and turns a status
 * that may not be consumed into a message. run posts an order-detail query. On a SUCCESS reply it
 * reports that reply, tests its status with isConsumable, and only for status 1 to 3 posts a
 * source query, whose company field is matched against the partnerText result. Every step reports
 * through optional Outcomes callbacks, and any of them may be empty. A QPointer to the context
 * guards every callback except detailAnswered.
 */
#include "OrderCheck.h"

#include "CodePayload.h"
#include "DictionaryHelper.h"
#include "OrderStatus.h"
#include "Request.h"
#include "ServerConfig.h"

#include <QJsonObject>
#include <QPointer>

QString OrderCheck::statusMessage(qint64 status, const QString& otherwise)
{
    // Only statuses 4 to 7 have a fixed message. Any other status, including the consumable 1 to
    // 3, yields otherwise.
    switch (status) {
    case 4:
        return QStringLiteral("该预约已被拒绝");
    case 5:
        return QStringLiteral("该订单已消费");
    case 6:
        return QStringLiteral("该订单已失效");
    case 7:
        return QStringLiteral("该订单已取消");
    default:
        return otherwise;
    }
}

void OrderCheck::run(const QString& orderId, QObject* context, std::function<QString()> partnerText, Outcomes outcomes)
{
    // Each callback below gets a copy of this guard. It turns null once context is destroyed, so a
    // screen closed during a request hears no further outcome.
    QPointer<QObject> alive(context);
    Request request;
    request.post_httpOrderDetailQueryWithOrderId(
        orderId, ServerConfig::clientBase(), QStringLiteral("orderDetailQuery"),
        [alive, orderId, partnerText, outcomes](QNetworkReply*, const QJsonValue& responseObject) {
            // This runs before the alive check, so the caller's progress notice is removed even
            // when the screen is gone.
            if (outcomes.detailAnswered)
                outcomes.detailAnswered();
            if (!alive)
                return;
            const QJsonObject reply = responseObject.toObject();
            if (!DictionaryHelper::isSuccess(reply)) {
                if (outcomes.detailRefused)
                    outcomes.detailRefused(DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")));
                return;
            }
            if (outcomes.detailReceived)
                outcomes.detailReceived(reply);
            const qint64 status = OrderStatus::codeOf(reply.value(QStringLiteral("status")));
            if (!isConsumable(status)) {
                if (outcomes.notConsumable)
                    outcomes.notConsumable(status);
                return;
            }
            // The source request starts only inside a successful detail reply with a consumable
            // status, so the source is never queried for a refused or spent order.
            Request source;
            source.post_httpGetSourceWithOrderID(
                orderId,
                [alive, partnerText, outcomes](QNetworkReply*, const QJsonValue& sourceObject) {
                    if (!alive)
                        return;
                    const QJsonObject sourceReply = sourceObject.toObject();
                    if (!DictionaryHelper::isSuccess(sourceReply)) {
                        if (outcomes.sourceRefused)
                            outcomes.sourceRefused(
                                DictionaryHelper::stringForKey(sourceReply, QStringLiteral("resultDesc")));
                        return;
                    }
                    const QString company = DictionaryHelper::stringForKey(sourceReply, QStringLiteral("company"));
                    // partnerText is called now, when the source answers, not when run started. A
                    // null function counts as empty text.
                    if (outcomes.checked)
                        outcomes.checked(CodePayload::isPartnerOrder(company, partnerText ? partnerText() : QString()));
                },
                [alive, outcomes](QNetworkReply*, const RequestError&) {
                    if (alive && outcomes.sourceFailed)
                        outcomes.sourceFailed();
                });
        },
        [alive, outcomes](QNetworkReply*, const RequestError&) {
            if (outcomes.detailAnswered)
                outcomes.detailAnswered();
            if (alive && outcomes.detailFailed)
                outcomes.detailFailed();
        });
}
