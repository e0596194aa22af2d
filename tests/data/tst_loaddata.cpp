// The import through the real data-source dialog and main window: workbooks read by FreeXL and
// databases of the embedded Firebird engine, loaded into a cloud; phases, progress, Esc, the
// question of a sheet text that is no number, and the reload command.
#include "DbTestUtil.h"
#include "ImportTestUtil.h"

#include "Vxres.h"
#include "app/StatusPanels.h"
#include "app/TForm_VXMain.h"
#include "data/TForm_VXDataSource.h"
#include "data/xls/TXLSServer.h"
#include "view/PictureView.h"
#include "engine/XCloud.h"

#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QTemporaryDir>
#include "engine/XStorage.h"

#include <QtTest>
#include <cmath>

using namespace vxtest;

namespace {

QList<float> values(vx::TXCloud &c, int j)
{
    QList<float> out;
    for (int i = 0; i < c.PointCount; ++i)
        out << c.GetValue(i, j);
    return out;
}

QList<int> ranks(vx::TXCloud &c, int j)
{
    QList<int> out;
    for (int i = 0; i < c.PointCount; ++i)
        out << c.GetRank(i, j);
    return out;
}

QStringList names(vx::TXCloud &c)
{
    QStringList out;
    for (int i = 0; i < c.PointCount; ++i)
        out << c.GetPoint(i).Name();
    return out;
}

QStringList rankingItems(TForm_VXMain &f, QList<bool> *enabled = nullptr)
{
    QStringList out;
    for (int i = 0; i < f.CheckListBox_Ranking->count(); ++i) {
        out << f.CheckListBox_Ranking->item(i)->text();
        if (enabled)
            *enabled << f.CheckListBox_Ranking->item(i)->flags().testFlag(Qt::ItemIsEnabled);
    }
    return out;
}

} // namespace

class TestLoadData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sheetLoadedThroughTheDialog();
    void sheetNameColumn_data();
    void sheetNameColumn();
    void sheetRecordsEndAtTheFirstEmptyCell();
    void sheetWithoutRecords();
    void sheetProgressOfLargeTables();
    void sheetNumberTextsInTheUserLocale();
    void sheetTextQuestionOk();
    void sheetTextQuestionCancel();
    void escapeConfirmed_data();
    void escapeConfirmed();
    void escapeAnsweredNoLetsTheLoadFinish();

    void databaseLoadedThroughTheDialog();
    void databaseTwoTextFieldsAndNulls();
    void databaseNameFieldBeyondTheUsableFields();
    void databaseWithoutRecordsKeepsTheCloud();
    void databaseProgressAndCounter();

    void refreshAfterTheSheetChangedOnDisk();
    void everyPaintOfAReloadNamesItsPhase_data();
    void everyPaintOfAReloadNamesItsPhase();
    void windowDisabledUntilTheFirstFrame_data();
    void windowDisabledUntilTheFirstFrame();
    void workbookClosedAfterTheFirstFrame();
    void failedLoadLeavesNoState();
    void refreshAfterTheTableChanged();
    void refreshKeepsAxesWhenTheyFit();
    void refreshWithoutSourceOpensTheDialog();
    void refreshAfterCancelOpensTheDialog();
    void tooFewFieldsGiveCodesOneAndTwo();
    void memoryIsCheckedBeforeTheOldCloudGoes();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    void makeWorkbook(const QString &name, const QJsonArray &rows, int r0 = 0, int c0 = 0)
    {
        QString error;
        QVERIFY2(writeWorkbook(path(name), rows, r0, c0, &error), qPrintable(error));
    }

    QTemporaryDir dir_;
    QString db_;
    std::unique_ptr<TTestUi> ui_;
    std::unique_ptr<TImportWindow> w_;
};

void TestLoadData::memoryIsCheckedBeforeTheOldCloudGoes()
{
    QJsonArray rows;
    rows.append(row({"Name", "A", "B", "C"}));
    for (int r = 1; r <= 200; ++r)
        rows.append(row({QStringLiteral("o%1").arg(r), r, r % 7, r % 13}));
    makeWorkbook("memory.xls", rows);
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("memory.xls"))));
    QVERIFY(f.cloud);
    QVERIFY(f.AMemorProjections->isChecked());
    const vx::TXCloud *before = f.cloud.get();

    // The sheet grows to 400 records. Not even one frame slot per object more than the cloud
    // on screen holds fits: refused before that cloud is freed, and it stays.
    for (int r = 201; r <= 400; ++r)
        rows.append(row({QStringLiteral("o%1").arg(r), r, r % 7, r % 13}));
    makeWorkbook("memory.xls", rows);
    ui_->clear();
    auto previous = vx::SetMemoryProbe([] { return std::uint64_t(1024); });
    const int refused = f.LoadData(true);
    vx::SetMemoryProbe(previous);
    QCOMPARE(refused, 3);
    QCOMPARE(f.cloud.get(), before);
    QCOMPARE(f.cloud->PointCount, 200);
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].text, Vxres::XCMemAllocError);

    // Room for one slot per object but not for the 360 of memorised frames: loaded with them off,
    // and the status bar says why.
    ui_->clear();
    const std::uint64_t oneSlot = vx::CloudBytes(400, 3, 1);
    previous = vx::SetMemoryProbe([oneSlot] { return 2 * oneSlot; });
    const int loaded = f.LoadData(true);
    vx::SetMemoryProbe(previous);
    QCOMPARE(loaded, 0);
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->PointCount, 400);
    QVERIFY(!f.cloud->MemorizeFrames);
    QVERIFY(!f.AMemorProjections->isChecked());
    QCOMPARE(f.StatusText(1), Vxres::MemorFramesOffLowMemory);
    QVERIFY2(ui_->messages.isEmpty(), qPrintable(ui_->messages.value(0).text));
}

