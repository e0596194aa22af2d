#include "TiledPaintStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// The tiles reach this far beyond the element's rectangle, for styles that draw a pixel or two
// outside it (a shadow).
constexpr int TileMargin = 4;

// Calls paint() once per tile of the element's rectangle, each time with the painter clipped to
// the tile; tiles outside the painter's own clip are passed over (clipped, they would draw
// nothing). Drawn at once when the element is small, or when the painter maps to the device
// with more than a translation (scaled tiles would not meet on whole pixels).
template <class Paint> void PaintInTiles(QPainter *painter, const QRect &element, const Paint &paint)
{
    constexpr int tile = TTiledPaintStyle::TileSize;
    if (!painter || (element.width() <= tile && element.height() <= tile) ||
        painter->deviceTransform().type() > QTransform::TxTranslate) {
        paint();
        return;
    }
    const QRect area = element.adjusted(-TileMargin, -TileMargin, TileMargin, TileMargin);
    const QRect clip = painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect() : area;
    for (int y = area.top(); y <= area.bottom(); y += tile)
        for (int x = area.left(); x <= area.right(); x += tile) {
            const QRect piece(x, y, tile, tile);
            if (!piece.intersects(clip))
                continue;
            painter->save();
            painter->setClipRect(piece, Qt::IntersectClip);
            paint();
            painter->restore();
        }
}

} // namespace

TTiledPaintStyle::TTiledPaintStyle(const QString &baseKey)
    : QProxyStyle(baseKey)
{
}

void TTiledPaintStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                     QPainter *painter, const QWidget *widget) const
{
    if (option && (element == PE_FrameTabWidget || element == PE_FrameGroupBox)) {
        PaintInTiles(painter, option->rect,
                     [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TTiledPaintStyle::drawControl(ControlElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const
{
    if (option && element == CE_ToolBar) {
        PaintInTiles(painter, option->rect,
                     [&] { QProxyStyle::drawControl(element, option, painter, widget); });
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TTiledPaintStyle::Install()
{
    QStyle *current = QApplication::style();
    if (!current || qobject_cast<TTiledPaintStyle *>(current))
        return;
    const QString key = current->name();
    if (!QStyleFactory::keys().contains(key, Qt::CaseInsensitive))
        return;
    QApplication::setStyle(new TTiledPaintStyle(key));
}
