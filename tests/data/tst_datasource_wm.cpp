// The data-source dialog under a real window manager (run by tools/run-with-wm.sh: Xvfb and
// openbox, Qt's xcb platform), with the program's real message boxes: a failed connect when the
// user enters the field lists shows its box once; the dialog getting the focus back when the box
// closes is no new entry.
#include "Vxres.h"
#include "Xlsres.h"
#include "app/UiService.h"
#include "data/TForm_VXDataSource.h"
#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"
#include "support/BookFailure.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The real boxes, counted; each is closed by a timer once it is on screen. After a few boxes it
// shows no more, so that a loop of boxes ends.
class TCountingUi : public vx::TQtUiService
{
public:
    QStringList shown;
    void message(vx::MsgKind kind, const QString &text, const QString &title) override
    {
        shown << text;
        if (shown.size() > 4)
            return;
        QTimer closer;
        closer.setInterval(200);
        QObject::connect(&closer, &QTimer::timeout, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    box->accept();
        });
        closer.start();
        vx::TQtUiService::message(kind, text, title);
    }
};

} // namespace

class TestDataSourceWm : public QObject
{
    Q_OBJECT

private slots:
    void closingABoxIsNoEntryOfTheFields();
};

void TestDataSourceWm::closingABoxIsNoEntryOfTheFields()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server with a window manager (tools/run-with-wm.sh)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file named as a workbook that is none: connecting to it fails with the reader's box,
    // which moves no focus.
    const QString notes = dir.filePath("notes.xls");
    {
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    TCountingUi ui;
    vx::TUiService *previous = vx::setUi(&ui);
    vx::installMessageRouting();

    Tdm1 dm;
    vx::TXLSServer xls;
    vx::TFieldKinds kinds;
    vx::TListPlus<int> analysis;
    QStringList tables;
    TDataSourceSpec spec;
    int ort1 = 0, ort2 = 1;
    TDataSourceLinks links;
    links.dm = &dm;
    links.xlsServer = &xls;
    links.fieldKinds = &kinds;
    links.analysisFields = &analysis;
    links.tableNames = &tables;
    links.spec = &spec;
    links.ort1Index = &ort1;
    links.ort2Index = &ort2;
    {
        TForm_VXDataSource dlg(links);
        spec.SourceMode = 0;
        spec.SrcFileName = notes;
        dlg.SetupFrom(spec);
        QVERIFY(ui.shown.isEmpty()); // the silent connect shows nothing
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg, 30000));
        dlg.Edit_FileName->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == dlg.Edit_FileName, 30000);

        // The user clicks into the field list: one entry, one connect, one box.
        QTest::mouseClick(dlg.CheckListBox_Fields->viewport(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!ui.shown.isEmpty(), 30000);
        // Once the box is gone the dialog is active again; time for more boxes to appear.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr ||
                                     QApplication::activeModalWidget() == &dlg,
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(dlg.isActiveWindow(), 30000);
        QTest::qWait(3000);
        QCOMPARE(ui.shown, QStringList{vxtest::bookFailure(
                               notes, vxtest::bookRefusal(vx::xls::GuardVerdict::NotCompoundFile))});
        dlg.reject();
    }
    vx::setUi(previous);
}

QTEST_MAIN(TestDataSourceWm)
#include "tst_datasource_wm.moc"
