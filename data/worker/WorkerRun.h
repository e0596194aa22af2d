// Runs one piece of untrusted work (reading a file the user picked) in a worker process.
//
// The worker is a program of ours started for one task; whatever it does (crash, leak, loop,
// allocate without end) ends only the worker. The parent sets limits before the program starts
// (address space, CPU time, no core files), waits for it with a wall-clock deadline and watches
// its resident memory, and kills it at once when the caller stops waiting (Esc). The worker
// writes its result to its standard output, a pipe read here; the worker side (WorkerSide.h)
// closes itself off from everything but that pipe and the file it reads.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vx::worker {

struct TLimits {
    std::uint64_t addressSpace = std::uint64_t(4) << 30; // bytes of virtual memory (RLIMIT_AS)
    std::uint64_t residentMemory = std::uint64_t(2) << 30; // bytes of RAM, watched by the parent
    int cpuSeconds = 60;                                 // RLIMIT_CPU
    int wallMillis = 120000;                             // deadline from the start
    std::uint64_t outputBytes = std::uint64_t(1) << 30;  // most the worker may send back
};

enum class TOutcome {
    Done,        // exited normally with status 0: the output is the result
    Failed,      // exited with another status (the task failed and said so, or broke)
    Crashed,     // ended by a signal it got from itself (a fault, an abort, a forbidden call)
    OutOfMemory, // over its memory limit (address space, resident memory or output)
    TooLong,     // over its CPU time or past the deadline
    Stopped,     // the caller stopped waiting; the worker was killed
    NotStarted,  // the program could not be started
};

struct TRunResult {
    TOutcome outcome = TOutcome::NotStarted;
    QByteArray output; // what the worker wrote to its standard output
    int exitCode = 0;  // Done, Failed
    int signal = 0;    // Crashed, and the kills of OutOfMemory, TooLong, Stopped
    std::uint64_t peakResident = 0; // largest resident memory seen, bytes
    QString detail;    // technical detail for logs and tests
};

// Exit status by which a worker says it ran out of memory (an allocation failed under its
// address-space limit).
inline constexpr int kExitNoMemory = 86;

// Called about every 20 ms while the worker runs; false kills the worker at once.
using TKeepWaiting = std::function<bool()>;

// Called with the whole output so far whenever more of it has come (a worker that reports its
// progress as it goes).
using TOutputSeen = std::function<void(const QByteArray &output)>;

// Starts `program` with `arguments` under `limits` and waits for it. `inputFd`, when >= 0, is
// given to the worker as its descriptor 3 (the file it reads, opened here read-only).
TRunResult runWorker(const QString &program, const QStringList &arguments, const TLimits &limits,
                     const TKeepWaiting &keepWaiting = {}, int inputFd = -1,
                     const TOutputSeen &outputSeen = {});

} // namespace vx::worker
