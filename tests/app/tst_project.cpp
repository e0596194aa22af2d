// The project lifecycle in the main window: save and open of real workbook and database
// projects, the save question before New and Open, the close questions, the caption, the
// modified mark set by every command that changes what a project records, and the project
// given on the command line.
#include "data/DbTestUtil.h"
#include "data/ImportTestUtil.h"
#include "project/ProjectTestUtil.h"

#include "Vxres.h"
#include "project/ProjectFile.h"
#include "project/TextCodec.h"
#include "view/SpinEdit.h"
#include "view/ViewTags.h"

#include "engine/XCloud.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using vxtest::TImportWindow;
using vxtest::TTestUi;

namespace {

// Accepts the data-source dialog as it was set up (counts its runs).
std::function<int(QDialog *)> acceptSource(int *runs = nullptr)
{
    return [runs](QDialog *d) {
        auto *dlg = qobject_cast<TForm_VXDataSource *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        if (runs)
            ++*runs;
        dlg->AExitOK->trigger();
        return dlg->result();
    };
}

QString questionTitle(const QString &text)
{
    return Vxres::QuestionTitlePrefix + text;
}

} // namespace

class TestProject : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString book_;

    QString path(const QString &name) const { return dir_.filePath(name); }

    // Opens a project of the workbook whose file holds the given lines beside its source, the
    // data-source dialog accepted as it comes.
    void openBookProject(TImportWindow &w, TTestUi &ui, const QString &name, const QString &lines)
    {
        const QString file = path(name);
        QVERIFY(vxtest::writeAll(
            file, vx::project::ToCp1251("SRC_MODE=0\r\nPATH=" + book_ + "\r\nZOOM=1\r\n" + lines)));
        ui.dialogHandler = acceptSource();
        ui.fileNames = {file};
        w.form.AOpenProj->trigger();
    }

    // A window with the workbook loaded through the data-source dialog, as a new project.
    void loadBook(TImportWindow &w, TTestUi &ui)
    {
        QVERIFY(vxtest::loadThroughDialog(w, ui, vxtest::sheetSpec(book_)));
        QVERIFY(w.form.cloud);
        QCOMPARE(w.form.cloud->ParamCount, 4);
        ui.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        vx::installMessageRouting();
        QDir(dir_.path()).mkpath(QStringLiteral("Проекты"));
        book_ = path(QStringLiteral("Проекты/книга.xls"));
        QJsonArray rows{QJsonArray{"Name", "A", "B", "C", "D"}};
        for (int i = 0; i < 12; ++i)
            rows.append(QJsonArray{QStringLiteral("o%1").arg(i), i, (i * 7) % 5, i * i % 11, 12 - i});
        QString error;
        QVERIFY2(vxtest::writeWorkbook(book_, rows, 0, 0, &error), qPrintable(error));
    }

    // With no data: closing asks only whether to leave; New and Open ask no save question;
    // saving says there is nothing to save.
    void withoutData()
    {
        TTestUi ui;
        TImportWindow w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Vantorix"));
        QVERIFY(!w.form.ASaveProj->isEnabled());
        QVERIFY(!w.form.close()); // "No" by default
        QCOMPARE(ui.questions.size(), 1);
        QCOMPARE(ui.questions[0].text, Vxres::EndOfWorkRequest);
        QCOMPARE(ui.questions[0].title, questionTitle(Vxres::EndOfWorkRequestTitle));
        QCOMPARE(ui.questions[0].buttons, vx::Buttons::YesNo);
        QVERIFY(w.form.isVisible());
        ui.clear();
        w.form.ANewProj->trigger();  // the data-source dialog is cancelled
        w.form.AOpenProj->trigger(); // the file dialog is cancelled
        QVERIFY(ui.questions.isEmpty());
        QCOMPARE(ui.fileCaptions, QStringList{Vxres::OpenProjTitle});
        QCOMPARE(ui.fileFilters, QStringList{Vxres::ProjFilter});
        QCOMPARE(ui.fileSuffixes, QStringList{QStringLiteral("vx2")});
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Vantorix"));
        QVERIFY(!w.form.SaveProject(true));
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].text, Vxres::NoDataToSave);
        QCOMPARE(ui.fileCaptions.size(), 1); // no save dialog
        ui.answers = {vx::Answer::Yes};
        QVERIFY(w.form.close());
    }

    // The main path: a workbook project saved, changed, saved without a dialog, and opened in
    // another window with the same view.
    void saveAndReopen()
    {
        TTestUi ui;
        const QString file = path(QStringLiteral("Проекты/вид.vx2"));
        std::vector<float> normal;
        int ort1 = 0, ort2 = 0, gamma = 0;
        float zoom = 0;
        {
            TImportWindow w;
            ui.dialogHandler = acceptSource();
            w.form.DataSourceSpec = vxtest::sheetSpec(book_);
            w.form.ANewProj->trigger();
            QVERIFY(w.form.cloud);
            QCOMPARE(w.form.windowTitle(), QStringLiteral("Vantorix - ") + Vxres::NewProj);
            QVERIFY(w.form.ASaveProj->isEnabled());
            // A view other than the defaults.
            w.form.ComboBox_Ort1->setCurrentIndex(1); // [1] [3] [4]: the third axis
            emit w.form.ComboBox_Ort1->activated(1);
            w.form.Slider_Angle->setValue(3);
            w.form.AApplyChangeAngle->trigger();
            w.form.SetZoomControls(25);
            w.form.AApplyChangeZoom->trigger();
            w.form.CheckListBox_Ranking->item(1)->setCheckState(Qt::Checked);
            w.form.AApplyChangeRanked->trigger();
            w.form.Slider_Step->setValue(6);
            w.form.AInvertStep->trigger();
            w.form.ANextFrame->trigger();
            w.form.ANextFrame->trigger();
            ui.fileNames = {file};
            w.form.ASaveProj->trigger();
            QCOMPARE(ui.fileCaptions, QStringList{Vxres::SaveProjTitle});
            QVERIFY(ui.messages.isEmpty());
            QCOMPARE(w.form.projectFileName, file);
            QCOMPARE(w.form.windowTitle(), QStringLiteral("Vantorix - вид"));
            QVERIFY(!w.form.ASaveProj->isEnabled());
            // A change enables saving; saving a named project asks no name.
            w.form.AGenerateNormal->trigger();
            QVERIFY(w.form.ASaveProj->isEnabled());
            w.form.ASaveProj->trigger();
            QCOMPARE(ui.fileCaptions.size(), 1);
            QVERIFY(!w.form.ASaveProj->isEnabled());
            const vx::TXCloud &c = *w.form.cloud;
            for (int j = 0; j < c.ParamCount; ++j)
                normal.push_back(c.GetNormalCos(j));
            ort1 = c.Ort1;
            ort2 = c.Ort2;
            gamma = c.Gamma;
            zoom = c.Zoom;
            QCOMPARE(ort1, 2);
            QCOMPARE(gamma, 45);
            QVERIFY(qAbs(zoom - 2.5f) < 1e-6f);
        }
        const QString text = vx::project::FromCp1251(vxtest::readAll(file));
        QVERIFY(text.contains(QStringLiteral("\r\nROTATE_STEP=-6\r\n")));
        QVERIFY2(text.contains(QStringLiteral("\r\nRANKED=0;1;0;0;\r\n")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\r\nPATH=") + book_ + "\r\n"));
        QVERIFY(!text.contains(QStringLiteral("IB_SQL")));

        // Another window opens it: the same source, normal, axes, direction, zoom and ranking;
        // speed 6 with the direction as it is set here.
        ui.clear();
        TImportWindow w;
        int runs = 0;
        ui.dialogHandler = acceptSource(&runs);
        ui.fileNames = {file};
        w.form.AOpenProj->trigger();
        QCOMPARE(runs, 1);
        QVERIFY2(ui.messages.isEmpty(), ui.messages.isEmpty() ? "" : qPrintable(ui.messages[0].text));
        QVERIFY(w.form.cloud);
        const vx::TXCloud &c = *w.form.cloud;
        QCOMPARE(c.Frame, 0);
        QCOMPARE(c.Ort1, ort1);
        QCOMPARE(c.Ort2, ort2);
        QCOMPARE(c.Gamma, gamma);
        QVERIFY(qAbs(c.Zoom - zoom) < 1e-6f);
        for (int j = 0; j < c.ParamCount; ++j) {
            QVERIFY(qAbs(c.GetNormalCos(j) - normal[size_t(j)]) < 1e-5f);
            QCOMPARE(c.GetRanked(j), std::uint8_t(j == 1 ? 1 : 0));
            QCOMPARE(w.form.CheckListBox_Ranking->item(j)->checkState(),
                     j == 1 ? Qt::Checked : Qt::Unchecked);
        }
        QCOMPARE(w.form.Slider_Step->value(), 6);
        QCOMPARE(w.form.RotateStep, 6);
        QCOMPARE(w.form.SpinEdit_Zoom->value() + w.form.Slider_Zoom->value(), 25);
        QCOMPARE(vx::tagOf(w.form.ComboBox_Ort1), ort1);
        QCOMPARE(w.form.projectFileName, file);
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Vantorix - вид"));
        QVERIFY(!w.form.ASaveProj->isEnabled());
        QVERIFY(w.form.isEnabled());
        QCOMPARE(w.form.StatusText(0).left(6), QStringLiteral("Угол п"));
    }

    // The save question before New and Open: Cancel abandons, No goes on, Yes always asks a
    // name (also for a named project) and a cancelled dialog abandons.
    void saveQuestion_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("giveName");
        QTest::addColumn<bool>("goesOn");
        for (bool open : {false, true}) {
            const char *cmd = open ? "open: " : "new: ";
            QTest::addRow("%sCancel", cmd) << open << int(vx::Answer::Cancel) << false << false;
            QTest::addRow("%sNo", cmd) << open << int(vx::Answer::No) << false << true;
            QTest::addRow("%sYes, dialog cancelled", cmd) << open << int(vx::Answer::Yes) << false
                                                           << false;
            QTest::addRow("%sYes, saved", cmd) << open << int(vx::Answer::Yes) << true << true;
        }
    }
    void saveQuestion()
    {
        QFETCH(bool, open);
        QFETCH(int, answer);
        QFETCH(bool, giveName);
        QFETCH(bool, goesOn);
        TTestUi ui;
        TImportWindow w;
        loadBook(w, ui);
        const QString saved = path(QStringLiteral("question.vx2"));
        QFile::remove(saved);
        w.form.projectFileName = path(QStringLiteral("named.vx2")); // a name is asked anyway
        QVERIFY(w.form.ASaveProj->isEnabled());
        ui.answers = {vx::Answer(answer)};
        if (giveName)
            ui.fileNames.push_back(saved);
        if (open)
            ui.fileNames.push_back(QString()); // the open dialog, cancelled
        int runs = 0;
        ui.dialogHandler = [&runs](QDialog *) {
            ++runs;
            return int(QDialog::Rejected);
        };
        (open ? w.form.AOpenProj : w.form.ANewProj)->trigger();
        QCOMPARE(ui.questions.size(), 1);
        const vxtest::Asked &q = ui.questions[0];
        QCOMPARE(q.buttons, vx::Buttons::YesNoCancel);
        QCOMPARE(q.text, Vxres::SaveProjectRequest + "\n\n(" + Vxres::PressCancelToResumeProj + ")");
        QCOMPARE(q.title, questionTitle(open ? Vxres::OpenProjRequestTitle
                                             : Vxres::CreateNewProjRequestTitle));
        const bool askedName = answer == int(vx::Answer::Yes);
        QCOMPARE(ui.fileCaptions.contains(Vxres::SaveProjTitle), askedName);
        QCOMPARE(QFileInfo::exists(saved), giveName);
        // Going on: the open dialog, or the data-source dialog of New.
        QCOMPARE(open ? ui.fileCaptions.contains(Vxres::OpenProjTitle) : runs == 1, goesOn);
    }

    // Closing: with changes Yes/No/Cancel (Cancel and a cancelled save keep the program, and its
    // rotation, going); without, "Выйти из программы?".
    void closeQuestions_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("giveName");
        QTest::addColumn<bool>("closes");
        QTest::newRow("changes, Cancel") << true << int(vx::Answer::Cancel) << false << false;
        QTest::newRow("changes, No") << true << int(vx::Answer::No) << false << true;
        QTest::newRow("changes, Yes, dialog cancelled") << true << int(vx::Answer::Yes) << false
                                                        << false;
        QTest::newRow("changes, Yes, saved") << true << int(vx::Answer::Yes) << true << true;
        QTest::newRow("saved, No") << false << int(vx::Answer::No) << false << false;
        QTest::newRow("saved, Yes") << false << int(vx::Answer::Yes) << false << true;
    }
    void closeQuestions()
    {
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, giveName);
        QFETCH(bool, closes);
        TTestUi ui;
        TImportWindow w;
        loadBook(w, ui);
        if (!changed)
            w.form.ASaveProj->setEnabled(false);
        w.form.AGoStop->trigger();
        QVERIFY(w.form.rotating);
        const QString saved = path(QStringLiteral("close.vx2"));
        QFile::remove(saved);
        if (giveName)
            ui.fileNames = {saved};
        ui.answers = {vx::Answer(answer)};
        bool timerDuringQuestion = true;
        ui.onQuestion = [&](const vxtest::Asked &) { timerDuringQuestion = w.form.Timer1->isActive(); };
        QCOMPARE(w.form.close(), closes);
        QVERIFY(!timerDuringQuestion);
        QCOMPARE(ui.questions.size(), 1);
        QCOMPARE(ui.questions[0].title, questionTitle(Vxres::EndOfWorkRequestTitle));
        if (changed) {
            QCOMPARE(ui.questions[0].buttons, vx::Buttons::YesNoCancel);
            QCOMPARE(ui.questions[0].text,
                     Vxres::SaveProjectRequest + "\n\n(" + Vxres::PressCancelToResume + ")");
        } else {
            QCOMPARE(ui.questions[0].buttons, vx::Buttons::YesNo);
            QCOMPARE(ui.questions[0].text, Vxres::EndOfWorkRequest);
        }
        QCOMPARE(QFileInfo::exists(saved), giveName);
        if (!closes)
            QVERIFY(w.form.Timer1->isActive()); // the rotation goes on
    }

    // Every command that changes what the project file records sets the modified mark.
    void markModified_data()
    {
        QTest::addColumn<int>("command");
        const char *names[] = {"AAutoProjection", "AMemorProjections", "AUseBMPFrames",
                               "ranking",         "speed",             "AInvertStep",
                               "interval",        "AShowXScroll",      "zoom",
                               "leading axes",    "direction",         "AGenerateNormal",
                               "AShowCos",        "AShowAxis",         "AShowAngleButtons",
                               "ASetDataSource",  "AUseSquareFrames",  "AZoomFit"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }
    void markModified()
    {
        QFETCH(int, command);
        TTestUi ui;
        TImportWindow w;
        loadBook(w, ui);
        TForm_VXMain &f = w.form;
        const std::function<void()> commands[] = {
            [&] { f.AAutoProjection->trigger(); },
            [&] { f.AMemorProjections->trigger(); },
            [&] { f.AUseBMPFrames->trigger(); },
            [&] {
                f.CheckListBox_Ranking->item(0)->setCheckState(Qt::Checked);
                f.AApplyChangeRanked->trigger();
            },
            [&] { f.Slider_Step->setValue(8); },
            [&] { f.AInvertStep->trigger(); },
            [&] { f.SpinEdit_RotateInterval->setValue(40); },
            [&] { f.AShowXScroll->trigger(); },
            [&] { f.AZoomIn->trigger(); },
            [&] { f.AChangeOrts->trigger(); },
            [&] {
                f.Slider_Angle->setValue(2);
                f.AApplyChangeAngle->trigger();
            },
            [&] { f.AGenerateNormal->trigger(); },
            [&] { f.AShowCos->trigger(); },
            [&] { f.AShowAxis->trigger(); },
            [&] { f.AShowAngleButtons->trigger(); },
            [&] {
                ui.dialogHandler = acceptSource();
                f.ASetDataSource->trigger();
            },
            [&] {
                f.AUseBMPFrames->trigger();
                f.ASaveProj->setEnabled(false);
                f.AUseSquareFrames->trigger();
            },
            [&] {
                f.SetZoomControls(3); // 30%: the fit is another zoom
                f.AApplyChangeZoom->trigger();
                f.ASaveProj->setEnabled(false);
                f.AZoomFit->trigger();
                QVERIFY(f.cloud->Zoom > 0.35f);
            },
        };
        f.ASaveProj->setEnabled(false);
        commands[command]();
        QVERIFY(f.ASaveProj->isEnabled());
    }

    // A failed open leaves the caption and the project as they were.
    void failedOpen()
    {
        TTestUi ui;
        TImportWindow w;
        loadBook(w, ui);
        w.form.ASaveProj->setEnabled(false);
        const QString before = w.form.windowTitle();
        const vx::TXCloud *cloud = w.form.cloud.get();
        // A file that does not exist.
        ui.fileNames = {path(QStringLiteral("none.vx2"))};
        w.form.AOpenProj->trigger();
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(ui.messages[0].text.startsWith(Vxres::CouldNotOpenProjFile + " \"" +
                                               path(QStringLiteral("none.vx2")) + "\"\n\n"));
        // A file without PATH: the warning names the key.
        const QString bad = path(QStringLiteral("bad.vx2"));
        QVERIFY(vxtest::writeAll(bad, "SRC_MODE=0\r\nPATH=\r\n"));
        ui.clear();
        ui.fileNames = {bad};
        w.form.AOpenProj->trigger();
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].text, Vxres::NoParam + " \"PATH\"");
        QCOMPARE(ui.messages[0].title, Vxres::OpenProjError);
        QCOMPARE(ui.messages[0].kind, vx::MsgKind::Warning);
        // The data-source dialog cancelled.
        const QString good = path(QStringLiteral("good.vx2"));
        QVERIFY(vxtest::writeAll(good, vx::project::ToCp1251("SRC_MODE=0\r\nPATH=" + book_ +
                                                             "\r\nZOOM=2\r\n")));
        ui.clear();
        ui.fileNames = {good};
        w.form.AOpenProj->trigger(); // no dialog handler: cancelled
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(w.form.windowTitle(), before);
        QVERIFY(w.form.projectFileName.isEmpty());
        QCOMPARE(w.form.cloud.get(), cloud);
        QVERIFY(w.form.isEnabled());
    }

    // A project whose data do not load: the window shows what the failed load left, with the
    // commands and controls that fit it (the project's zoom and direction were already put into
    // the controls before the load), and the opening fails.
    void failedLoadOfProject_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<bool>("cloudKept");
        // No record below the header: refused before the old cloud is freed.
        QTest::newRow("no records") << QJsonArray{QJsonArray{"Name", "A", "B", "C"}} << true;
        // A text in a number column, the question answered with Cancel: the cloud is gone.
        QTest::newRow("load cancelled")
            << QJsonArray{QJsonArray{"Name", "A", "B", "C"}, QJsonArray{"o1", 1, 2, 3},
                          QJsonArray{"o2", 4, "x", 6}}
            << false;
    }
    void failedLoadOfProject()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(bool, cloudKept);
        const QString book = path(QStringLiteral("сбой.xls"));
        QString error;
        QVERIFY2(vxtest::writeWorkbook(book, rows, 0, 0, &error), qPrintable(error));
        const QString file = path(QStringLiteral("сбой.vx2"));
        QVERIFY(vxtest::writeAll(
            file, vx::project::ToCp1251("SRC_MODE=0\r\nPATH=" + book +
                                        "\r\nSEL_FIELDS=0;1;2;\r\nZOOM=2,5\r\nGAMMA=30\r\n")));
        TTestUi ui;
        TImportWindow w;
        loadBook(w, ui);
        w.form.ASaveProj->setEnabled(false);
        const QString title = w.form.windowTitle();
        ui.dialogHandler = acceptSource();
        ui.fileNames = {file};
        w.form.AOpenProj->trigger();
        QCOMPARE(bool(w.form.cloud), cloudKept);
        QVERIFY(w.form.isEnabled());
        QCOMPARE(w.form.windowTitle(), title);
        QVERIFY(w.form.projectFileName.isEmpty());
        QCOMPARE(w.form.ARefresh->isEnabled(), cloudKept);
        QCOMPARE(w.form.AGenerateNormal->isEnabled(), cloudKept);
        QCOMPARE(w.form.ComboBox_Ort1->isEnabled(), cloudKept);
        if (cloudKept) {
            const vx::TXCloud &c = *w.form.cloud;
            QCOMPARE(c.ParamCount, 4);
            QCOMPARE(w.form.StatusText(0),
                     Vxres::RotateAngle + QStringLiteral(": ") + QString::number(c.Frame));
            QCOMPARE(w.form.SpinEdit_Zoom->value() + w.form.Slider_Zoom->value(),
                     vx::RoundToInt(c.Zoom * 10.0));
            QCOMPARE(w.form.Slider_Angle->value(), c.Gamma / 15);
        } else {
            QCOMPARE(w.form.StatusText(0), Vxres::NoData);
        }
    }

    // Leading axes a project file names that cannot both be used (negative, equal, or beyond the
    // data): the load takes two distinct axes of the data and shows no engine error.
    void leadingAxesOfProject_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("ort1");
        QTest::addColumn<int>("ort2");
        QTest::newRow("as written") << QStringLiteral("ORT1=3\r\nORT2=1\r\n") << 3 << 1;
        QTest::newRow("negative") << QStringLiteral("ORT1=-5\r\nORT2=1\r\n") << 0 << 1;
        QTest::newRow("negative second") << QStringLiteral("ORT1=2\r\nORT2=-1\r\n") << 0 << 1;
        QTest::newRow("equal, no DIMENSION") << QStringLiteral("ORT1=2\r\nORT2=2\r\n") << 2 << 0;
        QTest::newRow("equal first axis") << QStringLiteral("ORT1=0\r\nORT2=0\r\n") << 0 << 1;
        QTest::newRow("beyond the data") << QStringLiteral("ORT1=1\r\nORT2=9\r\n") << 0 << 1;
    }
    void leadingAxesOfProject()
    {
        QFETCH(QString, lines);
        QFETCH(int, ort1);
        QFETCH(int, ort2);
        TTestUi ui;
        TImportWindow w;
        openBookProject(w, ui, QStringLiteral("оси.vx2"), lines);
        QVERIFY2(ui.messages.isEmpty(), ui.messages.isEmpty() ? "" : qPrintable(ui.messages[0].text));
        QVERIFY(w.form.cloud);
        QCOMPARE(w.form.cloud->Ort1, ort1);
        QCOMPARE(w.form.cloud->Ort2, ort2);
        QCOMPARE(vx::tagOf(w.form.ComboBox_Ort1), ort1);
        QCOMPARE(vx::tagOf(w.form.ComboBox_Ort2), ort2);
    }

    // A source change whose load fails leaves the previous cloud (and marks the project
    // modified); saving then records the source of the cloud shown, not the one that did not
    // load, so the project still opens its own data.
    void saveAfterFailedSourceChange()
    {
        TTestUi ui;
        TImportWindow w;
        loadBook(w, ui);
        const QString file = path(QStringLiteral("своя.vx2"));
        ui.fileNames = {file};
        QVERIFY(w.form.SaveProjectAs());
        const QString empty = path(QStringLiteral("без записей.xls"));
        QString error;
        QVERIFY2(vxtest::writeWorkbook(empty, QJsonArray{QJsonArray{"Name", "X", "Y", "Z"}}, 0, 0,
                                       &error),
                 qPrintable(error));
        ui.clear();
        QVERIFY(vxtest::loadThroughDialog(w, ui, vxtest::sheetSpec(empty)));
        QCOMPARE(ui.messages.size(), 1); // the load says the sheet has no records
        QVERIFY(w.form.cloud);
        QCOMPARE(w.form.cloud->ParamCount, 4);
        QVERIFY(w.form.ASaveProj->isEnabled());
        w.form.ASaveProj->trigger(); // a named project: no dialog
        QCOMPARE(w.form.projectFileName, file);
        const QString text = vx::project::FromCp1251(vxtest::readAll(file));
        QVERIFY2(text.contains(QStringLiteral("\r\nPATH=") + book_ + "\r\n"), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\r\nSEL_FIELDS=0;1;2;3;\r\n")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\r\nDIMENSION=4\r\n")));
        // A load that succeeds is the project's source from then on.
        QVERIFY(vxtest::loadThroughDialog(w, ui, vxtest::sheetSpec(book_, 0, "0;2;3;")));
        QCOMPARE(w.form.cloud->ParamCount, 3);
        w.form.ASaveProj->trigger();
        QVERIFY(vx::project::FromCp1251(vxtest::readAll(file))
                    .contains(QStringLiteral("\r\nSEL_FIELDS=0;2;3;\r\n")));
    }

    // A project's point size and timer interval outside what the controls can set (a
    // hand-edited file) come in as the nearest the controls allow; a point radius of 100000
    // froze the program in its first frame.
    void viewValuesOutOfRange_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("interval");
        QTest::newRow("inside") << QStringLiteral("POINT_SIZE=4\r\nTIMER_INTERVAL=25\r\n") << 4 << 25;
        QTest::newRow("huge") << QStringLiteral("POINT_SIZE=100000\r\nTIMER_INTERVAL=100000\r\n")
                              << 10 << 100;
        QTest::newRow("negative") << QStringLiteral("POINT_SIZE=-3\r\nTIMER_INTERVAL=-5\r\n") << 0
                                  << 1;
    }
    void viewValuesOutOfRange()
    {
        QFETCH(QString, lines);
        QFETCH(int, pointSize);
        QFETCH(int, interval);
        TTestUi ui;
        TImportWindow w;
        openBookProject(w, ui, QStringLiteral("вид-вне.vx2"), lines);
        QVERIFY(ui.messages.isEmpty());
        QVERIFY(w.form.cloud);
        QCOMPARE(w.form.AppConfig.PointSize, pointSize);
        QCOMPARE(w.form.cloud->PointSize, pointSize);
        QCOMPARE(w.form.Timer1->interval(), interval);
        QCOMPARE(w.form.SpinEdit_RotateInterval->value(), interval);
    }

    // New project while the picture turns: the rotation stops once the new data are in place;
    // a cancelled data-source dialog lets it go on.
    void newProjectStopsRotation()
    {
        TTestUi ui;
        TImportWindow w;
        loadBook(w, ui);
        w.form.ASaveProj->setEnabled(false);
        w.form.AGoStop->trigger();
        w.form.ANewProj->trigger(); // cancelled
        QVERIFY(w.form.rotating);
        QVERIFY(w.form.Timer1->isActive());
        ui.dialogHandler = acceptSource();
        w.form.ANewProj->trigger();
        QVERIFY(!w.form.rotating);
        QVERIFY(!w.form.Timer1->isActive());
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Vantorix - ") + Vxres::NewProj);
    }

    // "vantorix FILE.vx2": a relative name from the current folder; a missing file gives the
    // box and an empty start.
    void projectAtStart()
    {
        TTestUi ui;
        const QString file = path(QStringLiteral("Проекты/старт.vx2"));
        {
            TImportWindow w;
            loadBook(w, ui);
            ui.fileNames = {file};
            QVERIFY(w.form.SaveProjectAs());
        }
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(path(QStringLiteral("Проекты")));
        {
            TImportWindow w;
            ui.clear();
            ui.dialogHandler = acceptSource();
            w.form.OpenProjectAtStart(QStringLiteral("старт.vx2"));
            QVERIFY(w.form.cloud);
            QCOMPARE(w.form.projectFileName, file);
            QCOMPARE(w.form.windowTitle(), QStringLiteral("Vantorix - старт"));
        }
        {
            TImportWindow w;
            ui.clear();
            w.form.OpenProjectAtStart(QStringLiteral("нет.vx2"));
            QCOMPARE(ui.messages.size(), 1);
            QVERIFY(ui.messages[0].text.startsWith(Vxres::CouldNotOpenProjFile));
            QVERIFY(!w.form.cloud);
            QCOMPARE(w.form.windowTitle(), QStringLiteral("Vantorix"));
        }
        QDir::setCurrent(cwd);
    }

    // A database project: the three-line query on one line, the password protected; with the
    // connection closed nothing is written.
    void databaseProject()
    {
        const QString db = path(QStringLiteral("base.fdb"));
        vxtest::createDatabase(db, QStringLiteral("UTF8"),
                               {"create table T (NAME varchar(10), A integer, B integer, C double "
                                "precision)",
                                "insert into T values ('x', 1, 2, 3.5)",
                                "insert into T values ('y', 4, 1, 0.5)",
                                "insert into T values ('z', 2, 7, 1.25)"});
        TTestUi ui;
        TImportWindow w;
        const QString sql = QStringLiteral("select NAME, A, B, C\r\nfrom T\r\norder by NAME");
        TDataSourceSpec spec = vxtest::databaseSpec(db, sql);
        spec.IB_Password = QStringLiteral("Zq7-secret");
        QVERIFY(vxtest::loadThroughDialog(w, ui, spec));
        QVERIFY(w.form.cloud);
        const QString file = path(QStringLiteral("base.vx2"));
        ui.fileNames = {file};
        QVERIFY(w.form.SaveProjectAs());
        const QByteArray bytes = vxtest::readAll(file);
        QVERIFY(bytes.contains("\r\nIB_SQL=select NAME, A, B, C^from T^order by NAME\r\n"));
        QVERIFY(bytes.contains("\r\nIB_PASSWORD=vxp1:"));
        QVERIFY(!bytes.contains("Zq7"));
        QVERIFY(bytes.contains("\r\nIB_USER_NAME=SYSDBA\r\n"));

        // Reopened: the query reads back as three lines.
        ui.clear();
        ui.fileNames = {file};
        ui.dialogHandler = [&](QDialog *d) {
            auto *dlg = qobject_cast<TForm_VXDataSource *>(d);
            dlg->AExitOK->trigger();
            return dlg->result();
        };
        w.form.ASaveProj->setEnabled(false);
        w.form.AOpenProj->trigger();
        QVERIFY(w.form.cloud);
        QCOMPARE(w.form.DataSourceSpec.IB_Sql, sql);
        QCOMPARE(w.form.DataSourceSpec.IB_Password, QStringLiteral("Zq7-secret"));
        QCOMPARE(w.form.projectFileName, file);

        ui.clear();
        w.dm.IBDatabase1.Close();
        QVERIFY(vxtest::writeAll(file, "old"));
        QVERIFY(!w.form.SaveProject(false));
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].text, Vxres::NoConnectDB);
        QCOMPARE(vxtest::readAll(file), QByteArray("old"));
    }
};

QTEST_MAIN(TestProject)
#include "tst_project.moc"
