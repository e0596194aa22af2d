// Geometry of a turn: the random normal, the basis, the frame tables and frame stepping.
#include "EngineFixture.h"

#include <QTest>
#include <cmath>
#include <cstring>

using namespace vx;
using namespace vxtest;

namespace {
double Dot(const TXCloud &c, const std::vector<float> &a, int ka, const std::vector<float> &b,
           int kb)
{
    double s = 0;
    for (int j = 0; j < c.ParamCount; ++j)
        s += double(a[j * FrameCount + ka]) * double(b[j * FrameCount + kb]);
    return s;
}

void UseNormal(TXCloud &c, std::initializer_list<double> v)
{
    double len = 0;
    for (double x : v)
        len += x * x;
    len = std::sqrt(len);
    int j = 0;
    for (double x : v)
        c.SetNormal(j++, float(x / len));
}
} // namespace

class TestGeometry : public QObject
{
    Q_OBJECT

private slots:
    void generateNormal_data();
    void generateNormal();
    void frameTables_data();
    void frameTables();
    void threeParametersTurnSmoothly_data();
    void threeParametersTurnSmoothly();
    void normalOnTheFirstLeadingAxis();
    void rotationAxisFollowsGamma();
    void stepFrame_data();
    void stepFrame();
    void setFrame_data();
    void setFrame();
    void newDirectionStartsFromTheShownFrame();
};

void TestGeometry::generateNormal_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("N=2") << 2;
    QTest::newRow("N=3") << 3;
    QTest::newRow("N=7") << 7;
    QTest::newRow("N=40") << 40;
}

void TestGeometry::generateNormal()
{
    QFETCH(int, n);
    Images im;
    auto c = MakeCloud(im, 2, n);
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SeedRandom(seed);
        c->GenerateNormal();
        double len = 0;
        for (float x : c->Normal)
            len += double(x) * x;
        QVERIFY2(std::fabs(len - 1.0) < 1e-5, qPrintable(QString::number(seed)));
        QVERIFY(c->Normal[1] != 0.0f);
        if (n > 2)
            QVERIFY(c->Normal[2] != 0.0f);
        const std::vector<float> first = c->Normal;
        SeedRandom(seed);
        c->GenerateNormal();
        QVERIFY(c->Normal == first);
    }
}

void TestGeometry::frameTables_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("ort1");
    QTest::addColumn<int>("ort2");
    QTest::addColumn<int>("gamma");
    QTest::addColumn<int>("seed");
    QTest::newRow("N=3, gamma 0") << 3 << 0 << 1 << 0 << 1;
    QTest::newRow("N=3, gamma 90") << 3 << 0 << 1 << 90 << 2;
    QTest::newRow("N=5, axes 2 and 4, gamma 45") << 5 << 2 << 4 << 45 << 3;
    QTest::newRow("N=10, axes 7 and 1, gamma 165") << 10 << 7 << 1 << 165 << 4;
}

void TestGeometry::frameTables()
{
    QFETCH(int, n);
    QFETCH(int, ort1);
    QFETCH(int, ort2);
    QFETCH(int, gamma);
    QFETCH(int, seed);
    Images im;
    auto c = MakeCloud(im, 4, n);
    SeedRandom(std::uint32_t(seed));
    c->GenerateNormal();
    c->SetOrt1(ort1);
    c->SetOrt2(ort2);
    c->Gamma = gamma;
    c->SetFrame(77);
    c->Projected.fill(1);
    c->BmpReady.fill(1);
    c->ComputeFrames();

    QCOMPARE(c->Frame, 0);
    for (int k = 0; k < FrameCount; ++k) {
        QCOMPARE(c->Projected[k], std::uint8_t(0));
        QCOMPARE(c->BmpReady[k], std::uint8_t(0));
    }
    for (int j = 0; j < n; ++j) {
        QCOMPARE(c->FrameNormals[j * FrameCount], c->Normal[j]);
        QCOMPARE(c->GetNormalCos(j), c->Normal[j]);
    }
    const double tol = 1e-4;
    for (int k = 0; k < FrameCount; ++k) {
        const auto &U = c->FrameU, &V = c->FrameV, &Nn = c->FrameNormals;
        // Where the normal nearly coincides with the first leading axis, the x direction is
        // the float remainder of a vanishing projection: not orthonormal to this tolerance.
        if (std::fabs(Nn[ort1 * FrameCount + k]) > 0.999)
            continue;
        QVERIFY2(std::fabs(Dot(*c, U, k, U, k) - 1) < tol, qPrintable(QString::number(k)));
        QVERIFY(std::fabs(Dot(*c, V, k, V, k) - 1) < tol);
        QVERIFY(std::fabs(Dot(*c, U, k, V, k)) < tol);
        if (n > 2) {
            QVERIFY(std::fabs(Dot(*c, U, k, Nn, k)) < tol);
            QVERIFY(std::fabs(Dot(*c, V, k, Nn, k)) < tol);
        }
        // The normal turns by one degree per frame.
        if (k > 0)
            QVERIFY(std::fabs(Dot(*c, Nn, k, Nn, k - 1) - std::cos(M_PI / 180)) < tol);
    }

    // A second run from the same inputs gives the very same tables.
    const std::vector<float> nrm = c->FrameNormals, u = c->FrameU, v = c->FrameV;
    c->ComputeFrames();
    QVERIFY(c->FrameNormals == nrm);
    QVERIFY(c->FrameU == u);
    QVERIFY(c->FrameV == v);
}

