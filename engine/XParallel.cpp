#include "XParallel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <sched.h>

#ifndef VX_SINGLE_CORE
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace vx {

namespace {

// Measured with BM_ProjectPaint and BM_ShowFrame: below about 200 000 objects a frame takes
// well under a millisecond on one core and waking the pool costs more than it gains.
constexpr std::size_t DefaultThreshold = 200000;

std::atomic<int> threadLimit{0};
std::atomic<std::size_t> threshold{DefaultThreshold};

int AffinityCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    return 1;
}

#ifndef VX_SINGLE_CORE
// Workers sleep until a job is posted, take parts by an atomic counter and report each part
// done; the poster takes parts too and waits until every part is done.
class Pool
{
public:
    explicit Pool(int workers)
    {
        for (int t = 0; t < workers; ++t)
            threads_.emplace_back([this] { work(); });
    }
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto &t : threads_)
            t.join();
    }
    int workers() const { return static_cast<int>(threads_.size()); }

    void run(int parts, const std::function<void(int)> &fn)
    {
        std::lock_guard<std::mutex> jobLock(jobMutex_); // one job at a time
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fn_ = &fn;
            parts_ = parts;
            done_ = 0;
            ++generation_;
            next_.store(std::uint64_t(generation_) << 32);
        }
        wake_.notify_all();
        takeParts(fn, parts, generation_);
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return done_ == parts_; });
        fn_ = nullptr;
    }

private:
    // Parts are numbered per job: the counter holds the job's generation in its high half, so
    // a worker that wakes late for a job already finished takes nothing from the next one.
    void takeParts(const std::function<void(int)> &fn, int parts, std::uint32_t generation)
    {
        int finished = 0;
        for (;;) {
            std::uint64_t v = next_.load();
            bool got = false;
            while (static_cast<std::uint32_t>(v >> 32) == generation &&
                   static_cast<int>(v & 0xFFFFFFFFu) < parts) {
                if (next_.compare_exchange_weak(v, v + 1)) {
                    got = true;
                    break;
                }
            }
            if (!got)
                break;
            fn(static_cast<int>(v & 0xFFFFFFFFu));
            ++finished;
        }
        if (finished > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ += finished;
            if (done_ == parts_)
                finished_.notify_all();
        }
    }

    void work()
    {
        std::uint32_t seen = 0;
        for (;;) {
            const std::function<void(int)> *fn;
            int parts;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_)
                    return;
                seen = generation_;
                fn = fn_;
                parts = parts_;
            }
            if (fn)
                takeParts(*fn, parts, seen);
        }
    }

    std::vector<std::thread> threads_;
    std::mutex jobMutex_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    const std::function<void(int)> *fn_ = nullptr;
    int parts_ = 0;
    int done_ = 0;
    std::atomic<std::uint64_t> next_{0};
    std::uint32_t generation_ = 0;
    bool stop_ = false;
};

Pool &ThePool()
{
    static Pool pool(std::max(0, AffinityCores() - 1));
    return pool;
}
#endif

} // namespace

int EngineThreads()
{
#ifdef VX_SINGLE_CORE
    return 1;
#else
    const int limit = threadLimit.load();
    static const int cores = AffinityCores();
    return limit > 0 ? limit : cores;
#endif
}

void SetEngineThreads(int n)
{
    threadLimit.store(std::max(0, n));
}

std::size_t ParallelThreshold()
{
    return threshold.load();
}

void SetParallelThreshold(std::size_t objects)
{
    threshold.store(objects > 0 ? objects : DefaultThreshold);
}

int PartsFor(std::size_t m)
{
    if (m < ParallelThreshold())
        return 1;
    return std::max(1, EngineThreads());
}

void RunParts(int parts, const std::function<void(int)> &fn)
{
    if (parts <= 0)
        return;
#ifndef VX_SINGLE_CORE
    if (parts > 1) {
        ThePool().run(parts, fn);
        return;
    }
#endif
    for (int p = 0; p < parts; ++p)
        fn(p);
}

} // namespace vx
