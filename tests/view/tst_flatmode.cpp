// Flat mode, the command states with and without data, and the frame cache commands, on a real
// window with clouds built through the engine.
#include "ViewFixture.h"
#include "support/MachineMemory.h"

#include "app/UiService.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <cmath>

using vxtest::TViewFixture;

namespace {

QList<QAction *> turnCommands(const TForm_VXMain &w)
{
    return {w.AGoStop,          w.ANextFrame,      w.APrevFrame,        w.AGenerateNormal,
            w.AEnterNormal,     w.AAutoProjection, w.AMemorProjections, w.AUseBMPFrames,
            w.AUseSquareFrames, w.AShowCos,        w.AShowAngleButtons, w.AShowXScroll,
            w.ASaveFrames};
}

} // namespace

class TestFlatMode : public QObject
{
    Q_OBJECT
private slots:
    void enteringAndLeavingRestoresTheZoom();
    void enteringAtEightyAndLeavingComputesNothing();
    void enteringWhileRotatingStopsTheTurn();
    void zoomWorksInFlatMode();
    void withoutDataOnlyPanelsChange();
    void commandsWithAndWithoutData();
    void disablingLeavesOtherCommandsAlone();
    void cacheCommandsKeepTheirRules();
    void refusedBitmapFramesLeaveTheirMark_data();
    void refusedBitmapFramesLeaveTheirMark();
};

void TestFlatMode::enteringAndLeavingRestoresTheZoom()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(40, 5);
    TForm_VXMain &w = *f.form;
    w.NZoom50->trigger();
    for (int i = 0; i < 10; ++i)
        w.AZoomInExecute();
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("150%"));
    const float turnScale = c->Scale;
    w.ASaveProj->setEnabled(false);

    w.AFlatMode->trigger();
    TViewFixture::settle();
    QVERIFY(c->FlatMode);
    QCOMPARE(w.SpinEdit_Zoom->value(), 0);
    QCOMPARE(w.Slider_Zoom->value(), 8);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("80%"));
    QCOMPARE(c->Zoom, 0.8f);
    QVERIFY(w.AZoomOut->isEnabled() && w.AZoomIn->isEnabled());
    for (QAction *a : turnCommands(w))
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!w.Panel_XScroll->isVisible());
    QVERIFY(!w.Panel_AngleButtons->isVisible());
    QVERIFY(!w.Panel_Cos->isVisible());
    QCOMPARE(w.StatusText(0), QStringLiteral("Двумерный режим"));
    // The picture grew into the room of the hidden panels without a rescale of the turn.
    QCOMPARE(c->Scale, turnScale);

    w.AFlatMode->trigger();
    TViewFixture::settle();
    QVERIFY(!c->FlatMode);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("150%"));
    QCOMPARE(w.SpinEdit_Zoom->value(), 10);
    QCOMPARE(w.Slider_Zoom->value(), 5);
    QCOMPARE(vx::RoundToInt(c->Zoom * 10.0), 15);
    QVERIFY(std::abs(c->Scale - turnScale) < turnScale * 1e-5f);
    // (an action that is not shown, as AUseSquareFrames without bitmap frames, reads disabled)
    for (QAction *a : turnCommands(w))
        if (a != w.AMemorProjections && a->isVisible())
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QCOMPARE(w.AMemorProjections->isEnabled(), !w.AAutoProjection->isChecked());
    QVERIFY(w.Panel_XScroll->isVisible());
    QVERIFY(w.Panel_AngleButtons->isVisible());
    QVERIFY(w.Panel_Cos->isVisible());
    QCOMPARE(w.StatusText(0), QStringLiteral("Угол поворота: 0"));
    // Switching the mode alone is not a change of the project.
    QVERIFY(!w.ASaveProj->isEnabled());
}

void TestFlatMode::enteringAtEightyAndLeavingComputesNothing()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(40, 5);
    TForm_VXMain &w = *f.form;
    for (int i = 0; i < 2; ++i)
        w.AZoomOutExecute();
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("80%"));
    // Hidden panels stay hidden, so the picture keeps its size across the switch.
    w.AShowCos->trigger();
    w.AShowXScroll->trigger();
    w.AShowAngleButtons->trigger();
    TViewFixture::settle();
    const QSize size = w.ImageX->size();
    const long long projected = c->ProjectionCount;
    const float scale = c->Scale;

    w.AFlatMode->trigger();
    TViewFixture::settle();
    QVERIFY(c->FlatMode);
    QCOMPARE(w.ImageX->size(), size);
    w.AFlatMode->trigger();
    TViewFixture::settle();
    QVERIFY(!c->FlatMode);
    QCOMPARE(c->ProjectionCount, projected);
    QCOMPARE(c->Scale, scale);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("80%"));
}

