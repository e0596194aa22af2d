// The normal entry dialog on real widgets, with clouds built through the engine.
#include "support/TestUi.h"

#include "Vxres.h"
#include "dialogs/TBarChart.h"
#include "dialogs/TForm_VXEnterNormal.h"
#include "dialogs/TTrackBar.h"
#include "engine/XCloud.h"

#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// A cloud of a few objects whose frame 0 shows the given normal.
struct TCloudFixture {
    // The cloud is given the addresses of both images, so they are declared before it: members are
    // destroyed in reverse order, and the cloud goes first.
    vx::TXImage picture{400, 300};
    vx::TXImage axis{80, 80};
    std::unique_ptr<vx::TXCloud> cloud;

    // The length of normal sets the number of parameters, and with it the number of bars the
    // dialog gets. ort1 and ort2 are the leading axes, whose bars the chart paints aqua.
    explicit TCloudFixture(const std::vector<float> &normal, int ort1 = 0, int ort2 = 1)
    {
        const int n = int(normal.size());
        cloud = std::make_unique<vx::TXCloud>(6, n, 0, 0x000000, 0xFFFFFF, &axis, &picture);
        // The step 7 shares no factor with 11, so the six values of a column differ: column 0
        // holds 0, 7, 3, 10, 6, 2. Ranking meets no ties and no parameter is constant.
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < n; ++j)
                cloud->SetValue(i, j, float((i * 7 + j * 3) % 11));
        // No loader runs here, so the flag is set by hand once the values are in.
        cloud->DataLoaded = true;
        for (int j = 0; j < n; ++j)
            cloud->RankParam(j);
        cloud->SetOrt1(ort1);
        cloud->SetOrt2(ort2);
        for (int j = 0; j < n; ++j)
            cloud->SetNormal(j, normal[std::size_t(j)]);
        // Rebuild comes last, after the ranks, the leading axes and the normal it has to work
        // from.
        cloud->Rebuild();
    }
};

// Scales v to length 1, summing in double to keep the float error small. At least one component
// must be nonzero, or the division by a zero length gives NaN. The argument is a copy, so the
// caller's vector stays as it was.
std::vector<float> unitVector(std::vector<float> v)
{
    double s = 0;
    for (float c : v)
        s += double(c) * c;
    for (float &c : v)
        c = float(c / std::sqrt(s));
    return v;
}

// Bar positions in parameter order. Position 100 is a zero component, 40 steps are one unit and
// smaller positions are higher components: a component c stands at 100 - 40c, rounded.
QList<int> positions(const TForm_VXEnterNormal &dlg)
{
    QList<int> p;
    for (TTrackBar *bar : dlg.TrackBars())
        p << bar->value();
    return p;
}

// The chart's values are checked apart from the bar positions: after opening or restoring they are
// the exact normal, after a move the vector worked out from the bars.
QList<double> chartValues(const TForm_VXEnterNormal &dlg)
{
    QList<double> v;
    for (const TBarChart::Bar &b : dlg.Chart()->bars())
        v << b.value;
    return v;
}

} // namespace

class TestEnterNormal : public QObject
{
    Q_OBJECT
private slots:
    void showsTheNormalOfTheFrame();
    void confirmingAtOnceQuantises();
    void barsMapToComponents_data();
    void barsMapToComponents();
    void resetThenOkWarnsUntilABarMoves();
    void restoreBringsBackTheNormal();
    void barsFollowThePanelWidth();
    void manyParametersFitTheChart();
    void chartLabelsAreWrittenAsOftenAsTheyFit_data();
    void chartLabelsAreWrittenAsOftenAsTheyFit();
    void barsAtOnePlaceArePaintedOnce_data();
    void barsAtOnePlaceArePaintedOnce();
    void withoutACloudItStops();
    void valuesInTheUserNumberFormat_data();
    void valuesInTheUserNumberFormat();
};

