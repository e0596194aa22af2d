// Workbooks read in the worker program: what the user is told when the worker crashes, runs out
// of memory or time, or cannot be started (a sheet opened there, and the records of a load read
// there); Esc; the hostile workbooks through the real reader; the records' transfer refusing
// damaged output; a load right after the field listing taking the sheet already read.
// A stand-in reader (worker_tasks) misbehaves by the file's base name.
#include "XlsTestUtil.h"
#include "data/import/WorkerSheetReader.h"
#include "data/xls/TXLSServer.h"
#include "data/xls/XlsSheetReader.h"
#include "resources/Xlsres.h"
#include "support/BookFailure.h"
#include "support/ProcessWatch.h"
#include "support/TestUi.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <csignal>
#include <sys/stat.h>
#include <QtTest>

using vx::TXLSServer;
using vx::worker::TLimits;

namespace {

// Starts the spare worker of the reader set, and waits until it is ready or has ended (a
// program that cannot run as one): its process id.
int readySpare()
{
    if (!TXLSServer::startSpare())
        return -1;
    const int pid = TXLSServer::sparePid();
    QElapsedTimer t;
    t.start();
    while (!TXLSServer::spareReady() && !vxtest::processEnded(pid) && t.elapsed() < 30000)
        QTest::qWait(5);
    return pid;
}

// The sheet of the session tests: a name field and three numbers in three records; and the
// load that follows its listing: fields A and C, the objects named by field A.
constexpr char kSessionSheet[] = "N;A;B;C\nx;1;2;3\ny;4;5;6\nz;7;8;9\n";
vx::TSheetRequest sessionLoad()
{
    return {1, {0, 2}, 0};
}

// The records of that load, as a fresh read of the file gives them.
void expectSessionTable(const vx::TReadResult &r)
{
    QVERIFY(r.ok());
    QCOMPARE(r.table.recordCount, 3);
    QCOMPARE(r.table.names.toVector(), (std::vector<QString>{"1", "4", "7"}));
    QCOMPARE(r.table.columns[0].title, QStringLiteral("A"));
    QCOMPARE(r.table.columns[1].values, (std::vector<float>{3, 6, 9}));
    QVERIFY(r.messages.isEmpty());
}

} // namespace

class TestXlsWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { TXLSServer::setReader(QString()); }
    void spareEndsWithCloseAll();
    void readerFailures_data();
    void readerFailures();
    void escEndsTheReaderAtOnce();
    void damagedRecordsRefused_data();
    void damagedRecordsRefused();
    void openSheetReadOnce_data();
    void openSheetReadOnce();
    void sessionBetweenListingAndLoad_data();
    void sessionBetweenListingAndLoad();
    void recordsAskedAhead_data();
    void recordsAskedAhead();
    void hostileWorkbooks_data();
    void hostileWorkbooks();
    void otherFormatsThroughTheWorker();

private:
    QString fixture(const QString &name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

void TestXlsWorker::initTestCase()
{
    QVERIFY(dir_.isValid());
    vx::installMessageRouting();
    QString error;
    QVERIFY2(vxtest::makeXlsFixtures(dir_.path(), &error), qPrintable(error));
}

void TestXlsWorker::readerFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("residentMb");
    QTest::addColumn<int>("cpuSeconds");
    QTest::addColumn<int>("wallMillis");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("records");
    QTest::addColumn<bool>("spare"); // the listing is handed to a spare worker started ahead
    const QString tasks = QStringLiteral(VX_WORKER_TASKS);
    for (const int way : {0, 1, 2}) {
        const bool records = way == 1;
        const bool spare = way == 2;
        const char *how = records ? "load: " : spare ? "open in a spare: " : "open: ";
        auto row = [&](const char *name) {
            return &QTest::newRow((QByteArray(how) + name).constData());
        };
        *row("killed by a signal")
            << "crash.xls" << tasks << 2048 << 30 << 60000 << Xlsres::ReaderDamaged << records << spare;
        *row("sends no sheet") << "garbage.xls" << tasks << 2048 << 30 << 60000
                               << Xlsres::ReaderDamaged << records << spare;
        *row("over its memory")
            << "eat.xls" << tasks << 200 << 30 << 60000 << Xlsres::ReaderTooLarge << records << spare;
        *row("hangs on the CPU")
            << "spin.xls" << tasks << 2048 << 1 << 120000 << Xlsres::ReaderTooLong << records << spare;
        *row("hangs asleep") << "sleep.xls" << tasks << 2048 << 30 << 500
                             << Xlsres::ReaderTooLong << records << spare;
        *row("reader missing") << "basic.xls" << dir_.filePath("no-reader") << 2048 << 30
                               << 60000 << Xlsres::ReaderNotStarted << records << spare;
    }
}

