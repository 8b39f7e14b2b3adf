/*
 * Runs httplib's jobs on threads made as needed. enqueue() adds a thread when queued jobs
 * outnumber idle threads and the limit allows; otherwise it wakes one idle thread. Example: with
 * limit 4, two threads, one idle and two jobs queued, 2 > 1, so a third thread starts.
 */
#include "WorkersOnDemand.h"

namespace sim {

WorkersOnDemand::WorkersOnDemand(std::size_t limit)
    : limit_(limit)
{
}

void WorkersOnDemand::enqueue(std::function<void()> job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && threads_.size() < limit_)
        threads_.emplace_back([this] { work(); });
    else
        wake_.notify_one();
}

void WorkersOnDemand::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shuttingDown_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void WorkersOnDemand::work()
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
        // Unlocked while the job runs, so other jobs can be queued and picked up meanwhile.
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace sim
