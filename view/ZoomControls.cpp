// Zoom: the level k (1..100, Zoom = k * 0.1) split over the tens box and the units slider,
// the zoom commands and the menu levels.
#include "app/TForm_VXMain.h"

#include "view/ViewTags.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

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

namespace {

// Zoom out (-1) or in (+1) by one level, as far as the levels go.
void stepZoom(TForm_VXMain &f, int step)
{
    if (f.busy || !f.cloud)
        return;
    vx::TFlagGuard g(f.updatingControls);
    const int k = vx::RoundToInt(f.cloud->Zoom * 10.0) + step;
    if (k >= vx::ZoomMinLevel && k <= vx::ZoomMaxLevel) {
        f.SetZoomControls(k);
        f.AApplyChangeZoomExecute();
    }
}

} // namespace

void TForm_VXMain::AZoomOutExecute()
{
    stepZoom(*this, -1);
}

void TForm_VXMain::AZoomInExecute()
{
    stepZoom(*this, +1);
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

// ---------------------------------------------------------------------------- fit to window

int TForm_VXMain::FitZoomLevel()
{
    if (!cloud || cloud->PointCount <= 0)
        return vx::ZoomMaxLevel;
    vx::TXCloud &c = *cloud;
    // The flat transform fits both leading axes into the picture less its margins at 100%.
    if (c.FlatMode)
        return 10;

    // Offsets of the current frame before scaling, as the projection forms them: each object's
    // sums over the parameters in order, in float, less the projected centre of the data.
    const int m = c.PointCount, n = c.ParamCount;
    const int f = ((c.Frame % vx::FrameCount) + vx::FrameCount) % vx::FrameCount;
    std::vector<float> X(std::size_t(m), 0.0f), Y(std::size_t(m), 0.0f);
    float cx = 0.0f, cy = 0.0f;
    for (int j = 0; j < n; ++j) {
        const std::size_t at = std::size_t(j) * vx::FrameCount + std::size_t(f);
        const float u = c.FrameU[at], w = c.FrameV[at];
        if (c.GetRanked(j)) {
            const std::int32_t *r = c.ParamRanks(j);
            for (int i = 0; i < m; ++i) {
                X[std::size_t(i)] += float(r[i]) * u;
                Y[std::size_t(i)] += float(r[i]) * w;
            }
        } else {
            const float *v = c.ParamValues(j);
            for (int i = 0; i < m; ++i) {
                X[std::size_t(i)] += v[i] * u;
                Y[std::size_t(i)] += v[i] * w;
            }
        }
        cx = float(double(cx) + double(c.ParamMid[std::size_t(j)]) * double(u));
        cy = float(double(cy) + double(c.ParamMid[std::size_t(j)]) * double(w));
    }
    // Rounding is monotonic: the extreme objects decide. Every point counts with the largest
    // radius drawn (selected objects are discs one pixel larger, or of radius 2 at size 0).
    float minX = X[0] - cx, maxX = minX, minY = Y[0] - cy, maxY = minY;
    bool anySelected = false;
    for (int i = 0; i < m; ++i) {
        minX = std::min(minX, X[std::size_t(i)] - cx);
        maxX = std::max(maxX, X[std::size_t(i)] - cx);
        minY = std::min(minY, Y[std::size_t(i)] - cy);
        maxY = std::max(maxY, Y[std::size_t(i)] - cy);
        anySelected = anySelected || c.GetPoint(i).Selected();
    }
    const int s = c.PointSize;
    const int radius = anySelected ? (s > 0 ? s + 1 : 2) : s;
    const int left = c.AreaLeft, top = c.AreaTop;
    const int right = left + int(c.AreaWidth) - 1, bottom = top + int(c.AreaHeight) - 1;
    const int ox = vx::RoundToInt(c.AreaWidth * 0.5) + left + c.OffsetX;
    const int oy = vx::RoundToInt(c.AreaHeight * 0.5) + top + c.OffsetY;

    // The scale of each level is the engine's own (ComputeScale); zoom and scale are restored.
    const float savedZoom = c.Zoom;
    int level = vx::ZoomMinLevel;
    for (int k = vx::ZoomMaxLevel; k > vx::ZoomMinLevel; --k) {
        c.Zoom = float(k * 0.1);
        c.ComputeScale();
        const float sc = c.Scale;
        const int x1 = ox + vx::RoundToInt(minX * sc), x2 = ox + vx::RoundToInt(maxX * sc);
        const int y1 = oy - vx::RoundToInt(maxY * sc), y2 = oy - vx::RoundToInt(minY * sc);
        if (x1 - radius >= left && x2 + radius <= right && y1 - radius >= top &&
            y2 + radius <= bottom) {
            level = k;
            break;
        }
    }
    c.Zoom = savedZoom;
    c.ComputeScale();
    return level;
}

void TForm_VXMain::AZoomFitExecute()
{
    if (busy || !cloud)
        return;
    const int k = FitZoomLevel();
    if (k == vx::RoundToInt(cloud->Zoom * 10.0))
        return;
    // As any zoom change: the controls show the level, the change is applied and marked.
    vx::TFlagGuard g(updatingControls);
    SetZoomControls(k);
    AApplyChangeZoomExecute();
}

void TForm_VXMain::ImageXWheel(QWheelEvent *event)
{
    // Notches of 120; a fine-grained wheel adds its small steps up to a notch.
    wheelPending += event->angleDelta().y();
    while (wheelPending >= 120) {
        wheelPending -= 120;
        AZoomIn->trigger();
    }
    while (wheelPending <= -120) {
        wheelPending += 120;
        AZoomOut->trigger();
    }
    event->accept();
}
