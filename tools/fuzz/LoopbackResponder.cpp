/*
 * Serves one canned HTTP reply on a loopback port. Each accepted socket gathers its bytes in a
 * dynamic property until the headers and the Content-Length body are in. It then gets m_reply once
 * and is closed. runUntil spins a local event loop that checks a predicate every millisecond.
 * clientBusy scans the application's network managers for replies to this server still in flight.
 */
#include "LoopbackResponder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

#include <cstdlib>

LoopbackResponder::LoopbackResponder(QObject* parent)
    : QTcpServer(parent)
{
    // Port 0 lets the system pick a free port; with no listening socket nothing could be served,
    // hence the abort.
    if (!listen(QHostAddress::LocalHost, 0))
        std::abort();
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Serves at once in case the whole request arrived before readyRead was connected.
            serve(socket);
        }
    });
}

QString LoopbackResponder::root() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

QByteArray LoopbackResponder::response(int status, const QByteArray& contentType, const QByteArray& body)
{
    QByteArray type = contentType;
    type.replace('\r', ' ').replace('\n', ' ');
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Fuzz\r\n";
    if (!type.isEmpty())
        raw += "Content-Type: " + type + "\r\n";
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return raw + body;
}

void LoopbackResponder::serve(QTcpSocket* socket)
{
    // The request is read whole first (headers, then Content-Length bytes of body), so the
    // client never sees its upload cut off by our answer.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (socket->property("answered").toBool())
        return;
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray& line : request.left(headerEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // Waits for the headers, the 4 bytes of the blank line and the whole body; e.g. headers ending
    // at 100 with length 42 need 146 bytes.
    if (request.size() < headerEnd + 4 + length)
        return;
    socket->setProperty("answered", true);
    ++m_answered;
    socket->write(m_reply);
    socket->disconnectFromHost();
}

bool LoopbackResponder::runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    // Carries out pending deleteLater requests, so sockets closed during the loop are freed before
    // returning.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done();
}

bool LoopbackResponder::clientBusy() const
{
    const QString prefix = root() + QLatin1Char('/');
    for (QNetworkAccessManager* manager : QCoreApplication::instance()->findChildren<QNetworkAccessManager*>())
        for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>())
            if (!reply->isFinished() && reply->url().toString().startsWith(prefix))
                return true;
    return false;
}
