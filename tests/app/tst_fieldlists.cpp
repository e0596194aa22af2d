// Field lists of a sheet (workbooks written by python3-xlwt) and of a query (an embedded Firebird
// database made by the test), shown in a real QComboBox and QListWidget.
#include "app/FieldLists.h"
#include "data/DbTestUtil.h"
#include "data/db/Tdm1.h"
#include "data/XlsTestUtil.h"
#include "data/xls/TXLSServer.h"
#include "support/TestUi.h"

#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The kinds as the codes kept in files.
QList<int> kinds(const vx::TFieldKinds &list)
{
    // Entries without a usable kind stay in the result as -1, so positions still match the fields
    // of the source.
    QList<int> r;
    for (vx::TFieldKind k : list)
        r << vx::fieldKindCode(k);
    return r;
}

QStringList items(const QComboBox &box)
{
    QStringList r;
    for (int i = 0; i < box.count(); ++i)
        r << box.itemText(i);
    return r;
}

QStringList items(const QListWidget &list)
{
    QStringList r;
    for (int i = 0; i < list.count(); ++i)
        r << list.item(i)->text();
    return r;
}

// Only a full check counts as true; an item with a partial check would come out as false.
QList<bool> checks(const QListWidget &list)
{
    QList<bool> r;
    for (int i = 0; i < list.count(); ++i)
        r << (list.item(i)->checkState() == Qt::Checked);
    return r;
}

// Lists filled with something else, to see what a call changes.
struct Lists {
    // The two widgets stand before the adapters because the adapters take their addresses. Members
    // are built in this order and destroyed in reverse, so the adapters go first.
    QComboBox box;
    QListWidget list;
    vx::TComboBoxNameBox names{&box};
    vx::TListWidgetCheckList checkList{&list};
    vx::TFieldKinds fieldKinds;

    // Puts one recognisable entry into each list. After a successful call "old" must be gone, and
    // after a failed one it must still be there.
    void prefill()
    {
        box.addItem("old");
        checkList.Add("old");
        fieldKinds.append(vx::TFieldKind::Decimal);
    }
    // Meaningful only after prefill(): the 5 is the code of the Decimal kind appended there. The
    // selection of the box and the check marks are not compared.
    bool untouched() const
    {
        return items(box) == QStringList{"old"} && items(list) == QStringList{"old"} &&
               kinds(fieldKinds) == QList<int>{5};
    }
};

} // namespace

// Both sources are held to the same contract: a successful call replaces the contents of the lists
// it is given, a failed one returns false and changes none of them, and a null list is skipped.
class TestFieldLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void comboBoxAddSelectsNothing();
    void sheetFields_data();
    void sheetFields();
    void sheetWithoutOpenSheet();
    void sheetListsMayBeAbsent();

    void kindOfType_data();
    void kindOfType();
    void databaseFields_data();
    void databaseFields();
    void databaseAllUnusable();
    void databaseInactiveEmptySql();
    void databaseSqlFailure();
    void databaseListsMayBeAbsent();

private:
    // Within this class the name hides QObject::connect, so a signal connection here would need
    // the qualified form. Each test connects a Tdm1 of its own, so no SQL text or open query
    // carries over to the next test.
    bool connect(Tdm1 &dm)
    {
        bool re = true;
        return dm.Connect(db_, "SYSDBA", re, "", "UTF8", "secret");
    }

    // Holds the workbooks and the database for all tests; the directory is deleted with the test
    // object.
    QTemporaryDir dir_;
    QString db_;
};

// Runs once before the other tests, and a failure here keeps them from running. The columns of T
// cover text, whole, floating, decimal and date types, plus the two blobs C and D, which no list
// can use.
void TestFieldLists::initTestCase()
{
    QVERIFY(dir_.isValid());
    vx::installMessageRouting();
    QString error;
    QVERIFY2(vxtest::makeXlsFixtures(dir_.path(), &error), qPrintable(error));
    db_ = dir_.filePath("fields.fdb");
    vxtest::createDatabase(db_, "UTF8",
                           {"create table T (NAME varchar(20), A integer, B double precision, "
                            "C blob sub_type text, D blob sub_type binary, S smallint, G bigint, "
                            "DT date, TM time, TS timestamp, N numeric(9,2), F float, CH char(4))",
                            "insert into T (NAME, A, B, S) values ('Иванов', 1, 2.5, 3)",
                            "insert into T (NAME, A, B) values ('Петров', 2, 3.5)"});
}

