// The data module against the embedded Firebird engine: database files made by the test.
#include "DbTestUtil.h"
#include "support/TestUi.h"

#include "Vxres.h"
#include "data/db/Tdm1.h"

#include <QtTest>
#include <cmath>

using vxtest::createDatabase;

// Runs the data module against real Firebird database files and checks what it connects to, reads,
// refuses and reports. initTestCase builds two databases that many tests share, and init resets
// the locale before each run. A typical test makes its own Tdm1, connects, gives IBQ_Data a
// statement, opens it and compares fields, while a TTestUi on the stack collects the messages that
// would have been boxes. Because the files outlive the single test, a test that changes a shared
// table has to put it back. The number parsers at the end are static and need no connection.
class TestDm1 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void connectWritesTheFourParameters();
    void connectRefusesMissingFilesSilently_data();
    void connectRefusesMissingFilesSilently();
    void connectReportsOtherFailuresWithTheirCode();
    void reconnectFlag();
    void paramsDiffer_data();
    void paramsDiffer();
    void paramsDifferWithEmptyStoredPassword();

    void fieldTypesNamesAndKinds_data();
    void fieldTypesNamesAndKinds();
    void fieldReadings_data();
    void fieldReadings();
    void nullsReadAsEmptyAndZero();
    void exactDigitsOfNumeric18_6();
    void decimalTextFollowsTheLocale();
    void dateTimeTexts();
    void emptyResultStandsAtTheEnd();
    void firstGivesTheSameRecordsWithoutRunningAgain();
    void cyrillicText_data();
    void cyrillicText();
    void charsetIdsMatchTheEngine();
    void charsetsOfTheDialogList_data();
    void charsetsOfTheDialogList();
    void singleByteSetsAgreeWithTheEngine();

    void badSqlIsReported_data();
    void badSqlIsReported();
    void statementsWithoutRowsAreNotRun_data();
    void statementsWithoutRowsAreNotRun();
    void queryClosesWithTheConnection();

    void tableNamesAndFields();
    void tableThatCannotBeOpened();

    void parseIntChecked_data();
    void parseIntChecked();
    void parseFloatChecked_data();
    void parseFloatChecked();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    // Passes a fresh reconnect flag that is set, and throws away what Connect makes of it. Tests
    // about the flag itself therefore call Connect directly. The user is SYSDBA and the role is
    // empty in each call made through here.
    bool connectTo(Tdm1 &dm, const QString &file, const QString &charset = "UTF8",
                   const QString &password = "secret")
    {
        bool re = true;
        return dm.Connect(file, "SYSDBA", re, "", charset, password);
    }

    // QTemporaryDir deletes the folder with its contents when the test object goes, so the
    // database files made here last for the whole run and no longer.
    QTemporaryDir dir_;
    // Both paths are empty until initTestCase has filled them.
    QString typesDb_;
    QString ordersDb_;
};

// ALLTYPES gets two rows: one with a value in each column but the array, marked by C_LAST = 7, and
// one where everything is null. Tests pick between them with "C_LAST = 7" and "C_LAST is null", so
// a further row must keep clear of both conditions. CLIENTS holds IDs 1, 2 and 3, whose count and
// sum other tests compare.
void TestDm1::initTestCase()
{
    QVERIFY(dir_.isValid());
    vx::installMessageRouting();
    typesDb_ = path("types.fdb");
    createDatabase(
        typesDb_, "UTF8",
        {"create table ALLTYPES (C_CHAR char(6), C_VARCHAR varchar(20), C_SMALL smallint, "
         "C_INT integer, C_BIG bigint, C_FLOAT float, C_DOUBLE double precision, "
         "C_N42 numeric(4,2), C_N90 numeric(9,0), C_N92 numeric(9,2), C_N94 numeric(9,4), "
         "C_N95 numeric(9,5), C_N184 numeric(18,4), C_N186 numeric(18,6), C_D152 decimal(15,2), "
         "C_DATE date, C_TIME time, C_TS timestamp, C_TEXTBLOB blob sub_type text, "
         "C_BIN blob sub_type binary, C_BOOL boolean, C_ARR integer[3], C_LAST integer)",
         "insert into ALLTYPES (C_CHAR, C_VARCHAR, C_SMALL, C_INT, C_BIG, C_FLOAT, C_DOUBLE, "
         "C_N42, C_N90, C_N92, C_N94, C_N95, C_N184, C_N186, C_D152, C_DATE, C_TIME, C_TS, "
         "C_TEXTBLOB, C_BIN, C_BOOL, C_LAST) values ('ab', 'Строка', -32768, 2147483647, "
         "9000000000, 1.5, -2.5, -12.34, 123456789, 1234567.89, 12345.6789, 1234.56789, "
         "-922337203685477.5807, 123456789012.345678, 0.05, '2024-02-29', '18:00:00', "
         "'1900-01-01 06:00:00', 'текст', x'0102', true, 7)",
         "insert into ALLTYPES (C_LAST) values (null)",
         "create table EMPTY_T (ID integer, NAME varchar(10))",
         "create table CLIENTS (ID integer, NAME varchar(30), PRICE numeric(9,2))",
         "create table \"beta\" (\"x y\" integer, Z integer)", "create table ALPHA (A integer)",
         "create view V_CLIENTS as select ID, NAME from CLIENTS",
         "insert into CLIENTS values (1, 'Иванов', 10.5)",
         "insert into CLIENTS values (2, 'Петров', 20)",
         "insert into CLIENTS values (3, null, null)"});
    // The second database differs from the first in file, character set and tables, so after a
    // reconnect a test can tell from the data which one it is reading.
    ordersDb_ = path("orders.fdb");
    createDatabase(ordersDb_, "WIN1251",
                   {"create table ORDERS (ID integer, NOTE varchar(20))",
                    "insert into ORDERS values (1, 'один')"});
}

