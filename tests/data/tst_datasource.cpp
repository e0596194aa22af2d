// The data-source dialog on the real main window: set up from a stored source, the source type
// switch, connecting to workbooks and embedded databases, the SQL test, OK and Cancel.
#include "DbTestUtil.h"
#include "ImportTestUtil.h"
#include "SheetExercise.h"
#include "XlsTestUtil.h"

#include "Vxres.h"
#include "app/TForm_VXMain.h"
#include "data/TForm_VXDataSource.h"
#include "data/TForm_VXSetSql.h"
#include "data/xls/TXLSServer.h"
#include "support/ProcessWatch.h"
#include "engine/XCloud.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace vxtest;

namespace {

// Gives the texts in the order the box holds them, so a QCOMPARE against a literal list checks the
// order and the count as well as the words. An empty box gives an empty list, and the tests use
// this to see that old entries are gone.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The same for the check list, whose texts need not match those of the name box. For a workbook
// the check list leaves out the first column; for a database each text also carries the field's
// type, as in "A [Integer]".
QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Gives row positions in the check list, not the field indexes a stored source uses. The two agree
// for book_, but for gaps_ field 2 stands at row 1, because field 1 has no header and so no row.
QList<int> checkedRows(const QListWidget *list)
{
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << i;
    return out;
}

} // namespace

// Drives the data-source dialog against real workbooks and embedded databases. initTestCase writes
// the source files once; init and cleanup then give each test, and each data row, a fresh message
// recorder and main window. Tests follow one of two paths: dialogFor builds a dialog directly,
// never running it modally, so its widgets and methods can be checked step by step, or the
// window's ASetDataSource command opens it and ui_->dialogHandler plays the user. The dialog and
// the window share state such as fieldKinds and the open connection, so many checks read the
// window after acting on the dialog.
class TestDataSource : public QObject
{
    Q_OBJECT
private slots:
    // The three slots with names Qt Test knows: initTestCase runs once before everything, init and
    // cleanup around each test function and each of its data rows. A _data function runs before
    // init, so it can use dir_ and the fixture paths but not ui_ or w_.
    void initTestCase();
    void init();
    void cleanup();

    void sameSql_data();
    void sameSql();

    void setupShowsAStoredWorkbook();
    void everyWorkbookFormatConnectsAndLoads_data();
    void everyWorkbookFormatConnectsAndLoads();
    void storedIndexesCountOnlyUsableFields_data();
    void storedIndexesCountOnlyUsableFields();
    void emptyStoredIndexesKeepTheListingMarks();
    void firstHeaderEmptyShowsTheDefaultEntry();
    void sourceTypeSwitch();
    void connectRefusals_data();
    void connectRefusals();
    void silentSetupShowsNothing();
    void emptySqlOpensTheSqlDialog();
    void sqlDialogGetsSortedTablesAndSetsTheText();
    void sameSqlKeepsTheListsAndMarks();
    void staleListsFollowTheSource();
    void newPasswordReconnectsWhenEnteringTheFields();
    void okWithTwoFieldsKeepsTheDialogOpen();
    void okRefusedWhenTheSourceCannotBeOpened();
    void okStoresTheChoice();
    void cancelReconnectsThePreviousDatabase();
    void workbookWorkerFromTheListingToTheLoad();
    void cancelWhenThePreviousSourceIsGone_data();
    void cancelWhenThePreviousSourceIsGone();
    void openFileDialog();
    void hintsOfTruncatedInputs();
    void rightClickSetsTheHelpTopic();
    void firstRunIsOfferedTheSampleWorkbook();
    void inputsAlignedOnTheirLabels_data();
    void inputsAlignedOnTheirLabels();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    TForm_VXMain &form() { return w_->form; }
    // Repeats the steps of opening the dialog without running it. The spec is also stored in the
    // window, since the dialog works on the window's own state through DataSourceLinks(). The
    // dialog is a child of the window, so the returned pointer must go before w_ does; as a local
    // of the test it is destroyed before cleanup runs.
    std::unique_ptr<TForm_VXDataSource> dialogFor(const TDataSourceSpec &spec)
    {
        form().DataSourceSpec = spec;
        auto d = std::make_unique<TForm_VXDataSource>(form().DataSourceLinks(), &form());
        d->SetupFrom(spec);
        d->PrepareShow();
        return d;
    }

    // Holds every file the tests make and is removed with the test object. The fixtures in it are
    // shared by all tests, so a test that moves a file away works on a copy of its own.
    QTemporaryDir dir_;
    // book_ has full headers, gaps_ lacks the header of one middle column, noHeader_ lacks the
    // first header. db1_ has a name field and three number fields in ZETA; db2_ has five integer
    // fields in OTHER, so the size of fieldKinds tells which of the two is open.
    QString book_, gaps_, noHeader_, db1_, db2_;
    // Records messages, questions and file dialog filters, and answers dialogs through
    // dialogHandler and file dialogs from fileNames.
    std::unique_ptr<TTestUi> ui_;
    std::unique_ptr<TImportWindow> w_;
};

// A failed check in here makes Qt Test skip all the test functions, so no test has to handle a
// missing fixture.
void TestDataSource::initTestCase()
{
    QVERIFY(dir_.isValid());
    vx::installMessageRouting();
    // Fixes the locale so that number formatting and parsing that follow Qt's default locale do
    // not depend on the machine the tests run on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QString error;
    book_ = path("book.xls");
    // Two records, x with 1 to 4 and y with 5 to 8. Every value occurs once, so a value found in a
    // loaded cloud names its row and column: 8 can only be column D of y.
    QVERIFY2(writeWorkbook(book_,
                           QJsonArray{row({"Name", "A", "B", "C", "D"}), row({"x", 1, 2, 3, 4}),
                                      row({"y", 5, 6, 7, 8})},
                           0, 0, &error),
             qPrintable(error));
    // The empty third header lies between P0 and P2, above a cell that does hold a number. This
    // makes field indexes and check list rows differ from there on.
    gaps_ = path("gaps.xls");
    QVERIFY(writeWorkbook(
        gaps_, QJsonArray{row({"Name", "P0", empty, "P2", "P3"}), row({"x", 1, 2, 3, 4})}));
    noHeader_ = path("noheader.xls");
    QVERIFY(writeWorkbook(noHeader_, QJsonArray{row({empty, "A", "B", "C"}), row({"x", 1, 2, 3})}));
    db1_ = path("one.fdb");
    // The tables are created in an order that is not the sorted one, and two names are quoted to
    // keep their lower-case letters, which gives the sorting test something to sort. NAME is text
    // while A, B and C mix integer and floating types, for the type names shown in the check list.
    createDatabase(db1_, "UTF8",
                   {"create table ZETA (NAME varchar(10), A integer, B double precision, "
                    "C integer)",
                    "create table \"alpha\" (X integer)", "create table \"Beta\" (Y integer)",
                    "insert into ZETA values ('a', 1, 2, 3)",
                    "insert into ZETA values ('b', 4, 5, 6)"});
    db2_ = path("two.fdb");
    createDatabase(db2_, "UTF8",
                   {"create table OTHER (K integer, L integer, M integer, N integer, "
                    "O integer)",
                    "insert into OTHER values (1, 2, 3, 4, 5)"});
}

