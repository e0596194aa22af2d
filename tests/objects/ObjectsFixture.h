// Helpers of the object tests: mouse events on the picture, where an object is drawn, and a
// window with a small cloud whose objects stand at known places.
#pragma once

#include "view/ViewFixture.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QMouseEvent>
#include <QPoint>

namespace vxtest {

// A mouse event at a point of a widget, as the widget would receive it.
inline void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A whole gesture from a to b on the picture.
inline void drag(QWidget *picture, QPoint a, QPoint b, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(picture, QEvent::MouseButtonPress, a, button);
    mouse(picture, QEvent::MouseMove, (a + b) / 2, button);
    mouse(picture, QEvent::MouseMove, b, button);
    mouse(picture, QEvent::MouseButtonRelease, b, button);
}

// Where object i of the turning picture is drawn in frame slot s.
inline QPoint drawnAt(const vx::TXCloud &c, int i, int slot)
{
    return QPoint(vx::RoundToInt(c.AreaWidth * 0.5) + c.AreaLeft + c.OffsetX + c.SlotX(slot)[i],
                  vx::RoundToInt(c.AreaHeight * 0.5) + c.AreaTop + c.OffsetY + c.SlotY(slot)[i]);
}

// The band around a point: 4 pixels each way.
inline QRect around(QPoint p, int r = 4)
{
    return QRect(p - QPoint(r, r), p + QPoint(r, r));
}

} // namespace vxtest