void TestXlsWorker::readerFailures()
{
    QFETCH(QString, file);
    QFETCH(QString, program);
    QFETCH(int, residentMb);
    QFETCH(int, cpuSeconds);
    QFETCH(int, wallMillis);
    QFETCH(QString, reason);
    QFETCH(bool, records);
    QFETCH(bool, spare);
    TLimits limits;
    limits.addressSpace = std::uint64_t(256) << 20;
    limits.residentMemory = std::uint64_t(residentMb) << 20;
    limits.cpuSeconds = cpuSeconds;
    limits.wallMillis = wallMillis;
    TXLSServer::setReader(program, limits);
    const QString path = fixture(file);
    if (!QFile::exists(path))
        QVERIFY(vxtest::writeBytes(path, vxtest::readBytes(fixture("basic.xls"))));

    const QString message = Xlsres::ExcelBookOpenError + QStringLiteral(":\n\"") + path +
                            QStringLiteral("\"\n\n") + reason;
    if (records) {
        // The load's read: the result carries the message, no records.
        vx::TFeedback feedback;
        const vx::TReadResult r =
            vx::sheetReaderFor(path).Read(path, {1, {0, 1}, -1}, feedback);
        QCOMPARE(r.status, vx::TReadStatus::Failed);
        QCOMPARE(r.table.recordCount, 0);
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages[0].kind, vx::MsgKind::Stop);
        QCOMPARE(r.messages[0].title, Xlsres::XLSServerErrorTitle);
        QCOMPARE(r.messages[0].text, message);
    }
    vxtest::TTestUi ui;
    TXLSServer xls;
    if (spare) {
        // Ready before the listing (a missing program: ended, and passed over for a start then).
        const int pid = readySpare();
        QVERIFY(pid > 0);
        QCOMPARE(TXLSServer::spareReady(), program == QStringLiteral(VX_WORKER_TASKS));
    }
    if (!records) {
        QVERIFY(!xls.OpenFile(path, 1));
        QCOMPARE(TXLSServer::sparePid(), -1); // taken (or passed over): none is left
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].kind, vx::MsgKind::Stop);
        QCOMPARE(ui.messages[0].title, xls.ErrorTitle);
        QCOMPARE(ui.messages[0].text, message);
        QVERIFY(!xls.IsAppOpen());
        QCOMPARE(xls.FileName, path);
    }

    // Only the worker ended: the same object reads a good workbook with the real reader next.
    TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    ui.clear();
    QVERIFY(xls.OpenFile(fixture("basic.xls"), 1));
    QCOMPARE(xls.ReadCell(2, 1).toString(), QStringLiteral("Альфа"));
    QCOMPARE(xls.ReadCell(2, 4).toString(), QStringLiteral("2024-02-29"));
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsWorker::escEndsTheReaderAtOnce()
{
    // The reader would sleep for ever and its deadline is far away: the caller's answer (Esc)
    // ends it, and nothing is reported (the user asked for it).
    TLimits limits;
    limits.wallMillis = 600000;
    int asked = 0;
    TXLSServer::setReader(QStringLiteral(VX_WORKER_TASKS), limits, [&] { return ++asked < 5; });
    const QString path = fixture("sleep.xls");
    QVERIFY(vxtest::writeBytes(path, vxtest::readBytes(fixture("basic.xls"))));
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(!xls.OpenFile(path, 1));
    QCOMPARE(asked, 5);
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(!xls.IsAppOpen());

    // A load's read polls the load's feedback; its stop ends the worker: stopped, no message.
    class TStopAtFifth : public vx::TFeedback
    {
    public:
        int polls = 0;

    protected:
        void OnPoll() override
        {
            if (++polls == 5)
                Cancel();
        }
    } feedback;
    const vx::TReadResult r = vx::sheetReaderFor(path).Read(path, {1, {0, 1}, -1}, feedback);
    QCOMPARE(r.status, vx::TReadStatus::Canceled);
    QVERIFY(r.messages.isEmpty());
    QCOMPARE(feedback.polls, 5);
}