// ui_ is made before the window and outlives it, so it is in place for whatever the window shows
// while it is made or destroyed.
void TestDataSource::init()
{
    ui_ = std::make_unique<TTestUi>();
    w_ = std::make_unique<TImportWindow>();
}

// Runs after a failed test too. A failed QVERIFY leaves its function at once, so the reader is
// reset here as well; otherwise the worker program set by one test would stay in use for the
// following ones. Destroying w_ also puts the previous poll clock back.
void TestDataSource::cleanup()
{
    vx::TXLSServer::setReader(QString());
    w_.reset();
    ui_.reset();
}

// The rows fix which characters the comparison drops: spaces, carriage returns and line feeds,
// anywhere in the text. "select *\r\nfrom T" and "select * from T  " both come down to
// "select*fromT", while a tab stays and makes a difference, as does letter case.
void TestDataSource::sameSql_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal") << "select * from T"
                           << "select * from T" << true;
    QTest::newRow("line breaks and spaces") << "select *\r\nfrom T"
                                            << "select * from T  " << true;
    QTest::newRow("spaces inside words count as nothing") << "select*fromT"
                                                          << "select * from T" << true;
    QTest::newRow("tab counts") << "select\t* from T"
                                << "select * from T" << false;
    QTest::newRow("letter case counts") << "SELECT * from T"
                                        << "select * from T" << false;
    QTest::newRow("both blank") << " \r\n"
                                << "" << true;
    QTest::newRow("one empty") << ""
                               << "select 1 from T" << false;
}

void TestDataSource::sameSql()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(TForm_VXDataSource::SameSql(a, b), same);
    // The comparison must not depend on which text is the old one and which the new, so every row
    // is checked both ways round.
    QCOMPARE(TForm_VXDataSource::SameSql(b, a), same);
}

void TestDataSource::setupShowsAStoredWorkbook()
{
    // The two numbers count differently. The name index 2 counts all columns from Name = 0 and so
    // means B; the field indexes start after the first column, with A = 0, so "1;3;" marks B and
    // D.
    auto d = dialogFor(sheetSpec(book_, 2, "1;3;"));
    QVERIFY(ui_->messages.isEmpty());
    QCOMPARE(d->SourceIndex(), int(TForm_VXDataSource::SourceExcel));
    // The header texts at once: the name box holds the first column first.
    QCOMPARE(items(d->ComboBox_Fields), (QStringList{"Name", "A", "B", "C", "D"}));
    QCOMPARE(items(d->CheckListBox_Fields), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(d->ComboBox_Fields->currentIndex(), 2);
    QCOMPARE(checkedRows(d->CheckListBox_Fields), (QList<int>{1, 3}));
    // The pair that marks a connected source throughout these tests: OK is possible, and there is
    // nothing left to connect.
    QVERIFY(d->AExitOK->isEnabled());
    QVERIFY(!d->AConnect->isEnabled());
    QCOMPARE(d->ConnectedFile, book_);
    QVERIFY(form().xlsServer->IsSheetOpen());
    QVERIFY(!d->NeedsSheetReopen());
    // Spaces around the typed name do not make it another file, so the open sheet stays good; only
    // a really different name asks for a reopen.
    d->Edit_FileName->setText(book_ + "  ");
    QVERIFY(!d->NeedsSheetReopen());
    d->Edit_FileName->setText(gaps_);
    QVERIFY(d->NeedsSheetReopen());
}

void TestDataSource::everyWorkbookFormatConnectsAndLoads_data()
{
    // book.xls as .xlsx, .ods and CSV (written here: stored zips of the smallest parts).
    QTest::addColumn<QString>("file");
    const QList<QStringList> rows = {{"Name", "A", "B", "C", "D"}, {"x", "1", "2", "3", "4"},
                                     {"y", "5", "6", "7", "8"}};
    // One pass over the rows builds the same table three times, once in the syntax of each format,
    // so all formats must give the same fields and values.
    QByteArray sheet, table, csv;
    for (int r = 0; r < rows.size(); ++r) {
        sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        table += "<table:table-row>";
        for (int c = 0; c < rows[r].size(); ++c) {
            const QByteArray v = rows[r][c].toUtf8();
            // The header row and the name column are written as text and the rest as numbers. CSV
            // has no cell types, so there the reader has to tell the two apart by itself.
            const bool text = r == 0 || c == 0;
            sheet += text ? "<c t=\"inlineStr\"><is><t>" + v + "</t></is></c>" : "<c><v>" + v + "</v></c>";
            table += text ? "<table:table-cell office:value-type=\"string\"><text:p>" + v +
                                "</text:p></table:table-cell>"
                          : "<table:table-cell office:value-type=\"float\" office:value=\"" + v +
                                "\"/>";
            csv += (c ? ";" : "") + v;
        }
        sheet += "</row>";
        table += "</table:table-row>";
        csv += "\r\n";
    }
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // The archive holds just these two parts: no relationships, shared strings or styles, and
    // cells without an r reference. The reader has to find the sheet and place each cell by its
    // order alone. The Cyrillic sheet name adds text outside ASCII.
    const QByteArray xlsx = vxtest::storedZip(
        {{"xl/workbook.xml", "<workbook " + ns + "><sheets><sheet name=\"Лист1\"/></sheets></workbook>"},
         {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + sheet + "</sheetData></worksheet>"}});
    const QByteArray ods = vxtest::storedZip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
         {"content.xml",
          "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
          "<office:spreadsheet><table:table table:name=\"T\">" + table +
              "</table:table></office:spreadsheet></office:body></office:document-content>"}});
    // The .txt entry has the same bytes as the .csv one under an upper-case name, so the format
    // must be recognised whatever the letter case of the extension.
    for (const auto &[name, bytes] : {std::pair{"book.xlsx", xlsx}, std::pair{"book.ods", ods},
                                      std::pair{"book.csv", csv}, std::pair{"BOOK.TXT", csv}}) {
        QVERIFY(vxtest::writeBytes(path(name), bytes));
        QTest::newRow(name) << path(name);
    }
}

