#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The HTTP client of the platform calls: one per request, form-encoded POST, only "text/plain"
// replies with a 2xx status that arrived whole, decoded as JSON (nulls kept). Callbacks arrive
// on the main thread.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    // Error codes as the platform's networking reports them.
    enum ErrorCode {
        UnknownError = -1,
        TimedOut = -1001,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        BadServerResponse = -1011,
        CannotDecodeContentData = -1016,
        CannotParseResponse = -1017,
    };

    struct Error
    {
        int code = UnknownError;
        QString description;
        int httpStatus = 0;
    };

    using Success = std::function<void(QNetworkReply* operation, const QJsonValue& responseObject)>;
    using Failure = std::function<void(QNetworkReply* operation, const Error& error)>;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // 0 means no time-out of our own.
    void setTimeoutInterval(int ms) { m_timeoutMs = ms; }
    void setAcceptableContentTypes(const QStringList& types) { m_acceptableContentTypes = types; }

    // Posts `parameters` form-encoded. The client deletes itself after the one callback.
    void POST(const QString& url, const QVariantMap& parameters, Success success, Failure failure);

    // Form body: keys in ascending order, "key=value" joined with "&", a null value as the bare key.
    static QByteArray formEncode(const QVariantMap& parameters);
    static QByteArray percentEscape(const QString& text, bool isKey);
    static QByteArray acceptLanguage(const QStringList& languages);
    static QByteArray userAgent();

    // What a failure message shows for a transport error code.
    static QString messageForErrorCode(int code);

private:
    void finished();
    void fail(QNetworkReply* reply, const Error& error);

    QPointer<QNetworkReply> m_reply;
    QTimer* m_timer = nullptr;
    Success m_success;
    Failure m_failure;
    QStringList m_acceptableContentTypes{QStringLiteral("text/plain")};
    int m_timeoutMs = 0;
    bool m_timedOut = false;
};
