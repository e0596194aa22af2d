// TXLSServer on real workbooks written by python3-xlwt, and on malformed files.
#include "XlsTestUtil.h"
#include "data/xls/ServedImage.h"
#include "data/xls/TXLSServer.h"
#include "data/xls/XlsGuard.h"
#include "resources/Xlsres.h"
#include "support/BookFailure.h"
#include "support/TestUi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>
#include <thread>

using vx::TXLSServer;
using vx::TXLSValue;
using vx::xls::GuardVerdict;

// Lets GuardVerdict travel in a QVariant, which is how QTest::addColumn and QFETCH carry the
// expected verdicts of malformedFiles.
Q_DECLARE_METATYPE(GuardVerdict)


class TestXlsServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls this before every test function and again before every data row, so a test may
    // leave another default locale behind without disturbing the next one.
    void init();

    // Slots run in the order declared here, and a slot ending in _data supplies the rows for the
    // slot of the same name without that ending. Tests share dir_, so a file left behind by one
    // slot is seen by the later ones that list the folder.
    void readsHeaderAndRecords();
    void numberTextFollowsLocale_data();
    void numberTextFollowsLocale();
    void valueText_data();
    void valueText();
    void numberTextAsPrintfWritesIt();
    void usedRangeStartsAtFirstCell();
    void firstSheetOfSeveral();
    void sheetNumberOutOfRange_data();
    void sheetNumberOutOfRange();
    void sheetWithoutCells();
    void workbookInMiniStream();
    void workbookWith4096ByteSectors();
    void statesAndFileName();
    void openFileWhileOpenOpensNothingNew();
    void queriesWithoutSheet();
    void readCellOutsideSheet_data();
    void readCellOutsideSheet();
    void reopenReadsFileOnDisk();
    void malformedFiles_data();
    void malformedFiles();
    void missingAndOversizedFiles();
    void ordinaryWorkbooksOpen_data();
    void ordinaryWorkbooksOpen();
    void textsTooLongAreShortened();
    void formulaResults_data();
    void formulaResults();
    void formulaCellsInUsedRange();
    void brokenFormulaRecords_data();
    void biff5FormulaResults();
    void brokenFormulaRecords();
    void dateCells_data();
    void dateCells();
    void manyLateDatesCostNoCounting();
    void quickNumbersAgreeWithValues();
    void imageServedInPlace();
    void workbookReadFromItsCheckedImage();

private:
    QString fixture(const QString &name) const { return dir_.filePath(name); }
    void expectOnlyMessage(const vxtest::TTestUi &ui, vx::MsgKind kind, const QString &text,
                           const TXLSServer &xls);

    // Holds the generated fixtures and the files tests write themselves, such as bad.xls and
    // changing.xls. The folder and its contents are removed when the test object is destroyed.
    QTemporaryDir dir_;
    // Empty until makeOrdinary has succeeded, so it serves both as the path and as the mark that
    // the workbooks exist.
    QString ordinaryDir_;
    // Writes, once, workbooks as users keep them (make_xls.py --ordinary) into ordinaryDir_.
    bool makeOrdinary()
    {
        if (!ordinaryDir_.isEmpty())
            return true;
        const QString out = dir_.filePath(QStringLiteral("ordinary"));
        QProcess p;
        // Merges stderr into stdout so that a Python traceback shows up in the warning below.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("/usr/bin/python3"), {vxtest::xlsScript(), "--ordinary", out});
        // waitForFinished is false both on a timeout of two minutes and when Python could not be
        // started; the exit code is looked at after the process is known to have ended.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            qWarning("%s", p.readAll().constData());
            return false;
        }
        // Set after success and not before, so a failed run leaves the member empty and the next
        // caller tries again.
        ordinaryDir_ = out;
        return true;
    }
};

// A failed check here makes QtTest skip the remaining test functions, which is wanted because
// nearly all of them read the fixtures written at the end.
void TestXlsServer::initTestCase()
{
    QVERIFY(dir_.isValid());
    vx::installMessageRouting();
    vxtest::useReaderOfEnvironment();
    QString error;
    QVERIFY2(vxtest::makeXlsFixtures(dir_.path(), &error), qPrintable(error));
}

// The C locale gives the tests a known decimal point: 2.5 is written "2.5" unless a test sets
// another default.
void TestXlsServer::init()
{
    QLocale::setDefault(QLocale::c());
}

// Checks that exactly one message was shown and that it has this kind, this text and the server's
// own title. A failing QCOMPARE returns from this helper but not from its caller: the test is
// marked as failed while its remaining lines still run.
void TestXlsServer::expectOnlyMessage(const vxtest::TTestUi &ui, vx::MsgKind kind,
                                      const QString &text, const TXLSServer &xls)
{
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(int(ui.messages[0].kind), int(kind));
    QCOMPARE(ui.messages[0].text, text);
    QCOMPARE(ui.messages[0].title, xls.ErrorTitle);
}

void TestXlsServer::readsHeaderAndRecords()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    QCOMPARE(xls.ErrorTitle, QStringLiteral("VX - Ошибка при работе с Excel-сервером"));
    QVERIFY(xls.OpenFile(fixture("basic.xls"), 1));
    QCOMPARE(xls.FirstRow(), 1);
    QCOMPARE(xls.FirstColumn(), 1);
    // The header row is counted: rows 1 to 6 are one header and five records, so the last record
    // is read at row 6 below.
    QCOMPARE(xls.RowCount(), 6);
    QCOMPARE(xls.ColumnCount(), 5);

    QCOMPARE(xls.ReadCell(1, 1).toString(), QStringLiteral("Имя"));
    QCOMPARE(xls.ReadCell(1, 3).toString(), QStringLiteral("Вещественное"));
    QCOMPARE(xls.ReadCell(1, 5).toString(), QStringLiteral("Пусто"));
    QCOMPARE(xls.ReadCell(2, 1).toString(), QStringLiteral("Альфа"));
    QCOMPARE(xls.ReadCell(6, 1).toString(), QStringLiteral("Эпсилон"));
    QCOMPARE(xls.ReadCell(3, 2).toString(), QStringLiteral("-7"));
    QCOMPARE(xls.ReadCell(4, 2).toString(), QStringLiteral("100000"));
    QVERIFY(xls.ReadCell(4, 2).isNumber());
    // Dates come as FreeXL writes them.
    QCOMPARE(xls.ReadCell(2, 4).kind(), TXLSValue::Kind::DateTime);
    QCOMPARE(xls.ReadCell(2, 4).toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(xls.ReadCell(3, 4).toString(), QStringLiteral("2004-01-01"));
    // An empty cell among the records.
    const TXLSValue gap = xls.ReadCell(4, 4);
    QVERIFY(gap.isEmpty());
    QVERIFY(gap.toString().isEmpty());
    // Column 5 has a header but no value in this row. The header alone is enough to keep the
    // column in the used range, so ColumnCount above is 5.
    QVERIFY(xls.ReadCell(2, 5).isEmpty());
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(xls.CloseAll());
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::numberTextFollowsLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale de(QLocale::German, QLocale::Germany);
    // The same stored cell, row 2 column 3, is read under three locales, so a difference in text
    // can come from the locale alone.
    QTest::newRow("2.5 C") << QLocale::c() << 2 << 3 << "2.5";
    QTest::newRow("2.5 ru") << ru << 2 << 3 << "2,5";
    QTest::newRow("2.5 de") << de << 2 << 3 << "2,5";
    QTest::newRow("0.125 ru") << ru << 3 << 3 << "0,125";
    QTest::newRow("-3.75 ru") << ru << 4 << 3 << "-3,75";
    // No group separators, which the import could not read back.
    QTest::newRow("123456.5 ru") << ru << 6 << 3 << "123456,5";
    QTest::newRow("123456.5 de") << de << 6 << 3 << "123456,5";
    QTest::newRow("integer ru") << ru << 4 << 2 << "100000";
    QTest::newRow("negative integer ru") << ru << 3 << 2 << "-7";
}