void TestEnterNormal::showsTheNormalOfTheFrame()
{
    TCloudFixture f({1.0f, 0.0f, 0.0f});
    TForm_VXEnterNormal dlg(f.cloud.get());
    dlg.show();
    // The component 1.0 stands 40 steps from the middle, 100 - 40 = 60; the two zeros stay at 100.
    QCOMPARE(positions(dlg), QList<int>({60, 100, 100}));
    QCOMPARE(chartValues(dlg), QList<double>({1.0, 0.0, 0.0}));
    const auto &bars = dlg.Chart()->bars();
    QCOMPARE(bars[0].label, QStringLiteral("1"));
    QCOMPARE(bars[2].label, QStringLiteral("3"));
    // The two leading axes are aqua, the others maroon.
    QCOMPARE(bars[0].color, QColor(0, 255, 255));
    QCOMPARE(bars[1].color, QColor(0, 255, 255));
    QCOMPARE(bars[2].color, QColor(128, 0, 0));
    QCOMPARE(dlg.Chart()->title(), QStringLiteral("Направляющие косинусы нормали"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Задание нормали плоскости проекции"));
    for (TTrackBar *bar : dlg.TrackBars()) {
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 200);
        // The selection from 60 to 140 marks the components 1 to -1, the reach of a unit vector.
        // The bars go further, to 0 and 200, which is 2.5 and -2.5 before normalisation.
        QCOMPARE(bar->selStart(), 60);
        QCOMPARE(bar->selEnd(), 140);
        QCOMPARE(bar->width(), 33);
        QCOMPARE(bar->y(), 8);
    }
}

// OK takes the vector from the bars even when none was moved, so the accepted normal is rounded to
// their steps and then brought back to length 1.
void TestEnterNormal::confirmingAtOnceQuantises()
{
    const std::vector<float> normal = unitVector({0.3f, -0.71f, 0.2f, 0.55f, -0.13f});
    // Leading axes other than the default 0 and 1 show that the colours follow the cloud: bar 3 is
    // aqua, bar 0 is not.
    TCloudFixture f(normal, 3, 1);
    vxtest::TTestUi ui;
    TForm_VXEnterNormal dlg(f.cloud.get());
    dlg.show();
    // The chart shows the exact normal, not the rounded positions.
    for (int j = 0; j < 5; ++j)
        QCOMPARE(float(chartValues(dlg)[j]), f.cloud->GetNormalCos(j));
    QCOMPARE(dlg.Chart()->bars()[3].color, QColor(0, 255, 255));
    QCOMPARE(dlg.Chart()->bars()[0].color, QColor(128, 0, 0));

    dlg.A_OKExecute();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(ui.messages.isEmpty());
    const std::vector<float> &v = dlg.Vector();
    QCOMPARE(int(v.size()), 5);
    double len = 0;
    double raw[5];
    double rawLen = 0;
    for (int j = 0; j < 5; ++j) {
        len += double(v[j]) * v[j];
        // The expected bar offsets, worked out apart from the dialog. The normal times 40 is about
        // 12.29, -29.08, 8.19, 22.53, -5.33, which rounds to 12, -29, 8, 23, -5; the length of
        // that is the root of 1603, about 40.04.
        raw[j] = std::lround(40.0 * normal[j]);
        rawLen += raw[j] * raw[j];
    }
    QVERIFY(std::abs(len - 1.0) < 1e-5);
    for (int j = 0; j < 5; ++j) {
        // Steps of 1/40 before normalisation...
        QVERIFY(std::abs(v[j] - raw[j] / std::sqrt(rawLen)) < 1e-6);
        // ...close to, but not exactly, the normal.
        QVERIFY(std::abs(v[j] - normal[j]) < 0.03);
    }
    // Component 1 becomes -29 / 40.04 = -0.7243 instead of -0.7271. Without this check a dialog
    // that handed back the exact normal could slip through the looser bounds above.
    QVERIFY(std::abs(v[1] - normal[1]) > 1e-4);
}

void TestEnterNormal::barsMapToComponents_data()
{
    QTest::addColumn<QList<int>>("pos");
    QTest::addColumn<QList<double>>("vector");
    // The bar at 0 gives 2.5 before normalisation; as the only nonzero component it still ends up
    // as 1.
    QTest::newRow("one bar at the top") << QList<int>{100, 0, 100} << QList<double>{0, 1, 0};
    QTest::newRow("one bar at the bottom") << QList<int>{200, 100, 100} << QList<double>{-1, 0, 0};
    QTest::newRow("two equal") << QList<int>{60, 140, 100}
                               << QList<double>{M_SQRT1_2, -M_SQRT1_2, 0};
    // The offsets from 100 are 30, 0 and -40 with length 50, hence 0.6, 0 and -0.8.
    QTest::newRow("3-4-0") << QList<int>{70, 100, 140} << QList<double>{0.6, 0, -0.8};
}

// The starting normal puts the bars at 91, 77 and 68. No row repeats one of these for the same
// bar, so each setValue is a real change. Vector and chart must follow at once, without OK.
void TestEnterNormal::barsMapToComponents()
{
    QFETCH(QList<int>, pos);
    QFETCH(QList<double>, vector);
    TCloudFixture f(unitVector({0.2f, 0.5f, 0.7f}));
    TForm_VXEnterNormal dlg(f.cloud.get());
    dlg.show();
    for (int i = 0; i < 3; ++i)
        dlg.TrackBars()[i]->setValue(pos[i]);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(std::abs(dlg.Vector()[i] - vector[i]) < 1e-6);
        QVERIFY(std::abs(chartValues(dlg)[i] - vector[i]) < 1e-6);
    }
}

