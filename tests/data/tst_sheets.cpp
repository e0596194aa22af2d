// The .xlsx, .ods and CSV readers and the Excel 2.1/3.0/4.0 worksheets of the .xls wrapper, on
// workbooks written by make_sheets.py (python3-openpyxl, python3-odf, python3-xlwt and plain
// text) and on hostile files.
#include "SheetExercise.h"
#include "XlsTestUtil.h"
#include "data/sheets/SheetReaders.h"
#include "data/import/Import.h"
#include "data/xls/TXLSServer.h"
#include "data/xls/XlsSheetReader.h"
#include "engine/XCloud.h"
#include "data/xls/XlsGuard.h"
#include "resources/Sheetres.h"
#include "resources/Xlsres.h"
#include "support/BookFailure.h"
#include "support/TestUi.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using vx::TXLSServer;
using vx::TXLSValue;
using namespace vx::sheets;

// QTest::addColumn() and QFETCH carry a value through QMetaType, so the enums used as table
// columns below are declared to it. The macro specialises a template and has to stand outside any
// namespace, after the headers that define the types.
Q_DECLARE_METATYPE(ReadError)
Q_DECLARE_METATYPE(SheetFormat)
Q_DECLARE_METATYPE(vx::xls::GuardVerdict)

namespace {

// The script is found through the environment. With VX_SOURCE_DIR unset the path becomes
// "/tests/data/make_sheets.py", Python exits with an error, and initTestCase() fails with what
// Python printed.
QString sheetsScript()
{
    return qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/tests/data/make_sheets.py");
}

// Runs make_sheets.py with the given arguments and waits for it. The error text is written on
// failure alone, so a caller may pass the same QString to several calls.
bool runScript(const QStringList &args, QString *error)
{
    QProcess p;
    // With the channels merged, a Python traceback on the error output becomes part of the text
    // that readAll() returns below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{sheetsScript()} + args);
    // The order matters: the exit status and the exit code mean something only once the process
    // has finished. A program that does not start, one that runs past 300 seconds, a crash and a
    // non-zero code all count as failure.
    const bool ok = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit &&
                    p.exitCode() == 0;
    if (!ok)
        *error = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// Every cell of a sheet's used range, as "row:column kind text", rows and columns counted from
// the range's first cell, with the range itself first.
struct Grid {
    // The corner is kept in the sheet's own 1-based coordinates, while the cell strings count from
    // 0 at that corner. Two grids with equal cells can therefore still differ in position, which
    // is why the tests compare the corner as well.
    int r0 = 1, c0 = 1, rows = 0, columns = 0;
    QStringList cells;
};

// The numbers are turned into text here, in the locale that is the default at the moment of the
// call. Set the locale before calling, and take both grids of a comparison under the same one.
Grid gridOf(TXLSServer &xls)
{
    Grid g{xls.FirstRow(), xls.FirstColumn(), xls.RowCount(), xls.ColumnCount(), {}};
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c) {
            const TXLSValue v = xls.ReadCell(g.r0 + r, g.c0 + c);
            // The cell's own text is substituted last. Were it put in earlier, a text holding
            // something like "%4" would be taken for a placeholder by the next arg().
            g.cells << QStringLiteral("%1:%2 %3 %4").arg(r).arg(c).arg(int(v.kind())).arg(v.toString());
        }
    return g;
}

// The same strings as the overload above, built from a table that a reader returned. Keep the two
// formats identical, since the tests compare the lists entry by entry.
Grid gridOf(const SheetTable &t)
{
    Grid g{t.firstRow(), t.firstColumn(), t.rowCount(), t.columnCount(), {}};
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c) {
            const TXLSValue v = t.value(g.r0 + r, g.c0 + c);
            g.cells << QStringLiteral("%1:%2 %3 %4").arg(r).arg(c).arg(int(v.kind())).arg(v.toString());
        }
    return g;
}

} // namespace

// The fixtures are written once into one temporary folder and shared by all the tests. Each test
// reads same.xls or fixed values as its reference and expects the other formats to agree with it.
// Tests add files of their own to the folder but must leave the shared ones as they are.
class TestSheets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each data row. The default locale belongs to the whole process and several tests
    // leave it Russian, so without this reset a later row would read "2,5" where it expects "2.5".
    void init() { QLocale::setDefault(QLocale::c()); }

    void sameWorkbookInEveryFormat_data();
    void sameWorkbookInEveryFormat();
    void csvCellsAreTheTextsOfTheWorkbook_data();
    void csvCellsAreTheTextsOfTheWorkbook();
    void formulaResultsReadAsInXls();
    void xlsxIn1904DateSystem();
    void formatFoundBySignature_data();
    void formatFoundBySignature();
    void csvDialect_data();
    void csvDialect();
    void csvFieldsAndQuoting();
    void serialDates_data();
    void serialDates();
    void hostileFiles_data();
    void hostileFiles();
    void limitsHold_data();
    void limitsHold();
    void cancelStopsTheRead();
    void legacyWorksheets_data();
    void legacyWorksheets();
    void legacyWorksheetsRefused_data();
    void legacyWorksheetsRefused();
    void sameWorkbookImportsAlike_data();
    void sameWorkbookImportsAlike();
    void workerImportsAsThisProcess_data();
    void workerImportsAsThisProcess();
    void readerChosenBySignature_data();
    void readerChosenBySignature();
    void serverOpensEveryFormat_data();
    void serverOpensEveryFormat();
    void serverReportsTheReadersMessage();
    void corpusReplay_data();
    void corpusReplay();

private:
    // Takes a path relative to the fixture folder, subfolders included, as in "bad/bomb.xlsx".
    // QTemporaryDir does not accept an absolute path here.
    QString fx(const QString &name) const { return dir_.filePath(name); }
    // Removes the folder with its files when the test object is destroyed, so paths from fx() are
    // valid for the whole run.
    QTemporaryDir dir_;
};

// A failed check in this function makes QtTest skip all the tests, so none of them has to ask
// whether its fixture was written.
void TestSheets::initTestCase()
{
    QVERIFY(dir_.isValid());
    vx::installMessageRouting();
    QString error;
    QVERIFY2(runScript({dir_.path()}, &error), qPrintable(error));
}

void TestSheets::sameWorkbookInEveryFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx (openpyxl)") << "same.xlsx";
    QTest::newRow("ods (odfpy)") << "same.ods";
}