void TestXlsServer::numberTextFollowsLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("basic.xls"), 1));
    QCOMPARE(xls.ReadCell(row, column).toString(), text);
}

// Each row gives one value with its text in the C locale and in the Russian one. Together they fix
// the rules: whole numbers carry no fraction, minus zero loses its sign, and very large or small
// values turn to exponent form, with a capital E in Russian.
void TestXlsServer::valueText_data()
{
    QTest::addColumn<TXLSValue>("value");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("ru");
    QTest::newRow("whole real") << TXLSValue::real(3.0) << "3"
                                << "3";
    QTest::newRow("negative zero") << TXLSValue::real(-0.0) << "0"
                                   << "0";
    QTest::newRow("large whole") << TXLSValue::real(123456789012.0) << "123456789012"
                                 << "123456789012";
    // 0.1 + 0.2 is stored as 0.30000000000000004. Fifteen significant digits round that to
    // 0.300000000000000, and the trailing zeros are dropped, which leaves 0.3.
    QTest::newRow("fifteen digits") << TXLSValue::real(0.1 + 0.2) << "0.3"
                                    << "0,3";
    QTest::newRow("small") << TXLSValue::real(1e-7) << "1e-07"
                           << "1E-07";
    QTest::newRow("huge") << TXLSValue::real(2.5e20) << "2.5e+20"
                          << "2,5E+20";
    QTest::newRow("minus one") << TXLSValue::integer(-1) << "-1"
                               << "-1";
    QTest::newRow("text") << TXLSValue::text(" Текст ") << " Текст "
                          << " Текст ";
    QTest::newRow("empty") << TXLSValue() << ""
                           << "";
}

void TestXlsServer::valueText()
{
    QFETCH(TXLSValue, value);
    QFETCH(QString, c);
    QFETCH(QString, ru);
    QCOMPARE(value.toString(), c);
    // The value was built before this change of locale and yet must give the Russian text next, so
    // toString has to look at the default locale when it is called, not when the value is made.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(value.toString(), ru);
    // Every number text reads back with the same locale (Swedish has a Unicode minus sign and
    // a multi-character exponent symbol).
    if (value.isNumber()) {
        for (const QLocale &l : {QLocale(QLocale::Russian, QLocale::Russia),
                                 QLocale(QLocale::German, QLocale::Germany),
                                 QLocale(QLocale::Swedish, QLocale::Sweden), QLocale::c()}) {
            QLocale::setDefault(l);
            bool ok = false;
            QCOMPARE(QLocale().toDouble(value.toString(), &ok), value.number());
            QVERIFY2(ok, qPrintable(l.name() + ": " + value.toString()));
        }
    }
}

// Every number's text is what printf's "%.15g" writes (the C library's, in the "C" locale), over
// values as sheets hold them (few decimals, at every magnitude) and over any finite double; and
// a loop's TCellText writes the same texts as toString in a locale with other symbols, also
// into its buffer.
void TestXlsServer::numberTextAsPrintfWritesIt()
{
    auto printfText = [](double v) {
        std::ostringstream out; // "%.15g" in the classic locale, whatever the process's is
        out.imbue(std::locale::classic());
        out.precision(15);
        out << v;
        return QString::fromStdString(out.str());
    };
    std::vector<double> values;
    // The fixed seed gives the same random numbers on each run, so a mismatch found once can be
    // reproduced.
    QRandomGenerator random(20261220);
    for (int decimals = 0; decimals <= 17; ++decimals)
        for (int k = 0; k < 4000; ++k) {
            // Scales a random whole number by 1 to 10 million, so the values spread over many
            // magnitudes before the division below moves the decimal point.
            const double whole = double(random.bounded(2000000000)) *
                                 std::pow(10.0, double(random.bounded(8)));
            // The added 0.5 gives the value a fraction even with no decimals, as long as the
            // double has room for it. For whole = 0, k = 3 and decimals = 1 this is 3.5 / 10 =
            // 0.35, and the odd k makes it -0.35. The loops give 18 times 4000, or 72000 values.
            const double v = (whole + 0.5 + double(k)) / std::pow(10.0, decimals);
            values.push_back(k % 2 ? -v : v);
        }
    for (int k = 0; k < 200000; ++k) {
        // Any finite double: random bits.
        const quint64 bits = random.generate64();
        double v;
        // Copies the bit pattern itself; a cast would convert the integer's value instead. About
        // one pattern in 2048 is an infinity or a NaN, which the next check leaves out.
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
    }
    // For r = 1 this gives 48 + 0.25 = 48.25, and for r = 100 it gives 3117 % 1000 + 0.25 =
    // 117.25. The quarter keeps these values from being skipped as whole numbers below.
    for (int r = 1; r <= 2000; ++r) // the grid the benchmarks read
        values.push_back(double((r * 31 + 17) % 1000) + 0.25);
    // Values at the edges of the format: 1e-4 is still written as 0.0001 while 9.99999999999999e-5
    // needs an exponent; 999999999999999.9 rounds up to 1e+15 at fifteen digits; the extremes are
    // the smallest subnormal, the smallest normal and the largest double.
    for (double v : {1e-4, 1.2e-4, 9.99999999999999e-5, 0.000123456789012345, 0.1 + 0.2, 1.0 / 3,
                     2.0 / 3, 99999999999999.5, 999999999999999.9, 1e15 + 0.5, 123456.7890123456,
                     5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 0.3, -0.0001})
        values.push_back(v);
    QLocale::setDefault(QLocale::c());
    int differ = 0;
    for (double v : values) {
        // Whole values of 1e15 and above are still compared, because they no longer fit in fifteen
        // digits and must take printf's exponent form: 2.5e20 is not skipped, 100000 is.
        if (v == std::trunc(v) && std::fabs(v) < 1e15)
            continue; // whole numbers are written without a fraction (valueText)
        const QString text = TXLSValue::real(v).toString();
        // The counter moves when the texts differ, and the first five differences are printed. The
        // loop goes on after that, so the final count covers all the values.
        if (text != printfText(v) && ++differ <= 5)
            qWarning("%.17g: %s, printf %s", v, qPrintable(text), qPrintable(printfText(v)));
    }
    QCOMPARE(differ, 0);

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const vx::TCellText cellText;
    // One buffer is reused for all the cells below, so a text left over from the previous cell
    // would show up as a mismatch.
    vx::TCellTextBuffer buffer;
    // Each double is tried as a real and as an integer. The fmod brings it below 1e15 in magnitude
    // first, because converting a double outside the range of qint64 is undefined: -3.75 becomes
    // -3, and 2.5e20 leaves the remainder 0.
    for (double v : values)
        for (const TXLSValue &cell : {TXLSValue::real(v), TXLSValue::integer(qint64(std::fmod(v, 1e15)))})
            if (cellText(cell) != cell.toString() || cellText.view(cell, buffer) != cell.toString())
                QFAIL(qPrintable(cellText(cell) + QStringLiteral(" != ") + cell.toString()));
    QLocale::setDefault(QLocale::c());
}

