// Selecting objects with a rectangle on the picture: the gesture and its inverting band, the
// list of selected objects with its check marks, the enabling of the grouping commands, the
// move mode sharing the gesture, the hit test of the frame shown, the object under the pointer.
#include "ObjectsFixture.h"

#include "objects/SelectionList.h"

#include <QAction>
#include <QListView>
#include <QtTest>

using namespace vxtest;

namespace {

// Objects strictly inside a band of the current frame, in cloud order.
QList<int> inside(vx::TXCloud &c, const QRect &band)
{
    QList<int> hits;
    const int slot = c.MemorizeFrames ? c.Frame : 0;
    for (int i = 0; i < c.PointCount; ++i) {
        const QPoint p = drawnAt(c, i, slot);
        if (band.left() < p.x() && p.x() < band.right() && band.top() < p.y() &&
            p.y() < band.bottom())
            hits << i;
    }
    return hits;
}

QList<int> listed(const TSelectionListModel &list)
{
    QList<int> objects;
    for (int k = 0; k < list.Count(); ++k)
        objects << list.ObjectOf(k);
    return objects;
}

// Two clouds of the same values drawn into their own pictures.
struct EngineCloud {
    vx::TXImage picture{400, 300};
    vx::TXImage axis{80, 80};
    std::unique_ptr<vx::TXCloud> cloud;

    EngineCloud(int m, int pointSize, bool autoProject, bool memorize, bool bitmaps)
    {
        vx::ResetImage(&picture, 0);
        cloud = std::make_unique<vx::TXCloud>(m, 3, pointSize, 0x000000, 0xFFFFFF, &axis, &picture);
        vx::TXCloud &c = *cloud;
        c.SetAutoProjection(autoProject);
        c.SetMemorizeFrames(memorize);
        c.SetUseBmpFrames(bitmaps);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < 3; ++j)
                c.SetValue(i, j, float((i * (j + 5) * 13 + j * 7) % 101));
        c.DataLoaded = true;
        vx::SeedRandom(99);
        c.GenerateNormal();
        c.Rebuild();
    }
};

} // namespace

class TestSelection : public QObject
{
    Q_OBJECT
private slots:
    void init() { vx::previousSelectionCount = 0; }
    void gestureSelectsInsideBand_data();
    void gestureSelectsInsideBand();
    void clickWithoutDragEmptiesTheList();
    void bandInvertsAndIsErased();
    void rightButtonAndMoveModeDoNotSelect();
    void checkMarksFollowTheObjects();
    void hitTestUsesTheFrameShown();
    void objectUnderThePointer();
};

void TestSelection::gestureSelectsInsideBand_data()
{
    QTest::addColumn<QPoint>("from"); // corner of the band, relative to its top left
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("grouped"); // one object inside belongs to a group
    QTest::newRow("top left to bottom right") << QPoint(0, 0) << QPoint(1, 1) << false;
    QTest::newRow("bottom right to top left") << QPoint(1, 1) << QPoint(0, 0) << false;
    QTest::newRow("top right to bottom left, a grouped object")
        << QPoint(1, 0) << QPoint(0, 1) << true;
}

