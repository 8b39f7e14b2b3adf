#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace sim {

// One server connection's reads and writes for httplib. Reads end at the request's deadline,
// however steadily its bytes trickle in, and after a byte allowance; each read and write also
// waits no longer than its own time-out. Reads are buffered: httplib reads a request line by
// line, often a byte at a time.
class DeadlineStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    DeadlineStream(int sock, Clock::time_point deadline, std::size_t allowance,
                   std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout);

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
};

} // namespace sim
