// A fixed set of worker threads that run submitted tasks in the order given. With one thread
// (or fewer) a task runs on the caller's thread when it is submitted, so a one-core run uses
// exactly one core.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vx {

// The cores this process may run on (its CPU affinity), at least 1.
int AvailableCores();

class TWorkerPool
{
public:
    // threads <= 0: one per available core.
    explicit TWorkerPool(int threads);
    ~TWorkerPool(); // finishes the queued tasks, then joins
    TWorkerPool(const TWorkerPool &) = delete;
    TWorkerPool &operator=(const TWorkerPool &) = delete;

    int Threads() const { return threads_; }

    template <class F> auto Submit(F fn) -> std::future<decltype(fn())>
    {
        using R = decltype(fn());
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> result = task->get_future();
        if (workers_.empty()) {
            (*task)();
            return result;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.emplace_back([task] { (*task)(); });
        }
        ready_.notify_one();
        return result;
    }

private:
    void run();
    int threads_ = 1;
    std::vector<std::thread> workers_;
    std::deque<std::function<void()>> queue_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool stopping_ = false;
};

} // namespace vx
