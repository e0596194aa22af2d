// Command states: which commands are available with and without data, and the controls set
// from a newly shown cloud.
#include "app/TForm_VXMain.h"

#include "view/NeedleGauge.h"
#include "view/NormalChart.h"
#include "view/ViewTags.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>

// Passing false switches every command and control here off. Passing true still leaves some off:
// single frame steps while the picture rotates, a zoom direction that has reached its limit, and
// the group commands without a group.
void TForm_VXMain::EnableCommands(bool v)
{
    AGoStop->setEnabled(v);
    if (v) {
        APrevFrame->setEnabled(!rotating);
        ANextFrame->setEnabled(!rotating);
        const int k = ZoomControlLevel();
        AZoomOut->setEnabled(k != vx::ZoomMinLevel);
        AZoomIn->setEnabled(k != vx::ZoomMaxLevel);
    } else {
        for (QAction *a : {APrevFrame, ANextFrame, AZoomOut, AZoomIn})
            a->setEnabled(false);
    }
    AZoomFit->setEnabled(v);
    for (QAction *a :
         {AGenerateNormal, AEnterNormal, AChangeOrts, ARankAll, ANoRankAll, ARankDef, ASavePicture,
          ASaveFrames, ASaveProj, ACenterImageX, AFlatMode, AMoveX, ARefresh})
        a->setEnabled(v);
    // The flag alone does not prove that a cloud exists, so the pointer is tested before its
    // groups are counted.
    const bool groups = v && cloud && cloud->Groups.Count() > 0;
    AEditGroup->setEnabled(groups);
    ADelGroup->setEnabled(groups);
    AGroupsByField->setEnabled(v && cloud);
    for (QWidget *w : std::initializer_list<QWidget *>{GroupBox_Zoom, ScrollBar_Rotate,
                                                       ComboBox_Ort1, ComboBox_Ort2, ScrollBar_Orts,
                                                       Slider_Zoom, SpinEdit_Zoom})
        w->setEnabled(v);
}

void TForm_VXMain::ShowCloudState()
{
    EnableCommands(cloud != nullptr);
    if (!cloud)
        return;
    // While this is set, Slider_AngleRelease() returns at once, so filling the controls does not
    // start a new turn. Any exit added below must clear it too.
    updatingControls = true;
    const int n = cloud->ParamCount;

    SyncCacheCommands();

    // Four parameters give positions 0 to 5; with no pair at all the range stays 0 to 0.
    ScrollBar_Orts->setRange(0, std::max(0, vx::pairCount(n) - 1));

    Slider_Angle->setValue(cloud->Gamma / 15);
    // A slider set to the value it already has sends no signal, so the gauge and the marks are set
    // directly.
    CGauge_Angle->setProgress(vx::gaugeValueOfIndex(Slider_Angle->value()));
    SyncAngleControls(-1);

    ChartCos->SetRoom(n);
    ChartCos->SetShowValues(n < 16);

    // EnableCommands() ran before the zoom controls had this cloud's level, so both zoom commands
    // are decided again from it.
    const int k = vx::RoundToInt(cloud->Zoom * 10.0);
    SetZoomControls(k);
    AZoomOut->setEnabled(k != vx::ZoomMinLevel);
    AZoomIn->setEnabled(k != vx::ZoomMaxLevel);

    FillOrtCombos(cloud->Ort1, cloud->Ort2);
    SyncOrtScroll();
    SyncRankingList();
    ShowOrtHint();

    // The data grid, the list of selected objects, the tree and the note.
    ObjectsShowCloud();

    updatingControls = false;
}
