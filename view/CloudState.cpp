// Command states: which commands are available with and without data, and the controls set
// from a newly shown cloud. Also the picture panel's resize handling.
#include "app/TForm_VXMain.h"

#include "NormalChart.h"
#include "PictureView.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QGroupBox>
#include <QScrollBar>

void TForm_VXMain::EnableCommands(bool v)
{
    AGoStop->setEnabled(v);
    if (v) {
        APrevFrame->setEnabled(!rotating);
        ANextFrame->setEnabled(!rotating);
        const int k = cloud ? vx::RoundToInt(cloud->Zoom * 10.0) : 10;
        AZoomOut->setEnabled(k != 1);
        AZoomIn->setEnabled(k != 100);
    } else {
        for (QAction *a : {APrevFrame, ANextFrame, AZoomOut, AZoomIn})
            a->setEnabled(false);
    }
    for (QAction *a :
         {AGenerateNormal, AEnterNormal, AChangeOrts, ARankAll, ANoRankAll, ARankDef, ASavePicture,
          ASaveFrames, ASaveProj, ACenterImageX, AFlatMode, AMoveX, ARefresh})
        a->setEnabled(v);
    const bool groups = v && cloud && cloud->Groups.Count() > 0;
    AEditGroup->setEnabled(groups);
    ADelGroup->setEnabled(groups);
    GroupBox_Zoom->setEnabled(v);
    ScrollBar_Rotate->setEnabled(v);
}

void TForm_VXMain::ShowCloudState()
{
    EnableCommands(cloud != nullptr);
    if (!cloud) {
        updatingControls = false;
        return;
    }
    updatingControls = true;
    AAutoProjection->setChecked(cloud->AutoProjection);
    AMemorProjections->setChecked(cloud->MemorizeFrames);
    AUseBMPFrames->setChecked(cloud->UseBmpFrames);
    AUseSquareFrames->setChecked(cloud->SquareFrames);
    AMemorProjections->setEnabled(!AAutoProjection->isChecked());
    AUseSquareFrames->setVisible(AUseBMPFrames->isChecked());
    ChartCos->SetRoom(cloud->ParamCount);
    ChartCos->SetShowValues(cloud->ParamCount < 16);
    updatingControls = false;
}

void TForm_VXMain::Panel_ProjPicResize()
{
    if (updatingControls)
        return;
    updatingControls = true;
    PauseTimer();
    if (!cloud) {
        vx::ResetImage(pictureImage.get(), AppConfig.Col_bg);
    } else {
        cloud->Resize();
        ShowFrame();
    }
    updatingControls = false;
    ResumeTimer();
}