void TestLoadData::initTestCase()
{
    QVERIFY(dir_.isValid());
    vx::installMessageRouting();
    vx::SeedRandom(7);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    db_ = path("import.fdb");
    createDatabase(
        db_, "UTF8",
        {"create table KINDS (NAME varchar(20), I integer, F double precision, T varchar(10), "
         "D date, TS timestamp, S smallint, N numeric(9,2), B blob sub_type text)",
         "insert into KINDS values ('r1', 5, 2.5, 'b', '2004-01-01', '2004-01-01 18:00:00', 1, "
         "1.25, 'x')",
         "insert into KINDS values ('r2', -3, null, 'A', '2004-01-02', '2004-01-02 00:00:00', 2, "
         "null, null)",
         "insert into KINDS values ('r3', 5, 1.5, 'a', null, null, 3, 3.5, null)",
         "insert into KINDS values ('r4', null, 0.5, null, '1899-12-30', '2004-01-01 23:59:59', "
         "null, -2.75, null)",
         "insert into KINDS values (null, 7, 2.5, 'B', '2004-01-01', null, 5, 0, null)",
         "create table TWO (K integer, T1 varchar(10), T2 varchar(10), X integer, NM varchar(10))",
         "insert into TWO values (1, null, 'q', 10, 'n1')",
         "insert into TWO values (2, 'z', 'p', null, 'n2')",
         "insert into TWO values (3, null, 'Q', 30, 'n3')",
         "insert into TWO values (4, 'Z', 'r', 40, 'n4')",
         "create table EMPTY (A integer, B integer, C integer)",
         "create table HUGE (NAME varchar(12), A integer, B double precision, C integer)",
         "execute block as declare i integer = 0; begin while (i < 3000) do begin "
         "insert into HUGE values ('h' || :i, :i, :i * 0.5, mod(:i, 9)); i = i + 1; end end",
         "create table BIG (NAME varchar(12), A integer, B double precision, C varchar(8))",
         "execute block as declare i integer = 0; begin while (i < 1000) do begin "
         "insert into BIG values ('o' || :i, :i, :i * 0.5, 'c' || mod(:i, 7)); i = i + 1; end "
         "end"});
}

void TestLoadData::init()
{
    ui_ = std::make_unique<TTestUi>();
    w_ = std::make_unique<TImportWindow>();
}

void TestLoadData::cleanup()
{
    w_.reset();
    ui_.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// ---------------------------------------------------------------------------- sheet

void TestLoadData::sheetLoadedThroughTheDialog()
{
    makeWorkbook("basic.xls", table({row({"Имя", "X", "Y", "Z", "W"}), row({"a1", 1, 2.5, -3, 10}),
                                     row({"a2", 2, 3.5, empty, 20}), row({"a3", 3, 2.5, 7, 30})}));
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("basic.xls"))));
    QVERIFY(ui_->messages.isEmpty());
    QVERIFY(f.cloud);
    vx::TXCloud &c = *f.cloud;
    QCOMPARE(c.PointCount, 3);
    QCOMPARE(c.ParamCount, 4);
    QCOMPARE(c.ParamNames, (QStringList{"X", "Y", "Z", "W"}));
    QCOMPARE(names(c), (QStringList{"a1", "a2", "a3"}));
    QCOMPARE(values(c, 0), (QList<float>{1, 2, 3}));
    QCOMPARE(values(c, 1), (QList<float>{2.5f, 3.5f, 2.5f}));
    // An empty cell stores 0 without a question.
    QCOMPARE(values(c, 2), (QList<float>{-3, 0, 7}));
    QVERIFY(ui_->questions.isEmpty());
    QCOMPARE(ranks(c, 1), (QList<int>{0, 1, 0}));
    QCOMPARE(ranks(c, 2), (QList<int>{0, 1, 2}));
    // A sheet marks no parameter as ranked; every item of the ranking list can be changed.
    QList<bool> enabled;
    QCOMPARE(rankingItems(f, &enabled), c.ParamNames);
    QCOMPARE(enabled, (QList<bool>{true, true, true, true}));
    for (int j = 0; j < 4; ++j)
        QCOMPARE(int(c.GetRanked(j)), 0);
    // Sheet columns have no kind that is ranked by default.
    f.ARankAll->trigger();
    QCOMPARE(int(c.GetRanked(3)), 1);
    f.ARankDef->trigger();
    for (int j = 0; j < 4; ++j)
        QCOMPARE(int(c.GetRanked(j)), 0);
    QVERIFY(c.DataLoaded);
    QCOMPARE(c.Ort1, 0);
    QCOMPARE(c.Ort2, 1);
    double norm = 0;
    for (int j = 0; j < 4; ++j)
        norm += double(c.Normal[size_t(j)]) * c.Normal[size_t(j)];
    QVERIFY(std::fabs(norm - 1.0) < 1e-4);
    // The record of the source and the analysis fields.
    QCOMPARE(f.DataSourceSpec.SelFieldIndexes, QStringLiteral("0;1;2;3;"));
    QCOMPARE(f.DataSourceSpec.SrcFileName, path("basic.xls"));
    QCOMPARE(f.analysisFields.Count(), 4);
    // The window after the load: commands on, status the angle, bar hidden, not busy.
    QVERIFY(f.ARefresh->isEnabled());
    QVERIFY(f.AGoStop->isEnabled());
    QCOMPARE(f.StatusText(0), Vxres::RotateAngle + QStringLiteral(": 0"));
    QCOMPARE(f.StatusText(1), QString());
    QVERIFY(!f.ProgressBar_Main->isVisible());
    QVERIFY(!f.busy);
    QVERIFY(f.isEnabled());
}

void TestLoadData::sheetNameColumn_data()
{
    QTest::addColumn<int>("nameIndex");
    QTest::addColumn<QStringList>("names");
    // Columns N (the first column), an empty header, B, C, D, E, F: fieldKinds -1, 0, 0, 0, 0, 0.
    QTest::newRow("0: first column") << 0 << QStringList{"n1", "n2"};
    QTest::newRow("negative: first column") << -1 << QStringList{"n1", "n2"};
    QTest::newRow("1: the first usable entry") << 1 << QStringList{"b1", "b2"};
    QTest::newRow("2: entry 2, after the unusable one") << 2 << QStringList{"c1", "c2"};
    QTest::newRow("6: fewer usable entries, first column") << 6 << QStringList{"n1", "n2"};
    QTest::newRow("7: beyond the entries, first column") << 7 << QStringList{"n1", "n2"};
}

