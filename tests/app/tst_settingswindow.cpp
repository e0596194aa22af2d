// The settings store as the main window uses it: read once at creation, applied to the
// controls, written once at destruction, the four error boxes, the password protected.
#include "support/TestUi.h"
#include "data/ImportTestUtil.h"
#include "project/ProjectTestUtil.h"

#include "Vxres.h"
#include "app/TForm_VXMain.h"
#include "project/SettingsStore.h"
#include "view/PictureView.h"
#include "view/SpinEdit.h"

#include <QAction>
#include <QDir>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QJsonArray>
#include <QtTest>
#include <optional>

// Each slot follows one path: init() moves the program store to a fresh folder, store() may put a
// file there, creating a TForm_VXMain reads it, and destroying the window writes it. Tests that
// look at the written file therefore keep the window in an inner block and open the file only
// after that block has closed.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Goes up before every test function and every data row, because QtTest calls init() for each
    // of them. The folders are home1, home2 and so on, so no row ever finds a store left by an
    // earlier one.
    int n_ = 0;
    // The path where the store is expected, set by init(). No file exists there until store() or
    // the end of a window writes one.
    QString ini_;

    // Writes the text byte for byte instead of going through QSettings, so a test can hold wrong
    // types and out-of-range numbers. It must run before the window is created, as the store is
    // read only then.
    void store(const QByteArray &text)
    {
        // init() only works out the path; the folders below home1, home2 and so on have to be made
        // before a file can be put there.
        QDir().mkpath(QFileInfo(ini_).absolutePath());
        QVERIFY(vxtest::writeAll(ini_, text));
    }
    // Collects the message texts for the failure output of QVERIFY2, so that a test expecting no
    // message shows which ones came.
    QStringList errorTexts(const vxtest::TTestUi &ui) const
    {
        QStringList out;
        for (const auto &m : ui.messages)
            out << m.text;
        return out;
    }

