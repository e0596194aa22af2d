#include "WorkerRun.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace vx::worker {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t residentBytes(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    buf[n] = 0;
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2)
        return 0;
    return std::uint64_t(resident) * std::uint64_t(sysconf(_SC_PAGESIZE));
}

void setLimit(int resource, std::uint64_t value)
{
    rlimit r;
    r.rlim_cur = rlim_t(value);
    r.rlim_max = rlim_t(value);
    setrlimit(resource, &r);
}

} // namespace

namespace {

// A started worker: its process, the read end of its output, and (for a session) the socket its
// requests go to.
struct TChild {
    pid_t pid = -1;
    int out = -1;
    int requests = -1;
};

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Starts the worker. Everything the child needs is prepared before the fork: after it, only
// system calls. Its standard input is /dev/null, or for a session its end of the request socket.
bool spawn(const QString &program, const QStringList &arguments, const TLimits &limits,
           int inputFd, bool session, TChild &child, QString &detail)
{
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> args;
    args.push_back(path);
    for (const QString &a : arguments)
        args.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment as it is; under the address sanitizer without its leak check, which needs
    // to trace the process (the sandbox forbids it).
    // The worker's allocator backs its large blocks with huge pages where the system allows it
    // (a fresh process otherwise takes a page fault for every 4 KiB it touches: a third of the
    // time of reading a large workbook).
    std::vector<QByteArray> env;
    QByteArray tunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
    for (char **e = environ; *e; ++e) {
#if defined(__SANITIZE_ADDRESS__)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
            continue;
#endif
        if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0) {
            tunables = QByteArray(*e) + ":glibc.malloc.hugetlb=1";
            continue;
        }
        env.emplace_back(*e);
    }
    env.push_back(tunables);
#if defined(__SANITIZE_ADDRESS__)
    env.emplace_back(QByteArray("ASAN_OPTIONS=") + qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
#endif
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        detail = QStringLiteral("pipe: %1").arg(errno);
        return false;
    }
    // A socket, not a pipe, for the requests: a write to a worker that has ended fails
    // (MSG_NOSIGNAL) instead of raising SIGPIPE in this process.
    int req[2] = {-1, -1};
    if (session && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, req) != 0) {
        detail = QStringLiteral("socketpair: %1").arg(errno);
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    // A larger pipe: fewer switches between the worker writing and this process reading.
    fcntl(out[1], F_SETPIPE_SZ, 1 << 20);
    // vfork: the program's page tables are not copied (a large cloud in memory made each start
    // slow, and every page it wrote afterwards a fault) and the child runs only system calls
    // until it execs.
    const pid_t pid = vfork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        closeFd(req[0]);
        closeFd(req[1]);
        detail = QStringLiteral("fork: %1").arg(errno);
        return false;
    }
    if (pid == 0) {
        // The worker: standard output is the pipe, descriptor 3 the input, nothing else open.
        if (session) {
            dup2(req[1], 0);
        } else {
            const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (devnull >= 0)
                dup2(devnull, 0);
        }
        dup2(out[1], 1);
        if (inputFd >= 0)
            dup2(inputFd, 3);
        close_range(inputFd >= 0 ? 4 : 3, ~0u, 0);
        setLimit(RLIMIT_CORE, 0);
#if !defined(__SANITIZE_ADDRESS__)
        // (The sanitizer's shadow memory needs the whole address space; that build relies on the
        // watch of resident memory.)
        if (limits.addressSpace)
            setLimit(RLIMIT_AS, limits.addressSpace);
#endif
        if (limits.cpuSeconds > 0) {
            // The soft limit sends SIGXCPU; the hard one, a second later, SIGKILL.
            rlimit r;
            r.rlim_cur = rlim_t(limits.cpuSeconds);
            r.rlim_max = rlim_t(limits.cpuSeconds + 1);
            setrlimit(RLIMIT_CPU, &r);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ::close(out[1]);
    closeFd(req[1]);
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
    child.pid = pid;
    child.out = out[0];
    child.requests = req[0];
    return true;
}

// Kills the worker (when it has not been reaped yet), reaps it and closes its descriptors.
void finish(TChild &c, bool reaped, int &status)
{
    if (c.pid > 0 && !reaped) {
        kill(c.pid, SIGKILL);
        while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    c.pid = -1;
    closeFd(c.out);
    closeFd(c.requests);
}

// The outcome of a worker that has ended: killed here as `killedAs` (Done: not killed here),
// or by its exit status.
void classify(TRunResult &result, TOutcome killedAs, int status, const QString &program)
{
    if (killedAs != TOutcome::Done) {
        result.outcome = killedAs;
        result.signal = SIGKILL;
        result.output.clear();
        return;
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        if (result.exitCode == 0) {
            result.outcome = TOutcome::Done;
        } else if (result.exitCode == kExitNoMemory) {
            result.outcome = TOutcome::OutOfMemory;
            result.detail = QStringLiteral("allocation failed");
        } else if (result.exitCode == 127 && result.output.isEmpty()) {
            result.outcome = TOutcome::NotStarted;
            result.detail = QStringLiteral("cannot run %1").arg(program);
        } else {
            result.outcome = TOutcome::Failed;
            result.detail = QStringLiteral("exit status %1").arg(result.exitCode);
        }
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        // SIGXCPU at the soft CPU limit, SIGKILL at the hard one (nobody else kills it).
        if (result.signal == SIGXCPU || result.signal == SIGKILL) {
            result.outcome = TOutcome::TooLong;
            result.detail = QStringLiteral("over its CPU time");
        } else {
            result.outcome = TOutcome::Crashed;
            result.detail = QStringLiteral("signal %1").arg(result.signal);
        }
    }
    if (result.outcome != TOutcome::Done)
        result.output.clear();
}

// Reads what the pipe has into the end of `output`, straight into its buffer: sized at once for
// the `expected` size (within `most`, and at most 64 MiB ahead of what has come), else grown by
// at least 64 KiB. Gives read()'s result.
ssize_t readInto(int fd, QByteArray &output, std::uint64_t expected, std::uint64_t most)
{
    const qsizetype at = output.size();
    const std::uint64_t ahead = std::min<std::uint64_t>(
        {expected > std::uint64_t(at) ? expected - std::uint64_t(at) : 0,
         most > std::uint64_t(at) ? most - std::uint64_t(at) + 1 : 1, std::uint64_t(64) << 20});
    const qsizetype room = std::max<qsizetype>(qsizetype(ahead), 65536);
    // Sized exactly when the size is known (the same size on every call: allocated once), else
    // grown geometrically by resize; the new bytes are not initialised.
    if (ahead > 0)
        output.reserve(at + room);
    output.resize(at + room);
    const ssize_t n = ::read(fd, output.data() + at, size_t(room));
    output.resize(at + std::max<ssize_t>(n, 0));
    return n;
}

// Reads the worker's output into result.output under the limits (the deadline from now) until
// `complete` (when given) finds a whole reply in it: true, the worker still running. Otherwise
// the worker has ended (it exited, or was killed here), has been reaped, and result says how;
// a worker of a session that exits before its reply is Failed.
bool waitChild(TChild &c, const TLimits &limits, const TKeepWaiting &keepWaiting,
               const TOutputSeen &outputSeen, const TReplyComplete &complete,
               const QString &program, TRunResult &result)
{
    const int fd = c.out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.wallMillis);
    TOutcome killedAs = TOutcome::Done; // Done: not killed by us
    bool open = true;
    int status = 0;
    bool reaped = false;
    char buf[65536];
    // The size the output is known to reach (0: not known).
    std::uint64_t expected = 0;
    while (true) {
        if (open) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 20);
            const qsizetype before = result.output.size();
            while (true) {
                const ssize_t n = readInto(fd, result.output, expected, limits.outputBytes);
                if (n > 0) {
                    if (std::uint64_t(result.output.size()) > limits.outputBytes) {
                        killedAs = TOutcome::OutOfMemory;
                        result.detail = QStringLiteral("output over its limit");
                        break;
                    }
                    continue;
                }
                if (n == 0)
                    open = false;
                else if (errno == EINTR)
                    continue;
                break;
            }
            const bool more = result.output.size() > before;
            if (outputSeen && killedAs == TOutcome::Done && more)
                expected = outputSeen(result.output);
            if (complete && killedAs == TOutcome::Done && more && complete(result.output)) {
                result.outcome = TOutcome::Done;
                return true;
            }
        } else {
            // Output closed: the worker is exiting.
            const pid_t w = waitpid(c.pid, &status, WNOHANG);
            if (w == c.pid) {
                reaped = true;
                break;
            }
            usleep(2000);
        }
        if (killedAs != TOutcome::Done)
            break;
        const std::uint64_t rss = residentBytes(c.pid);
        result.peakResident = std::max(result.peakResident, rss);
        if (limits.residentMemory && rss > limits.residentMemory) {
            killedAs = TOutcome::OutOfMemory;
            result.detail = QStringLiteral("resident memory over its limit");
            break;
        }
        if (Clock::now() > deadline) {
            killedAs = TOutcome::TooLong;
            result.detail = QStringLiteral("past the deadline");
            break;
        }
        if (keepWaiting && !keepWaiting()) {
            killedAs = TOutcome::Stopped;
            result.detail = QStringLiteral("stopped");
            break;
        }
        if (open) {
            // A worker that closed its output early but keeps running is caught here.
            const pid_t w = waitpid(c.pid, &status, WNOHANG);
            if (w == c.pid) {
                reaped = true;
                // Read what is left in the pipe.
                while (true) {
                    const ssize_t n = ::read(fd, buf, sizeof buf);
                    if (n > 0 && std::uint64_t(result.output.size()) + n <= limits.outputBytes)
                        result.output.append(buf, n);
                    else if (!(n < 0 && errno == EINTR))
                        break;
                }
                if (complete && killedAs == TOutcome::Done && complete(result.output)) {
                    // The whole reply came before the worker ended: answered, session over.
                    finish(c, true, status);
                    result.outcome = TOutcome::Done;
                    return true;
                }
                break;
            }
        }
    }
    finish(c, reaped, status);
    classify(result, killedAs, status, program);
    if (complete && result.outcome == TOutcome::Done) {
        result.outcome = TOutcome::Failed;
        result.detail = QStringLiteral("ended before its reply");
        result.output.clear();
    }
    return false;
}

} // namespace