void TestFlatMode::enteringWhileRotatingStopsTheTurn()
{
    TViewFixture f;
    f.take(40, 4);
    TForm_VXMain &w = *f.form;
    w.AGoStop->trigger();
    QVERIFY(w.rotating);
    QVERIFY(w.Timer1->isActive());
    w.AFlatMode->trigger();
    QVERIFY(!w.rotating);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.AGoStop->text(), QStringLiteral("Пуск (Ctrl+Space)"));
    QVERIFY(!w.AGoStop->isEnabled());
    // Leaving does not restart the turn.
    w.AFlatMode->trigger();
    QVERIFY(!w.rotating);
    QVERIFY(!w.Timer1->isActive());
    QVERIFY(w.AGoStop->isEnabled());
}

void TestFlatMode::zoomWorksInFlatMode()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(40, 4);
    TForm_VXMain &w = *f.form;
    w.AFlatMode->trigger();
    TViewFixture::settle();
    const float turnScale = c->Scale;
    const QImage before = w.pictureImage->Bitmap().copy();
    w.AZoomInExecute();
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("90%"));
    QCOMPARE(c->Scale, turnScale); // the turn's scale waits for the return
    QVERIFY(w.pictureImage->Bitmap() != before);
    // Leaving restores the zoom in force on entering.
    w.AFlatMode->trigger();
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("100%"));
    QCOMPARE(vx::RoundToInt(c->Zoom * 10.0), 10);
}

void TestFlatMode::withoutDataOnlyPanelsChange()
{
    TViewFixture f;
    TForm_VXMain &w = *f.form;
    QVERIFY(!w.cloud);
    QVERIFY(!w.AFlatMode->isEnabled());
    // The command's own toggle, as a load runs it.
    w.AFlatMode->setChecked(true);
    w.AFlatModeExecute();
    QVERIFY(!w.Panel_Cos->isVisible());
    QVERIFY(!w.Panel_XScroll->isVisible());
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("100%"));
    QVERIFY(!w.AGoStop->isEnabled());
    w.AFlatMode->setChecked(false);
    w.AFlatModeExecute();
    QVERIFY(w.Panel_Cos->isVisible());
    QVERIFY(w.Panel_XScroll->isVisible());
    QVERIFY(w.Panel_AngleButtons->isVisible());
    QVERIFY(w.AShowCos->isEnabled());
}

void TestFlatMode::commandsWithAndWithoutData()
{
    TViewFixture f;
    TForm_VXMain &w = *f.form;
    const QList<QAction *> needData = {
        w.AGoStop,      w.APrevFrame,    w.ANextFrame, w.AZoomOut,   w.AZoomIn,  w.AGenerateNormal,
        w.AEnterNormal, w.AChangeOrts,   w.ARankAll,   w.ANoRankAll, w.ARankDef, w.ASavePicture,
        w.ASaveFrames,  w.ACenterImageX, w.AFlatMode,  w.AMoveX,     w.ARefresh};
    for (QAction *a : needData)
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!w.ScrollBar_Orts->isEnabled());
    QVERIFY(!w.SpinEdit_Zoom->isEnabled());

    vx::TXCloud *c = f.take(30, 5);
    for (QAction *a : needData)
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!w.AEditGroup->isEnabled());
    QVERIFY(w.ScrollBar_Orts->isEnabled());
    QVERIFY(w.ComboBox_Ort1->isEnabled() && w.ComboBox_Ort2->isEnabled());
    QVERIFY(w.Slider_Zoom->isEnabled() && w.SpinEdit_Zoom->isEnabled());
    QCOMPARE(w.ScrollBar_Orts->maximum(), 9);

    // While turning, the frame steps are off; a group enables its commands.
    w.AGoStop->trigger();
    c->Groups.Add(new vx::TXGroup());
    w.EnableCommands(true);
    QVERIFY(!w.APrevFrame->isEnabled() && !w.ANextFrame->isEnabled());
    QVERIFY(w.AEditGroup->isEnabled() && w.ADelGroup->isEnabled());
    w.AGoStop->trigger();

    // A zoom level at a limit disables its command when the cloud is shown.
    c->Zoom = 10.0f;
    w.ShowCloudState();
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("1000%"));
    QVERIFY(!w.AZoomIn->isEnabled());
    QVERIFY(w.AZoomOut->isEnabled());
    QVERIFY(!w.updatingControls);
}

void TestFlatMode::disablingLeavesOtherCommandsAlone()
{
    TViewFixture f;
    f.take(30, 4);
    TForm_VXMain &w = *f.form;
    const QList<QAction *> others = {w.ANewProj,        w.AOpenProj,     w.ASaveProjAs,
                                     w.ASetDataSource,  w.AShowXScroll,  w.AShowCos,
                                     w.AShowAxis,       w.AHelp,         w.AAbout,
                                     w.AAutoProjection, w.AUseBMPFrames, w.AShowAngleButtons};
    QList<bool> before;
    for (QAction *a : others)
        before << a->isEnabled();
    w.EnableCommands(false);
    for (int i = 0; i < others.size(); ++i)
        QCOMPARE(others[i]->isEnabled(), before[i]);
    QVERIFY(!w.AGoStop->isEnabled());
    QVERIFY(!w.ASaveProj->isEnabled());
    QVERIFY(!w.ComboBox_Ort1->isEnabled());
}

