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
// Whether a consume that failed with this transport code surely never reached the platform
// (the connection refused, the host not found). Anything else, an error status included, may
// have been carried out before the failure.
bool surelyNotTaken(int transportCode);
// 失败 when the platform surely did not take the consume; otherwise 结果未知.
void transportFailed(qint64 entry, int transportCode);

}   // namespace ConsumeJournal
