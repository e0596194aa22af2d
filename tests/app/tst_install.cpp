// "make install": the program, its samples, the menu entry, the icon and the type of project
// files land under the prefix, and the desktop's type database then knows *.vx2 files as
// projects opened by the program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir prefix_;

private slots:
    void initTestCase()
    {
        QVERIFY(prefix_.isValid());
        // The type database is read from the installed share folder (before its first use).
        qputenv("XDG_DATA_DIRS", prefix_.filePath(QStringLiteral("share")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", prefix_.filePath(QStringLiteral("nohome")).toLocal8Bit());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"),
                                                qEnvironmentVariable("VX_BUILD_DIR"),
                                                QStringLiteral("--prefix"), prefix_.path()});
        QVERIFY(install.waitForFinished(300000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void filesInPlace_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *f : {"bin/vantorix", "share/applications/vantorix.desktop",
                              "share/icons/hicolor/scalable/apps/vantorix.svg",
                              "share/mime/packages/vantorix-project.xml",
                              "share/vantorix/samples/vantorix-sample.xls",
                              "share/vantorix/samples/vantorix-sample.fdb"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void filesInPlace()
    {
        QFETCH(QString, file);
        const QFileInfo info(prefix_.filePath(file));
        QVERIFY2(info.isFile() && info.size() > 0, qPrintable(file));
        if (file.startsWith(QLatin1String("bin/")))
            QVERIFY(info.isExecutable());
    }

    // The entry opens a file with the program and claims the type the database gives *.vx2.
    void projectsOpenWithTheProgram()
    {
        QMimeDatabase db;
        const QMimeType type = db.mimeTypeForFile(QStringLiteral("/nowhere/a.vx2"),
                                                  QMimeDatabase::MatchExtension);
        QCOMPARE(type.name(), QStringLiteral("application/x-vantorix-project"));
        QVERIFY(type.inherits(QStringLiteral("text/plain")));
        // By content too, for a project saved without its extension.
        QCOMPARE(db.mimeTypeForData(QByteArray("VX_VERSION=2\r\nDATE=1.1.2005\r\n")).name(),
                 QStringLiteral("application/x-vantorix-project"));

        QSettings entry(prefix_.filePath(QStringLiteral("share/applications/vantorix.desktop")),
                        QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("vantorix %f"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("vantorix"));
        QVERIFY(entry.value(QStringLiteral("MimeType")).toString().contains(type.name()));
        // The validator of the desktop's own tools accepts the entry.
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"),
                       {prefix_.filePath(QStringLiteral("share/applications/vantorix.desktop"))});
        QVERIFY(validate.waitForFinished(60000));
        QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