namespace {

// A table using every part of the transfer: a text column, NULLs and source values, a
// conversion failure and messages.
vx::TReadResult sampleResult()
{
    vx::TReadResult r;
    r.status = vx::TReadStatus::Ok;
    r.messages.append({vx::MsgKind::Warning, QStringLiteral("Внимание"), QStringLiteral("t")});
    vx::TSourceTable &t = r.table;
    t.source = vx::TSourceKind::Database;
    t.recordCount = 3;
    t.names = {QStringLiteral("Альфа"), QString(), QStringLiteral("γ \U0001F600")};
    vx::TTableColumn a;
    a.title = QStringLiteral("A");
    a.kind = vx::TFieldKind::Float;
    a.values = {1.5f, -2.0f, 3.4e38f};
    a.nulls = {0, 1, 0};
    a.sourceValues = {1.5, 0, 3.4e38};
    vx::TTableColumn b;
    b.title = QStringLiteral("Текст");
    b.kind = vx::TFieldKind::Text;
    b.spellings = {QString(), QStringLiteral("x")};
    b.spellingOf = {1, 0, 1};
    t.columns = {a, b};
    t.failures.push_back({2, 0, QStringLiteral("'1e300' is not a valid floating point value")});
    return r;
}

} // namespace

void TestXlsWorker::damagedRecordsRefused_data()
{
    QTest::addColumn<QByteArray>("output");
    const QByteArray good = vx::EncodeProgressFrame(QStringLiteral("Чтение"), 10, 3) +
                            vx::EncodeResultFrame(sampleResult());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no result") << vx::EncodeProgressFrame(QStringLiteral("x"), 1, 1);
    for (const qsizetype cut : {1, 5, 40, 200})
        QTest::newRow(qPrintable(QStringLiteral("last %1 bytes missing").arg(cut)))
            << good.left(good.size() - cut);
    QTest::newRow("a byte after the result") << good + 'P';
    QTest::newRow("progress after the result")
        << good + vx::EncodeProgressFrame(QStringLiteral("x"), 1, 1);
    QByteArray tag = good;
    tag[0] = 'Q';
    QTest::newRow("unknown frame") << tag;
    QByteArray longer = good;
    const qsizetype result = vx::EncodeProgressFrame(QStringLiteral("Чтение"), 10, 3).size();
    longer[result + 1] = char(longer[result + 1] + 1); // the result's length one byte longer
    QTest::newRow("result longer than the output") << longer;
    // Results whose tables would make the import read outside them.
    auto withTable = [](const std::function<void(vx::TSourceTable &)> &damage) {
        vx::TReadResult r = sampleResult();
        damage(r.table);
        return vx::EncodeResultFrame(r);
    };
    QTest::newRow("a value missing")
        << withTable([](vx::TSourceTable &t) { t.columns[0].values.pop_back(); });
    QTest::newRow("a name missing") << withTable([](vx::TSourceTable &t) { t.names.pop_back(); });
    // The names' block: the ends of the three names (5, 5, 9: "γ 😀" is four UTF-16 units),
    // then the text, each a count and its items.
    auto withNameBytes = [&good](const std::function<void(char *ends, char *text)> &damage) {
        QByteArray bytes = good;
        QByteArray block;
        auto put = [&block](const auto &v) {
            block.append(reinterpret_cast<const char *>(&v), sizeof v);
        };
        put(std::uint32_t(3));
        for (const std::uint64_t e : {5, 5, 9})
            put(e);
        put(std::uint32_t(9));
        const qsizetype at = bytes.indexOf(block);
        if (at < 0)
            return QByteArray(); // (then the row fails: an empty output is no whole result)
        damage(bytes.data() + at, bytes.data() + at + 4 + 3 * 8);
        return bytes;
    };
    auto setEnd = [](char *ends, int k, std::uint64_t v) { std::memcpy(ends + 4 + 8 * k, &v, 8); };
    QTest::newRow("a name ending past the names' text")
        << withNameBytes([&](char *ends, char *) { setEnd(ends, 2, 10); });
    QTest::newRow("the names' text longer than its names")
        << withNameBytes([&](char *ends, char *) { setEnd(ends, 2, 8); });
    QTest::newRow("names ending out of order")
        << withNameBytes([&](char *ends, char *) { setEnd(ends, 0, 6); });
    QTest::newRow("more names than the reply holds") << withNameBytes([](char *ends, char *) {
        const std::uint32_t huge = 0x7FFFFFFF;
        std::memcpy(ends, &huge, 4);
    });
    QTest::newRow("a names' text longer than the reply") << withNameBytes([](char *, char *text) {
        const std::uint32_t huge = 0xFFFFFFFF;
        std::memcpy(text, &huge, 4);
    });
    QTest::newRow("more records than names")
        << withTable([](vx::TSourceTable &t) { t.recordCount = 4; });
    QTest::newRow("negative record count")
        << withTable([](vx::TSourceTable &t) { t.recordCount = -1; });
    QTest::newRow("text code past the spellings")
        << withTable([](vx::TSourceTable &t) { t.columns[1].spellingOf[2] = 2; });
    QTest::newRow("negative text code")
        << withTable([](vx::TSourceTable &t) { t.columns[1].spellingOf[0] = -1; });
    QTest::newRow("NULL flags not one per record")
        << withTable([](vx::TSourceTable &t) { t.columns[0].nulls.push_back(0); });
    QTest::newRow("failure past the records")
        << withTable([](vx::TSourceTable &t) { t.failures[0].record = 3; });
    QTest::newRow("failure past the columns")
        << withTable([](vx::TSourceTable &t) { t.failures[0].column = 2; });
    QTest::newRow("unknown field kind")
        << withTable([](vx::TSourceTable &t) { t.columns[0].kind = vx::TFieldKind(9); });
}

