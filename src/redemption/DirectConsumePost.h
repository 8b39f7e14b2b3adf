#pragma once

#include "JournalEntry.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// The consume a redemption screen posts itself at the client base rather than through the
// catalogue: signed over "useOrder" whatever service word it sends, its reply read by the screen
// alone (no message of the transport, no log of its own beyond what the screen asks for), and
// with a time-out of its own so a consume never waits for ever.
class DirectConsumePost {
public:
    static constexpr int kDefaultTimeoutMs = 60000;

    struct Parameters {
        QString service = QStringLiteral("useOrder");   // sent as `service` and as the action
        QString orderId;
        QString activityId;         // sent as `activityId` only when not empty
        QString requestLogFormat;   // when set, logged before sending with %1 the URL, %2 the form
        QString replyLogFormat;     // when set, logged with %1 the reply
        JournalOrigin origin;       // how the code came in, for the redemption journal
    };
    // The decoded reply, whatever its resultCode.
    using Success = std::function<void(const QJsonObject& reply)>;
    // The HTTP client's error code (-1011 bad status, -1001 timed out, ...).
    using Failure = std::function<void(int errorCode)>;

    // Records the attempt in the redemption journal first, then sends.
    static void send(const Parameters& parameters, Success success, Failure failure);

    // The form as sent, for a timestamp as getNowTime gives it (any ":" is taken out).
    static QVariantMap formFor(const Parameters& parameters, const QString& timestamp);
    static QString urlFor(const Parameters& parameters);

    // What the employee is told for a failed consume: "\n服务器异常", "\n请求超时" or
    // "\n网络异常,请检查网络".
    static QString messageForErrorCode(int errorCode);

    static int timeoutMs();
    static void setTimeoutMs(int ms);
};
