// Picture layout: the axes glyph (placements, hover frame, drag with snapping, anchors on
// resize), the image move and centring, the direction buttons' row, and the resize rules that
// keep the picture side from becoming too small.
#include "app/TForm_VXMain.h"

#include "view/PictureView.h"
#include "view/ViewTags.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>

// ---------------------------------------------------------------------------- the glyph

void TForm_VXMain::MoveAxisTo(const vx::TGlyphPlace &place)
{
    glyphPlace = place;
    ImageAxis->move(ImageX->pos() + QPoint(place.x, place.y));
}

void TForm_VXMain::PlaceAxis(vx::GlyphPlacement where)
{
    // The glyph jumps away from the pointer (which is on the menu): no hover frame comes along.
    ClearAxisHover();
    MoveAxisTo(vx::placeGlyph(where, ImageX->width(), ImageX->height(), ImageAxis->width(),
                              ImageAxis->height()));
}

void TForm_VXMain::AShowAxisExecute()
{
    if (busy) {
        AShowAxis->setChecked(!AShowAxis->isChecked());
        return;
    }
    const bool on = AShowAxis->isChecked();
    ImageAxis->setVisible(on);
    axisImage->SetVisible(on);
    for (QAction *a : {AAxisCenter, AAxisTopLeft, AAxisTopRight, AAxisBottomLeft, AAxisBottomRight})
        a->setEnabled(on);
    if (on && cloud) {
        PauseTimer();
        cloud->DrawAxes();
        ResumeTimer();
    }
    MarkModified();
}

void TForm_VXMain::ClearAxisHover()
{
    vx::TXImage *glyph = axisImage.get();
    // While the turn runs the next frame draws the glyph without the frame anyway.
    if (!rotating && glyph->HoverMark() == 1) {
        const vx::TColor pen = glyph->PenColor();
        const vx::BrushStyle brush = glyph->GetBrushStyle();
        glyph->SetPenColor(cloud ? cloud->BackColor : AppConfig.Col_bg);
        glyph->SetBrushStyle(vx::BrushStyle::Clear);
        glyph->Rectangle(1, 1, glyph->Width() - 1, glyph->Height() - 1);
        glyph->SetPenColor(pen);
        glyph->SetBrushStyle(brush);
        glyph->Changed();
    }
    glyph->SetHoverMark(0);
}

void TForm_VXMain::ImageAxisMouseLeave()
{
    // The pointer may leave the glyph without crossing the picture (the glyph at an edge):
    // the hover frame goes with it, or every later frame and export would still show it.
    if (!AxisDragging)
        ClearAxisHover();
}

void TForm_VXMain::ImageAxisMouseDown(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    axisPressPoint = event->position().toPoint();
    AxisDragging = true;
}

void TForm_VXMain::ImageAxisMouseMove(QMouseEvent *event)
{
    vx::TXImage *glyph = axisImage.get();
    if (!rotating && glyph->HoverMark() == 0) {
        const vx::PenStyle pen = glyph->GetPenStyle();
        const vx::BrushStyle brush = glyph->GetBrushStyle();
        glyph->SetPenStyle(vx::PenStyle::Dot);
        glyph->SetBrushStyle(vx::BrushStyle::Clear);
        glyph->Rectangle(1, 1, glyph->Width() - 1, glyph->Height() - 1);
        glyph->SetPenStyle(pen);
        glyph->SetBrushStyle(brush);
        glyph->Changed();
    }
    glyph->SetHoverMark(1);
    if (!AxisDragging)
        return;
    const QPoint d = event->position().toPoint() - axisPressPoint;
    MoveAxisTo(vx::dragGlyph(glyphPlace, d.x(), d.y(), ImageX->width(), ImageX->height(),
                             ImageAxis->width(), ImageAxis->height()));
}

void TForm_VXMain::ImageAxisMouseUp(QMouseEvent *)
{
    if (!AxisDragging)
        return;
    AxisDragging = false;
    glyphPlace = vx::releaseGlyph(glyphPlace, ImageX->width(), ImageX->height(), ImageAxis->width(),
                                  ImageAxis->height());
}

// ---------------------------------------------------------------------------- image move
// (the gesture on the picture that moves it is in objects/PictureGesture.cpp)

void TForm_VXMain::AMoveXExecute()
{
    if (pictureGesture) {
        AMoveX->setChecked(!AMoveX->isChecked());
        return;
    }
    if (AMoveX->isChecked())
        ImageX->setCursor(Qt::SizeAllCursor);
    else
        ImageX->unsetCursor();
}

