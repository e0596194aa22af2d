// The tiled style paints exactly what its base style paints: each tiled element over a table of
// sizes (below, at and beyond a tile, tall and wide), painted at an offset, under a clip and
// scaled; and the whole main window, grabbed whole and in part, under the tiled style and under
// its base.
#include "support/TestUi.h"
#include "support/WindowCloud.h"

#include "app/TForm_VXMain.h"
#include "app/TiledPaintStyle.h"

#include <QMainWindow>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

enum class Element { ToolBar, TabFrame, GroupBoxFrame, ScrollBarH, ScrollBarV };

// How the element is painted: where, and under which clip and scale.
enum class Placement { AtOrigin, Offset, Clipped, Scaled };

// The first pixel where two pictures differ, or "" when they are the same.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row))
                return QStringLiteral("pixel (%1, %2): %3 and %4")
                    .arg(col).arg(row)
                    .arg(x.pixel(col, row), 8, 16, QLatin1Char('0'))
                    .arg(y.pixel(col, row), 8, 16, QLatin1Char('0'));
    return QString();
}

class TestTiledStyle : public QObject
{
    Q_OBJECT

    QString baseKey() const { return QApplication::style()->name(); }

    // The element drawn by `style` onto a picture a little larger than it, as a window would
    // draw it (the tool bar on a main window, the others on their widgets).
    QImage paint(QStyle &style, Element element, const QSize &size, Placement placement)
    {
        QMainWindow host;
        auto *toolBar = new QToolBar(&host);
        host.addToolBar(Qt::TopToolBarArea, toolBar);
        const QPoint at = placement == Placement::Offset ? QPoint(37, 13) : QPoint(5, 5);
        QImage picture(size + QSize(60, 40), QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(12, 200, 90));
        QPainter p(&picture);
        if (placement == Placement::Clipped)
            p.setClipRegion(QRegion(0, 0, picture.width() / 2 + 3, picture.height()) +
                            QRegion(0, picture.height() / 3, picture.width(), 17));
        if (placement == Placement::Scaled)
            p.scale(1.5, 1.25);
        const QRect rect(at, size);
        switch (element) {
        case Element::ToolBar: {
            QStyleOptionToolBar o;
            o.initFrom(toolBar);
            o.rect = rect;
            o.state |= QStyle::State_Horizontal;
            o.toolBarArea = Qt::TopToolBarArea;
            o.positionOfLine = QStyleOptionToolBar::OnlyOne;
            o.positionWithinLine = QStyleOptionToolBar::OnlyOne;
            style.drawControl(QStyle::CE_ToolBar, &o, &p, toolBar);
            break;
        }
        case Element::TabFrame: {
            QTabWidget tabs;
            QStyleOptionTabWidgetFrame o;
            o.initFrom(&tabs);
            o.rect = rect;
            o.shape = QTabBar::RoundedNorth;
            o.tabBarSize = QSize(80, 22);
            style.drawPrimitive(QStyle::PE_FrameTabWidget, &o, &p, &tabs);
            break;
        }
        case Element::GroupBoxFrame: {
            QStyleOptionFrame o;
            o.initFrom(&host);
            o.rect = rect;
            o.lineWidth = 1;
            style.drawPrimitive(QStyle::PE_FrameGroupBox, &o, &p, nullptr);
            break;
        }
        case Element::ScrollBarH:
        case Element::ScrollBarV: {
            QStyleOptionSlider o;
            o.initFrom(&host);
            o.rect = rect;
            o.orientation = element == Element::ScrollBarH ? Qt::Horizontal : Qt::Vertical;
            if (o.orientation == Qt::Horizontal)
                o.state |= QStyle::State_Horizontal;
            o.minimum = 0;
            o.maximum = 359;
            o.sliderPosition = o.sliderValue = 120;
            o.pageStep = 30;
            o.singleStep = 1;
            o.subControls = QStyle::SC_All;
            style.drawComplexControl(QStyle::CC_ScrollBar, &o, &p, nullptr);
            break;
        }
        }
        p.end();
        return picture;
    }

private slots:
    void elementsAsTheBaseStyle_data()
    {
        QTest::addColumn<int>("element");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("placement");
        const struct {
            const char *name;
            Element element;
        } elements[] = {{"tool bar", Element::ToolBar},
                        {"tab frame", Element::TabFrame},
                        {"group box frame", Element::GroupBoxFrame},
                        {"scroll bar across", Element::ScrollBarH},
                        {"scroll bar down", Element::ScrollBarV}};
        const QSize sizes[] = {{0, 0},   {1, 1},     {89, 20},   {90, 90},  {91, 91},
                               {181, 30}, {797, 31}, {30, 700},  {333, 517}};
        const struct {
            const char *name;
            Placement placement;
        } placements[] = {{"at origin", Placement::AtOrigin},
                          {"offset", Placement::Offset},
                          {"clipped", Placement::Clipped},
                          {"scaled", Placement::Scaled}};
        for (const auto &e : elements)
            for (const QSize &s : sizes)
                for (const auto &p : placements)
                    QTest::addRow("%s %dx%d %s", e.name, s.width(), s.height(), p.name)
                        << int(e.element) << s << int(p.placement);
    }