// Qt Test calls this before each test function and each data row. Several tests switch the default
// locale to Russian and leave it so; without the reset, the decimal point expected in
// fieldReadings would turn into a comma, depending on which test ran before.
void TestDm1::init()
{
    QLocale::setDefault(QLocale::c());
}

// Connects although the flag is clear, since there is no connection yet to keep. The blanks around
// the file name must be gone from DatabaseName, and the parameter list is compared as a whole: its
// order counts, and the empty role still has its entry.
void TestDm1::connectWritesTheFourParameters()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    bool re = false;
    QVERIFY(dm.Connect("  " + typesDb_ + " ", "SYSDBA", re, "", "UTF8", "secret"));
    QVERIFY(dm.IBDatabase1.Connected());
    QCOMPARE(dm.IBDatabase1.DatabaseName(), typesDb_);
    QCOMPARE(dm.IBDatabase1.Params(), QStringList({"user_name=SYSDBA", "password=secret",
                                                   "lc_ctype=UTF8", "sql_role_name="}));
    QCOMPARE(dm.IBDatabase1.Param("lc_ctype"), QString("UTF8"));
    QVERIFY(ui.messages.isEmpty());
}

// The folder row matters because /tmp exists: a check for mere existence would let it through to
// the engine, which would then fail with a box.
void TestDm1::connectRefusesMissingFilesSilently_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("missing file") << "/nonexistent/folder/x.fdb";
    QTest::newRow("a folder") << "/tmp";
}

// A refusal leaves the flag as it was, still set, so the next attempt connects anew. No message is
// expected for any of these names.
void TestDm1::connectRefusesMissingFilesSilently()
{
    QFETCH(QString, name);
    vxtest::TTestUi ui;
    Tdm1 dm;
    bool re = true;
    QVERIFY(!dm.Connect(name, "SYSDBA", re, "", "UTF8", "secret"));
    QVERIFY(!dm.IBDatabase1.Connected());
    QVERIFY(re);
    QVERIFY(ui.messages.isEmpty());
}

// The file exists, so the silent refusal does not apply and the engine itself has to reject the
// 16384 bytes of 'x'. That failure must show one Stop box with the engine's text and code, and the
// password handed to Connect must not turn up in it.
void TestDm1::connectReportsOtherFailuresWithTheirCode()
{
    const QString junk = path("junk.fdb");
    {
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(16384, 'x'));
    }
    vxtest::TTestUi ui;
    Tdm1 dm;
    bool re = true;
    QVERIFY(!dm.Connect(junk, "SYSDBA", re, "", "UTF8", "pw-not-shown"));
    QVERIFY(re);
    QCOMPARE(ui.messages.size(), 1);
    const vxtest::Shown &m = ui.messages[0];
    QCOMPARE(m.kind, vx::MsgKind::Stop);
    QCOMPARE(m.title, Vxres::ConnectDBError);
    // The pattern is anchored at both ends and the dot also matches line breaks, because the
    // engine's text may run over several lines. What remains fixed is the blank line and the code
    // at the very end, which the second group captures.
    const QRegularExpression shape("^(.+)\n\n" + Vxres::ErrorCode + ": (\\d+)$",
                                   QRegularExpression::DotMatchesEverythingOption);
    const auto match = shape.match(m.text);
    QVERIFY2(match.hasMatch(), qPrintable(m.text));
    QVERIFY(match.captured(2).toLong() > 335544000);
    // The I/O error code must not be what comes out here: the junk file could be read, only its
    // content is wrong.
    QVERIFY(match.captured(2).toLong() != vx::db::IscIoError);
    QVERIFY(!m.text.contains("pw-not-shown"));
}

// Walks one module through the three outcomes of Connect while it is connected: kept as it is,
// replaced, and lost. The order matters, since each step starts from the connection the step
// before left behind.
void TestDm1::reconnectFlag()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select ID from CLIENTS");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));

    // Flag clear: nothing is touched, not even for another file.
    bool re = false;
    // Connect answers true here although the file asked for is not the one connected. A caller
    // that wants the new parameters to take effect has to set the flag first.
    QVERIFY(dm.Connect(ordersDb_, "SYSDBA", re, "", "WIN1251", "secret"));
    QCOMPARE(dm.IBDatabase1.DatabaseName(), typesDb_);
    QVERIFY(dm.IBQ_Data.Active());

    // Flag set: disconnects (closing the query), connects anew, clears the flag.
    re = true;
    QVERIFY(dm.Connect(ordersDb_, "SYSDBA", re, "", "WIN1251", "secret"));
    QVERIFY(!re);
    QCOMPARE(dm.IBDatabase1.DatabaseName(), ordersDb_);
    QVERIFY(!dm.IBQ_Data.Active());
    dm.IBQ_Data.SetSQL("select NOTE from ORDERS");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsString(), QString("один"));

    // A failed reconnect leaves the program unconnected.
    re = true;
    // The old connection is closed before the new file is looked at, so a missing file costs the
    // user the working connection. It stays silent like any other missing file.
    QVERIFY(!dm.Connect(path("gone.fdb"), "SYSDBA", re, "", "WIN1251", "secret"));
    QVERIFY(!dm.IBDatabase1.Connected());
    QVERIFY(ui.messages.isEmpty());
}

