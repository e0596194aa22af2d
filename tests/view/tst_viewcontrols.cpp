// The view controls of the main window: zoom, leading axes, direction, normal and ranking,
// on a real window with clouds built through the engine.
#include "ViewFixture.h"

#include "dialogs/TForm_VXEnterNormal.h"
#include "dialogs/TTrackBar.h"
#include "view/NeedleGauge.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>

using vxtest::TViewFixture;

namespace {

int level(const vx::TXCloud *c)
{
    return vx::RoundToInt(c->Zoom * 10.0);
}

// Returns the texts in list order, so a comparison checks which axes are offered as well as their
// sequence.
QStringList items(const QComboBox *combo)
{
    QStringList l;
    for (int i = 0; i < combo->count(); ++i)
        l << combo->itemText(i);
    return l;
}

} // namespace

// Qt Test runs the private slots one by one; the slot ending in _data only supplies rows for the
// test of the same name. Each test builds its own fixture, window and cloud, so none depends on
// the order of the others.
class TestViewControls : public QObject
{
    Q_OBJECT
private slots:
    void zoomStepsShowTheirControls();
    void zoomLimitsDisableTheCommands();
    void zoomMenuLevels();
    void zoomControlsApplyWhenTheUserMovesThem();
    void pairScrollBarOfFourAxes();
    void pairScrollBarRunsThroughEveryPair();
    void listsLeaveTheOtherAxisOut();
    void directionControlsKeepInStep_data();
    void directionControlsKeepInStep();
    void newDirectionStartsFromTheFrameShown();
    void directionThumbAppliesOnlyAChange();
    void randomNormalRestartsTheTurn();
    void enteredNormalBecomesTheNormal();
    void cancelledNormalChangesNothing();
    void rankingListFollowsTheFlags();
    void rankingCommandsKeepDisabledItems();
    void rankDefaultsFollowTheFieldKinds();
};

void TestViewControls::zoomStepsShowTheirControls()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 4);
    TForm_VXMain &w = *f.form;
    // The level in tenths is the sum of the two controls: 0 in the tens box and 10 on the slider
    // make 10, or 100%. Full tens are shown as 10 on the slider, not as 0 with the next ten in the
    // box.
    QCOMPARE(w.SpinEdit_Zoom->value(), 0);
    QCOMPARE(w.Slider_Zoom->value(), 10);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("100%"));
    const float scale = c->Scale;
    const long long projected = c->ProjectionCount;

    w.AZoomIn->trigger();
    // Stepping from 10 to 11 crosses a ten, so both controls move: the box goes to 10 and the
    // slider drops to 1. The step back must undo both.
    QCOMPARE(w.SpinEdit_Zoom->value(), 10);
    QCOMPARE(w.Slider_Zoom->value(), 1);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("110%"));
    QCOMPARE(level(c), 11);
    // The tolerance is relative to the scale because the product is rounded in float arithmetic.
    QVERIFY(std::abs(c->Scale - scale * 1.1f) < scale * 1e-5f);
    QVERIFY(c->ProjectionCount > projected); // the turn was projected again at the new scale
    QVERIFY(w.ASaveProj->isEnabled());

    w.AZoomOut->trigger();
    QCOMPARE(w.SpinEdit_Zoom->value(), 0);
    QCOMPARE(w.Slider_Zoom->value(), 10);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("100%"));
    QCOMPARE(level(c), 10);
}

