/*
 * Runs a loopback HTTP server whose every answer comes from one Answer that tests swap under a
 * mutex. The constructor binds a kernel-chosen port and starts an accept thread, and each accepted
 * connection gets its own worker thread. That thread reads one request, copies the current Answer,
 * writes the head and body through sendAll and closes. Shared atomics count body bytes sent,
 * connections ended and unfinished sends. m_stopping makes every loop give up within about 100 ms,
 * so the destructor can join all threads.
 */
#include "HostileServer.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

namespace {

// Table-driven CRC-32, as PNG chunks carry; the table is built once, on the first call.
quint32 crc32(const QByteArray& bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ static_cast<quint8>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

// Writes all of data unless the client goes or the server stops; false when it did not.
bool sendAll(int fd, const char* data, qint64 size, const std::atomic<bool>& stopping,
             std::chrono::steady_clock::time_point deadline, std::atomic<qint64>* counter)
{
    // Polls in 100 ms slices so a stop or the connection deadline is noticed between writes. Each
    // send takes at most 64 KiB and never blocks, and MSG_NOSIGNAL turns a closed peer into an
    // error rather than a SIGPIPE to the test process.
    while (size > 0) {
        if (stopping || std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP))
            return false;
        const ssize_t n = ::send(fd, data, size_t(qMin<qint64>(size, 64 * 1024)), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        // Counted as they leave, so a client that hangs up midway still shows how far it got.
        if (counter)
            *counter += n;
    }
    return true;
}

}   // namespace

HostileServer::HostileServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back into m_port before
    // the accept thread starts.
    address.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

HostileServer::~HostileServer()
{
    m_stopping = true;
    // The acceptor is joined first: only it adds to m_workers, so the list is complete before the
    // workers are joined.
    m_acceptor.join();
    for (std::thread& worker : m_workers)
        worker.join();
    ::close(m_listen);
}

void HostileServer::setAnswer(const Answer& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
}

QString HostileServer::root() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HostileServer::resetCounts()
{
    m_sent = 0;
    m_ended = 0;
    m_hangUps = 0;
}

void HostileServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        m_workers.emplace_back([this, fd] { serve(fd); });
    }
}

void HostileServer::serve(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kMaxSeconds);
    // The request: headers, then as many body bytes as Content-Length says.
    QByteArray request;
    qint64 wanted = -1;
    while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[16 * 1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, n);
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        // Content-Length is read once, from the first complete header block; with none the body is
        // taken as empty. For example, headers ending at offset 100 with Content-Length 20 stop
        // the read once 124 bytes have arrived.
        if (wanted < 0) {
            wanted = 0;
            for (const QByteArray& line : request.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    wanted = line.mid(15).trimmed().toLongLong();
        }
        if (request.size() - end - 4 >= wanted)
            break;
    }

    Answer answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock only after the request is in, so the Answer set last before that
        // moment is the one this connection gets.
        answer = m_answer;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Hostile\r\n";
    if (!answer.contentType.isEmpty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    const qint64 total = answer.body.isEmpty() ? answer.bodyBytes : answer.body.size();
    if (answer.announceLength && !answer.endless)
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    head += "Connection: close\r\n\r\n";

    bool whole = sendAll(fd, head.constData(), head.size(), m_stopping, deadline, nullptr);
    if (whole && !answer.body.isEmpty()) {
        whole = sendAll(fd, answer.body.constData(), answer.body.size(), m_stopping, deadline, &m_sent);
    } else if (whole) {
        whole = sendAll(fd, answer.prefix.constData(), answer.prefix.size(), m_stopping, deadline, &m_sent);
        const QByteArray block(64 * 1024, answer.padding);
        // The padding fills whatever the total leaves: jsonOfSize(100) has a 31-byte prefix and a
        // 2-byte suffix, so 67 padding bytes go out. An endless answer sends kMaxBodyBytes of
        // padding and no suffix.
        qint64 left = answer.endless ? kMaxBodyBytes : total - answer.prefix.size() - answer.suffix.size();
        while (whole && left > 0) {
            const qint64 n = qMin<qint64>(left, block.size());
            whole = sendAll(fd, block.constData(), n, m_stopping, deadline, &m_sent);
            left -= n;
        }
        if (whole && !answer.endless)
            whole = sendAll(fd, answer.suffix.constData(), answer.suffix.size(), m_stopping, deadline, &m_sent);
    }
    // Any unfinished send counts, whether the client went or kMaxSeconds passed, unless the server
    // itself is stopping.
    if (!whole && !m_stopping)
        ++m_hangUps;
    ::shutdown(fd, SHUT_WR);
    // Let the client read the end before the socket goes.
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 200);
    ::close(fd);
    // Raised only after close, so a test that waits on connectionsEnded() knows the socket is
    // gone.
    ++m_ended;
}

HostileServer::Answer HostileServer::jsonOfSize(qint64 bytes)
{
    Answer answer;
    answer.prefix = R"({"resultCode":"SUCCESS","pad":")";
    answer.suffix = R"("})";
    answer.bodyBytes = bytes;
    return answer;
}

QByteArray HostileServer::pngOfSize(qint64 bytes)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x80, 0xc0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // After the signature (8) and IHDR (25): a private ancillary chunk that decoders skip.
    const qsizetype at = 8 + 25;
    const qint64 overhead = 12;   // length, type, CRC
    // Example: a 150-byte picture asked for at 1000 bytes gets an 838-byte chunk payload, 850
    // bytes with its length, type and CRC fields. When bytes is below the picture's size plus 12,
    // the unpadded PNG is returned, larger than asked.
    const qint64 padding = bytes - png.size() - overhead;
    if (padding < 0)
        return png;
    const QByteArray typeAndData = "prVt" + QByteArray(padding, 'x');
    // The length field counts only the data, while the CRC covers type and data, as PNG lays
    // chunks out.
    const QByteArray chunk = bigEndian(quint32(padding)) + typeAndData + bigEndian(crc32(typeAndData));
    png.insert(at, chunk);
    return png;
}