void TestSheets::sameWorkbookInEveryFormat()
{
    QFETCH(QString, file);
    // Collects the messages that would be shown to the user. It is created before the server so
    // that the check at the end also covers the opening of the workbook.
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fx("same.xls"), 1));
    // Read once, under the C locale. The loop below only renders the texts again, so the table
    // must hold values and not texts already formatted for one locale.
    const SheetReadResult r = readSheetFile(fx(file));
    QVERIFY2(r.ok(), qPrintable(r.message + " / " + r.detail));
    QVERIFY(r.message.isEmpty());
    QCOMPARE(r.table.name, QStringLiteral("Образец"));
    QCOMPARE(r.table.sheetCount, xls.sheetCount());
    // In the C locale and in Russian (decimal comma) every cell reads as in the .xls workbook:
    // the same kind (integer, real, text, date/time, empty) and the same text.
    for (const QLocale &l : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        QLocale::setDefault(l);
        const Grid want = gridOf(xls), got = gridOf(r.table);
        // The corner and the size are compared before the cells. A range that is shifted or too
        // large is then reported as such, not as a mismatch somewhere in a long list.
        QCOMPARE(got.r0, want.r0);
        QCOMPARE(got.c0, want.c0);
        QCOMPARE(got.rows, want.rows);
        QCOMPARE(got.columns, want.columns);
        QCOMPARE(got.cells, want.cells);
    }
    // Fixed texts, in case both readers err in the same way. The Russian locale from the last pass
    // of the loop is still the default here, so these lines also show that dates keep the
    // year-month-day form in it.
    QCOMPARE(r.table.value(2, 2).toString(), QStringLiteral("Имя"));
    QCOMPARE(r.table.value(3, 5).toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(r.table.value(3, 6).toString(), QStringLiteral("2001-03-04 18:06:07"));
    QCOMPARE(r.table.value(3, 7).toString(), QStringLiteral("13:45:10"));
    QVERIFY(ui.messages.isEmpty());
}

void TestSheets::csvCellsAreTheTextsOfTheWorkbook_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("UTF-8, commas") << "same.csv" << QLocale::c() << ',' << true;
    QTest::newRow("UTF-8 with BOM, tabs") << "same-bom.csv" << QLocale::c() << '\t' << true;
    // Here the comma is the decimal sign, so the fields are parted by semicolons. The row needs
    // the Russian locale, as "2,5" does not read back as 2.5 in the C locale.
    QTest::newRow("Windows-1251, semicolons, decimal commas")
        << "same-ru.csv" << QLocale(QLocale::Russian, QLocale::Russia) << ';' << false;
}

void TestSheets::csvCellsAreTheTextsOfTheWorkbook()
{
    QFETCH(QString, file);
    QFETCH(QLocale, locale);
    QFETCH(char, delimiter);
    QFETCH(bool, utf8);
    QLocale::setDefault(locale);
    // The dialect is checked on the raw bytes first. A wrong guess then fails here, with the
    // delimiter named, and not later as a table of the wrong shape.
    const CsvDialect d = detectCsvDialect(vxtest::readBytes(fx(file)));
    QCOMPARE(d.delimiter, delimiter);
    QCOMPARE(d.utf8, utf8);

    TXLSServer xls;
    QVERIFY(xls.OpenFile(fx("same.xls"), 1));
    const SheetReadResult r = readSheetFile(fx(file));
    QVERIFY2(r.ok(), qPrintable(r.message));
    // A CSV file has no sheet name, so the table takes the file's name, extension included but
    // without the folder.
    QCOMPARE(r.table.name, file);
    QCOMPARE(r.table.sheetCount, 1);
    // Blank lines are no rows: the table starts in row 1, in the column of the workbook.
    QCOMPARE(r.table.firstRow(), 1);
    QCOMPARE(r.table.firstColumn(), xls.FirstColumn());
    QCOMPARE(r.table.rowCount(), xls.RowCount());
    QCOMPARE(r.table.columnCount(), xls.ColumnCount());
    int numbers = 0;
    for (int row = 0; row < xls.RowCount(); ++row) {
        for (int col = 0; col < xls.ColumnCount(); ++col) {
            const TXLSValue want = xls.ReadCell(xls.FirstRow() + row, xls.FirstColumn() + col);
            // The two rows are counted from different starts: row 0 of the loop is row 1 of the
            // CSV table but FirstRow() of the workbook. The columns need no such shift.
            const TXLSValue got = r.table.value(1 + row, xls.FirstColumn() + col);
            const QString where = QStringLiteral("%1:%2").arg(row).arg(col);
            QVERIFY2(got.isEmpty() == want.isEmpty(), qPrintable(where));
            if (want.isEmpty())
                continue;
            // Every field is a text; a number's text reads back as the number in the locale.
            QCOMPARE(got.kind(), TXLSValue::Kind::Text);
            if (want.isNumber()) {
                bool ok = false;
                // QCOMPARE allows doubles a small relative difference, so a text with slightly
                // fewer digits than the value still passes.
                QCOMPARE(QLocale().toDouble(got.toString(), &ok), want.number());
                QVERIFY2(ok, qPrintable(where + ": " + got.toString()));
                ++numbers;
            } else {
                QCOMPARE(got.toString(), want.toString());
            }
        }
    }
    // Guards against a pass without content: if the workbook came back with few or no numeric
    // cells, the comparison in the branch above would hardly have run.
    QVERIFY(numbers >= 18);
}

void TestSheets::formulaResultsReadAsInXls()
{
    // formulas.xlsx holds the cells of formulas.xls (make_xls.py) as Excel saves them in .xlsx.
    QString error;
    // These workbooks come from another script and go to a subfolder, so formulas.xls stays apart
    // from the files that initTestCase() wrote.
    QVERIFY2(vxtest::makeXlsFixtures(dir_.filePath("xls"), &error), qPrintable(error));
    // Calls the .xlsx reader directly, without the choice by signature. This workbook lacks the
    // office document relation, so the reader has to find the workbook part without it.
    const SheetReadResult r = readXlsx(fx("formulas.xlsx"));
    QVERIFY2(r.ok(), qPrintable(r.message + " / " + r.detail));
    QCOMPARE(r.table.name, QStringLiteral("Формулы"));
    QCOMPARE(r.table.sheetCount, 2);
    TXLSServer xls;
    QVERIFY(xls.OpenFile(dir_.filePath("xls/formulas.xls"), 1));
    for (const QLocale &l : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        QLocale::setDefault(l);
        const Grid want = gridOf(xls), got = gridOf(r.table);
        QCOMPARE(QList<int>({got.r0, got.c0, got.rows, got.columns}),
                 QList<int>({want.r0, want.c0, want.rows, want.columns}));
        QCOMPARE(got.cells, want.cells);
    }
}