void TestXlsWorker::damagedRecordsRefused()
{
    QFETCH(QByteArray, output);
    // The whole output reads back as sent.
    const vx::TReadResult sent = sampleResult();
    vx::TReadResult back;
    QVERIFY(vx::DecodeWorkerOutput(vx::EncodeProgressFrame(QStringLiteral("Чтение"), 10, 3) +
                                       vx::EncodeResultFrame(sent),
                                   back));
    QCOMPARE(back.status, sent.status);
    QCOMPARE(back.messages, sent.messages);
    QCOMPARE(back.table.names.toVector(), sent.table.names.toVector());
    QCOMPARE(back.table.columns.size(), size_t(2));
    QCOMPARE(back.table.columns[0].values, sent.table.columns[0].values);
    QCOMPARE(back.table.columns[0].nulls, sent.table.columns[0].nulls);
    QCOMPARE(back.table.columns[0].sourceValues, sent.table.columns[0].sourceValues);
    QCOMPARE(back.table.columns[1].title, sent.table.columns[1].title);
    QCOMPARE(back.table.columns[1].spellings, sent.table.columns[1].spellings);
    QCOMPARE(back.table.columns[1].spellingOf, sent.table.columns[1].spellingOf);
    QCOMPARE(int(back.table.columns[1].kind), int(vx::TFieldKind::Text));
    QCOMPARE(back.table.failures.size(), size_t(1));
    QCOMPARE(back.table.failures[0].message, sent.table.failures[0].message);
    QCOMPARE(int(back.table.source), int(vx::TSourceKind::Database));
    // A damaged one is refused and leaves the result as it was.
    vx::TReadResult r;
    r.messages.append({vx::MsgKind::Info, QStringLiteral("before"), QString()});
    QVERIFY(!vx::DecodeWorkerOutput(output, r));
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.table.recordCount, 0);
}

void TestXlsWorker::openSheetReadOnce_data()
{
    QTest::addColumn<bool>("inWorker");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<bool>("took");
    QTest::addColumn<QString>("firstValue");
    for (const bool w : {false, true}) {
        const QString how = w ? QStringLiteral("worker: ") : QStringLiteral("this process: ");
        QTest::newRow(qPrintable(how + "unchanged")) << w << "none" << 1 << true << "1";
        // Only the file's identity is compared: the same size and time is the same file.
        QTest::newRow(qPrintable(how + "rewritten, size and time kept"))
            << w << "same identity" << 1 << true << "1";
        QTest::newRow(qPrintable(how + "rewritten")) << w << "rewritten" << 1 << false << "5";
        QTest::newRow(qPrintable(how + "replaced by another file"))
            << w << "replaced" << 1 << false << "5";
        QTest::newRow(qPrintable(how + "removed")) << w << "removed" << 1 << false << "";
        QTest::newRow(qPrintable(how + "another sheet")) << w << "none" << 2 << false << "";
    }
}

