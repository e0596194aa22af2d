#include "WorkerSide.h"
#include "WorkerRun.h"
#include "data/xls/ServedImage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <limits>
#include <malloc.h>
#include <new>
#include <seccomp.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool sandboxed = false;
int inputFd = 3; // the descriptor of the input

// The descriptor's file mapped and read as a stream; null when it cannot be mapped (an empty
// file, a pipe).
FILE *mappedStream(int fd, const char *mode)
{
    struct stat st;
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0)
        return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return nullptr;
    void *p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED)
        return nullptr;
    // (FreeXL seeks to every sector of a workbook: on the descriptor each seek would be a call.)
    FILE *f = vx::xls::openBytesStream(static_cast<const char *>(p), size_t(st.st_size), true, mode);
    if (!f)
        munmap(p, size_t(st.st_size));
    return f;
}

// fopen in the worker, for every path but a served image's (vx::xls::TServedImage): FreeXL may
// be given an in-memory file as /proc/self/fd/N. Inside the sandbox no path can be opened, so
// such a name becomes a stream on that file: mapped into memory when it can be, else on a copy
// of the descriptor.
FILE *openStream(const char *path, const char *mode)
{
    constexpr char prefix[] = "/proc/self/fd/";
    if (path && std::strncmp(path, prefix, sizeof prefix - 1) == 0) {
        char *end = nullptr;
        const long n = std::strtol(path + sizeof prefix - 1, &end, 10);
        if (end && *end == 0 && n >= 0) {
            if (FILE *mapped = mappedStream(int(n), mode))
                return mapped;
            const int fd = dup(int(n));
            if (fd < 0)
                return nullptr;
            lseek(fd, 0, SEEK_SET);
            FILE *f = fdopen(fd, mode);
            if (!f)
                close(fd);
            return f;
        }
    }
    if (sandboxed) {
        errno = EACCES;
        return nullptr;
    }
    return vx::xls::libraryFopen()(path, mode);
}

// The converters FreeXL and the workbook check may ask for, loaded before the filter is in
// place (iconv loads them from files) and kept for the life of the worker.
void preloadConverters()
{
    static const char *const names[] = {
        "ASCII",  "CP1250", "CP1251", "CP1252", "CP1253", "CP1254", "CP1255", "CP1256",
        "CP1257", "CP1258", "CP1361", "CP437",  "CP720",  "CP737",  "CP775",  "CP850",
        "CP852",  "CP855",  "CP857",  "CP858",  "CP860",  "CP861",  "CP862",  "CP863",
        "CP864",  "CP865",  "CP866",  "CP869",  "CP874",  "CP932",  "CP936",  "CP949",
        "CP950",  "MacRoman", "UTF-16LE"};
    for (const char *n : names) {
        for (const char *to : {"UTF-8", "UTF-16LE"}) {
            iconv_t cd = iconv_open(to, n);
            (void)cd; // kept open on purpose
        }
    }
}

} // namespace

namespace vx::worker {

bool enterSandbox(QString *error)
{
    vx::xls::setOtherFopen(&openStream);
    preloadConverters();
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        if (error)
            *error = QStringLiteral("PR_SET_NO_NEW_PRIVS: %1").arg(errno);
        return false;
    }
    // Anything not listed fails with EPERM.
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx) {
        if (error)
            *error = QStringLiteral("seccomp_init");
        return false;
    }
    int rc = 0;
    const auto allow = [&](int call) {
        if (rc == 0)
            rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0);
    };
    for (int call :
         {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv),
          SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(pwrite64), SCMP_SYS(lseek),
          SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(fcntl),
          SCMP_SYS(dup), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap),
          SCMP_SYS(mprotect), SCMP_SYS(madvise), SCMP_SYS(brk), SCMP_SYS(memfd_create),
          SCMP_SYS(ftruncate), SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn),
          SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(sigaltstack),
          SCMP_SYS(futex), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
          SCMP_SYS(gettimeofday), SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep),
          SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getrandom), SCMP_SYS(sched_yield),
          SCMP_SYS(getrlimit), SCMP_SYS(restart_syscall), SCMP_SYS(getuid),
          SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(uname),
          // A pipe within the process (the sanitizers test memory through one).
          SCMP_SYS(pipe), SCMP_SYS(pipe2)})
        allow(call);
    // A spare's input comes as a descriptor passed on its request socket (standard input):
    // messages are received there only.
    if (rc == 0)
        rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(recvmsg), 2, SCMP_A0(SCMP_CMP_EQ, 0),
                              SCMP_A2(SCMP_CMP_EQ, scmp_datum_t(MSG_CMSG_CLOEXEC)));
    // Signals only to itself (abort raises SIGABRT this way); limits only read.
    if (rc == 0)
        rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                              SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(getpid())));
    if (rc == 0)
        rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1,
                              SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(getpid())));
    if (rc == 0)
        rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2,
                              SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0));
    if (rc == 0)
        rc = seccomp_load(ctx);
    seccomp_release(ctx);
    if (rc != 0) {
        if (error)
            *error = QStringLiteral("seccomp: %1").arg(-rc);
        return false;
    }
    sandboxed = true;
    return true;
}

