#include "HttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include "DeadlineStream.h"
#include "WorkersOnDemand.h"

namespace sim {

namespace {

std::chrono::milliseconds durationOf(time_t seconds, time_t microseconds)
{
    return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

} // namespace

HttpServer::HttpServer(std::chrono::milliseconds requestDeadline, std::size_t maxRequestBytes)
    : requestDeadline_(requestDeadline)
    , maxRequestBytes_(maxRequestBytes)
{
    new_task_queue = [] { return new WorkersOnDemand(maxWorkers); };
}

void HttpServer::cutConnections()
{
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    cut_ = true;
    for (const socket_t sock : connections_)
        ::shutdown(sock, SHUT_RDWR);
}

bool HttpServer::process_and_close_socket(socket_t sock)
{
    // The deadline runs from when a worker takes the connection; with workers on demand that is
    // as it arrives.
    const auto deadline = DeadlineStream::Clock::now() + requestDeadline_;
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
        // One request per connection: the client opens one per request anyway, and no idle
        // connection can hold a worker.
        bool closed = false;
        answered = process_request(stream, true, closed, nullptr);
        std::lock_guard<std::mutex> lock(connectionsMutex_);
        connections_.erase(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return answered;
}

} // namespace sim