void TestSelection::gestureSelectsInsideBand()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, grouped);
    TViewFixture f;
    vx::TXCloud *c = f.take(60, 4);
    TForm_VXMain &w = *f.form;
    // A band of 120 x 100 pixels around the first object.
    const QPoint centre = drawnAt(*c, 0, c->Frame);
    const QRect band(centre - QPoint(60, 50), QSize(121, 101));
    const QList<int> expected = inside(*c, band);
    QVERIFY(expected.size() > 1);
    QVERIFY(expected.size() < c->PointCount);
    if (grouped)
        c->GetPoint(expected.last()).SetGroupId(0);
    const auto corner = [&](QPoint k) {
        return QPoint(k.x() ? band.right() : band.left(), k.y() ? band.bottom() : band.top());
    };
    drag(w.ImageX, corner(from), corner(to));

    QCOMPARE(listed(*w.SelXModel), expected);
    for (int i = 0; i < c->PointCount; ++i) {
        QCOMPARE(bool(c->GetPoint(i).Selected()), expected.contains(i));
        QCOMPARE(bool(c->Listed[std::size_t(i)]), expected.contains(i));
    }
    // Item k reads its number, ". " and the name; every item is checked.
    const QAbstractItemModel *model = w.CheckListBox_SelX->model();
    QCOMPARE(model->rowCount(), expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        QCOMPARE(model->index(k, 0).data().toString(),
                 QString::number(k + 1) + QStringLiteral(". ") + c->GetPoint(expected[k]).Name());
        QCOMPARE(model->index(k, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
    QVERIFY(w.AGrouping->isEnabled());
    QCOMPARE(w.AUngroup->isEnabled(), grouped);
    QVERIFY(!w.pictureGesture);
}

void TestSelection::clickWithoutDragEmptiesTheList()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(60, 4);
    TForm_VXMain &w = *f.form;
    const QPoint centre = drawnAt(*c, 0, c->Frame);
    drag(w.ImageX, centre - QPoint(40, 40), centre + QPoint(40, 40));
    QVERIFY(w.SelXModel->Count() > 0);
    QVERIFY(w.AGrouping->isEnabled());

    // A click is an empty band: nothing hit, the list emptied, the marks erased by a redraw.
    const long long paints = c->PaintCount;
    mouse(w.ImageX, QEvent::MouseButtonPress, centre);
    mouse(w.ImageX, QEvent::MouseButtonRelease, centre);
    QCOMPARE(w.SelXModel->Count(), 0);
    QVERIFY(!w.AGrouping->isEnabled());
    QVERIFY(!w.AUngroup->isEnabled());
    for (int i = 0; i < c->PointCount; ++i)
        QCOMPARE(int(c->GetPoint(i).Selected()), 0);
    QCOMPARE(c->PaintCount, paints + 1);
    // A second click after an empty selection draws nothing.
    mouse(w.ImageX, QEvent::MouseButtonPress, centre);
    mouse(w.ImageX, QEvent::MouseButtonRelease, centre);
    QCOMPARE(c->PaintCount, paints + 1);
}

void TestSelection::bandInvertsAndIsErased()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 3);
    TForm_VXMain &w = *f.form;
    // Far from every object (the objects lie around the centre).
    const QPoint a(c->AreaLeft + 2, c->AreaTop + 2), b(a + QPoint(30, 20));
    QVERIFY(inside(*c, QRect(a, b)).isEmpty());
    const QImage before = w.pictureImage->Bitmap().copy();
    const long long paints = c->PaintCount;

    mouse(w.ImageX, QEvent::MouseButtonPress, a);
    mouse(w.ImageX, QEvent::MouseMove, b);
    // The outline is dotted gray in the inverting mode: its first pixel is the complement of
    // (pixel xor gray), the next one is left alone.
    const vx::TColor bg = vx::FromPixel(before.pixel(a));
    QCOMPARE(w.pictureImage->Pixel(a.x(), a.y()), (bg ^ 0x808080u) ^ 0xFFFFFFu);
    QCOMPARE(w.pictureImage->Pixel(a.x() + 1, a.y()), bg);
    QVERIFY(w.pictureImage->Bitmap() != before);
    // Another move erases the old band first: the pixel at its old corner is back.
    mouse(w.ImageX, QEvent::MouseMove, b + QPoint(5, 5));
    QCOMPARE(w.pictureImage->Pixel(b.x() - 1, a.y() + 2), bg);
    mouse(w.ImageX, QEvent::MouseButtonRelease, b + QPoint(5, 5));
    // Nothing hit and nothing hit before: no redraw, the band erased by drawing it again.
    QCOMPARE(c->PaintCount, paints);
    QCOMPARE(w.pictureImage->Bitmap(), before);
    QCOMPARE(w.pictureImage->GetPenMode(), vx::PenMode::Copy);
    QCOMPARE(w.pictureImage->GetPenStyle(), vx::PenStyle::Solid);
}

void TestSelection::rightButtonAndMoveModeDoNotSelect()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(60, 4);
    TForm_VXMain &w = *f.form;
    const QPoint centre = drawnAt(*c, 0, c->Frame);
    drag(w.ImageX, centre - QPoint(40, 40), centre + QPoint(40, 40));
    const QList<int> before = listed(*w.SelXModel);
    QVERIFY(!before.isEmpty());

    // The right button starts no gesture.
    mouse(w.ImageX, QEvent::MouseButtonPress, centre + QPoint(100, 100), Qt::RightButton);
    QVERIFY(!w.pictureGesture);
    mouse(w.ImageX, QEvent::MouseButtonRelease, centre + QPoint(100, 100), Qt::RightButton);
    QCOMPARE(listed(*w.SelXModel), before);

    // In move mode the same drag moves the image and leaves the selection alone.
    w.AMoveX->trigger();
    QVERIFY(w.AMoveX->isChecked());
    drag(w.ImageX, QPoint(50, 50), QPoint(80, 30));
    QCOMPARE(c->OffsetX, 30);
    QCOMPARE(c->OffsetY, -20);
    QCOMPARE(listed(*w.SelXModel), before);
    for (int i : before)
        QCOMPARE(int(c->GetPoint(i).Selected()), 1);
    QVERIFY(w.AGrouping->isEnabled());
}

