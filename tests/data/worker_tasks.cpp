// A worker program for the tests of the worker runner: each task misbehaves in one way, inside
// the same sandbox as the program's own readers.
#include "data/worker/WorkerRun.h"
#include "data/worker/WorkerSide.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Tries what a worker must not do; one line per attempt: "name allowed" or "name denied".
QByteArray probe(const char *scratch)
{
    QByteArray out;
    const auto report = [&](const char *name, bool allowed) {
        out += QByteArray(name) + (allowed ? " allowed\n" : " denied\n");
    };
    const int r = ::open("/etc/passwd", O_RDONLY);
    report("open-read", r >= 0);
    const int w = ::open(scratch, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    report("open-create", w >= 0);
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    report("socket", s >= 0);
    const pid_t p = fork();
    if (p == 0)
        _exit(0);
    report("fork", p >= 0);
    char *const argv[] = {const_cast<char *>("/bin/true"), nullptr};
    report("exec", execv("/bin/true", argv) == 0);
    report("signal-parent", kill(getppid(), 0) == 0);
    // Messages are received on the request socket only, and only as a spare takes its input.
    char byte = 0;
    iovec iov{&byte, 1};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    const auto refused = [](ssize_t n) { return n < 0 && errno == EPERM; };
    report("recvmsg-other", !refused(::recvmsg(1, &msg, MSG_CMSG_CLOEXEC)));
    report("recvmsg-flags", !refused(::recvmsg(0, &msg, MSG_DONTWAIT)));
    QByteArray in;
    report("read-input", vx::worker::readInput(in, 1 << 20) && in == "input bytes");
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    QByteArray task = argv[1];
    // Started as the workbook reader ("session <locale> <file name>", "records ... <file
    // name>"): the task is the file's base name, so that a test can make the reader misbehave on
    // a file of its choice.
    if ((task == "session" && argc == 4) || (task == "records" && argc == 7)) {
        task = QByteArray(argv[argc - 1]);
        task = task.mid(task.lastIndexOf('/') + 1);
        task = task.left(task.indexOf('.'));
    }
    if (!vx::worker::enterSandbox())
        return 3;
    // Started ahead as a spare ("spare"): the task is the base name of the file it is given.
    if (task == "spare" && argc == 2) {
        QStringList file;
        if (!vx::worker::writeOutput(vx::worker::kSpareReady) ||
            !vx::worker::receiveInput(file) || file.size() != 3 ||
            !vx::worker::writeOutput(vx::worker::kSpareTaken))
            return 2;
        task = file[2].toUtf8();
        task = task.mid(task.lastIndexOf('/') + 1);
        task = task.left(task.indexOf('.'));
        // The task runs on the first request after it (as a session's first answer).
        if (!vx::worker::readRequest(file))
            return 2;
    }
    return vx::worker::runTask([&]() -> int {
        if (task == "echo") {
            QByteArray in;
            if (!vx::worker::readInput(in, 1 << 20))
                return 4;
            return vx::worker::writeOutput("echo:" + in) ? 0 : 5;
        }
        if (task == "crash") {
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
            return 6;
        }
        if (task == "eat") {
            // Allocates and touches memory until something stops it.
            std::vector<char *> blocks;
            while (true) {
                char *b = new char[16 << 20];
                std::memset(b, 1, 16 << 20);
                blocks.push_back(b);
            }
        }
        if (task == "spin") {
            volatile unsigned long n = 0;
            while (true)
                n = n + 1;
        }
        if (task == "sleep") {
            while (true)
                pause();
        }
        if (task == "stream" && argc == 3) {
            // n bytes of a known pattern, written in pieces of 64 KiB.
            const qsizetype n = QByteArray(argv[2]).toLongLong();
            QByteArray piece(65536, Qt::Uninitialized);
            for (qsizetype at = 0; at < n; at += piece.size()) {
                for (qsizetype k = 0; k < piece.size(); ++k)
                    piece[k] = char((at + k) * 7 % 251);
                if (!vx::worker::writeOutput(piece.left(std::min(piece.size(), n - at))))
                    return 5;
            }
            return 0;
        }
        if (task == "garbage")
            return vx::worker::writeOutput("not a sheet") ? 0 : 5;
        if (task == "probe" && argc == 3)
            return vx::worker::writeOutput(probe(argv[2])) ? 0 : 5;
        if (task == "exit" && argc == 3)
            return std::atoi(argv[2]);
        return 2;
    });
}