void TForm_VXMain::ACenterImageXExecute()
{
    if (busy || pictureGesture || !cloud)
        return;
    PauseTimer();
    cloud->SetOffset(0, 0);
    ResumeTimer();
}

// ---------------------------------------------------------------------------- angle buttons

void TForm_VXMain::AShowAngleButtonsExecute()
{
    if (busy) {
        AShowAngleButtons->setChecked(!AShowAngleButtons->isChecked());
        return;
    }
    Panel_AngleButtons->setVisible(AShowAngleButtons->isChecked());
    MarkModified();
}

void TForm_VXMain::LayoutAngleButtons()
{
    const vx::TAngleButtonLayout l = vx::angleButtonLayout(Panel_AngleButtons->width());
    QFont f = font();
    if (!l.windowFont) {
        f = QFont(QStringLiteral("Arial"));
        f.setPointSize(l.fontSize);
    }
    QStringList captions;
    for (const QToolButton *b : SpeedButton_Gamma)
        captions << b->text();
    if (const int size = vx::fittingPointSize(f, captions, l.width); size > 0)
        f.setPointSize(size);
    for (int i = 0; i < vx::AngleCount; ++i) {
        QToolButton *b = SpeedButton_Gamma[i];
        b->setFont(f);
        b->setGeometry(l.width * i, 0, l.width, Panel_AngleButtons->height());
    }
}

// ---------------------------------------------------------------------------- resizing

void TForm_VXMain::Panel_ProjPicResize()
{
    if (updatingControls)
        return;
    vx::TFlagGuard g(updatingControls);
    PauseTimer();
    if (!cloud || SwitchingMode) {
        vx::ResetImage(pictureImage.get(), AppConfig.Col_bg);
    } else {
        cloud->Resize();
        SyncCacheCommands(); // bitmap frames of the new size may not fit
        ShowFrame();
    }
    const QSize now = ImageX->size();
    if (lastPictureSize.isValid())
        MoveAxisTo(vx::resizeGlyph(glyphPlace, lastPictureSize.width(), lastPictureSize.height(),
                                   now.width(), now.height(), ImageAxis->width(),
                                   ImageAxis->height()));
    lastPictureSize = now;
    ResumeTimer();
}

namespace {

// Applies the resize rule to a splitter of two visible sides; returns the new state.
vx::TSplitState resizeSplitter(QSplitter *splitter, vx::TSplitState state, int &lastTotal,
                               int limit, int remembered, int &pinnedSecond)
{
    const QList<int> sizes = splitter->sizes();
    const int length =
        splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    const int total = length - splitter->handleWidth();
    // Nothing to keep before the splitter has laid out its sides once at its former length.
    // A pinned splitter takes its sides from the rule alone: squeezed below what its sides can
    // show (a window forced under its minimum), their sizes no longer add up to its length,
    // and it must still give the other side its width back when the window grows.
    if (sizes.size() != 2 || !splitter->widget(0)->isVisibleTo(splitter) ||
        !splitter->widget(1)->isVisibleTo(splitter) || total <= 0 ||
        (!state.pinned && sizes[0] + sizes[1] + splitter->handleWidth() != lastTotal)) {
        lastTotal = length;
        return state;
    }
    state.first = sizes[0];
    state.second = sizes[1];
    const bool wasPinned = state.pinned;
    const int secondBefore = state.second;
    const int back = remembered > 0 ? remembered : pinnedSecond;
    vx::TSplitState next = vx::resizeSplit(state, total, limit, back, total > lastTotal);
    if (next.pinned && !wasPinned)
        pinnedSecond = secondBefore;
    lastTotal = length;
    if (next.first != sizes[0] || next.second != sizes[1])
        splitter->setSizes({next.first, next.second});
    return next;
}

} // namespace

void TForm_VXMain::RxSplitterMainResize()
{
    mainSplit = resizeSplitter(RxSplitterMain, mainSplit, lastMainTotal, vx::PictureMinWidth,
                               rememberedRightWidth, pinnedRightWidth);
}

void TForm_VXMain::RxSplitterCosResize()
{
    cosSplit = resizeSplitter(RxSplitterCos, cosSplit, lastCosTotal, vx::PictureMinHeight,
                              rememberedCosHeight, pinnedCosHeight);
}
