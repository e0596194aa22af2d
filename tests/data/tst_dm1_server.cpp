// The data module against the Firebird server that the test run starts on loopback.
#include "DbTestUtil.h"
#include "support/TestUi.h"

#include "Vxres.h"
#include "data/db/Tdm1.h"

#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A loopback port where nothing listens: taken from the system, then released.
int freeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to choose an unused port; the number is known only after bind, so
    // getsockname has to read it back.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = -1;
    // If the socket, bind or getsockname fails, port keeps its -1, which the port > 0 check in
    // connectFailures_data turns into a test failure.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}
} // namespace

// Each test builds its own Tdm1, so no connection carries over from one test to the next. Only
// srv_ is shared: initTestCase fills it, and Qt Test runs that before the other slots.
class TestDm1Server : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void connectFailures_data();
    void connectFailures();
    void roleAndCharsetReachTheServer();
    void transactionIsReadCommittedRecordVersionNoWait();
    void withoutTheRoleTheTableIsClosed();

private:
    vxtest::TTestServer srv_;
};

void TestDm1Server::initTestCase()
{
    vx::installMessageRouting();
    srv_ = vxtest::TTestServer::read();
    // A failure here makes Qt Test skip the remaining test functions, so none of them runs with
    // empty server data.
    QVERIFY2(srv_.valid(), "the test server's state file is missing (fixture fbserver)");
}

// Each row holds the Connect arguments, the start of the server's own text and the hint that must
// follow it. A wrong password and an unknown user expect the same two texts, so the message does
// not tell which of them was wrong.
void TestDm1Server::connectFailures_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("serverSays");
    QTest::addColumn<QString>("added");

    const auto s = vxtest::TTestServer::read();
    QTest::newRow("wrong password 335544472")
        << s.database << s.user << "wrong-Пароль-1" << "Your user name and password are not defined"
        << Vxres::InvalidUserOrPassword;
    QTest::newRow("unknown user 335544472") << s.database << "NOBODY_HERE" << "wrong-Пароль-2"
                                            << "Your user name and password are not defined"
                                            << Vxres::InvalidUserOrPassword;
    // User and password are valid here, so the login passes and it is the opening of the file that
    // fails. The localhost prefix sends the request through the server.
    QTest::newRow("missing file 335544344")
        << "localhost:" + s.folder + "/missing.fdb" << s.user << s.password
        << "I/O error during \"open\" operation" << Vxres::InvalidDBFileName;
    const int port = freeLoopbackPort();
    QVERIFY(port > 0);
    QTest::newRow("nothing listening 335544721")
        << QString("127.0.0.1/%1:%2/test.fdb").arg(port).arg(s.folder) << s.user << s.password
        << "Unable to complete network request to host" << Vxres::InaccessibleServerError;
}

void TestDm1Server::connectFailures()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, serverSays);
    QFETCH(QString, added);
    vxtest::TTestUi ui;
    Tdm1 dm;
    bool re = true;
    QVERIFY(!dm.Connect(database, user, re, "", "UTF8", password));
    // A failed connect must leave re as it went in, true.
    QVERIFY(re);
    QVERIFY(!dm.IBDatabase1.Connected());
    // QCOMPARE leaves the test on a mismatch, so messages[0] below is read only when it exists.
    QCOMPARE(ui.messages.size(), 1);
    const vxtest::Shown &m = ui.messages[0];
    QCOMPARE(m.kind, vx::MsgKind::Stop);
    QCOMPARE(m.title, Vxres::ConnectDBError);
    QVERIFY2(m.text.endsWith("\n\n" + added), qPrintable(m.text));
    // Cuts off the hint and the two newlines before it. With a server text of 43 characters and a
    // hint of 20, the message has 65, and 65 - 20 - 2 leaves the first 43.
    const QString server = m.text.left(m.text.size() - added.size() - 2);
    QVERIFY2(server.startsWith(serverSays), qPrintable(server));
    // The blank line may separate the server's text from the hint only, not occur inside the
    // server's text.
    QVERIFY(!server.contains("\n\n"));
    // The password is never part of what is shown.
    QVERIFY(!m.text.contains(password));
    QVERIFY(!m.text.contains(srv_.sysdbaPassword));
}

