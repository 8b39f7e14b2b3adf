/*
 * Records each consume attempt in the redemption journal. begin opens an entry for the signed-in
 * shop and returns its id, and answered or transportFailed then closes it with an outcome. Each
 * closing call first marks the order list as possibly out of date.
 */
#include "ConsumeJournal.h"

#include "DataModel.h"
#include "DictionaryHelper.h"
#include "HttpClient.h"
#include "OrderChanges.h"
#include "RedemptionJournal.h"

namespace ConsumeJournal {

qint64 begin(const JournalOrigin& origin, const QString& number, const QString& service, const QString& serviceCode)
{
    JournalEntry entry;
    entry.shopId = DataModel::shareDataSource()->userId();
    entry.origin = origin;
    entry.number = number;
    entry.service = service;
    entry.serviceCode = serviceCode;
    return RedemptionJournal::shared().begin(entry);
}

bool answered(qint64 entry, const QJsonValue& value)
{
    OrderChanges::noteChange();   // whatever the answer, the order list may no longer be current
    // A reply that is not a JSON object is journalled as a transport failure with kNotAnObject;
    // false tells the caller it was no usable answer.
    if (!value.isObject()) {
        transportFailed(entry, kNotAnObject);
        return false;
    }
    const QJsonObject reply = value.toObject();
    if (DictionaryHelper::isSuccess(reply)) {
        // The order number is what the employee finds again in the order list; the record id
        // is kept beside it for support.
        const QString record = DictionaryHelper::stringForKey(reply, QStringLiteral("id"));
        QString number = DictionaryHelper::stringForKey(reply, QStringLiteral("orderId"));
        if (number.isEmpty())
            number = record;
        RedemptionJournal::shared().finish(entry, JournalEntry::Outcome::Success, number, record);
    } else {
        // A refusal keeps the server's resultDesc as the entry's text.
        RedemptionJournal::shared().finish(entry, JournalEntry::Outcome::Refused,
                                           DictionaryHelper::stringForKey(reply, QStringLiteral("resultDesc")));
    }
    return true;
}

bool surelyNotTaken(int transportCode)
{
    // Only failing to reach the host shows the request never arrived; any other code is journalled
    // as Unknown, because the server may have acted on it.
    return transportCode == HttpClient::CannotConnectToHost || transportCode == HttpClient::CannotFindHost;
}

void transportFailed(qint64 entry, int transportCode)
{
    OrderChanges::noteChange();
    RedemptionJournal::shared().finish(
        entry, surelyNotTaken(transportCode) ? JournalEntry::Outcome::Failed : JournalEntry::Outcome::Unknown,
        HttpClient::messageForErrorCode(transportCode).trimmed());
}

}   // namespace ConsumeJournal