void TestXlsServer::usedRangeStartsAtFirstCell()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("offset.xls"), 1));
    QCOMPARE(xls.FirstRow(), 3);
    QCOMPARE(xls.FirstColumn(), 2);
    // The last row is FirstRow + RowCount - 1 = 3 + 5 - 1 = 7, the row of "объект 4" below. A loop
    // from 1 to RowCount would miss rows 6 and 7.
    QCOMPARE(xls.RowCount(), 5); // counted from row 3
    QCOMPARE(xls.ColumnCount(), 3);
    QCOMPARE(xls.ReadCell(3, 2).toString(), QStringLiteral("Название"));
    QCOMPARE(xls.ReadCell(3, 4).toString(), QStringLiteral("Y"));
    QCOMPARE(xls.ReadCell(7, 2).toString(), QStringLiteral("объект 4"));
    QCOMPARE(xls.ReadCell(5, 3).toString(), QStringLiteral("1.5"));
    QVERIFY(xls.ReadCell(6, 4).isEmpty()); // the gap
    QVERIFY(xls.ReadCell(1, 1).isEmpty()); // before the used range
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::firstSheetOfSeveral()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("multi.xls"), 1));
    QCOMPARE(xls.sheetCount(), 3);
    QCOMPARE(xls.ReadCell(1, 1).toString(), QStringLiteral("Лист"));
    QCOMPARE(xls.RowCount(), 2);

    // The close is needed: with a workbook still open, OpenFile returns true without opening
    // anything, and the checks below would look at sheet 1 again.
    QVERIFY(xls.CloseWorkbook());
    QVERIFY(xls.OpenFile(fixture("multi.xls"), 2));
    QCOMPARE(xls.FirstRow(), 5);
    QCOMPARE(xls.FirstColumn(), 4);
    QCOMPARE(xls.RowCount(), 1);
    QCOMPARE(xls.ReadCell(5, 4).toString(), QStringLiteral("второй лист"));
    QVERIFY(ui.messages.isEmpty());
}

// Sheets are numbered from 1 and multi.xls has three, so 0 and 4 are the nearest numbers on either
// side of the valid range.
void TestXlsServer::sheetNumberOutOfRange_data()
{
    QTest::addColumn<int>("sheet");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
    QTest::newRow("after the last") << 4;
}

void TestXlsServer::sheetNumberOutOfRange()
{
    QFETCH(int, sheet);
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(!xls.OpenFile(fixture("multi.xls"), sheet));
    // A wrong sheet number is reported with the kind Error, while a file that cannot be read is
    // reported as Stop in malformedFiles. The number appears in the text as it was passed, also
    // when it is negative.
    expectOnlyMessage(ui, vx::MsgKind::Error,
                      QStringLiteral("Ошибка при открытии листа.\nНеверный номер листа: ") +
                          QString::number(sheet),
                      xls);
    // The workbook is closed and the reader quit, so the next attempt starts afresh.
    QVERIFY(!xls.IsAppOpen());
    QVERIFY(!xls.IsWorkbookOpen());
    // The name is kept although the opening failed.
    QCOMPARE(xls.FileName, fixture("multi.xls"));
    ui.clear();
    QVERIFY(xls.OpenFile(fixture("multi.xls"), 1));
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::sheetWithoutCells()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    // A sheet without cells still opens. Its used range is reported as the single cell A1, not as
    // zero rows, so a caller that reads the range finds one empty cell and shows no message.
    QVERIFY(xls.OpenFile(fixture("nocells.xls"), 1));
    QCOMPARE(xls.FirstRow(), 1);
    QCOMPARE(xls.FirstColumn(), 1);
    QCOMPARE(xls.RowCount(), 1);
    QCOMPARE(xls.ColumnCount(), 1);
    QVERIFY(xls.ReadCell(1, 1).isEmpty());
    QVERIFY(xls.ReadCell(2, 2).isEmpty());
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::workbookInMiniStream()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    // The workbook stream of this file lies inside the stream of the compound file's root entry,
    // so it is reached by another way than the one in basic.xls. Two rows of malformedFiles damage
    // this same fixture.
    QVERIFY(xls.OpenFile(fixture("ministream.xls"), 1));
    QCOMPARE(xls.RowCount(), 2);
    QCOMPARE(xls.ColumnCount(), 2);
    QCOMPARE(xls.ReadCell(1, 1).toString(), QStringLiteral("Имя"));
    QCOMPARE(xls.ReadCell(2, 2).toString(), QStringLiteral("1.5"));
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::workbookWith4096ByteSectors()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    // Sector positions depend on the sector size given in the header. Reading the last of the 120
    // rows shows that the whole stream was put together correctly, not just its beginning.
    QVERIFY(xls.OpenFile(fixture("sector4096.xls"), 1));
    QCOMPARE(xls.RowCount(), 120);
    QCOMPARE(xls.ColumnCount(), 2);
    QCOMPARE(xls.ReadCell(1, 2).toString(), QStringLiteral("Z"));
    QCOMPARE(xls.ReadCell(120, 1).toString(), QStringLiteral("строка 119"));
    QCOMPARE(xls.ReadCell(120, 2).toString(), QStringLiteral("29.75"));
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::statesAndFileName()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(!xls.IsAppOpen());
    QVERIFY(!xls.IsWorkbookOpen());
    QVERIFY(!xls.IsSheetOpen());
    QVERIFY(xls.FileName.isEmpty());
    // The two closing calls differ when there is nothing to close: CloseAll returns true because
    // the end state is reached, CloseWorkbook returns false. Neither shows a message.
    QVERIFY(xls.CloseAll()); // nothing running: true, silently
    QVERIFY(!xls.CloseWorkbook());
    QVERIFY(ui.messages.isEmpty());

    const QString name = fixture("basic.xls");
    QVERIFY(xls.OpenFile("  " + name + "\t", 1));
    QCOMPARE(xls.FileName, name); // trimmed
    QVERIFY(xls.IsAppOpen());
    QVERIFY(xls.IsWorkbookOpen());
    QVERIFY(xls.IsSheetOpen());

    QVERIFY(xls.CloseWorkbook());
    // Closing the workbook leaves the reader running; CloseAll further down is what ends it.
    QVERIFY(xls.IsAppOpen());
    QVERIFY(!xls.IsWorkbookOpen());
    QVERIFY(!xls.IsSheetOpen());
    QCOMPARE(xls.FileName, name); // outlives the workbook
    QVERIFY(!xls.CloseWorkbook());

    // The argument is the object's own member, so FileName has to keep its value after
    // CloseWorkbook for this call to work.
    QVERIFY(xls.OpenFile(xls.FileName, 1)); // the import's reopen
    QVERIFY(xls.CloseAll());
    QVERIFY(!xls.IsAppOpen());
    QCOMPARE(xls.FileName, name);
    QVERIFY(xls.CloseAll());
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::openFileWhileOpenOpensNothingNew()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("basic.xls"), 1));
    // The name is not looked at while a workbook is open.
    QVERIFY(xls.OpenFile(fixture("offset.xls"), 1));
    // True here means that a workbook is open, not that this file was opened: the file does not
    // exist and the sheet number was not checked. A caller who wants another file or sheet must
    // call CloseWorkbook first.
    QVERIFY(xls.OpenFile(fixture("no such file.xls"), 7));
    QCOMPARE(xls.FileName, fixture("basic.xls"));
    QCOMPARE(xls.ReadCell(1, 1).toString(), QStringLiteral("Имя"));
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::queriesWithoutSheet()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    const QString range = Xlsres::ExcelGetUsedRangeError;
    // One entry for each query: the method, the value it falls back to and its own message. The
    // counts fall back to 0 and the first row and column to 1, so a loop from first to first +
    // count - 1 runs from 1 to 0, which is not at all.
    struct Query {
        int (TXLSServer::*fn)();
        int value;
        QString message;
    } queries[] = {
        {&TXLSServer::RowCount, 0, Xlsres::ExcelGetRowsCountError},
        {&TXLSServer::ColumnCount, 0, Xlsres::ExcelGetColumnsCountError},
        {&TXLSServer::FirstRow, 1, Xlsres::ExcelGetFirstRowError},
        {&TXLSServer::FirstColumn, 1, Xlsres::ExcelGetFirstColumnError},
    };
    for (const Query &q : queries) {
        ui.clear();
        QCOMPARE((xls.*q.fn)(), q.value);
        // Two messages for one call: first the general one about the used range, then the one of
        // the query itself. The order is part of what is checked.
        QCOMPARE(ui.messages.size(), 2);
        QCOMPARE(ui.messages[0].text, range);
        QCOMPARE(ui.messages[1].text, q.message);
        for (const auto &m : ui.messages) {
            QCOMPARE(int(m.kind), int(vx::MsgKind::Stop));
            QCOMPARE(m.title, xls.ErrorTitle);
        }
    }
    ui.clear();
    const TXLSValue v = xls.ReadCell(1, 1);
    // A failed read returns the integer -1, the same value a cell may really hold; what tells them
    // apart is the message.
    QCOMPARE(v.toString(), QStringLiteral("-1"));
    expectOnlyMessage(ui, vx::MsgKind::Stop, QStringLiteral("Ошибка при чтении из ячейки"), xls);

    // After the workbook is closed, the same.
    QVERIFY(xls.OpenFile(fixture("basic.xls"), 1));
    QVERIFY(xls.CloseWorkbook());
    ui.clear();
    QCOMPARE(xls.RowCount(), 0);
    QCOMPARE(ui.messages.size(), 2);
}

