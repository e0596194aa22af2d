#include "WorkerRun.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

TRunResult runWorker(const QString &program, const QStringList &arguments, const TLimits &limits,
                     const TKeepWaiting &keepWaiting, int inputFd, const TOutputSeen &outputSeen)
{
    TRunResult result;
    // Everything the child needs is prepared before the fork: after it, only system calls.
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
        result.detail = QStringLiteral("pipe: %1").arg(errno);
        return result;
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
        result.detail = QStringLiteral("fork: %1").arg(errno);
        return result;
    }
    if (pid == 0) {
        // The worker: standard output is the pipe, descriptor 3 the input, nothing else open.
        const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devnull >= 0)
            dup2(devnull, 0);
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
    const int fd = out[0];
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.wallMillis);
    TOutcome killedAs = TOutcome::Done; // Done: not killed by us
    bool open = true;
    int status = 0;
    bool reaped = false;
    char buf[65536];
    while (true) {
        if (open) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 20);
            const qsizetype before = result.output.size();
            while (true) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0) {
                    result.output.append(buf, n);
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
            if (outputSeen && killedAs == TOutcome::Done && result.output.size() > before)
                outputSeen(result.output);
        } else {
            // Output closed: the worker is exiting.
            const pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                reaped = true;
                break;
            }
            usleep(2000);
        }
        if (killedAs != TOutcome::Done)
            break;
        const std::uint64_t rss = residentBytes(pid);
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
            const pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                reaped = true;
                // Read what is left in the pipe.
                while (true) {
                    const ssize_t n = ::read(fd, buf, sizeof buf);
                    if (n > 0 && std::uint64_t(result.output.size()) + n <= limits.outputBytes)
                        result.output.append(buf, n);
                    else if (!(n < 0 && errno == EINTR))
                        break;
                }
                break;
            }
        }
    }
    ::close(fd);
    if (!reaped) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    if (killedAs != TOutcome::Done) {
        result.outcome = killedAs;
        result.signal = SIGKILL;
        result.output.clear();
        return result;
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
    return result;
}

} // namespace vx::worker
