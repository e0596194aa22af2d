// Zoom: the level k (1..100, Zoom = k * 0.1) split over the tens box and the units slider,
// the zoom commands and the menu levels.
#include "app/TForm_VXMain.h"

#include "view/ViewTags.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

int TForm_VXMain::ZoomControlLevel() const
{
    return vx::zoomLevelOf(SpinEdit_Zoom->value(), Slider_Zoom->value());
}

void TForm_VXMain::SetZoomControls(int k)
{
    const vx::TZoomControls c = vx::zoomControlsFor(k);
    SpinEdit_Zoom->setValue(c.spin);
    Slider_Zoom->setValue(c.slider);
    ShowZoomLabel();
}

void TForm_VXMain::ShowZoomLabel()
{
    StaticText_Zoom->setText(vx::zoomLabel(ZoomControlLevel()));
}

void TForm_VXMain::SpinEdit_ZoomChange()
{
    if (updatingControls)
        return;
    // The box takes only multiples of ten in 0..90 (its arrows step by ten, typing is off).
    AApplyChangeZoomExecute();
}

void TForm_VXMain::Slider_ZoomChange()
{
    ShowZoomLabel();
    if (updatingControls)
        return;
    // A move by key or by a click beside the thumb is complete at once; a drag is applied
    // when the thumb is released.
    if (!Slider_Zoom->isSliderDown())
        AApplyChangeZoomExecute();
}

void TForm_VXMain::Slider_ZoomRelease()
{
    if (updatingControls)
        return;
    if (!cloud || vx::RoundToInt(cloud->Zoom * 10.0) != ZoomControlLevel())
        AApplyChangeZoomExecute();
}

void TForm_VXMain::AZoomOutExecute()
{
    if (busy || !cloud)
        return;
    vx::TFlagGuard g(updatingControls);
    const int k = vx::RoundToInt(cloud->Zoom * 10.0);
    if (k > vx::ZoomMinLevel) {
        SetZoomControls(k - 1);
        AApplyChangeZoomExecute();
    }
}

void TForm_VXMain::AZoomInExecute()
{
    if (busy || !cloud)
        return;
    vx::TFlagGuard g(updatingControls);
    const int k = vx::RoundToInt(cloud->Zoom * 10.0);
    if (k < vx::ZoomMaxLevel) {
        SetZoomControls(k + 1);
        AApplyChangeZoomExecute();
    }
}

void TForm_VXMain::NZoomClick(QAction *item)
{
    if (busy || !cloud || !item)
        return;
    const int t = item->data().toInt();
    if (t == vx::RoundToInt(cloud->Zoom * 10.0))
        return;
    vx::TFlagGuard g(updatingControls);
    SetZoomControls(t);
    AApplyChangeZoomExecute();
}

void TForm_VXMain::AApplyChangeZoomExecute()
{
    if (busy)
        return;
    const int k = ZoomControlLevel();
    AZoomOut->setEnabled(k != vx::ZoomMinLevel);
    AZoomIn->setEnabled(k != vx::ZoomMaxLevel);
    if (!cloud)
        return;
    PauseTimer();
    cloud->Zoom = float(k * 0.1);
    cloud->ApplyZoom();
    ShowFrame();
    MarkModified();
    ResumeTimer();
}