// A plain QComboBox selects the first item added to an empty box, so the adapter has to undo that.
// After "a" and "b" the index is still -1; once 1 is set, adding "c" leaves it at 1.
void TestFieldLists::comboBoxAddSelectsNothing()
{
    QComboBox box;
    vx::TComboBoxNameBox names(&box);
    names.Add("a");
    names.Add("b");
    QCOMPARE(names.ItemIndex(), -1);
    names.SetItemIndex(1);
    names.Add("c");
    QCOMPARE(names.ItemIndex(), 1);
    QCOMPARE(box.currentText(), QStringLiteral("b"));
}

// The kinds start at the second column, so there is one fewer than there are columns. In
// headers.xls the values 0, 0, -1, 0, -1 stand for P1, P2, a blank, P4 and a blank. P4 is
// therefore the third item of the check list but has index 3 among the kinds, and code that goes
// from an item to its column must count the -1 entries too.
void TestFieldLists::sheetFields_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("checkItems");

    // Empty first header: the default entry; empty (or blank) headers: kind -1, in no list;
    // blanks around a header are removed.
    QTest::newRow("empty headers")
        << "headers.xls" << QList<int>{0, 0, -1, 0, -1}
        << QStringList{"<По умолчанию>", "P1", "P2", "P4"} << QStringList{"P1", "P2", "P4"};
    // The first column is a name candidate only.
    QTest::newRow("header in row 1") << "basic.xls" << QList<int>{0, 0, 0, 0}
                                     << QStringList{"Имя", "Целое", "Вещественное", "Дата", "Пусто"}
                                     << QStringList{"Целое", "Вещественное", "Дата", "Пусто"};
    // The table does not start at A1 here: the names come from the first used row and column, so
    // Название in column B is the name candidate and X and Y are the two fields.
    QTest::newRow("header in row 3 from column B")
        << "offset.xls" << QList<int>{0, 0} << QStringList{"Название", "X", "Y"}
        << QStringList{"X", "Y"};
    // An open sheet with no cells is a success and not a failure: the old entries go and the
    // default name entry remains.
    QTest::newRow("sheet without cells")
        << "nocells.xls" << QList<int>{} << QStringList{"<По умолчанию>"} << QStringList{};
}

void TestFieldLists::sheetFields()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, names);
    QFETCH(QStringList, checkItems);

    vxtest::TTestUi ui;
    vx::TXLSServer xls;
    QVERIFY(xls.OpenFile(dir_.filePath(file), 1));
    Lists l;
    l.prefill();
    QVERIFY(vx::ListSheetFields(xls, l.fieldKinds, &l.names, &l.checkList));
    // The leading :: is needed because the fetched variable kinds hides the function of the same
    // name.
    QCOMPARE(::kinds(l.fieldKinds), kinds);
    QCOMPARE(items(l.box), names);
    // Adding items selects nothing, so index 0 shows that the call itself picks the first entry.
    QCOMPARE(l.box.currentIndex(), 0);
    QCOMPARE(items(l.list), checkItems);
    // The name column is not among these items, so there is nothing to leave unchecked, unlike
    // with a query.
    QCOMPARE(checks(l.list), QList<bool>(checkItems.size(), true));
    QVERIFY(ui.messages.isEmpty());
}

void TestFieldLists::sheetWithoutOpenSheet()
{
    vxtest::TTestUi ui;
    vx::TXLSServer xls;
    Lists l;
    l.prefill();
    QVERIFY(!vx::ListSheetFields(xls, l.fieldKinds, &l.names, &l.checkList));
    QVERIFY(l.untouched());
    // Opening and then closing a book must have the same result as never opening one: what counts
    // is the present state of the server object.
    QVERIFY(xls.OpenFile(dir_.filePath("basic.xls"), 1));
    QVERIFY(xls.CloseWorkbook());
    QVERIFY(!vx::ListSheetFields(xls, l.fieldKinds, &l.names, &l.checkList));
    QVERIFY(l.untouched());
    QVERIFY(ui.messages.isEmpty());
}