// A zero vector has no direction and can't be normalised, so OK refuses it with a warning and
// leaves the dialog open for another try.
void TestEnterNormal::resetThenOkWarnsUntilABarMoves()
{
    TCloudFixture f(unitVector({0.2f, 0.5f, 0.7f}));
    vxtest::TTestUi ui;
    TForm_VXEnterNormal dlg(f.cloud.get());
    dlg.show();
    dlg.BitBtn_Reset->click();
    QCOMPARE(positions(dlg), QList<int>({100, 100, 100}));
    QCOMPARE(chartValues(dlg), QList<double>({0.0, 0.0, 0.0}));
    QCOMPARE(dlg.VectorLength(), 0.0f);

    dlg.BitBtn_OK->click();
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].kind, vx::MsgKind::Warning);
    QCOMPARE(ui.messages[0].text,
             QStringLiteral("Нормаль не может иметь нулевые значение по всем координатам.\n"
                            "Хотя бы одна координата должна быть отлична от нуля."));
    // Rejected is also the result a QDialog starts with, so it is the visibility that shows the
    // dialog was not closed.
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    // One step from the middle is enough: the offsets 0, 0, 1 normalise to exactly 0, 0, 1. The
    // message count staying at 1 shows that no second warning came.
    dlg.TrackBars()[2]->setValue(99);
    dlg.BitBtn_OK->click();
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.Vector(), std::vector<float>({0.0f, 0.0f, 1.0f}));
}

