// Helpers of the database tests: fresh database files made through the client layer, and the
// settings of the test server the test run starts on loopback.
#pragma once

#include "data/db/FbClient.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

namespace vxtest {

// Creates a database file (dropping an old one) with the given default character set and
// runs each statement in its own committed transaction.
inline void createDatabase(const QString &path, const QString &charset,
                           const QStringList &statements)
{
    QFile::remove(path);
    vx::db::TConnection conn;
    conn.create(path, {QStringLiteral("SYSDBA"), QStringLiteral("any"), charset, QString()});
    for (const QString &sql : statements) {
        vx::db::TTransaction tr;
        tr.start(conn);
        conn.execute(tr, sql);
        tr.commit();
    }
}

// Runs statements against an existing database through the client layer.
inline void runStatements(const QString &db, const vx::db::TConnectParams &params,
                          const QStringList &statements)
{
    vx::db::TConnection conn;
    conn.attach(db, params);
    for (const QString &sql : statements) {
        vx::db::TTransaction tr;
        tr.start(conn);
        conn.execute(tr, sql);
        tr.commit();
    }
}

// key=value lines of a file ('#' starts a comment).
inline QString settingOf(const QString &file, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq) == key)
            return line.mid(eq + 1);
    }
    return QString();
}

// The test server: its fixture credentials and this run's database ("localhost:/path").
struct TTestServer {
    QString sysdbaPassword, user, password, role, database, folder;

    static TTestServer read()
    {
        const QString conf =
            qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/tests/data/fbserver.conf");
        const QString state = qEnvironmentVariable("VX_FB_SERVER_STATE");
        TTestServer s;
        s.sysdbaPassword = settingOf(conf, QStringLiteral("FB_TEST_SYSDBA_PASSWORD"));
        s.user = settingOf(conf, QStringLiteral("FB_TEST_USER"));
        s.password = settingOf(conf, QStringLiteral("FB_TEST_USER_PASSWORD"));
        s.role = settingOf(conf, QStringLiteral("FB_TEST_ROLE"));
        s.database = settingOf(state, QStringLiteral("FB_TEST_DB"));
        s.folder = settingOf(state, QStringLiteral("FB_TEST_DIR"));
        return s;
    }
    bool valid() const { return !password.isEmpty() && !database.isEmpty(); }
};

} // namespace vxtest