// Two borders matter. Outside the stored cells but within 65536 rows and 256 columns a cell reads
// as empty without a message; beyond the sheet itself the read fails. The rows test the last valid
// cell and the first positions past it.
void TestXlsServer::readCellOutsideSheet_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("fails");
    QTest::newRow("below the stored area") << 1000 << 2 << false;
    QTest::newRow("right of the stored area") << 2 << 200 << false;
    QTest::newRow("last cell of a sheet") << 65536 << 256 << false;
    QTest::newRow("row 0") << 0 << 1 << true;
    QTest::newRow("column 0") << 1 << 0 << true;
    QTest::newRow("negative") << -5 << -5 << true;
    QTest::newRow("row past the sheet") << 65537 << 1 << true;
    QTest::newRow("column past the sheet") << 1 << 257 << true;
}

void TestXlsServer::readCellOutsideSheet()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, fails);
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("basic.xls"), 1));
    const TXLSValue v = xls.ReadCell(row, column);
    if (fails) {
        // Compared as a value and not as text, so the failure must give the integer -1.
        QCOMPARE(v, TXLSValue::integer(-1));
        expectOnlyMessage(ui, vx::MsgKind::Stop, Xlsres::ExcelReadCellError, xls);
    } else {
        QVERIFY(v.isEmpty());
        QVERIFY(ui.messages.isEmpty());
    }
    QVERIFY(xls.IsSheetOpen()); // a failed read changes nothing
}

void TestXlsServer::reopenReadsFileOnDisk()
{
    const QString name = dir_.filePath("changing.xls");
    // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
    QFile::remove(name);
    QVERIFY(QFile::copy(fixture("basic.xls"), name));
    TXLSServer xls;
    QVERIFY(xls.OpenFile(name, 1));
    QCOMPARE(xls.ReadCell(1, 1).toString(), QStringLiteral("Имя"));
    QVERIFY(xls.CloseWorkbook());
    // The contents change under the same name while the workbook is closed but the reader still
    // runs. If the reader kept the old contents by name, the second opening would show "Имя"
    // again.
    QVERIFY(vxtest::writeBytes(name, vxtest::readBytes(fixture("multi.xls"))));
    QVERIFY(xls.OpenFile(xls.FileName, 1));
    QCOMPARE(xls.ReadCell(1, 1).toString(), QStringLiteral("Лист"));
}

namespace {

// Applies the patch to a copy: QByteArray shares its data until the first write, so the source
// stays intact for the next row. The patch returns nothing, which lets the lambdas use QVERIFY.
QByteArray patched(const QByteArray &src, const std::function<void(QByteArray &)> &patch)
{
    QByteArray b = src;
    patch(b);
    return b;
}

} // namespace