void TestDataSource::everyWorkbookFormatConnectsAndLoads()
{
    QFETCH(QString, file);
    auto d = dialogFor(sheetSpec(file, 2, "1;3;"));
    QVERIFY(ui_->messages.isEmpty());
    QCOMPARE(items(d->ComboBox_Fields), (QStringList{"Name", "A", "B", "C", "D"}));
    QCOMPARE(items(d->CheckListBox_Fields), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(checkedRows(d->CheckListBox_Fields), (QList<int>{1, 3}));
    QVERIFY(d->AExitOK->isEnabled());
    QCOMPARE(d->ConnectedFile, file);
    QVERIFY(!d->NeedsSheetReopen());
    // Drops the directly made dialog first, because loadThroughDialog lets the window open a
    // dialog of its own on the same window state.
    d.reset();

    // Loaded as book.xls loads: names from the first column, the values of A, B and D.
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(file, 0, "0;1;3;")));
    QVERIFY(ui_->messages.isEmpty());
    vx::TXCloud &c = *form().cloud;
    QCOMPARE(c.PointCount, 2);
    QCOMPARE(c.ParamNames, (QStringList{"A", "B", "D"}));
    // GetValue takes the point and then the parameter. Field C was not chosen, so parameter 2 is
    // D: 4 for x and 8 for y.
    QCOMPARE((QList<float>{c.GetValue(0, 0), c.GetValue(0, 1), c.GetValue(0, 2), c.GetValue(1, 2)}),
             (QList<float>{1, 2, 4, 8}));
    QCOMPARE(c.GetPoint(1).Name(), QStringLiteral("y"));
}

// A stored index counts every column after the first, including one without a header, while the
// check list shows only usable fields. In "0;2;" index 0 is P0 at row 0 and index 2 is P2 at row
// 1, hence the marks {0, 1}. An index that names no field is skipped and the others still count.
void TestDataSource::storedIndexesCountOnlyUsableFields_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("checked");
    // gaps.xls: fieldKinds 0, -1, 0, 0; the check list holds P0, P2, P3.
    QTest::newRow("0;2;") << "0;2;" << QList<int>{0, 1};
    QTest::newRow("3;") << "3;" << QList<int>{2};
    QTest::newRow("text after the last ; is ignored") << "0;3" << QList<int>{0};
    QTest::newRow("out of range skipped") << "7;-1;2;" << QList<int>{1};
    QTest::newRow("all") << "0;2;3;" << QList<int>{0, 1, 2};
}

void TestDataSource::storedIndexesCountOnlyUsableFields()
{
    QFETCH(QString, stored);
    QFETCH(QList<int>, checked);
    auto d = dialogFor(sheetSpec(gaps_, 0, stored));
    QCOMPARE(items(d->CheckListBox_Fields), (QStringList{"P0", "P2", "P3"}));
    QCOMPARE(checkedRows(d->CheckListBox_Fields), checked);
}

// With no stored choice the marks are those the listing itself sets: for a workbook all fields,
// for a database all but the one used as the name.
void TestDataSource::emptyStoredIndexesKeepTheListingMarks()
{
    auto sheet = dialogFor(sheetSpec(book_, 0, QString()));
    QCOMPARE(checkedRows(sheet->CheckListBox_Fields), (QList<int>{0, 1, 2, 3}));
    sheet.reset();
    // A database: every usable field but the name field.
    auto db = dialogFor(databaseSpec(db1_, "select NAME, A, B, C from ZETA", QString(), -1));
    QVERIFY2(ui_->messages.isEmpty(), "silent");
    QCOMPARE(items(db->CheckListBox_Fields),
             (QStringList{"NAME [String]", "A [Integer]", "B [Float]", "C [Integer]"}));
    QCOMPARE(db->ComboBox_Fields->currentIndex(), 0);
    QCOMPARE(checkedRows(db->CheckListBox_Fields), (QList<int>{1, 2, 3}));
    QVERIFY(db->AExitOK->isEnabled());
}

void TestDataSource::firstHeaderEmptyShowsTheDefaultEntry()
{
    auto d = dialogFor(sheetSpec(noHeader_, 0));
    QCOMPARE(d->ComboBox_Fields->itemText(0), "<" + Vxres::Default + ">");
    // Choosing the first column highlights no field; choosing B highlights its item.
    d->ComboBox_Fields->setCurrentIndex(2);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it. Entry 2 of the box is B, which is row 1 of the check list because that
    // list lacks the first column. For the same reason entry 0 has no row, which gives -1.
    emit d->ComboBox_Fields->activated(2);
    QCOMPARE(d->CheckListBox_Fields->currentRow(), 1);
    d->ComboBox_Fields->setCurrentIndex(0);
    emit d->ComboBox_Fields->activated(0);
    QCOMPARE(d->CheckListBox_Fields->currentRow(), -1);
    QVERIFY(d->AExitOK->isEnabled());
}

void TestDataSource::sourceTypeSwitch()
{
    auto d = dialogFor(sheetSpec(book_));
    // The dialog is not on screen here, so isVisible() would be false for every widget in it;
    // isHidden() reads the widget's own state. For the actions isVisible() is their own property
    // and can be used directly.
    QVERIFY(d->GroupBox_InterbaseParams->isHidden());
    QVERIFY(!d->ASetSql->isVisible());
    d->RadioButton_InterBase->click();
    QVERIFY(!d->GroupBox_InterbaseParams->isHidden());
    QVERIFY(d->ASetSql->isVisible());
    QVERIFY(!d->BitBtn_SetSql->isHidden());
    QVERIFY(d->AConnect->isEnabled());
    QCOMPARE(d->DefaultExt(), QStringLiteral("gdb"));
    // An empty file name plays a cancelled file dialog. The command still passes its filters and
    // default suffix to ui_, and these are what the test reads.
    ui_->fileNames = {QString()};
    d->AOpenFile->trigger();
    // The entry chosen at start (the first) shows .gdb and .fdb files; the entries of one kind
    // and all files follow.
    const QStringList entries = ui_->fileFilters.last().split(";;");
    QVERIFY2(entries.first().contains("*.gdb") && entries.first().contains("*.fdb"),
             qPrintable(entries.first()));
    QCOMPARE(entries.mid(1), (QStringList{"Interbase db files (*.gdb)",
                                          "Firebird db files (*.fdb)",
                                          Vxres::FilterAllFiles + " (*.*)"}));
    QCOMPARE(ui_->fileSuffixes.last(), QStringLiteral("gdb"));
    d->RadioButton_Excel->click();
    QVERIFY(d->GroupBox_InterbaseParams->isHidden());
    QVERIFY(!d->ASetSql->isVisible());
    QCOMPARE(d->DefaultExt(), QStringLiteral("xls"));
    ui_->fileNames = {QString()};
    d->AOpenFile->trigger();
    // Every workbook format is listed, all together first; the .xls entry is kept as it was.
    const QStringList filters = ui_->fileFilters.last().split(QStringLiteral(";;"));
    QCOMPARE(filters.value(0), QStringLiteral("Таблицы (*.xls *.xlsx *.ods *.csv *.tsv *.txt)"));
    QVERIFY(filters.contains(QStringLiteral("MS Excel files (*.xls)")));
    for (const char *pattern : {"(*.xlsx)", "(*.ods)", "(*.csv *.tsv *.txt)"})
        QVERIFY2(std::any_of(filters.begin(), filters.end(),
                             [&](const QString &f) { return f.endsWith(QLatin1String(pattern)); }),
                 pattern);
    QCOMPARE(filters.last(), Vxres::FilterAllFiles + " (*.*)");
    QCOMPARE(ui_->fileSuffixes.last(), QStringLiteral("xls"));
    // No source type at all: OK asks for one.
    d->SetSourceIndex(-1);
    d->RadioGroup_SourceClick();
    QCOMPARE(d->SourceIndex(), -1);
    ui_->clear();
    d->AExitOKExecute();
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].text, Vxres::NeedSelectSrcType);
    QVERIFY(d->result() != QDialog::Accepted);
}