void TestViewControls::zoomLimitsDisableTheCommands()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(20, 3);
    TForm_VXMain &w = *f.form;
    // Nine steps lead from level 10 to 1, and the other three must stay there. The method is
    // called directly because a disabled action ignores trigger(), which would leave the method's
    // own limit untested.
    for (int i = 0; i < 12; ++i)
        w.AZoomOutExecute();
    QCOMPARE(level(c), 1);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("10%"));
    QVERIFY(!w.AZoomOut->isEnabled());
    QVERIFY(w.AZoomIn->isEnabled());
    // From 1 to 100 takes 99 steps, so the last 21 press against the upper limit.
    for (int i = 0; i < 120; ++i)
        w.AZoomInExecute();
    QCOMPARE(level(c), 100);
    // The top level 100 is split as 90 + 10, with the slider at its full ten.
    QCOMPARE(w.SpinEdit_Zoom->value(), 90);
    QCOMPARE(w.Slider_Zoom->value(), 10);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("1000%"));
    QVERIFY(!w.AZoomIn->isEnabled());
    QVERIFY(w.AZoomOut->isEnabled());
}

void TestViewControls::zoomMenuLevels()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(20, 3);
    TForm_VXMain &w = *f.form;
    w.NZoom200->trigger();
    // Level 20 is split as 10 + 10. Going on to 100% therefore leaves the slider at 10 and moves
    // only the box.
    QCOMPARE(level(c), 20);
    QCOMPARE(w.SpinEdit_Zoom->value(), 10);
    QCOMPARE(w.Slider_Zoom->value(), 10);
    // From 200% to 100% only the tens change.
    w.NZoom100->trigger();
    QCOMPARE(w.SpinEdit_Zoom->value(), 0);
    QCOMPARE(w.Slider_Zoom->value(), 10);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("100%"));
    QCOMPARE(level(c), 10);
    // The level already shown changes nothing.
    w.ASaveProj->setEnabled(false);
    // The save action was switched off by hand and serves as a probe: a zoom that is applied
    // switches it on again, so it stays off only if the command did nothing.
    w.NZoom100->trigger();
    QVERIFY(!w.ASaveProj->isEnabled());
    w.NZoom50->trigger();
    QCOMPARE(level(c), 5);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("50%"));
}

void TestViewControls::zoomControlsApplyWhenTheUserMovesThem()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(20, 3);
    TForm_VXMain &w = *f.form;
    // The arrows of the tens box and a key on the slider apply at once.
    w.SpinEdit_Zoom->stepUp();
    // One arrow step adds 10 to the box while the slider stays at 10, so the level goes from 10 to
    // 20.
    QCOMPARE(level(c), 20);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("200%"));
    w.Slider_Zoom->setFocus();
    QTest::keyClick(w.Slider_Zoom, Qt::Key_Left);
    QCOMPARE(w.Slider_Zoom->value(), 9);
    QCOMPARE(level(c), 19);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("190%"));
    // A drag shows the label as it goes and applies when the thumb is released.
    w.Slider_Zoom->setSliderDown(true);
    // With the slider marked as down, a new position counts as a drag. The label already reads 10
    // + 4 = 14, or 140%, while the cloud keeps level 19 until the release.
    w.Slider_Zoom->setSliderPosition(4);
    QCOMPARE(w.StaticText_Zoom->text(), QStringLiteral("140%"));
    QCOMPARE(level(c), 19);
    w.Slider_Zoom->setSliderDown(false);
    QCOMPARE(level(c), 14);
}

void TestViewControls::pairScrollBarOfFourAxes()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(20, 4);
    TForm_VXMain &w = *f.form;
    QCOMPARE(w.ScrollBar_Orts->minimum(), 0);
    // Four axes form 4 * 3 / 2 = 6 pairs, hence positions 0 to 5.
    QCOMPARE(w.ScrollBar_Orts->maximum(), 5);
    QCOMPARE(w.ScrollBar_Orts->value(), 0);
    // Pairs run with the smaller axis first, and the second axis changes fastest. The index in
    // this list is the scroll bar position.
    const QList<std::pair<int, int>> pairs = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (int p = 1; p <= 5; ++p) {
        w.AChangeOrts->trigger();
        QCOMPARE(w.ScrollBar_Orts->value(), p);
        QCOMPARE(c->Ort1, pairs[p].first);
        QCOMPARE(c->Ort2, pairs[p].second);
        QCOMPARE(c->Frame, 0);
        // Position 3 is the pair (1, 2), the first one without axis 0. The captions count from
        // one, so they read P2 and P3.
        if (p == 3) {
            QCOMPARE(w.ComboBox_Ort1->currentText(), QStringLiteral("[2] P2"));
            QCOMPARE(w.ComboBox_Ort2->currentText(), QStringLiteral("[3] P3"));
            QCOMPARE(w.ToolButton_Orts->toolTip(), QStringLiteral("Смена ведущих осей \n[P2, P3]"));
        }
    }
    // From the last pair back to the first.
    w.AChangeOrts->trigger();
    QCOMPARE(w.ScrollBar_Orts->value(), 0);
    QCOMPARE(c->Ort1, 0);
    QCOMPARE(c->Ort2, 1);
}

