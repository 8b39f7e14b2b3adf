#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>

namespace sim {

// httplib's server with two guards against peers that hold it up:
//
// - A whole-request deadline. httplib only bounds each single read (the read time-out), so a
//   peer that sends one header line every few seconds keeps its worker for ever. Here every
//   connection reads through a DeadlineStream, whose reads give up once the request has been
//   arriving for longer than the deadline, whatever the pace of its bytes; the same stream caps
//   the bytes a request may send, so a fast peer cannot pile up headers for the whole deadline.
//   The deadline bounds reading only: an answer held on purpose (an injected delay) and the
//   writing of a reply keep their own limits.
// - Workers on demand (WorkersOnDemand): a thread for every connection waiting, up to
//   maxWorkers, instead of httplib's fixed handful. Slow peers then cost a thread each for at
//   most the deadline, and the others' requests are answered meanwhile.
//
// - Kept-alive connections with two bounds: a connection waits at most keepAliveIdle for its
//   next request and serves at most maxRequestsPerConnection requests (the last answer says
//   "Connection: close"), so an idle peer holds a worker for a bounded time. Each request on
//   the connection has its own deadline, counted from its first byte. After a request whose
//   reading or writing failed (deadline, size, time-out) the connection closes: the rest of what
//   such a peer sends is no request.
//
// cutConnections() ends every open connection at once (blocked reads and writes fail), so a
// stop need not wait for any peer.
class HttpServer : public httplib::Server {
public:
    static constexpr std::size_t maxWorkers = 512;
    static constexpr std::chrono::seconds defaultKeepAliveIdle{5};
    static constexpr std::size_t defaultMaxRequestsPerConnection = 100;

    HttpServer(std::chrono::milliseconds requestDeadline, std::size_t maxRequestBytes);

    // Before listening. A count of 1 closes every connection after its answer.
    void setKeepAlive(std::chrono::milliseconds idle, std::size_t maxRequestsPerConnection);

    void cutConnections();

    // Connections accepted so far (how tests see whether a client reuses its connections).
    std::size_t connectionsAccepted() const { return accepted_; }

private:
    // httplib hands every accepted socket to this (a private virtual of httplib::Server).
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds requestDeadline_;
    std::size_t maxRequestBytes_;
    std::chrono::milliseconds keepAliveIdle_ = defaultKeepAliveIdle;
    std::atomic<std::size_t> accepted_{0};
    std::mutex connectionsMutex_;
    std::set<socket_t> connections_;
    bool cut_ = false;
};

} // namespace sim
