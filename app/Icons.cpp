/*
 * Supplies toolbar-sized icons by index and a scalable logo, painting some pictures with QPainter
 * at run time and taking the others from the application's Qt style. A request goes first to a
 * cache; on a miss a switch picks either a style icon or a small paint function, which is run once
 * for each pixmap size. The paint functions work in a fixed 16 by 16 grid and share a few colours
 * and helper shapes. These helpers pass state through the painter: one takes its colour from the
 * current pen, another leaves the pen switched off, so the order of calls inside a picture
 * matters. Pixmaps and the style need a running QApplication, so no icon is built before the first
 * request.
 */
#include "Icons.h"

#include "MainLayout.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <functional>

namespace {

using VxLayout::Image;

// Runs paint once per size on a fresh painter, so pen and brush settings do not carry over from
// one size to the next and paint must set all it needs. The scale maps the 16-unit grid to the
// pixmap: at size 32 it is 2.0, so a pen of width 1.6 comes out 3.2 pixels wide.
QIcon drawn(const std::function<void(QPainter &)> &paint)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        // A new pixmap has undefined content; without this fill the background would not be
        // see-through.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        paint(p);
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// Being at namespace scope, these colours can be used in the paint lambdas without being captured.
const QColor ink(40, 40, 40);
const QColor blue(30, 90, 200);
const QColor green(20, 150, 60);
const QColor red(200, 40, 40);
const QColor orange(230, 140, 20);

// The lens is centred on (6, 6), and the minus bar and the optional upright bar cross there;
// moving the lens means moving both bars.
void magnifier(QPainter &p, bool plus)
{
    p.setPen(QPen(ink, 1.6));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    p.setPen(QPen(blue, 1.6));
    p.drawLine(QPointF(3.8, 6), QPointF(8.2, 6));
    if (plus)
        p.drawLine(QPointF(6, 3.8), QPointF(6, 8.2));
}

// Leaves the painter without a pen and with c as its brush. A caller that goes on to draw lines or
// outlines must set a pen again, and must clear the brush if the shape is not to be filled.
void cloudDots(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QPointF pts[] = {{4, 5}, {7, 3.5}, {10, 6}, {5.5, 9}, {9, 10}, {12, 12}, {3.5, 12.5}};
    for (const QPointF &pt : pts)
        p.drawEllipse(pt, 1.3, 1.3);
}

// Fills a triangle with its point at tip, facing along the unit vector (dx, dy); its base lies 3
// units behind the tip and reaches 2 units to either side. For tip (8, 1) and direction (0, -1),
// which is up because y grows downwards, the corners are (8, 1), (10, 4) and (6, 4). The colour is
// that of the current pen, so set the pen first.
void arrowHead(QPainter &p, QPointF tip, double dx, double dy)
{
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip.x() - dx * 3 - dy * 2, tip.y() - dy * 3 + dx * 2);
    path.lineTo(tip.x() - dx * 3 + dy * 2, tip.y() - dy * 3 - dx * 2);
    path.closeSubpath();
    p.fillPath(path, p.pen().color());
}

