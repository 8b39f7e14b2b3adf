#include "HttpClient.h"

#include "Application.h"
#include "Log.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <utility>

namespace {

QNetworkAccessManager* networkManager()
{
    // One manager per thread keeps connections alive across requests; each request still gets
    // its own client object and its own copy of the parameters.
    // The main thread's manager belongs to the application, so it goes before the event loop does.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        static QPointer<QNetworkAccessManager> main;
        if (!main)
            main = new QNetworkAccessManager(QCoreApplication::instance());
        return main.data();
    }
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new QNetworkAccessManager);
    return managers.localData();
}

bool isUnreserved(char c, bool isKey)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    if (c == '-' || c == '_' || c == '.' || c == '~')
        return true;
    return isKey && (c == '[' || c == ']');
}

QString valueText(const QVariant& value)
{
    return value.toString();
}

int codeForNetworkError(QNetworkReply::NetworkError error, bool timedOut)
{
    if (timedOut)
        return HttpClient::TimedOut;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return HttpClient::CannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
        return HttpClient::CannotFindHost;
    case QNetworkReply::RemoteHostClosedError:
        return HttpClient::NetworkConnectionLost;
    case QNetworkReply::TimeoutError:
        return HttpClient::TimedOut;
    case QNetworkReply::UnknownContentError:
        // With a 2xx status this is a body that failed to decompress.
        return HttpClient::CannotDecodeContentData;
    default:
        return HttpClient::UnknownError;
    }
}

}   // namespace

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
{
}

HttpClient::~HttpClient()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QByteArray HttpClient::percentEscape(const QString& text, bool isKey)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c, isKey)) {
            out.append(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0x0F]);
        }
    }
    return out;
}

QByteArray HttpClient::formEncode(const QVariantMap& parameters)
{
    // QMap iterates in ascending key order: plain comparison of the keys.
    QByteArray body;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        // By position, not by what is written so far: a first pair that encodes to nothing (an
        // empty key with a null value) must still be followed by a separator.
        if (it != parameters.constBegin())
            body.append('&');
        body.append(percentEscape(it.key(), true));
        if (it.value().isNull())
            continue;   // a JSON null travels as the bare key
        body.append('=');
        body.append(percentEscape(valueText(it.value()), false));
    }
    return body;
}

QByteArray HttpClient::acceptLanguage(const QStringList& languages)
{
    QStringList parts;
    int tenths = 10;   // whole tenths, so 0.5 is exactly where the list ends
    for (QString language : languages) {
        if (language == QLatin1String("C"))
            language = QStringLiteral("en-US");
        parts << language + QStringLiteral(";q=") + QString::asprintf("%0.1g", tenths / 10.0);
        if (tenths <= 5)
            break;
        --tenths;
    }
    if (parts.isEmpty())
        parts << QStringLiteral("en-US;q=1");
    return parts.join(QStringLiteral(", ")).toUtf8();
}

QByteArray HttpClient::userAgent()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QCoreApplication::organizationDomain();
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("1.0");
    // The system's name is read from files on every call: once per run is enough.
    static const QString product = QSysInfo::prettyProductName();
    static const QString productVersion = QSysInfo::productVersion();
    const QString text
        = QString::asprintf("%s/%s (%s; iOS %s; Scale/%0.2f)", qUtf8Printable(name), qUtf8Printable(version),
                            qUtf8Printable(product), qUtf8Printable(productVersion), uikit::Application::screenScale());
    bool ascii = true;
    for (const QChar ch : text)
        if (ch.unicode() > 0x7F) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> tr(icu::Transliterator::createInstance(
        icu::UnicodeString("Any-Latin; Latin-ASCII; [:^ASCII:] Remove"), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !tr)
        return text.toLatin1();
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    tr->transliterate(u);
    std::string out;
    u.toUTF8String(out);
    return QByteArray::fromStdString(out);
}

QString HttpClient::messageForErrorCode(int code)
{
    if (code == UnexpectedRedirect)
        return QStringLiteral("\n服务器异常,平台返回了意外的重定向");
    if (code == BadServerResponse)
        return QStringLiteral("\n服务器异常");
    if (code == TimedOut)
        return QStringLiteral("\n请求超时");
    return QStringLiteral("\n网络异常,请检查网络");
}