void TestLoadData::sheetNameColumn()
{
    QFETCH(int, nameIndex);
    QFETCH(QStringList, names);
    makeWorkbook("names.xls",
                 table({row({"N", empty, "B", "C", "D", "E", "F"}),
                        row({"n1", 1, "b1", "c1", 4, 5, 6}), row({"n2", 2, "b2", "c2", 6, 7, 8})}));
    TForm_VXMain &f = w_->form;
    // D, E and F are the analysis fields (entries 3, 4 and 5 of fieldKinds).
    f.DataSourceSpec = sheetSpec(path("names.xls"), 0, "3;4;5;");
    ui_->dialogHandler = [](QDialog *d) {
        static_cast<TForm_VXDataSource *>(d)->AExitOK->trigger();
        return d->result();
    };
    f.ASetDataSource->trigger();
    QVERIFY(f.cloud);
    QCOMPARE(f.fieldKinds.size(), 6);
    QCOMPARE(f.fieldKinds[0], vx::TFieldKind::Unusable);
    QCOMPARE(f.cloud->ParamNames, (QStringList{"D", "E", "F"}));
    // The name box index decides the name column at the next load.
    f.DataSourceSpec.MainFieldIndex = nameIndex;
    QCOMPARE(f.LoadData(true), 0);
    QCOMPARE(::names(*f.cloud), names);
    QVERIFY(ui_->questions.isEmpty());
}

void TestLoadData::sheetRecordsEndAtTheFirstEmptyCell()
{
    // A header, five filled rows, an empty first-column cell in row 7, more rows below.
    QJsonArray rows;
    rows.append(row({"Name", "A", "B", "C"}));
    for (int r = 1; r <= 5; ++r)
        rows.append(row({QStringLiteral("r%1").arg(r), r, r * 2, r * 3}));
    rows.append(row({empty, 60, 61, 62}));
    for (int r = 7; r <= 9; ++r)
        rows.append(row({QStringLiteral("r%1").arg(r), r, r * 2, r * 3}));
    makeWorkbook("gap.xls", rows);
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("gap.xls"))));
    QVERIFY(w_->form.cloud);
    QCOMPARE(w_->form.cloud->PointCount, 5);
    QCOMPARE(names(*w_->form.cloud), (QStringList{"r1", "r2", "r3", "r4", "r5"}));
    QCOMPARE(values(*w_->form.cloud, 2), (QList<float>{3, 6, 9, 12, 15}));
}

void TestLoadData::sheetWithoutRecords()
{
    makeWorkbook("one.xls", table({row({"Name", "A", "B", "C"}), row({"x", 1, 2, 3})}));
    makeWorkbook("none.xls", table({row({"Name", "A", "B", "C"}), row({empty, 1, 2, 3})}));
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("one.xls"))));
    QVERIFY(f.cloud);
    vx::TXCloud *before = f.cloud.get();
    // The same columns, no record: a clear message, and the previous cloud stays.
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("none.xls"))));
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].kind, vx::MsgKind::Info);
    QCOMPARE(ui_->messages[0].text, Vxres::NoDataInSheet);
    QCOMPARE(f.cloud.get(), before);
    QCOMPARE(f.LoadData(true), 3);
    // Without a previous cloud there is none afterwards.
    TImportWindow fresh;
    ui_->clear();
    QVERIFY(loadThroughDialog(fresh, *ui_, sheetSpec(path("none.xls"))));
    QVERIFY(!fresh.form.cloud);
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(fresh.form.StatusText(0), Vxres::NoData);
}

void TestLoadData::sheetProgressOfLargeTables()
{
    // R = 151 used rows: 150 records; scan and read bars of maximum 16, a step every 10 rows.
    QJsonArray rows;
    rows.append(row({"Name", "A", "B", "C"}));
    for (int r = 1; r <= 150; ++r)
        rows.append(row({QStringLiteral("o%1").arg(r), r, r % 7, -r}));
    makeWorkbook("r151.xls", rows);
    makeWorkbook("r99.xls", [] {
        QJsonArray a;
        a.append(row({"Name", "A", "B", "C"}));
        for (int r = 1; r <= 98; ++r)
            a.append(row({QStringLiteral("o%1").arg(r), r, r, r}));
        return a;
    }());

    TForm_VXMain &f = w_->form;
    {
        TSampler sampler(f);
        QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("r151.xls"))));
        QCOMPARE(f.cloud->PointCount, 150);
        const QList<TSample> scan = sampler.during(Vxres::ScanDataTable);
        const QList<TSample> read = sampler.during(Vxres::ReadData);
        const QList<TSample> rank = sampler.during(Vxres::RankingProcess);
        QCOMPARE(scan.size(), 15);
        QCOMPARE(read.size(), 15);
        QCOMPARE(rank.size(), 3);
        for (const TSample &s : scan) {
            QCOMPARE(s.barMaximum, 16);
            QVERIFY(s.barVisible);
            QVERIFY(s.busy);
        }
        QCOMPARE(scan.last().barValue, 15);
        for (const TSample &s : read)
            QCOMPARE(s.barMaximum, 16);
        QCOMPARE(read.first().barValue, 1);
        QCOMPARE(read.last().barValue, 15);
        QCOMPARE(rank.last().barMaximum, 3);
        QCOMPARE(rank.last().barValue, 3);
        // No polling point in the other phases.
        QVERIFY(sampler.during(Vxres::AllocatingMemory).isEmpty());
    }
    {
        // 99 used rows: one step per row, the bar's maximum is the count.
        TSampler sampler(f);
        QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("r99.xls"))));
        QCOMPARE(f.cloud->PointCount, 98);
        const QList<TSample> scan = sampler.during(Vxres::ScanDataTable);
        const QList<TSample> read = sampler.during(Vxres::ReadData);
        QCOMPARE(scan.size(), 98);
        QCOMPARE(scan.first().barMaximum, 99);
        QCOMPARE(read.size(), 98);
        QCOMPARE(read.first().barMaximum, 98);
    }
}

