// Workbooks read in the worker program: what the user is told when the worker crashes, runs out
// of memory or time, or cannot be started; Esc; the hostile workbooks through the real reader.
// A stand-in reader (worker_tasks) misbehaves by the file's base name.
#include "XlsTestUtil.h"
#include "data/xls/TXLSServer.h"
#include "resources/Xlsres.h"
#include "support/TestUi.h"

#include <QTemporaryDir>
#include <QtTest>

using vx::TXLSServer;
using vx::worker::TLimits;

class TestXlsWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { TXLSServer::setReader(QString()); }
    void readerFailures_data();
    void readerFailures();
    void escEndsTheReaderAtOnce();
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
    const QString tasks = QStringLiteral(VX_WORKER_TASKS);
    QTest::newRow("killed by a signal")
        << "crash.xls" << tasks << 2048 << 30 << 60000 << Xlsres::ReaderDamaged;
    QTest::newRow("sends no sheet") << "garbage.xls" << tasks << 2048 << 30 << 60000
                                    << Xlsres::ReaderDamaged;
    QTest::newRow("over its memory")
        << "eat.xls" << tasks << 200 << 30 << 60000 << Xlsres::ReaderTooLarge;
    QTest::newRow("hangs on the CPU")
        << "spin.xls" << tasks << 2048 << 1 << 120000 << Xlsres::ReaderTooLong;
    QTest::newRow("hangs asleep") << "sleep.xls" << tasks << 2048 << 30 << 500
                                  << Xlsres::ReaderTooLong;
    QTest::newRow("reader missing") << "basic.xls" << dir_.filePath("no-reader") << 2048 << 30
                                    << 60000 << Xlsres::ReaderNotStarted;
}

void TestXlsWorker::readerFailures()
{
    QFETCH(QString, file);
    QFETCH(QString, program);
    QFETCH(int, residentMb);
    QFETCH(int, cpuSeconds);
    QFETCH(int, wallMillis);
    QFETCH(QString, reason);
    TLimits limits;
    limits.addressSpace = std::uint64_t(256) << 20;
    limits.residentMemory = std::uint64_t(residentMb) << 20;
    limits.cpuSeconds = cpuSeconds;
    limits.wallMillis = wallMillis;
    TXLSServer::setReader(program, limits);
    const QString path = fixture(file);
    if (!QFile::exists(path))
        QVERIFY(vxtest::writeBytes(path, vxtest::readBytes(fixture("basic.xls"))));

    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(!xls.OpenFile(path, 1));
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].kind, vx::MsgKind::Stop);
    QCOMPARE(ui.messages[0].title, xls.ErrorTitle);
    QCOMPARE(ui.messages[0].text, Xlsres::ExcelBookOpenError + QStringLiteral(":\n\"") + path +
                                      QStringLiteral("\"\n\n") + reason);
    QVERIFY(!xls.IsAppOpen());
    QCOMPARE(xls.FileName, path);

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
            QCOMPARE(ui.messages[0].text, Xlsres::ExcelBookOpenError);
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