void TestFlatMode::cacheCommandsKeepTheirRules()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 4);
    TForm_VXMain &w = *f.form;
    // A cloud shows its own switches: auto-projection and memorising on.
    QVERIFY(w.AAutoProjection->isChecked());
    QVERIFY(w.AMemorProjections->isChecked());
    QVERIFY(!w.AMemorProjections->isEnabled());
    QVERIFY(!w.AUseSquareFrames->isVisible());

    w.AAutoProjection->trigger();
    QVERIFY(!c->AutoProjection);
    QVERIFY(w.AMemorProjections->isEnabled());
    w.AMemorProjections->trigger();
    QVERIFY(!c->MemorizeFrames);
    QCOMPARE(c->SlotCount(), 1);
    // Auto-projection turns memorising back on, and its mark follows.
    w.AAutoProjection->trigger();
    QVERIFY(c->AutoProjection);
    QVERIFY(c->MemorizeFrames);
    QVERIFY(w.AMemorProjections->isChecked());
    QVERIFY(!w.AMemorProjections->isEnabled());

    w.AUseBMPFrames->trigger();
    QVERIFY(c->UseBmpFrames);
    QVERIFY(w.AUseSquareFrames->isVisible());
    w.AUseSquareFrames->trigger();
    QVERIFY(c->SquareFrames);
    QCOMPARE(c->AreaWidth, c->AreaHeight);
    w.AUseBMPFrames->trigger();
    QVERIFY(!c->UseBmpFrames);
    QVERIFY(!w.AUseSquareFrames->isVisible());
    QVERIFY(w.ASaveProj->isEnabled());

    // Busy: the command does nothing, its mark stays.
    w.busy = true;
    w.AUseBMPFrames->trigger();
    QVERIFY(!w.AUseBMPFrames->isChecked());
    QVERIFY(!c->UseBmpFrames);
    w.busy = false;
}

void TestFlatMode::refusedBitmapFramesLeaveTheirMark_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("autoProjection");
    QTest::newRow("switched on at a large picture") << "on" << true;
    QTest::newRow("switched on without auto-projection") << "on" << false;
    QTest::newRow("picture grows") << "grow" << true;
    QTest::newRow("square frames switched off") << "unsquare" << false;
}

void TestFlatMode::refusedBitmapFramesLeaveTheirMark()
{
    QFETCH(QString, how);
    QFETCH(bool, autoProjection);
    const double avail = vxtest::AvailableBytes();
    if (avail <= 0)
        QSKIP("the memory of the machine is not known");
    TViewFixture f;
    vx::installMessageRouting();
    vx::TXCloud *c = f.take(30, 4);
    TForm_VXMain &w = *f.form;
    if (!autoProjection)
        w.AAutoProjection->trigger();
    // A picture whose bitmaps of a turn need half as much again as the machine has, as the
    // picture widget reports a new size to its image and the window.
    const auto [side, wide] = vxtest::OversizedPicture(avail);
    auto pictureSize = [&](int width, int height) {
        w.pictureImage->SetSize(width, height);
        w.Panel_ProjPicResize();
    };
    if (how == "on") {
        pictureSize(side, side);
        w.AUseBMPFrames->trigger();
    } else if (how == "grow") {
        w.AUseBMPFrames->trigger();
        QVERIFY(c->UseBmpFrames && w.AUseBMPFrames->isChecked());
        pictureSize(side, side);
    } else {
        // Square bitmaps of a picture grown wide fit; the whole area's would not.
        w.AUseBMPFrames->trigger();
        w.AUseSquareFrames->trigger();
        pictureSize(wide, 300);
        QVERIFY(c->UseBmpFrames && c->SquareFrames);
        QVERIFY(f.ui.messages.isEmpty());
        w.AUseSquareFrames->trigger();
    }
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages[0].text,
             QStringLiteral("Ошибка при выделении памяти под многомерные объекты"));
    // The marks say what the engine does; the square-frames command goes with the bitmaps.
    QVERIFY(!c->UseBmpFrames);
    QCOMPARE(w.AUseBMPFrames->isChecked(), c->UseBmpFrames);
    QCOMPARE(w.AAutoProjection->isChecked(), c->AutoProjection);
    QCOMPARE(w.AMemorProjections->isChecked(), c->MemorizeFrames);
    QCOMPARE(w.AUseSquareFrames->isChecked(), c->SquareFrames);
    QCOMPARE(w.AMemorProjections->isEnabled(), !c->AutoProjection);
    QVERIFY(!w.AUseSquareFrames->isVisible());
    // The program goes on: the next step shows a frame, and bitmap frames can be had again at
    // a picture of ordinary size.
    const long long painted = c->PaintCount;
    w.ANextFrame->trigger();
    QCOMPARE(c->PaintCount, painted + 1);
    pictureSize(400, 300);
    w.AUseBMPFrames->trigger();
    QVERIFY(c->UseBmpFrames && w.AUseBMPFrames->isChecked());
    QCOMPARE(f.ui.messages.size(), 1);
}

QTEST_MAIN(TestFlatMode)
#include "tst_flatmode.moc"