void TestXlsWorker::openSheetReadOnce()
{
    // The data-source dialog opened the sheet to list the fields; the load right after takes
    // the sheet from there while the file is the one read, and reads the file again otherwise.
    QFETCH(bool, inWorker);
    QFETCH(QString, change);
    QFETCH(int, sheet);
    QFETCH(bool, took);
    QFETCH(QString, firstValue);
    if (inWorker)
        TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    const QString path = fixture("listed.csv");
    QFile::remove(path);
    QVERIFY(vxtest::writeBytes(path, "N;A;B\nx;1;2\ny;3;4\n"));
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(path, 1));
    QVERIFY(xls.openedFileUnchanged());

    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    const QByteArray other = "N;A;B\nx;5;2\ny;3;4\n"; // the same size
    if (change == "same identity" || change == "rewritten") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(other), qint64(other.size()));
        QVERIFY(f.flush());
        timespec times[2] = {before.st_atim, before.st_mtim};
        if (change == "rewritten")
            times[1].tv_sec += 5;
        QCOMPARE(::futimens(f.handle(), times), 0);
    } else if (change == "replaced") {
        QVERIFY(vxtest::writeBytes(path + ".new", other));
        QVERIFY(::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)) == 0);
    } else if (change == "removed") {
        QVERIFY(QFile::remove(path));
    }
    QCOMPARE(xls.openedFileUnchanged(), change == "none" || change == "same identity");

    const vx::TOpenSheetReader reader(xls);
    vx::TFeedback feedback;
    const vx::TReadResult r = reader.Read(path, {sheet, {0, 1}, -1}, feedback);
    QCOMPARE(reader.tookOpenSheet(), took);
    QCOMPARE(r.ok(), !firstValue.isEmpty());
    if (r.ok()) {
        QCOMPARE(r.table.recordCount, 2);
        QCOMPARE(r.table.names.toVector(), (std::vector<QString>{"x", "y"}));
        QCOMPARE(QString::number(r.table.columns[0].values[0]), firstValue);
        QCOMPARE(r.table.columns[1].values[1], 4.0f);
    } else {
        QCOMPARE(r.messages.size(), 1); // the message of the read that failed
    }
    // The sheet stays open for the dialog, its messages not sent to the load.
    QVERIFY(xls.IsSheetOpen());
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsWorker::sessionBetweenListingAndLoad_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("took");      // the records came from the worker of the listing
    QTest::addColumn<QString>("message"); // what a cell beyond the header then reports
    QTest::addColumn<QString>("spare");   // a spare worker before the listing: none, ready, died
    QTest::newRow("nothing") << "nothing" << true << "" << "none";
    QTest::newRow("nothing, the listing in a spare") << "nothing" << true << "" << "ready";
    QTest::newRow("nothing, the spare died before the listing")
        << "nothing" << true << "" << "died";
    QTest::newRow("the worker killed") << "killed" << false << "" << "none";
    QTest::newRow("the spare killed after the listing") << "killed" << false << "" << "ready";
    QTest::newRow("the session ended (dialog cancelled)") << "ended" << false << "" << "none";
    QTest::newRow("the worker killed, the file rewritten")
        << "killed+rewritten" << false << Xlsres::ExcelReadCellError << "none";
}

