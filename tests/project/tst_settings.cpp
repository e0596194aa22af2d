// The settings store: defaults, round trips of both groups, values of the wrong type, the
// protected password and its upgrade from clear, and writes that fail.
#include "ProjectTestUtil.h"
#include "project/PasswordProtect.h"
#include "project/SettingsStore.h"

#include "Vxres.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vx::settings;

namespace {

// QCOMPARE returns from the function it stands in, so a mismatch ends this helper at the first
// differing field. The calling test is marked failed but carries on with its next line. A new
// field of TAppConfig goes unchecked until it gets a line here.
void compareConfig(const TAppConfig &a, const TAppConfig &b)
{
    QCOMPARE(a.RotateStep, b.RotateStep);
    QCOMPARE(a.TimerInterval, b.TimerInterval);
    QCOMPARE(a.PointSize, b.PointSize);
    QCOMPARE(a.Col_bg, b.Col_bg);
    QCOMPARE(a.Col_def, b.Col_def);
    QCOMPARE(a.Col_Cos, b.Col_Cos);
    QCOMPARE(a.Col_CosMain, b.Col_CosMain);
    QCOMPARE(a.AutoProjection, b.AutoProjection);
    QCOMPARE(a.MemorProjections, b.MemorProjections);
    QCOMPARE(a.UseBMPFrames, b.UseBMPFrames);
    QCOMPARE(a.UseSquareFrames, b.UseSquareFrames);
    QCOMPARE(a.ShowXScroll, b.ShowXScroll);
    QCOMPARE(a.ShowAngleButtons, b.ShowAngleButtons);
    QCOMPARE(a.ShowCos, b.ShowCos);
    QCOMPARE(a.ShowAxis, b.ShowAxis);
    QCOMPARE(a.ExportFramesCnt, b.ExportFramesCnt);
}

// Compares the password in clear, as the caller sees it after loading, so it never looks at the
// stored form; tests that care about that read the file's bytes.
void compareSpec(const TDataSourceSpec &a, const TDataSourceSpec &b)
{
    QCOMPARE(a.SourceMode, b.SourceMode);
    QCOMPARE(a.SrcFileName, b.SrcFileName);
    QCOMPARE(a.IB_User, b.IB_User);
    QCOMPARE(a.IB_Password, b.IB_Password);
    QCOMPARE(a.IB_Charset, b.IB_Charset);
    QCOMPARE(a.IB_Role, b.IB_Role);
    QCOMPARE(a.IB_Sql, b.IB_Sql);
    QCOMPARE(a.MainFieldIndex, b.MainFieldIndex);
    QCOMPARE(a.SelFieldIndexes, b.SelFieldIndexes);
}

} // namespace

// The slots share one temporary folder, which lives as long as the test object, but each run works
// on its own pair of paths inside it. Store and key paths are passed in explicitly, so the user's
// real settings stay untouched.
class TestSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Numbers the runs: the first gets c1, the second c2. Without it a test would find the store
    // and key left by the one before.
    int n_ = 0;
    QString file_;
    QString key_;