QIcon make(int index)
{
    QStyle *st = QApplication::style();
    switch (index) {
    case VxLayout::ImgNewProj:
        return st->standardIcon(QStyle::SP_FileIcon);
    case VxLayout::ImgOpenProj:
        return st->standardIcon(QStyle::SP_DialogOpenButton);
    case VxLayout::ImgSaveProj:
    case VxLayout::ImgSaveProjAs:
        return st->standardIcon(QStyle::SP_DialogSaveButton);
    case VxLayout::ImgDataSource:
        return drawn([](QPainter &p) {
            p.setPen(QPen(ink, 1));
            p.setBrush(QColor(250, 250, 240));
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setPen(QPen(QColor(120, 120, 120), 1));
            for (double y : {6.5, 9.5})
                p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
            for (double x : {5.5, 10.0})
                p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
            // Painted last so that the header band covers the upper ends of the column lines.
            p.fillRect(QRectF(2, 3, 12.5, 3.2), QColor(90, 140, 220));
        });
    case VxLayout::ImgRefresh:
        return st->standardIcon(QStyle::SP_BrowserReload);
    case VxLayout::ImgSavePicture:
    case VxLayout::ImgSaveFrames:
        // The index is captured by value because both commands share this picture and differ only
        // in the arc added below.
        return drawn([index](QPainter &p) {
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::black);
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            cloudDots(p, Qt::white);
            if (index == VxLayout::ImgSaveFrames) {
                p.setPen(QPen(orange, 1.4));
                p.setBrush(Qt::NoBrush);
                // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
                // o'clock. This arc runs from 30 to 330 degrees and leaves a 60 degree gap on the
                // right.
                p.drawArc(QRectF(4, 4, 8, 8), 30 * 16, 300 * 16);
            }
        });
    case VxLayout::ImgExit:
        return st->standardIcon(QStyle::SP_DialogCloseButton);
    case VxLayout::ImgPrevFrame:
        return st->standardIcon(QStyle::SP_MediaSeekBackward);
    case VxLayout::ImgNextFrame:
        return st->standardIcon(QStyle::SP_MediaSeekForward);
    case VxLayout::ImgGoRotate:
        return st->standardIcon(QStyle::SP_MediaPlay);
    case VxLayout::ImgStopRotate:
        return st->standardIcon(QStyle::SP_MediaStop);
    case VxLayout::ImgZoomOut:
        return drawn([](QPainter &p) { magnifier(p, false); });
    case VxLayout::ImgZoomIn:
        return drawn([](QPainter &p) { magnifier(p, true); });
    case VxLayout::ImgMoveX:
        return drawn([](QPainter &p) {
            p.setPen(QPen(ink, 1.4));
            p.drawLine(QPointF(8, 2), QPointF(8, 14));
            p.drawLine(QPointF(2, 8), QPointF(14, 8));
            // The tips lie 1 unit beyond the line ends and the heads reach back 3 units, so each
            // head overlaps its line and no gap shows.
            arrowHead(p, {8, 1}, 0, -1);
            arrowHead(p, {8, 15}, 0, 1);
            arrowHead(p, {1, 8}, -1, 0);
            arrowHead(p, {15, 8}, 1, 0);
        });
    case VxLayout::ImgCenterImage:
        return drawn([](QPainter &p) {
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(red, 1.4));
            p.drawEllipse(QPointF(8, 8), 3, 3);
            p.drawLine(QPointF(8, 3), QPointF(8, 13));
            p.drawLine(QPointF(3, 8), QPointF(13, 8));
        });
    case VxLayout::ImgGenerateNormal:
    case VxLayout::ImgEnterNormal:
        return drawn([index](QPainter &p) {
            p.setPen(QPen(ink, 1));
            p.setBrush(QColor(200, 220, 250));
            QPolygonF plane({{1, 12}, {9, 15}, {15, 10}, {7, 7}});
            p.drawPolygon(plane);
            // This pen colours both the shaft and the arrow head, and is the only difference
            // between the two icons.
            p.setPen(QPen(index == VxLayout::ImgGenerateNormal ? orange : green, 1.6));
            // The shaft starts at (8, 11), the centre of the parallelogram, so the arrow appears
            // to stand on the plane.
            p.drawLine(QPointF(8, 11), QPointF(8, 2.5));
            arrowHead(p, {8, 1}, 0, -1);
        });
    case VxLayout::ImgChangeOrts:
        return drawn([](QPainter &p) {
            p.setPen(QPen(blue, 1.6));
            p.drawLine(QPointF(3, 13), QPointF(13, 13));
            p.drawLine(QPointF(3, 13), QPointF(3, 3));
            arrowHead(p, {15, 13}, 1, 0);
            arrowHead(p, {3, 1}, 0, -1);
            p.setPen(QPen(orange, 1.4));
            // From 100 to 170 degrees on a circle of radius 6 around (11, 11): only its upper left
            // part, which stays between the two axes.
            p.drawArc(QRectF(5, 5, 12, 12), 100 * 16, 70 * 16);
        });
    case VxLayout::ImgFlatMode:
        return drawn([](QPainter &p) {
            p.setPen(QPen(ink, 1.2));
            p.drawLine(QPointF(2, 14), QPointF(14, 14));
            p.drawLine(QPointF(2, 14), QPointF(2, 2));
            cloudDots(p, blue);
        });
    case VxLayout::ImgGrouping:
    case VxLayout::ImgUngroup:
        return drawn([index](QPainter &p) {
            cloudDots(p, index == VxLayout::ImgGrouping ? green : QColor(120, 120, 120));
            p.setPen(QPen(index == VxLayout::ImgGrouping ? green : red, 1.2, Qt::DashLine));
            // Without this the ellipse would be filled with the brush left by cloudDots and hide
            // the dots.
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            if (index == VxLayout::ImgUngroup) {
                p.setPen(QPen(red, 1.6));
                p.drawLine(QPointF(3, 13), QPointF(13, 3));
            }
        });
    case VxLayout::ImgEditGroup:
        return drawn([](QPainter &p) {
            cloudDots(p, green);
            p.setPen(QPen(orange, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 12), QPointF(13, 3));
        });
    case VxLayout::ImgDelGroup:
        return st->standardIcon(QStyle::SP_TrashIcon);
    case VxLayout::ImgHelp:
        return st->standardIcon(QStyle::SP_DialogHelpButton);
    case VxLayout::ImgAbout:
        return st->standardIcon(QStyle::SP_MessageBoxInformation);
    case VxLayout::ImgShowAxis:
        return drawn([](QPainter &p) {
            p.setPen(QPen(ink, 1.2));
            const QPointF c(8, 8);
            for (QPointF e : {QPointF(14, 5), QPointF(3, 3), QPointF(5, 14), QPointF(13, 12)})
                p.drawLine(c, e);
        });
    case VxLayout::ImgStepMinus:
    case VxLayout::ImgStepPlus:
        return drawn([index](QPainter &p) {
            p.setPen(QPen(ink, 1.2));
            p.setBrush(Qt::NoBrush);
            // Three quarters of a circle, from three o'clock over the top to six o'clock; the
            // lower right quarter stays open.
            p.drawArc(QRectF(2, 2, 12, 12), 0, 270 * 16);
            p.setPen(QPen(index == VxLayout::ImgStepPlus ? green : red, 2));
            p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
            if (index == VxLayout::ImgStepPlus)
                p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
        });
    case VxLayout::ImgInvertStep:
        return drawn([](QPainter &p) {
            p.setPen(QPen(blue, 1.5));
            p.drawLine(QPointF(3, 5), QPointF(13, 5));
            arrowHead(p, {15, 5}, 1, 0);
            p.drawLine(QPointF(3, 11), QPointF(13, 11));
            arrowHead(p, {1, 11}, -1, 0);
        });
    case VxLayout::ImgCloseCos:
        return drawn([](QPainter &p) {
            p.setPen(QPen(ink, 1.6));
            p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
            p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        });
    case VxLayout::ImgPicOptions:
        return drawn([](QPainter &p) {
            const QColor cs[] = {red, green, blue, orange};
            for (int i = 0; i < 4; ++i) {
                p.setPen(Qt::NoPen);
                p.setBrush(cs[i]);
                // The remainder gives the column and the integer quotient the row: i = 3 lands at
                // (8.5, 8.5), i = 2 at (1.5, 8.5).
                p.drawEllipse(QRectF(1.5 + (i % 2) * 7, 1.5 + (i / 2) * 7, 6, 6));
            }
        });
    case VxLayout::ImgRankAll:
    case VxLayout::ImgNoRankAll:
        return drawn([index](QPainter &p) {
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
            if (index == VxLayout::ImgRankAll) {
                p.setPen(QPen(green, 1.8));
                p.drawPolyline(QPolygonF({{4.5, 8}, {7, 11}, {12, 4.5}}));
            }
        });
    default:
        return QIcon();
    }
}

} // namespace