void TestViewControls::pairScrollBarRunsThroughEveryPair()
{
    TViewFixture f;
    // The cloud starts with the leading axes 4 and 2, in falling order. Seven axes form 7 * 6 / 2
    // = 21 pairs, so the last position is 20.
    vx::TXCloud *c = f.take(10, 7, 4, 2);
    TForm_VXMain &w = *f.form;
    QCOMPARE(w.ScrollBar_Orts->maximum(), 20);
    // The pair (4, 2) stands at the position of (2, 4).
    QCOMPARE(w.ScrollBar_Orts->value(), vx::pairPosition(7, 2, 4));
    // The position is set before the handler is called, since the handler works from it. Every
    // position must give the cloud and both lists the same pair, now with the smaller axis first.
    for (int p = 0; p <= 20; ++p) {
        w.ScrollBar_Orts->setSliderPosition(p);
        w.ScrollBar_OrtsAction(QAbstractSlider::SliderSingleStepAdd);
        const auto [a, b] = vx::pairAt(7, p);
        QCOMPARE(c->Ort1, a);
        QCOMPARE(c->Ort2, b);
        QCOMPARE(vx::tagOf(w.ComboBox_Ort1), a);
        QCOMPARE(vx::tagOf(w.ComboBox_Ort2), b);
    }
    // Dragging the thumb follows with the lists and applies on release.
    w.ScrollBar_Orts->setSliderDown(true);
    w.ScrollBar_Orts->setSliderPosition(3);
    w.ScrollBar_OrtsAction(QAbstractSlider::SliderMove);
    // Position 3 is the pair (0, 4). During the drag only the list shows axis 4; the cloud still
    // holds axis 6 from (5, 6), the pair at position 20 where the loop ended.
    QCOMPARE(vx::tagOf(w.ComboBox_Ort2), 4);
    QCOMPARE(c->Ort2, 6);
    w.ScrollBar_Orts->setSliderDown(false);
    QCOMPARE(c->Ort1, 0);
    QCOMPARE(c->Ort2, 4);
    // A wheel step is a whole scroll.
    const QPoint at(20, 5);
    // A vertical angle of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel(at, w.ScrollBar_Orts->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.ScrollBar_Orts, &wheel);
    TViewFixture::settle();
    // The number of positions per notch depends on the desktop's wheel setting, so the test asks
    // only that the bar moved and that the cloud took the pair found there.
    QVERIFY(w.ScrollBar_Orts->value() != 3);
    const auto [a, b] = vx::pairAt(7, w.ScrollBar_Orts->value());
    QCOMPARE(c->Ort1, a);
    QCOMPARE(c->Ort2, b);
}