// Each row after the first changes a single parameter against the connection made in the test. The
// "user case" and "charset case" rows show that the comparison is case-sensitive: "sysdba" differs
// from "SYSDBA".
void TestDm1::paramsDiffer_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("differ");
    const QString f = QStringLiteral("@types");
    QTest::newRow("same") << f << "SYSDBA"
                          << ""
                          << "WIN1251"
                          << "secret" << false;
    QTest::newRow("other file") << "@orders"
                                << "SYSDBA"
                                << ""
                                << "WIN1251"
                                << "secret" << true;
    QTest::newRow("user case") << f << "sysdba"
                               << ""
                               << "WIN1251"
                               << "secret" << true;
    QTest::newRow("password") << f << "SYSDBA"
                              << ""
                              << "WIN1251"
                              << "Secret" << true;
    QTest::newRow("charset case") << f << "SYSDBA"
                                  << ""
                                  << "win1251"
                                  << "secret" << true;
    QTest::newRow("role") << f << "SYSDBA"
                          << "ADMIN"
                          << "WIN1251"
                          << "secret" << true;
}

// ParamsDiffer also answers true without a connection, even for matching values. This is checked
// before the first connect and again after Close, so parameters left from a closed connection do
// not count as current.
void TestDm1::paramsDiffer()
{
    QFETCH(QString, file);
    QFETCH(QString, user);
    QFETCH(QString, role);
    QFETCH(QString, charset);
    QFETCH(QString, password);
    QFETCH(bool, differ);
    // "@types" and "@orders" in the rows stand for the real paths; anything but "@types" becomes
    // the orders file. That file is only compared by name here and never opened.
    file = file == "@types" ? typesDb_ : ordersDb_;
    Tdm1 dm;
    QVERIFY(dm.ParamsDiffer(typesDb_, "SYSDBA", "", "WIN1251", "secret")); // not connected
    bool re = false;
    QVERIFY(dm.Connect(typesDb_, "SYSDBA", re, "", "WIN1251", "secret"));
    QCOMPARE(dm.ParamsDiffer(file, user, role, charset, password), differ);
    dm.IBDatabase1.Close();
    QVERIFY(dm.ParamsDiffer(typesDb_, "SYSDBA", "", "WIN1251", "secret"));
}

// With an empty password in the connection, even the very same five values are reported as
// different. Code that reconnects on this answer will therefore do so each time for such a
// connection.
void TestDm1::paramsDifferWithEmptyStoredPassword()
{
    Tdm1 dm;
    bool re = false;
    QVERIFY(dm.Connect(typesDb_, "SYSDBA", re, "", "UTF8", ""));
    QVERIFY(dm.ParamsDiffer(typesDb_, "SYSDBA", "", "UTF8", ""));
}

// The kind is the number from fieldKindCode; blobs have an empty type name and kind -1. Numerics
// are sorted by their scale, not their storage: none gives Integer, as in numeric(9,0), up to four
// digits gives Decimal, and five or more gives Float, so numeric(9,4) is 5 and numeric(9,5) is 4.
// Smallint, Largeint and Boolean share kind 0.
void TestDm1::fieldTypesNamesAndKinds_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<int>("kind");
    QTest::newRow("char") << "C_CHAR"
                          << "String" << 3;
    QTest::newRow("varchar") << "C_VARCHAR"
                             << "String" << 3;
    QTest::newRow("smallint") << "C_SMALL"
                              << "Smallint" << 0;
    QTest::newRow("integer") << "C_INT"
                             << "Integer" << 1;
    QTest::newRow("bigint") << "C_BIG"
                            << "Largeint" << 0;
    QTest::newRow("float") << "C_FLOAT"
                           << "Float" << 4;
    QTest::newRow("double") << "C_DOUBLE"
                            << "Float" << 4;
    QTest::newRow("numeric(4,2) as smallint") << "C_N42"
                                              << "Decimal" << 5;
    QTest::newRow("numeric(9,0) is an integer") << "C_N90"
                                                << "Integer" << 1;
    QTest::newRow("numeric(9,2)") << "C_N92"
                                  << "Decimal" << 5;
    QTest::newRow("numeric(9,4)") << "C_N94"
                                  << "Decimal" << 5;
    QTest::newRow("numeric(9,5)") << "C_N95"
                                  << "Float" << 4;
    QTest::newRow("numeric(18,4)") << "C_N184"
                                   << "Decimal" << 5;
    QTest::newRow("numeric(18,6)") << "C_N186"
                                   << "Float" << 4;
    QTest::newRow("decimal(15,2)") << "C_D152"
                                   << "Decimal" << 5;
    QTest::newRow("date") << "C_DATE"
                          << "Date" << 2;
    QTest::newRow("time") << "C_TIME"
                          << "Time" << 2;
    QTest::newRow("timestamp") << "C_TS"
                               << "DateTime" << 2;
    QTest::newRow("text blob") << "C_TEXTBLOB"
                               << "" << -1;
    QTest::newRow("binary blob") << "C_BIN"
                                 << "" << -1;
    QTest::newRow("boolean") << "C_BOOL"
                             << "Boolean" << 0;
    QTest::newRow("alias") << "LAST_ONE"
                           << "Integer" << 1;
}

// The array column sits between C_BOOL and C_LAST, so the fields behind it move up by one:
// LAST_ONE is the 24th column of the statement but has field index 22. Reading by column number
// would hit the wrong field from there on.
void TestDm1::fieldTypesNamesAndKinds()
{
    QFETCH(QString, label);
    QFETCH(QString, typeName);
    QFETCH(int, kind);
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select a.*, C_LAST as LAST_ONE from ALLTYPES a");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    // The array column is not a field: 24 columns, 23 fields.
    QCOMPARE(dm.IBQ_Data.FieldCount(), 23);
    // Starts at -1 so that a label missing from the result fails with its name instead of quietly
    // testing field 0.
    int found = -1;
    for (int i = 0; i < dm.IBQ_Data.FieldCount(); ++i)
        if (dm.IBQ_Data.Fields(i).DisplayLabel() == label)
            found = i;
    QVERIFY2(found >= 0, qPrintable(label));
    // The index is the position among the fields, also after the array column.
    QCOMPARE(dm.IBQ_Data.Fields(found).Index(), found);
    QCOMPARE(dm.IBQ_Data.Fields(found).TypeName(), typeName);
    QCOMPARE(vx::fieldKindCode(dm.IBQ_Data.Fields(found).Kind()), kind);
    // Prepared only, the fields are described too.
    dm.IBQ_Data.Close();
    QCOMPARE(vx::fieldKindCode(dm.IBQ_Data.Fields(found).Kind()), kind);
}

