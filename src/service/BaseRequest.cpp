/*
 * Posts platform operations through a new HttpClient per request and logs each request and reply,
 * masking password values. sendPostRequestWithAction passes the parameters through
 * addGeneralParameters and logs them with describe. It then hands the decoded reply to the success
 * callback, or turns a transport error into a RequestError carrying its code, after a message box
 * when enabled. digestFor and sign build the salted MD5 signature that operations add before
 * posting.
 */
#include "BaseRequest.h"

#include "HttpClient.h"
#include "Log.h"
#include "ServerConfig.h"
#include "SigningSalt.h"
#include "tooles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

// Matched by exact key name only.
bool isPasswordKey(const QString& key)
{
    return key == QLatin1String("businessPassword") || key == QLatin1String("password")
        || key == QLatin1String("newPassword");
}

// Only objects and arrays are printed; a scalar or undefined reply logs as empty text.
QString describeReply(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented));
    return QString();
}

}   // namespace

QVariantMap BaseRequest::addGeneralParameters(const QVariantMap& parameters) const
{
    return parameters;
}

QString BaseRequest::digestFor(const QString& digestWord, const QString& timestamp)
{
    const QString salt = QString::fromLatin1(kSigningSalt);
    // The salt wraps both ends: word w and timestamp t hash salt+w+t+salt, so reordering the parts
    // changes every digest.
    return tooles::MD5(salt + digestWord + timestamp + salt);
}

void BaseRequest::sign(QVariantMap& parameters, const QString& digestWord)
{
    // One timestamp feeds both the parameter and the digest, so the server can recompute the
    // digest from what it receives.
    const QString timestamp = tooles::getNowTime();
    parameters.insert(QStringLiteral("timestamp"), timestamp);
    parameters.insert(QStringLiteral("digest"), digestFor(digestWord, timestamp));
}

QString BaseRequest::describe(const QVariantMap& parameters)
{
    // The password digest is what the server accepts as the password: it never reaches a log.
    QStringList lines;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        // Null values print as <null>, password keys as stars whatever their value, and everything
        // else through toString.
        const QString value = it.value().isNull() ? QStringLiteral("<null>")
            : isPasswordKey(it.key())             ? QStringLiteral("******")
                                                  : it.value().toString();
        lines << QStringLiteral("    %1 = %2;").arg(it.key(), value);
    }
    return QStringLiteral("{\n%1\n}").arg(lines.join(QLatin1Char('\n')));
}

void BaseRequest::sendPostRequestWithAction(const QString& action, const QString& baseUrl,
                                            const QVariantMap& parameters, Success success, Failure failure)
{
    const QVariantMap finalParameters = addGeneralParameters(parameters);
    const QString url = baseUrl + action;
    KVLog(
        QStringLiteral("Request action = %1  URL = %2 resultParams = %3").arg(action, url, describe(finalParameters)));

    auto* client = new HttpClient;
    client->setTimeoutInterval(ServerConfig::requestTimeoutMs());
    client->setAcceptableContentTypes({QStringLiteral("text/plain")});
    // finalParameters is captured by value, so the log written after the reply shows what was
    // actually sent.
    client->POST(
        url, finalParameters,
        [success, finalParameters](QNetworkReply* operation, const QJsonValue& responseObject) {
            // Without a success callback the reply is neither logged nor delivered.
            if (!success)
                return;
            KVLog(QStringLiteral("\n{ REQUEST SUCCESS}: %1\n{RESPONSE}: %2")
                      .arg(describe(finalParameters), describeReply(responseObject)));
            success(operation, responseObject);
        },
        [failure, action, url, parameters, finalParameters,
         showsMessage = m_showsFailureMessage](QNetworkReply* operation, const HttpClient::Error& error) {
            const QString message = HttpClient::messageForErrorCode(error.code);
            KVLog(QStringLiteral("网络请求出错: 接口名:%1, \n传入参数 %2 最终参数 %3 error = {code = %4; %5}")
                      .arg(action, describe(parameters), describe(finalParameters))
                      .arg(error.code)
                      .arg(error.description));
            // Names the address that failed, so a wrong server setting shows in the log.
            KVLog(QStringLiteral("operation %1").arg(operation ? operation->url().toString() : url));
            // Only the transport code is filled in; the log lines are written even when no failure
            // callback is set.
            RequestError requestError;
            requestError.transportCode = error.code;
            if (!failure)
                return;
            // The flag was captured when the request was sent, so calling setShowsFailureMessage
            // later does not affect this request.
            if (showsMessage)
                tooles::MsgBox(message);
            failure(operation, requestError);
        });
}