void TestDm1Server::roleAndCharsetReachTheServer()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    bool re = false;
    QVERIFY(dm.Connect(srv_.database, srv_.user, re, srv_.role, "WIN1251", srv_.password));
    // The lists are compared element by element, so the order of the parameters counts too.
    QCOMPARE(dm.IBDatabase1.Params(),
             QStringList({"user_name=" + srv_.user, "password=" + srv_.password,
                          "lc_ctype=WIN1251", "sql_role_name=" + srv_.role}));
    QVERIFY(!dm.ParamsDiffer(srv_.database, srv_.user, srv_.role, "WIN1251", srv_.password));
    // A change of role alone already makes the parameters differ.
    QVERIFY(dm.ParamsDiffer(srv_.database, srv_.user, "", "WIN1251", srv_.password));
    // Asks the server what it has recorded for this very attachment, so the check does not rest on
    // the parameters the client holds. The join turns the character set's number into its name.
    dm.IBQ_Data.SetSQL(
        "select current_role, current_user, trim(c.rdb$character_set_name), "
        "rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') "
        "from mon$attachments a join rdb$character_sets c "
        "on c.rdb$character_set_id = a.mon$character_set_id "
        "where a.mon$attachment_id = current_connection");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.RecordCount(), 1);
    QCOMPARE(dm.IBQ_Data.Fields(0).AsString().trimmed(), srv_.role);
    QCOMPARE(dm.IBQ_Data.Fields(1).AsString().trimmed(), srv_.user);
    QCOMPARE(dm.IBQ_Data.Fields(2).AsString(), QString("WIN1251"));
    // Shows that the connection runs over the network and not through an embedded engine.
    QCOMPARE(dm.IBQ_Data.Fields(3).AsString(), QString("TCPv4"));
    // Text of the UTF8 database arrives in WIN1251 and reads back as the same characters.
    dm.IBQ_Data.SetSQL("select NAME, PRICE from PRICES");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsString(), QStringLiteral("Чай"));
    QCOMPARE(dm.IBQ_Data.Fields(1).AsFloat(), 12.5);
    QVERIFY(ui.messages.isEmpty());
}

void TestDm1Server::transactionIsReadCommittedRecordVersionNoWait()
{
    Tdm1 dm;
    bool re = false;
    QVERIFY(dm.Connect(srv_.database, "SYSDBA", re, "", "UTF8", srv_.sysdbaPassword));
    // ISOLATION_LEVEL gives just the level's name; the record version and the lock wait have to
    // come from the mon$ columns. Filtering by current_transaction picks the transaction that
    // OpenQuery runs this query in.
    dm.IBQ_Data.SetSQL("select rdb$get_context('SYSTEM', 'ISOLATION_LEVEL'), "
                       "mon$isolation_mode, mon$lock_timeout from mon$transactions "
                       "where mon$transaction_id = current_transaction");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsString(), QString("READ COMMITTED"));
    QCOMPARE(dm.IBQ_Data.Fields(1).AsInteger(), 2); // read committed, record version
    QCOMPARE(dm.IBQ_Data.Fields(2).AsInteger(), 0); // no wait
}

void TestDm1Server::withoutTheRoleTheTableIsClosed()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    bool re = false;
    // The connect itself succeeds without a role; the refusal comes only when the table is
    // queried.
    QVERIFY(dm.Connect(srv_.database, srv_.user, re, "", "UTF8", srv_.password));
    dm.IBQ_Data.SetSQL("select * from PRICES");
    QVERIFY(!dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].text.contains("no permission"), qPrintable(ui.messages[0].text));
    // Reconnecting with the role opens it.
    re = true;
    QVERIFY(dm.Connect(srv_.database, srv_.user, re, srv_.role, "UTF8", srv_.password));
    // The query text set before the reconnect is still in place, so the same statement that was
    // refused now opens.
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.RecordCount(), 1);
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestDm1Server)
#include "tst_dm1_server.moc"