void TestSheets::xlsxIn1904DateSystem()
{
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fx("same.xls"), 1));
    const SheetReadResult r = readXlsx(fx("same-1904.xlsx"));
    QVERIFY2(r.ok(), qPrintable(r.message));
    // Dates before 1904 do not exist in that system: their cells are left out.
    QStringList want = gridOf(xls).cells, got = gridOf(r.table).cells;
    // Needed for the loop below, which uses one index for both lists. A cell that the table lacks
    // still has its entry, because gridOf() writes one for each position in the range, so leaving
    // dates out does not change the length.
    QCOMPARE(got.size(), want.size());
    // Goes from the end so that a removal does not shift the entries still to be visited. The
    // entry is removed from both lists at once to keep them aligned; going upwards, the entry
    // after each removed one would be skipped.
    for (qsizetype i = want.size() - 1; i >= 0; --i)
        if (want[i].contains(QLatin1String(" 1900-")))
            want.removeAt(i), got.removeAt(i);
    // The filter must not have eaten the workbook: more than 40 cells have to be left for the
    // comparison to mean something.
    QVERIFY(want.size() > 40);
    QCOMPARE(got, want);
}

void TestSheets::formatFoundBySignature_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<SheetFormat>("format");
    QTest::newRow("xls") << "same.xls" << SheetFormat::Xls;
    QTest::newRow("Excel 2.1") << "biff2.xls" << SheetFormat::Xls;
    QTest::newRow("Excel 4.0") << "biff4.xls" << SheetFormat::Xls;
    QTest::newRow("xlsx") << "same.xlsx" << SheetFormat::Xlsx;
    QTest::newRow("xlsx without office document relation") << "formulas.xlsx" << SheetFormat::Xlsx;
    QTest::newRow("ods") << "same.ods" << SheetFormat::Ods;
    QTest::newRow("csv") << "same.csv" << SheetFormat::Csv;
    QTest::newRow("csv in Windows-1251") << "same-ru.csv" << SheetFormat::Csv;
    // The content decides and the extension has no say here, neither for the zip container nor for
    // plain text.
    QTest::newRow("ods named .xlsx") << "bad/ods-named.xlsx" << SheetFormat::Ods;
    QTest::newRow("csv named .xlsx") << "bad/csv-named.xlsx" << SheetFormat::Csv;
    QTest::newRow("binary") << "bad/binary.xlsx" << SheetFormat::Unknown;
    // The detection alone gives Unknown for this file, yet readSheetFile() reports Malformed for
    // it and not UnknownFormat, as hostileFiles_data() expects. A change to either function has to
    // keep that difference.
    QTest::newRow("truncated zip") << "bad/truncated.xlsx" << SheetFormat::Unknown;
}

void TestSheets::formatFoundBySignature()
{
    QFETCH(QString, file);
    QFETCH(SheetFormat, format);
    QCOMPARE(detectFormatOfFile(fx(file)), format);
}

void TestSheets::csvDialect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("commas") << QByteArray("a,b,c\n1,2,3\n") << ',' << true;
    // Counted per line, the semicolons are 2, 2, 2 and the commas 0, 1, 1. The delimiter is the
    // character that parts all the lines alike.
    QTest::newRow("semicolons with decimal commas")
        << QByteArray("Имя;A;B\nАльфа;1;2,5\nБета;2;3,5\n") << ';' << true;
    // A tie: each line holds one semicolon and one comma, so counting cannot decide. The semicolon
    // has to win, otherwise "x;1,5" would split into "x;1" and "5".
    QTest::newRow("semicolons, every line one decimal comma")
        << QByteArray("x;1,5\ny;2,5\nz;3,5") << ';' << true;
    QTest::newRow("tabs") << QByteArray("a\tb\n1,5\t2\n") << '\t' << true;
    // Outside the quotes each line has one comma and no semicolon. A count that ignored the quotes
    // would find 2 and 1 semicolons.
    QTest::newRow("delimiters inside quotes")
        << QByteArray("\"a;b;c\",d\n\"e;f\",g\n") << ',' << true;
    // With no candidate in the text the answer falls back to the comma, and the file reads as a
    // single column.
    QTest::newRow("one column") << QByteArray("a\nb\nc\n") << ',' << true;
    // In UTF-8 the byte C8 opens a two-byte sequence, and the EC after it cannot continue one. The
    // text is therefore not UTF-8 and is taken for Windows-1251.
    QTest::newRow("Windows-1251") << QByteArray("\xC8\xEC\xFF;X\n\xC0;1\n") << ';' << false;
    // D0 opens a two-byte sequence that the end of the data cuts off. An incomplete last character
    // counts against UTF-8 like a wrong one.
    QTest::newRow("truncated UTF-8 sequence") << QByteArray("a,\xD0") << ',' << false;
    // C0 AF would spell the one-byte character "/" in two bytes. UTF-8 forbids such longer forms,
    // so the bytes must not pass as UTF-8 though their bit pattern fits.
    QTest::newRow("UTF-8 overlong form") << QByteArray("a,\xC0\xAF") << ',' << false;
    // A lone CR must end a line. Without that the whole text would be one line.
    QTest::newRow("CR line ends") << QByteArray("a;b\r1;2\r3;4\r") << ';' << true;
}

void TestSheets::csvDialect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(char, delimiter);
    QFETCH(bool, utf8);
    const CsvDialect d = detectCsvDialect(bytes);
    QCOMPARE(d.delimiter, delimiter);
    QCOMPARE(d.utf8, utf8);
}

void TestSheets::csvFieldsAndQuoting()
{
    // RFC 4180: quoted delimiters, line breaks and doubled quotes; blanks kept; short lines
    // leave empty cells; a Windows-1251 file decodes.
    const QByteArray csv = "Имя;\"A;1\";B\n"
                           "\" x \";\"строка\nвторая\";\"\"\"q\"\"\"\n"
                           "y\n"
                           ";;3,5\n";
    SheetReadResult r = readCsvBytes(csv, QStringLiteral("t.csv"));
    QVERIFY(r.ok());
    // The text has five lines but gives four rows, because the break between the two words in row
    // 2 lies inside quotes and belongs to the field.
    QCOMPARE(r.table.rowCount(), 4);
    QCOMPARE(r.table.columnCount(), 3);
    QCOMPARE(r.table.value(1, 2).toString(), QStringLiteral("A;1"));
    QCOMPARE(r.table.value(2, 1).toString(), QStringLiteral(" x "));
    QCOMPARE(r.table.value(2, 2).toString(), QStringLiteral("строка\nвторая"));
    // The outer pair of quotes is dropped and each doubled quote inside becomes one, so the seven
    // characters of the field give the three characters of "q" with its quotes.
    QCOMPARE(r.table.value(2, 3).toString(), QStringLiteral("\"q\""));
    // Row 3 holds a single field, so its second column was never given. Row 4 begins with a
    // delimiter, so its first field is given but empty. Both must read as empty cells.
    QVERIFY(r.table.value(3, 2).isEmpty());
    QVERIFY(r.table.value(4, 1).isEmpty());
    QCOMPARE(r.table.value(4, 3).toString(), QStringLiteral("3,5"));
    // The same call with bytes that are not UTF-8: the encoding is found anew for each input, not
    // kept from the call before.
    r = readCsvBytes(QByteArray("\xC8\xEC\xFF;\xB8\xEB\xEA\xE0\n"), QStringLiteral("cp.csv"));
    QVERIFY(r.ok());
    QCOMPARE(r.table.value(1, 1).toString(), QStringLiteral("Имя"));
    QCOMPARE(r.table.value(1, 2).toString(), QStringLiteral("ёлка"));
    // An empty file is a table without cells.
    r = readCsvBytes(QByteArray(), QStringLiteral("empty.csv"));
    QVERIFY(r.ok());
    QCOMPARE(r.table.cellCount(), 0);
    // Asking for a cell outside the range gives an empty value, even when the table has no range
    // at all.
    QVERIFY(r.table.value(1, 1).isEmpty());
}

