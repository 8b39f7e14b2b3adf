/*
 * Replaces httplib's per-connection loop with one that reads every request through a
 * DeadlineStream. It records each open socket so cutConnections can shut it down, and counts
 * accepted connections. The constructor installs the on-demand worker queue. setKeepAlive sets
 * both the local idle wait and httplib's keep-alive fields, and the loop takes its request cap
 * from one of those fields.
 */
#include "HttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "DeadlineStream.h"
#include "WorkersOnDemand.h"

namespace sim {

namespace {

std::chrono::milliseconds durationOf(time_t seconds, time_t microseconds)
{
    // Turns httplib's split seconds and microseconds into milliseconds, dropping any
    // sub-millisecond rest: 2 s and 1500 us give 2001 ms.
    return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

} // namespace

HttpServer::HttpServer(std::chrono::milliseconds requestDeadline, std::size_t maxRequestBytes)
    : requestDeadline_(requestDeadline)
    , maxRequestBytes_(maxRequestBytes)
{
    // httplib builds its task queue through this factory, so connections get workers on demand, up
    // to maxWorkers.
    new_task_queue = [] { return new WorkersOnDemand(maxWorkers); };
    setKeepAlive(defaultKeepAliveIdle, defaultMaxRequestsPerConnection);
}

void HttpServer::setKeepAlive(std::chrono::milliseconds idle, std::size_t maxRequestsPerConnection)
{
    keepAliveIdle_ = idle;
    // httplib's own fields, for the Keep-Alive header of every answer.
    keep_alive_timeout_sec_ = static_cast<time_t>(std::chrono::ceil<std::chrono::seconds>(idle).count());
    // Kept at least 1, because the serving loop runs this many times and 0 would answer nothing.
    keep_alive_max_count_ = std::max<std::size_t>(maxRequestsPerConnection, 1);
}

void HttpServer::cutConnections()
{
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    // cut_ is set under the same lock as the insert in process_and_close_socket. A connection that
    // registers later therefore sees it and is closed unserved. The shutdown wakes any read or
    // write blocked on a registered socket.
    cut_ = true;
    for (const socket_t sock : connections_)
        ::shutdown(sock, SHUT_RDWR);
}

bool HttpServer::process_and_close_socket(socket_t sock)
{
    // The first deadline runs from when a worker takes the connection; with workers on demand
    // that is as it arrives.
    const auto deadline = DeadlineStream::Clock::now() + requestDeadline_;
    // Counted before the cut check, so connections closed unserved after a cut are counted too.
    ++accepted_;
    bool answered = false;
    bool open = false;
    {
        std::lock_guard<std::mutex> lock(connectionsMutex_);
        open = !cut_;
        if (open)
            connections_.insert(sock);
    }
    if (open) {
        DeadlineStream stream(sock, deadline, maxRequestBytes_,
                              durationOf(read_timeout_sec_, read_timeout_usec_),
                              durationOf(write_timeout_sec_, write_timeout_usec_));
        // With a cap of 3 the loop serves requests 0, 1 and 2 at most. Only request 0 uses the
        // deadline taken on arrival.
        for (std::size_t served = 0; served < keep_alive_max_count_; ++served) {
            if (served > 0) {
                // Between requests the stream waits up to keepAliveIdle_ for more bytes. If the
                // peer is silent or closes, the loop ends.
                if (!stream.waitForRequest(keepAliveIdle_))
                    break;
                // Gives the next request a fresh deadline and byte budget.
                stream.beginRequest(DeadlineStream::Clock::now() + requestDeadline_, maxRequestBytes_);
            }
            // The request that reaches the cap, and any request once the listening socket is
            // invalid, is answered as the last one, with Connection: close.
            const bool last = served + 1 == keep_alive_max_count_ || svr_sock_ == INVALID_SOCKET;
            bool closed = false;
            answered = process_request(stream, last, closed, nullptr);
            // After a failed read or write the stream may stand mid-request, so the connection is
            // not reused.
            if (!answered || closed || stream.failed())
                break;
        }
        std::lock_guard<std::mutex> lock(connectionsMutex_);
        connections_.erase(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return answered;
}

} // namespace sim