void TestXlsWorker::sessionBetweenListingAndLoad()
{
    // The field listing opens the sheet in a worker, which sends only the header row and keeps
    // the parsed workbook for the load. Whatever happens to that worker before OK, the load gets
    // the records of the file, and the cells of the sheet stay readable while the file is the one
    // that was read.
    QFETCH(QString, between);
    QFETCH(bool, took);
    QFETCH(QString, message);
    QFETCH(QString, spare);
    TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    const QString path = fixture("session.csv");
    QFile::remove(path);
    QVERIFY(vxtest::writeBytes(path, kSessionSheet));
    // A spare started ahead serves the listing as a worker started for it would; one that died
    // meanwhile is passed over for a worker started then.
    const int sparePid = spare == "none" ? -1 : readySpare();
    if (spare != "none")
        QVERIFY(TXLSServer::spareReady());
    if (spare == "died") {
        QCOMPARE(::kill(sparePid, SIGKILL), 0);
        QVERIFY(vxtest::waitEnded(sparePid));
    }
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(path, 1));
    QVERIFY(xls.session());
    const int pid = xls.session()->pid();
    QCOMPARE(pid == sparePid, spare == "ready");
    QCOMPARE(TXLSServer::sparePid(), -1);
    QVERIFY(!vxtest::processEnded(pid));
    QCOMPARE(xls.ReadCell(1, 3).toString(), QStringLiteral("B")); // the header, sent at once

    if (between.startsWith("killed")) {
        QCOMPARE(::kill(pid, SIGKILL), 0);
        QVERIFY(vxtest::waitEnded(pid));
    } else if (between == "ended") {
        xls.endSession();
        QVERIFY(vxtest::waitEnded(pid));
    }
    if (between.endsWith("rewritten")) {
        QTest::qWait(20); // a later modification time
        QVERIFY(vxtest::writeBytes(path, "N;A;B;C\nx;9;9;9\n"));
    }

    if (message.isEmpty()) {
        // The load right after the listing: the same table as a fresh read of the file.
        const vx::TOpenSheetReader reader(xls);
        vx::TFeedback feedback;
        const vx::TReadResult r = reader.Read(path, sessionLoad(), feedback);
        QCOMPARE(reader.tookOpenSheet(), took);
        expectSessionTable(r);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(vxtest::processEnded(pid), !took || between != "nothing");
    }
    // A cell beyond the header row: from the worker, or from a new one on the unchanged file;
    // a changed file is not mixed into the sheet: one message, and -1 for every such cell.
    const QString cell = xls.ReadCell(3, 2).toString();
    const QString next = xls.ReadCell(4, 4).toString();
    if (message.isEmpty()) {
        QCOMPARE(cell, QStringLiteral("4"));
        QCOMPARE(next, QStringLiteral("9"));
        QVERIFY(ui.messages.isEmpty());
    } else {
        QCOMPARE(cell, QStringLiteral("-1"));
        QCOMPARE(next, QStringLiteral("-1"));
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].text, message);
    }
    // Closing the workbook ends (kills) the worker that holds it.
    const int holder = xls.session() ? xls.session()->pid() : -1;
    QVERIFY(holder > 0 || !message.isEmpty());
    QVERIFY(xls.CloseWorkbook());
    if (holder > 0)
        QVERIFY(vxtest::waitEnded(holder));
}

void TestXlsWorker::recordsAskedAhead_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("took"); // the records came from the worker of the listing
    QTest::newRow("read as asked") << "read" << true;
    QTest::newRow("the worker killed before the read") << "killed" << false;
    QTest::newRow("another request before the read") << "other" << false;
}

void TestXlsWorker::recordsAskedAhead()
{
    // The load asks the worker of the listing for its records before it redraws the window, and
    // takes them when it reads: the same table as a fresh read, from the same worker. A worker
    // gone meanwhile leaves the load to read the file again; a session asked something else
    // first refuses and ends, rather than give one request's reply for another's.
    QFETCH(QString, then);
    QFETCH(bool, took);
    TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    const QString path = fixture("ahead.csv");
    QFile::remove(path);
    QVERIFY(vxtest::writeBytes(path, kSessionSheet));
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(path, 1));
    QVERIFY(xls.session());
    const int pid = xls.session()->pid();
    const vx::TSheetRequest request = sessionLoad();
    const vx::TOpenSheetReader reader(xls);
    reader.SendAhead(path, request);
    vx::TFeedback feedback;
    if (then == "killed") {
        QCOMPARE(::kill(pid, SIGKILL), 0);
        QVERIFY(vxtest::waitEnded(pid));
    } else if (then == "other") {
        const vx::TReadResult other =
            vx::ReadRecordsInSession(*xls.session(), xls.FileName, {1, {1}, 0}, feedback);
        QVERIFY(!other.ok());
        QVERIFY(vxtest::waitEnded(pid));
    }
    const vx::TReadResult r = reader.Read(path, request, feedback);
    QCOMPARE(reader.tookOpenSheet(), took);
    expectSessionTable(r);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(vxtest::processEnded(pid), !took);
    // Asked once, answered once: the worker still answers the cells of the sheet.
    if (took)
        QCOMPARE(xls.ReadCell(4, 4).toString(), QStringLiteral("9"));
    QVERIFY(xls.CloseWorkbook());
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsWorker::spareEndsWithCloseAll()
{
    // A spare waiting for a file is ended (and reaped) when the workbooks are closed, as any
    // worker; so is one left by the reader set before.
    TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    TXLSServer xls;
    const int pid = readySpare();
    QVERIFY(pid > 0);
    QVERIFY(TXLSServer::spareReady());
    QVERIFY(TXLSServer::startSpare()); // at most one: the same
    QCOMPARE(TXLSServer::sparePid(), pid);
    QVERIFY(xls.CloseAll());
    QCOMPARE(TXLSServer::sparePid(), -1);
    QVERIFY(vxtest::waitEnded(pid));
    const int next = readySpare();
    QVERIFY(next > 0 && next != pid);
    TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    QVERIFY(vxtest::waitEnded(next));
    // A program that cannot be a spare (it exits at once) is not started again and again.
    TXLSServer::setReader(QStringLiteral(VX_WORKER_TASKS) + QStringLiteral("-missing"));
    const int missing = readySpare();
    QVERIFY(vxtest::waitEnded(missing));
    QVERIFY(!TXLSServer::startSpare());
    QCOMPARE(TXLSServer::sparePid(), -1);
}