void TestSheets::serialDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("text");
    // The kinds travel as int, so that this enum needs no metatype declaration. serialDates()
    // casts them back.
    const int date = int(NumberFormatKind::Date), dt = int(NumberFormatKind::DateTime),
              time = int(NumberFormatKind::Time);
    QTest::newRow("first day") << 1.0 << date << false << "1900-01-01";
    // January has 31 days and February 28, so serial 59 is 28 February 1900 and 60 is a day that
    // never was. It is kept as text, and from 61 on the serials agree with the real calendar
    // again, one day behind a plain count from 1 January.
    QTest::newRow("the 29 February 1900 Excel counts") << 60.0 << date << false << "1900-02-29";
    QTest::newRow("1 March 1900") << 61.0 << date << false << "1900-03-01";
    QTest::newRow("leap day 2024") << 45351.0 << date << false << "2024-02-29";
    QTest::newRow("last day") << 2958465.0 << date << false << "9999-12-31";
    // The fraction times 86400 is about 65166.99998 seconds, while 18:06:07 is 65167. The seconds
    // have to be rounded; cutting them off would give 18:06:06. The time row below works the same
    // way, with 49509.99996 for 13:45:10.
    QTest::newRow("date-time") << 36954.754247685 << dt << false << "2001-03-04 18:06:07";
    // The rounding must not reach the day: at .99 the date is still that of the whole part.
    QTest::newRow("date drops the time") << 45351.99 << date << false << "2024-02-29";
    QTest::newRow("time") << 0.573032407 << time << false << "13:45:10";
    QTest::newRow("time of a date-time") << 45351.5 << time << false << "12:00:00";
    // The two systems lie 1462 days apart: 45351 - 1462 = 43889, the same leap day as in the row
    // above.
    QTest::newRow("1904: leap day 2024") << 43889.0 << date << true << "2024-02-29";
    // Serial 0 is 1 January 1904 in this system, so 1 is the second day. In the 1900 system 1 is
    // the first.
    QTest::newRow("1904: first day") << 1.0 << date << true << "1904-01-02";
    // One day more than the last valid serial, 2958465. The empty text in this row and the next
    // means that the conversion has to refuse the value.
    QTest::newRow("past 9999") << 2958466.0 << date << false << "";
    QTest::newRow("not a number") << std::nan("") << date << false << "";
}

void TestSheets::serialDates()
{
    QFETCH(double, serial);
    QFETCH(int, kind);
    QFETCH(bool, date1904);
    QFETCH(QString, text);
    // Zeroed, so that the text ends at a zero byte when it is read back. The content is looked at
    // only after a conversion that succeeded.
    char out[48] = {};
    const bool ok = serialDateText(serial, NumberFormatKind(kind), date1904, out);
    QCOMPARE(ok, !text.isEmpty());
    if (ok)
        QCOMPARE(QString::fromLatin1(out), text);
}

void TestSheets::hostileFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<ReadError>("error");
    QTest::newRow("missing") << "bad/missing.xlsx" << ReadError::NotFound;
    // A file without a single byte has no signature. It is read as text and gives a table without
    // cells, not an error.
    QTest::newRow("empty file named .xlsx is an empty CSV") << "bad/empty.xlsx" << ReadError::None;
    QTest::newRow("binary") << "bad/binary.xlsx" << ReadError::UnknownFormat;
    QTest::newRow("xlsx truncated") << "bad/truncated.xlsx" << ReadError::Malformed;
    QTest::newRow("ods truncated") << "bad/truncated.ods" << ReadError::Malformed;
    QTest::newRow("zip bomb sheet") << "bad/bomb.xlsx" << ReadError::ZipBomb;
    QTest::newRow("zip bomb shared strings") << "bad/bomb-strings.xlsx" << ReadError::ZipBomb;
    QTest::newRow("billion laughs") << "bad/entities.xlsx" << ReadError::UnsafeXml;
    QTest::newRow("external entity") << "bad/external-entity.xlsx" << ReadError::UnsafeXml;
    QTest::newRow("ods entity declaration") << "bad/ods-entities.ods" << ReadError::UnsafeXml;
    QTest::newRow("deep nesting") << "bad/deep.xlsx" << ReadError::UnsafeXml;
    QTest::newRow("range past the budget") << "bad/huge-range.xlsx" << ReadError::TooManyCells;
    QTest::newRow("column past XFD") << "bad/past-last-column.xlsx" << ReadError::TooManyCells;
    QTest::newRow("ods repeated cells past the budget") << "bad/repeated.ods" << ReadError::TooManyCells;
    QTest::newRow("csv with 20000 columns") << "bad/wide.csv" << ReadError::TooManyCells;
    QTest::newRow("shared string index") << "bad/bad-string-index.xlsx" << ReadError::Malformed;
    QTest::newRow("number text") << "bad/bad-number.xlsx" << ReadError::Malformed;
    QTest::newRow("unclosed element") << "bad/unclosed.xlsx" << ReadError::Malformed;
    QTest::newRow("ods date") << "bad/ods-bad-date.ods" << ReadError::Malformed;
    QTest::newRow("no sheets") << "bad/no-sheets.xlsx" << ReadError::NoSheet;
    QTest::newRow("ods without a table") << "bad/no-table.ods" << ReadError::NoSheet;
    QTest::newRow("no workbook part") << "bad/no-workbook.xlsx" << ReadError::Malformed;
    // Protected has two sources: the encryption marks of the zip members here, and in the next row
    // an encrypted .ods document.
    QTest::newRow("encrypted zip members") << "bad/encrypted.xlsx" << ReadError::Protected;
    QTest::newRow("encrypted ods") << "bad/encrypted.ods" << ReadError::Protected;
    QTest::newRow("ods renamed .xlsx") << "bad/ods-named.xlsx" << ReadError::None;
    QTest::newRow("csv renamed .xlsx") << "bad/csv-named.xlsx" << ReadError::None;
}