TRunResult runWorker(const QString &program, const QStringList &arguments, const TLimits &limits,
                     const TKeepWaiting &keepWaiting, int inputFd, const TOutputSeen &outputSeen)
{
    TRunResult result;
    TChild child;
    if (!spawn(program, arguments, limits, inputFd, false, child, result.detail))
        return result;
    waitChild(child, limits, keepWaiting, outputSeen, {}, program, result);
    return result;
}

// ---------------------------------------------------------------------------- session

QByteArray RequestBytes(const QStringList &request)
{
    QByteArray b;
    auto put = [&b](std::uint32_t v) { b.append(reinterpret_cast<const char *>(&v), 4); };
    put(std::uint32_t(request.size()));
    for (const QString &item : request) {
        const QByteArray u = item.toUtf8();
        put(std::uint32_t(u.size()));
        b.append(u);
    }
    return b;
}

namespace {

// Workers of ended sessions that were killed and are not reaped yet: a killed worker holding a
// parsed workbook takes some milliseconds to give its memory back, which nobody needs to wait
// for. They are reaped without waiting whenever a session starts or ends.
std::vector<pid_t> &unreaped()
{
    static std::vector<pid_t> pids;
    return pids;
}

void reapEnded()
{
    std::vector<pid_t> &pids = unreaped();
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        const pid_t w = waitpid(pid, &status, WNOHANG);
        return w == pid || (w < 0 && errno == ECHILD);
    });
}