void TestLoadData::sheetNumberTextsInTheUserLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    makeWorkbook("ru.xls", table({row({"Имя", "A", "B", "C"}), row({"x", "3,5", 2.25, " -1,5e1 "}),
                                  row({"y", "0,125", 1e-3, "7"})}));
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("ru.xls"))));
    QVERIFY(ui_->questions.isEmpty());
    QVERIFY(w_->form.cloud);
    QCOMPARE(values(*w_->form.cloud, 0), (QList<float>{3.5f, 0.125f}));
    QCOMPARE(values(*w_->form.cloud, 1), (QList<float>{2.25f, 0.001f}));
    QCOMPARE(values(*w_->form.cloud, 2), (QList<float>{-15.0f, 7.0f}));
}

void TestLoadData::sheetTextQuestionOk()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    makeWorkbook("q.xls", table({row({"Имя", "A", "B", "C"}), row({"x", "3.5", 1, 2}),
                                 row({"y", 4, "abc", 5}), row({"z", 6, 7, 8})}));
    ui_->answers = {vx::Answer::Ok, vx::Answer::Ok};
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("q.xls"))));
    QCOMPARE(ui_->questions.size(), 2);
    const vxtest::Asked &q = ui_->questions[0];
    QCOMPARE(q.buttons, vx::Buttons::OkCancel);
    QCOMPARE(q.title, Vxres::Error);
    QCOMPARE(q.icon, vx::QuestionIcon::Warning);
    QCOMPARE(q.text, Vxres::StrToFloatError + ":\n\n'3.5' is not a valid floating point value\n\n" +
                         Vxres::ContinueRequest);
    QVERIFY(ui_->questions[1].text.contains("'abc'"));
    // OK stores 0 and goes on.
    QVERIFY(w_->form.cloud);
    QCOMPARE(values(*w_->form.cloud, 0), (QList<float>{0, 4, 6}));
    QCOMPARE(values(*w_->form.cloud, 1), (QList<float>{1, 0, 7}));
}

void TestLoadData::sheetTextQuestionCancel()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    makeWorkbook("good.xls", table({row({"Имя", "A", "B", "C"}), row({"x", 1, 2, 3})}));
    makeWorkbook("bad.xls", table({row({"Имя", "A", "B", "C"}), row({"x", 1, 2, 3}),
                                   row({"y", "3.5", "4.5", 5}), row({"z", "6.5", 7, 8})}));
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("good.xls"))));
    QVERIFY(f.cloud);
    ui_->clear();
    // Cancel at the first bad cell: the rest of that row is read without asking again, and the
    // load stops after the row.
    ui_->answers = {vx::Answer::Cancel};
    ui_->defaultAnswer = vx::Answer::Ok;
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("bad.xls"))));
    QCOMPARE(ui_->questions.size(), 1);
    QVERIFY(ui_->questions[0].text.contains("'3.5'"));
    // The load stops after that row and no cloud remains; no message of its own.
    QVERIFY(!f.cloud);
    QVERIFY(ui_->messages.isEmpty());
    QCOMPARE(f.StatusText(0), Vxres::NoData);
    QVERIFY(!f.ARefresh->isEnabled());
    QVERIFY(!f.busy);
    QVERIFY(!f.cancelRequested);
}

void TestLoadData::escapeConfirmed_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("keepsCloud");
    // Items left in the ranking list when the cloud is kept: a stopped load leaves the previous
    // cloud with its list as they were (both go at the allocation, after the reading).
    QTest::addColumn<int>("rankingItems");
    QTest::newRow("sheet scan") << 0 << Vxres::ScanDataTable << true << 3;
    QTest::newRow("sheet read") << 0 << Vxres::ReadData << true << 3;
    QTest::newRow("sheet rank") << 0 << Vxres::RankingProcess << false << 0;
    QTest::newRow("database fetch") << 2 << Vxres::CreatingStringLists << true << 3;
    QTest::newRow("database first pass") << 1 << Vxres::CreatingStringLists << true << 3;
    QTest::newRow("database sort") << 1 << Vxres::SortStringLists << true << 3;
    QTest::newRow("database read") << 1 << Vxres::ReadDataFromDB << false << 0;
    QTest::newRow("database rank") << 1 << Vxres::RankingProcess << false << 0;
}

void TestLoadData::escapeConfirmed()
{
    QFETCH(int, mode);
    QFETCH(QString, phase);
    QFETCH(bool, keepsCloud);
    QFETCH(int, rankingItems);
    QJsonArray rows;
    rows.append(row({"Name", "A", "B", "C"}));
    for (int r = 1; r <= 300; ++r)
        rows.append(row({QStringLiteral("o%1").arg(r), r, r % 5, r % 11}));
    makeWorkbook("esc.xls", rows);
    // The database fetch runs on a thread of its own and the load polls while it waits (the
    // counter shows the records read so far, in steps of 1024); the first pass every 64.
    const QString table = mode == 2 ? "HUGE" : "BIG";
    const TDataSourceSpec spec =
        mode == 0 ? sheetSpec(path("esc.xls"))
                  : databaseSpec(db_, "select NAME, A, B, C from " + table, "1;2;3;");
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_, spec));
    QVERIFY(f.cloud);
    vx::TXCloud *before = f.cloud.get();
    const int pointsBefore = before->PointCount;
    ui_->clear();

    ui_->answers = {vx::Answer::Yes};
    TSampler sampler(f);
    sampler.pressEscapeDuring(phase);
    QCOMPARE(f.LoadData(true), 3);
    QVERIFY(sampler.escapePressed);
    const QList<TSample> inPhase = sampler.during(phase);
    QVERIFY(!inPhase.isEmpty());
    if (mode == 2) {
        for (const TSample &s : inPhase) {
            const QString count = s.counter.section(QLatin1Char(' '), 0, 0);
            QVERIFY2(s.counter == count + QStringLiteral(" ") + Vxres::Records &&
                         count.toInt() % 1024 == 0,
                     qPrintable(s.counter));
        }
    }
    else if (phase == Vxres::CreatingStringLists)
        QCOMPARE(inPhase.first().counter, QStringLiteral("0 ") + Vxres::Records);
    QCOMPARE(ui_->questions.size(), 1);
    QCOMPARE(ui_->questions[0].text, Vxres::BreakLoadData);
    QCOMPARE(ui_->questions[0].title, Vxres::QuestionTitlePrefix + Vxres::EscapeProcRequestTitle);
    QVERIFY(ui_->messages.isEmpty());
    if (keepsCloud) {
        QCOMPARE(f.cloud.get(), before);
        QCOMPARE(f.cloud->PointCount, pointsBefore);
        QCOMPARE(f.CheckListBox_Ranking->count(), rankingItems);
        QCOMPARE(f.StatusText(0), Vxres::RotateAngle + QStringLiteral(": 0"));
        QVERIFY(f.ARefresh->isEnabled());
    } else {
        QVERIFY(!f.cloud);
        QCOMPARE(f.StatusText(0), Vxres::NoData);
        QVERIFY(!f.ARefresh->isEnabled());
    }
    QVERIFY(!f.busy);
    QVERIFY(!f.cancelRequested);
    QVERIFY(f.isEnabled());
    QVERIFY(!f.ProgressBar_Main->isVisible());
    QCOMPARE(f.StatusText(1), QString());
    // Nothing of the stopped phase ran on: no sample of a later phase after the press.
    bool seen = false;
    QStringList later;
    for (const TSample &s : sampler.samples) {
        if (s.phase == phase + QStringLiteral("..."))
            seen = true;
        else if (seen && s.busy)
            later << s.phase;
    }
    QVERIFY2(later.isEmpty(), qPrintable(later.join(", ")));
}