void TestFieldLists::sheetListsMayBeAbsent()
{
    vx::TXLSServer xls;
    QVERIFY(xls.OpenFile(dir_.filePath("headers.xls"), 1));
    Lists l;
    l.prefill();
    // The kinds are filled even when both lists are absent, and the box keeps its old entry.
    QVERIFY(vx::ListSheetFields(xls, l.fieldKinds, nullptr, nullptr));
    QCOMPARE(kinds(l.fieldKinds), (QList<int>{0, 0, -1, 0, -1}));
    QCOMPARE(items(l.box), QStringList{"old"});

    QVERIFY(vx::ListSheetFields(xls, l.fieldKinds, nullptr, &l.checkList));
    QCOMPARE(items(l.list), (QStringList{"P1", "P2", "P4"}));
    QCOMPARE(checks(l.list), (QList<bool>{true, true, true}));

    // The call before left three items. Clearing them makes the later count of 0 show that a call
    // without a check list did not fill it.
    l.list.clear();
    QVERIFY(vx::ListSheetFields(xls, l.fieldKinds, &l.names, nullptr));
    QCOMPARE(items(l.box), (QStringList{"<По умолчанию>", "P1", "P2", "P4"}));
    QCOMPARE(l.box.currentIndex(), 0);
    QCOMPARE(l.list.count(), 0);
}

// Type names are matched by exact case: "Integer" gives 1, while "integer" gives -1 like an
// unknown type. Several names share a code, such as the three date and time types with 2.
void TestFieldLists::kindOfType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    const std::pair<const char *, int> table[] = {
        {"Smallint", 0},   {"Word", 0},  {"Boolean", 0},  {"Largeint", 0}, {"Integer", 1},
        {"Date", 2},       {"Time", 2},  {"DateTime", 2}, {"String", 3},   {"FixedChar", 3},
        {"WideString", 3}, {"Float", 4}, {"Currency", 5}, {"Decimal", 5},  {"", -1},
        {"Blob", -1},      {"Memo", -1}, {"integer", -1},
    };
    // The empty type name gets a readable row name in its place, so a failure can be told apart in
    // the output.
    for (const auto &[type, kind] : table)
        QTest::newRow(*type ? type : "no type") << QString::fromLatin1(type) << kind;
}

// Ties the two functions together: a type is text exactly when its kind code is 3.
void TestFieldLists::kindOfType()
{
    QFETCH(QString, type);
    QFETCH(int, kind);
    QCOMPARE(vx::fieldKindCode(vx::fieldKindOfType(type)), kind);
    QCOMPARE(vx::isTextFieldType(type), kind == 3);
}

// The name box offers the usable fields and selects the first text field, or the first usable
// field if there is no text. The check list holds the same fields with their types, all checked
// except the one selected as the name.
void TestFieldLists::databaseFields_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("checkItems");
    QTest::addColumn<QList<bool>>("checked");

    QTest::newRow("NAME A B C") << "select NAME, A, B, C from T" << QList<int>{3, 1, 4, -1}
                                << QStringList{"NAME", "A", "B"} << 0
                                << QStringList{"NAME [String]", "A [Integer]", "B [Float]"}
                                << QList<bool>{false, true, true};
    // C is a blob and drops out, so A moves from field 1 to item 0, is selected as the name and is
    // left unchecked.
    QTest::newRow("no text field: the first usable one")
        << "select C, A, B from T" << QList<int>{-1, 1, 4} << QStringList{"A", "B"} << 0
        << QStringList{"A [Integer]", "B [Float]"} << QList<bool>{false, true};
    // D drops out, so NAME is field 2 of the query but item 1 of the lists. That item is selected
    // and unchecked; CH is text too, but comes later and stays checked.
    QTest::newRow("first text field after others")
        << "select A, D, NAME, CH from T" << QList<int>{1, -1, 3, 3}
        << QStringList{"A", "NAME", "CH"} << 1
        << QStringList{"A [Integer]", "NAME [String]", "CH [String]"}
        << QList<bool>{true, false, true};
    QTest::newRow("other kinds") << "select S, G, DT, TM, TS, N, F from T"
                                 << QList<int>{0, 0, 2, 2, 2, 5, 4}
                                 << QStringList{"S", "G", "DT", "TM", "TS", "N", "F"} << 0
                                 << QStringList{"S [Smallint]", "G [Largeint]",  "DT [Date]",
                                                "TM [Time]",    "TS [DateTime]", "N [Decimal]",
                                                "F [Float]"}
                                 << QList<bool>{false, true, true, true, true, true, true};
    // The quoted alias keeps its case and its Cyrillic letters, and it appears in both lists in
    // place of the column name.
    QTest::newRow("alias is the label")
        << "select A as \"Число\", NAME as N2 from T" << QList<int>{1, 3}
        << QStringList{"Число", "N2"} << 1 << QStringList{"Число [Integer]", "N2 [String]"}
        << QList<bool>{true, false};
}

