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

void TForm_VXMain::AAutoProjectionExecute()
{
    if (busy) {
        AAutoProjection->setChecked(!AAutoProjection->isChecked());
        return;
    }
    PauseTimer();
    if (cloud)
        cloud->SetAutoProjection(AAutoProjection->isChecked());
    // Turning auto-projection on turns memorising on.
    SyncCacheCommands();
    AMemorProjections->setEnabled(!AAutoProjection->isChecked());
    MarkModified();
    ResumeTimer();
}

void TForm_VXMain::AMemorProjectionsExecute()
{
    if (busy) {
        AMemorProjections->setChecked(!AMemorProjections->isChecked());
        return;
    }
    PauseTimer();
    if (cloud)
        cloud->SetMemorizeFrames(AMemorProjections->isChecked());
    SyncCacheCommands();
    MarkModified();
    ResumeTimer();
}

void TForm_VXMain::AUseBMPFramesExecute()
{
    if (busy) {
        AUseBMPFrames->setChecked(!AUseBMPFrames->isChecked());
        return;
    }
    PauseTimer();
    if (cloud)
        cloud->SetUseBmpFrames(AUseBMPFrames->isChecked());
    SyncCacheCommands();
    AUseSquareFrames->setVisible(AUseBMPFrames->isChecked());
    MarkModified();
    ResumeTimer();
}

void TForm_VXMain::AUseSquareFramesExecute()
{
    if (busy) {
        AUseSquareFrames->setChecked(!AUseSquareFrames->isChecked());
        return;
    }
    PauseTimer();
    if (cloud)
        cloud->SetSquareFrames(AUseSquareFrames->isChecked());
    SyncCacheCommands(); // whole-area bitmaps may not fit where square ones did
    MarkModified();
    ResumeTimer();
}