void TestXlsWorker::hostileWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opens");
    QTest::newRow("sheet without DIMENSION beside a 65536 x 255 sheet")
        << "hostile-nodimension.xls" << false;
    QTest::newRow("two DIMENSION records") << "hostile-twodimensions.xls" << false;
    QTest::newRow("1300 dates of 9999") << "hostile-dates.xls" << true;
}

void TestXlsWorker::hostileWorkbooks()
{
    QFETCH(QString, file);
    QFETCH(bool, opens);
    TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    vxtest::TTestUi ui;
    TXLSServer xls;
    // Twenty opens, as a user trying again and again; each one ends the same way.
    for (int i = 0; i < 20; ++i) {
        ui.clear();
        QCOMPARE(xls.OpenFile(fixture(file), 1), opens);
        if (opens) {
            QVERIFY(ui.messages.isEmpty());
            QCOMPARE(xls.ReadCell(1301, 2).toString(), QStringLiteral("9999-12-31"));
            QVERIFY(xls.CloseWorkbook());
        } else {
            QCOMPARE(ui.messages.size(), 1);
            QCOMPARE(ui.messages[0].text,
                     vxtest::bookFailure(fixture(file), vxtest::bookRefusal(
                                                            vx::xls::GuardVerdict::Malformed)));
        }
    }
}

void TestXlsWorker::otherFormatsThroughTheWorker()
{
    // The worker reads every format the wrapper reads, by the file's signature and name.
    TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    const QString csv = fixture("table.csv");
    QVERIFY(vxtest::writeBytes(csv, "Имя;A;B\nАльфа;1;2,5\nБета;3;4\n"));
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(csv, 1));
    QCOMPARE(xls.RowCount(), 3);
    QCOMPARE(xls.ColumnCount(), 3);
    QCOMPARE(xls.ReadCell(3, 1).toString(), QStringLiteral("Бета"));
    QCOMPARE(xls.ReadCell(2, 3).toString(), QStringLiteral("2,5"));
    QVERIFY(xls.CloseAll());
    // More rows than an .xls sheet holds: every one is read from the worker's sheet.
    const QString tall = fixture("tall.csv");
    QByteArray rows("Имя;A\n");
    for (int i = 1; i <= 70000; ++i)
        rows += "o" + QByteArray::number(i) + ";" + QByteArray::number(i * 2) + "\n";
    QVERIFY(vxtest::writeBytes(tall, rows));
    QVERIFY(xls.OpenFile(tall, 1));
    QCOMPARE(xls.RowCount(), 70001);
    QCOMPARE(xls.ReadCell(70001, 1).toString(), QStringLiteral("o70000"));
    QCOMPARE(xls.ReadCell(70001, 2).toString(), QStringLiteral("140000"));
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(xls.CloseAll());
    // A file of no known format is refused with the reader's message, as in this process.
    const QString junk = fixture("junk.csv");
    QVERIFY(vxtest::writeBytes(junk, QByteArray("\0\1\2\3", 4)));
    QVERIFY(!xls.OpenFile(junk, 1));
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].text.startsWith(Xlsres::ExcelBookOpenError + ":\n\n"),
             qPrintable(ui.messages[0].text));
    QVERIFY(ui.messages[0].text.contains(junk));
}

QTEST_MAIN(TestXlsWorker)
#include "tst_xlsworker.moc"