private slots:
    void init()
    {
        // The program's own store: the user's configuration folder.
        ++n_;
        // Has to be set before the store path is asked for, since the path is derived from this
        // variable.
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("home%1").arg(n_)).toLocal8Bit());
        // Takes away any replacement file, so that the path comes from the configuration folder
        // again.
        vx::settings::ReplaceProgramStoreFile(std::nullopt);
        ini_ = dir_.filePath(QStringLiteral("home%1/Tarnwick/VX.ini").arg(n_));
        // Guards all the tests: when init() fails, QtTest skips the test function, so no window
        // reads or overwrites a store outside the temporary folder.
        QCOMPARE(vx::settings::ProgramStoreFile(), ini_);
    }

    // No store() call here: the file is missing, and every value checked is the program's own
    // default.
    void firstRunDefaults()
    {
        // Declared outside the block so that it outlives the window and also records messages
        // raised while the window is destroyed.
        vxtest::TTestUi ui;
        {
            TForm_VXMain w;
            QCOMPARE(w.Timer1->interval(), 10);
            QCOMPARE(w.Slider_Step->value(), 5);
            QCOMPARE(w.RotateStep, 5);
            QVERIFY(w.AMemorProjections->isChecked() && w.AMemorProjections->isEnabled());
            // The window is never shown, so isVisible() would be false for every part. isHidden()
            // tells whether the part itself was switched off. The cast gives the list one element
            // type, which the range loop needs.
            for (QWidget *part : {w.Panel_XScroll, w.Panel_AngleButtons, w.Panel_Cos,
                                  static_cast<QWidget *>(w.ImageAxis)})
                QVERIFY(!part->isHidden());
            QCOMPARE(w.DataSourceSpec.IB_User, QStringLiteral("SYSDBA"));
            QCOMPARE(w.DataSourceSpec.IB_Charset, QStringLiteral("WIN1251"));
            QVERIFY(!QFileInfo::exists(ini_)); // nothing written while it runs
        }
        QVERIFY(ui.messages.isEmpty());
        // The end writes both groups with every value.
        QSettings s(ini_, QSettings::IniFormat);
        // Neither of these two values was touched by a control, so they show that the whole
        // configuration is written and not only what changed.
        QCOMPARE(s.value(QStringLiteral("Config/ExportFramesCnt")).toInt(), 72);
        QCOMPARE(s.value(QStringLiteral("Config/Col_def")).toInt(), 16777215);
        QCOMPARE(s.value(QStringLiteral("DataSource/IB_User")).toString(), QStringLiteral("SYSDBA"));
    }

    // What the store holds decides the controls.
    void storedValuesApplied_data()
    {
        // Each row sets one key. The columns it doesn't affect hold the defaults: slider 5, axis
        // shown, memory action enabled, square frames not visible.
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("slider");
        QTest::addColumn<bool>("axisShown");
        QTest::addColumn<bool>("memorEnabled");
        QTest::addColumn<bool>("squareVisible");
        QTest::newRow("speed 7") << QByteArray("RotateStep=7") << 7 << true << true << false;
        // With the next row this fixes the slider's range at 1 to 10: a stored 0 is raised to 1
        // and a stored 20 is lowered to 10.
        QTest::newRow("speed 0 shows 1") << QByteArray("RotateStep=0") << 1 << true << true << false;
        QTest::newRow("speed 20 shows 10") << QByteArray("RotateStep=20") << 10 << true << true
                                           << false;
        // Switching the glyph off must also disable the actions that place it, which is why one
        // column serves three checks.
        QTest::newRow("no glyph") << QByteArray("ShowAxis=0") << 5 << false << true << false;
        QTest::newRow("auto projection") << QByteArray("AutoProjection=1") << 5 << true << false
                                         << false;
        QTest::newRow("bitmap frames") << QByteArray("UseBMPFrames=1") << 5 << true << true << true;
    }
    void storedValuesApplied()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, slider);
        QFETCH(bool, axisShown);
        QFETCH(bool, memorEnabled);
        QFETCH(bool, squareVisible);
        // The row's key goes into the same group as a fixed interval of 33. As the default is 10,
        // the interval checks prove in every row that the store was really read.
        store("[Config]\n" + config + "\nTimerInterval=33\n");
        vxtest::TTestUi ui;
        TForm_VXMain w;
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(w.Slider_Step->value(), slider);
        QCOMPARE(w.RotateStep, slider); // the step follows the slider, not inverted
        QVERIFY(!w.AInvertStep->isChecked());
        QCOMPARE(w.Timer1->interval(), 33);
        QCOMPARE(w.SpinEdit_RotateInterval->value(), 33);
        QCOMPARE(!w.ImageAxis->isHidden(), axisShown);
        QCOMPARE(w.AAxisCenter->isEnabled(), axisShown);
        QCOMPARE(w.AAxisBottomRight->isEnabled(), axisShown);
        QCOMPARE(w.AMemorProjections->isEnabled(), memorEnabled);
        QCOMPARE(w.AUseSquareFrames->isVisible(), squareVisible);
    }

    // Values outside what the controls can set (a hand-edited store) come in as the nearest
    // the controls allow: a huge point radius would take minutes a frame, a timer interval
    // below 1 ms cannot run.
    void storedValuesOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("interval");
        QTest::newRow("inside") << QByteArray("PointSize=7\nTimerInterval=100") << 7 << 100;
        // Gives the upper ends: 100000 becomes a point size of 10 and an interval of 100. The row
        // before already uses 100, so the limit itself is allowed.
        QTest::newRow("huge") << QByteArray("PointSize=100000\nTimerInterval=100000") << 10 << 100;
        // Gives the lower ends, which differ: a point size of -3 becomes 0, but an interval of -5
        // becomes 1.
        QTest::newRow("negative") << QByteArray("PointSize=-3\nTimerInterval=-5") << 0 << 1;
        // No point size is stored here, so the expected 2 is the default and not a corrected
        // value.
        QTest::newRow("interval 0") << QByteArray("TimerInterval=0") << 2 << 1;
    }
    void storedValuesOutOfRange()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, pointSize);
        QFETCH(int, interval);
        store("[Config]\n" + config + "\n");
        vxtest::TTestUi ui;
        TForm_VXMain w;
        QVERIFY(ui.messages.isEmpty());
        // The corrected number must be in the configuration itself, and the timer and its edit
        // must agree, or the window would show one interval and run at another.
        QCOMPARE(w.AppConfig.PointSize, pointSize);
        QCOMPARE(w.Timer1->interval(), interval);
        QCOMPARE(w.SpinEdit_RotateInterval->value(), interval);
    }

    // A text where a number belongs: one read error; the values before it are kept, the later
    // ones are the defaults; the rest of creation goes on (the checks and the panels follow).
    void wrongTypeReported()
    {
        // Both groups carry one bad number, with good values around it. RotateStep=8 survives,
        // while PointSize=6 and ShowCos=0 give way to the defaults 2 and on.
        store("[Config]\nRotateStep=8\nTimerInterval=slow\nPointSize=6\nShowCos=0\n"
              "[DataSource]\nSrcFileName=/a.xls\nMainFieldIndex=two\nSelFieldIndexes=1;2;3;\n");
        vxtest::TTestUi ui;
        TForm_VXMain w;
        // Exactly two: one message for each group, as reading a group stops at its first bad value
        // and the other group is still read. The data source error comes first.
        QCOMPARE(ui.messages.size(), 2);
        QVERIFY(ui.messages[0].text.startsWith(Vxres::ReadRegDataSrcError + QStringLiteral(":\n\n")));
        // The cause after the blank line has to name the key, so that the user can find the bad
        // entry.
        QVERIFY(ui.messages[0].text.contains(QStringLiteral("MainFieldIndex")));
        QVERIFY(ui.messages[1].text.startsWith(Vxres::ReadRegConfigError + QStringLiteral(":\n\n")));
        QVERIFY(ui.messages[1].text.contains(QStringLiteral("TimerInterval")));
        QCOMPARE(ui.messages[1].kind, vx::MsgKind::Error);
        QCOMPARE(w.Slider_Step->value(), 8);
        QCOMPARE(w.Timer1->interval(), 10);
        QCOMPARE(w.AppConfig.PointSize, 2);
        QVERIFY(w.AShowCos->isChecked());
        QCOMPARE(w.DataSourceSpec.SrcFileName, QStringLiteral("/a.xls"));
        QCOMPARE(w.DataSourceSpec.SelFieldIndexes, QString());
    }

    // The live values at the end are what is written; a clear password of an older store is
    // used, then written protected, and every other value is kept.
    void endWritesLiveValues()
    {
        // Col_Cos, ExportFramesCnt, IB_User and the file name are not changed below. They show
        // that values without a touched control pass from the old file to the new one.
        store("[Config]\nRotateStep=4\nCol_Cos=255\nExportFramesCnt=36\n"
              "[DataSource]\nSourceMode=1\nSrcFileName=/db/x.fdb\nIB_User=ANALYST\n"
              "IB_Password=masterkey\nIB_Role=R\nIB_Sql=select 1\nSelFieldIndexes=\"0;2;\"\n");
        vxtest::TTestUi ui;
        {
            TForm_VXMain w;
            QCOMPARE(w.DataSourceSpec.IB_Password, QStringLiteral("masterkey"));
            w.AInvertStep->trigger(); // stored as the magnitude
            // Set while the step is inverted; the file must still hold a plain 9, without a sign.
            w.Slider_Step->setValue(9);
            w.SpinEdit_RotateInterval->setValue(50);
            // The store has no ShowCos, so it starts at its default, on, and one trigger turns it
            // off. AutoProjection on the next line goes the other way, from off to on.
            w.AShowCos->trigger();
            w.AAutoProjection->trigger();
            QVERIFY(!w.AShowCos->isChecked());
        }
        QVERIFY2(ui.messages.isEmpty(), qPrintable(errorTexts(ui).join('|')));
        // Searches the raw bytes and not a single key, so the clear password may not remain
        // anywhere in the file.
        const QByteArray bytes = vxtest::readAll(ini_);
        QVERIFY(!bytes.contains("masterkey"));
        QSettings s(ini_, QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("Config/RotateStep")).toInt(), 9);
        QCOMPARE(s.value(QStringLiteral("Config/TimerInterval")).toInt(), 50);
        QCOMPARE(s.value(QStringLiteral("Config/ShowCos")).toInt(), 0);
        QCOMPARE(s.value(QStringLiteral("Config/AutoProjection")).toInt(), 1);
        QCOMPARE(s.value(QStringLiteral("Config/Col_Cos")).toInt(), 255);
        QCOMPARE(s.value(QStringLiteral("Config/ExportFramesCnt")).toInt(), 36);
        QCOMPARE(s.value(QStringLiteral("DataSource/SrcFileName")).toString(), QStringLiteral("/db/x.fdb"));
        QCOMPARE(s.value(QStringLiteral("DataSource/IB_User")).toString(), QStringLiteral("ANALYST"));
        QCOMPARE(s.value(QStringLiteral("DataSource/SelFieldIndexes")).toString(), QStringLiteral("0;2;"));
        // Only the prefix of the protected form is checked. That the rest can be turned back into
        // the password is proved by the second window below.
        QVERIFY(s.value(QStringLiteral("DataSource/IB_Password")).toString().startsWith("vxp1:"));
        // The next start reads the password back.
        TForm_VXMain again;
        QCOMPARE(again.DataSourceSpec.IB_Password, QStringLiteral("masterkey"));
        QCOMPARE(again.Slider_Step->value(), 9);
        QVERIFY(!again.AShowCos->isChecked());
    }

    // Opening a project with other colours and ending the program stores the project's values.
    void projectValuesStored()
    {
        const QString book = dir_.filePath(QStringLiteral("book.xls"));
        QJsonArray rows{QJsonArray{"Name", "A", "B", "C"}};
        // Gives every column different values in its rows, for example "o3", 3, 2, 9 for i = 3.
        for (int i = 0; i < 5; ++i)
            rows.append(QJsonArray{QStringLiteral("o%1").arg(i), i, 5 - i, i * i});
        QVERIFY(vxtest::writeWorkbook(book, rows));
        const QString project = dir_.filePath(QStringLiteral("colours.vx2"));
        // Every value here differs from the default, so a default written by mistake would show in
        // the comparisons below.
        QVERIFY(vxtest::writeAll(project, "SRC_MODE=0\r\nPATH=" + book.toUtf8() +
                                              "\r\nZOOM=1\r\nCOLOR_BG=255\r\nCOLOR_DEF=65280\r\n"
                                              "POINT_SIZE=5\r\nROTATE_STEP=-4\r\n"
                                              "TIMER_INTERVAL=30\r\nSHOW_COS=0\r\n"));
        vxtest::TTestUi ui;
        {
            vxtest::TImportWindow w;
            // Must be in place before the project is opened, because opening it brings up the data
            // source dialog. The handler stands for the user pressing OK and hands back the
            // dialog's own result.
            ui.dialogHandler = [](QDialog *d) {
                auto *dlg = qobject_cast<TForm_VXDataSource *>(d);
                dlg->AExitOK->trigger();
                return dlg->result();
            };
            w.form.OpenProjectAtStart(project);
            // Checked before its colour is read, as there is no cloud when the project fails to
            // load.
            QVERIFY(w.form.cloud);
            QCOMPARE(w.form.cloud->BackColor, vx::TColor(255));
        }
        QVERIFY2(ui.messages.isEmpty(), qPrintable(errorTexts(ui).join('|')));
        QSettings s(ini_, QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("Config/Col_bg")).toInt(), 255);
        QCOMPARE(s.value(QStringLiteral("Config/Col_def")).toInt(), 65280);
        QCOMPARE(s.value(QStringLiteral("Config/PointSize")).toInt(), 5);
        // The project's step of -4 is stored as 4: the direction is not kept in the store.
        QCOMPARE(s.value(QStringLiteral("Config/RotateStep")).toInt(), 4);
        QCOMPARE(s.value(QStringLiteral("Config/TimerInterval")).toInt(), 30);
        QCOMPARE(s.value(QStringLiteral("Config/ShowCos")).toInt(), 0);
        QCOMPARE(s.value(QStringLiteral("DataSource/SrcFileName")).toString(), book);
    }

    // A store that cannot be written: both write errors, the old file as it was.
    void writeFailuresReported()
    {
        // The value 3 differs from the default 2, so the check in the block proves that the store
        // could be read before writing was blocked.
        store("[Config]\nPointSize=3\n");
        const QByteArray old = vxtest::readAll(ini_);
        vxtest::TTestUi ui;
        {
            // The window goes while no file may grow beyond 16 bytes.
            std::optional<vxtest::TFileSizeLimit> limit;
            // Declared after the limit on purpose. Locals are destroyed in reverse order, so the
            // window writes its store while the limit still holds, and the limit is lifted
            // afterwards.
            TForm_VXMain w;
            QCOMPARE(w.AppConfig.PointSize, 3);
            // Set only now, so that creating the window is not affected. The old file has 21
            // bytes, so even a store as small as that one does not fit into 16.
            limit.emplace(16);
        }
        // Each group reports its own failure: the first error does not stop the second write. The
        // configuration comes first here, unlike the read errors.
        QCOMPARE(ui.messages.size(), 2);
        QVERIFY(ui.messages[0].text.startsWith(Vxres::WriteRegConfigError + QStringLiteral(":\n\n")));
        QVERIFY(ui.messages[1].text.startsWith(Vxres::WriteRegDataSrcError + QStringLiteral(":\n\n")));
        // The comparison is byte for byte: a failed write may not shorten or empty the user's
        // settings.
        QCOMPARE(vxtest::readAll(ini_), old);
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
