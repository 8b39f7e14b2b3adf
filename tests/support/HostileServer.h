#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// An HTTP server on loopback that answers every request with whatever the test sets, however
// large: a body of an exact size built from a prefix, padding and a suffix, or one that never
// ends. It counts the body bytes it managed to hand to the kernel, so a test can tell how much a
// client read before it hung up. Bounded itself: at most kMaxBodyBytes and kMaxSeconds a
// connection. Connections are served on threads of its own, so the client under test may run
// its event loop undisturbed.
class HostileServer {
public:
    static constexpr qint64 kMaxBodyBytes = 512LL * 1024 * 1024;
    static constexpr int kMaxSeconds = 60;

    struct Answer {
        int status = 200;
        QByteArray contentType = "text/plain";
        QList<QPair<QByteArray, QByteArray>> headers;   // more header lines
        // The body: `body` as it is when set; otherwise prefix + padding + suffix, bodyBytes long.
        QByteArray body;
        QByteArray prefix;
        QByteArray suffix;
        char padding = 'x';
        qint64 bodyBytes = 0;
        bool announceLength = true;   // Content-Length; otherwise the body ends when the connection does
        bool endless = false;         // prefix, then padding until the client goes (no length)
    };

    HostileServer();
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    void setAnswer(const Answer& answer);
    QString root() const;   // "http://127.0.0.1:<port>"
    int port() const { return m_port; }

    // Body bytes written so far, over every connection.
    qint64 bodyBytesSent() const { return m_sent; }
    // Connections whose answer has ended (sent whole, or the client hung up).
    int connectionsEnded() const { return m_ended; }
    // Connections that ended because the client went away before the body was all sent.
    int clientHangUps() const { return m_hangUps; }
    void resetCounts();

    // A JSON object `{"resultCode":"SUCCESS","pad":"xxx…"}` exactly `bytes` long.
    static Answer jsonOfSize(qint64 bytes);
    // A PNG of a small picture padded with an ancillary chunk to exactly `bytes`.
    static QByteArray pngOfSize(qint64 bytes);

private:
    void acceptLoop();
    void serve(int fd);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_ended{0};
    std::atomic<int> m_hangUps{0};
    mutable std::mutex m_mutex;
    Answer m_answer;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
};
