#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

// httplib's task queue with a thread for every job waiting, up to a limit, rather than a fixed
// number: a job that waits on a slow peer then holds up no other. Idle threads wait for the
// next job and are kept until shutdown, which runs the jobs still queued and joins them all.
class WorkersOnDemand : public httplib::TaskQueue {
public:
    explicit WorkersOnDemand(std::size_t limit);

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

private:
    void work();

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool shuttingDown_ = false;
};

} // namespace sim
