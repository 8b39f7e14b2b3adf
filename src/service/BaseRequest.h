#pragma once

#include "RequestError.h"

#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <functional>

class QNetworkReply;

// The transport of every platform operation: signs nothing itself, posts the operation's
// parameters, decodes the reply and turns transport failures into one message and one error.
class BaseRequest {
public:
    using Success = std::function<void(QNetworkReply* operation, const QJsonValue& responseObject)>;
    using Failure = std::function<void(QNetworkReply* operation, const RequestError& error)>;

    virtual ~BaseRequest() = default;

    // The one place where parameters common to all operations would be added; adds none today.
    QVariantMap addGeneralParameters(const QVariantMap& parameters) const;

    // A request made in the background (nobody waits for it) fails without the message box;
    // its failure callback still runs.
    void setShowsFailureMessage(bool shows) { m_showsFailureMessage = shows; }
    bool showsFailureMessage() const { return m_showsFailureMessage; }

    void sendPostRequestWithAction(const QString& action, const QString& baseUrl, const QVariantMap& parameters,
                                   Success success, Failure failure);

    // digest = MD5 of salt + word + timestamp + salt.
    static QString digestFor(const QString& digestWord, const QString& timestamp);
    // Adds `timestamp` (one call of getNowTime) and `digest` over `digestWord`.
    static void sign(QVariantMap& parameters, const QString& digestWord);

    // Parameters as log text, with password-bearing values masked.
    static QString describe(const QVariantMap& parameters);

private:
    bool m_showsFailureMessage = true;
};