// Whole-number readings round halves away from zero, so 1.5 gives 2 and -2.5 gives -3, and values
// outside int32 stop at its limits: 9000000000 reads as 2147483647. Dates and times drop the
// fraction instead: 18:00 is 0.75 of a day and reads as 0, where rounding would give 1.
void TestDm1::fieldReadings_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("real");
    QTest::newRow("char without padding") << "C_CHAR"
                                          << "ab" << 0 << 0.0;
    QTest::newRow("varchar") << "C_VARCHAR"
                             << "Строка" << 0 << 0.0;
    QTest::newRow("smallint") << "C_SMALL"
                              << "-32768" << -32768 << -32768.0;
    QTest::newRow("integer") << "C_INT"
                             << "2147483647" << 2147483647 << 2147483647.0;
    QTest::newRow("bigint saturates as int32") << "C_BIG"
                                               << "9000000000" << 2147483647 << 9e9;
    QTest::newRow("float rounds half away") << "C_FLOAT"
                                            << "1.5" << 2 << 1.5;
    QTest::newRow("double rounds half away") << "C_DOUBLE"
                                             << "-2.5" << -3 << -2.5;
    QTest::newRow("numeric(4,2)") << "C_N42"
                                  << "-12.34" << -12 << -12.34;
    QTest::newRow("numeric(9,0)") << "C_N90"
                                  << "123456789" << 123456789 << 123456789.0;
    QTest::newRow("numeric(9,2)") << "C_N92"
                                  << "1234567.89" << 1234568 << 1234567.89;
    QTest::newRow("numeric(9,5)") << "C_N95"
                                  << "1234.56789" << 1235 << 1234.56789;
    QTest::newRow("numeric(18,4) lowest")
        << "C_N184"
        << "-922337203685477.5807" << int(INT32_MIN) << -922337203685477.5807;
    QTest::newRow("decimal(15,2) leading zero") << "C_D152"
                                                << "0.05" << 0 << 0.05;
    QTest::newRow("boolean") << "C_BOOL"
                             << "True" << 1 << 1.0;
    // 2000-01-01 is day 36526, and 2024-02-29 comes 8825 days later, which makes 45351.
    QTest::newRow("date: days since 1899-12-30") << "C_DATE"
                                                 << "" << 45351 << 45351.0;
    QTest::newRow("time: fraction of a day") << "C_TIME"
                                             << "" << 0 << 0.75;
    // Midnight on 1900-01-01 is day 2, and six hours add a quarter of a day, hence 2.25.
    QTest::newRow("timestamp") << "C_TS"
                               << "" << 2 << 2.25;
}

void TestDm1::fieldReadings()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(double, real);
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select " + column + " from ALLTYPES where C_LAST = 7");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QVERIFY(!dm.IBQ_Data.Eof());
    const TIBField f = dm.IBQ_Data.Fields(0);
    QVERIFY(!f.IsNull());
    // An empty expected text means "not compared" and not "must be empty". Only the date and time
    // rows use it; their texts depend on the locale and are covered in dateTimeTexts.
    if (!text.isEmpty())
        QCOMPARE(f.AsString(), text);
    QCOMPARE(f.AsInteger(), integer);
    // QCOMPARE allows a small relative difference between doubles, so this does not prove the last
    // digits. The exact ones are checked through AsString.
    QCOMPARE(f.AsFloat(), real);
    if (f.Kind() == vx::TFieldKind::DateTime)
        QCOMPARE(f.AsDateTime(), real);
}

// A null must read as a neutral value in each form, for blobs too, instead of failing. Since 0 and
// empty text are also real values, only IsNull tells the two apart.
void TestDm1::nullsReadAsEmptyAndZero()
{
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select * from ALLTYPES where C_LAST is null");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.RecordCount(), 1);
    for (int i = 0; i < dm.IBQ_Data.FieldCount(); ++i) {
        const TIBField f = dm.IBQ_Data.Fields(i);
        QVERIFY2(f.IsNull(), qPrintable(f.DisplayLabel()));
        QCOMPARE(f.AsString(), QString());
        QCOMPARE(f.AsInteger(), 0);
        QCOMPARE(f.AsFloat(), 0.0);
        QCOMPARE(f.AsDateTime(), 0.0);
    }
}

// 123456789012.345678 has 18 digits, more than a double can hold reliably, so the text has to come
// from the stored scaled integer and not by way of AsFloat. The second value is stored as -1 with
// scale 6: the sign and the leading zeros must be put back to give -0.000001.
void TestDm1::exactDigitsOfNumeric18_6()
{
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select C_N186, cast(-0.000001 as numeric(18,6)), "
                       "cast(999999999999.999999 as numeric(18,6)) from ALLTYPES where C_LAST = 7");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsString(), QString("123456789012.345678"));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsFloat(), 123456789012.345678);
    QCOMPARE(dm.IBQ_Data.Fields(1).AsString(), QString("-0.000001"));
    QCOMPARE(dm.IBQ_Data.Fields(1).AsFloat(), -0.000001);
    QCOMPARE(dm.IBQ_Data.Fields(2).AsString(), QString("999999999999.999999"));
    QCOMPARE(dm.IBQ_Data.Fields(2).AsFloat(), 999999999999.999999);
}