// Each row gives a source type (0 workbook, 1 database), the typed name, and the one message
// expected. "@db1" and "@book" stand for the fixture paths, which the test puts in. They cover an
// existing file of the wrong sort, as opposed to a missing one.
void TestDataSource::connectRefusals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int warning = int(vx::MsgKind::Warning), error = int(vx::MsgKind::Error);
    QTest::newRow("no file name") << 0 << "   " << warning << Vxres::NoFileDataSrc;
    QTest::newRow("no such workbook")
        << 0 << "/nonexistent/x.xls" << error << Vxres::NotFoundFileDataSrc;
    QTest::newRow("no such database")
        << 1 << "/nonexistent/x.fdb" << error << Vxres::NotFoundFileDataSrc;
    QTest::newRow("not a workbook name") << 0 << "@db1" << warning << Vxres::NeedXlsFile;
    QTest::newRow("a workbook as database") << 1 << "@book" << warning << Vxres::InvalidFileExt;
}

void TestDataSource::connectRefusals()
{
    QFETCH(int, type);
    QFETCH(QString, file);
    QFETCH(int, kind);
    QFETCH(QString, text);
    if (file == "@db1")
        file = db1_;
    else if (file == "@book")
        file = book_;
    // An empty spec gives a dialog with no source connected. Whatever the setup may have shown is
    // cleared, so the count below is of the connect command's messages alone.
    auto d = dialogFor(TDataSourceSpec());
    ui_->clear();
    d->SetSourceIndex(type);
    d->RadioGroup_SourceClick();
    d->Edit_FileName->setText(file);
    d->AConnectExecute();
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(int(ui_->messages[0].kind), kind);
    QCOMPARE(ui_->messages[0].text, text);
    // After a refusal the user must be able to correct the name and try again, so connect stays
    // enabled and OK does not become available.
    QVERIFY(d->AConnect->isEnabled());
    QVERIFY(!d->AExitOK->isEnabled());
    // The SQL command refuses the same files.
    if (type == 1 || text == Vxres::NoFileDataSrc) {
        ui_->clear();
        d->ASetSqlExecute();
        QCOMPARE(ui_->messages.size(), 1);
        QCOMPARE(ui_->messages[0].text, text);
    }
}

void TestDataSource::silentSetupShowsNothing()
{
    // A missing file, a workbook as database, an SQL text the server refuses, a wrong password
    // on a missing server: Setup connects silently and leaves the connect command enabled.
    const QList<TDataSourceSpec> specs = {
        sheetSpec("/nonexistent/x.xls"),
        databaseSpec(book_, "select 1 from RDB$DATABASE"),
        databaseSpec(db1_, "select nonsense from nowhere"),
        databaseSpec(db1_, QString()),
        databaseSpec("127.0.0.1/3999:/tmp/x.fdb", "select 1 from RDB$DATABASE"),
    };
    // The dialog is new in each round, but the window, its data module and ui_ are the same. The
    // messages are therefore cleared at the end of a round, or the next silence check would see
    // those of the round before.
    for (const TDataSourceSpec &s : specs) {
        auto d = dialogFor(s);
        // The description can be evaluated even when the condition holds, so it must not read
        // messages[0] from an empty list; the conditional inside guards that.
        QVERIFY2(ui_->messages.isEmpty(),
                 qPrintable(s.SrcFileName + ": " +
                            (ui_->messages.isEmpty() ? QString() : ui_->messages[0].text)));
        QVERIFY(ui_->questions.isEmpty());
        QVERIFY(d->AConnect->isEnabled());
        QVERIFY(!d->AExitOK->isEnabled());
        // Messages are shown again afterwards.
        d->AConnectExecute();
        // The same source that failed quietly during setup must give its reason once the user asks
        // for the connection. A setup that left messages switched off would fail here.
        QVERIFY(!ui_->messages.isEmpty());
        ui_->clear();
    }
}

// An empty query does not keep the setup from opening the database itself, and only the listing of
// fields is still to come. The connect command then warns and leads straight on to the SQL dialog,
// here answered with Cancel.
void TestDataSource::emptySqlOpensTheSqlDialog()
{
    auto d = dialogFor(databaseSpec(db1_, QString()));
    QVERIFY(w_->dm.IBDatabase1.Connected());
    QStringList shown;
    ui_->dialogHandler = [&](QDialog *dlg) {
        shown << dlg->metaObject()->className();
        return int(QDialog::Rejected);
    };
    d->AConnectExecute();
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].kind, vx::MsgKind::Warning);
    QCOMPARE(ui_->messages[0].text, Vxres::EmptySQL);
    QCOMPARE(shown, QStringList{"TForm_VXSetSql"});
}

void TestDataSource::sqlDialogGetsSortedTablesAndSetsTheText()
{
    auto d = dialogFor(databaseSpec(db1_, QString()));
    QStringList tables;
    // The handler receives any dialog the program opens, so it checks the class first and rejects
    // anything unexpected. Its return value is what the opener gets as the dialog's result.
    ui_->dialogHandler = [&](QDialog *dlg) {
        auto *sql = qobject_cast<TForm_VXSetSql *>(dlg);
        if (!sql)
            return int(QDialog::Rejected);
        tables = items(sql->ListBox_Tables);
        sql->RichEdit_SQL->setPlainText("select NAME, A, B, C\nfrom ZETA");
        sql->AExitOK->trigger();
        return sql->result();
    };
    d->AConnect->setEnabled(false);
    d->ASetSqlExecute();
    // Table names sorted case-insensitively; the window keeps them.
    QCOMPARE(tables, (QStringList{"alpha", "Beta", "ZETA"}));
    QCOMPARE(form().tableNames, tables);
    // The edit holds a plain line feed, while the stored text uses a carriage return and line feed
    // pair.
    QCOMPARE(d->SqlText, QStringLiteral("select NAME, A, B, C\r\nfrom ZETA"));
    // The lists follow the new text at once, without an entry of the field lists.
    QCOMPARE(items(d->ComboBox_Fields), (QStringList{"NAME", "A", "B", "C"}));
    QVERIFY(!d->AConnect->isEnabled());
    QVERIFY(d->AExitOK->isEnabled());
}