void TestFieldLists::databaseFields()
{
    QFETCH(QString, sql);
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, names);
    QFETCH(int, selected);
    QFETCH(QStringList, checkItems);
    QFETCH(QList<bool>, checked);

    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connect(dm));
    // The SQL has to be set before the call, which prepares this statement to learn its fields.
    dm.IBQ_Data.SetSQL(sql);
    Lists l;
    l.prefill();
    QVERIFY(vx::ListDatabaseFields(dm, l.fieldKinds, &l.names, &l.checkList));
    // The fields come from the prepared statement: nothing was run or fetched.
    QVERIFY(dm.IBQ_Data.Prepared());
    QVERIFY(!dm.IBQ_Data.Active());
    QCOMPARE(dm.IBQ_Data.RecordCount(), 0);
    QCOMPARE(::kinds(l.fieldKinds), kinds);
    QCOMPARE(items(l.box), names);
    QCOMPARE(l.box.currentIndex(), selected);
    QCOMPARE(items(l.list), checkItems);
    QCOMPARE(checks(l.list), checked);
    QVERIFY(ui.messages.isEmpty());

    // With the query already open the same lists come again.
    QVERIFY(vx::ListDatabaseFields(dm, l.fieldKinds, &l.names, &l.checkList));
    // A second call must replace and not append: for "NAME A B C" there are still 4 kinds, not 8.
    QCOMPARE(::kinds(l.fieldKinds), kinds);
    QCOMPARE(items(l.list), checkItems);
}

// A valid query without a single usable field still succeeds. Both lists end up empty, yet the
// kinds keep a -1 for each of the two fields.
void TestFieldLists::databaseAllUnusable()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connect(dm));
    dm.IBQ_Data.SetSQL("select C, D from T");
    Lists l;
    l.prefill();
    QVERIFY(vx::ListDatabaseFields(dm, l.fieldKinds, &l.names, &l.checkList));
    QCOMPARE(kinds(l.fieldKinds), (QList<int>{-1, -1}));
    QCOMPARE(l.box.count(), 0);
    QCOMPARE(l.box.currentIndex(), -1);
    QCOMPARE(l.list.count(), 0);
    QVERIFY(ui.messages.isEmpty());
}

// With no SQL text there is nothing to prepare: the call returns false without a message and
// leaves the lists alone.
void TestFieldLists::databaseInactiveEmptySql()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connect(dm));
    QVERIFY(!dm.IBQ_Data.Active());
    QVERIFY(dm.IBQ_Data.SQL().isEmpty());
    Lists l;
    l.prefill();
    QVERIFY(!vx::ListDatabaseFields(dm, l.fieldKinds, &l.names, &l.checkList));
    QVERIFY(l.untouched());
    QVERIFY(ui.messages.isEmpty());
}

void TestFieldLists::databaseSqlFailure()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connect(dm));
    // The text is well formed but names a missing column, so the error comes from the database
    // when the statement is prepared.
    dm.IBQ_Data.SetSQL("select NO_SUCH_COLUMN from T");
    Lists l;
    l.prefill();
    QVERIFY(!vx::ListDatabaseFields(dm, l.fieldKinds, &l.names, &l.checkList));
    QVERIFY(l.untouched());
    QCOMPARE(ui.messages.size(), 1); // reported once, by the data module
    QCOMPARE(int(ui.messages[0].kind), int(vx::MsgKind::Stop));
}

void TestFieldLists::databaseListsMayBeAbsent()
{
    Tdm1 dm;
    QVERIFY(connect(dm));
    dm.IBQ_Data.SetSQL("select A, NAME, C from T");
    Lists l;
    // C keeps its place as -1 in the kinds, although the lists below show only A and NAME.
    QVERIFY(vx::ListDatabaseFields(dm, l.fieldKinds, nullptr, nullptr));
    QCOMPARE(kinds(l.fieldKinds), (QList<int>{1, 3, -1}));

    // Without a name box nothing is unchecked.
    QVERIFY(vx::ListDatabaseFields(dm, l.fieldKinds, nullptr, &l.checkList));
    QCOMPARE(items(l.list), (QStringList{"A [Integer]", "NAME [String]"}));
    QCOMPARE(checks(l.list), (QList<bool>{true, true}));

    QVERIFY(vx::ListDatabaseFields(dm, l.fieldKinds, &l.names, nullptr));
    QCOMPARE(items(l.box), (QStringList{"A", "NAME"}));
    // The name is chosen without a check list too: NAME is the first text field and item 1.
    QCOMPARE(l.box.currentIndex(), 1);
}

// Creates a QApplication before the tests run, which the combo boxes and list widgets need.
QTEST_MAIN(TestFieldLists)
#include "tst_fieldlists.moc"
