/*
 * Builds and posts one consume request straight to the client base, outside the request catalogue.
 * send takes its URL from urlFor and its form from formFor, stamped with the current time, and
 * logs the request when asked to. It then opens a journal entry and posts through a new HttpClient
 * whose time-out comes from a setting shared by every send. The journal judges each reply first:
 * non-objects reach failure as kNotAnObject, objects reach success. Transport errors are written
 * to the same entry before failure hears of them.
 */
#include "DirectConsumePost.h"

#include "BaseRequest.h"
#include "ConsumeJournal.h"
#include "DataModel.h"
#include "HttpClient.h"
#include "Log.h"
#include "ServerConfig.h"
#include "tooles.h"

#include <QJsonDocument>

namespace {
// Shared by every send and read when each client is made, so setTimeoutMs changes only the sends
// that start after it.
int g_timeoutMs = DirectConsumePost::kDefaultTimeoutMs;
// Fixed digest word: formFor signs with it even when parameters.service carries another word.
const QString kDigestWord = QStringLiteral("useOrder");
}   // namespace

int DirectConsumePost::timeoutMs()
{
    return g_timeoutMs;
}
void DirectConsumePost::setTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}

QString DirectConsumePost::urlFor(const Parameters& parameters)
{
    // Plain concatenation with no separator added, so the service word is appended directly to the
    // client base.
    return ServerConfig::clientBase() + parameters.service;
}

QVariantMap DirectConsumePost::formFor(const Parameters& parameters, const QString& timestamp)
{
    QString stamp = timestamp;
    // The stripped stamp is used both as the timestamp field and in the digest, so the two always
    // match: "10:20:30" becomes "102030".
    stamp.remove(QLatin1Char(':'));
    // The shop id is read from the data model on each call, not cached.
    QVariantMap form{
        {QStringLiteral("service"), parameters.service},
        {QStringLiteral("orderId"), parameters.orderId},
        {QStringLiteral("shopId"), DataModel::shareDataSource()->userId()},
        {QStringLiteral("timestamp"), stamp},
        {QStringLiteral("digest"), BaseRequest::digestFor(kDigestWord, stamp)},
    };
    // An empty activity id leaves the key out of the form rather than sending it empty.
    if (!parameters.activityId.isEmpty())
        form.insert(QStringLiteral("activityId"), parameters.activityId);
    return form;
}

QString DirectConsumePost::messageForErrorCode(int errorCode)
{
    return HttpClient::messageForErrorCode(errorCode);
}

void DirectConsumePost::send(const Parameters& parameters, Success success, Failure failure)
{
    const QString url = urlFor(parameters);
    // The time is read once, so the logged form is exactly the form that is posted.
    const QVariantMap form = formFor(parameters, tooles::getNowTime());
    if (!parameters.requestLogFormat.isEmpty())
        KVLog(parameters.requestLogFormat.arg(url, BaseRequest::describe(form)));

    // The entry is opened before any network traffic, and both handlers capture its id so either
    // outcome is written against it.
    const qint64 entry
        = ConsumeJournal::begin(parameters.origin, parameters.orderId, parameters.service, parameters.activityId);
    auto* client = new HttpClient;
    client->setTimeoutInterval(g_timeoutMs);
    client->setAcceptableContentTypes({QStringLiteral("text/plain")});
    const QString replyLog = parameters.replyLogFormat;
    client->POST(
        url, form,
        [success, failure, replyLog, entry](QNetworkReply*, const QJsonValue& responseObject) {
            // Anything but an object is not the platform's answer: the outcome is unknown.
            if (!ConsumeJournal::answered(entry, responseObject)) {
                // Failure gets the journal's own kNotAnObject instead of an HTTP code, and that
                // value also reaches messageForErrorCode.
                if (failure)
                    failure(ConsumeJournal::kNotAnObject);
                return;
            }
            const QJsonObject reply = responseObject.toObject();
            if (!replyLog.isEmpty())
                KVLog(replyLog.arg(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Indented))));
            if (success)
                success(reply);
        },
        [failure, entry](QNetworkReply*, const HttpClient::Error& error) {
            // The journal is written first, so it holds the error even when no failure handler is
            // given.
            ConsumeJournal::transportFailed(entry, error.code);
            if (failure)
                failure(error.code);
        });
}
