// The picture layout of the main window: the axes glyph, the image move, the direction
// buttons' row and the resize rules, on a real window with clouds built through the engine.
#include "ViewFixture.h"

#include "engine/XImage.h"
#include "view/PictureView.h"

#include <QAction>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>

using vxtest::TViewFixture;

namespace {

// A mouse event at a point of a widget, as the widget would receive it.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

QPoint glyphPos(const TForm_VXMain &w)
{
    return w.ImageAxis->pos() - w.ImageX->pos();
}

// Drags the glyph with the pointer moving by (dx, dy) over the picture in a few steps; the
// glyph moves under the pointer, so each event is in the glyph's coordinates of that moment.
void dragGlyph(TForm_VXMain &w, int dx, int dy)
{
    const QPoint press(40, 40);
    const QPoint start = glyphPos(w) + press;
    mouse(w.ImageAxis, QEvent::MouseButtonPress, press);
    const int steps = 4;
    QPoint pointer = start;
    for (int i = 1; i <= steps; ++i) {
        pointer = start + QPoint(dx * i / steps, dy * i / steps);
        mouse(w.ImageAxis, QEvent::MouseMove, pointer - glyphPos(w));
    }
    mouse(w.ImageAxis, QEvent::MouseButtonRelease, pointer - glyphPos(w));
}

} // namespace

class TestPictureLayout : public QObject
{
    Q_OBJECT
private slots:
    void placementsPutTheGlyph();
    void glyphSnapsToTheRightEdgeAndStaysThere();
    void glyphSnapsToTheCentreUntilMovedAway();
    void hoverFrameComesAndGoes_data();
    void hoverFrameComesAndGoes();
    void showAxisHidesTheGlyphAndItsPlacements();
    void moveModeShiftsTheImage();
    void angleButtonsShareTheRow_data();
    void angleButtonsShareTheRow();
    void narrowWindowShrinksTheSettingsSide();
    void lowWindowShrinksTheChart();
    void squeezedWindowGetsItsPanelsBack();
};

void TestPictureLayout::placementsPutTheGlyph()
{
    TViewFixture f;
    f.take(30, 4);
    TForm_VXMain &w = *f.form;
    const int W = w.ImageX->width();
    const int H = w.ImageX->height();
    w.AAxisBottomRight->trigger();
    QCOMPARE(glyphPos(w), QPoint(W - 82, H - 82));
    w.AAxisTopRight->trigger();
    QCOMPARE(glyphPos(w), QPoint(W - 82, 2));
    w.AAxisBottomLeft->trigger();
    QCOMPARE(glyphPos(w), QPoint(2, H - 82));
    w.AAxisCenter->trigger();
    QCOMPARE(glyphPos(w), QPoint((W - 80) / 2, (H - 80) / 2));
    QVERIFY(w.glyphPlace.centered);
    w.AAxisTopLeft->trigger();
    QCOMPARE(glyphPos(w), QPoint(2, 2));
    QVERIFY(!w.glyphPlace.centered);

    // A bottom right glyph keeps its distances when the window grows.
    w.AAxisBottomRight->trigger();
    w.resize(w.width() + 90, w.height() + 40);
    TViewFixture::settle();
    QVERIFY(w.ImageX->width() > W);
    QCOMPARE(glyphPos(w), QPoint(w.ImageX->width() - 82, w.ImageX->height() - 82));
}

void TestPictureLayout::glyphSnapsToTheRightEdgeAndStaysThere()
{
    TViewFixture f;
    f.take(30, 4);
    TForm_VXMain &w = *f.form;
    const int W = w.ImageX->width();
    // From (2, 2) to 9 pixels short of the right position, 50 down.
    dragGlyph(w, (W - 82 - 9) - 2, 50);
    QCOMPARE(glyphPos(w), QPoint(W - 82, 52));
    QVERIFY(w.glyphPlace.anchorRight);
    QVERIFY(!w.AxisDragging);
    w.resize(w.width() + 120, w.height());
    TViewFixture::settle();
    QCOMPARE(w.ImageX->width(), W + 120);
    QCOMPARE(glyphPos(w), QPoint(W + 120 - 82, 52));
    // Narrowing brings it along as well.
    w.resize(w.width() - 200, w.height());
    TViewFixture::settle();
    QCOMPARE(glyphPos(w).x(), w.ImageX->width() - 82);
}