void TestSelection::checkMarksFollowTheObjects()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(60, 4);
    TForm_VXMain &w = *f.form;
    drag(w.ImageX, QPoint(1, 1), QPoint(w.ImageX->width() - 2, w.ImageX->height() - 2));
    const QList<int> hits = listed(*w.SelXModel);
    QVERIFY(hits.size() >= 3);
    c->GetPoint(hits[1]).SetGroupId(0);
    QAbstractItemModel *model = w.CheckListBox_SelX->model();

    // Unchecking every item: the objects stay listed, none is selected, grouping is disabled.
    for (int k = 0; k < hits.size(); ++k)
        QVERIFY(model->setData(model->index(k, 0), Qt::Unchecked, Qt::CheckStateRole));
    for (int i : hits) {
        QCOMPARE(int(c->GetPoint(i).Selected()), 0);
        QCOMPARE(int(c->Listed[std::size_t(i)]), 1);
    }
    QVERIFY(!w.AGrouping->isEnabled());
    QVERIFY(!w.AUngroup->isEnabled());

    // Checking the third item selects exactly its object; it is in no group.
    model->setData(model->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    for (int k = 0; k < hits.size(); ++k)
        QCOMPARE(int(c->GetPoint(hits[k]).Selected()), k == 2 ? 1 : 0);
    QVERIFY(w.AGrouping->isEnabled());
    QVERIFY(!w.AUngroup->isEnabled());
    // Checking the grouped one enables ungrouping; the picture shows the marks.
    const long long paints = c->PaintCount;
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    QVERIFY(w.AUngroup->isEnabled());
    QCOMPARE(c->PaintCount, paints + 1);
}

void TestSelection::hitTestUsesTheFrameShown()
{
    // Frames not memorised, bitmap frames on: frame 10 shown again from its bitmap is not
    // projected again, so the single slot holds frame 100 until the hit test projects frame 10.
    EngineCloud shown(80, 1, false, false, true);
    EngineCloud all(80, 1, true, true, false);
    vx::TXCloud &c = *shown.cloud;
    c.SetFrame(10);
    c.DrawFrame();
    c.SetFrame(100);
    c.DrawFrame();
    c.SetFrame(10);
    const long long projections = c.ProjectionCount;
    c.DrawFrame();
    QCOMPARE(c.ProjectionCount, projections); // the bitmap was shown
    QVERIFY(c.HasBmpFrame(10));

    // Pick an object that moves between frames 10 and 100.
    int object = -1;
    for (int i = 0; i < c.PointCount && object < 0; ++i)
        if ((drawnAt(*all.cloud, i, 10) - drawnAt(*all.cloud, i, 100)).manhattanLength() > 20 &&
            QRect(10, 10, 380, 280).contains(drawnAt(*all.cloud, i, 10)))
            object = i;
    QVERIFY(object >= 0);
    const QPoint p = drawnAt(*all.cloud, object, 10);
    // The picture shows the object there.
    QCOMPARE(shown.picture.Pixel(p.x(), p.y() - 1), vx::TColor(0xFFFFFF));
    const QRect band = around(p);
    const int hits =
        c.SelectInRect({band.left(), band.top(), band.right(), band.bottom()}, nullptr, nullptr);
    QVERIFY(hits >= 1);
    QCOMPARE(int(c.GetPoint(object).Selected()), 1);
    // Exactly the objects that frame 10 places strictly inside the band.
    all.cloud->SetFrame(10);
    const QList<int> expected = inside(*all.cloud, band);
    QCOMPARE(hits, int(expected.size()));
    for (int i = 0; i < c.PointCount; ++i)
        QCOMPARE(bool(c.GetPoint(i).Selected()), expected.contains(i));
}

void TestSelection::objectUnderThePointer()
{
    // A ring of radius 2 is hit within its drawn pixels (d*d <= r*r + r), a selected disc of
    // radius 3 a little farther; the later of two objects at one place is the one on top.
    EngineCloud e(10, 2, true, true, false);
    vx::TXCloud &c = *e.cloud;
    for (int j = 0; j < 3; ++j)
        c.SetValue(7, j, c.GetValue(3, j)); // object 7 lies on object 3
    c.Rebuild();
    c.DrawFrame();
    const QPoint p = drawnAt(c, 3, c.Frame);
    QCOMPARE(c.ObjectAt(p.x(), p.y()), 7);
    QCOMPARE(c.ObjectAt(p.x() + 2, p.y()), 7);
    QCOMPARE(c.ObjectAt(p.x() + 2, p.y() + 1), 7);
    QCOMPARE(c.ObjectAt(p.x() + 3, p.y()), -1);
    c.GetPoint(7).SetSelected(1);
    QCOMPARE(c.ObjectAt(p.x() + 3, p.y()), 7);
    QCOMPARE(c.ObjectAt(p.x() + 4, p.y()), -1);

    // The window's tip names the object under the pointer, nothing away from every object.
    TViewFixture f;
    vx::TXCloud *wc = f.take(20, 3);
    const QPoint q = drawnAt(*wc, 5, wc->Frame);
    const int top = wc->ObjectAt(q.x(), q.y());
    QVERIFY(top >= 5);
    QCOMPARE(f.form->ObjectTipAt(q), wc->GetPoint(top).Name());
    QCOMPARE(f.form->ObjectTipAt(QPoint(wc->AreaLeft + 1, wc->AreaTop + 1)), QString());
}

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