void TestLoadData::escapeAnsweredNoLetsTheLoadFinish()
{
    TForm_VXMain &f = w_->form;
    ui_->answers = {vx::Answer::No};
    TSampler sampler(f);
    sampler.pressEscapeDuring(Vxres::ReadDataFromDB);
    QVERIFY(
        loadThroughDialog(*w_, *ui_, databaseSpec(db_, "select NAME, A, B, C from BIG", "1;2;3;")));
    QVERIFY(sampler.escapePressed);
    QCOMPARE(ui_->questions.size(), 1);
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->PointCount, 1000);
}

// ---------------------------------------------------------------------------- database

void TestLoadData::databaseLoadedThroughTheDialog()
{
    // Fields NAME, I, F, T, D, ...: the analysis fields I, F, T, D have the kinds 1, 4, 3, 2.
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_,
                              databaseSpec(db_, "select NAME, I, F, T, D from KINDS", "1;2;3;4;")));
    QVERIFY2(ui_->messages.isEmpty(),
             ui_->messages.isEmpty() ? "" : qPrintable(ui_->messages[0].text));
    QVERIFY(f.cloud);
    vx::TXCloud &c = *f.cloud;
    QCOMPARE(c.PointCount, 5);
    QCOMPARE(c.ParamNames, (QStringList{"I", "F", "T", "D"}));
    // The first text field names the objects; a NULL name is the empty text.
    QCOMPARE(names(c), (QStringList{"r1", "r2", "r3", "r4", ""}));
    // Integers; NULL stores 0.
    QCOMPARE(values(c, 0), (QList<float>{5, -3, 5, 0, 7}));
    QCOMPARE(values(c, 1), (QList<float>{2.5f, 0, 1.5f, 0.5f, 2.5f}));
    // b, A, a, NULL, B: values and ranks 2, 1, 1, 0, 2.
    QCOMPARE(values(c, 2), (QList<float>{2, 1, 1, 0, 2}));
    QCOMPARE(ranks(c, 2), (QList<int>{2, 1, 1, 0, 2}));
    // 1 January 2004 is day 37987; 30 December 1899 is day 0.
    QCOMPARE(values(c, 3), (QList<float>{37987, 37988, 0, 0, 37987}));
    // Ranks of the other parameters are computed.
    QCOMPARE(ranks(c, 0), (QList<int>{2, 0, 2, 1, 3}));
    QCOMPARE(ranks(c, 1), (QList<int>{3, 0, 2, 1, 3}));
    QCOMPARE(ranks(c, 3), (QList<int>{1, 2, 0, 0, 1}));
    // Kinds 1, 4, 3, 2: parameters 0, 2 and 3 ranked; the item of the text parameter disabled.
    QCOMPARE(int(c.GetRanked(0)), 1);
    QCOMPARE(int(c.GetRanked(1)), 0);
    QCOMPARE(int(c.GetRanked(2)), 1);
    QCOMPARE(int(c.GetRanked(3)), 1);
    QList<bool> enabled;
    QCOMPARE(rankingItems(f, &enabled), c.ParamNames);
    QCOMPARE(enabled, (QList<bool>{true, true, false, true}));
    QCOMPARE(f.CheckListBox_Ranking->item(0)->checkState(), Qt::Checked);
    QCOMPARE(f.CheckListBox_Ranking->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(f.CheckListBox_Ranking->item(2)->checkState(), Qt::Checked);
    // "По умолчанию" brings back the marks of the load after the user cleared them.
    f.ANoRankAll->trigger();
    QCOMPARE(int(c.GetRanked(0)), 0);
    QCOMPARE(int(c.GetRanked(2)), 1);
    QCOMPARE(int(c.GetRanked(3)), 0);
    f.ARankDef->trigger();
    for (int j = 0; j < 4; ++j)
        QCOMPARE(int(c.GetRanked(j)), j == 1 ? 0 : 1);
    QCOMPARE(f.CheckListBox_Ranking->item(3)->checkState(), Qt::Checked);
    // The record keeps the query's text.
    QCOMPARE(f.DataSourceSpec.SourceMode, 1);
    QCOMPARE(f.DataSourceSpec.IB_Sql, QStringLiteral("select NAME, I, F, T, D from KINDS"));
    QCOMPARE(f.DataSourceSpec.SelFieldIndexes, QStringLiteral("1;2;3;4;"));
}