void TestSheets::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(ReadError, error);
    const SheetReadResult r = readSheetFile(fx(file));
    QCOMPARE(r.error, error);
    if (error == ReadError::None) {
        QVERIFY(r.message.isEmpty());
        return;
    }
    // The message names the file and what is wrong.
    QVERIFY2(r.message.startsWith(Sheetres::SheetReadError + " \"" + fx(file) + "\": "),
             qPrintable(r.message));
    // The message depends on the kind of error and the path alone. What exactly the reader
    // stumbled on goes to r.detail, so the text shown to the user stays the same for one kind of
    // error.
    QCOMPARE(r.message, readErrorMessage(error, fx(file)));
    // A failed read hands out no partial table, even if it had already read cells before the
    // error.
    QCOMPARE(r.table.cellCount(), 0);
}

void TestSheets::limitsHold_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<ReadError>("error");
    QTest::newRow("file size") << "same.xlsx" << "file" << ReadError::TooLarge;
    QTest::newRow("csv file size") << "same.csv" << "file" << ReadError::TooLarge;
    QTest::newRow("member size") << "same.xlsx" << "member" << ReadError::ZipBomb;
    QTest::newRow("ods member size") << "same.ods" << "member" << ReadError::ZipBomb;
    QTest::newRow("inflate ratio") << "same.xlsx" << "ratio" << ReadError::ZipBomb;
    QTest::newRow("cells") << "same.xlsx" << "cells" << ReadError::TooManyCells;
    QTest::newRow("ods cells") << "same.ods" << "cells" << ReadError::TooManyCells;
    QTest::newRow("csv cells") << "same.csv" << "cells" << ReadError::TooManyCells;
    // TooManyCells answers for the text, row and sheet budgets too, as this row and the "rows" and
    // "sheets" rows show. There is no separate error for each of them.
    QTest::newRow("text bytes") << "same.xlsx" << "text" << ReadError::TooManyCells;
    QTest::newRow("rows") << "same.csv" << "rows" << ReadError::TooManyCells;
    QTest::newRow("depth") << "same.xlsx" << "depth" << ReadError::UnsafeXml;
    QTest::newRow("ods depth") << "same.ods" << "depth" << ReadError::UnsafeXml;
    QTest::newRow("sheets") << "same.ods" << "sheets" << ReadError::TooManyCells;
}

void TestSheets::limitsHold()
{
    QFETCH(QString, file);
    QFETCH(QString, limit);
    QFETCH(ReadError, error);
    // The file reads with the default limits, and fails with the one limit lowered.
    QVERIFY(readSheetFile(fx(file)).ok());
    // The string from the data row picks the limit to lower; the others keep their defaults.
    // "ratio" sets two members, because the ratio check also has a size from which it starts, and
    // these files are small. A string that matches no branch would leave the defaults, and the
    // comparison below would then fail.
    ReadLimits l;
    if (limit == "file")
        l.maxFileBytes = 200;
    else if (limit == "member")
        l.maxMemberBytes = 1000;
    else if (limit == "ratio")
        l.maxInflateRatio = 1.5, l.ratioCheckFrom = 1;
    else if (limit == "cells")
        l.maxCells = 20;
    else if (limit == "text")
        l.maxTextBytes = 30;
    else if (limit == "rows")
        l.maxRows = 3;
    else if (limit == "depth")
        l.maxXmlDepth = 3;
    else if (limit == "sheets")
        l.maxSheets = 1;
    const SheetReadResult r = readSheetFile(fx(file), l);
    QCOMPARE(r.error, error);
    QCOMPARE(r.message, readErrorMessage(error, fx(file)));
}

void TestSheets::cancelStopsTheRead()
{
    QString error;
    const QString xlsx = fx("grid.xlsx"), csv = fx("grid.csv");
    // The table must be large enough for the reader to report progress at least once while it
    // works; the tests' other workbooks are small.
    QVERIFY2(runScript({"--grid", "3000", "4", xlsx}, &error), qPrintable(error));
    QVERIFY2(runScript({"--grid", "3000", "4", csv}, &error), qPrintable(error));
    for (const QString &path : {xlsx, csv}) {
        int polls = 0;
        // Starts below 0 so that a first report of 0 bytes done still counts as progress.
        qint64 lastDone = -1;
        bool monotone = true;
        const SheetReadResult whole = readSheetFile(path, {}, [&](qint64 done, qint64) {
            // Strictly greater: a report that repeats the same position fails the test as one that
            // goes back does. Returning true lets the read go on.
            monotone = monotone && done > lastDone;
            lastDone = done;
            ++polls;
            return true;
        });
        QVERIFY2(whole.ok(), qPrintable(whole.message));
        // One row more than the 3000 asked of the script. Polling for cancellation must not lose
        // rows.
        QCOMPARE(whole.table.rowCount(), 3001);
        // Cancelling works through this callback, so a read that never called it could not be
        // stopped.
        QVERIFY(polls >= 1);
        QVERIFY(monotone);
        const SheetReadResult stopped =
            readSheetFile(path, {}, [](qint64, qint64) { return false; });
        // Returning false at the first report ends the read. It comes back as an error of its own
        // with a message, so a caller can tell it from a broken file.
        QCOMPARE(stopped.error, ReadError::Cancelled);
        QCOMPARE(stopped.message, readErrorMessage(ReadError::Cancelled, path));
    }
}

void TestSheets::legacyWorksheets_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Excel 2.1 (BIFF2)") << "biff2.xls";
    QTest::newRow("Excel 2.1 without DIMENSION") << "biff2-nodim.xls";
    QTest::newRow("Excel 3.0 (BIFF3), 1904 date system") << "biff3.xls";
    QTest::newRow("Excel 4.0 (BIFF4)") << "biff4.xls";
}