// Writes a request's bytes to a session's socket; false when they could not all be written
// (the worker has gone).
bool sendRequest(int socket, const QByteArray &bytes)
{
    return writeWhole(socket, bytes, true);
}

} // namespace

TSession::~TSession()
{
    end();
}

bool TSession::start(const QString &program, const QStringList &arguments, const TLimits &limits,
                     int inputFd, QString *detail)
{
    end();
    reapEnded();
    TChild c;
    QString why;
    if (!spawn(program, arguments, limits, inputFd, true, c, why)) {
        if (detail)
            *detail = why;
        return false;
    }
    pid_ = c.pid;
    exitStatus_ = -1;
    early_.clear();
    out_ = c.out;
    requests_ = c.requests;
    limits_ = limits;
    program_ = program;
    return true;
}

bool TSession::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t w = waitpid(pid_, &status, WNOHANG);
    if (w == pid_ || (w < 0 && errno == ECHILD)) {
        // It ended on its own while it waited: reaped, nothing more to kill.
        TChild c{-1, out_, requests_};
        finish(c, true, status);
        exitStatus_ = w == pid_ ? status : 0;
        pid_ = -1;
        out_ = requests_ = -1;
        return false;
    }
    return true;
}

TRunResult TSession::request(const QStringList &request, const TKeepWaiting &keepWaiting,
                             const TReplyComplete &complete, const TOutputSeen &outputSeen)
{
    TRunResult result;
    if (!running()) {
        // A worker that ended before it was asked (it could not be started, it crashed) gives
        // that outcome once; an ended session gives Failed.
        if (exitStatus_ >= 0)
            classify(result, TOutcome::Done, exitStatus_, program_);
        else
            result.outcome = TOutcome::Failed;
        exitStatus_ = -1;
        if (result.outcome == TOutcome::Done)
            result.outcome = TOutcome::Failed;
        if (result.detail.isEmpty())
            result.detail = QStringLiteral("the session has ended");
        return result;
    }
    const QByteArray bytes = RequestBytes(request);
    if (!ahead_.isEmpty()) {
        const bool same = ahead_ == bytes;
        ahead_.clear();
        if (!same) {
            end();
            result.outcome = TOutcome::Failed;
            result.detail = QStringLiteral("another request was sent ahead");
            return result;
        }
    } else {
        sendRequest(requests_, bytes); // (a worker that has gone: its exit is read below)
    }
    TChild c{pid_, out_, requests_};
    const bool answered =
        waitChild(c, limits_, keepWaiting, outputSeen, complete, program_, result);
    if (!answered || c.pid < 0) {
        pid_ = -1;
        out_ = requests_ = -1;
    }
    return result;
}

