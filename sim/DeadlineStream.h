#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace sim {

// One server connection's reads and writes for httplib. Reads end at the request's deadline,
// however steadily its bytes trickle in, and after a byte allowance; each read and write also
// waits no longer than its own time-out. Reads are buffered: httplib reads a request line by
// line, often a byte at a time. On a kept-alive connection each request gets a deadline and an
// allowance of its own (beginRequest); bytes of the next request already buffered stay.
class DeadlineStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    DeadlineStream(int sock, Clock::time_point deadline, std::size_t allowance,
                   std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout);

    // Waits up to `idle` for the first byte of another request (or the peer's close, which the
    // next read reports); false when nothing came.
    bool waitForRequest(std::chrono::milliseconds idle) const;
    // Starts the next request on this connection: a new deadline and byte allowance.
    void beginRequest(Clock::time_point deadline, std::size_t allowance);
    // True once a read or write failed: the deadline or allowance ran out, a time-out, a reset.
    // What the peer sends after that is no request to answer.
    bool failed() const { return failed_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return sock_; }

private:
    int sock_;
    Clock::time_point deadline_;
    std::size_t allowance_;
    std::chrono::milliseconds readTimeout_;
    std::chrono::milliseconds writeTimeout_;
    char buffer_[4096];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool failed_ = false;
};

} // namespace sim
