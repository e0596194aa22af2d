// Flat mode (the plain scatter plot of the two leading axes instead of the turn) and the four
// commands of the menu "Установки" that switch the frame caches.
#include "app/TForm_VXMain.h"

#include "view/PictureView.h"
#include "view/ViewTags.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// The commands that belong to the turn: disabled in flat mode.
QList<QAction *> turnCommands(const TForm_VXMain &f)
{
    return {f.AGoStop,          f.ANextFrame,      f.APrevFrame,        f.AGenerateNormal,
            f.AEnterNormal,     f.AAutoProjection, f.AMemorProjections, f.AUseBMPFrames,
            f.AUseSquareFrames, f.AShowCos,        f.AShowAngleButtons, f.AShowXScroll,
            f.ASaveFrames};
}

} // namespace

void TForm_VXMain::AFlatModeExecute()
{
    if (busy) {
        AFlatMode->setChecked(!AFlatMode->isChecked());
        return;
    }
    const bool entering = AFlatMode->isChecked();
    {
        vx::TFlagGuard s(SwitchingMode);
        if (entering) {
            flatSavedSize = ImageX->size();
            Panel_XScroll->hide();
            Panel_AngleButtons->hide();
            Panel_Cos->hide();
        } else {
            Panel_XScroll->setVisible(AShowXScroll->isChecked());
            Panel_AngleButtons->setVisible(AShowAngleButtons->isChecked());
            Panel_Cos->setVisible(AShowCos->isChecked());
        }
        // The panels take their new sizes now, while the switch is under way, so that the
        // picture gets a plain fresh bitmap instead of a rescale.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    if (!cloud)
        return;

    vx::TFlagGuard g(updatingControls);
    if (entering) {
        if (rotating)
            AGoStopExecute();
        for (QAction *a : turnCommands(*this))
            a->setEnabled(false);
        flatSavedLevel = vx::RoundToInt(cloud->Zoom * 10.0);
        if (flatSavedLevel != 8) {
            cloud->Zoom = 0.8f;
            SetZoomControls(8);
            AZoomOut->setEnabled(true);
            AZoomIn->setEnabled(true);
        }
    } else {
        for (QAction *a : turnCommands(*this))
            a->setEnabled(true);
        AMemorProjections->setEnabled(!AAutoProjection->isChecked());
        const int k = vx::RoundToInt(cloud->Zoom * 10.0);
        if (k == flatSavedLevel) {
            if (ImageX->size() != flatSavedSize)
                cloud->Resize();
        } else {
            cloud->Zoom = float(flatSavedLevel * 0.1);
            SetZoomControls(flatSavedLevel);
            AZoomOut->setEnabled(flatSavedLevel != vx::ZoomMinLevel);
            AZoomIn->setEnabled(flatSavedLevel != vx::ZoomMaxLevel);
            cloud->Resize();
        }
        SyncCacheCommands(); // bitmap frames of a new size may not fit
    }
    cloud->SetFlatMode(entering);
    ShowFrame();
}

// ---------------------------------------------------------------------------- caches

void TForm_VXMain::SyncCacheCommands()
{
    if (!cloud)
        return;
    // The engine may have refused a switch for lack of memory: the marks say what it does.
    AAutoProjection->setChecked(cloud->AutoProjection);
    AMemorProjections->setChecked(cloud->MemorizeFrames);
    AUseBMPFrames->setChecked(cloud->UseBmpFrames);
    AUseSquareFrames->setChecked(cloud->SquareFrames);
    AMemorProjections->setEnabled(!AAutoProjection->isChecked() && !AFlatMode->isChecked());
    AUseSquareFrames->setVisible(AUseBMPFrames->isChecked());
}

namespace {

// A frame cache command: while a long process runs its mark is put back and nothing happens;
// otherwise the cloud takes the new state, and the marks show what the engine does (it may
// refuse for lack of memory). Gives whether the command was carried out.
bool runCacheCommand(TForm_VXMain &f, QAction *command, void (vx::TXCloud::*apply)(bool))
{
    if (f.busy) {
        command->setChecked(!command->isChecked());
        return false;
    }
    f.PauseTimer();
    if (f.cloud)
        (f.cloud.get()->*apply)(command->isChecked());
    f.SyncCacheCommands();
    f.MarkModified();
    f.ResumeTimer();
    return true;
}

} // namespace

void TForm_VXMain::AAutoProjectionExecute()
{
    // Turning auto-projection on turns memorising on.
    if (runCacheCommand(*this, AAutoProjection, &vx::TXCloud::SetAutoProjection))
        AMemorProjections->setEnabled(!AAutoProjection->isChecked());
}

void TForm_VXMain::AMemorProjectionsExecute()
{
    runCacheCommand(*this, AMemorProjections, &vx::TXCloud::SetMemorizeFrames);
}

void TForm_VXMain::AUseBMPFramesExecute()
{
    if (runCacheCommand(*this, AUseBMPFrames, &vx::TXCloud::SetUseBmpFrames))
        AUseSquareFrames->setVisible(AUseBMPFrames->isChecked());
}

void TForm_VXMain::AUseSquareFramesExecute()
{
    // Whole-area bitmaps may not fit where square ones did: the marks follow the engine.
    runCacheCommand(*this, AUseSquareFrames, &vx::TXCloud::SetSquareFrames);
}
