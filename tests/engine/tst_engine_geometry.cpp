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

// A turn of a test row: the cloud's parameter count, its two axes, the angle gamma and the seed
// of the random normal.
struct TTurnCase {
    int n, ort1, ort2, gamma, seed;
};

void AddTurnColumns()
{
    for (const char *name : {"n", "ort1", "ort2", "gamma", "seed"})
        QTest::addColumn<int>(name);
}

TTurnCase FetchTurn()
{
    QFETCH(int, n);
    QFETCH(int, ort1);
    QFETCH(int, ort2);
    QFETCH(int, gamma);
    QFETCH(int, seed);
    return {n, ort1, ort2, gamma, seed};
}

// The turn computed straight from the written rules: every value, vector and scalar (running
// sums and lengths included) is a float, each product and sum is formed in double and stored
// back as a float on assignment.
struct RefTurn {
    std::vector<float> normals, u, v; // [j*360+k]
};

inline float F(double x)
{
    return static_cast<float>(x);
}

RefTurn ReferenceTurn(const std::vector<float> &normal, int a, int b, int gamma)
{
    const int n = int(normal.size());
    RefTurn t;
    t.normals.assign(std::size_t(n) * FrameCount, 0.0f);
    t.u = t.v = t.normals;
    std::vector<float> fn = normal, bu(n, 0.0f), bv(n, 0.0f), p1(n), p2(n), w(n), rot(n), prev(n);
    bool flip = false;
    for (int k = 0; k < FrameCount; ++k) {
        for (int i = 0; i < n; ++i) {
            p1[i] = F((i == a ? 1.0 : 0.0) - double(fn[a]) * fn[i]);
            p2[i] = F((i == b ? 1.0 : 0.0) - double(fn[b]) * fn[i]);
        }
        if (-1 < fn[a] && fn[a] < 1)
            for (int i = 0; i < n; ++i)
                bu[i] = F(double(p1[i]) / std::sqrt(1.0 - double(fn[a]) * fn[a]));
        else
            bu = fn;
        float d = 0.0f;
        for (int i = 0; i < n; ++i)
            d = F(double(d) + double(p2[i]) * bu[i]);
        float l2 = 0.0f;
        for (int i = 0; i < n; ++i) {
            w[i] = F(double(p2[i]) - double(d) * bu[i]);
            l2 = F(double(l2) + double(w[i]) * w[i]);
        }
        const float len = F(std::sqrt(double(l2)));
        if (len != 0.0f)
            for (int i = 0; i < n; ++i)
                bv[i] = F(double(w[i]) / len);
        if (k > 0) {
            for (int j = 0; j < n; ++j)
                if (j != a && j != b && ((prev[j] >= 0) != (fn[j] >= 0))) {
                    flip = !flip;
                    break;
                }
            if (flip)
                for (float &x : gamma == 0 ? bu : bv)
                    x = -x;
        }
        if (k < FrameCount - 1)
            for (int j = 0; j < n; ++j)
                if (j != a && j != b)
                    prev[j] = fn[j];
        for (int j = 0; j < n; ++j) {
            t.normals[j * FrameCount + k] = fn[j];
            t.u[j * FrameCount + k] = bu[j];
            t.v[j * FrameCount + k] = bv[j];
        }
        if (k == 0) {
            const float g = F(gamma / 180.0 * M_PI);
            float r2 = 0.0f;
            for (int i = 0; i < n; ++i) {
                rot[i] = F(std::cos(double(g)) * bu[i] + std::sin(double(g)) * bv[i]);
                r2 = F(double(r2) + double(rot[i]) * rot[i]);
            }
            const float rl = F(std::sqrt(double(r2)));
            for (int i = 0; i < n; ++i)
                rot[i] = rl != 0.0f ? F(double(rot[i]) / rl) : 0.0f;
        }
        if (k < FrameCount - 1) {
            const float th = F(double(k + 1) * double(0.017453292f));
            for (int i = 0; i < n; ++i)
                fn[i] = F(std::cos(double(th)) * normal[i] + std::sin(double(th)) * rot[i]);
        }
    }
    return t;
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
    void framesFollowTheFloatRule_data();
    void framesFollowTheFloatRule();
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
    AddTurnColumns();
    QTest::newRow("N=3, gamma 0") << 3 << 0 << 1 << 0 << 1;
    QTest::newRow("N=3, gamma 90") << 3 << 0 << 1 << 90 << 2;
    QTest::newRow("N=5, axes 2 and 4, gamma 45") << 5 << 2 << 4 << 45 << 3;
    QTest::newRow("N=10, axes 7 and 1, gamma 165") << 10 << 7 << 1 << 165 << 4;
}