void TestDataSource::staleListsFollowTheSource()
{
    // A changed SQL text: the lists show the new query's fields before any entry.
    auto d = dialogFor(databaseSpec(db1_, "select NAME, A, B, C from ZETA"));
    QCOMPARE(items(d->ComboBox_Fields), (QStringList{"NAME", "A", "B", "C"}));
    // The new query names fewer fields in another order, so lists left over from the old one
    // cannot pass by chance.
    ui_->dialogHandler = [&](QDialog *dlg) {
        auto *sql = qobject_cast<TForm_VXSetSql *>(dlg);
        if (!sql)
            return int(QDialog::Rejected);
        sql->RichEdit_SQL->setPlainText("select C, NAME from ZETA");
        sql->AExitOK->trigger();
        return sql->result();
    };
    d->ASetSqlExecute();
    QCOMPARE(items(d->ComboBox_Fields), (QStringList{"C", "NAME"}));
    QCOMPARE(form().fieldKinds.size(), 2);
    QVERIFY(ui_->messages.isEmpty());

    // Another workbook typed in: its header at once.
    auto s = dialogFor(sheetSpec(book_));
    QCOMPARE(items(s->ComboBox_Fields), (QStringList{"Name", "A", "B", "C", "D"}));
    s->Edit_FileName->setText(gaps_);
    // QLineEdit sends editingFinished on Return or on losing the focus, not for setText, so the
    // test emits it to stand for the user leaving the edit.
    emit s->Edit_FileName->editingFinished();
    QCOMPARE(items(s->CheckListBox_Fields), (QStringList{"P0", "P2", "P3"}));
    QCOMPARE(s->ConnectedFile, gaps_);

    // A source that cannot be listed (a workbook as a database): the old lists go, and OK does
    // not load the previous source's choice.
    s->RadioButton_InterBase->click();
    QVERIFY(s->CheckListBox_Fields->count() == 0);
    QVERIFY(s->ComboBox_Fields->count() == 0);
    QVERIFY(form().fieldKinds.isEmpty());
    QVERIFY(ui_->messages.isEmpty()); // quietly: the reason comes at the entry or at OK
    s->AExitOKExecute();
    QVERIFY(s->result() != QDialog::Accepted);
    QVERIFY(!ui_->messages.isEmpty());
}

void TestDataSource::sameSqlKeepsTheListsAndMarks()
{
    auto d = dialogFor(databaseSpec(db1_, "select NAME, A, B, C from ZETA", QString(), -1));
    QCOMPARE(checkedRows(d->CheckListBox_Fields), (QList<int>{1, 2, 3}));
    // A mark changed by hand is what tells keeping the lists from listing them again: a new
    // listing would mark row 2 again and give {1, 2, 3}.
    d->CheckListBox_Fields->item(2)->setCheckState(Qt::Unchecked);
    QVERIFY(d->AExitOK->isEnabled());
    // Only line breaks and spaces differ: the lists and marks stay.
    d->SqlText = "select NAME,\r\n   A, B, C   from ZETA\r\n";
    // The text was assigned directly to the field, so the command is enabled by hand. The check
    // after the connect then shows that the command was turned off by connecting and was not off
    // all along.
    d->AConnect->setEnabled(true);
    d->AConnectExecute();
    QCOMPARE(checkedRows(d->CheckListBox_Fields), (QList<int>{1, 3}));
    QVERIFY(!d->AConnect->isEnabled());
    // Another query is listed anew.
    d->SqlText = "select NAME, C, A from ZETA";
    d->AConnectExecute();
    QCOMPARE(items(d->ComboBox_Fields), (QStringList{"NAME", "C", "A"}));
    QCOMPARE(checkedRows(d->CheckListBox_Fields), (QList<int>{1, 2}));
    QCOMPARE(w_->dm.IBQ_Data.SQL(), QStringLiteral("select NAME, C, A from ZETA"));
}

// Follows one changed password from the edit to the connection. The embedded database was created
// with another password and opens with both values used here, so the test watches which value
// reaches the connection, not whether a server accepts it.
void TestDataSource::newPasswordReconnectsWhenEnteringTheFields()
{
    auto d = dialogFor(databaseSpec(db1_, "select NAME, A, B, C from ZETA"));
    Tdm1 &dm = w_->dm;
    QVERIFY(dm.IBDatabase1.Connected());
    QCOMPARE(dm.IBDatabase1.Param("password"), QStringLiteral("test"));
    QVERIFY(!d->AConnect->isEnabled());
    // The dialog runs modally over the window: it is the active window.
    d->setWindowModality(Qt::ApplicationModal);
    d->show();
    // A widget gets the keyboard focus only in the active window, and the test depends on real
    // focus changes and their reasons, so it activates the dialog and waits until that has
    // happened.
    QApplication::setActiveWindow(d.get());
    QVERIFY(QTest::qWaitForWindowActive(d.get(), 30000));
    d->Edit_Password->setFocus();
    QCOMPARE(QApplication::focusWidget(), d->Edit_Password);
    QTest::keyClicks(d->Edit_Password, "2");
    QCOMPARE(d->Edit_Password->text(), QStringLiteral("test2"));
    QVERIFY(d->AConnect->isEnabled());
    QVERIFY(d->ReconnectNeeded);
    // The focus coming back to the field lists with the window is no entry: nothing connects.
    d->CheckListBox_Fields->setFocus(Qt::ActiveWindowFocusReason);
    QCOMPARE(dm.IBDatabase1.Param("password"), QStringLiteral("test"));
    QVERIFY(d->AConnect->isEnabled());
    // Moves the focus out again first: setting the focus to a widget that already has it sends no
    // focus event, and the Tab entry below would go unnoticed.
    d->Edit_Password->setFocus(Qt::MouseFocusReason);
    // The user moving into the field lists (Tab) connects with the new values.
    d->CheckListBox_Fields->setFocus(Qt::TabFocusReason);
    QCOMPARE(dm.IBDatabase1.Param("password"), QStringLiteral("test2"));
    QVERIFY(!d->AConnect->isEnabled());
    QVERIFY(!d->ReconnectNeeded);
    QVERIFY(ui_->messages.isEmpty());
    d->hide();
}

void TestDataSource::okWithTwoFieldsKeepsTheDialogOpen()
{
    auto d = dialogFor(sheetSpec(book_, 0, "0;1;"));
    // One entry put into the window's field list as a marker. A refused OK must leave the window's
    // present analysis alone, so the count has to be 1 still afterwards.
    form().analysisFields.Add(new int(7));
    d->AExitOKExecute();
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].kind, vx::MsgKind::Info);
    QCOMPARE(ui_->messages[0].text, Vxres::TooFewFields);
    QVERIFY(d->result() != QDialog::Accepted);
    QCOMPARE(form().analysisFields.Count(), 1);
    // Return asks the same of the OK command.
    ui_->clear();
    // The key goes to the dialog itself, so the test covers the path from the keyboard to the OK
    // command as well as the command.
    QTest::keyClick(d.get(), Qt::Key_Return);
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].text, Vxres::TooFewFields);
    QVERIFY(d->result() != QDialog::Accepted);
}

