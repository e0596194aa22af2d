// The gesture on the picture (press, move, release): a rubber band that selects the objects
// inside it, or, in move mode, the move of the image; the list of selected objects and its
// check marks; the tip with the name of the object under the pointer.
#include "app/TForm_VXMain.h"

#include "objects/SelectionList.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QMouseEvent>

namespace {

// The band is drawn so that drawing it twice restores the picture: a gray dotted outline whose
// pixels become the complement of (pixel xor gray).
void drawBand(vx::TXImage *picture, const vx::TXRect &band)
{
    picture->SetPenColor(0x808080);
    picture->SetPenStyle(vx::PenStyle::Dot);
    picture->SetPenMode(vx::PenMode::NotXor);
    picture->SetBrushStyle(vx::BrushStyle::Clear);
    picture->Rectangle(band.Left, band.Top, band.Right, band.Bottom);
}

void plainCanvas(vx::TXImage *picture)
{
    picture->SetPenMode(vx::PenMode::Copy);
    picture->SetPenStyle(vx::PenStyle::Solid);
    picture->SetBrushStyle(vx::BrushStyle::Solid);
}

} // namespace

void TForm_VXMain::ImageXMouseDown(QMouseEvent *event)
{
    // Only the left button starts a gesture (the right one opens the pop-up menu).
    if (event->button() != Qt::LeftButton || !cloud || pictureGesture)
        return;
    pictureGesture = true;
    PauseTimer();
    imagePressPoint = event->position().toPoint();
    selectionBand = {imagePressPoint.x(), imagePressPoint.y(), imagePressPoint.x(),
                     imagePressPoint.y()};
    if (AMoveX->isChecked()) {
        selectionBand.Left = cloud->OffsetX;
        selectionBand.Top = cloud->OffsetY;
    }
    imagePressOffset = QPoint(cloud->OffsetX, cloud->OffsetY);
}

void TForm_VXMain::ImageXMouseMove(QMouseEvent *event)
{
    // Leaving the glyph for the picture erases its hover frame.
    ClearAxisHover();

    if (!cloud || !pictureGesture)
        return;
    const QPoint p = event->position().toPoint();
    if (p == lastImageMouse)
        return;
    lastImageMouse = p;
    if (AMoveX->isChecked()) {
        cloud->SetOffset(selectionBand.Left + p.x() - imagePressPoint.x(),
                         selectionBand.Top + p.y() - imagePressPoint.y());
        return;
    }
    drawBand(pictureImage.get(), selectionBand);
    selectionBand = {std::min(imagePressPoint.x(), p.x()), std::min(imagePressPoint.y(), p.y()),
                     std::max(imagePressPoint.x(), p.x()), std::max(imagePressPoint.y(), p.y())};
    drawBand(pictureImage.get(), selectionBand);
}

void TForm_VXMain::ImageXMouseUp(QMouseEvent *)
{
    if (!cloud || !pictureGesture)
        return;
    if (!AMoveX->isChecked()) {
        drawBand(pictureImage.get(), selectionBand);
        plainCanvas(pictureImage.get());
        bool grouped = false;
        const int hits = cloud->SelectInRect(selectionBand, SelXModel, &grouped);
        AGrouping->setEnabled(hits > 0);
        AUngroup->setEnabled(grouped);
    }
    ResumeTimer();
    pictureGesture = false;
}

void TForm_VXMain::CheckListBox_SelXClickCheck()
{
    if (!cloud)
        return;
    PauseTimer();
    const int items = SelXModel->Count();
    bool grouped = false;
    int k = 0;
    for (int i = 0; i < cloud->PointCount && k < items; ++i) {
        if (!cloud->Listed[std::size_t(i)])
            continue;
        vx::TXPoint p = cloud->GetPoint(i);
        const bool on = SelXModel->Checked(k++);
        p.SetSelected(on ? 1 : 0);
        grouped = grouped || (on && p.GroupId() >= 0);
    }
    AGrouping->setEnabled(SelXModel->CheckedCount() > 0);
    AUngroup->setEnabled(grouped);
    cloud->ClearBmpReady();
    cloud->DrawFrame();
    ResumeTimer();
}

void TForm_VXMain::ClearSelectionList()
{
    SelXModel->Clear();
    SelXModel->Done();
    AGrouping->setEnabled(false);
    AUngroup->setEnabled(false);
}

QString TForm_VXMain::ObjectTipAt(const QPoint &pos)
{
    if (!cloud || busy || pictureGesture)
        return QString();
    const int i = cloud->ObjectAt(pos.x(), pos.y());
    return i >= 0 ? cloud->GetPoint(i).Name() : QString();
}