void TestLoadData::databaseTwoTextFieldsAndNulls()
{
    TForm_VXMain &f = w_->form;
    // TIMESTAMP, SMALLINT and NUMERIC fields; a BLOB is no field for analysis.
    QVERIFY(loadThroughDialog(*w_, *ui_,
                              databaseSpec(db_, "select NAME, TS, S, N, B from KINDS", "1;2;3;")));
    QVERIFY(f.cloud);
    QCOMPARE(f.fieldKinds[4], vx::TFieldKind::Unusable);
    vx::TXCloud &c = *f.cloud;
    QCOMPARE(c.ParamCount, 3);
    // The time of day is dropped: 18:00 and 23:59:59 of 1 January 2004 store 37987.
    QCOMPARE(values(c, 0), (QList<float>{37987, 37988, 0, 37987, 0}));
    QCOMPARE(values(c, 1), (QList<float>{1, 2, 3, 0, 5}));
    QCOMPARE(values(c, 2), (QList<float>{1.25f, 0, 3.5f, -2.75f, 0}));
    // Kind 0 (smallint) and 5 (decimal) are not ranked by default; dates are.
    QCOMPARE(int(c.GetRanked(0)), 1);
    QCOMPARE(int(c.GetRanked(1)), 0);
    QCOMPARE(int(c.GetRanked(2)), 0);

    // Two text fields, the first NULL in some records: each coded with its own list.
    QVERIFY(
        loadThroughDialog(*w_, *ui_, databaseSpec(db_, "select NM, T1, T2, X from TWO", "1;2;3;")));
    QVERIFY(f.cloud);
    vx::TXCloud &d = *f.cloud;
    QCOMPARE(names(d), (QStringList{"n1", "n2", "n3", "n4"}));
    QCOMPARE(values(d, 0), (QList<float>{0, 1, 0, 1})); // "", z
    QCOMPARE(values(d, 1), (QList<float>{1, 0, 1, 2})); // p, q, r
    QCOMPARE(values(d, 2), (QList<float>{10, 0, 30, 40}));
    QList<bool> enabled;
    rankingItems(f, &enabled);
    QCOMPARE(enabled, (QList<bool>{false, false, true}));
}

void TestLoadData::databaseNameFieldBeyondTheUsableFields()
{
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_,
                              databaseSpec(db_, "select K, NM, T2, X from TWO", "0;2;3;", -1)));
    QVERIFY(f.cloud);
    // Without a stored name field the dialog chose the first text field, NM.
    QCOMPARE(f.DataSourceSpec.MainFieldIndex, 1);
    QCOMPARE(names(*f.cloud), (QStringList{"n1", "n2", "n3", "n4"}));
    f.DataSourceSpec.MainFieldIndex = 9;
    QCOMPARE(f.LoadData(true), 0);
    QCOMPARE(names(*f.cloud), (QStringList{"1", "2", "3", "4"}));
    f.DataSourceSpec.MainFieldIndex = 2;
    QCOMPARE(f.LoadData(true), 0);
    QCOMPARE(names(*f.cloud), (QStringList{"q", "p", "Q", "r"}));
}

void TestLoadData::databaseWithoutRecordsKeepsTheCloud()
{
    TForm_VXMain &f = w_->form;
    QVERIFY(
        loadThroughDialog(*w_, *ui_, databaseSpec(db_, "select NAME, A, B, C from BIG", "1;2;3;")));
    vx::TXCloud *before = f.cloud.get();
    QVERIFY(before);
    ui_->clear();
    QVERIFY(loadThroughDialog(*w_, *ui_, databaseSpec(db_, "select A, B, C, A as D from EMPTY")));
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].kind, vx::MsgKind::Info);
    QCOMPARE(ui_->messages[0].text, Vxres::NoDataInQuery);
    QCOMPARE(f.cloud.get(), before);
}

void TestLoadData::databaseProgressAndCounter()
{
    TForm_VXMain &f = w_->form;
    TSampler sampler(f);
    QVERIFY(
        loadThroughDialog(*w_, *ui_, databaseSpec(db_, "select NAME, A, B, C from BIG", "1;2;3;")));
    QCOMPARE(f.cloud->PointCount, 1000);
    // First pass: a polling point every 64 records, with the running count in panel 1.
    const QList<TSample> first = sampler.during(Vxres::CreatingStringLists);
    QCOMPARE(first.size(), 16);
    QCOMPARE(first[0].counter, QStringLiteral("0 ") + Vxres::Records);
    QCOMPARE(first[1].counter, QStringLiteral("64 ") + Vxres::Records);
    QCOMPARE(first.last().counter, QStringLiteral("960 ") + Vxres::Records);
    // One text list to sort; the read bar of 1000 records has maximum 101.
    const QList<TSample> sort = sampler.during(Vxres::SortStringLists);
    QCOMPARE(sort.size(), 1);
    QCOMPARE(sort[0].barMaximum, 1);
    const QList<TSample> read = sampler.during(Vxres::ReadDataFromDB);
    QCOMPARE(read.size(), 100);
    QCOMPARE(read[0].barMaximum, 101);
    QCOMPARE(read[0].counter, QString());
    QCOMPARE(sampler.during(Vxres::RankingProcess).size(), 3);
    QCOMPARE(f.StatusText(1), QString());
    // C holds c0 .. c6: codes by sorted position.
    QCOMPARE(f.cloud->GetValue(13, 2), 6.0f);
    QCOMPARE(f.cloud->GetRank(13, 2), 6);
}

// ---------------------------------------------------------------------------- ARefresh

void TestLoadData::refreshAfterTheSheetChangedOnDisk()
{
    makeWorkbook("live.xls",
                 table({row({"N", "A", "B", "C"}), row({"x", 1, 2, 3}), row({"y", 4, 5, 6})}));
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("live.xls"))));
    QCOMPARE(f.cloud->PointCount, 2);
    makeWorkbook("live.xls", table({row({"N", "A", "B", "C"}), row({"x", 10, 2, 3}),
                                    row({"y", 40, 5, 6}), row({"z", 70, 8, 9})}));
    ui_->dialogHandler = [](QDialog *) { return int(QDialog::Rejected); };
    f.ARefresh->trigger();
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->PointCount, 3);
    QCOMPARE(values(*f.cloud, 0), (QList<float>{10, 40, 70}));
    QCOMPARE(names(*f.cloud), (QStringList{"x", "y", "z"}));
    QVERIFY(ui_->messages.isEmpty());
}

// Status panel 0 during a reload: from the first paint on it names a phase (the opening of the
// source can take long, and a bare "..." tells the user nothing).
void TestLoadData::everyPaintOfAReloadNamesItsPhase_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("sheet") << false;
    QTest::newRow("database") << true;
}

