// The import of the data library without any window: the .xls reader and the query reader give
// plain tables, and the cloud is built from them, with a feedback that records what it is told
// and a host that answers the questions. The test links the data library only.
#include "DbTestUtil.h"
#include "WorkbookWriter.h"

#include "Vxres.h"
#include "Xlsres.h"
#include "data/db/Tdm1.h"
#include "data/import/Import.h"
#include "data/import/SourceFields.h"
#include "data/xls/TXLSServer.h"
#include "engine/XCloud.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <cfloat>
#include <deque>

using namespace vxtest;
using vx::TFieldKind;

namespace {

// Records the phases and polling points; stops at the n-th polling point of a phase when told.
class TRecordingFeedback : public vx::TFeedback
{
public:
    QStringList phases;
    QString stopIn;
    int stopAfter = 1;
    int polls = 0;

protected:
    void OnPhase() override
    {
        phases << Phase();
        polls = 0;
    }
    void OnPoll() override
    {
        ++polls;
        if (!stopIn.isEmpty() && Phase() == stopIn && polls >= stopAfter)
            Cancel();
    }
};

// A cloud without pictures; answers the questions from a queue (OK when empty).
class THeadlessHost : public vx::TImportHost
{
public:
    int clouds = 0;
    QStringList asked;
    std::deque<bool> answers;

