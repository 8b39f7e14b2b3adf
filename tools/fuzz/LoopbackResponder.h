#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include <functional>

// A tiny HTTP server in the fuzz process: every request that reaches it, read whole, is answered
// with the same raw bytes and the connection closed. The client under test thus gets the fuzz
// input through a real loopback socket and its real HTTP stack.
class LoopbackResponder : public QTcpServer {
    Q_OBJECT
public:
    explicit LoopbackResponder(QObject* parent = nullptr);

    // "http://127.0.0.1:<port>"; listens from construction on.
    QString root() const;

    // What every following request is answered with: a whole HTTP response, status line on.
    void setReply(const QByteArray& raw) { m_reply = raw; }
    // A response with the usual framing: status line, Content-Type (line breaks taken out, left
    // out when empty), Content-Length, Connection: close, then the body.
    static QByteArray response(int status, const QByteArray& contentType, const QByteArray& body);

    // Requests answered since construction.
    int answered() const { return m_answered; }

    // Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`. Objects
    // whose deletion was asked for on the way are gone when it returns.
    static bool runUntil(const std::function<bool()>& done, int timeoutMs);
    // Whether a reply of a request to this responder is still open anywhere in the process.
    bool clientBusy() const;

private:
    void serve(class QTcpSocket* socket);

    QByteArray m_reply;
    int m_answered = 0;
};