void TestSheets::legacyWorksheets()
{
    QFETCH(QString, file);
    const QByteArray bytes = vxtest::readBytes(fx(file));
    // The guard is asked directly first. If it turned a good worksheet down, this line would say
    // so, and not the less telling failure of OpenFile() below.
    QVERIFY(vx::xls::checkWorkbook(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                   size_t(bytes.size()))
                .ok());
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fx(file), 1));
    QCOMPARE(xls.sheetCount(), 1);
    // All four files have to give this range, the one without a DIMENSION record included, so the
    // range there must come from the cells themselves.
    QCOMPARE(QList<int>({xls.FirstRow(), xls.FirstColumn(), xls.RowCount(), xls.ColumnCount()}),
             QList<int>({1, 1, 5, 4}));
    // One table serves all four files, so the workbook in the 1904 date system has to give the
    // same dates as the others. 10000000000 is whole but does not fit 32 bits and stays Real,
    // whereas 30000 is Integer. Row 5 ends after its first cell, so its second reads as Empty
    // within the range.
    const struct {
        int row, column;
        TXLSValue::Kind kind;
        const char *text;
    } cells[] = {
        {1, 1, TXLSValue::Kind::Text, "Имя"},
        {1, 4, TXLSValue::Kind::Text, "Дата"},
        {2, 1, TXLSValue::Kind::Text, "Альфа"},
        {2, 2, TXLSValue::Kind::Real, "2.5"},
        {3, 2, TXLSValue::Kind::Real, "-0.125"},
        {4, 2, TXLSValue::Kind::Real, "10000000000"},
        {4, 3, TXLSValue::Kind::Integer, "30000"},
        {2, 4, TXLSValue::Kind::DateTime, "2024-02-29"},
        {3, 4, TXLSValue::Kind::DateTime, "2004-01-01"},
        {4, 4, TXLSValue::Kind::DateTime, "1999-12-31 18:00:00"},
        {5, 1, TXLSValue::Kind::Integer, "1"},
        {5, 2, TXLSValue::Kind::Empty, ""},
    };
    for (const auto &c : cells) {
        const TXLSValue v = xls.ReadCell(c.row, c.column);
        // The literals are UTF-8 bytes, hence fromUtf8(). The text is compared before the kind
        // because a wrong text says more about what was read.
        QCOMPARE(v.toString(), QString::fromUtf8(c.text));
        QCOMPARE(v.kind(), c.kind);
    }
    // The workbook is already open when the locale changes, and the cell still reads with a
    // decimal comma. The text is made when it is asked for, not when the file is opened.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(xls.ReadCell(3, 2).toString(), QStringLiteral("-0,125"));
    QVERIFY(ui.messages.isEmpty());
}

void TestSheets::legacyWorksheetsRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<vx::xls::GuardVerdict>("verdict");
    using V = vx::xls::GuardVerdict;
    // The verdict is part of the contract: Malformed and TooComplex lead to different texts, and
    // legacyWorksheetsRefused() checks the text shown against the verdict.
    QTest::newRow("LABEL longer than its record") << "bad/biff3-label-length.xls" << V::Malformed;
    QTest::newRow("DIMENSION past 256 columns") << "bad/biff3-dimension.xls" << V::TooComplex;
    QTest::newRow("cell outside DIMENSION") << "bad/biff3-cell-outside.xls" << V::Malformed;
    QTest::newRow("no EOF record") << "bad/biff3-no-eof.xls" << V::Malformed;
    QTest::newRow("date far past 9999") << "bad/biff3-date-far.xls" << V::TooComplex;
    QTest::newRow("record past FreeXL's buffer") << "bad/biff3-record-size.xls" << V::Malformed;
    QTest::newRow("Excel 4.0 workbook (several sheets)") << "bad/biff4w.xls" << V::Malformed;
}

void TestSheets::legacyWorksheetsRefused()
{
    QFETCH(QString, file);
    QFETCH(vx::xls::GuardVerdict, verdict);
    const QByteArray bytes = vxtest::readBytes(fx(file));
    QCOMPARE(vx::xls::checkWorkbook(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                    size_t(bytes.size()))
                 .verdict,
             verdict);
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(!xls.OpenFile(fx(file), 1));
    // One refusal, one message: the guard's verdict and the failed opening must not each show
    // their own.
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].text, vxtest::bookFailure(fx(file), vxtest::bookRefusal(verdict)));
    // A refusal must leave nothing behind in the server object, so the same object is used again.
    QVERIFY(xls.OpenFile(fx("biff3.xls"), 1)); // the next workbook opens
}

namespace {

// A cloud without pictures; every conversion failure is noted and the load goes on.
class TNoteHost : public vx::TImportHost
{
public:
    QStringList failures;
    std::unique_ptr<vx::TXCloud> NewCloud(int m, int n) override
    {
        return std::make_unique<vx::TXCloud>(m, n, 1, 0, 0xFFFFFF, nullptr, nullptr);
    }
    bool ContinueAfter(const QString &failure) override
    {
        failures << failure;
        return true;
    }
};

// The whole loaded cloud as text: parameter names, and per object its name, values and ranks.
QStringList cloudText(vx::TXCloud &c)
{
    // The titles take the first entry, so the list is one longer than the number of objects. An
    // import that failed leaves the list empty and cannot be mistaken for a cloud without objects.
    QStringList out{c.ParamNames.join(u'|')};
    for (int i = 0; i < c.PointCount; ++i) {
        QString line = c.GetPoint(i).Name();
        // Nine significant digits are enough to tell any two single-precision values apart, so
        // equal texts mean equal values. The rank follows the slash.
        for (int j = 0; j < c.ParamCount; ++j)
            line += QStringLiteral(" %1/%2").arg(double(c.GetValue(i, j)), 0, 'g', 9).arg(c.GetRank(i, j));
        out << line;
    }
    return out;
}

struct TImported {
    // The cloud is filled only when the import succeeds; the messages, kinds and failures are
    // taken over in either case.
    QStringList cloud, failures, messages;
    QList<int> kinds;   // the parameters' field kinds
    // Two entries per parameter, one after the other, so five parameters give ten.
    QList<bool> ranked; // per parameter: ranked, and whether its ranking can be switched
};

// The import of a file; with `listed`, from the sheet the field listing opened there.
TImported importFile(const QString &path, TXLSServer *listed = nullptr)
{
    vx::TImportSource src;
    src.kind = vx::TSourceKind::Sheet;
    src.path = path;
    src.sheetReader = &vx::sheetReaderFor(path);
    // Declared outside the branch because src keeps a plain pointer to the reader, which has to
    // live until RunImport() has returned.
    std::unique_ptr<vx::TOpenSheetReader> open;
    if (listed) {
        // Refers to the caller's server, which has to be open and stay so during the import. The
        // file is then not opened a second time.
        open = std::make_unique<vx::TOpenSheetReader>(*listed);
        src.sheetReader = open.get();
    }
    // Целое, Вещественное, Дата, Флаг and Текст; names from the first column.
    src.sheet.fields = {0, 1, 2, 5, 6};
    TNoteHost host;
    vx::TFeedback feedback;
    const vx::TImportResult r = vx::RunImport(src, host, feedback);
    TImported out;
    for (const vx::TMessage &m : r.messages)
        out.messages << m.text;
    // The cloud may be looked into only after a successful import.
    if (r.ok()) {
        out.cloud = cloudText(*r.cloud);
        for (int j = 0; j < r.cloud->ParamCount; ++j)
            out.ranked << bool(r.cloud->GetRanked(j)) << bool(r.rankable[size_t(j)]);
    }
    for (vx::TFieldKind k : r.paramKinds)
        out.kinds << vx::fieldKindCode(k);
    out.failures = host.failures;
    return out;
}

} // namespace