void TestEnterNormal::restoreBringsBackTheNormal()
{
    const std::vector<float> normal = unitVector({0.2f, 0.5f, 0.7f, -0.1f});
    TCloudFixture f(normal);
    TForm_VXEnterNormal dlg(f.cloud.get());
    dlg.show();
    const QList<int> start = positions(dlg);
    dlg.TrackBars()[0]->setValue(0);
    dlg.TrackBars()[3]->setValue(180);
    // Makes sure the moves took effect, so that the comparison after Restore proves something.
    QVERIFY(positions(dlg) != start);
    dlg.BitBtn_Restore->click();
    QCOMPARE(positions(dlg), start);
    // Restore brings back the exact normal on the chart, not the one recomputed from rounded
    // positions.
    for (int j = 0; j < 4; ++j)
        QCOMPARE(float(chartValues(dlg)[j]), f.cloud->GetNormalCos(j));

    dlg.BitBtn_Cancel->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

// The first bar stays at 18 and the last at w - 53, with the others spread evenly between them, at
// a usual, a large and a small dialog size.
void TestEnterNormal::barsFollowThePanelWidth()
{
    TCloudFixture f(unitVector({0.2f, 0.5f, 0.7f, 0.1f, 0.3f}));
    TForm_VXEnterNormal dlg(f.cloud.get());
    dlg.resize(568, 290);
    dlg.show();
    // QCOMPARE returns from the lambda only: a failed check marks the test as failed, but the
    // lines after the call still run.
    auto check = [&dlg] {
        const int w = dlg.Panel_Controls()->width();
        const int h = dlg.Panel_Controls()->height();
        const QList<TTrackBar *> &bars = dlg.TrackBars();
        QCOMPARE(bars.first()->x(), 18);
        QCOMPARE(bars.last()->x(), w - 53);
        for (int i = 0; i < bars.size(); ++i) {
            // Multiplying before dividing keeps rounding errors from adding up. For w = 568 the
            // five bars stand at 18, 142, 266, 390 and 515, the last being w - 53.
            QCOMPARE(bars[i]->x(), 18 + i * (w - 71) / 4);
            QCOMPARE(bars[i]->height(), h - 12);
        }
    };
    check();
    dlg.resize(900, 500);
    QCOMPARE(dlg.Panel_Controls()->width(), 900);
    check();
    dlg.resize(515, 290);
    check();
}

void TestEnterNormal::manyParametersFitTheChart()
{
    std::vector<float> normal(25, 0.2f);
    TCloudFixture f(unitVector(normal));
    TForm_VXEnterNormal dlg(f.cloud.get());
    dlg.show();
    QCOMPARE(dlg.TrackBars().size(), 25);
    // A chart page holds 20 bars and grows when there are more parameters: 25 give a page of 25,
    // while 3 below keep the 20.
    QCOMPARE(dlg.Chart()->barsPerPage(), 25);
    QCOMPARE(dlg.Chart()->bars().size(), 25);
    QVERIFY(dlg.Chart()->barSlot(24).right() < dlg.Chart()->width());

    TCloudFixture small(unitVector({0.2f, 0.5f, 0.7f}));
    TForm_VXEnterNormal dlg3(small.cloud.get());
    dlg3.show();
    QCOMPARE(dlg3.Chart()->barsPerPage(), 20);
}

void TestEnterNormal::chartLabelsAreWrittenAsOftenAsTheyFit_data()
{
    QTest::addColumn<int>("params");
    QTest::newRow("a page") << 20;
    QTest::newRow("crowded") << 120;
    QTest::newRow("more bars than pixels") << 1500;
}

// Every label while each fits its bar's slot; else every k-th, with room for the label and a
// space, k as small as that allows.
void TestEnterNormal::chartLabelsAreWrittenAsOftenAsTheyFit()
{
    QFETCH(int, params);
    TCloudFixture f(unitVector(std::vector<float>(std::size_t(params), 1.0f)));
    TForm_VXEnterNormal dlg(f.cloud.get());
    dlg.resize(568, 290);
    dlg.show();
    const TBarChart *chart = dlg.Chart();
    const QFontMetrics fm(chart->font());
    const int widest = fm.horizontalAdvance(QString::number(params));
    // The average width of a slot, fractional when there are more bars than pixels. QRect::right()
    // is the last pixel inside, hence the + 1.
    const double slot = double(chart->barSlot(params - 1).right() + 1 - chart->barSlot(0).left()) / params;
    const int k = chart->labelStep();
    if (widest <= slot) {
        QCOMPARE(k, 1);
    } else {
        const int needed = widest + fm.horizontalAdvance(QLatin1Char(' '));
        // k is enough and k - 1 is not. With slots of 4 pixels, a label of 20 and a space of 4, k
        // must be 6: 6 * 4 = 24 fits, 5 * 4 = 20 does not.
        QVERIFY2(k * slot >= needed && (k - 1) * slot < needed, qPrintable(QString::number(k)));
    }
}

void TestEnterNormal::barsAtOnePlaceArePaintedOnce_data()
{
    QTest::addColumn<int>("params");
    QTest::newRow("a bar at every place") << 40;
    QTest::newRow("more bars than places") << 1500;
}

// With more bars than pixels across, bars stand at the same place: all but the last there (the
// one drawn over them) are not painted. They still are bars: the keys move them.
void TestEnterNormal::barsAtOnePlaceArePaintedOnce()
{
    QFETCH(int, params);
    TCloudFixture f(unitVector(std::vector<float>(std::size_t(params), 1.0f)));
    TForm_VXEnterNormal dlg(f.cloud.get());
    dlg.resize(568, 290);
    dlg.show();
    // The number of places with a bar; -1 when a bar is left out but for the last at its place.
    auto check = [&dlg] {
        const QList<TTrackBar *> &bars = dlg.TrackBars();
        int places = 0;
        for (int i = 0; i < bars.size(); ++i) {
            // Positions don't decrease from bar to bar, so bars at one place are neighbours, and a
            // bar is the last there when the next one stands elsewhere or there is none.
            const bool last = i + 1 == bars.size() || bars[i + 1]->x() != bars[i]->x();
            if (bars[i]->coveredExactly() == last)
                return -1;
            places += last;
        }
        return places;
    };
    const int narrow = check();
    QVERIFY(narrow > 0);
    // The bars share w - 71 pixels. With no more bars than that, the step between neighbours
    // exceeds one pixel and each has its own place.
    if (params <= dlg.Panel_Controls()->width() - 71)
        QCOMPARE(narrow, params);
    else
        QVERIFY(narrow < params);
    // Which bars are covered must be worked out anew at each resize, and going back to the old
    // width must give the old count.
    dlg.resize(1400, 290);
    QVERIFY(check() >= narrow);
    dlg.resize(568, 290);
    QCOMPARE(check(), narrow);

    TTrackBar *covered = nullptr;
    for (TTrackBar *bar : dlg.TrackBars())
        if (bar->coveredExactly())
            covered = bar;
    // With 40 bars none is covered, and the keyboard part has nothing to act on.
    if (!covered)
        return;
    const int before = covered->value();
    covered->setFocus();
    QTest::keyClick(covered, Qt::Key_Down);
    // For 1500 equal components each is 0.0258, times 40 about 1, so the bar stands at 99 and the
    // key takes it to 100, a zero component.
    QCOMPARE(covered->value(), before + 1);
    QVERIFY(dlg.Vector() != std::vector<float>(std::size_t(params), 1.0f / std::sqrt(float(params))));
}

void TestEnterNormal::withoutACloudItStops()
{
    vxtest::TTestUi ui;
    TForm_VXEnterNormal dlg(nullptr);
    // The handler presses nothing: the dialog has to close by itself while qWaitFor runs the event
    // loop. The -1 after 30 seconds differs from Rejected, so a dialog that stays open fails the
    // test.
    ui.dialogHandler = [](QDialog *d) {
        d->show();
        if (!QTest::qWaitFor([d] { return !d->isVisible(); }, 30000))
            return -1;
        return d->result();
    };
    QCOMPARE(vx::ui().runDialog(&dlg), int(QDialog::Rejected));
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].kind, vx::MsgKind::Stop);
    QCOMPARE(ui.messages[0].text, QStringLiteral("Не могу обнаружить источник данных"));
    QVERIFY(dlg.TrackBars().isEmpty());
}

// The macro needs only the class declaration, so the slots defined below it still run.
QTEST_MAIN(TestEnterNormal)
// The chart writes its values as the main window's normal chart does: in the user's number
// format, up to three decimals, trailing zeros and a negative zero dropped.
void TestEnterNormal::valuesInTheUserNumberFormat_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("ru, three decimals") << ru << 0.4231 << "0,423";
    QTest::newRow("ru, negative, zeros dropped") << ru << -0.2 << "-0,2";
    QTest::newRow("ru, whole") << ru << 1.0 << "1";
    // Three decimals give -0.000, from which both the zeros and the sign must go.
    QTest::newRow("ru, rounds to zero") << ru << -0.0001 << "0";
    QTest::newRow("en") << en << -0.7071 << "-0.707";
}

void TestEnterNormal::valuesInTheUserNumberFormat()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    const QLocale previous;
    QLocale::setDefault(locale);
    TBarChart chart;
    chart.setShowValues(true, 3);
    const QString shown = chart.valueText(value);
    // The default locale belongs to the whole process. It is put back before QCOMPARE, which
    // returns on failure and would leave it changed for the tests that follow.
    QLocale::setDefault(previous);
    QCOMPARE(shown, text);
}

#include "tst_enternormal.moc"
