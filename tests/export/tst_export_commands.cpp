// The export commands in the shown main window, driven through the UI service: the save
// dialog, the frame-count dialog, the files written, the long process with Esc, the error
// boxes, and the frame, the timer and the commands as they were afterwards.
#include "ExportFixture.h"
#include "support/TestUi.h"
#include "support/WindowCloud.h"

#include "Vxres.h"
#include "app/TForm_VXMain.h"
#include "export/ExportNames.h"
#include "export/ExportTurn.h"
#include "export/TForm_VXExportBMP.h"
#include "view/PictureView.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QKeyEvent>
#include <QLabel>
#include <QImageReader>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace vx;

namespace {

// A test's surroundings, built together. Members are constructed in the order declared and
// destroyed in reverse, so the scripted UI exists before the main window and outlives it, while
// the temporary folder is removed first.
struct Window {
    vxtest::TTestUi ui;
    TForm_VXMain w;
    QTemporaryDir dir;
    Window(bool withCloud = true)
    {
        // Cleared before the resize, so that the size asked for counts rather than a maximised or
        // full-screen state.
        w.setWindowState(Qt::WindowNoState);
        w.resize(900, 700);
        w.show();
        // A QVERIFY here would merely return from the constructor and let the test go on with a
        // half-built window, so a failed wait ends the whole program instead.
        if (!QTest::qWaitForWindowExposed(&w, 30000))
            qFatal("window not exposed");
        if (withCloud)
            vxtest::LoadTestCloud(w, 300, 5);
    }
    // Joins the name to the temporary folder without creating anything: "missing/folder/p.bmp"
    // gives a path whose folders do not exist.
    QString path(const QString &name) const { return dir.filePath(name); }
    // The frame dialog is confirmed with the count it shows, after an optional look at it.
    void confirmFrames(std::function<void(TForm_VXExportBMP *)> look = {})
    {
        // The handler runs later, when a command opens the dialog, so look is captured by value.
        // What a caller's own lambda captures by reference must still be alive when the command is
        // triggered.
        ui.dialogHandler = [look](QDialog *d) {
            auto *f = qobject_cast<TForm_VXExportBMP *>(d);
            if (!f)
                return int(QDialog::Rejected);
            if (look)
                look(f);
            // No button is pressed: accepting with whatever the combo box holds by now is enough,
            // so a look that selects "180" decides the count the export receives.
            return int(QDialog::Accepted);
        };
    }
    // Queues the key instead of delivering it, so it waits until events are next processed. It
    // goes to the native window handle because the form itself is disabled during an export. The
    // event must come from new, since the queue takes ownership of it.
    void postEsc()
    {
        QCoreApplication::postEvent(
            w.windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
    // Counts plain files directly in the temporary folder. Subfolders are left out, so a folder
    // put in the way of an export file does not change the number.
    int filesIn() const { return QDir(dir.path()).entryList(QDir::Files).size(); }
};

// Expected names in turn order, built with the same helpers the export core offers. "turn.bmp"
// from frame 7 with 72 frames gives turn007, turn012 and so on; tests that rely on this list also
// compare some names with literals.
QStringList TurnNames(const QString &chosen, int start, int count, ImageFormat f)
{
    QStringList names;
    for (int k : TurnFrames(start, count))
        names << FrameFileName(FrameBaseName(chosen), k, f);
    return names;
}

} // namespace

class TestExportCommands : public QObject
{
    Q_OBJECT
private slots:
    void frameDialog_data();
    void frameDialog();
    void commandsDoNothingWithoutCloudOrWhileBusy();
    void pictureAsShownWithAndWithoutGlyph();
    void pictureCancelAndWriteFailure();
    void turnFromFrameSevenThroughTheWindow();
    void cancelAtEachDialog();
    void escDuringTheTurn();
    void writeFailureDuringTheTurn();
    void animationAndPngByFilter();
};

// 100 is 10 away from 90 and 20 away from 120, so 90 is selected; 0 lies below the whole list and
// ends at its lowest entry, 36.
void TestExportCommands::frameDialog_data()
{
    QTest::addColumn<int>("remembered");
    QTest::addColumn<QString>("selected");
    QTest::newRow("72") << 72 << "72";
    QTest::newRow("360") << 360 << "360";
    QTest::newRow("edited to 100") << 100 << "90";
    QTest::newRow("edited to 0") << 0 << "36";
}

void TestExportCommands::frameDialog()
{
    QFETCH(int, remembered);
    QFETCH(QString, selected);
    TForm_VXExportBMP d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Экспорт проекций"));
    QCOMPARE(d.property("helpContext").toInt(), 9);
    QCOMPARE(d.Label_FramesCnt->text(), QStringLiteral("Количество кадров"));
    QVERIFY(!d.ComboBox_FramesCnt->isEditable());
    QStringList items;
    for (int i = 0; i < d.ComboBox_FramesCnt->count(); ++i)
        items << d.ComboBox_FramesCnt->itemText(i);
    // These are all divisors of 360, so a turn advances by a whole number of degrees, from 10 for
    // 36 frames down to 1 for 360.
    QCOMPARE(items, QString("36 40 45 60 72 90 120 180 360").split(' '));
    QCOMPARE(d.ComboBox_FramesCnt->currentText(), QStringLiteral("72")); // before it is told
    QVERIFY(d.BitBtn_OK->isDefault());
    QCOMPARE(d.BitBtn_OK->toolTip(), QStringLiteral("Произвести экспорт"));
    QCOMPARE(d.BitBtn_Cancel->text(), QStringLiteral("Отмена"));
    QCOMPARE(d.BitBtn_Cancel->toolTip(), QStringLiteral("Отказаться от экспорта"));
    d.SetFramesCnt(remembered);
    QCOMPARE(d.ComboBox_FramesCnt->currentText(), selected);
    QCOMPARE(d.FramesCnt(), selected.toInt());
    // An index of -1 leaves the current text empty, which would convert to 0. The dialog must
    // still return a count that a turn can be divided by.
    d.ComboBox_FramesCnt->setCurrentIndex(-1);
    QCOMPARE(d.FramesCnt(), 36); // none selected: the first entry
    // Shown, it stands centred on its screen; F1 asks for its help page 9, a right click makes
    // it the context help topic; Esc closes it with Cancel.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d, 30000));
    // Halving an odd width or height rounds, so the two centres may differ by one pixel in either
    // direction.
    const QPoint c = d.frameGeometry().center() - d.screen()->availableGeometry().center();
    QVERIFY(qAbs(c.x()) <= 1 && qAbs(c.y()) <= 1);
    QSignalSpy help(&d, &TForm_VXExportBMP::helpRequested);
    QSignalSpy context(&d, &TForm_VXExportBMP::contextHelpRequested);
    QTest::keyClick(&d, Qt::Key_F1);
    QCOMPARE(help.size(), 1);
    QCOMPARE(help.first().first().toInt(), 9);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), d.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&d, &menu);
    QCOMPARE(context.size(), 1);
    QCOMPARE(context.first().first().toInt(), 9);
    // Neither kind of help request may close the dialog; this has to be checked before Esc does
    // so.
    QVERIFY(d.isVisible());
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

// Calls the Execute methods directly, since trigger() does nothing on a disabled action and would
// never reach the methods' own checks. File names are supplied each time, so a missing check would
// show up as a recorded caption.
void TestExportCommands::commandsDoNothingWithoutCloudOrWhileBusy()
{
    {
        Window t(false);
        t.ui.fileNames = {t.path("a.bmp"), t.path("b.bmp")};
        t.w.ASavePictureExecute();
        t.w.ASaveFramesExecute();
        QVERIFY(t.ui.fileCaptions.isEmpty());
    }
    Window t;
    t.w.busy = true;
    t.ui.fileNames = {t.path("a.bmp"), t.path("b.bmp")};
    t.w.ASavePictureExecute();
    t.w.ASaveFramesExecute();
    QVERIFY(t.ui.fileCaptions.isEmpty());
    // Cleared again so that the next refusal can come from flat mode alone and not from the busy
    // flag.
    t.w.busy = false;
    // In flat mode the turn cannot be exported (the command is disabled there as well).
    t.w.AFlatMode->trigger();
    QVERIFY(!t.w.ASaveFrames->isEnabled());
    t.w.ASaveFramesExecute();
    QVERIFY(t.ui.fileCaptions.isEmpty());
    QVERIFY(t.w.ASavePicture->isEnabled());
    QCOMPARE(t.filesIn(), 0);
}

void TestExportCommands::pictureAsShownWithAndWithoutGlyph()
{
    Window t;
    t.w.rotating = true; // the turn resumes after the command
    t.w.cloud->SetFrame(33);
    t.w.ShowFrame();
    QVERIFY(t.w.AShowAxis->isChecked());
    // Kept because the first dialog has to open here, while the second has to open in the folder
    // the first picture was saved to.
    const QString startDir = t.w.pictureDir;
    for (const bool glyph : {true, false}) {
        if (t.w.AShowAxis->isChecked() != glyph)
            t.w.AShowAxis->trigger();
        const QString name = t.path(glyph ? "with.bmp" : "without.bmp");
        t.ui.fileNames = {name};
        // Deep copies, taken before the command runs, so that later drawing into the same bitmaps
        // cannot alter what the file is compared with.
        const QImage picture = t.w.pictureImage->Bitmap().copy();
        const QImage axis = t.w.axisImage->Bitmap().copy();
        t.w.ASavePicture->trigger();
        QVERIFY(t.ui.messages.isEmpty());
        // QImage comparison also compares pixel formats, and a loaded BMP may come back in another
        // one, so the file is brought to RGB32 first.
        const QImage file = QImage(name).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(file.size(), t.w.ImageX->size());
        // The difference of the two widget positions is where the glyph's top left corner falls in
        // the picture's own coordinates.
        const QPoint at = t.w.ImageAxis->pos() - t.w.ImageX->pos();
        QCOMPARE(file, glyph ? ComposePicture(picture, &axis, at) : picture);
        // Guards the comparison above: if composing the glyph changed nothing, both passes would
        // match the bare picture and the test would prove little.
        QCOMPARE(file == picture, !glyph);
        QVERIFY(t.w.Timer1->isActive());
        QCOMPARE(t.w.cloud->Frame, 33);
    }
    QCOMPARE(t.ui.fileCaptions.first(), QStringLiteral("VX - Экспорт проекций"));
    QCOMPARE(t.ui.fileFilters.first(), QStringLiteral("Растровые изображения (*.BMP);;PNG (*.png)"));
    QCOMPARE(t.ui.fileSuffixes.first(), QStringLiteral("bmp"));
    QCOMPARE(t.ui.fileDirs, (QStringList{startDir, t.dir.path()}));
    QCOMPARE(t.w.pictureDir, t.dir.path());
    t.w.rotating = false;
}

void TestExportCommands::pictureCancelAndWriteFailure()
{
    Window t;
    const QString before = t.w.pictureDir;
    // A null name is how the scripted save dialog reports Cancel. The remembered folder must not
    // change then.
    t.ui.fileNames = {QString()};
    t.w.ASavePicture->trigger();
    QCOMPARE(t.w.pictureDir, before);
    QVERIFY(t.ui.messages.isEmpty());
    QCOMPARE(t.filesIn(), 0);

    const QString bad = t.path("missing/folder/p.bmp");
    t.ui.fileNames = {bad};
    t.w.ASavePicture->trigger();
    QCOMPARE(t.ui.messages.size(), 1);
    QCOMPARE(t.ui.messages[0].kind, MsgKind::Warning);
    QCOMPARE(t.ui.messages[0].title, QStringLiteral("Ошибка экспорта изображения"));
    QCOMPARE(t.ui.messages[0].text, QStringLiteral("Не могу создать файл \"") + bad + "\"");
    // The folder is remembered from the chosen name even though the write failed and the folder
    // does not exist.
    QCOMPARE(t.w.pictureDir, t.path("missing/folder"));
}

void TestExportCommands::turnFromFrameSevenThroughTheWindow()
{
    Window t;
    t.w.rotating = true;
    t.w.cloud->SetFrame(7);
    t.w.ShowFrame();
    const QString chosen = t.path("turn.bmp");
    t.ui.fileNames = {chosen};
    int offered = 0;
    t.confirmFrames([&](TForm_VXExportBMP *d) { offered = d->FramesCnt(); });
    // 70 is 2 away from 72 and 10 away from 60, so the dialog offers 72, and confirming it
    // replaces the 70 in the configuration.
    t.w.AppConfig.ExportFramesCnt = 70; // edited outside the program: the nearest is offered
    t.w.ASaveFrames->trigger();
    QCOMPARE(offered, 72);
    QCOMPARE(t.w.AppConfig.ExportFramesCnt, 72);
    QVERIFY(t.ui.messages.isEmpty());
    QCOMPARE(t.ui.fileFilters.first(),
             QStringLiteral("Растровые изображения (*.BMP);;PNG (*.png);;GIF (*.gif)"));
    const QStringList names = TurnNames(chosen, 7, 72, ImageFormat::Bmp);
    // 72 frames are 5 degrees apart. The last is 71 steps on: 7 + 355 = 362, which wraps to 2.
    QCOMPARE(names.first(), t.path("turn007.bmp"));
    QCOMPARE(names.at(1), t.path("turn012.bmp"));
    QCOMPARE(names.last(), t.path("turn002.bmp"));
    for (const QString &n : names)
        QVERIFY2(QFile::exists(n), qPrintable(n));
    // With all 72 expected names found, an exact total rules out extra files, such as one under
    // the chosen name turn.bmp itself.
    QCOMPARE(t.filesIn(), 72);
    // Each file is the frame as shown, glyph and all.
    const QString f357 = t.path("turn357.bmp");
    // Frame 357 belongs to this turn, being 7 + 70 * 5. It is drawn again through the window, so
    // the file is compared with what a user would see there.
    t.w.cloud->SetFrame(357);
    t.w.ShowFrame();
    QCOMPARE(QImage(f357).convertToFormat(QImage::Format_RGB32), t.w.ShownPicture());
    t.w.cloud->SetFrame(7);
    t.w.ShowFrame();
    // Afterwards: frame 7 shown, the window as before the export.
    QCOMPARE(t.w.cloud->Frame, 7);
    QCOMPARE(t.w.ScrollBar_Rotate->value(), 7);
    QCOMPARE(t.w.StatusText(0), QStringLiteral("Угол поворота: 7"));
    QVERIFY(!t.w.busy);
    QVERIFY(t.w.isEnabled());
    QVERIFY(!t.w.ProgressBar_Main->isVisible());
    QVERIFY(t.w.ASaveFrames->isEnabled() && t.w.AGoStop->isEnabled());
    QVERIFY(t.w.Timer1->isActive());
    t.w.rotating = false;
}

void TestExportCommands::cancelAtEachDialog()
{
    Window t;
    t.w.rotating = true;
    t.w.AppConfig.ExportFramesCnt = 45;
    const QString before = t.w.pictureDir;
    // At the save dialog: the frame-count dialog never opens.
    bool frameDialogShown = false;
    // Stays installed for both halves of the test: in the first it must not be called, in the
    // second it is called and refuses.
    t.ui.dialogHandler = [&](QDialog *) {
        frameDialogShown = true;
        return int(QDialog::Rejected);
    };
    t.ui.fileNames = {QString()};
    t.w.ASaveFrames->trigger();
    QVERIFY(!frameDialogShown);
    QCOMPARE(t.w.pictureDir, before);
    QVERIFY(t.w.Timer1->isActive());
    // At the frame-count dialog: nothing written, the count kept, the new folder remembered.
    QDir().mkpath(t.path("sub"));
    t.ui.fileNames = {t.path("sub/x.bmp")};
    t.w.ASaveFrames->trigger();
    QVERIFY(frameDialogShown);
    // The dialog was refused, so the count must not be written back; the folder, taken at the
    // earlier save dialog, is already the new one.
    QCOMPARE(t.w.AppConfig.ExportFramesCnt, 45);
    QCOMPARE(t.w.pictureDir, t.path("sub"));
    QCOMPARE(QDir(t.path("sub")).entryList(QDir::Files).size(), 0);
    QVERIFY(t.w.Timer1->isActive());
    QVERIFY(!t.w.busy && t.w.isEnabled());
    QVERIFY(t.ui.messages.isEmpty());
    t.w.rotating = false;
}

void TestExportCommands::escDuringTheTurn()
{
    // Answering Yes must end the turn early, answering No must let it run to its end; the window
    // has to return to the same state either way.
    for (const bool stop : {true, false}) {
        Window t;
        t.w.cloud->SetFrame(200);
        t.w.ShowFrame();
        const QString chosen = t.path("esc.png");
        t.ui.fileNames = {chosen};
        t.ui.selectedFilters = {Vxres::ExportPngFilter};
        t.ui.answers = {stop ? Answer::Yes : Answer::No};
        // Esc is pressed as the export begins; the question is asked at its first polling point.
        t.confirmFrames([&](TForm_VXExportBMP *d) {
            d->ComboBox_FramesCnt->setCurrentText(QStringLiteral("180"));
            // Posted while the frame dialog is still being answered, so the key is already queued
            // when the long process starts.
            t.postEsc();
        });
        bool busyAtQuestion = false, barShown = false;
        QString status;
        // Deliberately unequal starting values: if the question is never asked, the comparison of
        // navigator and frame fails instead of passing by accident.
        int navigator = -1, frame = -2;
        // The busy state exists only while the command runs, so it is sampled here and checked
        // afterwards. A failing check inside the lambda would return from the lambda alone, not
        // from the test.
        t.ui.onQuestion = [&](const vxtest::Asked &) {
            busyAtQuestion = t.w.busy && !t.w.isEnabled() && !t.w.ASaveProj->isEnabled();
            barShown = t.w.ProgressBar_Main->isVisible() && t.w.ProgressBar_Main->maximum() == 180;
            status = t.w.StatusText(0);
            navigator = t.w.ScrollBar_Rotate->value();
            frame = t.w.cloud->Frame;
        };
        t.w.ASaveFrames->trigger();
        // Exactly one question also shows that after No the same key press does not bring the
        // question up again.
        QCOMPARE(t.ui.questions.size(), 1);
        QCOMPARE(t.ui.questions[0].text, QStringLiteral("Прервать процесс экспорта?"));
        QCOMPARE(t.ui.questions[0].title, QStringLiteral("VX - Прерывание процесса"));
        QCOMPARE(t.ui.questions[0].buttons, Buttons::YesNo);
        QVERIFY(busyAtQuestion);
        QVERIFY(barShown);
        QCOMPARE(status, QStringLiteral("Экспорт проекций..."));
        QCOMPARE(navigator, frame); // the navigator follows the frames drawn
        QCOMPARE(t.w.AppConfig.ExportFramesCnt, 180);
        const QStringList all = TurnNames(chosen, 200, 180, ImageFormat::Png);
        const int files = t.filesIn();
        if (stop) {
            // How many files are finished when the answer arrives is not fixed, so a range is
            // checked: at least one, but not the whole turn.
            QVERIFY2(files >= 1 && files < 180, qPrintable(QString::number(files)));
            // The first names of the turn, as many as there are files, must all exist. Together
            // with the count this means the files are an unbroken beginning of the turn, with no
            // gaps.
            for (const QString &n : all.mid(0, files))
                QVERIFY(QFile::exists(n));
        } else {
            QCOMPARE(files, 180);
        }
        QCOMPARE(t.w.cloud->Frame, 200);
        QCOMPARE(t.w.ScrollBar_Rotate->value(), 200);
        QVERIFY(!t.w.busy && !t.w.cancelRequested && t.w.isEnabled());
        QVERIFY(!t.w.ProgressBar_Main->isVisible());
        QVERIFY(t.w.ASaveFrames->isEnabled());
        QVERIFY(t.ui.messages.isEmpty());
    }
}

void TestExportCommands::writeFailureDuringTheTurn()
{
    Window t;
    t.w.cloud->SetFrame(0);
    t.w.ShowFrame();
    const QString chosen = t.path("w.bmp");
    // 36 frames from 0 are 10 degrees apart, so the files run w000, w010, w020 and the third is
    // the one blocked.
    const QString blocked = FrameFileName(FrameBaseName(chosen), 20, ImageFormat::Bmp);
    QVERIFY(QDir().mkdir(blocked)); // a folder where the third file would go
    t.ui.fileNames = {chosen};
    t.confirmFrames([](TForm_VXExportBMP *d) { d->ComboBox_FramesCnt->setCurrentText("36"); });
    t.w.ASaveFrames->trigger();
    QCOMPARE(t.ui.messages.size(), 1);
    QCOMPARE(t.ui.messages[0].kind, MsgKind::Warning);
    QCOMPARE(t.ui.messages[0].title, QStringLiteral("Ошибка экспорта изображения"));
    QCOMPARE(t.ui.messages[0].text,
             QStringLiteral("Не могу сохранить изображение в файл \"") + blocked + "\"");
    QVERIFY(QFile::exists(t.path("w000.bmp")) && QFile::exists(t.path("w010.bmp")));
    // The exact number is left open; it matters that the failure stopped the turn before all the
    // files were written.
    QVERIFY(t.filesIn() < 36);
    QCOMPARE(t.w.cloud->Frame, 0);
    QVERIFY(!t.w.busy && t.w.isEnabled() && !t.w.ProgressBar_Main->isVisible());
    QCOMPARE(t.w.StatusText(0), QStringLiteral("Угол поворота: 0"));
}

void TestExportCommands::animationAndPngByFilter()
{
    Window t;
    // The timer interval becomes the animation's delay: 40 ms is 4 hundredths of a second in the
    // GIF, and Qt reports it as 40 ms again below.
    t.w.Timer1->setInterval(40);
    t.confirmFrames([](TForm_VXExportBMP *d) { d->ComboBox_FramesCnt->setCurrentText("36"); });
    // The GIF filter: one file holding the turn.
    t.ui.fileNames = {t.path("turn.gif"), t.path("frames.png")};
    t.ui.selectedFilters = {Vxres::ExportGifFilter, Vxres::ExportBmpFilter};
    t.w.ASaveFrames->trigger();
    t.w.ASaveFrames->trigger();
    QVERIFY(t.ui.messages.isEmpty());
    QImageReader gif(t.path("turn.gif"));
    QCOMPARE(gif.format(), QByteArray("gif"));
    QCOMPARE(gif.imageCount(), 36);
    QCOMPARE(gif.loopCount(), -1); // for ever
    QImage first;
    QVERIFY(gif.read(&first));
    QCOMPARE(first.size(), t.w.ImageX->size());
    QCOMPARE(gif.nextImageDelay(), 40);
    // A typed .png beats the BMP filter.
    QCOMPARE(TurnNames(t.path("frames.png"), 0, 36, ImageFormat::Png).size(), 36);
    // The start is the frame the cloud stands at now, which works because the export puts the
    // frame back when it ends.
    for (const QString &n : TurnNames(t.path("frames.png"), t.w.cloud->Frame, 36, ImageFormat::Png))
        QCOMPARE(QImageReader(n).format(), QByteArray("png"));
    // One GIF plus 36 PNG files; the animation leaves no separate frame files or temporary ones
    // behind.
    QCOMPARE(t.filesIn(), 37);
}

// Supplies main() with the application object that widgets need, then runs the private slots. The
// moc include after it is required because the class is declared in a .cpp file.
QTEST_MAIN(TestExportCommands)
#include "tst_export_commands.moc"