void TestSheets::sameWorkbookImportsAlike_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QLocale>("locale");
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    QTest::newRow("xlsx") << "same.xlsx" << QLocale::c();
    QTest::newRow("xlsx, Russian locale") << "same.xlsx" << ru;
    QTest::newRow("ods") << "same.ods" << QLocale::c();
    QTest::newRow("csv") << "same.csv" << QLocale::c();
    QTest::newRow("csv with BOM and tabs") << "same-bom.csv" << QLocale::c();
    QTest::newRow("csv in Windows-1251 with decimal commas") << "same-ru.csv" << ru;
}

void TestSheets::sameWorkbookImportsAlike()
{
    // The import of each format gives the objects, names, values and ranks of the .xls
    // workbook, and the same questions for the cells that are no numbers (dates, texts).
    QFETCH(QString, file);
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    const TImported want = importFile(fx("same.xls")), got = importFile(fx(file));
    QVERIFY(want.messages.isEmpty());
    // This line and the two below pin down the reference itself. Without them two imports that
    // both came back empty would agree, and the test would pass.
    QCOMPARE(want.cloud.size(), 1 + 6); // the titles, six objects
    QCOMPARE(want.failures.size(), 10); // five dates and five texts
    QCOMPARE(want.kinds, (QList<int>{0, 0, 0, 0, 0})); // sheet columns are short integers
    QCOMPARE(got.messages, want.messages);
    QCOMPARE(got.kinds, want.kinds);
    QCOMPARE(got.ranked, want.ranked);
    QCOMPARE(got.cloud, want.cloud);
    QCOMPARE(got.failures, want.failures);
}

void TestSheets::workerImportsAsThisProcess_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QLocale>("locale");
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    QTest::newRow("xls") << "same.xls" << QLocale::c();
    QTest::newRow("xls, Russian locale") << "same.xls" << ru;
    QTest::newRow("xlsx") << "same.xlsx" << QLocale::c();
    QTest::newRow("ods") << "same.ods" << QLocale::c();
    QTest::newRow("csv in Windows-1251 with decimal commas") << "same-ru.csv" << ru;
    QTest::newRow("truncated xlsx") << "bad/truncated.xlsx" << QLocale::c();
    QTest::newRow("zip bomb") << "bad/bomb.xlsx" << QLocale::c();
    QTest::newRow("missing") << "bad/none.csv" << QLocale::c();
}

void TestSheets::workerImportsAsThisProcess()
{
    // Read in the worker program, every format gives the cloud, the questions and the messages
    // of a read in this process, in the user's locale.
    QFETCH(QString, file);
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    // Taken before setReader(), so that the reference is read in this process. Moved below that
    // call, it would compare the worker with itself.
    const TImported want = importFile(fx(file));
    TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    // With a worker set, even an .xls file must not go to the reader that works in this process.
    // Otherwise the comparison would hold without the worker having done anything.
    QVERIFY(dynamic_cast<const vx::TXlsSheetReader *>(&vx::sheetReaderFor(fx(file))) == nullptr);
    const TImported got = importFile(fx(file));
    // The load right after the field listing: the records asked of the worker that listed
    // them, which parsed the file then (a file that does not open is refused at the listing),
    // a worker started for the listing and a spare started ahead alike.
    TImported listed, listedInSpare;
    bool opened = false;
    QList<vxtest::Shown> refusal, refusalInSpare;
    // The first pass lets OpenFile() start its worker, the second has a spare waiting. The outcome
    // of the first pass is kept in `opened` and the second has to match it.
    for (const bool spare : {false, true}) {
        int sparePid = -1;
        if (spare) {
            QVERIFY(TXLSServer::startSpare());
            // Noted before the file is opened, since opening takes the spare over. The pid is
            // compared with the session's below to prove that the spare was used and no second
            // worker started.
            sparePid = TXLSServer::sparePid();
            QElapsedTimer t;
            t.start();
            // qWait() keeps the event loop running, which a plain sleep would not, so news from
            // the worker process can arrive. After 30 seconds the loop gives up and the check
            // below fails.
            while (!TXLSServer::spareReady() && t.elapsed() < 30000)
                QTest::qWait(5);
            QVERIFY(TXLSServer::spareReady());
        }
        // New in each pass, so that the messages of the two passes do not mix. They are copied out
        // below, before this object goes away at the end of the pass.
        vxtest::TTestUi ui;
        TXLSServer xls;
        const bool ok = xls.OpenFile(fx(file), 1);
        if (spare)
            QCOMPARE(ok, opened);
        opened = ok;
        (spare ? refusalInSpare : refusal) = ui.messages;
        if (ok) {
            // An opened file must have a worker session behind it. The session belongs to xls, so
            // the import from the listed sheet has to run inside this block.
            QVERIFY(xls.session());
            if (spare)
                QCOMPARE(xls.session()->pid(), sparePid);
            (spare ? listedInSpare : listed) = importFile(fx(file), &xls);
            QVERIFY(ui.messages.isEmpty());
        }
    }
    // The setting is static and would carry over into the tests that follow.
    TXLSServer::setReader(QString());
    // The sizes come first because the loop below indexes both lists by the length of one.
    QCOMPARE(refusalInSpare.size(), refusal.size());
    for (qsizetype i = 0; i < refusal.size(); ++i)
        QCOMPARE(refusalInSpare[i].text, refusal[i].text);
    QCOMPARE(got.messages, want.messages);
    QCOMPARE(got.kinds, want.kinds);
    QCOMPARE(got.ranked, want.ranked);
    QCOMPARE(got.cloud, want.cloud);
    QCOMPARE(got.failures, want.failures);
    // Either a cloud or a message: an import that gave neither would make all the comparisons
    // above agree on nothing.
    QVERIFY(!want.cloud.isEmpty() || !want.messages.isEmpty());
    // The field listing and the import must judge a file alike: it opens exactly when the import
    // in this process gives a cloud.
    QCOMPARE(opened, !want.cloud.isEmpty());
    // For a file that was refused, both listed results were never filled and there is nothing to
    // compare.
    if (opened) {
        QCOMPARE(listed.messages, want.messages);
        QCOMPARE(listed.kinds, want.kinds);
        QCOMPARE(listed.ranked, want.ranked);
        QCOMPARE(listed.cloud, want.cloud);
        QCOMPARE(listed.failures, want.failures);
        QCOMPARE(listedInSpare.messages, want.messages);
        QCOMPARE(listedInSpare.kinds, want.kinds);
        QCOMPARE(listedInSpare.ranked, want.ranked);
        QCOMPARE(listedInSpare.cloud, want.cloud);
        QCOMPARE(listedInSpare.failures, want.failures);
    }
}

void TestSheets::readerChosenBySignature_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("xls");
    QTest::newRow("xls") << "same.xls" << true;
    QTest::newRow("Excel 3.0") << "biff3.xls" << true;
    QTest::newRow("xlsx") << "same.xlsx" << false;
    QTest::newRow("ods") << "same.ods" << false;
    QTest::newRow("ods named .xlsx") << "bad/ods-named.xlsx" << false;
    QTest::newRow("csv") << "same.csv" << false;
    // Text without a text extension, and missing files, go to the .xls reader, which refuses
    // them with its own message.
    QTest::newRow("csv named .xlsx") << "bad/csv-named.xlsx" << true;
    QTest::newRow("missing") << "bad/none.csv" << true;
}