void TestViewControls::listsLeaveTheOtherAxisOut()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(20, 4);
    TForm_VXMain &w = *f.form;
    // Each list omits the axis chosen in the other, so an item's index equals its axis number only
    // before the gap. The first list lacks P2, and its index 1 is therefore axis 2.
    QCOMPARE(items(w.ComboBox_Ort1), QStringList({"[1] P1", "[3] P3", "[4] P4"}));
    QCOMPARE(items(w.ComboBox_Ort2), QStringList({"[2] P2", "[3] P3", "[4] P4"}));
    // With the second axis 1, item 1 of the first list is parameter 2.
    w.ComboBox_Ort1->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it.
    emit w.ComboBox_Ort1->activated(1);
    QCOMPARE(c->Ort1, 2);
    QCOMPARE(c->Ort2, 1);
    QCOMPARE(items(w.ComboBox_Ort2), QStringList({"[1] P1", "[2] P2", "[4] P4"}));
    QCOMPARE(w.ComboBox_Ort2->currentText(), QStringLiteral("[2] P2"));
    // The leading axes are now (2, 1), but the bar has one position for both orders, so the
    // smaller axis is passed first.
    QCOMPARE(w.ScrollBar_Orts->value(), vx::pairPosition(4, 1, 2));
    // The second list's last item, beyond the gap of axis 2, is parameter 3.
    w.ComboBox_Ort2->setCurrentIndex(2);
    emit w.ComboBox_Ort2->activated(2);
    QCOMPARE(c->Ort2, 3);
    QCOMPARE(items(w.ComboBox_Ort1), QStringList({"[1] P1", "[2] P2", "[3] P3"}));
    QCOMPARE(w.ComboBox_Ort1->currentText(), QStringLiteral("[3] P3"));
    // Unlike the bar, the tooltip keeps the order of the leading axes: 2 and 3 are shown as P3 and
    // P4.
    QCOMPARE(w.ToolButton_Orts->toolTip(), QStringLiteral("Смена ведущих осей \n[P3, P4]"));
}

// A direction index stands for 15 degrees, so index 5 is 75° and 11 is 165°. The slider row
// expects 1 because one key press moves it a single step from 0.
void TestViewControls::directionControlsKeepInStep_data()
{
    QTest::addColumn<int>("via"); // 0 menu item, 1 button, 2 slider key
    QTest::addColumn<int>("index");
    QTest::newRow("menu 75°") << 0 << 5;
    QTest::newRow("button 45°") << 1 << 3;
    QTest::newRow("button 165°") << 1 << 11;
    QTest::newRow("slider key") << 2 << 1;
}

void TestViewControls::directionControlsKeepInStep()
{
    QFETCH(int, via);
    QFETCH(int, index);
    TViewFixture f;
    vx::TXCloud *c = f.take(20, 4);
    TForm_VXMain &w = *f.form;
    if (via == 0) {
        w.NAngle[index]->trigger();
    } else if (via == 1) {
        QTest::mouseClick(w.SpeedButton_Gamma[index], Qt::LeftButton);
    } else {
        w.Slider_Angle->setFocus();
        QTest::keyClick(w.Slider_Angle, Qt::Key_Right);
    }
    QCOMPARE(w.Slider_Angle->value(), index);
    QCOMPARE(c->Gamma, 15 * index);
    // The gauge runs against the angle: index 5 gives 180 - 75 = 105. The cap of 175 matters only
    // for index 0, which none of the rows uses.
    QCOMPARE(w.CGauge_Angle->progress(), std::min(175, 180 - 15 * index));
    for (int i = 0; i < 12; ++i) {
        // Exactly one mark may be set in each group, so all twelve are checked and not just the
        // chosen one.
        QCOMPARE(w.NAngle[i]->isChecked(), i == index);
        QCOMPARE(w.SpeedButton_Gamma[i]->isChecked(), i == index);
    }
    QVERIFY(w.ASaveProj->isEnabled());

    // While busy a click changes nothing, and the marks stay with the direction in force.
    w.busy = true;
    // Four places on, wrapped at twelve, is always a different direction: index 11 gives 3.
    const int other = (index + 4) % 12;
    w.NAngle[other]->trigger();
    QTest::mouseClick(w.SpeedButton_Gamma[other], Qt::LeftButton);
    w.busy = false;
    QCOMPARE(w.Slider_Angle->value(), index);
    QCOMPARE(c->Gamma, 15 * index);
    // Clicking a checkable action or button can move its mark before the window refuses the
    // change, so the marks are checked as well as the angle.
    QVERIFY(w.NAngle[index]->isChecked());
    QVERIFY(w.SpeedButton_Gamma[index]->isChecked());
}

