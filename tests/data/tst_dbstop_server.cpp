// Statements and connects to a server that stops answering: the caller's wait keeps running, the
// user's stop gives control back, and the program can connect again afterwards. The server is the
// test run's Firebird server on loopback, reached through a relay of the test that can stop
// passing its answers on (a server that hangs, or a network that went down).
#include "DbTestUtil.h"
#include "support/TestUi.h"

#include "Vxres.h"
#include "data/db/Tdm1.h"
#include "data/import/SourceFields.h"

#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int listenOnLoopback(int &port, int backlog)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        listen(fd, backlog) != 0 || getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Relays connections from a loopback port to the server's port 3050. Once stalled it passes
// nothing more either way: the client waits for an answer that does not come.
class TRelay
{
public:
    TRelay()
    {
        listener_ = listenOnLoopback(port_, 8);
        if (listener_ >= 0)
            thread_ = std::thread([this] { run(); });
    }
    ~TRelay()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : fds_)
            close(fd);
        if (listener_ >= 0)
            close(listener_);
    }
    bool valid() const { return listener_ >= 0; }
    void stall() { stalled_ = true; }
    // The server's database through the relay ("localhost:/path" becomes "127.0.0.1/port:/path").
    QString database(const QString &serverDatabase) const
    {
        return QStringLiteral("127.0.0.1/%1:").arg(port_) +
               serverDatabase.mid(serverDatabase.indexOf(QLatin1Char(':')) + 1);
    }

private:
    void run()
    {
        while (!done_) {
            std::vector<pollfd> p{{listener_, POLLIN, 0}};
            if (!stalled_)
                for (int fd : fds_)
                    p.push_back({fd, POLLIN, 0});
            if (poll(p.data(), nfds_t(p.size()), 20) <= 0)
                continue;
            if (p[0].revents & POLLIN) {
                const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectTo(3050) : -1;
                if (server >= 0) {
                    fds_.push_back(client);
                    fds_.push_back(server);
                } else if (client >= 0) {
                    close(client);
                }
            }
            for (size_t i = 1; i < p.size(); ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP)))
                    continue;
                // Connections are pairs: client, server.
                const size_t k = i - 1;
                const int from = fds_[k], to = fds_[k ^ 1];
                char buf[65536];
                const ssize_t n = read(from, buf, sizeof buf);
                if (n > 0 && write(to, buf, size_t(n)) == n)
                    continue;
                // One side closed: so does the other (kept in the list, polled no more).
                shutdown(to, SHUT_WR);
            }
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fds_;
    std::thread thread_;
    std::atomic<bool> stalled_{false};
    std::atomic<bool> done_{false};
};

} // namespace

class TestDbStopServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup()
    {
        TIBQuery::WaitHook = nullptr;
        vx::db::TConnection::connectTimeout = timeout_;
    }
    void connectToAServerThatDoesNotAnswer();
    void stoppedWhileTheServerDoesNotAnswer_data();
    void stoppedWhileTheServerDoesNotAnswer();

private:
    vxtest::TTestServer srv_;
    int timeout_ = vx::db::TConnection::connectTimeout;
};

void TestDbStopServer::initTestCase()
{
    vx::installMessageRouting();
    srv_ = vxtest::TTestServer::read();
    QVERIFY2(srv_.valid(), "the test server's state file is missing (fixture fbserver)");
}

void TestDbStopServer::connectToAServerThatDoesNotAnswer()
{
    // A port that takes the connection (the system's backlog) but never answers the client.
    int port = 0;
    const int silent = listenOnLoopback(port, 8);
    QVERIFY(silent >= 0);
    vxtest::TTestUi ui;
    {
        // The user stops the wait: false at once, unconnected, nothing reported; the attach
        // that the client cannot cancel ends on its own thread.
        Tdm1 dm;
        int calls = 0;
        TIBQuery::WaitHook = [&] { return ++calls < 5; };
        bool re = true;
        QVERIFY(!dm.Connect(QStringLiteral("127.0.0.1/%1:/nowhere/test.fdb").arg(port), srv_.user,
                            re, "", "UTF8", srv_.password));
        QCOMPARE(calls, 5);
        QVERIFY(re);
        QVERIFY(!dm.IBDatabase1.Connected());
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.value(0).text));
    }
    {
        // Nobody stops it: the connect timeout ends it with the connect failure's box; the wait
        // ran meanwhile. (The client's timeout covers the wait for the server's answer; a host
        // that drops the connection attempt itself is left to the system's own timeout, and to
        // the user's stop above.)
        vx::db::TConnection::connectTimeout = 2;
        Tdm1 dm;
        int calls = 0;
        TIBQuery::WaitHook = [&] { return ++calls > 0; };
        bool re = true;
        QVERIFY(!dm.Connect(QStringLiteral("127.0.0.1/%1:/nowhere/test.fdb").arg(port), srv_.user,
                            re, "", "UTF8", srv_.password));
        QVERIFY(calls > 10);
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].title, Vxres::ConnectDBError);
        QVERIFY2(ui.messages[0].text.contains("\n\n"), qPrintable(ui.messages[0].text));
    }
    close(silent);
}

void TestDbStopServer::stoppedWhileTheServerDoesNotAnswer_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("field listing (prepare)") << "list";
    QTest::newRow("query run") << "open";
    QTest::newRow("table names") << "tables";
}

void TestDbStopServer::stoppedWhileTheServerDoesNotAnswer()
{
    QFETCH(QString, step);
    TRelay relay;
    QVERIFY(relay.valid());
    vxtest::TTestUi ui;
    Tdm1 dm;
    bool re = true;
    const QString viaRelay = relay.database(srv_.database);
    QVERIFY(dm.Connect(viaRelay, srv_.user, re, "", "UTF8", srv_.password));
    dm.IBQ_Data.SetSQL("select RDB$RELATION_NAME from RDB$RELATIONS");

    relay.stall();
    // The server's answers stop arriving: the user stops the wait, the cancel is not answered
    // either, and the connection is closed on the client's side so that control comes back.
    int calls = 0;
    TIBQuery::WaitHook = [&] { return ++calls < 5; };
    vx::TFieldKinds kinds;
    if (step == "list")
        QVERIFY(!vx::ListDatabaseFields(dm, kinds, nullptr, nullptr));
    else if (step == "open")
        QVERIFY(!dm.OpenQuery(dm.IBQ_Data));
    else
        QVERIFY(dm.SortedTableNames().isEmpty());
    QCOMPARE(calls, 5);
    QVERIFY(!dm.IBQ_Data.Active());
    QVERIFY(!dm.IBDatabase1.Connected());
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.value(0).text));

    // The same server directly: connecting again works and so does the statement.
    TIBQuery::WaitHook = [] { return true; };
    re = true;
    QVERIFY(dm.Connect(srv_.database, srv_.user, re, "", "UTF8", srv_.password));
    QVERIFY(vx::ListDatabaseFields(dm, kinds, nullptr, nullptr));
    QCOMPARE(kinds.size(), 1);
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QVERIFY(!dm.IBQ_Data.Eof());
    QVERIFY(!dm.SortedTableNames().isEmpty());
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.value(0).text));
}

QTEST_MAIN(TestDbStopServer)
#include "tst_dbstop_server.moc"