void TestPictureLayout::glyphSnapsToTheCentreUntilMovedAway()
{
    TViewFixture f;
    f.take(30, 4);
    TForm_VXMain &w = *f.form;
    const int cx = (w.ImageX->width() - 80) / 2;
    const int cy = (w.ImageX->height() - 80) / 2;
    dragGlyph(w, cx - 2 + 6, cy - 2 - 7);
    QCOMPARE(glyphPos(w), QPoint(cx, cy));
    QVERIFY(w.glyphPlace.centered);
    w.resize(w.width() + 100, w.height() + 60);
    TViewFixture::settle();
    QCOMPARE(glyphPos(w), QPoint((w.ImageX->width() - 80) / 2, (w.ImageX->height() - 80) / 2));

    // Dragged 30 pixels away and released there: the centring is gone.
    dragGlyph(w, 30, 0);
    QVERIFY(!w.glyphPlace.centered);
    const QPoint p = glyphPos(w);
    w.resize(w.width() - 100, w.height() - 60);
    TViewFixture::settle();
    QCOMPARE(glyphPos(w), p);
}

void TestPictureLayout::hoverFrameComesAndGoes_data()
{
    // How the pointer comes off the glyph: back onto the picture, straight out of the picture
    // (the glyph at an edge), where the picture never sees it, or by the glyph being placed
    // elsewhere from its menu.
    QTest::addColumn<QString>("away");
    QTest::newRow("onto the picture") << QStringLiteral("picture");
    QTest::newRow("out of the picture") << QStringLiteral("leave");
    QTest::newRow("placed from its menu") << QStringLiteral("placed");
}

void TestPictureLayout::hoverFrameComesAndGoes()
{
    QFETCH(QString, away);
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 4);
    TForm_VXMain &w = *f.form;
    vx::TXImage *glyph = w.axisImage.get();
    const vx::TColor bg = c->BackColor;
    auto framePixels = [&] {
        int marked = 0;
        for (int x = 1; x < 79; ++x)
            marked += glyph->Pixel(x, 1) != bg;
        return marked;
    };
    QCOMPARE(glyph->HoverMark(), 0);
    mouse(w.ImageAxis, QEvent::MouseMove, QPoint(30, 30));
    QCOMPARE(glyph->HoverMark(), 1);
    // A dotted outline one pixel inside the glyph's edge.
    const int marked = framePixels();
    QVERIFY(marked > 10 && marked < 78);
    // Drawn again with the glyph while the pointer rests on it.
    w.ShowFrame();
    QCOMPARE(framePixels(), marked);
    if (away == QLatin1String("picture")) {
        mouse(w.ImageX, QEvent::MouseMove, QPoint(300, 200));
    } else if (away == QLatin1String("leave")) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w.ImageAxis, &leave);
    } else {
        w.AAxisCenter->trigger();
    }
    QCOMPARE(glyph->HoverMark(), 0);
    QCOMPARE(framePixels(), 0);
    // Later frames draw the glyph without it.
    w.ANextFrame->trigger();
    QCOMPARE(framePixels(), 0);
}

void TestPictureLayout::showAxisHidesTheGlyphAndItsPlacements()
{
    TViewFixture f;
    f.take(30, 4);
    TForm_VXMain &w = *f.form;
    QVERIFY(w.AShowAxis->isChecked());
    w.ASaveProj->setEnabled(false);
    w.AShowAxis->trigger();
    QVERIFY(!w.ImageAxis->isVisible());
    for (QAction *a :
         {w.AAxisCenter, w.AAxisTopLeft, w.AAxisTopRight, w.AAxisBottomLeft, w.AAxisBottomRight})
        QVERIFY(!a->isEnabled());
    QVERIFY(w.ASaveProj->isEnabled());
    w.AShowAxis->trigger();
    QVERIFY(w.ImageAxis->isVisible());
    QVERIFY(w.AAxisCenter->isEnabled());
}