void TestViewControls::newDirectionStartsFromTheFrameShown()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(25, 5);
    TForm_VXMain &w = *f.form;
    for (int i = 0; i < 37; ++i)
        w.ANextFrame->trigger();
    QCOMPARE(c->Frame, 37);
    // The cosines are copied before the click, because the new direction starts a new turn and
    // they could not be read afterwards.
    std::vector<float> shown(5);
    for (int j = 0; j < 5; ++j)
        shown[j] = c->GetNormalCos(j);
    QTest::mouseClick(w.SpeedButton_Gamma[6], Qt::LeftButton);
    QCOMPARE(c->Gamma, 90);
    // The frame that was on screen becomes frame 0 of the new turn. The counter restarts, but the
    // cosines stay, so the picture does not jump.
    QCOMPARE(c->Frame, 0);
    for (int j = 0; j < 5; ++j)
        QCOMPARE(c->GetNormalCos(j), shown[j]);
    QCOMPARE(w.ScrollBar_Rotate->value(), 0);
}

void TestViewControls::directionThumbAppliesOnlyAChange()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(25, 5);
    TForm_VXMain &w = *f.form;
    for (int i = 0; i < 12; ++i)
        w.ANextFrame->trigger();
    // The thumb taken and let go where it was: the turn goes on from the frame shown.
    w.Slider_Angle->setSliderDown(true);
    // Frame 12 shows the difference here: applying the unchanged angle again would start a new
    // turn and set the frame to 0.
    w.Slider_Angle->setSliderDown(false);
    QCOMPARE(c->Frame, 12);
    QCOMPARE(c->Gamma, 0);
    // Dragged to 60°: nothing while it moves, the new turn when it is let go.
    w.Slider_Angle->setSliderDown(true);
    w.Slider_Angle->setSliderPosition(4);
    // Position 4 is 60°, so the gauge shows 180 - 60 = 120 during the drag, ahead of the cloud.
    QCOMPARE(w.CGauge_Angle->progress(), 120);
    QCOMPARE(c->Gamma, 0);
    QCOMPARE(c->Frame, 12);
    w.Slider_Angle->setSliderDown(false);
    QCOMPARE(c->Gamma, 60);
    QCOMPARE(c->Frame, 0);
    QVERIFY(w.SpeedButton_Gamma[4]->isChecked());
    QVERIFY(w.NAngle[4]->isChecked());
}

void TestViewControls::randomNormalRestartsTheTurn()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(25, 5);
    TForm_VXMain &w = *f.form;
    for (int i = 0; i < 10; ++i)
        w.ANextFrame->trigger();
    // This must be a copy, since the command replaces the cloud's own vector.
    const std::vector<float> before = c->Normal;
    w.AGenerateNormal->trigger();
    QCOMPARE(c->Frame, 0);
    QVERIFY(c->Normal != before);
    // At frame 0 nothing has been turned yet, so the cosines equal the normal itself.
    for (int j = 0; j < 5; ++j)
        QCOMPARE(c->GetNormalCos(j), c->Normal[j]);
}

