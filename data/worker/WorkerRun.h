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
// progress as it goes). Gives the size the output is known to reach (from the head of a frame
// still coming), or 0: the output's buffer is sized for it at once instead of growing.
using TOutputSeen = std::function<std::uint64_t(const QByteArray &output)>;

// Starts `program` with `arguments` under `limits` and waits for it. `inputFd`, when >= 0, is
// given to the worker as its descriptor 3 (the file it reads, opened here read-only).
TRunResult runWorker(const QString &program, const QStringList &arguments, const TLimits &limits,
                     const TKeepWaiting &keepWaiting = {}, int inputFd = -1,
                     const TOutputSeen &outputSeen = {});

// Whether the output so far holds a whole reply to a session's request.
using TReplyComplete = std::function<bool(const QByteArray &output)>;

// A worker kept running for several requests on one input (the workbook the data-source dialog
// lists, then the records of the load), so that the file is read and parsed once. The worker gets
// its requests on its standard input (RequestBytes, read by worker::readRequest) and answers each
// on its standard output. Its limits hold for each request: the deadline counts from the request,
// the resident memory is watched while it answers; between requests it only waits. Any outcome of
// a request but Done ends the session (the worker is killed); so do end() and the destructor.
class TSession
{
public:
    TSession() = default;
    ~TSession();
    TSession(const TSession &) = delete;
    TSession &operator=(const TSession &) = delete;

    // Starts the worker as runWorker does; false (detail set) when it could not be started.
    // `inputFd` < 0: a spare, started without its input (see handOver).
    bool start(const QString &program, const QStringList &arguments, const TLimits &limits,
               int inputFd, QString *detail = nullptr);
    // A spare worker (started without input, ahead of need) says kSpareReady once it has made
    // itself ready and closed itself off: whether it has said so yet, without waiting. False
    // when it has ended.
    bool ready();
    // Hands a spare its input: the descriptor `fd` (passed over the request socket, so the
    // worker holds the very file opened here) with the request `items` (what the task needs to
    // know of it), and waits for the worker to acknowledge it (kSpareTaken). Done when it has
    // taken it: from there it is a session on that input like one started with it. Any other
    // outcome ends the session (Failed when it ended or answered something else: a spare that
    // died or refused the input; Stopped when keepWaiting said so).
    TRunResult handOver(int fd, const QStringList &items, const TKeepWaiting &keepWaiting);
    // Started, not ended, and the worker has not exited meanwhile.
    bool running();
    // Sends a request and waits until `complete` finds the whole reply in the output: Done with
    // the reply as the output. A worker that ends before (or had ended) gives its exit's outcome,
    // Failed for a normal exit; keepWaiting false kills it (Stopped).
    TRunResult request(const QStringList &request, const TKeepWaiting &keepWaiting,
                       const TReplyComplete &complete, const TOutputSeen &outputSeen = {});
    // Sends a request now, so that the worker works on it while this process does something
    // else first; the next request() of the same request takes its reply without sending it
    // again. Any other request() first ends the session (the reply would be taken for its own),
    // and gives Failed. False when nothing could be sent.
    bool sendAhead(const QStringList &request);
    void end();
    // The worker's process id while it runs (for tests), else -1.
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int exitStatus_ = -1; // how it ended when it ended on its own, unasked (-1: not so)
    int out_ = -1;      // the worker's standard output, read here
    int requests_ = -1; // the socket its requests go to
    QByteArray early_;  // what a spare sent before its input: (a part of) kSpareReady
    QByteArray ahead_;  // the request sent ahead whose reply is still to be taken
    TLimits limits_;
    QString program_;
};

// What a spare worker sends when it is ready for its input, and when it has taken it.
inline constexpr char kSpareReady[] = "VXsr";
inline constexpr char kSpareTaken[] = "VXst";

// A request as the bytes a session sends: the count of its items, then each item's length and
// its UTF-8 text, all counts 32-bit.
QByteArray RequestBytes(const QStringList &request);

// Writes all of `bytes` to `fd`, again after an interrupted call: with send() and no SIGPIPE
// to a socket, with write() otherwise (a pipe refuses send). False when not all could be
// written (the other side has gone).
bool writeWhole(int fd, const QByteArray &bytes, bool toSocket);

} // namespace vx::worker
