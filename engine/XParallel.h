// Work of very large clouds spread over the processor cores: a small pool of threads that run
// the parts of one job and return when all parts are done. The caller's thread takes part, so
// a job of one part runs on the caller alone. Built with VX_SINGLE_CORE, every job runs on the
// caller and no thread is started.
#pragma once

#include <cstddef>
#include <functional>

namespace vx {

// Threads a job may use: the cores this process may run on (its affinity), unless set.
int EngineThreads();
// n > 0 limits the engine to n threads; 0 restores the default.
void SetEngineThreads(int n);

// Objects from which projecting and painting a frame are split over the threads (below it the
// cost of waking threads exceeds what they save). 0 restores the default.
std::size_t ParallelThreshold();
void SetParallelThreshold(std::size_t objects);

// The number of parts a job over m objects is split into (1 below the threshold).
int PartsFor(std::size_t m);

// Runs fn(part) for part = 0 .. parts-1, the parts spread over the pool and the caller; returns
// when every part has finished. fn must not throw.
void RunParts(int parts, const std::function<void(int)> &fn);

// RunParts for any callable; fn is referred to, not copied, so that running a job allocates
// nothing (a frame is painted without allocating), and one part runs on the caller directly.
template <class Fn> void ParallelRun(int parts, const Fn &fn)
{
    if (parts == 1) {
        fn(0);
        return;
    }
    RunParts(parts, std::function<void(int)>(std::cref(fn)));
}

} // namespace vx