void TestXlsServer::malformedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<GuardVerdict>("verdict");

    const QByteArray good = vxtest::readBytes(fixture("basic.xls"));
    // The cuts at 100, 512 and 1536 bytes below damage the file as their names say if the workbook
    // is longer than that.
    QVERIFY(good.size() > 2048);
    QRandomGenerator rnd(20240229);
    QByteArray noise(6000, 0);
    for (char &c : noise)
        c = char(rnd.bounded(256));
    // The first eight bytes mark a compound file. Noise placed after them gets past the signature
    // test and has to be refused on its structure.
    const QByteArray signature = good.left(8);

    QTest::newRow("empty") << QByteArray() << GuardVerdict::TooSmall;
    QTest::newRow("truncated in the header") << good.left(100) << GuardVerdict::TooSmall;
    // 512 bytes are enough not to be TooSmall, but the sectors the header refers to are not there,
    // so the verdict is Malformed.
    QTest::newRow("header only") << good.left(512) << GuardVerdict::Malformed;
    QTest::newRow("truncated after the FAT") << good.left(1536) << GuardVerdict::Malformed;
    QTest::newRow("truncated in the middle")
        << good.left(good.size() / 2) << GuardVerdict::Malformed;
    QTest::newRow("last byte missing") << good.left(good.size() - 1) << GuardVerdict::Malformed;
    QTest::newRow("random bytes") << noise << GuardVerdict::NotCompoundFile;
    QTest::newRow("random bytes after the signature")
        << QByteArray(signature + noise) << GuardVerdict::Malformed;
    QTest::newRow("text file") << QByteArray("Имя;A;B\nАльфа;1;2,5\nБета;2;3,5\n")
                               << GuardVerdict::TooSmall;
    QTest::newRow("long text file")
        << QByteArray("Имя;A;B\n").repeated(200) << GuardVerdict::NotCompoundFile;

    // A valid header with absurd sizes.
    QTest::newRow("sector size") << patched(good, [](QByteArray &b) {
        // The field at 0x1E is the power of two of the sector size. The value 30 would mean
        // sectors of 1 GiB, where 9 stands for the usual 512 bytes.
        vxtest::putU16(b, 0x1E, 30);
    }) << GuardVerdict::Malformed;
    QTest::newRow("DIFAT sector count")
        << patched(good, [](QByteArray &b) { vxtest::putU32(b, 0x48, 0xFFFFFFF0u); })
        << GuardVerdict::Malformed;
    QTest::newRow("FAT sector past the end")
        << patched(good, [](QByteArray &b) { vxtest::putU32(b, 0x4C, 0x00FFFFFFu); })
        << GuardVerdict::Malformed;
    QTest::newRow("mini FAT sector count")
        << patched(good, [](QByteArray &b) { vxtest::putU32(b, 0x40, 0x7FFFFFFFu); })
        << GuardVerdict::Malformed;
    QTest::newRow("workbook stream size") << patched(good, [](QByteArray &b) {
        // Gives the offset of the directory entry. Within the entry, byte 116 holds the stream's
        // first sector and byte 120 its size, which is raised to nearly 2 GiB here.
        const qsizetype e = vxtest::findDirEntry(b, QStringLiteral("Workbook"));
        QVERIFY(e > 0);
        vxtest::putU32(b, e + 120, 0x7FFFFFF0u);
    }) << GuardVerdict::Malformed;
    QTest::newRow("workbook chain loops") << patched(good, [](QByteArray &b) {
        const qsizetype e = vxtest::findDirEntry(b, QStringLiteral("Workbook"));
        const quint32 start = vxtest::getU32(b, e + 116);
        const quint32 fatSector = vxtest::getU32(b, 0x4C);
        // Sector n starts at (n + 1) * 512 because the header takes the first 512 bytes, and a FAT
        // entry has 4 bytes. With the FAT in sector 0 and a start of 5 the entry is at 512 + 20 =
        // 532. Writing the start into its own entry makes the sector its own successor, so a walk
        // that does not watch for loops would not end.
        vxtest::putU32(b, qsizetype(fatSector + 1) * 512 + 4 * start, start);
    }) << GuardVerdict::Malformed;
    QTest::newRow("sheet dimensions") << patched(good, [](QByteArray &b) {
        const qsizetype d = vxtest::findRecord(b, 0x0200, 14);
        QVERIFY(d > 0);
        // A record begins with a 2-byte type and a 2-byte length, hence the first + 4; the second
        // skips the first-row field. The record remains well formed and merely announces an
        // enormous sheet, so the verdict is TooComplex and not Malformed.
        vxtest::putU32(b, d + 4 + 4, 0x7FFFFFFFu); // last row + 1
    }) << GuardVerdict::TooComplex;
    QTest::newRow("sheet columns") << patched(good, [](QByteArray &b) {
        const qsizetype d = vxtest::findRecord(b, 0x0200, 14);
        // Ten bytes into the data is the last column + 1. It now says 65535, where a sheet has 256
        // columns at most.
        vxtest::putU16(b, d + 4 + 10, 0xFFFF);
    }) << GuardVerdict::TooComplex;
    QTest::newRow("shared string count") << patched(good, [](QByteArray &b) {
        // Looks for the type bytes of the shared string table, starting after the 512-byte header.
        // Its length is not fixed, so the bytes are searched for directly. The count changed below
        // is the second of the two at the start of its data, the number of distinct texts.
        const qsizetype s = b.indexOf(QByteArray::fromHex("fc00"), 512);
        QVERIFY(s > 0);
        vxtest::putU32(b, s + 4 + 4, 0xFFFFFFFFu);
    }) << GuardVerdict::Malformed;
    QTest::newRow("record longer than its stream") << patched(good, [](QByteArray &b) {
        const qsizetype d = vxtest::findRecord(b, 0x0200, 14);
        // Changes the length field of the record, not its data: 0xF000 claims 61440 bytes.
        vxtest::putU16(b, d + 2, 0xF000);
    }) << GuardVerdict::Malformed;
    QTest::newRow("date past 9999-12-31") << patched(good, [](QByteArray &b) {
        // xlwt stores the whole serial 45351 (2024-02-29) as an integer RK value.
        QByteArray rk(4, 0);
        // An RK number keeps two flag bits at the bottom, and the flag 2 marks an integer. Day
        // 45351 is therefore stored as 45351 * 4 + 2 = 181406. The search finds the first such
        // pattern after the header.
        vxtest::putU32(rk, 0, (45351u << 2) | 2u);
        const qsizetype at = b.indexOf(rk, 512);
        QVERIFY(at > 0);
        b.replace(at, 4, QByteArray(4, 0));
        // Day 100000000 is far past 2958465, the serial number of 9999-12-31. Shifted and flagged
        // it is 400000002, which still fits in 32 bits, so the cell itself stays valid.
        vxtest::putU32(b, at, (100000000u << 2) | 2u);
    }) << GuardVerdict::TooComplex;
    const QByteArray mini = vxtest::readBytes(fixture("ministream.xls"));
    QTest::newRow("mini stream shorter than the workbook") << patched(mini, [](QByteArray &b) {
        const qsizetype root = vxtest::findDirEntry(b, QStringLiteral("Root Entry"));
        QVERIFY(root > 0);
        // Shrinks the stream that contains the workbook to 64 bytes, so the workbook's own size no
        // longer fits in it.
        vxtest::putU32(b, root + 120, 64);
    }) << GuardVerdict::Malformed;
    QTest::newRow("mini stream chain too short") << patched(mini, [](QByteArray &b) {
        const qsizetype root = vxtest::findDirEntry(b, QStringLiteral("Root Entry"));
        // Adds 4096 bytes to the stated size without adding sectors to the chain, so the chain
        // ends before the size is reached.
        vxtest::putU32(b, root + 120, vxtest::getU32(b, root + 120) + 4096);
    }) << GuardVerdict::Malformed;
    // Layouts on which FreeXL loses a cell array at every open (255 MB for the first).
    QTest::newRow("sheet without DIMENSION beside a 65536 x 255 sheet")
        << vxtest::readBytes(fixture("hostile-nodimension.xls")) << GuardVerdict::Malformed;
    QTest::newRow("sheet with two DIMENSION records")
        << vxtest::readBytes(fixture("hostile-twodimensions.xls")) << GuardVerdict::Malformed;
    // Password protection or obfuscation: a FILEPASS record in the workbook globals.
    QTest::newRow("protected") << patched(good, [](QByteArray &b) {
        const qsizetype r = vxtest::findRecord(b, 0x00E1, 2); // INTERFACEHDR
        QVERIFY(r > 0);
        // Replaces the type of the record and keeps its length, so the records after it can still
        // be walked and the verdict comes from the type alone.
        vxtest::putU16(b, r, 0x002F);
    }) << GuardVerdict::Protected;
}

void TestXlsServer::malformedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(GuardVerdict, verdict);

    // The bytes are judged twice: directly by the check, which gives the verdict, and then from a
    // file through OpenFile, which must turn the same verdict into its message.
    const vx::xls::GuardResult check = vx::xls::checkWorkbook(
        reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
    QCOMPARE(check.verdict, verdict);

    const QString name = dir_.filePath(QStringLiteral("bad.xls"));
    QVERIFY(vxtest::writeBytes(name, bytes));
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(!xls.OpenFile(name, 1));
    expectOnlyMessage(ui, vx::MsgKind::Stop, vxtest::bookFailure(name, vxtest::bookRefusal(verdict)), xls);
    // A refused file also ends the reader, so the later opening with the same object starts from
    // nothing.
    QVERIFY(!xls.IsAppOpen());
    QCOMPARE(xls.FileName, name);

    // The program goes on: the same object opens a good workbook next.
    ui.clear();
    QVERIFY(xls.OpenFile(fixture("basic.xls"), 1));
    QCOMPARE(xls.ReadCell(2, 1).toString(), QStringLiteral("Альфа"));
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::missingAndOversizedFiles()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    const QString missing = dir_.filePath("missing.xls");
    QVERIFY(!xls.OpenFile(missing, 1));
    expectOnlyMessage(ui, vx::MsgKind::Stop,
                      vxtest::bookFailure(missing, QStringLiteral("Файл не найден или не может быть прочитан")),
                      xls);
    QCOMPARE(xls.FileName, missing);

    // Larger than the limit: refused before it is read (a sparse file with the signature).
    const QString big = dir_.filePath("big.xls");
    {
        // The block ends before OpenFile is called, so the file is closed and written out by then.
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(vxtest::readBytes(fixture("basic.xls")));
        // One byte over the limit is the smallest size to be refused. The file begins with a valid
        // workbook, so its length is what must cause the refusal.
        QVERIFY(f.resize(qint64(vx::xls::kMaxWorkbookBytes) + 1));
    }
    ui.clear();
    QVERIFY(!xls.OpenFile(big, 1));
    expectOnlyMessage(ui, vx::MsgKind::Stop,
                      vxtest::bookFailure(big, QStringLiteral("Файл слишком велик для чтения книги")), xls);
    // Besides freeing the name, this keeps the file out of the *.xls listing that
    // quickNumbersAgreeWithValues makes later.
    QFile::remove(big);
}

void TestXlsServer::ordinaryWorkbooksOpen_data()
{
    // The paths are needed when the rows are run, so the workbooks are made here first. The
    // ordinary folder lies below dir_, and a listing of the files in dir_ does not include it.
    QVERIFY(makeOrdinary());
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("formats, styles, protected sheet")
        << "formats.xls" << 4 << 305 << 12 << 2 << 3 << "2001-03-04 18:06:07";
    QTest::newRow("twenty thousand texts")
        << "strings.xls" << 1 << 20001 << 3 << 20001 << 1 << "объект 20000";
    QTest::newRow("long notes") << "longtexts.xls" << 1 << 47 << 2 << 47 << 2 << "конец";
    // 20001 rows are one header and 20000 records. The cell looked at is the last one of the
    // header row.
    QTest::newRow("20000 x 20 numbers") << "grid20k.xls" << 1 << 20001 << 20 << 1 << 20 << "P20";
    QTest::newRow("cell in the last row and column")
        << "corner.xls" << 2 << 65536 << 256 << 65536 << 256 << "последняя";
    QTest::newRow("sixty sheets") << "sheets.xls" << 60 << 200 << 10 << 200 << 10 << "1791";
}