void TestViewControls::enteredNormalBecomesTheNormal()
{
    TViewFixture f;
    // The normal has unit length, 0.36 + 0.64 = 1, and the leading axes are 0 and 1.
    vx::TXCloud *c = f.take(25, 3, 0, 1, {0.6f, 0.0f, 0.8f});
    TForm_VXMain &w = *f.form;
    w.ANextFrame->trigger();
    w.ANextFrame->trigger();
    // The expected bar positions are taken before the dialog opens, because accepting it sets the
    // frame back to 0.
    QList<int> onScreen;
    for (int j = 0; j < 3; ++j)
        onScreen << vx::normalPosition(c->GetNormalCos(j));
    QList<int> seen;
    // The handler plays the user: it records the bars, moves them and accepts. Any other kind of
    // dialog is rejected, which leaves the list empty and fails the comparison below.
    f.ui.dialogHandler = [&seen](QDialog *d) {
        auto *dlg = qobject_cast<TForm_VXEnterNormal *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->show();
        for (TTrackBar *bar : dlg->TrackBars())
            seen << bar->value();
        // A bar at 100 means a cosine of 0, so only axis 1 keeps a share and the result is the
        // unit vector along it.
        dlg->TrackBars()[0]->setValue(100);
        dlg->TrackBars()[1]->setValue(0);
        dlg->TrackBars()[2]->setValue(100);
        dlg->A_OKExecute();
        return dlg->result();
    };
    w.AEnterNormal->trigger();
    // The dialog showed the normal of the frame on screen (frame 2, not frame 0).
    QCOMPARE(seen, onScreen);
    // These are the positions for the starting normal. Without this check the comparison above
    // would also pass if the two frame steps had not turned anything.
    QVERIFY(seen != QList<int>({76, 100, 68}));
    QCOMPARE(c->Normal, std::vector<float>({0.0f, 1.0f, 0.0f}));
    QCOMPARE(c->Frame, 0);
    QCOMPARE(c->GetNormalCos(1), 1.0f);
    QVERIFY(w.ASaveProj->isEnabled());
}

void TestViewControls::cancelledNormalChangesNothing()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(25, 3, 0, 1, {0.6f, 0.0f, 0.8f});
    TForm_VXMain &w = *f.form;
    // One step makes frame 1 the expected value, so an unwanted restart at frame 0 would show.
    w.ANextFrame->trigger();
    // Switched off after the frame step, so that only the dialog could switch it on again.
    w.ASaveProj->setEnabled(false);
    const long long projected = c->ProjectionCount;
    f.ui.dialogHandler = [](QDialog *d) {
        d->show();
        return int(QDialog::Rejected);
    };
    w.AEnterNormal->trigger();
    QCOMPARE(c->Normal, std::vector<float>({0.6f, 0.0f, 0.8f}));
    QCOMPARE(c->Frame, 1);
    QCOMPARE(c->ProjectionCount, projected);
    QVERIFY(!w.ASaveProj->isEnabled());
}

void TestViewControls::rankingListFollowsTheFlags()
{
    TViewFixture f;
    std::unique_ptr<vx::TXCloud> built = f.form->CreateCloud(20, 4);
    // The remainders repeat, so the columns contain equal values for the ranking: parameter 0 is 4
    // for both i = 2 and i = 3.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 4; ++j)
            built->SetValue(i, j, float(i * i % (j + 5)) * float(j + 1));
    for (int j = 0; j < 4; ++j) {
        built->ParamNames[j] = QStringLiteral("R%1").arg(j);
        built->RankParam(j);
    }
    built->DataLoaded = true;
    // The flag is set before Rebuild and before the window takes the cloud, so the list has to
    // read its first marks from the cloud.
    built->SetRanked(2, 1);
    built->GenerateNormal();
    built->Rebuild();
    f.form->TakeCloud(std::move(built));
    TForm_VXMain &w = *f.form;
    // The move left the local pointer empty; from here on the window owns the cloud.
    vx::TXCloud *c = w.cloud.get();
    QListWidget *list = w.CheckListBox_Ranking;
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(3)->text(), QStringLiteral("R3"));
    for (int j = 0; j < 4; ++j)
        QCOMPARE(list->item(j)->checkState() == Qt::Checked, j == 2);

    // Checking an item that is already ranked changes nothing and computes nothing.
    const long long projected = c->ProjectionCount;
    w.ASaveProj->setEnabled(false);
    list->item(2)->setCheckState(Qt::Checked);
    // Setting a check state the item already has emits no change signal, so the handler is called
    // directly to show that it finds nothing to do.
    w.CheckListBox_RankingClickCheck();
    QCOMPARE(c->ProjectionCount, projected);
    QVERIFY(!w.ASaveProj->isEnabled());

    // A user's check mark ranks the parameter and recomputes.
    list->item(0)->setCheckState(Qt::Checked);
    // No handler is called by hand this time: the change of the item reaches the window by itself.
    QCOMPARE(c->GetRanked(0), std::uint8_t(1));
    QVERIFY(c->ProjectionCount > projected);
    QVERIFY(w.ASaveProj->isEnabled());
    list->item(2)->setCheckState(Qt::Unchecked);
    QCOMPARE(c->GetRanked(2), std::uint8_t(0));
}