// Only the decimal separator follows the locale. The Russian locale would also group thousands,
// and 1234567,89 shows that the text carries no group separators.
void TestDm1::decimalTextFollowsTheLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select C_N92, C_DOUBLE from ALLTYPES where C_LAST = 7");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsString(), QString("1234567,89"));
    QCOMPARE(dm.IBQ_Data.Fields(1).AsString(), QString("-2,5"));
}

// Checks both the Russian texts and the day numbers around day 0, 1899-12-30. A timestamp at
// midnight prints its date alone, as field 5 does, while 06:00 on 1900-01-01 keeps its time.
void TestDm1::dateTimeTexts()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select C_DATE, C_TIME, C_TS, cast('1899-12-30' as date), "
                       "cast('1858-11-17' as date), cast('2000-01-01 00:00:00' as timestamp), "
                       "cast('1899-12-29 06:00:00' as timestamp), "
                       "cast('1858-11-17 18:00:00' as timestamp), "
                       "cast('1899-12-30 12:00:00' as timestamp) "
                       "from ALLTYPES where C_LAST = 7");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsString(), QString("29.02.2024"));
    QCOMPARE(dm.IBQ_Data.Fields(1).AsString(), QString("18:00:00"));
    QCOMPARE(dm.IBQ_Data.Fields(2).AsString(), QString("01.01.1900 06:00:00"));
    QCOMPARE(dm.IBQ_Data.Fields(3).AsDateTime(), 0.0);
    QCOMPARE(dm.IBQ_Data.Fields(4).AsDateTime(), -15018.0);
    QCOMPARE(dm.IBQ_Data.Fields(5).AsString(), QString("01.01.2000"));
    QCOMPARE(dm.IBQ_Data.Fields(5).AsDateTime(), 36526.0);
    // Before 30 December 1899 the whole part still is the day: the time of day is subtracted.
    QCOMPARE(dm.IBQ_Data.Fields(6).AsDateTime(), -1.25);
    QCOMPARE(dm.IBQ_Data.Fields(7).AsDateTime(), -15018.75);
    QCOMPARE(dm.IBQ_Data.Fields(8).AsDateTime(), 0.5);
    // The whole part is cut towards zero; rounding down would give -2, a day too early.
    QCOMPARE(dm.IBQ_Data.Fields(6).AsInteger(), -1);
}

// Opening succeeds without records, and the field descriptions are there all the same. Reading a
// field at the end gives null and empty text, so a caller may look at fields before it checks Eof.
void TestDm1::emptyResultStandsAtTheEnd()
{
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select * from EMPTY_T");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QVERIFY(dm.IBQ_Data.Active());
    QVERIFY(dm.IBQ_Data.Eof());
    QCOMPARE(dm.IBQ_Data.RecordCount(), 0);
    QCOMPARE(dm.IBQ_Data.FieldCount(), 2);
    QCOMPARE(dm.IBQ_Data.Fields(1).DisplayLabel(), QString("NAME"));
    QVERIFY(dm.IBQ_Data.Fields(1).IsNull());
    QCOMPARE(dm.IBQ_Data.Fields(1).AsString(), QString());
    dm.IBQ_Data.First();
    QVERIFY(dm.IBQ_Data.Eof());
}

void TestDm1::firstGivesTheSameRecordsWithoutRunningAgain()
{
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select ID, NAME from CLIENTS order by ID");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    // Begins with First, so it can be repeated although the previous walk left the query at its
    // end. The null name of client 3 comes out as "3:".
    auto walk = [&] {
        QStringList seen;
        for (dm.IBQ_Data.First(); !dm.IBQ_Data.Eof(); dm.IBQ_Data.Next())
            seen << dm.IBQ_Data.Fields(0).AsString() + ":" + dm.IBQ_Data.Fields(1).AsString();
        return seen;
    };
    const QStringList first = walk();
    QCOMPARE(first, QStringList({"1:Иванов", "2:Петров", "3:"}));
    // A new row from another connection is not seen until the query runs again.
    vxtest::runStatements(typesDb_, {"SYSDBA", "x", "UTF8", ""},
                          {"insert into CLIENTS values (4, 'Сидоров', 1)"});
    QCOMPARE(walk(), first);
    QVERIFY(dm.OpenQuery(dm.IBQ_Data)); // already open: nothing runs
    QCOMPARE(walk(), first);
    // Only running the statement again brings in the fourth client; First and a second OpenQuery
    // keep to the records already read.
    QVERIFY(dm.ReopenQuery(dm.IBQ_Data));
    QCOMPARE(walk().size(), 4);
    // The extra row has to go again: later tests expect three clients whose IDs add up to 6.
    vxtest::runStatements(typesDb_, {"SYSDBA", "x", "UTF8", ""},
                          {"delete from CLIENTS where ID = 4"});
}

// Six combinations of database and connection set. With NONE the engine sends text unconverted, so
// the reader has to decode each column by its own set.
void TestDm1::cyrillicText_data()
{
    QTest::addColumn<QString>("dbCharset");
    QTest::addColumn<QString>("connCharset");
    for (const char *db : {"WIN1251", "UTF8"})
        for (const char *conn : {"WIN1251", "UTF8", "NONE"})
            QTest::newRow(qPrintable(QString("%1 database, %2 connection").arg(db, conn)))
                << QString(db) << QString(conn);
}

