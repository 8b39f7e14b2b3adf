/*
 * Implements httplib's stream over a raw socket, with poll-based waits and a 4096-byte read
 * buffer. Reads drain the buffer first. When it is empty they refill it with one recv capped by
 * the remaining allowance, after waiting no longer than both the request deadline and the read
 * time-out. Any failed wait or socket call sets failed_, and beginRequest does not clear it.
 */
#include "DeadlineStream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

// Waits up to timeout for the socket to become ready for `events`; EINTR does not end the wait
// early.
bool waitFor(int sock, short events, std::chrono::milliseconds timeout)
{
    // The end time is fixed once and the remainder is recomputed on each pass, so retries after
    // EINTR never stretch the total wait. The remainder is clamped at 0 because a negative poll
    // time-out waits forever.
    const auto until = DeadlineStream::Clock::now() + timeout;
    for (;;) {
        pollfd entry{sock, events, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - DeadlineStream::Clock::now());
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        // poll also counts error and hang-up conditions as ready; the recv that follows then
        // reports them.
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

void addressOf(int sock, bool peer, std::string& ip, int& port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int got = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                         : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    // On any failure, ip and port keep whatever values the caller had put in them.
    if (got != 0)
        return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    // NI_NUMERICHOST and NI_NUMERICSERV yield numeric texts without any name lookup.
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                      sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

} // namespace

DeadlineStream::DeadlineStream(int sock, Clock::time_point deadline, std::size_t allowance,
                               std::chrono::milliseconds readTimeout,
                               std::chrono::milliseconds writeTimeout)
    : sock_(sock)
    , deadline_(deadline)
    , allowance_(allowance)
    , readTimeout_(readTimeout)
    , writeTimeout_(writeTimeout)
{
}

bool DeadlineStream::waitForRequest(std::chrono::milliseconds idle) const
{
    // Bytes already in the buffer count as a waiting request without polling.
    return next_ < filled_ || waitFor(sock_, POLLIN, idle);
}

void DeadlineStream::beginRequest(Clock::time_point deadline, std::size_t allowance)
{
    deadline_ = deadline;
    allowance_ = allowance;
}

bool DeadlineStream::is_readable() const
{
    if (next_ < filled_)
        return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0)
        return false;
    // With 3 s left before the deadline and a 5 s read time-out, the wait lasts at most 3 s.
    return waitFor(sock_, POLLIN, std::min(left, readTimeout_));
}

bool DeadlineStream::is_writable() const
{
    return waitFor(sock_, POLLOUT, writeTimeout_);
}

ssize_t DeadlineStream::read(char* ptr, std::size_t size)
{
    if (next_ == filled_) {
        if (allowance_ == 0 || !is_readable()) {
            failed_ = true;
            return -1;
        }
        ssize_t got;
        do
            got = ::recv(sock_, buffer_, std::min(sizeof buffer_, allowance_), 0);
        while (got < 0 && errno == EINTR);
        // A result of 0 means the peer closed; it is returned as it is and still marks the stream
        // failed.
        if (got <= 0) {
            failed_ = true;
            return got;
        }
        allowance_ -= static_cast<std::size_t>(got);
        next_ = 0;
        filled_ = static_cast<std::size_t>(got);
    }
    // Only what is buffered is copied, which may be fewer bytes than were asked for.
    const std::size_t n = std::min(size, filled_ - next_);
    std::memcpy(ptr, buffer_ + next_, n);
    next_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t DeadlineStream::write(const char* ptr, std::size_t size)
{
    if (!is_writable()) {
        failed_ = true;
        return -1;
    }
    ssize_t sent;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; a short send
    // is returned as its count.
    do
        sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        failed_ = true;
    return sent;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    addressOf(sock_, true, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    addressOf(sock_, false, ip, port);
}

} // namespace sim