// Builds an icon on its first request and returns the stored one afterwards. An icon taken from
// the style therefore stays as it was at that first request.
QIcon VxImage(int index)
{
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    // A null icon is stored like any other, so an unknown index also runs through make only once.
    if (it == cache.end())
        it = cache.insert(index, make(index));
    return it.value();
}

// Painted on a 64-unit grid and scaled to the requested size, so positions and pen widths below
// are in grid units, not pixels.
QPixmap VxLogo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The floating-point divisor matters: size 32 gives 0.5, where an integer division would give
    // 0 and nothing would be seen.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 20, 50));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // A turning cloud: points on a tilted ring and rays of the axes.
    p.setPen(QPen(QColor(0, 200, 200), 2));
    p.setBrush(Qt::NoBrush);
    // The ring's centre is (32, 32), the point where the three rays start; the two have to move
    // together.
    p.drawEllipse(QRectF(10, 22, 44, 20));
    p.setPen(QPen(QColor(255, 255, 0), 2));
    p.drawLine(QPointF(32, 32), QPointF(32, 10));
    p.drawLine(QPointF(32, 32), QPointF(52, 48));
    p.drawLine(QPointF(32, 32), QPointF(12, 46));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPointF pts[] = {{18, 26}, {26, 38}, {40, 24}, {46, 36}, {34, 44}, {22, 18}, {44, 14}};
    // The points come last so that they lie on top of the ring and the rays.
    for (const QPointF &pt : pts)
        p.drawEllipse(pt, 2.2, 2.2);
    return pm;
}
