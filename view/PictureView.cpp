/*
 * Keeps an engine image at the widget's size and paints its bitmap, either opaque or with one
 * colour keyed out. A change of the image arrives through a callback that only requests a repaint;
 * paintEvent later draws whatever the bitmap holds by then. Mouse events leave as signals carrying
 * Qt's own event pointer, so slots must use it during the emission.
 */
#include "PictureView.h"

#include "engine/XImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

TXImageView::TXImageView(vx::TXImage *image, QWidget *parent) : QWidget(parent), image_(image)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMouseTracking(true);
    image_->SetSize(width(), height());
    // The engine calls this after every change of the bitmap; many changes make one repaint.
    image_->SetOnChanged([this] {
        if (!updatePending_) {
            updatePending_ = true;
            update();
        }
    });
}

TXImageView::~TXImageView()
{
    // The callback captures this, so it must be detached while the image still exists; the image
    // has to outlive the view.
    image_->SetOnChanged(nullptr);
}

void TXImageView::SetTransparent(bool on)
{
    transparent_ = on;
    // Keyed-out pixels are left unpainted, so Qt must not be told that the widget covers its whole
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void TXImageView::paintEvent(QPaintEvent *)
{
    // Cleared before the null-bitmap return; left set, it would block every later repaint request
    // from the callback.
    updatePending_ = false;
    ++paintCount_;
    QPainter p(this);
    const QImage &bmp = image_->Bitmap();
    if (bmp.isNull())
        return;
    if (!transparent_) {
        p.drawImage(0, 0, bmp);
        // Area not covered by a smaller bitmap (until the window gives it a fresh one).
        if (bmp.width() < width())
            p.fillRect(bmp.width(), 0, width() - bmp.width(), height(), bmp.pixel(0, 0));
        if (bmp.height() < height())
            p.fillRect(0, bmp.height(), width(), height() - bmp.height(), bmp.pixel(0, 0));
        return;
    }
    // Key out the colour of the bottom left pixel.
    const QRgb key = bmp.pixel(0, bmp.height() - 1);
    // ARGB32 gives each pixel an alpha byte, so writing 0 makes it fully transparent.
    QImage masked = bmp.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (row[x] == key)
                row[x] = 0;
    }
    p.drawImage(0, 0, masked);
}

void TXImageView::resizeEvent(QResizeEvent *event)
{
    // The image takes the new size before resized() goes out, so slots already find it resized.
    image_->SetSize(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
    emit resized();
}

void TXImageView::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event);
    if (event->button() != Qt::RightButton)
        event->accept();
}

void TXImageView::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(event);
}

void TXImageView::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseReleased(event);
}

void TXImageView::leaveEvent(QEvent *event)
{
    emit mouseLeft();
    QWidget::leaveEvent(event);
}