void TestDataSource::okRefusedWhenTheSourceCannotBeOpened()
{
    auto d = dialogFor(sheetSpec(book_));
    // This file is never created. The dialog is still connected to book_, so OK has to notice that
    // the typed name differs from the connected one and may not accept on the strength of the old
    // connection.
    d->Edit_FileName->setText(path("gone.xls"));
    d->AExitOKExecute();
    // Two messages in a fixed order: first the reason from the attempt to connect, then the
    // warning from OK that it could not go on.
    QCOMPARE(ui_->messages.size(), 2);
    QCOMPARE(ui_->messages[0].text, Vxres::NotFoundFileDataSrc);
    QCOMPARE(ui_->messages[1].kind, vx::MsgKind::Warning);
    QCOMPARE(ui_->messages[1].title, Vxres::ConnectToSrcError);
    QCOMPARE(ui_->messages[1].text, Vxres::CouldNotConnectToSrc);
    QVERIFY(d->result() != QDialog::Accepted);

    // A database whose query the server refuses at OK.
    ui_->clear();
    auto db = dialogFor(databaseSpec(db1_, "select NAME, A, B, C from ZETA"));
    // Changes the query behind the dialog's back, with valid lists still on show. OK must run the
    // new text, and the refusal then comes from the database.
    db->SqlText = "select NAME, A, B, C from MISSING";
    db->AExitOKExecute();
    QCOMPARE(ui_->messages.size(), 2);
    QVERIFY(ui_->messages[0].text.startsWith(Vxres::SQLExecError));
    QCOMPARE(ui_->messages[1].text, Vxres::CouldNotConnectToSrc);
}

void TestDataSource::okStoresTheChoice()
{
    auto d = dialogFor(databaseSpec(db1_, "select NAME, A, B, C from ZETA", QString(), -1));
    // The spaces around the password, role and character set are to be trimmed before they are
    // stored.
    d->Edit_Password->setText("  pw  ");
    d->Edit_Role->setText(" R1 ");
    d->ComboBox_Charset->setCurrentText(" UTF8 ");
    // Values other than the expected ones, so that the check after OK proves that accepting a
    // source sets the two indexes to 0 and 1.
    form().ort1Index = 3;
    form().ort2Index = 2;
    d->AExitOKExecute();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    const TDataSourceSpec &s = form().DataSourceSpec;
    QCOMPARE(s.SourceMode, 1);
    QCOMPARE(s.SrcFileName, db1_);
    QCOMPARE(s.IB_User, QStringLiteral("SYSDBA"));
    QCOMPARE(s.IB_Password, QStringLiteral("pw"));
    QCOMPARE(s.IB_Role, QStringLiteral("R1"));
    QCOMPARE(s.IB_Charset, QStringLiteral("UTF8"));
    QCOMPARE(s.IB_Sql, QStringLiteral("select NAME, A, B, C from ZETA"));
    QCOMPARE(s.MainFieldIndex, 0);
    // For a database the indexes count every field of the query, so NAME is 0 and A, B and C are 1
    // to 3. For the workbook at the end of this test the first column is not counted and the same
    // kind of string starts at 0.
    QCOMPARE(s.SelFieldIndexes, QStringLiteral("1;2;3;"));
    QCOMPARE(form().ort1Index, 0);
    QCOMPARE(form().ort2Index, 1);
    // The connection is the one the record names.
    QVERIFY(!w_->dm.ParamsDiffer(db1_, "SYSDBA", "R1", "UTF8", "pw"));

    // The user name is kept as typed; for a workbook the SQL text is the one last edited.
    auto sheet = dialogFor(sheetSpec(book_));
    sheet->Edit_User->setText(" u ");
    sheet->SqlText = "select 1";
    sheet->AExitOKExecute();
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    QCOMPARE(form().DataSourceSpec.SourceMode, 0);
    QCOMPARE(form().DataSourceSpec.IB_User, QStringLiteral(" u "));
    QCOMPARE(form().DataSourceSpec.IB_Sql, QStringLiteral("select 1"));
    QCOMPARE(form().DataSourceSpec.SelFieldIndexes, QStringLiteral("0;1;2;3;"));
}

void TestDataSource::workbookWorkerFromTheListingToTheLoad()
{
    // Read in the worker program, the dialog's listing leaves a worker holding the parsed
    // workbook for the load: a cancelled dialog ends it; OK loads the records from it, and the
    // end of the load ends it.
    vx::TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    TForm_VXMain &f = form();
    // Cancel has to come first. The window starts without a cloud and must have none after the
    // cancelled round, a check that would fail once the OK round had loaded one.
    for (const bool confirm : {false, true}) {
        f.DataSourceSpec = sheetSpec(book_, 0, "0;1;3;");
        int listed = -1;
        ui_->dialogHandler = [&](QDialog *d) {
            auto *dlg = qobject_cast<TForm_VXDataSource *>(d);
            if (!dlg)
                return int(QDialog::Rejected);
            // Taken while the dialog is open, since afterwards the session is gone. Without a
            // session the value is -1, and the check for a positive number below fails.
            listed = f.xlsServer->session() ? f.xlsServer->session()->pid() : -1;
            if (confirm)
                dlg->AExitOK->trigger();
            else
                dlg->reject();
            return dlg->result();
        };
        f.ASetDataSource->trigger();
        ui_->dialogHandler = nullptr;
        QVERIFY(listed > 0);
        // Waits for the process itself to end, and only then looks at the window's session. A
        // dropped session alone would not show that the worker has really gone.
        QVERIFY(vxtest::waitEnded(listed));
        QVERIFY(!f.xlsServer->session());
        QCOMPARE(bool(f.cloud), confirm);
    }
    vx::TXLSServer::setReader(QString());
    QVERIFY(ui_->messages.isEmpty());
    vx::TXCloud &c = *f.cloud;
    QCOMPARE(c.ParamNames, (QStringList{"A", "B", "D"}));
    QCOMPARE((QList<float>{c.GetValue(0, 0), c.GetValue(1, 1), c.GetValue(1, 2)}),
             (QList<float>{1, 6, 8}));
    QCOMPARE(c.GetPoint(1).Name(), QStringLiteral("y"));
}

