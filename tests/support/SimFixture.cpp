/*
 * Runs a sim::Server inside the test process and translates between it and Qt. The constructor
 * starts it on loopback with control endpoints on, and with logging when KORVANE_SIM_LOG is set.
 * Most methods forward to the server, and request-log entries become QJsonObjects through toQt.
 * addOrder goes through HTTP and blocks its caller in a local event loop until the reply ends.
 */
#include "SimFixture.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "sim/DemoData.h"
#include "sim/Server.h"

namespace {

QJsonObject toQt(const sim::RequestLog::Entry& entry)
{
    QJsonObject headers;
    for (const auto& [name, value] : entry.headers) {
        const QString key = QString::fromStdString(name);
        const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        // A header that appears more than once is joined with a comma and a blank: two Accept
        // lines a and b give "a, b".
        headers[key] = headers.contains(key) ? headers[key].toString() + QStringLiteral(", ") + text : text;
    }
    QJsonObject form;
    for (const auto& [key, value] : entry.form) {
        const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        // For a repeated form key only the first value is kept; a key with no value becomes JSON
        // null.
        if (form.contains(name))
            continue;
        form[name] = value ? QJsonValue(QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size())))
                           : QJsonValue(QJsonValue::Null);
    }
    QJsonObject object;
    object[QStringLiteral("method")] = QString::fromStdString(entry.method);
    object[QStringLiteral("path")] = QString::fromUtf8(entry.path.data(), static_cast<qsizetype>(entry.path.size()));
    object[QStringLiteral("headers")] = headers;
    object[QStringLiteral("form")] = form;
    object[QStringLiteral("body")] = QString::fromUtf8(entry.body.data(), static_cast<qsizetype>(entry.body.size()));
    return object;
}

}   // namespace

SimFixture::SimFixture()
{
    sim::Server::Config config;
    config.bind = "127.0.0.1";
    config.port = 0;
    config.control = true;
    config.log = qEnvironmentVariableIsSet("KORVANE_SIM_LOG");
    // Port 0 lets the server take a free port; port() and root() read back the one it took.
    server_ = std::make_unique<sim::Server>(config);
    server_->start();
}

SimFixture::~SimFixture()
{
    server_->stop();
}

void SimFixture::reset()
{
    server_->reset();
}

int SimFixture::requestsUnderWay() const
{
    return server_->requestsUnderWay();
}

void SimFixture::releaseHeldAnswers()
{
    server_->releaseHeldAnswers();
}

int SimFixture::port() const
{
    return server_->port();
}

QString SimFixture::root() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_->port());
}

QJsonObject SimFixture::demo() const
{
    // Built afresh on each call by printing the demo description as JSON text and parsing it back
    // into Qt's types.
    const std::string text = sim::DemoData::describe().dump();
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

void SimFixture::injectFault(const QString& path, int status, const QString& contentType, const QByteArray& body,
                             int delayMs, int count, FaultKind kind)
{
    sim::FaultTable::Fault fault;
    fault.path = path.toStdString();
    fault.status = status;
    fault.contentType = contentType.toStdString();
    fault.body = body.toStdString();
    fault.delayMs = delayMs;
    fault.count = count;
    fault.kind = kind;
    server_->faults().add(fault);
}

void SimFixture::clearFaults()
{
    server_->faults().clear();
}

QJsonArray SimFixture::requests() const
{
    QJsonArray list;
    for (const auto& entry : server_->requests().entries())
        list.append(toQt(entry));
    return list;
}

void SimFixture::clearRequests()
{
    server_->requests().clear();
}

QJsonObject SimFixture::lastRequestTo(const QString& pathSuffix) const
{
    // Held in a local value so both reverse iterators walk one list; the walk runs newest first.
    const auto entries = server_->requests().entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (QString::fromUtf8(it->path.data(), static_cast<qsizetype>(it->path.size())).endsWith(pathSuffix))
            return toQt(*it);
    }
    return QJsonObject();
}

QJsonObject SimFixture::addOrder(const QJsonObject& fields) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(root() + QStringLiteral("/__sim/orders")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, QJsonDocument(fields).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The local loop serves other events too, so the test's timers and queued calls may fire while
    // the order is pending.
    loop.exec();
    // A reply with no body, or one that is not a JSON object, gives an empty object.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}