void TestGeometry::threeParametersTurnSmoothly_data()
{
    QTest::addColumn<int>("gamma");
    QTest::newRow("gamma 0") << 0;
    QTest::newRow("gamma 45") << 45;
    QTest::newRow("gamma 90") << 90;
    QTest::newRow("gamma 135") << 135;
}

// With three parameters the picture's directions change little from frame to frame, also where
// the images of the leading axes fall on one line: the flip keeps the picture turning instead of
// mirroring it (a mirrored direction would give a product near -1).
void TestGeometry::threeParametersTurnSmoothly()
{
    QFETCH(int, gamma);
    Images im;
    auto c = MakeCloud(im, 4, 3);
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        c->GenerateNormal();
        c->Gamma = gamma;
        c->ComputeFrames();
        int flips = 0;
        for (int k = 1; k < FrameCount; ++k) {
            // Frames where the normal (nearly) meets the first leading axis are degenerate.
            if (std::fabs(c->FrameNormals[k]) > 0.999 || std::fabs(c->FrameNormals[k - 1]) > 0.999)
                continue;
            const double du = Dot(*c, c->FrameU, k, c->FrameU, k - 1);
            const double dv = Dot(*c, c->FrameV, k, c->FrameV, k - 1);
            if (du < 0.9 || dv < 0.9)
                ++flips;
        }
        QVERIFY2(flips == 0, qPrintable(QStringLiteral("seed %1: %2 jumps").arg(seed).arg(flips)));
        // After the whole turn the picture is back where it started.
        const double du = Dot(*c, c->FrameU, 0, c->FrameU, FrameCount - 1);
        QVERIFY(du > 0.99);
    }
}

void TestGeometry::normalOnTheFirstLeadingAxis()
{
    Images im;
    auto c = MakeCloud(im, 2, 4);
    c->SetOrt1(2);
    c->SetOrt2(0);
    for (float sign : {1.0f, -1.0f}) {
        c->FrameNormal = {0.0f, 0.0f, sign, 0.0f};
        c->ComputeBasis();
        QVERIFY(c->BasisU == c->FrameNormal);
    }
}

void TestGeometry::rotationAxisFollowsGamma()
{
    // Gamma 0 turns the picture about its vertical: the frame-0 y direction stays in every
    // frame's plane. Gamma 90 turns it about the horizontal: the x direction stays.
    Images im;
    auto c = MakeCloud(im, 2, 5);
    UseNormal(*c, {0.3, -0.5, 0.4, 0.6, 0.2});
    for (int gamma : {0, 90}) {
        c->Gamma = gamma;
        c->ComputeFrames();
        const std::vector<float> &axis = gamma == 0 ? c->FrameV : c->FrameU;
        const std::vector<float> &other = gamma == 0 ? c->FrameU : c->FrameV;
        double maxAxis = 0, maxOther = 0;
        for (int k = 0; k < FrameCount; ++k) {
            maxAxis = std::max(maxAxis, std::fabs(Dot(*c, axis, 0, c->FrameNormals, k)));
            maxOther = std::max(maxOther, std::fabs(Dot(*c, other, 0, c->FrameNormals, k)));
        }
        QVERIFY2(maxAxis < 1e-4, qPrintable(QString::number(maxAxis)));
        QVERIFY(maxOther > 0.9);
    }
}

void TestGeometry::stepFrame_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");
    QTest::newRow("2 by -5") << 2 << -5 << 357;
    QTest::newRow("355 by 10") << 355 << 10 << 5;
    QTest::newRow("357 by 7") << 357 << 7 << 4;
    QTest::newRow("0 by -1") << 0 << -1 << 359;
    QTest::newRow("359 by 1") << 359 << 1 << 0;
    QTest::newRow("10 by 0") << 10 << 0 << 10;
    QTest::newRow("0 by -359") << 0 << -359 << 1;
}

void TestGeometry::stepFrame()
{
    QFETCH(int, start);
    QFETCH(int, step);
    QFETCH(int, expected);
    Images im;
    auto c = MakeCloud(im, 2, 3);
    c->SetFrame(start);
    c->StepFrame(step);
    QCOMPARE(c->Frame, expected);
}

void TestGeometry::setFrame_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("expected");
    QTest::newRow("359") << 359 << 359;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("360") << 360 << 0;
    QTest::newRow("719") << 719 << 359;
    QTest::newRow("-1") << -1 << 359;
    QTest::newRow("far outside stays in the table") << 1000 << 280;
}

void TestGeometry::setFrame()
{
    QFETCH(int, k);
    QFETCH(int, expected);
    Images im;
    auto c = MakeCloud(im, 2, 3);
    c->SetFrame(k);
    QCOMPARE(c->Frame, expected);
}

void TestGeometry::newDirectionStartsFromTheShownFrame()
{
    Images im;
    auto c = MakeCloud(im, 3, 4);
    SeedRandom(7);
    c->GenerateNormal();
    c->Rebuild();
    c->SetFrame(30);
    std::vector<float> shown(4);
    for (int j = 0; j < 4; ++j)
        shown[j] = c->GetNormalCos(j);
    c->Gamma = 60;
    c->ApplyDirection();
    QCOMPARE(c->Frame, 0);
    QVERIFY(c->Normal == shown);
    for (int j = 0; j < 4; ++j)
        QCOMPARE(c->GetNormalCos(j), shown[j]);
}

QTEST_MAIN(TestGeometry)
#include "tst_engine_geometry.moc"