void HttpClient::POST(const QString& url, const QVariantMap& parameters, Success success, Failure failure)
{
    m_success = std::move(success);
    m_failure = std::move(failure);

    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    request.setRawHeader("Accept-Language", acceptLanguage(QLocale::system().uiLanguages()));
    request.setRawHeader("User-Agent", userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    m_reply = networkManager()->post(request, formEncode(parameters));
    // Qt stops reading the socket while this much waits unread, so a flood cannot pile up in
    // memory even when the main thread is busy.
    m_reply->setReadBufferSize(64 * 1024);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpClient::checkAnnouncedLength);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpClient::readSome);
    connect(m_reply, &QNetworkReply::finished, this, &HttpClient::finished);
    if (m_timeoutMs > 0) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            if (m_reply)
                m_reply->abort();
        });
        m_timer->start(m_timeoutMs);
    }
}

void HttpClient::checkAnnouncedLength()
{
    if (!m_reply || m_tooLarge)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_maxReplyBytes) {
        noteTooLarge(m_reply, length.toLongLong());
        m_reply->abort();
    }
}

void HttpClient::readSome()
{
    if (m_reply && !m_tooLarge && !take(m_reply))
        m_reply->abort();   // finished() comes from inside abort()
}

bool HttpClient::take(QNetworkReply* reply)
{
    if (!reply->isOpen())
        return true;   // aborted: nothing more to read
    const qint64 room = m_maxReplyBytes - m_body.size();
    // One byte more than the room tells "at the limit" from "past it".
    m_body += reply->read(room + 1);
    if (m_body.size() <= m_maxReplyBytes)
        return true;
    noteTooLarge(reply, m_body.size());
    return false;
}

void HttpClient::noteTooLarge(QNetworkReply* reply, qint64 bytes)
{
    m_tooLarge = true;
    m_body.clear();
    KVLog(QStringLiteral("回复超过 %1 字节的上限（%2 字节），请求已中止: %3")
              .arg(m_maxReplyBytes)
              .arg(bytes)
              .arg(reply->url().toString()));
}

void HttpClient::finished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    if (!m_tooLarge)
        take(reply);
    if (m_timer)
        m_timer->stop();
    reply->deleteLater();

    if (m_tooLarge) {
        fail(reply,
             {DataLengthExceedsMaximum,
              QStringLiteral("The reply exceeded %1 bytes and was abandoned.").arg(m_maxReplyBytes), 0});
        return;
    }
    // Our own time-out wins even when the status line came before the body stalled.
    if (m_timedOut) {
        fail(reply, {TimedOut, QStringLiteral("The request timed out."), 0});
        return;
    }
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (statusAttr.isValid() && status >= 300 && status <= 399) {
        fail(reply,
             {UnexpectedRedirect,
              QStringLiteral("Request failed: unexpected redirect (%1) to %2")
                  .arg(status)
                  .arg(reply->header(QNetworkRequest::LocationHeader).toUrl().toString()),
              status});
        return;
    }
    // A status outside 2xx is the server's answer, whatever became of its body.
    if (statusAttr.isValid() && (status < 200 || status > 299)) {
        fail(reply,
             {BadServerResponse, QStringLiteral("Request failed: bad server response (%1)").arg(status), status});
        return;
    }
    // A status line alone is no reply: a body cut short or one that would not inflate is only
    // part of what was sent, and may still look like a whole JSON object.
    if (!statusAttr.isValid() || reply->error() != QNetworkReply::NoError) {
        fail(reply, {codeForNetworkError(reply->error(), m_timedOut), reply->errorString(), status});
        return;
    }
    const QByteArray body = std::exchange(m_body, {});
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    // Only nothing at all is "no reply object"; blanks are text that is not JSON.
    const bool emptyBody = body.isEmpty();
    if (!(mime.isEmpty() && emptyBody) && !m_acceptableContentTypes.contains(mime, Qt::CaseInsensitive)) {
        fail(reply,
             {CannotDecodeContentData, QStringLiteral("Request failed: unacceptable content-type: %1").arg(contentType),
              status});
        return;
    }
    QJsonValue object;
    if (!emptyBody) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            fail(reply, {CannotParseResponse, parseError.errorString(), status});
            return;
        }
        object = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    Success success = std::move(m_success);
    m_failure = nullptr;
    deleteLater();
    if (success)
        success(reply, object);
}

void HttpClient::fail(QNetworkReply* reply, const Error& error)
{
    Failure failure = std::move(m_failure);
    m_success = nullptr;
    deleteLater();
    if (failure)
        failure(reply, error);
}