void TestViewControls::rankingCommandsKeepDisabledItems()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(20, 4);
    TForm_VXMain &w = *f.form;
    // The list as a load builds it, parameter 1 a text field that can only be ranked.
    w.ClearRankingList();
    // The second argument says whether the user may change the item, so item 1 is added disabled.
    for (int j = 0; j < 4; ++j)
        w.AddRankingItem(c->ParamNames[j], j != 1);
    // SetRanked changes only the cloud; SyncRankingList then carries the flag over to the check
    // mark.
    c->SetRanked(1, 1);
    w.SyncRankingList();
    QListWidget *list = w.CheckListBox_Ranking;
    QVERIFY(!(list->item(1)->flags() & Qt::ItemIsEnabled));
    QCOMPARE(list->item(1)->checkState(), Qt::Checked);

    w.ARankAll->trigger();
    for (int j = 0; j < 4; ++j) {
        QCOMPARE(c->GetRanked(j), std::uint8_t(1));
        QCOMPARE(list->item(j)->checkState(), Qt::Checked);
    }
    w.ANoRankAll->trigger();
    for (int j = 0; j < 4; ++j) {
        // The disabled item keeps both its flag and its mark, since clearing all must pass over a
        // parameter that can only be ranked.
        QCOMPARE(c->GetRanked(j), std::uint8_t(j == 1));
        QCOMPARE(list->item(j)->checkState() == Qt::Checked, j == 1);
    }
    // Nothing left to clear: no recomputation.
    const long long projected = c->ProjectionCount;
    // Parameter 1 is still ranked, yet that must not count as something to clear.
    w.ANoRankAll->trigger();
    QCOMPARE(c->ProjectionCount, projected);
}

void TestViewControls::rankDefaultsFollowTheFieldKinds()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(20, 6);
    TForm_VXMain &w = *f.form;
    w.ARankAll->trigger();
    // No kinds recorded (a cloud from its creator): nothing is ranked by default.
    w.ARankDef->trigger();
    // Everything was ranked just before, so the zeros prove that the command clears flags and does
    // not merely leave them alone.
    for (int j = 0; j < 6; ++j)
        QCOMPARE(c->GetRanked(j), std::uint8_t(0));
    // Integers, dates and texts are ranked; floating point and decimals are not.
    using K = vx::TFieldKind;
    // There is one kind for each of the six parameters, in parameter order.
    w.paramKinds = {K::Integer, K::Float, K::Text, K::DateTime, K::Decimal, K::Integer};
    w.ARankDef->trigger();
    const QList<int> expected = {1, 0, 1, 1, 0, 1};
    for (int j = 0; j < 6; ++j) {
        QCOMPARE(int(c->GetRanked(j)), expected[j]);
        // The list must agree with the flags, so marks are removed as well as set.
        QCOMPARE(w.CheckListBox_Ranking->item(j)->checkState() == Qt::Checked, expected[j] == 1);
    }
}

// The macro creates the application object that the widgets need and runs the tests. The moc file
// is included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestViewControls)
#include "tst_viewcontrols.moc"