bool readInput(QByteArray &bytes, std::uint64_t maxBytes)
{
    bytes.clear();
    // A file read into one buffer of its size; anything else (a pipe) as it comes.
    struct stat st;
    if (fstat(inputFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (std::uint64_t(st.st_size) > maxBytes)
            return false;
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::pread(inputFd, bytes.data() + done, size_t(bytes.size() - done), done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            done += n;
        }
        bytes.resize(done);
        // A file that grew meanwhile is read to its end below.
        if (::lseek(inputFd, done, SEEK_SET) < 0)
            return done == qsizetype(st.st_size);
    }
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(inputFd, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (std::uint64_t(bytes.size()) + std::uint64_t(n) > maxBytes)
            return false;
        bytes.append(buf, n);
    }
}

namespace {

// Reads exactly n bytes from standard input; false at its end or on an error.
bool readExactly(char *to, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(0, to + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += std::size_t(r);
    }
    return true;
}

// A request names a task and a few numbers and names: anything larger is no request.
constexpr std::uint32_t kMostItems = 64, kMostItemBytes = 1 << 16;

// The items of a request whose count has been read.
bool readItems(std::uint32_t count, QStringList &request)
{
    if (count > kMostItems)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t n = 0;
        if (!readExactly(reinterpret_cast<char *>(&n), 4) || n > kMostItemBytes)
            return false;
        QByteArray item(qsizetype(n), Qt::Uninitialized);
        if (n > 0 && !readExactly(item.data(), n))
            return false;
        request << QString::fromUtf8(item);
    }
    return true;
}

} // namespace

bool readRequest(QStringList &request)
{
    request.clear();
    std::uint32_t count = 0;
    return readExactly(reinterpret_cast<char *>(&count), 4) && readItems(count, request);
}

bool receiveInput(QStringList &request)
{
    request.clear();
    // The count of the request's items, with the descriptor that rides on its first byte.
    std::uint32_t count = 0;
    iovec iov{&count, sizeof count};
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = -1;
    do
        n = ::recvmsg(0, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    std::vector<int> fds;
    for (cmsghdr *cm = n > 0 ? CMSG_FIRSTHDR(&msg) : nullptr; cm; cm = CMSG_NXTHDR(&msg, cm)) {
        if (cm->cmsg_level != SOL_SOCKET || cm->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t k = (cm->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < k; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(cm) + i * sizeof(int), sizeof fd);
            fds.push_back(fd);
        }
    }
    bool ok = n > 0 && fds.size() == 1 && !(msg.msg_flags & MSG_CTRUNC);
    if (ok) {
        // The rest of the count, when it came in parts.
        const auto got = std::size_t(n);
        ok = got == sizeof count ||
             readExactly(reinterpret_cast<char *>(&count) + got, sizeof count - got);
    }
    struct stat st;
    ok = ok && fstat(fds[0], &st) == 0 && S_ISREG(st.st_mode) &&
         (fcntl(fds[0], F_GETFL) & O_ACCMODE) == O_RDONLY && readItems(count, request);
    if (!ok) {
        for (int fd : fds)
            ::close(fd);
        request.clear();
        return false;
    }
    inputFd = fds[0];
    return true;
}

bool writeOutput(const QByteArray &bytes)
{
    return writeWhole(1, bytes, false);
}

int runTask(const std::function<int()> &task)
{
    try {
        return task();
    } catch (const std::bad_alloc &) {
        return kExitNoMemory;
    }
}

void prepareHeap(std::size_t bytes)
{
    // Large blocks from the heap rather than from mappings of their own (a mapping is fresh
    // memory again each time), and a freed heap top kept, up to far beyond what is prepared.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    auto *block = static_cast<volatile char *>(std::malloc(bytes));
    if (!block)
        return;
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t step = page > 0 ? std::size_t(page) : 4096;
    for (std::size_t at = 0; at < bytes; at += step)
        block[at] = 0;
    std::free(const_cast<char *>(block));
}

} // namespace vx::worker