    std::unique_ptr<vx::TXCloud> NewCloud(int m, int n) override
    {
        ++clouds;
        return std::make_unique<vx::TXCloud>(m, n, 1, 0, 0xFFFFFF, nullptr, nullptr);
    }
    bool ContinueAfter(const QString &failure) override
    {
        asked << failure;
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

QList<float> column(const vx::TXCloud &c, int j)
{
    QList<float> r;
    for (int i = 0; i < c.PointCount; ++i)
        r << c.GetValue(i, j);
    return r;
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sheetTable();
    void sheetNameField_data();
    void sheetNameField();
    void sheetValuesThatAreNoNumbers();
    void sheetFailures();
    void sheetStopped_data();
    void sheetStopped();

    void queryTable();
    void queryTextCodesAndRanking();
    void queryLargeAndHugeNumbers();
    void queryReadWhileFetching_data();
    void queryReadWhileFetching();
    void queryStopped_data();
    void queryStopped();
    void queryFailures();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    QString makeWorkbook(const QString &name, const QJsonArray &rows)
    {
        QString error;
        if (!writeWorkbook(path(name), rows, 0, 0, &error))
            qWarning("%s", qPrintable(error));
        return path(name);
    }
    // A data module connected to the test database with the data query's fields listed.
    bool openQuery(Tdm1 &dm, const QString &sql, vx::TFieldKinds &kinds)
    {
        bool re = true;
        if (!dm.Connect(db_, "SYSDBA", re, "", "UTF8", "test"))
            return false;
        dm.IBQ_Data.SetSQL(sql);
        return vx::ListDatabaseFields(dm, kinds, nullptr, nullptr);
    }
    vx::TImportSource querySource(Tdm1 &dm, const vx::TFieldKinds &kinds,
                                  std::vector<int> fields, int nameIndex = 0)
    {
        vx::TImportSource s;
        s.kind = vx::TSourceKind::Database;
        s.dm = &dm;
        s.query.fields = std::move(fields);
        s.query.kinds = kinds;
        s.query.nameBoxIndex = nameIndex;
        return s;
    }
    vx::TImportSource sheetSource(const QString &file, std::vector<int> fields, int nameField = -1)
    {
        vx::TImportSource s;
        s.kind = vx::TSourceKind::Sheet;
        s.path = file;
        s.sheetReader = &vx::sheetReaderFor(file);
        s.sheet.fields = std::move(fields);
        s.sheet.nameField = nameField;
        return s;
    }

    QTemporaryDir dir_;
    QString db_;
    QString grid_;
};

void TestImport::initTestCase()
{
    QVERIFY(dir_.isValid());
    // No application object exists: nothing here can make a window.
    QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // With VX_XLS_READER set (the path of vantorix-reader), every sheet is read in that worker
    // program, as the program reads them.
    if (qEnvironmentVariableIsSet("VX_XLS_READER"))
        vx::TXLSServer::setReader(qEnvironmentVariable("VX_XLS_READER"));

    QJsonArray rows;
    rows.append(row({"Name", "A", "", "B", "C"}));
    for (int r = 1; r <= 150; ++r)
        rows.append(row({QStringLiteral("o%1").arg(r), r, "x", r * 0.5, -r}));
    grid_ = makeWorkbook("grid.xls", rows);

    db_ = path("import.fdb");
    createDatabase(
        db_, "UTF8",
        {"create table T (NAME varchar(20), I integer, F double precision, S varchar(10), "
         "D date, L bigint, B blob sub_type text)",
         "insert into T values ('r1', 5, 2.5, 'b', '2004-01-01', 1099511627777, 'x')",
         "insert into T values ('r2', -3, null, 'A', '2004-01-02', -1099511627777, null)",
         "insert into T values ('r3', 5, 1.5, 'a', null, 9223372036854775807, null)",
         "insert into T values ('r4', null, 0.5, null, '1899-12-30', null, null)",
         "insert into T values (null, 7, 2.5, 'B', '2004-01-01', 3, null)",
         "create table WIDE (NAME varchar(10), X double precision, Y double precision)",
         "insert into WIDE values ('w1', 1e300, 1)",
         "insert into WIDE values ('w2', 2, -1e300)",
         "insert into WIDE values ('w3', 3, 3)",
         "create table EMPTY (A integer, B integer, C integer)",
         "create table BIG (NAME varchar(12), A integer, B double precision, C varchar(8))",
         "execute block as declare i integer = 0; begin while (i < 3000) do begin "
         "insert into BIG values ('o' || :i, :i, :i * 0.5, 'c' || mod(:i, 7)); i = i + 1; end "
         "end"});
}

// ---------------------------------------------------------------------------- sheet

void TestImport::sheetTable()
{
    // Fields: 0 = A, 1 = the empty header, 2 = B, 3 = C.
    TRecordingFeedback fb;
    const vx::TReadResult r = vx::sheetReaderFor(grid_).Read(grid_, {1, {0, 2, 3}, -1}, fb);
    QVERIFY(r.ok());
    QVERIFY(r.messages.isEmpty());
    const vx::TSourceTable &t = r.table;
    QCOMPARE(t.recordCount, 150);
    QCOMPARE(t.columns.size(), size_t(3));
    QCOMPARE(t.columns[0].title, QStringLiteral("A"));
    QCOMPARE(t.columns[2].title, QStringLiteral("C"));
    QCOMPARE(t.columns[1].values[9], 5.0f);
    QCOMPARE(t.columns[2].values[149], -150.0f);
    QCOMPARE(t.names[0], QStringLiteral("o1"));
    QVERIFY(t.failures.empty());
    QCOMPARE(fb.phases, (QStringList{Vxres::ScanDataTable, Vxres::ReadData}));

    // The whole import: no question, ranks of every parameter, no ranking by default.
    THeadlessHost host;
    TRecordingFeedback fb2;
    vx::TImportResult built = vx::RunImport(sheetSource(grid_, {0, 2, 3}), host, fb2);
    QVERIFY(built.ok());
    QCOMPARE(host.clouds, 1);
    QVERIFY(host.asked.isEmpty());
    const vx::TXCloud &c = *built.cloud;
    QCOMPARE(c.PointCount, 150);
    QCOMPARE(c.ParamNames, (QStringList{"A", "B", "C"}));
    QCOMPARE(c.GetRank(0, 2), 149); // C descends
    QCOMPARE(int(c.GetRanked(0)), 0);
    QVERIFY(c.DataLoaded);
    QCOMPARE(fb2.phases, (QStringList{Vxres::ScanDataTable, Vxres::ReadData,
                                      Vxres::AllocatingMemory, Vxres::InitXC,
                                      Vxres::RankingProcess}));
}

void TestImport::sheetNameField_data()
{
    QTest::addColumn<int>("nameBoxIndex");
    QTest::addColumn<QString>("firstName");
    // Kinds of grid.xls: A, (empty header), B, C.
    QTest::newRow("0: first column") << 0 << "o1";
    QTest::newRow("1: A") << 1 << "1";
    QTest::newRow("2: B, past the empty header") << 2 << "0.5";
    QTest::newRow("4: beyond the usable fields") << 4 << "o1";
    QTest::newRow("-1: none chosen") << -1 << "o1";
}

void TestImport::sheetNameField()
{
    QFETCH(int, nameBoxIndex);
    QFETCH(QString, firstName);
    using K = TFieldKind;
    const vx::TFieldKinds kinds{K::ShortInteger, K::Unusable, K::ShortInteger, K::ShortInteger};
    TRecordingFeedback fb;
    const vx::TReadResult r = vx::sheetReaderFor(grid_).Read(
        grid_, {1, {0}, vx::sheetNameField(nameBoxIndex, kinds)}, fb);
    QVERIFY(r.ok());
    QCOMPARE(r.table.names[0], firstName);
}

void TestImport::sheetValuesThatAreNoNumbers()
{
    // A text that is no number, a number beyond the float range (as a number and as a text), and
    // the largest float: only the last is a value.
    const QString file = makeWorkbook(
        "range.xls", QJsonArray{row({"N", "A", "B", "C"}), row({"a", 1, 1e300, "3.5"}),
                                row({"b", "abc", -1e39, "1e300"}), row({"c", 3, 3.4e38, 2})});
    THeadlessHost host;
    TRecordingFeedback fb;
    vx::TImportResult r = vx::RunImport(sheetSource(file, {0, 1, 2}), host, fb);
    QVERIFY(r.ok());
    QCOMPARE(host.asked.size(), 4);
    QCOMPARE(host.asked[0], Vxres::NotValidFloatValue.arg("1E+300"));
    QCOMPARE(host.asked[1], Vxres::NotValidFloatValue.arg("abc"));
    QCOMPARE(host.asked[3], Vxres::NotValidFloatValue.arg("1e300"));
    const vx::TXCloud &c = *r.cloud;
    QCOMPARE(column(c, 0), (QList<float>{1, 0, 3}));
    QCOMPARE(column(c, 1), (QList<float>{0, 0, 3.4e38f}));
    QCOMPARE(column(c, 2), (QList<float>{3.5f, 0, 2}));
    for (int j = 0; j < 3; ++j)
        for (float v : column(c, j))
            QVERIFY(std::isfinite(v));
}

void TestImport::sheetFailures()
{
    THeadlessHost host;
    TRecordingFeedback fb;
    // Not a workbook: the reader's message, no cloud asked for.
    QFile bad(path("bad.xls"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a workbook");
    bad.close();
    vx::TImportResult r = vx::RunImport(sheetSource(path("bad.xls"), {0, 1, 2}), host, fb);
    QCOMPARE(r.status, vx::TReadStatus::Failed);
    QVERIFY(!r.messages.isEmpty());
    QCOMPARE(r.messages[0].title, Xlsres::XLSServerErrorTitle);
    QCOMPARE(host.clouds, 0);
    // Without records.
    const QString empty = makeWorkbook("norecords.xls", QJsonArray{row({"N", "A", "B", "C"})});
    r = vx::RunImport(sheetSource(empty, {0, 1, 2}), host, fb);
    QCOMPARE(r.status, vx::TReadStatus::Failed);
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.messages[0].text, Vxres::NoDataInSheet);
    QCOMPARE(host.clouds, 0);
    // A stop at a question ends the load after that record: no cloud, the rest not asked.
    const QString texts = makeWorkbook(
        "texts.xls", QJsonArray{row({"N", "A", "B", "C"}), row({"a", "x", "y", 1}),
                                row({"b", "z", 2, 3})});
    host.answers = {false};
    r = vx::RunImport(sheetSource(texts, {0, 1, 2}), host, fb);
    QCOMPARE(r.status, vx::TReadStatus::Canceled);
    QVERIFY(!r.cloud);
    QCOMPARE(host.asked.size(), 1);
}

void TestImport::sheetStopped_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("clouds");
    QTest::newRow("scan") << Vxres::ScanDataTable << 0;
    QTest::newRow("read") << Vxres::ReadData << 0;
    QTest::newRow("rank") << Vxres::RankingProcess << 1;
}

void TestImport::sheetStopped()
{
    QFETCH(QString, phase);
    QFETCH(int, clouds);
    THeadlessHost host;
    TRecordingFeedback fb;
    fb.stopIn = phase;
    const vx::TImportResult r = vx::RunImport(sheetSource(grid_, {0, 2, 3}), host, fb);
    QCOMPARE(r.status, vx::TReadStatus::Canceled);
    QVERIFY(!r.cloud);
    QVERIFY(r.messages.isEmpty());
    QCOMPARE(host.clouds, clouds);
    QCOMPARE(fb.phases.last(), phase);
}

// ---------------------------------------------------------------------------- query

void TestImport::queryTable()
{
    Tdm1 dm;
    vx::TFieldKinds kinds;
    QVERIFY(openQuery(dm, "select * from T", kinds));
    using K = TFieldKind;
    QCOMPARE(kinds, (vx::TFieldKinds{K::Text, K::Integer, K::Float, K::Text, K::DateTime,
                                     K::ShortInteger, K::Unusable}));
    TRecordingFeedback fb;
    const vx::TReadResult r = vx::ReadQueryTable(dm, {{1, 2, 4}, kinds, 0}, fb);
    QVERIFY(r.ok());
    const vx::TSourceTable &t = r.table;
    QCOMPARE(t.recordCount, 5);
    QCOMPARE(t.names.toVector(), (std::vector<QString>{"r1", "r2", "r3", "r4", ""}));
    QCOMPARE(t.columns[0].title, QStringLiteral("I"));
    QCOMPARE(t.columns[0].values, (std::vector<float>{5, -3, 5, 0, 7}));
    QCOMPARE(t.columns[1].values, (std::vector<float>{2.5f, 0, 1.5f, 0.5f, 2.5f}));
    // 1 January 2004 is day 37987; 30 December 1899 day 0.
    QCOMPARE(t.columns[2].values, (std::vector<float>{37987, 37988, 0, 0, 37987}));
    QCOMPARE(fb.phases, (QStringList{Vxres::CreatingStringLists}));
}

void TestImport::queryTextCodesAndRanking()
{
    Tdm1 dm;
    vx::TFieldKinds kinds;
    QVERIFY(openQuery(dm, "select * from T", kinds));
    THeadlessHost host;
    TRecordingFeedback fb;
    // Parameters I (integer), F (float), S (text), D (date); the name box's first field, NAME.
    vx::TImportResult r = vx::RunImport(querySource(dm, kinds, {1, 2, 3, 4}), host, fb);
    QVERIFY(r.ok());
    const vx::TXCloud &c = *r.cloud;
    // S: b, A, a, NULL, B -> the list "", A, b: codes 2, 1, 1, 0, 2 as values and ranks.
    QCOMPARE(column(c, 2), (QList<float>{2, 1, 1, 0, 2}));
    QList<int> ranks;
    for (int i = 0; i < 5; ++i)
        ranks << c.GetRank(i, 2);
    QCOMPARE(ranks, (QList<int>{2, 1, 1, 0, 2}));
    // Integers, dates and texts are ranked by default; a text stays ranked.
    QCOMPARE((QList<int>{c.GetRanked(0), c.GetRanked(1), c.GetRanked(2), c.GetRanked(3)}),
             (QList<int>{1, 0, 1, 1}));
    QCOMPARE(r.rankable, (std::vector<bool>{true, true, false, true}));
    using K = TFieldKind;
    QCOMPARE(r.paramKinds, (QList<K>{K::Integer, K::Float, K::Text, K::DateTime}));
    QCOMPARE(r.cloud->GetPoint(0).Name(), QStringLiteral("r1"));
    QCOMPARE(fb.phases,
             (QStringList{Vxres::CreatingStringLists, Vxres::SortStringLists,
                          Vxres::AllocatingMemory, Vxres::InitXC, Vxres::ReadDataFromDB,
                          Vxres::RankingProcess}));
}

void TestImport::queryLargeAndHugeNumbers()
{
    Tdm1 dm;
    vx::TFieldKinds kinds;
    QVERIFY(openQuery(dm, "select NAME, L, I from T", kinds));
    TRecordingFeedback fb;
    const vx::TReadResult big = vx::ReadQueryTable(dm, {{1, 2}, kinds, 0}, fb);
    QVERIFY(big.ok());
    // BIGINT whole, as the nearest float; kind and ranking as for any large integer.
    QCOMPARE(kinds[1], TFieldKind::ShortInteger);
    QCOMPARE(big.table.columns[0].values,
             (std::vector<float>{float(1099511627777LL), float(-1099511627777LL),
                                 float(9223372036854775807LL), 0, 3}));

    // A DOUBLE beyond the float range is a value that is no number: the question, value 0.
    QVERIFY(openQuery(dm, "select * from WIDE", kinds));
    THeadlessHost host;
    vx::TImportResult r = vx::RunImport(querySource(dm, kinds, {1, 2}), host, fb);
    QVERIFY(r.ok());
    QCOMPARE(host.asked.size(), 2);
    QVERIFY2(host.asked[0].startsWith("'1") && host.asked[0].contains("300"),
             qPrintable(host.asked[0]));
    QCOMPARE(column(*r.cloud, 0), (QList<float>{0, 2, 3}));
    QCOMPARE(column(*r.cloud, 1), (QList<float>{1, 0, 3}));
    // Cancel at the question: no cloud.
    host.answers = {false};
    r = vx::RunImport(querySource(dm, kinds, {1, 2}), host, fb);
    QCOMPARE(r.status, vx::TReadStatus::Canceled);
    QVERIFY(!r.cloud);
}

// The records are read while the client still fetches the result; the table is the result's,
// record by record, as if it had been read afterwards.
void TestImport::queryReadWhileFetching_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("wide"); // the type of the last text
    // Many records, fetched over many polling intervals.
    QTest::newRow("narrow records") << 200000 << "varchar(8)";
    // Records of 8 KB in the client's messages: short blocks of them.
    QTest::newRow("wide records") << 30000 << "varchar(2000)";
}

void TestImport::queryReadWhileFetching()
{
    QFETCH(int, rows);
    QFETCH(QString, wide);
    Tdm1 dm;
    vx::TFieldKinds kinds;
    // Texts of VARCHAR and of padded CHAR.
    QVERIFY(openQuery(dm,
                      QStringLiteral("select first %1 a.NAME, a.A + b.A * 3000 as K, a.B, b.C, "
                                     "cast(upper(b.C) as char(6)) as CU, cast(a.C as %2) as CA "
                                     "from BIG a cross join BIG b")
                          .arg(rows)
                          .arg(wide),
                      kinds));
    // The counts shown while the query is not yet open (still fetching): the fetch takes its
    // rows in blocks of 1024, the reading counts every 64 records.
    struct TWatch : vx::TFeedback {
        const TIBQuery *q = nullptr;
        int readWhileFetching = 0;
        void OnCounter() override
        {
            const int n = Counter().split(' ')[0].toInt();
            if (!q->Active() && n % 1024 != 0)
                readWhileFetching = std::max(readWhileFetching, n);
        }
    } fb;
    fb.q = &dm.IBQ_Data;
    const vx::TReadResult r = vx::ReadQueryTable(dm, {{1, 2, 3, 4, 5}, kinds, 0}, fb);
    QVERIFY(r.ok());
    QVERIFY2(fb.readWhileFetching > 0, "no record was read while the result was fetched");
    const TIBQuery &q = dm.IBQ_Data;
    const vx::TSourceTable &t = r.table;
    QCOMPARE(t.recordCount, rows);
    QCOMPARE(q.RecordCount(), rows);
    QCOMPARE(t.names.size(), size_t(rows));
    QCOMPARE(t.columns[2].spellings.size(), size_t(7)); // c0 .. c6
    QCOMPARE(t.columns[3].spellings.size(), size_t(7)); // C0 .. C6, the padding dropped
    for (int i = 0; i < t.recordCount; ++i) {
        if (t.names[size_t(i)] != q.FieldAt(0, i).AsString())
            QFAIL(qPrintable(QStringLiteral("name of record %1").arg(i)));
        for (int j : {0, 1}) {
            const vx::TTableColumn &c = t.columns[size_t(j)];
            if (c.values[size_t(i)] != float(q.FieldAt(j + 1, i).AsFloat()))
                QFAIL(qPrintable(QStringLiteral("value %1 of record %2").arg(j).arg(i)));
        }
        for (int j : {2, 3, 4}) {
            const vx::TTableColumn &c = t.columns[size_t(j)];
            const QString text = c.spellings[size_t(c.spellingOf[size_t(i)])];
            if (text != q.FieldAt(j + 1, i).AsString())
                QFAIL(qPrintable(QStringLiteral("text %1 of record %2: %3").arg(j).arg(i).arg(text)));
        }
    }
}

void TestImport::queryStopped_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("clouds");
    QTest::newRow("fetch and first pass") << Vxres::CreatingStringLists << 0;
    QTest::newRow("sort") << Vxres::SortStringLists << 0;
    QTest::newRow("read") << Vxres::ReadDataFromDB << 1;
    QTest::newRow("rank") << Vxres::RankingProcess << 1;
}

void TestImport::queryStopped()
{
    QFETCH(QString, phase);
    QFETCH(int, clouds);
    Tdm1 dm;
    vx::TFieldKinds kinds;
    QVERIFY(openQuery(dm, "select NAME, A, B, C from BIG", kinds));
    THeadlessHost host;
    TRecordingFeedback fb;
    fb.stopIn = phase;
    const vx::TImportResult r = vx::RunImport(querySource(dm, kinds, {1, 2, 3}), host, fb);
    QCOMPARE(r.status, vx::TReadStatus::Canceled);
    QVERIFY(!r.cloud);
    QCOMPARE(host.clouds, clouds);
    QCOMPARE(fb.phases.last(), phase);
}

void TestImport::queryFailures()
{
    Tdm1 dm;
    vx::TFieldKinds kinds;
    QVERIFY(openQuery(dm, "select * from EMPTY", kinds));
    THeadlessHost host;
    TRecordingFeedback fb;
    vx::TImportResult r = vx::RunImport(querySource(dm, kinds, {0, 1, 2}), host, fb);
    QCOMPARE(r.status, vx::TReadStatus::Failed);
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.messages[0].kind, vx::MsgKind::Info);
    QCOMPARE(r.messages[0].text, Vxres::NoDataInQuery);
    // A query that cannot run: its failure is carried, not shown.
    dm.IBQ_Data.SetSQL("select A, B, C from NO_SUCH_TABLE");
    r = vx::RunImport(querySource(dm, kinds, {0, 1, 2}), host, fb);
    QCOMPARE(r.status, vx::TReadStatus::Failed);
    QCOMPARE(r.messages.size(), 1);
    QVERIFY(r.messages[0].text.startsWith(Vxres::SQLExecError + "\n\n"));
    QCOMPARE(host.clouds, 0);
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