void TestXlsServer::ordinaryWorkbooksOpen()
{
    QFETCH(QString, file);
    QFETCH(int, sheets);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    const QString path = ordinaryDir_ + '/' + file;
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(path, 1));
    QCOMPARE(xls.sheetCount(), sheets);
    QCOMPARE(xls.FirstRow(), 1);
    QCOMPARE(xls.FirstColumn(), 1);
    QCOMPARE(xls.RowCount(), rows);
    QCOMPARE(xls.ColumnCount(), columns);
    QCOMPARE(xls.ReadCell(row, column).toString(), text);
    // The workbook has to be closed before each sheet, because OpenFile would otherwise return
    // true for the workbook already open, and the loop would prove nothing about the other sheets.
    for (int sheet = 2; sheet <= sheets; ++sheet) {
        QVERIFY(xls.CloseWorkbook());
        QVERIFY2(xls.OpenFile(path, sheet), qPrintable(QString::number(sheet)));
    }
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::textsTooLongAreShortened()
{
    // FreeXL cannot read a shared text spread over more than two records: such texts are cut to
    // what it can read, and every other cell keeps its own text.
    QVERIFY(makeOrdinary());
    const QString path = ordinaryDir_ + QStringLiteral("/longtexts.xls");
    const QByteArray bytes = vxtest::readBytes(path);
    // The bytes on disk are refused by the check alone. That OpenFile accepts the same file below
    // is therefore due to the shortening, not to a check that lets long texts pass.
    QCOMPARE(vx::xls::checkWorkbook(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                    size_t(bytes.size()))
                 .verdict,
             GuardVerdict::Malformed);
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(path, 1));
    // Rows 2 to 47 hold "запись 1" to "запись 46". Cutting one text must not shift the others,
    // which would show up here as a wrong number.
    for (int r = 2; r <= 47; ++r)
        QCOMPARE(xls.ReadCell(r, 1).toString(), QStringLiteral("запись %1").arg(r - 1));
    const struct {
        int row;
        QString full;
        // The least length that must remain. It comes to 8000 bytes in all the rows: 4000 Cyrillic
        // characters of two bytes, or 8000 Latin ones of one byte. Rows 44 and 45 hold 32767
        // characters, the most a cell can have.
        int atLeast;
    } cut[] = {
        {42, QString(8000, QChar(u'я')), 4000},
        {43, QString(16000, QChar(u'z')), 8000},
        {44, QStringLiteral("Жщ").repeated(16383) + QChar(u'Ж'), 4000},
        {45, QString(32767, QChar(u'q')), 8000},
        {46, QString(6000, QChar(u'Ж')) + QString(3000, QChar(u'ы')), 4000},
    };
    for (const auto &c : cut) {
        const QString text = xls.ReadCell(c.row, 2).toString();
        // The text must really be shorter than the full one, and the next check requires it to be
        // its beginning: cut at the end, with nothing replaced.
        QVERIFY2(text.size() >= c.atLeast && text.size() < c.full.size(),
                 qPrintable(QString::number(c.row) + ": " + QString::number(text.size())));
        QVERIFY(c.full.startsWith(text));
    }
    QCOMPARE(xls.ReadCell(47, 2).toString(), QStringLiteral("конец"));
    QVERIFY(ui.messages.isEmpty());
}

// formulas.xls (make_xls.py): sheet "Формулы" with formula cells whose saved results are texts,
// numbers, booleans, errors and an empty text, beside BOOLERR cells in row 5; sheet "Только
// формулы" with nothing but two formula cells, C3 and E6.
void TestXlsServer::formulaResults_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // The expected kind, or -1 where the kind is not checked, as for the plain number cell in the
    // last row.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ruText");
    using K = TXLSValue::Kind;
    QTest::newRow("header cell") << 1 << 2 << int(K::Text) << "Сумма"
                                 << "Сумма";
    QTest::newRow("name in first column") << 2 << 1 << int(K::Text) << "Альфа"
                                          << "Альфа";
    QTest::newRow("real") << 2 << 2 << int(K::Real) << "2.5"
                          << "2,5";
    // A whole result of a formula stays a Real; it is the text that drops the fraction.
    QTest::newRow("whole number") << 3 << 2 << int(K::Real) << "5"
                                  << "5";
    QTest::newRow("large number") << 3 << 5 << int(K::Real) << "1e+300"
                                  << "1E+300";
    QTest::newRow("false") << 2 << 4 << int(K::Integer) << "0"
                           << "0";
    QTest::newRow("true") << 3 << 4 << int(K::Integer) << "1"
                          << "1";
    // The error code is read as an integer, so #DIV/0! gives 1, the same as true, and #NULL! gives
    // 0, the same as false.
    QTest::newRow("error #DIV/0!") << 2 << 5 << int(K::Integer) << "1"
                                   << "1";
    QTest::newRow("error #NULL!") << 4 << 5 << int(K::Integer) << "0"
                                  << "0";
    // A formula whose result is an empty text reads like a cell that is not there, with the kind
    // Empty.
    QTest::newRow("empty text") << 2 << 6 << int(K::Empty) << ""
                                << "";
    QTest::newRow("single-byte text") << 3 << 6 << int(K::Text) << "Total"
                                      << "Total";
    QTest::newRow("shared formula") << 4 << 6 << int(K::Text) << "общая"
                                    << "общая";
    QTest::newRow("last column") << 6 << 8 << int(K::Real) << "-3.75"
                                 << "-3,75";
    QTest::newRow("no cell") << 5 << 5 << int(K::Empty) << ""
                             << "";
    QTest::newRow("number cell") << 3 << 3 << -1 << "2"
                                 << "2";
}

void TestXlsServer::formulaResults()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, ruText);
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("formulas.xls"), 1));
    const TXLSValue v = xls.ReadCell(row, column);
    if (kind >= 0)
        QCOMPARE(int(v.kind()), kind);
    QCOMPARE(v.toString(), text);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Reads the cell again after the change of locale: the number has to follow the new default
    // although the workbook was opened under the C locale.
    QCOMPARE(xls.ReadCell(row, column).toString(), ruText);
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::formulaCellsInUsedRange()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("formulas.xls"), 1));
    // Booleans and errors of formulas read as the BOOLERR cells of row 5 do.
    QCOMPARE(xls.ReadCell(3, 4), xls.ReadCell(5, 1)); // true
    QCOMPARE(xls.ReadCell(2, 4), xls.ReadCell(5, 3)); // false
    QCOMPARE(xls.ReadCell(2, 5), xls.ReadCell(5, 2)); // #DIV/0!
    QCOMPARE(xls.ReadCell(4, 5), xls.ReadCell(5, 4)); // #NULL!
    // The formula in H6 is the last cell of the range.
    QCOMPARE(xls.FirstRow(), 1);
    QCOMPARE(xls.FirstColumn(), 1);
    QCOMPARE(xls.RowCount(), 6);
    QCOMPARE(xls.ColumnCount(), 8);
    QVERIFY(xls.CloseWorkbook());

    // A sheet of formula cells only: the range runs from C3 to E6.
    QVERIFY(xls.OpenFile(fixture("formulas.xls"), 2));
    QCOMPARE(xls.FirstRow(), 3);
    QCOMPARE(xls.FirstColumn(), 3);
    // Rows 3 to 6 make 4 and columns C to E make 3. The sheet has no other cells, so the range has
    // to come from the formula cells themselves.
    QCOMPARE(xls.RowCount(), 4);
    QCOMPARE(xls.ColumnCount(), 3);
    QCOMPARE(xls.ReadCell(3, 3).toString(), QStringLiteral("7"));
    QCOMPARE(xls.ReadCell(6, 5).toString(), QStringLiteral("последняя"));
    QVERIFY(xls.ReadCell(3, 5).isEmpty());
    // The first sheet's results belong to the first sheet only.
    QVERIFY(xls.ReadCell(2, 1).isEmpty());
    QVERIFY(xls.CloseAll());
    QVERIFY(ui.messages.isEmpty());
}