void TestPictureLayout::moveModeShiftsTheImage()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 4);
    TForm_VXMain &w = *f.form;
    w.AMoveX->trigger();
    QCOMPARE(w.ImageX->cursor().shape(), Qt::SizeAllCursor);
    mouse(w.ImageX, QEvent::MouseButtonPress, QPoint(100, 100));
    QVERIFY(w.pictureGesture);
    // The command stays as it is during the gesture.
    w.AMoveX->trigger();
    QVERIFY(w.AMoveX->isChecked());
    mouse(w.ImageX, QEvent::MouseMove, QPoint(130, 90));
    mouse(w.ImageX, QEvent::MouseMove, QPoint(140, 80));
    mouse(w.ImageX, QEvent::MouseButtonRelease, QPoint(140, 80));
    QVERIFY(!w.pictureGesture);
    QCOMPARE(c->OffsetX, 40);
    QCOMPARE(c->OffsetY, -20);
    w.ACenterImageX->trigger();
    QCOMPARE(c->OffsetX, 0);
    QCOMPARE(c->OffsetY, 0);
    w.AMoveX->trigger();
    QCOMPARE(w.ImageX->cursor().shape(), Qt::ArrowCursor);
}

void TestPictureLayout::angleButtonsShareTheRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("windowFont");
    QTest::addColumn<int>("size");
    QTest::newRow("250: Arial 6") << 250 << 20 << false << 6;
    QTest::newRow("270: Arial 7") << 270 << 22 << false << 7;
    QTest::newRow("290: Arial 8") << 290 << 24 << false << 8;
    QTest::newRow("300: window font") << 300 << 25 << true << 0;
    QTest::newRow("350 (a 700-pixel window): window font") << 350 << 29 << true << 0;
    QTest::newRow("600: window font") << 600 << 50 << true << 0;
}

// The rule chooses the face and its size; a caption that would still crowd its neighbours at
// that size is shown a size or two smaller, never larger.
void TestPictureLayout::angleButtonsShareTheRow()
{
    QFETCH(int, row);
    QFETCH(int, width);
    QFETCH(bool, windowFont);
    QFETCH(int, size);
    TViewFixture f;
    TForm_VXMain &w = *f.form;
    w.Panel_AngleButtons->resize(row, w.Panel_AngleButtons->height());
    QFont ruleFont = w.font();
    if (!windowFont) {
        ruleFont = QFont(QStringLiteral("Arial"));
        ruleFont.setPointSize(size);
    }
    for (int i = 0; i < 12; ++i) {
        QToolButton *b = w.SpeedButton_Gamma[i];
        QCOMPARE(b->x(), width * i);
        QCOMPARE(b->width(), width);
        QCOMPARE(b->font().family(), ruleFont.family());
        QVERIFY(b->font().pointSize() <= ruleFont.pointSize());
        const int advance = QFontMetrics(b->font()).horizontalAdvance(b->text());
        QVERIFY2(advance <= width - 4 || b->font().pointSize() == 5,
                 qPrintable(QStringLiteral("%1 is %2 px wide in a %3 px button")
                                .arg(b->text())
                                .arg(advance)
                                .arg(width)));
    }
    // Where the rule's own font fits, it is kept as it is.
    bool ruleFits = true;
    for (QToolButton *b : w.SpeedButton_Gamma)
        ruleFits = ruleFits && QFontMetrics(ruleFont).horizontalAdvance(b->text()) <= width - 4;
    if (ruleFits)
        QCOMPARE(w.SpeedButton_Gamma[11]->font().pointSize(), ruleFont.pointSize());
}

