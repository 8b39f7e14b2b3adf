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
// on the main thread. A reply is read as it comes and may not grow past maximumReplyBytes():
// past it the request is aborted and fails with DataLengthExceedsMaximum. Redirects are not
// followed: the platform never sends one, so a 3xx fails with UnexpectedRedirect.
class HttpClient : public QObject {
    Q_OBJECT
public:
    // Error codes as the platform's networking reports them.
    enum ErrorCode {
        UnknownError = -1,
        TimedOut = -1001,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        // Not the platform's "redirect to nowhere": any 3xx, which we never follow.
        UnexpectedRedirect = -1010,
        BadServerResponse = -1011,
        CannotDecodeContentData = -1016,
        CannotParseResponse = -1017,
        DataLengthExceedsMaximum = -1103,
    };

    // The largest real reply is a page of ten orders, a few KiB.
    static constexpr qint64 kDefaultMaximumReplyBytes = 4 * 1024 * 1024;

    struct Error {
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
    void setMaximumReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maximumReplyBytes() const { return m_maxReplyBytes; }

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
    void readSome();
    void checkAnnouncedLength();
    // Appends what has arrived; false (and noted) once past the limit.
    bool take(QNetworkReply* reply);
    void noteTooLarge(QNetworkReply* reply, qint64 bytes);
    void fail(QNetworkReply* reply, const Error& error);

    QPointer<QNetworkReply> m_reply;
    QTimer* m_timer = nullptr;
    Success m_success;
    Failure m_failure;
    QStringList m_acceptableContentTypes{QStringLiteral("text/plain")};
    QByteArray m_body;
    qint64 m_maxReplyBytes = kDefaultMaximumReplyBytes;
    int m_timeoutMs = 0;
    bool m_timedOut = false;
    bool m_tooLarge = false;
};
