// The worker runner on a worker program whose tasks crash, allocate without end, spin, sleep,
// or try what the sandbox forbids (tests/data/worker_tasks.cpp).
#include "data/worker/WorkerRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using vx::worker::TLimits;
using vx::worker::TOutcome;
using vx::worker::TRunResult;

Q_DECLARE_METATYPE(TOutcome)

class TestWorker : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void stoppedAtOnceByTheCaller();
    void outputWholeWhateverItsWatcherExpects_data();
    void outputWholeWhateverItsWatcherExpects();
    void sandboxRefusesAllButItsInput();
    void spareTakesOnlyAReadOnlyFile_data();
    void spareTakesOnlyAReadOnlyFile();

private:
    static QString tasks() { return QStringLiteral(VX_WORKER_TASKS); }
    // Runs a task with descriptor 3 open on a file holding `input`.
    TRunResult run(const QStringList &args, const TLimits &limits, const QByteArray &input = {},
                   const vx::worker::TKeepWaiting &keepWaiting = {})
    {
        const QString path = dir_.filePath(QStringLiteral("input"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(input) != input.size())
            return {};
        f.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        TRunResult r = vx::worker::runWorker(tasks(), args, limits, keepWaiting, fd);
        ::close(fd);
        return r;
    }

    QTemporaryDir dir_;
};

void TestWorker::outcomes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("addressMb"); // 0: no address-space limit
    QTest::addColumn<int>("residentMb");
    QTest::addColumn<int>("cpuSeconds");
    QTest::addColumn<int>("wallMillis");
    QTest::addColumn<TOutcome>("outcome");
    QTest::addColumn<int>("signal");
    // Generous deadlines: the machine may be loaded.
    QTest::newRow("result") << QStringList{"echo"} << 1024 << 1024 << 30 << 60000 << TOutcome::Done
                            << 0;
    QTest::newRow("own failure") << QStringList{"exit", "9"} << 1024 << 1024 << 30 << 60000
                                 << TOutcome::Failed << 0;
    QTest::newRow("killed by a signal") << QStringList{"crash"} << 1024 << 1024 << 30 << 60000
                                        << TOutcome::Crashed << int(SIGSEGV);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory needs all the address space: that build is watched by its
    // resident memory only (next row).
    QTest::newRow("over its address space") << QStringList{"eat"} << 256 << 4096 << 30 << 60000
                                            << TOutcome::OutOfMemory << 0;
#endif
    QTest::newRow("over its resident memory") << QStringList{"eat"} << 0 << 200 << 30 << 60000
                                              << TOutcome::OutOfMemory << int(SIGKILL);
    QTest::newRow("hangs on the CPU") << QStringList{"spin"} << 1024 << 1024 << 1 << 120000
                                      << TOutcome::TooLong << int(SIGXCPU);
    QTest::newRow("hangs asleep") << QStringList{"sleep"} << 1024 << 1024 << 30 << 300
                                  << TOutcome::TooLong << int(SIGKILL);
    QTest::newRow("no such program") << QStringList{} << 1024 << 1024 << 30 << 60000
                                     << TOutcome::NotStarted << 0;
}

void TestWorker::outcomes()
{
    QFETCH(QStringList, args);
    QFETCH(int, addressMb);
    QFETCH(int, residentMb);
    QFETCH(int, cpuSeconds);
    QFETCH(int, wallMillis);
    QFETCH(TOutcome, outcome);
    QFETCH(int, signal);
    TLimits limits;
    limits.addressSpace = std::uint64_t(addressMb) << 20;
    limits.residentMemory = std::uint64_t(residentMb) << 20;
    limits.cpuSeconds = cpuSeconds;
    limits.wallMillis = wallMillis;
    TRunResult r;
    if (args.isEmpty())
        r = vx::worker::runWorker(dir_.filePath("missing-program"), {}, limits);
    else
        r = run(args, limits, "input bytes");
    QVERIFY2(r.outcome == outcome, qPrintable(r.detail));
    QCOMPARE(r.signal, signal);
    if (outcome == TOutcome::Done)
        QCOMPARE(r.output, QByteArray("echo:input bytes"));
    else
        QVERIFY(r.output.isEmpty());
    if (outcome == TOutcome::Failed)
        QCOMPARE(r.exitCode, 9);
    // Whatever the limit that stopped it, the worker was stopped near it, long before it could
    // take the machine's memory: resident memory is sampled every 20 ms, and on a busy machine
    // the sampling may run a few intervals late while the worker goes on allocating at memory
    // speed, so the bound allows a few hundred megabytes beyond the limit.
    if (outcome == TOutcome::OutOfMemory)
        QVERIFY2(r.peakResident <= std::uint64_t(residentMb + 512) << 20,
                 qPrintable(QString::number(r.peakResident >> 20)));
}

// The output is read whole and unchanged whatever size its watcher says it will reach (its buffer
// is sized by that): nothing said, the exact size, too little, or a hostile worker's claim far
// beyond what it sends, which must not make the program allocate without bound; and the limit
// on the output holds.
void TestWorker::outputWholeWhateverItsWatcherExpects_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("expected"); // what the watcher says, -1: the exact size
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<TOutcome>("outcome");
    const qint64 size = 3 * 1024 * 1024 + 12345;
    QTest::newRow("nothing said") << size << qint64(0) << (qint64(1) << 30) << TOutcome::Done;
    QTest::newRow("the exact size") << size << qint64(-1) << (qint64(1) << 30) << TOutcome::Done;
    QTest::newRow("too little") << size << qint64(100000) << (qint64(1) << 30) << TOutcome::Done;
    QTest::newRow("a claim far beyond") << size << (qint64(1) << 40) << (qint64(1) << 30)
                                        << TOutcome::Done;
    QTest::newRow("over the output limit")
        << size << qint64(-1) << (qint64(1) << 20) << TOutcome::OutOfMemory;
}