void TestPictureLayout::narrowWindowShrinksTheSettingsSide()
{
    TViewFixture f(QSize(1000, 720));
    f.take(30, 4);
    TForm_VXMain &w = *f.form;
    // The user has widened the settings side so far that the picture side is 260 wide.
    const int total = w.RxSplitterMain->width() - w.RxSplitterMain->handleWidth();
    w.RxSplitterMain->setSizes({260, total - 260});
    TViewFixture::settle();
    const int right = w.PanelRight->width();
    w.rememberedRightWidth = right;
    // 100 narrower: the picture side stops at 200, the settings side gives the rest.
    w.resize(w.width() - 100, w.height());
    TViewFixture::settle();
    QCOMPARE(w.PanelLeft->width(), 200);
    QCOMPARE(w.PanelRight->width(), right - 40);
    // 30 wider: the settings side grows first...
    w.resize(w.width() + 30, w.height());
    TViewFixture::settle();
    QCOMPARE(w.PanelLeft->width(), 200);
    QCOMPARE(w.PanelRight->width(), right - 10);
    // ...until it has passed its former width, which it then gets back.
    w.resize(w.width() + 40, w.height());
    TViewFixture::settle();
    QCOMPARE(w.PanelRight->width(), right);
    QCOMPARE(w.PanelLeft->width(), 230);
    w.resize(w.width() + 100, w.height());
    TViewFixture::settle();
    QCOMPARE(w.PanelRight->width(), right);
    QCOMPARE(w.PanelLeft->width(), 330);
}

void TestPictureLayout::lowWindowShrinksTheChart()
{
    TViewFixture f(QSize(1000, 720));
    f.take(30, 4);
    TForm_VXMain &w = *f.form;
    // The user has raised the chart until the picture part is 180 high.
    const int total = w.RxSplitterCos->height() - w.RxSplitterCos->handleWidth();
    w.RxSplitterCos->setSizes({180, total - 180});
    TViewFixture::settle();
    QCOMPARE(w.Panel_Image->height(), 180);
    const int chart = w.Panel_Cos->height();
    w.rememberedCosHeight = chart;
    w.resize(w.width(), w.height() - 60);
    TViewFixture::settle();
    QCOMPARE(w.Panel_Image->height(), vx::PictureMinHeight);
    QCOMPARE(w.Panel_Cos->height(), chart - 35);
    QVERIFY(w.ImageX->height() > 0);
    w.resize(w.width(), w.height() + 60);
    TViewFixture::settle();
    QCOMPARE(w.Panel_Cos->height(), chart);
    QCOMPARE(w.Panel_Image->height(), 180);
}

void TestPictureLayout::squeezedWindowGetsItsPanelsBack()
{
    TViewFixture f(QSize(1000, 720));
    f.take(30, 4);
    TForm_VXMain &w = *f.form;
    const int right = w.PanelRight->width();
    const int chart = w.Panel_Cos->height();
    const int ortsWidth = w.ComboBox_Ort1->width();
    w.rememberedRightWidth = right;
    w.rememberedCosHeight = chart;
    // Without a window manager to hold the window at its minimum, the window system makes it
    // 400 x 300, then full size again.
    w.windowHandle()->resize(400, 300);
    QTRY_COMPARE(w.width(), 400);
    TViewFixture::settle();
    w.windowHandle()->resize(1000, 720);
    QTRY_COMPARE(w.width(), 1000);
    TViewFixture::settle();
    // Both panels have their sizes back; the lists of the leading axes are as wide as before.
    QCOMPARE(w.PanelRight->width(), right);
    QCOMPARE(w.Panel_Cos->height(), chart);
    QCOMPARE(w.ComboBox_Ort1->width(), ortsWidth);
    // Nothing of the window overlaps at its minimum size: the control panel fits its content.
    w.resize(w.minimumSize());
    TViewFixture::settle();
    QVERIFY(w.width() >= 615 && w.height() >= 535);
    QVERIFY(w.PanelRight->width() >= w.PanelRight->minimumSizeHint().width());
    QVERIFY(w.PanelLeft->width() >= vx::PictureMinWidth);
    QVERIFY(w.Panel_Image->height() >= vx::PictureMinHeight);
}

QTEST_MAIN(TestPictureLayout)
#include "tst_picturelayout.moc"
