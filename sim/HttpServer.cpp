#include "HttpServer.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

namespace sim {

namespace {

using SteadyClock = std::chrono::steady_clock;

int millisecondsOf(time_t seconds, time_t microseconds)
{
    return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

// Waits up to timeoutMs for the socket to become ready for `events`; EINTR does not end the
// wait early.
bool waitFor(int sock, short events, int timeoutMs)
{
    const auto until = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        pollfd entry{sock, events, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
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
    if (got != 0)
        return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                      sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// One connection's reads and writes. Reads are buffered (httplib reads a request line by line,
// often a byte at a time) and end at the request's deadline or its byte allowance.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, SteadyClock::time_point deadline, std::size_t allowance,
                   int readTimeoutMs, int writeTimeoutMs)
        : sock_(sock)
        , deadline_(deadline)
        , allowance_(allowance)
        , readTimeoutMs_(readTimeoutMs)
        , writeTimeoutMs_(writeTimeoutMs)
    {
    }

    bool is_readable() const override
    {
        if (next_ < filled_)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - SteadyClock::now());
        if (left.count() <= 0)
            return false;
        return waitFor(sock_, POLLIN, static_cast<int>(std::min<long long>(left.count(), readTimeoutMs_)));
    }

    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeTimeoutMs_); }

    ssize_t read(char* ptr, std::size_t size) override
    {
        if (next_ == filled_) {
            if (allowance_ == 0 || !is_readable())
                return -1;
            ssize_t got;
            do
                got = ::recv(sock_, buffer_, std::min(sizeof buffer_, allowance_), 0);
            while (got < 0 && errno == EINTR);
            if (got <= 0)
                return got;
            allowance_ -= static_cast<std::size_t>(got);
            next_ = 0;
            filled_ = static_cast<std::size_t>(got);
        }
        const std::size_t n = std::min(size, filled_ - next_);
        std::memcpy(ptr, buffer_ + next_, n);
        next_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, std::size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t sent;
        do
            sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    int sock_;
    SteadyClock::time_point deadline_;
    std::size_t allowance_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    char buffer_[4096];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
};

// A thread for every job waiting, up to a limit; idle threads wait for the next job. Threads
// are kept until shutdown, which runs the jobs still queued and joins them all.
class WorkersOnDemand : public httplib::TaskQueue {
public:
    explicit WorkersOnDemand(std::size_t limit)
        : limit_(limit)
    {
    }

    void enqueue(std::function<void()> job) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > idle_ && threads_.size() < limit_)
            threads_.emplace_back([this] { work(); });
        else
            wake_.notify_one();
    }

    void shutdown() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shuttingDown_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_)
            thread.join();
    }

private:
    void work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return !jobs_.empty() || shuttingDown_; });
            --idle_;
            if (jobs_.empty())
                return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool shuttingDown_ = false;
};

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
    const auto deadline = SteadyClock::now() + requestDeadline_;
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
                              millisecondsOf(read_timeout_sec_, read_timeout_usec_),
                              millisecondsOf(write_timeout_sec_, write_timeout_usec_));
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