// Column W is WIN1251 in both databases, so in the UTF8 one a NONE connection delivers two
// encodings within a single record. The sample has 34 characters in a char(40) column, so its six
// padding blanks must be removed as well.
void TestDm1::cyrillicText()
{
    QFETCH(QString, dbCharset);
    QFETCH(QString, connCharset);
    const QString file = path("cyr_" + dbCharset + ".fdb");
    const QString text = QStringLiteral("Съешь же ещё этих мягких булок, Ёж");
    // The three connection rows for one database set share a file, which the first of them
    // creates.
    if (!QFile::exists(file))
        createDatabase(file, dbCharset,
                       {"create table T (V varchar(60), C char(40), "
                        "W varchar(10) character set WIN1251)",
                        "insert into T values ('" + text + "', '" + text + "', 'ёлка')",
                        "create table \"Таблица\" (\"Поле\" integer)"});
    Tdm1 dm;
    QVERIFY(connectTo(dm, file, connCharset));
    dm.IBQ_Data.SetSQL("select V, C, W, V as \"Псевдоним\" from T");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsString(), text);
    QCOMPARE(dm.IBQ_Data.Fields(1).AsString(), text);
    QCOMPARE(dm.IBQ_Data.Fields(2).AsString(), QStringLiteral("ёлка"));
    if (connCharset != "NONE") {
        QCOMPARE(dm.IBQ_Data.Fields(3).DisplayLabel(), QStringLiteral("Псевдоним"));
        QVERIFY(dm.SortedTableNames().contains(QStringLiteral("Таблица")));
        dm.IBTable1.SetTableName(QStringLiteral("Таблица"));
        dm.IBTable1.Open();
        QCOMPARE(dm.IBTable1.FieldName(0), QStringLiteral("Поле"));
    }
}

// Takes the engine's own table of character sets as the reference, so a wrong or missing entry in
// TCharset shows up here by name. The engine pads these names with blanks, hence the trimming.
void TestDm1::charsetIdsMatchTheEngine()
{
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select rdb$character_set_id, rdb$character_set_name "
                       "from rdb$character_sets");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    int n = 0;
    for (; !dm.IBQ_Data.Eof(); dm.IBQ_Data.Next(), ++n) {
        const int id = dm.IBQ_Data.Fields(0).AsInteger();
        const QString name = dm.IBQ_Data.Fields(1).AsString().trimmed();
        QCOMPARE(vx::db::TCharset::nameOfId(id), name);
        // Every set the engine knows except NONE, OCTETS and NEXT has a decoder here.
        if (name != "NONE" && name != "OCTETS" && name != "NEXT") {
            QVERIFY2(!vx::db::TCharset::qtCodecName(name).isEmpty(), qPrintable(name));
            QVERIFY2(QStringDecoder(vx::db::TCharset::qtCodecName(name).constData()).isValid(),
                     qPrintable(name));
        }
    }
    // An empty result would skip the loop and pass without testing anything; the count rules that
    // out.
    QVERIFY(n > 40);
}

void TestDm1::charsetsOfTheDialogList_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text");
    const QString western = QStringLiteral("Façade é");
    const QString central = QStringLiteral("Łódź ó");
    const QString cyrillic = QStringLiteral("Жук ёж");
    const QString turkish = QStringLiteral("Şeker ğ");
    const std::pair<const char *, QString> rows[] = {
        {"ASCII", "plain text"},
        {"BIG_5", QStringLiteral("中文資料")},
        {"CYRL", cyrillic},
        {"DOS437", western},
        {"DOS850", western},
        {"DOS852", central},
        {"DOS857", turkish},
        {"DOS860", QStringLiteral("São João")},
        {"DOS861", QStringLiteral("Þór ð")},
        {"DOS863", western},
        {"DOS865", QStringLiteral("Søren æ")},
        {"EUCJ_0208", QStringLiteral("日本語")},
        {"GB_2312", QStringLiteral("中文")},
        {"ISO8859_1", western},
        {"ISO8859_2", central},
        {"KSC_5601", QStringLiteral("한국어")},
        {"SJIS_0208", QStringLiteral("日本語")},
        {"UNICODE_FSS", QStringLiteral("Ёж 日本")},
        {"WIN1250", central},
        {"WIN1251", cyrillic},
        {"WIN1252", QStringLiteral("Façade €")},
        {"WIN1253", QStringLiteral("Ωμέγα")},
        {"WIN1254", turkish},
    };
    for (const auto &[cs, text] : rows)
        QTest::newRow(cs) << QString(cs) << text;
}

// The row is written through a UTF8 connection and read through the set under test, so an error in
// that set cannot cancel itself out on the way in and back.
void TestDm1::charsetsOfTheDialogList()
{
    QFETCH(QString, charset);
    QFETCH(QString, text);
    const QString file = path("charsets.fdb");
    if (!QFile::exists(file))
        createDatabase(file, "UTF8", {"create table S (CS varchar(20), V varchar(20))"});
    vxtest::runStatements(
        file, {"SYSDBA", "x", "UTF8", ""},
        {"delete from S", "insert into S values ('" + charset + "', '" + text + "')"});
    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connectTo(dm, file, charset));
    // The text travels both ways in the connection's set: in the statement and in the result.
    dm.IBQ_Data.SetSQL("select V, char_length(V) from S where V = '" + text + "'");
    QVERIFY2(dm.OpenQuery(dm.IBQ_Data), qPrintable(ui.messages.value(0).text));
    QCOMPARE(dm.IBQ_Data.RecordCount(), 1);
    QCOMPARE(dm.IBQ_Data.Fields(0).AsString(), text);
    QCOMPARE(dm.IBQ_Data.Fields(1).AsInteger(), int(text.size()));
    QVERIFY(ui.messages.isEmpty());
}