private slots:
    // Qt Test calls this before each test function and again before each data row. It only builds
    // the paths and creates nothing, so a test that writes its own ini must first make the folder.
    void init()
    {
        ++n_;
        file_ = dir_.filePath(QStringLiteral("c%1/Tarnwick/VX.ini").arg(n_));
        key_ = dir_.filePath(QStringLiteral("c%1/Tarnwick/VX.key").arg(n_));
    }

    // The variable stays set for the rest of the process. The other tests don't depend on it,
    // because they name their files themselves.
    void defaultPlaces()
    {
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("xdg")).toLocal8Bit());
        QCOMPARE(DefaultSettingsFile(), dir_.filePath(QStringLiteral("xdg/Tarnwick/VX.ini")));
        QCOMPARE(vx::DefaultPasswordKeyFile(), dir_.filePath(QStringLiteral("xdg/Tarnwick/VX.key")));
    }

    void firstRunDefaults()
    {
        TAppConfig config;
        // A value other than the default 5, so the comparison below proves that loading resets the
        // struct even when there is no file. SrcFileName gets "/x" for the same reason.
        config.RotateStep = 9;
        QVERIFY(LoadConfig(config, file_).ok);
        compareConfig(config, TAppConfig());
        TDataSourceSpec spec;
        spec.SrcFileName = QStringLiteral("/x");
        QVERIFY(LoadDataSourceSettings(spec, file_, key_).ok);
        compareSpec(spec, TDataSourceSpec());
        // compareSpec sets the defaults against themselves, so it would not notice a changed
        // default; these literals pin two of them.
        QCOMPARE(spec.IB_User, QStringLiteral("SYSDBA"));
        QCOMPARE(spec.IB_Charset, QStringLiteral("WIN1251"));
        // Loading must not create the file.
        QVERIFY(!QFileInfo::exists(file_));
    }

    void roundTrip()
    {
        TAppConfig config;
        config.RotateStep = -7; // the store keeps the magnitude
        config.TimerInterval = 40;
        // Zero is a real value here and must come back as 0, not as the default 2.
        config.PointSize = 0;
        config.Col_bg = 0x00102030;
        config.Col_def = 0x0000FFFF;
        config.Col_Cos = 1;
        config.Col_CosMain = 2;
        config.AutoProjection = 1;
        config.MemorProjections = 0;
        config.UseBMPFrames = 1;
        config.UseSquareFrames = 1;
        config.ShowXScroll = 0;
        config.ShowAngleButtons = 0;
        config.ShowCos = 0;
        config.ShowAxis = 0;
        config.ExportFramesCnt = 36;
        TDataSourceSpec spec;
        spec.SourceMode = 1;
        // The strings hold what an ini file could mangle: commas that may split a value into a
        // list, semicolons, an equals sign, blanks at both ends, line breaks and letters outside
        // Latin-1.
        spec.SrcFileName = QStringLiteral("/home/u/Базы/data, 1.fdb");
        spec.IB_User = QStringLiteral(" analyst ");
        spec.IB_Password = QStringLiteral("pa;ss=w,ord");
        spec.IB_Charset = QStringLiteral("UTF8");
        spec.IB_Role = QStringLiteral("R");
        spec.IB_Sql = QStringLiteral("select A, B\r\nfrom T\r\nwhere C = 'x;y'");
        spec.MainFieldIndex = -1;
        spec.SelFieldIndexes = QStringLiteral("0;2;5;");

        // Both saves go to the same file, so the second must leave the [Config] group written by
        // the first in place.
        const TStoreResult wc = SaveConfig(config, file_);
        QVERIFY2(wc.ok, qPrintable(wc.error));
        const TStoreResult ws = SaveDataSourceSettings(spec, file_, key_);
        QVERIFY2(ws.ok, qPrintable(ws.error));

        TAppConfig readConfig;
        QVERIFY(LoadConfig(readConfig, file_).ok);
        // Only the expected value changes: -7 was saved, and 7 must come back.
        config.RotateStep = 7;
        compareConfig(readConfig, config);
        TDataSourceSpec readSpec;
        QVERIFY(LoadDataSourceSettings(readSpec, file_, key_).ok);
        compareSpec(readSpec, spec);

        const QByteArray bytes = vxtest::readAll(file_);
        QVERIFY(bytes.contains("[Config]"));
        QVERIFY(bytes.contains("[DataSource]"));
        QVERIFY(bytes.contains("IB_Password=vxp1:"));
        // A piece from the middle of the password, free of the semicolon and comma around it, so
        // it would still show up if the clear text were merely quoted.
        QVERIFY(!bytes.contains("ss=w"));
        // The key file is its owner's alone.
        QCOMPARE(QFileInfo(key_).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadUser | QFile::WriteUser),
                 QFileDevice::Permissions());
    }

    // A value of the wrong type is a failure: the values before it are kept, the rest are the
    // defaults.
    void wrongType_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("rotateStep");
        QTest::addColumn<int>("timerInterval");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("ok");
        // RotateStep keeps its 7, "fast" fails and leaves TimerInterval at 10, and PointSize stays
        // at 2 although the file holds a good 4.
        QTest::newRow("a text for TimerInterval")
            << QByteArray("[Config]\nRotateStep=7\nTimerInterval=fast\nPointSize=4\n") << 7 << 10 << 2
            << false;
        // An unquoted comma makes QSettings read a list, which is no number. The missing
        // TimerInterval is not an error and takes its default.
        QTest::newRow("a list for PointSize")
            << QByteArray("[Config]\nRotateStep=3\nPointSize=1, 2\n") << 3 << 10 << 2 << false;
        QTest::newRow("blanks around a number")
            << QByteArray("[Config]\nRotateStep= 8 \nTimerInterval=20\n") << 8 << 20 << 2 << true;
        QTest::newRow("only some values") << QByteArray("[Config]\nPointSize=6\n") << 5 << 10 << 6
                                          << true;
        // The same key under another group must not be picked up.
        QTest::newRow("no Config group") << QByteArray("[Other]\nPointSize=6\n") << 5 << 10 << 2
                                         << true;
    }
    void wrongType()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, rotateStep);
        QFETCH(int, timerInterval);
        QFETCH(int, pointSize);
        QFETCH(bool, ok);
        QDir().mkpath(QFileInfo(file_).absolutePath());
        QVERIFY(vxtest::writeAll(file_, ini));
        TAppConfig config;
        const TStoreResult r = LoadConfig(config, file_);
        QCOMPARE(r.ok, ok);
        // The error text is empty exactly when the load succeeds.
        QCOMPARE(r.error.isEmpty(), ok);
        QCOMPARE(config.RotateStep, rotateStep);
        QCOMPARE(config.TimerInterval, timerInterval);
        QCOMPARE(config.PointSize, pointSize);
        // No row sets ShowAxis, so its default must hold after success and failure alike.
        QCOMPARE(config.ShowAxis, 1);
    }

    void dataSourceValues()
    {
        QDir().mkpath(QFileInfo(file_).absolutePath());
        QVERIFY(vxtest::writeAll(file_, "[DataSource]\nSourceMode=257\nSrcFileName=/a.xls\n"
                                        "IB_User=U\nMainFieldIndex=x\nSelFieldIndexes=1;\n"));
        TDataSourceSpec spec;
        const TStoreResult r = LoadDataSourceSettings(spec, file_, key_);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("MainFieldIndex")), qPrintable(r.error));
        // 257 is 0x101, and its low byte is 1.
        QCOMPARE(spec.SourceMode, std::uint8_t(1)); // the low byte
        QCOMPARE(spec.SrcFileName, QStringLiteral("/a.xls"));
        QCOMPARE(spec.IB_User, QStringLiteral("U"));
        QCOMPARE(spec.MainFieldIndex, 0);
        QCOMPARE(spec.SelFieldIndexes, QString()); // after the failure: the default
    }

    // A clear password of an older store is read and used; the next write protects it and keeps
    // every other value, those of other groups included.
    void clearPasswordUpgraded()
    {
        QDir().mkpath(QFileInfo(file_).absolutePath());
        QVERIFY(vxtest::writeAll(file_, "[Config]\nPointSize=5\n\n[DataSource]\nSourceMode=1\n"
                                        "SrcFileName=/db.fdb\nIB_Password=masterkey\nIB_Role=R\n"
                                        "\n[Other]\nKeep=1\n"));
        TDataSourceSpec spec;
        QVERIFY(LoadDataSourceSettings(spec, file_, key_).ok);
        QCOMPARE(spec.IB_Password, QStringLiteral("masterkey"));
        TAppConfig config;
        QVERIFY(LoadConfig(config, file_).ok);
        // This save carries no password; the one after it writes the protected form, so the bytes
        // are checked only after both.
        QVERIFY(SaveConfig(config, file_).ok);
        QVERIFY(SaveDataSourceSettings(spec, file_, key_).ok);
        const QByteArray bytes = vxtest::readAll(file_);
        QVERIFY(!bytes.contains("masterkey"));
        QVERIFY(bytes.contains("Keep=1"));
        TDataSourceSpec again;
        QVERIFY(LoadDataSourceSettings(again, file_, key_).ok);
        compareSpec(again, spec);
        TAppConfig configAgain;
        QVERIFY(LoadConfig(configAgain, file_).ok);
        // 5 differs from the default 2, so it can only have come from the file.
        QCOMPARE(configAgain.PointSize, 5);
    }

    // A protected password sealed with another key reads as empty; the other values stay.
    void foreignPassword()
    {
        // Sealed under foreign.key, while the load below is given key_, a path where this test has
        // put no key.
        const QString sealed = vx::ProtectPassword(QStringLiteral("pw"), nullptr,
                                                   dir_.filePath(QStringLiteral("foreign.key")));
        QDir().mkpath(QFileInfo(file_).absolutePath());
        QVERIFY(vxtest::writeAll(file_, "[DataSource]\nIB_Password=" + sealed.toLatin1() +
                                            "\nIB_Role=R\n"));
        TDataSourceSpec spec;
        // A password that can't be opened does not make the load fail.
        QVERIFY(LoadDataSourceSettings(spec, file_, key_).ok);
        QCOMPARE(spec.IB_Password, QString());
        QCOMPARE(spec.IB_Role, QStringLiteral("R"));
    }

    // A key file that cannot be made: the password is not stored at all, and that is reported.
    void passwordWithoutKey()
    {
        const QString blocked = dir_.filePath(QStringLiteral("blocked"));
        // A regular file stands where a folder is needed, so no key can be created below it,
        // whatever rights the test runs with.
        QVERIFY(vxtest::writeAll(blocked, "a file where the key's folder should be"));
        TDataSourceSpec spec;
        spec.IB_Password = QStringLiteral("topsecret");
        const TStoreResult r = SaveDataSourceSettings(spec, file_, blocked + QStringLiteral("/VX.key"));
        QVERIFY(!r.ok);
        // Only the first ten characters are compared, which leaves the detail filled into the
        // message open.
        QVERIFY(r.error.startsWith(Vxres::PasswordNotProtected.arg(QString()).left(10)));
        QVERIFY(!vxtest::readAll(file_).contains("topsecret"));
        TDataSourceSpec back;
        QVERIFY(LoadDataSourceSettings(back, file_, key_).ok);
        QCOMPARE(back.IB_Password, QString());
    }

    void failedWriteKeepsOldFile()
    {
        QDir().mkpath(QFileInfo(file_).absolutePath());
        // These 21 bytes fit under the limit of 32 set below, while a Config group with all
        // sixteen values does not.
        const QByteArray old = "[Config]\nPointSize=3\n";
        QVERIFY(vxtest::writeAll(file_, old));
        TAppConfig config;
        // Declared outside the block so that the result outlives the limit, which ends with the
        // block before the checks run.
        TStoreResult r;
        {
            vxtest::TFileSizeLimit limit(32);
            r = SaveConfig(config, file_);
        }
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(file_));
        QCOMPARE(vxtest::readAll(file_), old);
    }
};

// Runs without a GUI, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