namespace {

// The text of every cell of sheets 1 and 2 of a workbook, up to row 8, column 10 (each sheet
// prefixed with its used range); or the first message shown.
QStringList formulaSheetTexts(const QString &path)
{
    // Collects the messages of both sheets. They are looked at once at the end, so a message on
    // either sheet replaces the whole list of texts.
    vxtest::TTestUi ui;
    TXLSServer xls;
    QStringList out;
    for (int sheet = 1; sheet <= 2; ++sheet) {
        // A failed opening returns a list of one entry, which cannot equal the 162 entries of a
        // complete one.
        if (!xls.OpenFile(path, sheet))
            return {QStringLiteral("open failed")};
        out << QStringLiteral("range %1 %2 %3 %4")
                   .arg(xls.FirstRow())
                   .arg(xls.FirstColumn())
                   .arg(xls.RowCount())
                   .arg(xls.ColumnCount());
        // The first sheet uses 6 rows and 8 columns, so the loops go two past each edge and would
        // also show a stray value outside the range.
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 10; ++c)
                out << QStringLiteral("%1 %2:%3:%4")
                           .arg(sheet)
                           .arg(r)
                           .arg(c)
                           .arg(xls.ReadCell(r, c).toString());
        xls.CloseWorkbook();
    }
    xls.CloseAll();
    if (!ui.messages.isEmpty())
        return {ui.messages[0].text};
    return out;
}

} // namespace

void TestXlsServer::brokenFormulaRecords_data()
{
    // Each workbook is formulas.xls with some records changed; the cells listed read
    // differently ("sheet row:column:text"), every other cell and the used ranges as there.
    QTest::addColumn<QString>("file");
    // The entries replace those with the same sheet, row and column in the list made from
    // formulas.xls. "1 2:1:" therefore says that cell A2 of sheet 1 now reads as empty.
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("FORMULA shorter than its result")
        << "formula-short.xls" << QStringList{"1 2:2:"};
    QTest::newRow("STRING missing") << "formula-nostring.xls" << QStringList{"1 2:1:"};
    QTest::newRow("text longer than its STRING") << "formula-strlong.xls" << QStringList{"1 2:1:"};
    // The one damaged record costs two cells their texts, A2 and B1; the others still have to read
    // as before.
    QTest::newRow("STRING cut in its header")
        << "formula-strcut.xls" << QStringList{"1 2:1:", "1 1:2:"};
    QTest::newRow("text continued in CONTINUE")
        << "formula-continued.xls" << QStringList{"1 2:1:Альfa-Beta"};
    // An empty list demands that the damage changes nothing at all.
    QTest::newRow("STRING without a text formula") << "formula-stray.xls" << QStringList{};
    QTest::newRow("formula beyond DIMENSION") << "formula-beyond.xls" << QStringList{};
}

void TestXlsServer::brokenFormulaRecords()
{
    QFETCH(QString, file);
    QFETCH(QStringList, changed);
    // The bytes are a temporary that lives until the whole expression ends, so the pointer stays
    // valid during the check. The damage has to pass the check, or the reading of such records
    // would not be tested.
    QVERIFY(vx::xls::checkWorkbook(reinterpret_cast<const unsigned char *>(
                                       vxtest::readBytes(fixture(file)).constData()),
                                   size_t(vxtest::readBytes(fixture(file)).size()))
                .ok());
    QStringList expected = formulaSheetTexts(fixture("formulas.xls"));
    // Two sheets, each with one range line and 8 * 10 cells, give 162 entries. This also catches
    // the short list of a failed opening.
    QCOMPARE(expected.size(), 2 * (1 + 8 * 10));
    for (const QString &c : changed) {
        // Keeps what stands before the second colon and puts the colon back: "1 2:1:Альfa-Beta"
        // gives "1 2:1:". Without that last colon the search for column 1 would also match column
        // 10.
        const QString cell = c.section(QLatin1Char(':'), 0, 1) + QLatin1Char(':');
        const auto it = std::find_if(expected.begin(), expected.end(),
                                     [&](const QString &e) { return e.startsWith(cell); });
        QVERIFY2(it != expected.end(), qPrintable(cell));
        QVERIFY2(*it != c, qPrintable(c)); // the case changes what the cell reads
        *it = c;
    }
    QCOMPARE(formulaSheetTexts(fixture(file)), expected);
}

void TestXlsServer::biff5FormulaResults()
{
    // An Excel 5/95 workbook in code page 1251: texts of cells and of formulas alike.
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("biff5.xls"), 1));
    QCOMPARE(xls.ReadCell(1, 1).toString(), QStringLiteral("Имя"));
    QCOMPARE(xls.ReadCell(2, 1).kind(), TXLSValue::Kind::Text);
    QCOMPARE(xls.ReadCell(2, 1).toString(), QStringLiteral("Сумма"));
    QCOMPARE(xls.ReadCell(2, 2).toString(), QStringLiteral("2.5"));
    // The same checks cover a number, an integer result and the used range, so the older format
    // has to agree with the newer one in more than its texts.
    QCOMPARE(xls.ReadCell(3, 1), TXLSValue::integer(1));
    QCOMPARE(xls.ReadCell(3, 2), TXLSValue::real(-0.5));
    QCOMPARE(xls.RowCount(), 3);
    QCOMPARE(xls.ColumnCount(), 2);
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::dateCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("days from 1900") << "dates.xls";
    // In this mode the same serial number means a day 1462 days later, so the reader has to take
    // the workbook's own setting into account.
    QTest::newRow("days from 1904") << "dates1904.xls";
}

// Column A holds serial numbers in date and date-time formats, column B the text Excel shows
// for them (written by the fixture script with Python's calendar).
void TestXlsServer::dateCells()
{
    QFETCH(QString, file);
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture(file), 1));
    const int rows = xls.RowCount();
    // Without this a sheet that came out empty would pass, since the loop below would have nothing
    // to compare.
    QVERIFY(rows > 10);
    for (int r = 2; r <= rows; ++r) {
        const TXLSValue v = xls.ReadCell(r, 1);
        const QString want = xls.ReadCell(r, 2).toString();
        QVERIFY2(v.kind() == TXLSValue::Kind::DateTime, qPrintable(want));
        QCOMPARE(v.toString(), want);
    }
    // The cells beside them are not dates.
    QCOMPARE(xls.ReadCell(1, 1).kind(), TXLSValue::Kind::Text);
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::manyLateDatesCostNoCounting()
{
    // 1300 dates of 9999-12-31: FreeXL alone would count some four billion days (the check
    // alone refuses the image for that); the reader takes the date format off and writes them.
    const QByteArray bytes = vxtest::readBytes(fixture("hostile-dates.xls"));
    QCOMPARE(vx::xls::checkWorkbook(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                    size_t(bytes.size()))
                 .verdict,
             GuardVerdict::TooComplex);
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("hostile-dates.xls"), 1));
    // One header row and 1300 dates. Counting each date up from the start would take 2958465
    // steps, or about 3.8 billion in all.
    QCOMPARE(xls.RowCount(), 1301);
    for (int r = 2; r <= 1301; ++r) {
        const TXLSValue v = xls.ReadCell(r, 2);
        QCOMPARE(v.kind(), TXLSValue::Kind::DateTime);
        QCOMPARE(v.toString(), QStringLiteral("9999-12-31"));
        // The neighbour in column 1 has to stay a text: the change of format must touch the dates
        // and nothing beside them.
        QCOMPARE(xls.ReadCell(r, 1).kind(), TXLSValue::Kind::Text);
    }
    QVERIFY(ui.messages.isEmpty());
}