bool TSession::sendAhead(const QStringList &request)
{
    if (!ahead_.isEmpty() || !running())
        return false;
    const QByteArray bytes = RequestBytes(request);
    if (!sendRequest(requests_, bytes))
        return false;
    ahead_ = bytes;
    return true;
}

bool TSession::ready()
{
    constexpr qsizetype kReadyBytes = sizeof kSpareReady - 1;
    if (!running())
        return false;
    while (early_.size() < kReadyBytes) {
        // Only the marker can have come: nothing else is sent before the input.
        char buf[kReadyBytes];
        const ssize_t n = ::read(out_, buf, size_t(kReadyBytes - early_.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // not yet (or its output closed: it is ending)
        early_.append(buf, n);
    }
    return early_ == kSpareReady;
}

TRunResult TSession::handOver(int fd, const QStringList &items, const TKeepWaiting &keepWaiting)
{
    TRunResult result;
    result.outcome = TOutcome::Failed;
    if (!running()) {
        exitStatus_ = -1;
        result.detail = QStringLiteral("the spare has ended");
        return result;
    }
    // The descriptor rides on the request's first byte.
    QByteArray bytes = RequestBytes(items);
    iovec iov{bytes.data(), size_t(bytes.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr *cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(cm), &fd, sizeof(int));
    ssize_t n = -1;
    do
        n = ::sendmsg(requests_, &msg, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    // (The rest of a request the socket took only in part goes after it.)
    if (n <= 0 || (n < bytes.size() && !sendRequest(requests_, bytes.mid(n)))) {
        end();
        result.detail = QStringLiteral("the spare took no input");
        return result;
    }
    // The rest of the ready marker (when it was not seen yet), then the acknowledgement.
    const QByteArray expected = QByteArray(kSpareReady) + kSpareTaken;
    const qsizetype early = early_.size();
    TChild c{pid_, out_, requests_};
    const bool answered = waitChild(
        c, limits_, keepWaiting, {},
        [&](const QByteArray &out) { return early + out.size() >= expected.size(); }, program_,
        result);
    if (!answered || c.pid < 0) {
        pid_ = -1;
        out_ = requests_ = -1;
        return result;
    }
    if (early_ + result.output != expected) {
        end();
        result = TRunResult();
        result.outcome = TOutcome::Failed;
        result.detail = QStringLiteral("the spare did not take its input");
        return result;
    }
    early_ = QByteArray(kSpareReady);
    result.output.clear();
    return result;
}

void TSession::end()
{
    ahead_.clear();
    reapEnded();
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    closeFd(out_);
    closeFd(requests_);
    unreaped().push_back(pid_);
    pid_ = -1;
    reapEnded();
}

bool writeWhole(int fd, const QByteArray &bytes, bool toSocket)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const char *at = bytes.constData() + done;
        const size_t left = size_t(bytes.size() - done);
        const ssize_t n = toSocket ? ::send(fd, at, left, MSG_NOSIGNAL) : ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace vx::worker
