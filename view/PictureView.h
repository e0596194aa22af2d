// A widget that shows a TXImage the engine draws into: the projection picture (ImageX) and the
// axes glyph (ImageAxis). It reports its size to the image and forwards mouse events as
// signals, so the handlers of selection, image move and glyph drag stay in the window.
#pragma once

#include <QWidget>

namespace vx {
class TXImage;
}

class TXImageView : public QWidget
{
    Q_OBJECT
public:
    TXImageView(vx::TXImage *image, QWidget *parent = nullptr);
    ~TXImageView() override;

    vx::TXImage *Image() const { return image_; }
    // Transparent: pixels of the colour of the bitmap's bottom left pixel let what lies
    // beneath show through (the axes glyph over the picture).
    void SetTransparent(bool on);
    bool Transparent() const { return transparent_; }
    // Number of repaints since creation (for tests).
    int PaintCount() const { return paintCount_; }

signals:
    void resized();
    void mousePressed(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    vx::TXImage *image_;
    bool transparent_ = false;
    bool updatePending_ = false;
    int paintCount_ = 0;
};