void TestXlsServer::quickNumbersAgreeWithValues()
{
    // The records of a load ask plain numbers and empty cells the quick way: for every cell of
    // every workbook (numbers, texts, dates in both modes, formula results, booleans, several
    // sheets, cells around the used range) the quick answer must be the value ReadCell gives,
    // and write the same text.
    // Read in a worker, no cell is answered the quick way (the sheet is not in this process).
    const bool inProcess = TXLSServer::readerProgram().isEmpty();
    int quick = 0;
    const QStringList files = QDir(dir_.path()).entryList({QStringLiteral("*.xls")}, QDir::Files);
    // Guards against an empty listing, with which the loops would pass without comparing anything.
    // The listing also takes in what earlier tests left in the folder.
    QVERIFY(files.size() >= 10);
    for (const QString &file : files) {
        for (int sheet = 1; sheet <= 3; ++sheet) {
            vxtest::TTestUi ui;
            TXLSServer xls;
            // Fails for a sheet that does not exist or a file that is refused, and ends the work
            // on that file. The message this leaves goes away with ui, before the check that there
            // are none.
            if (!xls.OpenFile(fixture(file), sheet))
                break;
            const int r0 = xls.FirstRow(), c0 = xls.FirstColumn();
            // These are one past the last row and column, and the loops include them. For
            // offset.xls, with first row 3 and 5 rows, r runs from 2 to 8; the column runs from 1
            // to 5. The max keeps the start at 1 where the range begins at the edge of the sheet.
            const int r1 = r0 + xls.RowCount(), c1 = c0 + xls.ColumnCount();
            for (int r = std::max(1, r0 - 1); r <= r1; ++r)
                for (int c = std::max(1, c0 - 1); c <= c1; ++c) {
                    // Starts with a value of its own, so an answer of Number that left the
                    // variable unset would fail the comparison below.
                    double number = -12345;
                    const vx::TCellNumber k = xls.ReadNumber(r, c, number);
                    const vx::TXLSValue v = xls.ReadCell(r, c);
                    const QByteArray where =
                        (file + QStringLiteral(" sheet %1 R%2C%3").arg(sheet).arg(r).arg(c))
                            .toUtf8();
                    if (k == vx::TCellNumber::Number) {
                        QVERIFY2(v.isNumber(), where.constData());
                        // An exact comparison, without the tolerance of QCOMPARE: the quick answer
                        // must be the same double.
                        QVERIFY2(v.number() == number, where.constData());
                        // (A name is written from the quick value.)
                        QVERIFY2(TXLSValue::real(number).toString() == v.toString(),
                                 where.constData());
                        ++quick;
                    } else if (k == vx::TCellNumber::Empty) {
                        QVERIFY2(v.isEmpty(), where.constData());
                        ++quick;
                    }
                }
            QVERIFY(ui.messages.isEmpty());
        }
    }
    // Agreement alone would also hold if the quick way never answered, so the count must show that
    // it was used in this process and not at all with a worker.
    if (inProcess)
        QVERIFY(quick > 100);
    else
        QCOMPARE(quick, 0);
}

// While an image is served, fopen of its path in the same thread reads exactly its bytes, with
// seeks; no other thread sees it, nor anyone once it ends; writing is refused; every other path
// still opens as a file.
void TestXlsServer::imageServedInPlace()
{
    QByteArray bytes(10000, Qt::Uninitialized);
    // The second term breaks the repetition: i * 7 alone comes back to the same byte after 256
    // steps. With it, byte 0 is 0 and byte 256 is 1, so data from a wrong block is noticed.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 256);
    // Tells whether the served path can be opened in the given mode, and closes it again so that
    // no handle outlives the image.
    const auto opens = [](const char *mode) {
        FILE *f = std::fopen(vx::xls::TServedImage::path(), mode);
        if (f)
            std::fclose(f);
        return f != nullptr;
    };
    {
        // The image is served while this object exists, that is, to the end of the block. The
        // bytes are declared outside and outlive it.
        const vx::xls::TServedImage image(bytes);
        FILE *f = std::fopen(vx::xls::TServedImage::path(), "rb");
        QVERIFY(f);
        char head[100];
        QCOMPARE(std::fread(head, 1, sizeof head, f), sizeof head);
        QCOMPARE(QByteArray(head, sizeof head), bytes.left(100));
        QCOMPARE(std::fseek(f, 9990, SEEK_SET), 0);
        char tail[100];
        // From position 9990 just 10 of the 100 bytes asked for are left. The short read is what
        // sets the end-of-file mark checked below.
        QCOMPARE(std::fread(tail, 1, sizeof tail, f), size_t(10));
        QCOMPARE(QByteArray(tail, 10), bytes.right(10));
        QVERIFY(std::feof(f));
        // 600 bytes back from the end of 10000 is position 9400. Seeking also clears the
        // end-of-file mark, so the next read works.
        QCOMPARE(std::fseek(f, -600, SEEK_END), 0);
        QCOMPARE(std::ftell(f), 9400L);
        QCOMPARE(std::fread(tail, 1, 1, f), size_t(1));
        QCOMPARE(tail[0], bytes[9400]);
        std::fclose(f);
        QVERIFY(opens("r"));
        QVERIFY(!opens("wb"));
        QVERIFY(!opens("r+b"));
        // Starts as true, so the check below passes only if the thread really ran and was refused.
        bool elsewhere = true;
        std::thread other([&] { elsewhere = opens("rb"); });
        // Waits while the image is still served, so the refusal comes from being another thread
        // and not from the end of the service.
        other.join();
        QVERIFY(!elsewhere);
    }
    QVERIFY(!opens("rb"));
    const QString name = dir_.filePath(QStringLiteral("plain.bin"));
    FILE *w = std::fopen(QFile::encodeName(name).constData(), "wb");
    QVERIFY(w);
    QCOMPARE(std::fwrite("abc", 1, 3, w), size_t(3));
    std::fclose(w);
    FILE *r = std::fopen(QFile::encodeName(name).constData(), "rb");
    QVERIFY(r);
    char abc[4] = {};
    // Asks for four bytes and gets the three that exist. The fourth stays zero from the
    // initialisation and ends the string for the comparison below.
    QCOMPARE(std::fread(abc, 1, 4, r), size_t(3));
    std::fclose(r);
    QCOMPARE(QByteArray(abc), QByteArray("abc"));
}

// A workbook read in this process is parsed from the image that was checked, in place: no
// in-memory copy of it is kept open beside it.
void TestXlsServer::workbookReadFromItsCheckedImage()
{
    // With a worker the workbook would be open in another process, and the descriptors of this one
    // would say nothing about it.
    if (!TXLSServer::readerProgram().isEmpty())
        QSKIP("read in the worker program");
    // Counts the open descriptors of this process whose link target contains the name.
    // QDir::System also lists entries that are not plain files, so such descriptors are not passed
    // over.
    const auto copiesOpen = [] {
        int n = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
            n += fd.symLinkTarget().contains(QLatin1String("vx-workbook")) ? 1 : 0;
        return n;
    };
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fixture("basic.xls"), 1));
    // Counted while the workbook is open; after CloseAll a copy could already be gone and the
    // count would prove nothing.
    QCOMPARE(copiesOpen(), 0);
    QCOMPARE(xls.ReadCell(2, 1).toString(), QStringLiteral("Альфа"));
    QVERIFY(xls.CloseAll());
    QVERIFY(ui.messages.isEmpty());
}

// Supplies main, which makes the application object and runs the slots. The class with Q_OBJECT is
// defined in this source file, so the output of moc has to be included after it.
QTEST_MAIN(TestXlsServer)
#include "tst_xlsserver.moc"
