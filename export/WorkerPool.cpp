/*
 * Worker threads sleep on one condition variable and take tasks from the front of a shared queue,
 * with one mutex guarding both the queue and the stop flag.
 */
#include "WorkerPool.h"

#include <sched.h>

namespace vx {

int AvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? static_cast<int>(hw) : 1;
}

TWorkerPool::TWorkerPool(int threads)
{
    threads_ = threads <= 0 ? AvailableCores() : threads;
    if (threads_ <= 1) {
        threads_ = 1;
        return;
    }
    workers_.reserve(static_cast<std::size_t>(threads_));
    for (int i = 0; i < threads_; ++i)
        workers_.emplace_back([this] { run(); });
}

TWorkerPool::~TWorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so that a worker that has tested the condition but is not yet
        // asleep cannot miss the wake-up.
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread &t : workers_)
        t.join();
}

void TWorkerPool::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The wait ends with an empty queue only when stopping, so tasks still queued run
            // before the thread ends.
            if (queue_.empty())
                return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

} // namespace vx