// Cancel must undo more than the dialog's fields. Connecting to another database inside the dialog
// changes the window's connection, query and field kinds at once, so all three have to be brought
// back to the loaded source without a message, while the cloud and its fields stay as they were.
void TestDataSource::cancelReconnectsThePreviousDatabase()
{
    TForm_VXMain &f = form();
    QVERIFY(loadThroughDialog(*w_, *ui_, databaseSpec(db1_, "select NAME, A, B, C from ZETA")));
    QVERIFY(f.cloud);
    QCOMPARE(f.analysisFields.Count(), 3);
    ui_->dialogHandler = [&](QDialog *dlg) {
        auto *d = qobject_cast<TForm_VXDataSource *>(dlg);
        d->Edit_FileName->setText(db2_);
        d->SqlText = "select K, L, M, N, O from OTHER";
        d->AConnectExecute();
        // The other database is really open while the dialog is.
        [&] {
            // On failure QCOMPARE leaves the enclosing function with a plain return, which a
            // handler returning int cannot contain. The inner lambda returns nothing and takes
            // that return; the failure is recorded and the handler goes on.
            QCOMPARE(w_->dm.IBDatabase1.DatabaseName(), db2_);
            QCOMPARE(f.fieldKinds.size(), 5);
        }();
        d->reject();
        return d->result();
    };
    f.ASetDataSource->trigger();
    QCOMPARE(w_->dm.IBDatabase1.DatabaseName(), db1_);
    // The earlier query has to be prepared again on the reopened connection, and its four fields
    // take the place of the five of OTHER.
    QVERIFY(w_->dm.IBQ_Data.Prepared());
    QCOMPARE(w_->dm.IBQ_Data.SQL(), QStringLiteral("select NAME, A, B, C from ZETA"));
    QCOMPARE(f.fieldKinds.size(), 4);
    QCOMPARE(f.analysisFields.Count(), 3);
    QVERIFY(f.cloud);
    QVERIFY(ui_->messages.isEmpty());
}

// The previous source moved away while the dialog was open on another one: the silent reconnect
// of Cancel fails, and the window must not be left on the source the user cancelled (a reload
// would read it with the previous choice of fields).
void TestDataSource::cancelWhenThePreviousSourceIsGone_data()
{
    QTest::addColumn<bool>("previousIsDatabase");
    QTest::addColumn<bool>("typedIsDatabase");
    QTest::newRow("sheet, then another sheet") << false << false;
    QTest::newRow("sheet, then a database") << false << true;
    QTest::newRow("database, then a sheet") << true << false;
    QTest::newRow("database, then another database") << true << true;
}

void TestDataSource::cancelWhenThePreviousSourceIsGone()
{
    QFETCH(bool, previousIsDatabase);
    QFETCH(bool, typedIsDatabase);
    TForm_VXMain &f = form();
    // Each row gets a file name of its own, such as "sheet,_then_another_sheet.xls", so a file
    // moved away by one row cannot disturb the next.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    const QString previous = path(tag + (previousIsDatabase ? ".fdb" : ".xls"));
    // QFile::copy does not overwrite, so a file already there has to go first.
    QFile::remove(previous);
    QVERIFY(QFile::copy(previousIsDatabase ? db1_ : book_, previous));
    const QStringList names = previousIsDatabase ? QStringList{"a", "b"} : QStringList{"x", "y"};
    const QStringList params =
        previousIsDatabase ? QStringList{"A", "B", "C"} : QStringList{"A", "B", "C", "D"};
    QVERIFY(loadThroughDialog(*w_, *ui_,
                              previousIsDatabase
                                  ? databaseSpec(previous, "select NAME, A, B, C from ZETA")
                                  : sheetSpec(previous)));
    QVERIFY(f.cloud);
    // A copy taken before the dialog opens, to compare with after the cancel and again after the
    // failed reload.
    const vx::TFieldKinds kinds = f.fieldKinds;
    ui_->clear();

    ui_->dialogHandler = [&](QDialog *dlg) {
        auto *d = qobject_cast<TForm_VXDataSource *>(dlg);
        if (!d)
            return int(QDialog::Rejected);
        // Types in the other source completely, with user, password and character set, because a
        // dialog set up from a workbook has no usable connection values of its own.
        if (typedIsDatabase) {
            d->RadioButton_InterBase->click();
            d->Edit_FileName->setText(db2_);
            d->Edit_User->setText("SYSDBA");
            d->Edit_Password->setText("test");
            d->ComboBox_Charset->setCurrentText("UTF8");
            d->SqlText = "select K, L, M, N, O from OTHER";
        } else {
            d->RadioButton_Excel->click();
            d->Edit_FileName->setText(gaps_);
        }
        d->AConnectExecute();
        [&] { QVERIFY(!d->AConnect->isEnabled()); }(); // the typed source is open
        // The order matters: the typed source is already open, and the previous one disappears
        // just before the cancel tries to go back to it.
        QFile::rename(previous, previous + ".moved");
        d->reject();
        return d->result();
    };
    f.ASetDataSource->trigger();
    ui_->dialogHandler = nullptr;
    QVERIFY(!QFile::exists(previous));
    QVERIFY2(f.fieldKinds == kinds, "the field kinds are those of the cancelled source");
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->ParamNames, params);

    // The reload reads the previous source, which fails plainly; the cloud shown stays.
    ui_->clear();
    // The failing reload may open a dialog; it is rejected, so the reload ends without a new
    // source being chosen.
    ui_->dialogHandler = [](QDialog *) { return int(QDialog::Rejected); };
    f.ARefresh->trigger();
    ui_->dialogHandler = nullptr;
    QVERIFY(!ui_->messages.isEmpty());
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->ParamNames, params);
    QStringList shown;
    for (int i = 0; i < f.cloud->PointCount; ++i)
        shown << f.cloud->GetPoint(i).Name();
    QCOMPARE(shown, names);
    QVERIFY(f.fieldKinds == kinds);
    if (!previousIsDatabase) {
        QVERIFY2(ui_->messages[0].text.contains(previous), qPrintable(ui_->messages[0].text));
        // The reader must name the previous file, although that file is gone and gaps_ was the
        // last one it opened.
        QCOMPARE(f.xlsServer->FileName, previous);
    }
    // The connection may be closed or on another database, but it must not be left open on the one
    // the user cancelled.
    QVERIFY(!(w_->dm.IBDatabase1.Connected() && w_->dm.IBDatabase1.DatabaseName() == db2_));
}

void TestDataSource::openFileDialog()
{
    auto d = dialogFor(sheetSpec(book_));
    const QString gone = path("vanished.xls");
    // The answers are used one per file dialog: the first names an existing file, the second one
    // that does not exist. The second is refused with a message and leaves the edit on the first.
    ui_->fileNames = {gaps_, gone};
    d->AOpenFile->trigger();
    QCOMPARE(d->Edit_FileName->text(), gaps_);
    QCOMPARE(d->FileDialogDir(), QFileInfo(gaps_).absolutePath());
    QVERIFY(d->AConnect->isEnabled());
    d->AOpenFile->trigger();
    QCOMPARE(d->Edit_FileName->text(), gaps_);
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].kind, vx::MsgKind::Error);
    QCOMPARE(ui_->messages[0].text, Vxres::CouldNotOpenSrcFile + " \"" + gone + "\"");
    // The next dialog's file dialog starts in the folder of the file chosen last.
    QDir(dir_.path()).mkdir("sub");
    const QString inSub = path("sub/other.xls");
    QVERIFY(QFile::copy(book_, inSub));
    ui_->fileNames = {inSub};
    d->AOpenFile->trigger();
    // The folder has to survive the dialog that set it, so that dialog is destroyed before the
    // next one is made. The new one is set up from book_, whose folder is the parent of "sub", so
    // the two cannot be confused.
    d.reset();
    auto next = dialogFor(sheetSpec(book_));
    QCOMPARE(next->FileDialogDir(), QFileInfo(inSub).absolutePath());
}

