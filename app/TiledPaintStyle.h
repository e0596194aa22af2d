// The program's widget style: the platform's style, with three long elements of a window (the
// tool bar, the frame of tab pages and the frame of group boxes) painted in tiles of at most
// TileSize x TileSize pixels.
//
// Qt's raster painter (6.4) hands every fill of more than 95 spans to the global thread pool and
// waits until the pool is done. A thin line makes one span per pixel, so every line of these
// elements longer than 95 pixels wakes pool threads, and on a virtual machine waking a sleeping
// thread costs far more than the fill itself: these three elements took 1.1 ms of a 2.5 ms
// repaint of the main window. Clipped to a tile, the same drawing makes at most TileSize spans
// per fill, which the painting thread fills itself. A clip does not change any pixel inside it,
// so the result is the base style's picture, pixel for pixel. (A scroll bar is not tiled: Fusion
// draws parts of it outside its rectangle, and in tiles its picture came out different.)
#pragma once

#include <QProxyStyle>

class TTiledPaintStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int TileSize = 90;

    // The style of the given key (a QStyleFactory key) with the tiled elements.
    explicit TTiledPaintStyle(const QString &baseKey);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

    // Makes the application's style a TTiledPaintStyle over the style it has (once; nothing
    // when that style cannot be made again by its name).
    static void Install();
};