void TestDm1::singleByteSetsAgreeWithTheEngine()
{
    // Every byte the engine defines in a single-byte set of the dialog's list decodes to the
    // character the engine gives for it, and encodes back to the same byte.
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_, "UTF8"));
    const char *sets[] = {"CYRL",    "DOS437",  "DOS850",  "DOS852",   "DOS857",  "DOS860",
                          "DOS861",  "DOS863",  "DOS865",  "NEXT",     "WIN1250", "WIN1251",
                          "WIN1252", "WIN1253", "WIN1254", "ISO8859_2"};
    for (const char *cs : sets) {
        QString cols;
        // Builds one statement with 224 columns, one for each byte from 0x20 to 0xFF, written as
        // two hex digits. The cast by way of octets makes the engine take the byte as it is in the
        // target set instead of converting it. Byte b ends up in field b - 0x20, so 0xC0 is field
        // 160.
        for (int b = 0x20; b < 256; ++b)
            cols += QString("%1cast(cast(x'%2' as varchar(1) character set octets) as varchar(1) "
                            "character set %3)")
                        .arg(b > 0x20 ? ", " : "")
                        .arg(b, 2, 16, QChar('0'))
                        .arg(cs);
        dm.IBQ_Data.SetSQL("select " + cols + " from rdb$database");
        // From the second set on, the query is still open from the round before, and OpenQuery
        // runs nothing on an open query. The loop therefore relies on SetSQL closing it.
        QVERIFY(dm.OpenQuery(dm.IBQ_Data));
        const vx::db::TCharset &mine = vx::db::TCharset::forName(cs);
        for (int b = 0x20; b < 256; ++b) {
            const QString engine = dm.IBQ_Data.Fields(b - 0x20).AsString();
            // The engine shows a byte without a character as empty, U+0000 or U+FFFD. These are
            // left out, since there is no character to compare with.
            if (engine.isEmpty() || engine == QChar(0) || engine == QChar(0xFFFD)) // undefined
                continue;
            const char byte = char(b);
            QCOMPARE(mine.decode(std::string_view(&byte, 1)), engine);
            // Encoding is checked on its own, because two bytes decoding to the same character
            // would pass the comparison above and still not come back unchanged.
            QVERIFY2(mine.encode(engine) == QByteArray(1, byte), cs);
        }
    }
}

// Goes through both OpenQuery and ReopenQuery, as either has to turn the failure into a box and
// the answer false. The last row has no text to look for, since an empty statement need only be
// reported somehow.
void TestDm1::badSqlIsReported_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("serverSays");
    QTest::newRow("reopen, syntax") << true << "select from where"
                                    << "Token unknown";
    QTest::newRow("open, syntax") << false << "selec * from CLIENTS"
                                  << "Token unknown";
    QTest::newRow("open, unknown table") << false << "select * from NO_SUCH"
                                         << "NO_SUCH";
    QTest::newRow("reopen, empty text") << true << ""
                                        << "";
}

void TestDm1::badSqlIsReported()
{
    QFETCH(bool, reopen);
    QFETCH(QString, sql);
    QFETCH(QString, serverSays);
    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL(sql);
    QVERIFY(!(reopen ? dm.ReopenQuery(dm.IBQ_Data) : dm.OpenQuery(dm.IBQ_Data)));
    QVERIFY(!dm.IBQ_Data.Active());
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].kind, vx::MsgKind::Stop);
    QCOMPARE(ui.messages[0].title, Vxres::ErrorMessageTitle);
    QVERIFY2(ui.messages[0].text.startsWith(Vxres::SQLExecError + "\n\n"),
             qPrintable(ui.messages[0].text));
    // The 2 stands for the blank line between heading and reason, so some reason must follow. This
    // is what tests the empty statement, where the search for an empty text below succeeds in any
    // case.
    QVERIFY(ui.messages[0].text.size() > Vxres::SQLExecError.size() + 2);
    QVERIFY2(ui.messages[0].text.contains(serverSays), qPrintable(ui.messages[0].text));
    // The query is usable again after a fix.
    dm.IBQ_Data.SetSQL("select ID from CLIENTS");
    QVERIFY(dm.ReopenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.RecordCount(), 3);
}

// What counts is the kind of statement, not whether it could return something: "insert ...
// returning" gives a row and is refused, while an execute block that suspends is accepted and
// yields its two records.
void TestDm1::statementsWithoutRowsAreNotRun_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("records"); // -1: refused
    QTest::newRow("delete") << "delete from CLIENTS" << -1;
    QTest::newRow("update") << "update CLIENTS set ID = ID + 10" << -1;
    QTest::newRow("insert returning") << "insert into CLIENTS (ID) values (9) returning ID" << -1;
    QTest::newRow("execute block without results")
        << "execute block as begin delete from CLIENTS; end" << -1;
    QTest::newRow("select") << "select ID from CLIENTS" << 3;
    QTest::newRow("selectable execute block")
        << "execute block returns (N integer) as begin N = 1; suspend; N = 2; suspend; end" << 2;
    QTest::newRow("select for update") << "select ID from CLIENTS for update" << 3;
}

void TestDm1::statementsWithoutRowsAreNotRun()
{
    QFETCH(QString, sql);
    QFETCH(int, records);
    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL(sql);
    if (records < 0) {
        QVERIFY(!dm.OpenQuery(dm.IBQ_Data));
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].text, Vxres::SQLExecError + "\n\n" + Vxres::NotSelectStatement);
    } else {
        QVERIFY2(dm.OpenQuery(dm.IBQ_Data), qPrintable(ui.messages.value(0).text));
        QCOMPARE(dm.IBQ_Data.RecordCount(), records);
    }
    // Nothing was changed.
    dm.IBQ_Data.SetSQL("select count(*), sum(ID) from CLIENTS");
    QVERIFY(dm.ReopenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsInteger(), 3);
    QCOMPARE(dm.IBQ_Data.Fields(1).AsInteger(), 6);
}

