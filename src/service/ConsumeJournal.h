#pragma once

#include "HttpClient.h"
#include "JournalEntry.h"

#include <QJsonValue>
#include <QString>

// What every consume path tells the redemption journal: an entry for the signed-in shop before
// the request leaves, then the outcome the reply or the transport gives it.
namespace ConsumeJournal {

qint64 begin(const JournalOrigin& origin, const QString& number, const QString& service, const QString& serviceCode);
// 成功 with the returned `orderId` (else `id`; the `id` kept too), or 拒绝 with the platform's `resultDesc`. Anything
// but an object is not the platform's answer: recorded as a lost reply (结果未知), and false.
bool answered(qint64 entry, const QJsonValue& reply);
// The transport code a reply that is not an object stands for.
constexpr int kNotAnObject = HttpClient::CannotParseResponse;
// 失败 when the platform surely did not take the consume (refused the connection, answered with
// an error status); otherwise the request may have been carried out and the outcome is unknown.
void transportFailed(qint64 entry, int transportCode);

} // namespace ConsumeJournal
