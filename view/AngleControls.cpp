// Direction of rotation: the slider, the needle gauge, the twelve buttons under the picture and
// the twelve menu items, kept in step, and the command that starts the turn in a new direction.
#include "app/TForm_VXMain.h"

#include "view/NeedleGauge.h"
#include "view/ViewTags.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QSlider>
#include <QToolButton>

void TForm_VXMain::SyncAngleControls(int source)
{
    const int index = Slider_Angle->value();
    if (index < 0 || index >= vx::AngleCount)
        return;
    if (source != 0)
        NAngle[index]->setChecked(true);
    if (source != 1)
        SpeedButton_Gamma[index]->setChecked(true);
}

void TForm_VXMain::Slider_AngleMoving()
{
    CGauge_Angle->setProgress(vx::gaugeValueOfIndex(Slider_Angle->value()));
}

void TForm_VXMain::Slider_AngleChange()
{
    Slider_AngleMoving();
    // A drag is applied when the thumb is released; a key or a click beside it at once.
    if (!Slider_Angle->isSliderDown())
        Slider_AngleRelease();
}

void TForm_VXMain::Slider_AngleRelease()
{
    if (updatingControls)
        return;
    // A thumb let go where it was taken leaves the turn as it is.
    if (!cloud || vx::gammaOfIndex(Slider_Angle->value()) != cloud->Gamma)
        AApplyChangeAngleExecute();
    SyncAngleControls(-1);
}

void TForm_VXMain::AngleClick(QObject *sender)
{
    if (busy) {
        // The click has already moved the mark of its group: put it back.
        SyncAngleControls(-1);
        return;
    }
    int source = -1;
    int index = -1;
    if (auto *item = qobject_cast<QAction *>(sender)) {
        source = 0;
        index = item->data().toInt();
        item->setChecked(true);
    } else if (auto *button = qobject_cast<QToolButton *>(sender)) {
        source = 1;
        index = vx::tagOf(button);
        button->setChecked(true);
    }
    if (source < 0 || index < 0 || index >= vx::AngleCount)
        return;
    vx::TFlagGuard g(updatingControls);
    Slider_Angle->setValue(index);
    SyncAngleControls(source);
    Slider_AngleMoving();
    AApplyChangeAngleExecute();
}

void TForm_VXMain::AApplyChangeAngleExecute()
{
    if (!cloud)
        return;
    PauseTimer();
    cloud->Gamma = vx::gammaOfIndex(Slider_Angle->value());
    cloud->ApplyDirection();
    ShowFrame();
    MarkModified();
    ResumeTimer();
}