void TestWorker::outputWholeWhateverItsWatcherExpects()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, expected);
    QFETCH(qint64, limit);
    QFETCH(TOutcome, outcome);
    TLimits limits;
    limits.outputBytes = std::uint64_t(limit);
    qint64 largestBuffer = 0;
    const QString path = dir_.filePath(QStringLiteral("input"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const TRunResult r = vx::worker::runWorker(
        tasks(), {QStringLiteral("stream"), QString::number(bytes)}, limits, {}, fd,
        [&](const QByteArray &output) -> std::uint64_t {
            largestBuffer = std::max(largestBuffer, qint64(output.capacity()));
            return std::uint64_t(expected < 0 ? bytes : expected);
        });
    ::close(fd);
    QVERIFY2(r.outcome == outcome, qPrintable(r.detail));
    if (outcome != TOutcome::Done)
        return;
    QCOMPARE(r.output.size(), bytes);
    for (qsizetype k = 0; k < r.output.size(); ++k)
        if (r.output[k] != char(k * 7 % 251))
            QFAIL(qPrintable(QStringLiteral("byte %1 differs").arg(k)));
    // At most 64 MiB ahead of what came, whatever was claimed.
    QVERIFY2(largestBuffer < bytes + (qint64(80) << 20), qPrintable(QString::number(largestBuffer)));
}

void TestWorker::stoppedAtOnceByTheCaller()
{
    // The caller stops waiting (Esc) long before any limit: the worker is killed and reaped.
    TLimits limits;
    limits.wallMillis = 600000;
    int polls = 0;
    const TRunResult r = run({"sleep"}, limits, {}, [&] { return ++polls < 10; });
    QCOMPARE(r.outcome, TOutcome::Stopped);
    QCOMPARE(r.signal, int(SIGKILL));
    QCOMPARE(polls, 10);
}

void TestWorker::sandboxRefusesAllButItsInput()
{
    const QString scratch = dir_.filePath(QStringLiteral("written-by-worker"));
    const TRunResult r = run({"probe", scratch}, TLimits(), "input bytes");
    QVERIFY2(r.outcome == TOutcome::Done, qPrintable(r.detail));
    const QList<QByteArray> lines = r.output.trimmed().split('\n');
    const QList<QByteArray> want = {"open-read denied",     "open-create denied",
                                    "socket denied",        "fork denied",
                                    "exec denied",          "signal-parent denied",
                                    "recvmsg-other denied", "recvmsg-flags denied",
                                    "read-input allowed"};
    QCOMPARE(lines, want);
    QVERIFY(!QFile::exists(scratch));
}

void TestWorker::spareTakesOnlyAReadOnlyFile_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a file opened read-only") << "read-only" << true;
    QTest::newRow("a file opened for writing too") << "read-write" << false;
    QTest::newRow("a pipe") << "pipe" << false;
    QTest::newRow("the spare has died") << "died" << false;
}

void TestWorker::spareTakesOnlyAReadOnlyFile()
{
    // A spare started without input is handed its file over the request socket; it takes only
    // a regular file opened read-only, and then reads it as a worker started with it would.
    QFETCH(QString, given);
    QFETCH(bool, taken);
    const QString path = dir_.filePath(QStringLiteral("echo.bin"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write("input bytes"), qint64(11));
    f.close();
    int fds[2] = {-1, -1};
    int fd = -1;
    if (given == "pipe") {
        QCOMPARE(::pipe(fds), 0);
        fd = fds[0];
    } else {
        fd = ::open(QFile::encodeName(path).constData(),
                    (given == "read-write" ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    }
    QVERIFY(fd >= 0);
    vx::worker::TSession spare;
    QVERIFY(spare.start(tasks(), {QStringLiteral("spare")}, TLimits(), -1));
    QElapsedTimer t;
    t.start();
    while (!spare.ready() && t.elapsed() < 30000)
        QTest::qWait(5);
    QVERIFY(spare.ready());
    const int pid = spare.pid();
    if (given == "died") {
        QCOMPARE(::kill(pid, SIGKILL), 0);
        QTest::qWait(50);
    }
    const TRunResult handed =
        spare.handOver(fd, {QStringLiteral("file"), QStringLiteral("C"), path}, {});
    ::close(fd);
    if (fds[1] >= 0)
        ::close(fds[1]);
    QCOMPARE(handed.outcome, taken ? TOutcome::Done : TOutcome::Failed);
    QCOMPARE(spare.running(), taken);
    if (!taken)
        return;
    // The task (the file's base name: echo) reads the file it was handed.
    const TRunResult r = spare.request({QStringLiteral("go")}, {}, [](const QByteArray &out) {
        return out == "echo:input bytes";
    });
    QVERIFY2(r.outcome == TOutcome::Done, qPrintable(r.detail));
    QCOMPARE(r.output, QByteArray("echo:input bytes"));
}

QTEST_MAIN(TestWorker)
#include "tst_worker.moc"