void TestSheets::readerChosenBySignature()
{
    QFETCH(QString, file);
    QFETCH(bool, xls);
    // The cast is made on a pointer because it then gives null for another reader class; on a
    // reference it would throw.
    QCOMPARE(dynamic_cast<const vx::TXlsSheetReader *>(&vx::sheetReaderFor(fx(file))) != nullptr,
             xls);
    // The format and the chosen reader must tell the same story, also for a missing file, which
    // counts as Xls here.
    QCOMPARE(readerFormatOf(fx(file)) == SheetFormat::Xls, xls);
}

void TestSheets::serverOpensEveryFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "same.xlsx";
    QTest::newRow("ods") << "same.ods";
    QTest::newRow("csv") << "same.csv";
}

void TestSheets::serverOpensEveryFormat()
{
    // The spreadsheet server (the data-source dialog's field lists) reads the new formats with
    // its states, range and cells as for .xls.
    QFETCH(QString, file);
    vxtest::TTestUi ui;
    TXLSServer xls;
    QVERIFY(xls.OpenFile(fx(file), 1));
    QVERIFY(xls.IsWorkbookOpen() && xls.IsSheetOpen());
    const SheetReadResult r = readSheetFile(fx(file));
    QVERIFY(r.ok());
    QCOMPARE(xls.sheetCount(), r.table.sheetCount);
    const Grid server = gridOf(xls), table = gridOf(r.table);
    QCOMPARE(QList<int>({server.r0, server.c0, server.rows, server.columns}),
             QList<int>({table.r0, table.c0, table.rows, table.columns}));
    QCOMPARE(server.cells, table.cells);
    // A position past the range is simply empty, while row 0 is no position at all: it gives the
    // integer -1 and a message. The count of one message below covers both calls, so it also shows
    // that the first stayed silent.
    QVERIFY(xls.ReadCell(100000, 300).isEmpty());
    QCOMPARE(xls.ReadCell(0, 1), TXLSValue::integer(-1));
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].text, Xlsres::ExcelReadCellError);
    ui.clear();
    // Closed and reopened, as every load does; only the first sheet opens.
    QVERIFY(xls.CloseWorkbook());
    QVERIFY(!xls.IsWorkbookOpen());
    // Closing keeps the file name, and the reopening at the end of this test relies on that.
    QCOMPARE(xls.FileName, fx(file));
    QVERIFY(!xls.OpenFile(fx(file), 2));
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].text, QStringLiteral("Ошибка при открытии листа.\nНеверный номер листа: 2"));
    // A refused sheet number closes everything, not just the sheet, so the next OpenFile() starts
    // from the beginning.
    QVERIFY(!xls.IsAppOpen());
    QVERIFY(xls.OpenFile(xls.FileName, 1));
    QVERIFY(xls.CloseAll());
}

void TestSheets::serverReportsTheReadersMessage()
{
    vxtest::TTestUi ui;
    TXLSServer xls;
    const QString bomb = fx("bad/bomb.xlsx");
    QVERIFY(!xls.OpenFile(bomb, 1));
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].kind, vx::MsgKind::Stop);
    QCOMPARE(ui.messages[0].title, xls.ErrorTitle);
    // The server puts its own heading before the reader's message, which is taken over unchanged.
    QCOMPARE(ui.messages[0].text, Xlsres::ExcelBookOpenError + ":\n\n" +
                                      readErrorMessage(ReadError::ZipBomb, bomb));
    QVERIFY(!xls.IsAppOpen());
    // The name stays after a failed opening too, though nothing is open any more.
    QCOMPARE(xls.FileName, bomb);
    // The import's reader says the same, without showing anything itself.
    vx::TFeedback feedback;
    const vx::TReadResult r = vx::sheetReaderFor(bomb).Read(bomb, vx::TSheetRequest{}, feedback);
    QCOMPARE(r.status, vx::TReadStatus::Failed);
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.messages[0].text, ui.messages[0].text);
    // Still the one message from the server above: the import's reader returns its message in the
    // result and leaves the showing to its caller.
    QCOMPARE(ui.messages.size(), 1);
}

void TestSheets::corpusReplay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("reader");
    const QString root = qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/tests/data/");
    const struct {
        const char *name;
        vxtest::SheetReader reader;
    } readers[] = {{"xlsx", vxtest::SheetReader::Xlsx},
                   {"ods", vxtest::SheetReader::Ods},
                   {"csv", vxtest::SheetReader::Csv}};
    // A folder that does not exist lists as empty and raises no error. The count is what notices a
    // wrong VX_SOURCE_DIR, since without it the test would have no rows.
    int files = 0;
    for (const char *folder : {"sheets-corpus", "sheets-crashes"}) {
        for (const auto &r : readers) {
            const QDir dir(root + QLatin1String(folder) + '/' + QLatin1String(r.name));
            for (const QFileInfo &fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
                // The folder and the reader are part of the row's name, so that files of the same
                // name in different folders can be told apart in a report.
                QTest::newRow(qPrintable(QLatin1String(folder) + '/' + r.name + '/' + fi.fileName()))
                    << fi.filePath() << int(r.reader);
                ++files;
            }
        }
    }
    QVERIFY2(files > 0, "no corpus files found");
}

void TestSheets::corpusReplay()
{
    // Each input goes through its reader as the fuzz target feeds it: none may crash, hang or
    // touch memory out of bounds (the sanitizer build checks that), and a refusal names the file.
    QFETCH(QString, path);
    QFETCH(int, reader);
    const QByteArray bytes = vxtest::readBytes(path);
    // The reader here is the one the folder stands for, whatever the bytes look like. Of the
    // results, -2 alone fails the row; a refusal of broken input is a normal outcome.
    QVERIFY(vxtest::exerciseSheet(vxtest::SheetReader(reader), bytes) != -2);
    // The file itself, read by its signature.
    const SheetReadResult r = readSheetFile(path);
    // Holds in both directions: a failure must bring a message, and a success must not.
    QCOMPARE(r.message.isEmpty(), r.ok());
    // Widened before multiplying, as 1048576 rows by 16384 columns would be 2^34 and overflow an
    // int. Cells are counted only where they exist, so there may be fewer than the range has
    // places, never more.
    if (r.ok())
        QVERIFY(qint64(r.table.rowCount()) * r.table.columnCount() >= r.table.cellCount());
}

// The class with Q_OBJECT is declared in this .cpp, so the code that moc generates for it is
// included below, where the class is already known.
QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