void TestLoadData::everyPaintOfAReloadNamesItsPhase()
{
    QFETCH(bool, database);
    TForm_VXMain &f = w_->form;
    makeWorkbook("phases.xls",
                 table({row({"N", "A", "B", "C"}), row({"x", 1, 2, 3}), row({"y", 4, 5, 6})}));
    QVERIFY(loadThroughDialog(*w_, *ui_,
                              database ? databaseSpec(db_, "select NAME, A, B, C from BIG", "1;2;3;")
                                       : sheetSpec(path("phases.xls"))));
    struct TPaintWatch : QObject {
        TForm_VXMain *form = nullptr;
        QStringList shown; // panel 0 at every paint of the status bar
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && (shown.isEmpty() || shown.last() != form->StatusText(0)))
                shown << form->StatusText(0);
            return false;
        }
    } watch;
    watch.form = &f;
    f.StatusBar1->installEventFilter(&watch);
    f.ARefresh->trigger();
    f.StatusBar1->removeEventFilter(&watch);
    QVERIFY(f.cloud);
    QVERIFY(ui_->messages.isEmpty());
    QVERIFY(watch.shown.size() >= 2);
    for (const QString &text : watch.shown)
        QVERIFY2(text.size() > 3, qPrintable(watch.shown.join(" | ")));
}

void TestLoadData::windowDisabledUntilTheFirstFrame_data()
{
    everyPaintOfAReloadNamesItsPhase_data();
}

// A load disables the window once, at its start, and enables it once, after the first frame is
// drawn: not in between, when the source has been read (the window would be enabled, and wholly
// repainted, while the cloud is still being built).
void TestLoadData::windowDisabledUntilTheFirstFrame()
{
    QFETCH(bool, database);
    TForm_VXMain &f = w_->form;
    makeWorkbook("enabled.xls",
                 table({row({"N", "A", "B", "C"}), row({"x", 1, 2, 3}), row({"y", 4, 5, 6})}));
    QVERIFY(loadThroughDialog(*w_, *ui_,
                              database ? databaseSpec(db_, "select NAME, A, B, C from BIG", "1;2;3;")
                                       : sheetSpec(path("enabled.xls"))));
    struct TEnabledWatch : QObject {
        TForm_VXMain *form = nullptr;
        QStringList changes; // "on"/"off" with status panel 0 at every change of the window
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == form && e->type() == QEvent::EnabledChange)
                changes << (form->isEnabled() ? QStringLiteral("on: ") : QStringLiteral("off: ")) +
                               form->StatusText(0);
            return false;
        }
    } watch;
    watch.form = &f;
    f.installEventFilter(&watch);
    f.ARefresh->trigger();
    f.removeEventFilter(&watch);
    QVERIFY(f.cloud);
    QVERIFY(ui_->messages.isEmpty());
    const QString shown = watch.changes.join(" | ");
    QCOMPARE(watch.changes.size(), 2);
    QVERIFY2(watch.changes[0].startsWith("off: "), qPrintable(shown));
    // Enabled again with the first frame shown: panel 0 gives its angle.
    QVERIFY2(watch.changes[1].startsWith("on: " + Vxres::RotateAngle), qPrintable(shown));
}

// The workbook a load has read is closed once the window has painted the load's first frame,
// not before; not when another workbook has been opened by then, nor while a long process or
// a dialog (come from a click right after the load) runs.
void TestLoadData::workbookClosedAfterTheFirstFrame()
{
    TForm_VXMain &f = w_->form;
    makeWorkbook("closed.xls",
                 table({row({"N", "A", "B", "C"}), row({"x", 1, 2, 3}), row({"y", 4, 5, 6})}));
    struct TPaintWatch : QObject {
        vx::TXLSServer *xls = nullptr;
        QList<bool> openAtPaint;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                openAtPaint << xls->IsWorkbookOpen();
            return false;
        }
    } watch;
    watch.xls = f.xlsServer.get();
    f.ImageX->installEventFilter(&watch);
    enum class After { Nothing, OtherWorkbookOpened, LongProcessRuns, DialogRuns };
    for (After after : {After::Nothing, After::OtherWorkbookOpened, After::LongProcessRuns,
                        After::DialogRuns}) {
        watch.openAtPaint.clear();
        // The dialog opens the workbook to list its fields, and the load reads it from there.
        QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("closed.xls"))));
        QVERIFY(f.cloud);
        QVERIFY(f.xlsServer->IsWorkbookOpen());
        if (after == After::OtherWorkbookOpened) {
            QVERIFY(f.xlsServer->CloseWorkbook());
            QVERIFY(f.xlsServer->OpenFile(path("closed.xls"), 1));
        }
        if (after == After::LongProcessRuns)
            f.busy = true;
        QDialog dialog(&f);
        if (after == After::DialogRuns) {
            dialog.setModal(true);
            dialog.show();
        }
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        dialog.hide();
        QVERIFY(!watch.openAtPaint.isEmpty());
        QVERIFY(watch.openAtPaint.first());
        QCOMPARE(f.xlsServer->IsWorkbookOpen(), after != After::Nothing);
        f.busy = false;
        if (f.xlsServer->IsWorkbookOpen())
            QVERIFY(f.xlsServer->CloseWorkbook());
    }
    f.ImageX->removeEventFilter(&watch);
}

void TestLoadData::failedLoadLeavesNoState()
{
    makeWorkbook("gone.xls", table({row({"N", "A", "B", "C"}), row({"x", 1, 2, 3})}));
    makeWorkbook("next.xls",
                 table({row({"N", "A", "B", "C"}), row({"p", 7, 8, 9}), row({"q", 1, 1, 1})}));
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("gone.xls"))));
    QVERIFY(QFile::remove(path("gone.xls")));
    ui_->clear();
    // The reload fails on the missing file and opens the data-source dialog; there the user
    // gives another workbook, enters the field lists and confirms: it loads at the first try.
    int dialogs = 0;
    ui_->dialogHandler = [&](QDialog *dlg) {
        auto *d = qobject_cast<TForm_VXDataSource *>(dlg);
        if (!d)
            return int(QDialog::Rejected);
        ++dialogs;
        ui_->clear();
        d->Edit_FileName->setText(path("next.xls"));
        d->CheckListBox_Fields->setFocus(Qt::TabFocusReason);
        d->PanelFieldsEnter();
        d->AExitOK->trigger();
        return d->result();
    };
    f.ARefresh->trigger();
    ui_->dialogHandler = nullptr;
    QCOMPARE(dialogs, 1);
    QStringList texts;
    for (const Shown &m : ui_->messages)
        texts << m.text;
    QVERIFY2(!texts.contains(Vxres::CouldNotConnectToSrc), qPrintable(texts.join(" | ")));
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->PointCount, 2);
    QCOMPARE(names(*f.cloud), (QStringList{"p", "q"}));
}