    void elementsAsTheBaseStyle()
    {
        QFETCH(int, element);
        QFETCH(QSize, size);
        QFETCH(int, placement);
        std::unique_ptr<QStyle> base(QStyleFactory::create(baseKey()));
        QVERIFY(base);
        TTiledPaintStyle tiled(baseKey());
        const QImage expected = paint(*base, Element(element), size, Placement(placement));
        const QImage got = paint(tiled, Element(element), size, Placement(placement));
        // The element drew something (a picture of the background alone would prove nothing),
        // except where it has no area.
        if (!size.isEmpty() && size.width() > 1) {
            QImage background(expected.size(), expected.format());
            background.fill(QColor(12, 200, 90));
            QVERIFY(expected != background);
        }
        const QString difference = firstDifference(expected, got);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The main window with a cloud, enabled and disabled, grabbed whole and in part: the same
    // picture under the tiled style as under its base.
    void mainWindowAsTheBaseStyle()
    {
        vxtest::TTestUi ui;
        TForm_VXMain w;
        QVERIFY(qobject_cast<TTiledPaintStyle *>(QApplication::style()));
        const QString key = qobject_cast<QProxyStyle *>(QApplication::style())->baseStyle()->name();
        w.resize(1000, 760);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        vxtest::LoadTestCloud(w, 200, 5);
        QCoreApplication::processEvents();

        const QRegion part = QRegion(3, 40, 420, 250) + QRegion(600, 300, 390, 400);
        auto pictures = [&] {
            QList<QImage> all;
            for (bool enabled : {true, false}) {
                w.setEnabled(enabled);
                QCoreApplication::processEvents();
                all.append(w.grab().toImage());
                QImage piece(w.size(), QImage::Format_ARGB32_Premultiplied);
                piece.fill(Qt::black);
                w.render(&piece, QPoint(), part);
                all.append(piece);
            }
            w.setEnabled(true);
            return all;
        };
        const QList<QImage> tiled = pictures();
        QApplication::setStyle(QStyleFactory::create(key));
        QCoreApplication::processEvents();
        const QList<QImage> plain = pictures();
        // The next window puts the tiled style back.
        TTiledPaintStyle::Install();
        QVERIFY(qobject_cast<TTiledPaintStyle *>(QApplication::style()));

        const char *names[] = {"enabled, whole", "enabled, in part", "disabled, whole",
                               "disabled, in part"};
        for (int i = 0; i < plain.size(); ++i) {
            const QString difference = firstDifference(plain[i], tiled[i]);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(names[i], difference)));
        }
        QVERIFY(plain[0] != plain[2]); // the disabled window looks different
    }
};

} // namespace

QTEST_MAIN(TestTiledStyle)
#include "tst_tiledstyle.moc"