void TestDataSource::hintsOfTruncatedInputs()
{
    auto d = dialogFor(sheetSpec(book_));
    // Whether a text is cut off depends on the real width of its edit, so the dialog is made as
    // small as it can be and the pending layout events are processed before any hint is asked for.
    d->resize(d->minimumSize());
    d->show();
    QApplication::processEvents();
    d->Edit_FileName->setToolTip("own hint");
    const QString longName = "/a/very/long/folder/name/that/does/not/fit/into/the/edit/of/"
                             "the/dialog/at/all/book.xls";
    d->Edit_FileName->setText("short.xls");
    // A text that fits keeps the control's own hint; one that does not fit becomes the hint
    // itself, without the spaces around it.
    QCOMPARE(d->HintFor(d->Edit_FileName), QStringLiteral("own hint"));
    d->Edit_FileName->setText("  " + longName + "  ");
    QCOMPARE(d->HintFor(d->Edit_FileName), longName);
    // The password's hint never shows its text, however long.
    d->Edit_Password->setToolTip(Vxres::DataSrcPassword);
    d->Edit_Password->setText(longName);
    QCOMPARE(d->HintFor(d->Edit_Password), Vxres::DataSrcPassword);
    QCOMPARE(d->Edit_Password->echoMode(), QLineEdit::Password);
    QVERIFY(d->Edit_Password->displayText() != longName);
    // A combo box leaves 23 pixels for its button.
    d->ComboBox_Charset->setCurrentText("UNICODE_FSS_AND_A_VERY_LONG_CHARACTER_SET_NAME");
    QCOMPARE(d->HintFor(d->ComboBox_Charset),
             QStringLiteral("UNICODE_FSS_AND_A_VERY_LONG_CHARACTER_SET_NAME"));
    d->hide();
}

void TestDataSource::rightClickSetsTheHelpTopic()
{
    auto d = dialogFor(sheetSpec(book_));
    form().SetHelpTopic(0);
    // sendEvent delivers the event before it returns, so the topic can be read on the next line.
    // It was set to 0 first, so the 4 can only come from this click.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), d->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(d.get(), &e);
    QCOMPARE(form().HelpTopic(), 4);
    // The check list's menu: select all, clear, and the main window's context help.
    const QList<QAction *> menu = d->PopupMenu_Fields->actions();
    QCOMPARE(menu.size(), 4);
    QCOMPARE(menu[0], d->ASelAllFields);
    QCOMPARE(menu[1], d->AUnselAllFields);
    QVERIFY(menu[2]->isSeparator());
    QCOMPARE(menu[3], form().AHelpContext);
    d->AUnselAllFields->trigger();
    QVERIFY(checkedRows(d->CheckListBox_Fields).isEmpty());
    d->ASelAllFields->trigger();
    QCOMPARE(checkedRows(d->CheckListBox_Fields), (QList<int>{0, 1, 2, 3}));
}

void TestDataSource::firstRunIsOfferedTheSampleWorkbook()
{
    const QString sample = TForm_VXDataSource::SampleWorkbook();
    QVERIFY2(!sample.isEmpty(), "the sample workbook ships with the program");
    TForm_VXMain &f = form();
    // The condition for the offer: a new window has no stored source. The dialog then proposes the
    // sample, and pressing OK without any change must load it.
    QVERIFY(f.DataSourceSpec.SrcFileName.isEmpty());
    QString offered;
    ui_->dialogHandler = [&](QDialog *dlg) {
        auto *d = qobject_cast<TForm_VXDataSource *>(dlg);
        offered = d->Edit_FileName->text();
        d->AExitOK->trigger();
        return d->result();
    };
    f.ASetDataSource->trigger();
    QCOMPARE(offered, sample);
    QVERIFY(ui_->messages.isEmpty());
    QVERIFY(f.cloud);
    // These figures and the first name belong to the workbook shipped with the program; changing
    // that workbook means changing them here.
    QCOMPARE(f.cloud->PointCount, 120);
    QCOMPARE(f.cloud->ParamCount, 5);
    QCOMPARE(f.cloud->GetPoint(0).Name(), QStringLiteral("А-01"));
    QCOMPARE(f.DataSourceSpec.SrcFileName, sample);
    // The turn starts.
    f.AGoStop->trigger();
    QVERIFY(f.rotating);
    // Frames advance only while the event loop runs. QTRY_VERIFY keeps it running and checks
    // repeatedly, so the test goes on at the first frame; the limit applies only if none ever
    // comes.
    QTRY_VERIFY_WITH_TIMEOUT(f.cloud->Frame != 0, 30000);
    f.AGoStop->trigger();
}

void TestDataSource::inputsAlignedOnTheirLabels_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("smallest") << 520;
    QTest::newRow("wider") << 900;
}

// The name box starts 12 pixels right of its label and ends 3 pixels before its panel's edge;
// the connection inputs start 12 pixels right of their widest label and the three edits end 8
// pixels before the group's edge; also after the window is widened.
void TestDataSource::inputsAlignedOnTheirLabels()
{
    QFETCH(int, width);
    TDataSourceSpec spec;
    spec.SourceMode = 1;
    spec.SrcFileName = db1_;
    auto d = dialogFor(spec);
    d->resize(width, 334);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get(), 30000));
    QVERIFY(d->GroupBox_InterbaseParams->isVisible());

    // QRect::right() gives the last pixel inside the rectangle, one less than x plus width, so the
    // edge is computed from x and width to make the distances come out as plain gaps.
    auto rightOf = [](QWidget *w) { return w->geometry().x() + w->geometry().width(); };
    QCOMPARE(d->ComboBox_Fields->geometry().x(), rightOf(d->Label_Fields) + 12);
    QCOMPARE(d->PanelFields->width() - rightOf(d->ComboBox_Fields), 3);

    // All four inputs share one left edge, set by the longest label. If that label ended at 90,
    // every input would have to start at 102, including those next to shorter labels.
    int widest = 0;
    for (QLabel *l : {d->Label_User, d->Label_Password, d->Label_Role, d->Label_Charset})
        widest = std::max(widest, rightOf(l));
    // The list type is spelled out because the edits and the combo box have different pointer
    // types, from which a braced list in a for loop cannot deduce one.
    for (QWidget *in : std::initializer_list<QWidget *>{d->Edit_User, d->Edit_Password,
                                                        d->Edit_Role, d->ComboBox_Charset})
        QCOMPARE(in->geometry().x(), widest + 12);
    for (QWidget *e :
         std::initializer_list<QWidget *>{d->Edit_User, d->Edit_Password, d->Edit_Role})
        QCOMPARE(d->GroupBox_InterbaseParams->width() - rightOf(e), 8);
}

// Makes the application object and runs the test class. The class is declared in a .cpp file, so
// the code moc generates for it has to be included after it, or its slots and meta-object would be
// undefined.
QTEST_MAIN(TestDataSource)
#include "tst_datasource.moc"