void TestLoadData::refreshAfterTheTableChanged()
{
    const QString db = path("live.fdb");
    createDatabase(db, "UTF8",
                   {"create table T (N varchar(5), A integer, B integer, C varchar(5))",
                    "insert into T values ('p', 1, 2, 'x')",
                    "insert into T values ('q', 3, 4, 'y')"});
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_, databaseSpec(db, "select N, A, B, C from T", "1;2;3;")));
    QCOMPARE(f.cloud->PointCount, 2);
    // Another connection changes the table; the reload runs the query anew.
    runStatements(db, {"SYSDBA", "x", "UTF8", ""},
                  {"insert into T values ('r', 5, 6, 'a')", "update T set A = 30 where N = 'q'"});
    f.ARefresh->trigger();
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->PointCount, 3);
    QCOMPARE(values(*f.cloud, 0), (QList<float>{1, 30, 5}));
    QCOMPARE(values(*f.cloud, 2), (QList<float>{1, 2, 0})); // a, x, y
}

void TestLoadData::refreshKeepsAxesWhenTheyFit()
{
    QJsonArray six, four;
    six.append(row({"N", "P1", "P2", "P3", "P4", "P5", "P6"}));
    four.append(row({"N", "P1", "P2", "P3", "P4"}));
    for (int r = 1; r <= 6; ++r) {
        six.append(row({QString::number(r), r, r * r, r % 3, -r, r * 5 % 7, r % 2}));
        four.append(row({QString::number(r), r, r * r, r % 3, -r}));
    }
    makeWorkbook("axes.xls", six);
    TForm_VXMain &f = w_->form;
    QVERIFY(loadThroughDialog(*w_, *ui_, sheetSpec(path("axes.xls"))));
    QCOMPARE(f.cloud->ParamCount, 6);
    f.cloud->SetOrt1(3);
    f.cloud->SetOrt2(5);
    // Flat mode is kept by a reload; the normal is a new random one.
    f.AFlatMode->trigger();
    QVERIFY(f.AFlatMode->isChecked());
    const std::vector<float> normal = f.cloud->Normal;
    f.ARefresh->trigger();
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->Ort1, 3);
    QCOMPARE(f.cloud->Ort2, 5);
    QVERIFY(f.AFlatMode->isChecked());
    QVERIFY(f.cloud->FlatMode);
    QCOMPARE(f.StatusText(0), Vxres::Mode2D);
    QVERIFY(f.cloud->Normal != normal);

    // Fewer parameters (a narrower sheet, and four fields chosen): the axes become 0 and 1.
    makeWorkbook("axes.xls", four);
    f.analysisFields.Delete(5);
    f.analysisFields.Delete(4);
    QVERIFY(f.AFlatMode->isChecked());
    f.ARefresh->trigger();
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->ParamCount, 4);
    QCOMPARE(f.cloud->Ort1, 0);
    QCOMPARE(f.cloud->Ort2, 1);
    QCOMPARE(f.ort1Index, 0);
    QCOMPARE(f.ort2Index, 1);
    QVERIFY(f.AFlatMode->isChecked());
}

void TestLoadData::refreshWithoutSourceOpensTheDialog()
{
    TForm_VXMain &f = w_->form;
    int opened = 0;
    bool isDataSourceDialog = false;
    ui_->dialogHandler = [&](QDialog *d) {
        ++opened;
        isDataSourceDialog = qobject_cast<TForm_VXDataSource *>(d) != nullptr;
        return int(QDialog::Rejected);
    };
    // Without analysis fields the load gives code 1; ARefresh is disabled then, so run it.
    f.ARefreshExecute();
    QCOMPARE(opened, 1);
    QVERIFY(isDataSourceDialog);
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].text, Vxres::NeedDataSource);
    QVERIFY(!f.cloud);
}

void TestLoadData::refreshAfterCancelOpensTheDialog()
{
    TForm_VXMain &f = w_->form;
    QVERIFY(
        loadThroughDialog(*w_, *ui_, databaseSpec(db_, "select NAME, A, B, C from BIG", "1;2;3;")));
    ui_->clear();
    ui_->answers = {vx::Answer::Yes};
    TSampler sampler(f);
    sampler.pressEscapeDuring(Vxres::ReadDataFromDB);
    int opened = 0;
    ui_->dialogHandler = [&](QDialog *) {
        ++opened;
        return int(QDialog::Rejected);
    };
    f.ARefresh->trigger();
    QVERIFY(sampler.escapePressed);
    QCOMPARE(opened, 1);
    QVERIFY(!f.cloud);
    QVERIFY(ui_->messages.isEmpty());
}

void TestLoadData::tooFewFieldsGiveCodesOneAndTwo()
{
    TForm_VXMain &f = w_->form;
    QVERIFY(
        loadThroughDialog(*w_, *ui_, databaseSpec(db_, "select NAME, A, B, C from BIG", "1;2;3;")));
    vx::TXCloud *before = f.cloud.get();
    f.analysisFields.Delete(2);
    QCOMPARE(f.LoadData(true), 2);
    QCOMPARE(f.cloud.get(), before);
    f.analysisFields.Clear();
    QCOMPARE(f.LoadData(true), 1);
    QCOMPARE(f.cloud.get(), before);
    ui_->clear();
    ui_->dialogHandler = [](QDialog *) { return int(QDialog::Rejected); };
    f.ARefresh->trigger();
    QCOMPARE(ui_->messages.size(), 1);
    QCOMPARE(ui_->messages[0].text, Vxres::NeedDataSource);
}

QTEST_MAIN(TestLoadData)
#include "tst_loaddata.moc"