// Closing the connection takes the query and the transaction with it, but the SQL text stays, so
// the same query can be opened again after a reconnect.
void TestDm1::queryClosesWithTheConnection()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    dm.IBQ_Data.SetSQL("select ID from CLIENTS");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QVERIFY(dm.IBTransaction1.Active());
    dm.IBDatabase1.Close();
    QVERIFY(!dm.IBQ_Data.Active());
    QVERIFY(!dm.IBTransaction1.Active());
    QVERIFY(dm.IBQ_Data.Eof());
    QCOMPARE(dm.IBQ_Data.SQL(), QString("select ID from CLIENTS"));
    // Opening without a connection is an SQL failure, reported as such.
    QVERIFY(!dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY(ui.messages[0].text.startsWith(Vxres::SQLExecError));
}

// "beta" between ALPHA and CLIENTS proves the order ignores case, as a plain comparison of codes
// would put it last. The name is given without quotes, yet Open has to find the lower-case table;
// unquoted in SQL, the engine would look for BETA.
void TestDm1::tableNamesAndFields()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    vxtest::TTestUi ui;
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_, "WIN1251"));
    // User tables only (no view, no system table), case-insensitive order, no trailing blanks.
    QCOMPARE(dm.SortedTableNames(),
             QStringList({"ALLTYPES", "ALPHA", "beta", "CLIENTS", "EMPTY_T"}));
    dm.IBTable1.SetTableName("CLIENTS");
    dm.IBTable1.Open();
    QVERIFY(dm.IBTable1.Active());
    QCOMPARE(dm.IBTable1.FieldCount(), 3);
    QCOMPARE(
        QStringList({dm.IBTable1.FieldName(0), dm.IBTable1.FieldName(1), dm.IBTable1.FieldName(2)}),
        QStringList({"ID", "NAME", "PRICE"}));
    dm.IBTable1.Close();
    dm.IBTable1.SetTableName("beta");
    dm.IBTable1.Open();
    QCOMPARE(dm.IBTable1.FieldName(0), QString("x y"));
    QCOMPARE(dm.IBTable1.FieldName(1), QString("Z"));
    QVERIFY(ui.messages.isEmpty());
}

// IBTable1 throws TDbError where OpenQuery reports and returns false, so callers of Open and
// GetTableNames have to catch it. A failed Open leaves the table inactive and without fields.
void TestDm1::tableThatCannotBeOpened()
{
    Tdm1 dm;
    QVERIFY(connectTo(dm, typesDb_));
    // A name that would end the identifier and add SQL stays one (unknown) name.
    for (const QString &name : {QString("NO_SUCH"), QString("CLIENTS\" where 1=0 --")}) {
        dm.IBTable1.SetTableName(name);
        QVERIFY_THROWS_EXCEPTION(vx::db::TDbError, dm.IBTable1.Open());
        QVERIFY(!dm.IBTable1.Active());
        QCOMPARE(dm.IBTable1.FieldCount(), 0);
    }
    dm.IBDatabase1.Close();
    QVERIFY_THROWS_EXCEPTION(vx::db::TDbError, dm.IBTable1.GetTableNames());
}

// -1 is the answer both for empty text, which is no error and shows nothing, and for text that
// cannot be read, which shows a box. Callers can't tell either from a typed "-1" by the value
// alone. 99999999999 does not fit an int and is reported, not cut to the limit.
void TestDm1::parseIntChecked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("reported");
    QTest::newRow("empty") << "" << -1 << false;
    QTest::newRow("number") << "42" << 42 << false;
    QTest::newRow("negative") << "-7" << -7 << false;
    QTest::newRow("blanks around") << " 5 " << 5 << false;
    QTest::newRow("12x") << "12x" << -1 << true;
    QTest::newRow("too large") << "99999999999" << -1 << true;
}

void TestDm1::parseIntChecked()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, reported);
    vxtest::TTestUi ui;
    QCOMPARE(Tdm1::ParseIntChecked(text), value);
    QCOMPARE(ui.messages.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(ui.messages[0].kind, vx::MsgKind::Error);
        QCOMPARE(ui.messages[0].title, Vxres::ErrorMessageTitle);
        QCOMPARE(ui.messages[0].text,
                 Vxres::StrToIntError + ":\n\n'" + text + "' is not a valid integer value");
    }
}

// Under the Russian locale only the comma separates decimals, so "1.5" is reported and not read as
// 15 or 1.5. Group separators are refused as well. 1E39 would fit a double but exceeds the range
// of a float, about 3.4E38, and counts as an error.
void TestDm1::parseFloatChecked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("reported");
    QTest::newRow("empty") << "" << -1.0 << false;
    QTest::newRow("comma decimal") << "1,5" << 1.5 << false;
    QTest::newRow("exponent") << "-2,5E-3" << -0.0025 << false;
    QTest::newRow("point is not the separator") << "1.5" << -1.0 << true;
    QTest::newRow("garbage") << "abc" << -1.0 << true;
    QTest::newRow("group separator") << QString("1\u00a0234,5") << -1.0 << true;
    QTest::newRow("beyond float") << "1E39" << -1.0 << true;
}

void TestDm1::parseFloatChecked()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, reported);
    // Has to be set in the test itself, because init has just put the C locale in place, in which
    // "1,5" would not read as 1.5.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    vxtest::TTestUi ui;
    QCOMPARE(Tdm1::ParseFloatChecked(text), value);
    QCOMPARE(ui.messages.size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(ui.messages[0].text, Vxres::StrToFloatError + ":\n\n'" + text +
                                          "' is not a valid floating point value");
}

// Runs with a QCoreApplication and so without a display. Tests added here must not create widgets;
// messages are caught by TTestUi.
QTEST_GUILESS_MAIN(TestDm1)
#include "tst_dm1.moc"