void TestGeometry::frameTables()
{
    const auto [n, ort1, ort2, gamma, seed] = FetchTurn();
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

void TestGeometry::framesFollowTheFloatRule_data()
{
    AddTurnColumns();
    QTest::newRow("N=3, gamma 0") << 3 << 0 << 1 << 0 << 11;
    QTest::newRow("N=6, axes 3 and 1, gamma 30") << 6 << 3 << 1 << 30 << 12;
    QTest::newRow("N=17, axes 0 and 16, gamma 90") << 17 << 0 << 16 << 90 << 13;
    QTest::newRow("N=50, axes 9 and 4, gamma 165") << 50 << 9 << 4 << 165 << 14;
}

void TestGeometry::framesFollowTheFloatRule()
{
    // Bit for bit what float storage with double products and sums gives, sign changes of the
    // normal (and so the reversals of the basis) included.
    const auto [n, ort1, ort2, gamma, seed] = FetchTurn();
    Images im;
    auto c = MakeCloud(im, 2, n);
    SeedRandom(std::uint32_t(seed));
    c->GenerateNormal();
    // The normal as the rule draws it: components in -1000..1000, 1 and 2 redrawn while 0.
    SeedRandom(std::uint32_t(seed));
    std::vector<float> raw(n);
    auto draw = [] { return float(1000 - Random() % 2001); };
    for (float &x : raw)
        x = draw();
    while (raw[1] == 0)
        raw[1] = draw();
    while (n > 2 && raw[2] == 0)
        raw[2] = draw();
    float sum = 0.0f;
    for (float x : raw)
        sum = F(double(sum) + double(x) * x);
    const float len = F(std::sqrt(double(sum)));
    for (float &x : raw)
        x = F(double(x) / len);
    QVERIFY(c->Normal == raw);

    c->SetOrt1(ort1);
    c->SetOrt2(ort2);
    c->Gamma = gamma;
    c->ComputeFrames();
    const RefTurn ref = ReferenceTurn(c->Normal, ort1, ort2, gamma);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < FrameCount; ++k) {
            const int at = j * FrameCount + k;
            const QByteArray where = QByteArray::number(j) + "," + QByteArray::number(k);
            QVERIFY2(c->FrameNormals[at] == ref.normals[at], where);
            QVERIFY2(c->FrameU[at] == ref.u[at], where);
            QVERIFY2(c->FrameV[at] == ref.v[at], where);
        }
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
    // The first leading axis has no image: x is the image of the first other axis (1), y the
    // second leading axis.
    for (float sign : {1.0f, -1.0f}) {
        c->FrameNormal = {0.0f, 0.0f, sign, 0.0f};
        c->ComputeBasis();
        QVERIFY((c->BasisU == std::vector<float>{0.0f, -sign, 0.0f, 0.0f}));
        QVERIFY((c->BasisV == std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
    }
    // The second leading axis has no image: y is the image of the first other axis, orthogonal
    // to x (not whatever it held before).
    c->BasisV = {0.25f, -0.5f, 0.75f, 1.0f};
    c->FrameNormal = {-1.0f, 0.0f, 0.0f, 0.0f};
    c->ComputeBasis();
    QVERIFY((c->BasisU == std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
    QVERIFY((c->BasisV == std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));

    // A turn that starts on either leading axis (one bar of the normal dialog pushed to the
    // top, the others in the middle) turns: every frame normal is a unit vector one degree on
    // from the one before. The rotation vector comes from x with Gamma 0, from y with 90.
    const std::tuple<int, float, int> starts[] = {{2, 1.0f, 0}, {2, -1.0f, 0}, {0, 1.0f, 90}};
    for (const auto &[axis, sign, gamma] : starts) {
        for (int j = 0; j < 4; ++j)
            c->SetNormal(j, j == axis ? sign : 0.0f);
        c->Gamma = gamma;
        c->ComputeFrames();
        const auto &Nn = c->FrameNormals;
        for (int k = 0; k < FrameCount; ++k) {
            const QByteArray at = "axis " + QByteArray::number(axis) + ", frame " +
                                  QByteArray::number(k);
            QVERIFY2(std::fabs(Dot(*c, Nn, k, Nn, k) - 1) < 1e-4, at);
            if (k > 0)
                QVERIFY2(std::fabs(Dot(*c, Nn, k, Nn, k - 1) - std::cos(M_PI / 180)) < 1e-4, at);
        }
        // Started on the first leading axis with Gamma 0, frame 0 shows the picture the way
        // its neighbours 1 and 359 do, not mirrored.
        if (gamma == 0) {
            QVERIFY(Dot(*c, c->FrameU, 0, c->FrameU, 1) > 0.99);
            QVERIFY(Dot(*c, c->FrameU, 0, c->FrameU, FrameCount - 1) > 0.99);
        }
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
