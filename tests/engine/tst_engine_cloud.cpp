// The point cloud: construction, accessors and their messages, the owning list, shared routines.
#include "EngineFixture.h"
#include "support/MachineMemory.h"

#include "Vxres.h"
#include "engine/ListPlus.h"

#include <QTest>
#include <climits>
#include <cmath>

using namespace vx;
using namespace vxtest;

namespace {
// Records the order in which list elements are destroyed.
struct Tracked {
    // The log is held by reference, so it has to outlive every element that writes to it. In the
    // initialiser list the outer name is the member and the one in brackets the parameter.
    Tracked(QList<int> &log, int id) : log(log), id(id) {}
    ~Tracked() { log.append(id); }
    QList<int> &log;
    int id;
};
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table of rows for
// the slot it is named after. The class has no fields: each test builds its own images, clouds and
// recorder, so none depends on what another left behind.
class TestCloud : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void emptyCloudIsInert_data();
    void emptyCloudIsInert();
    void badIndex_data();
    void badIndex();
    void accessorsReachTheObject();
    void listPlus();
    void groupIdsRestartWithEveryCloud();
    void roundToInt_data();
    void roundToInt();
    void cloudTooLargeForMemory_data();
    void cloudTooLargeForMemory();
    void randomIsRepeatable();
    void namesKeepEveryText_data();
    void namesKeepEveryText();
    void framesCountedOnlyWhenMemorised();
};

void TestCloud::construction_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("expectedSize");
    QTest::newRow("one object, two parameters") << 1 << 2 << 2 << 2;
    // A negative size is raised to the lowest allowed one: -3 is stored as 0, while the 2 of the
    // row above is kept.
    QTest::newRow("negative point size") << 4 << 3 << -3 << 0;
    QTest::newRow("several objects") << 1500 << 7 << 0 << 0;
}

void TestCloud::construction()
{
    QFETCH(int, m);
    QFETCH(int, n);
    QFETCH(int, pointSize);
    QFETCH(int, expectedSize);
    // The recorder is set up before the cloud so that it also catches messages from the
    // constructor. The images are declared before the cloud because the cloud is given pointers to
    // them, and locals are destroyed in reverse order.
    MessageRecorder rec;
    Images im;
    // Red differs from the background passed below, so the pixel checks can only succeed if the
    // constructor replaced or repainted the bitmap.
    im.picture.Bitmap().fill(Qt::red);
    auto c = MakeCloud(im, m, n, pointSize, 0x102030, 0x00FF00);
    QVERIFY(rec.messages.isEmpty());
    QCOMPARE(c->PointCount, m);
    QCOMPARE(c->ParamCount, n);
    QCOMPARE(c->PointSize, expectedSize);
    QCOMPARE(c->Ort1, 0);
    QCOMPARE(c->Ort2, 1);
    QCOMPARE(c->Zoom, 1.0f);
    QCOMPARE(c->Frame, 0);
    QCOMPARE(c->Gamma, 0);
    QCOMPARE(c->Scale, 0.0f);
    QCOMPARE(c->RangeMax, 0.0f);
    QCOMPARE(c->RangeLow, 0.0f);
    QVERIFY(c->AutoProjection && c->MemorizeFrames);
    QVERIFY(!c->UseBmpFrames && !c->SquareFrames && !c->FlatMode && !c->DataLoaded);
    // Memorising is on in a new cloud, hence one slot for each of 360 frames;
    // framesCountedOnlyWhenMemorised shows the count falling to 1 when it is off.
    QCOMPARE(c->SlotCount(), 360);
    QCOMPARE(c->ParamNames.size(), n);
    QCOMPARE(int(c->Listed.size()), m);
    // The picture and the glyph get fresh bitmaps in the background colour.
    QCOMPARE(im.picture.Pixel(0, 0), TColor(0x102030));
    // The last pixel of the 300 by 200 picture; together with the first one it shows that the fill
    // reaches both ends.
    QCOMPARE(im.picture.Pixel(299, 199), TColor(0x102030));
    QCOMPARE(im.axis.Pixel(40, 40), TColor(0x102030));
    QCOMPARE(im.axis.PenColor(), TColor(0x00FF00));
    QCOMPARE(im.axis.FontColor(), TColor(0x00FF00));
    QCOMPARE(im.axis.FontSize(), 5);
    // Drawing area and off-screen image: the picture less the margins.
    QCOMPARE(c->AreaWidth, 290.0f);
    // A margin of 5 on each side: 300 - 2 * 5 = 290 wide and 200 - 2 * 5 = 190 high. The
    // off-screen image must have this size, not that of the picture.
    QCOMPARE(c->AreaHeight, 190.0f);
    QCOMPARE(c->AreaLeft, 5);
    QCOMPARE(c->AreaTop, 5);
    QCOMPARE(c->FrameImage.Bitmap().size(), QSize(290, 190));
    // First, middle and last object, here 0, 750 and 1499 for 1500 objects. With a single object
    // all three are index 0, which is still valid.
    for (int i : {0, m / 2, m - 1}) {
        TXPoint p = c->GetPoint(i);
        QVERIFY(p);
        QCOMPARE(p.Name(), QStringLiteral("Объект ") + QString::number(i));
        QCOMPARE(p.Color(), TColor(0x00FF00));
        // -1 stands for "in no group", since group numbers start at 0.
        QCOMPARE(p.GroupId(), std::int16_t(-1));
        QCOMPARE(p.Selected(), std::uint8_t(0));
        QCOMPARE(c->Listed[i], std::uint8_t(0));
        for (int j = 0; j < n; ++j) {
            QCOMPARE(c->GetValue(i, j), 0.0f);
            QCOMPARE(c->GetRank(i, j), 0);
            QCOMPARE(c->GetRanked(j), std::uint8_t(0));
        }
    }
    QVERIFY(rec.messages.isEmpty());
}

void TestCloud::emptyCloudIsInert_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("n");
    // Each row misses the minimum in one way: a cloud needs at least one object and two
    // parameters, the smallest size that construction() accepts.
    QTest::newRow("no objects") << 0 << 3;
    QTest::newRow("one parameter") << 5 << 1;
    QTest::newRow("negative count") << -4 << 3;
}

void TestCloud::emptyCloudIsInert()
{
    QFETCH(int, m);
    QFETCH(int, n);
    Images im;
    // The reverse use of red: here it must survive, because a cloud without arrays may not touch
    // the picture.
    im.picture.Bitmap().fill(Qt::red);
    auto c = MakeCloud(im, m, n);
    // The counts are kept as given, even -4, so a positive PointCount alone does not prove that
    // the arrays exist. The row with 5 objects and one parameter is such a case.
    QCOMPARE(c->PointCount, m);
    QCOMPARE(c->ParamCount, n);
    // Nothing is drawn or computed, and the picture keeps its bitmap.
    c->DataLoaded = true;
    // DataLoaded was set just before, so the calls cannot be idle merely because no data is marked
    // as loaded; the cloud has to notice its missing arrays by itself.
    c->GenerateNormal();
    c->Rebuild();
    c->DrawFrame();
    c->DrawAxes();
    c->SetFlatMode(true);
    c->DrawFrame();
    c->RankParam(0);
    QCOMPARE(c->ProjectionCount, 0);
    QCOMPARE(c->PaintCount, 0);
    QCOMPARE(im.picture.Bitmap().pixel(10, 10), QColor(Qt::red).rgb());
    // Accessors report a bad index instead of reaching missing arrays.
    MessageRecorder rec;
    // Index 0 is bad here even with a PointCount of 5. Each call reports once and returns a
    // neutral result, zero or a null handle, which makes two messages.
    QCOMPARE(c->GetValue(0, 0), 0.0f);
    QVERIFY(!c->GetPoint(0));
    QCOMPARE(rec.messages.size(), 2);
}

void TestCloud::badIndex_data()
{
    // The op text is a key: badIndex() compares it with its own literals and fails on one it does
    // not know, so a new row needs a matching branch there.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    const QString bad = QStringLiteral("Недопустимый индекс");
    QTest::newRow("GetValue object M") << "GetValue(M,0)" << bad;
    QTest::newRow("GetValue parameter N") << "GetValue(0,N)" << bad;
    QTest::newRow("SetValue object -1") << "SetValue(-1,0)" << bad;
    QTest::newRow("GetRank object M") << "GetRank(M,0)" << bad;
    QTest::newRow("SetRank parameter -1") << "SetRank(0,-1)" << bad;
    QTest::newRow("GetPoint M") << "GetPoint(M)" << bad;
    QTest::newRow("GetNormalCos N") << "GetNormalCos(N)" << bad;
    QTest::newRow("SetNormal -1") << "SetNormal(-1)" << bad;
    QTest::newRow("SetRanked N") << "SetRanked(N)"
                                 << QStringLiteral("Ошибка задания признака ранжирования.\n"
                                                   "Недопустимый индекс");
    QTest::newRow("GetRanked N") << "GetRanked(N)"
                                 << QStringLiteral(
                                        "Ошибка при попытке прочитать признак ранжирования.\n"
                                        "Недопустимый индекс");
    QTest::newRow("SetOrt1 -1") << "SetOrt1(-1)"
                                << QStringLiteral("Ошибка задания номера первой ведущей оси (-1)");
    // The message quotes the rejected number, so the 4 in this text is tied to the four parameters
    // of the cloud in badIndex().
    QTest::newRow("SetOrt2 N") << "SetOrt2(N)"
                               << QStringLiteral("Ошибка задания номера второй ведущей оси (4)");
}

void TestCloud::badIndex()
{
    QFETCH(QString, op);
    QFETCH(QString, text);
    Images im;
    auto c = MakeCloud(im, 3, 4);
    const int M = 3, N = 4;
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j) {
            // Every cell gets its own value, for example 23 for object 2 and parameter 3, so a
            // write that lands in the wrong cell shows up in the comparison at the end.
            c->SetValue(i, j, float(10 * i + j));
            c->SetRank(i, j, i);
        }
    c->GenerateNormal();
    c->ComputeFrames();
    // Axes 2 and 3 differ from the initial 0 and 1, so a rejected call that reset them would be
    // noticed as well as one that stored the bad number.
    c->SetOrt1(2);
    c->SetOrt2(3);
    // This must be a copy; a reference would follow any change and the later comparison would
    // prove nothing.
    const std::vector<float> normal = c->Normal;

    // Installed only after the preparation, so that the single message expected below belongs to
    // the one call under test.
    MessageRecorder rec;
    // Getters put their answer here and must yield 0 for a bad index; a handle is turned into 1 or
    // 0 first. For setters it simply stays 0.
    double result = 0;
    if (op == "GetValue(M,0)")
        result = c->GetValue(M, 0);
    else if (op == "GetValue(0,N)")
        result = c->GetValue(0, N);
    else if (op == "SetValue(-1,0)")
        c->SetValue(-1, 0, 99.0f);
    else if (op == "GetRank(M,0)")
        result = c->GetRank(M, 0);
    else if (op == "SetRank(0,-1)")
        c->SetRank(0, -1, 99);
    else if (op == "GetPoint(M)")
        result = c->GetPoint(M) ? 1 : 0;
    else if (op == "GetNormalCos(N)")
        result = c->GetNormalCos(N);
    else if (op == "SetNormal(-1)")
        c->SetNormal(-1, 0.5f);
    else if (op == "SetRanked(N)")
        c->SetRanked(N, 1);
    else if (op == "GetRanked(N)")
        result = c->GetRanked(N);
    else if (op == "SetOrt1(-1)")
        c->SetOrt1(-1);
    else if (op == "SetOrt2(N)")
        c->SetOrt2(N);
    else
        QFAIL("unknown operation");

    // Exactly one message: a bad index must be neither silent nor reported twice on its way
    // through nested calls.
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(int(rec.messages[0].kind), int(MsgKind::Engine));
    QCOMPARE(rec.messages[0].title, QStringLiteral("VX - Ошибка многомерного проецирования"));
    QCOMPARE(rec.messages[0].text, text);
    QCOMPARE(result, 0.0);
    // Nothing changed.
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j) {
            QCOMPARE(c->GetValue(i, j), float(10 * i + j));
            QCOMPARE(c->GetRank(i, j), i);
        }
    for (int j = 0; j < N; ++j)
        QCOMPARE(c->GetRanked(j), std::uint8_t(0));
    QVERIFY(c->Normal == normal);
    QCOMPARE(c->Ort1, 2);
    QCOMPARE(c->Ort2, 3);
}

void TestCloud::accessorsReachTheObject()
{
    Images im;
    auto c = MakeCloud(im, 5, 3);
    c->SetValue(4, 2, 2.5f);
    c->SetRank(3, 1, 7);
    // One stored value is read in three ways: by the cloud, by the object's handle, and through
    // the parameter's column. A column is indexed by object, so object 4, parameter 2 is
    // ParamValues(2)[4].
    QCOMPARE(c->GetValue(4, 2), 2.5f);
    QCOMPARE(c->GetPoint(4).Value(2), 2.5f);
    QCOMPARE(c->ParamValues(2)[4], 2.5f);
    QCOMPARE(c->GetRank(3, 1), 7);
    QCOMPARE(c->ParamRanks(1)[3], 7);
    QCOMPARE(c->GetValue(3, 2), 0.0f);

    TXPoint p = c->GetPoint(1);
    p.SetName(QStringLiteral("Москва"));
    p.SetGroupId(4);
    p.SetSelected(1);
    p.SetColor(0x0000FF);
    // A second handle to the same object must see what was written through the first: a handle
    // refers to the cloud's storage and holds no copy of the fields.
    TXPoint q = c->GetPoint(1);
    QCOMPARE(q.Name(), QStringLiteral("Москва"));
    QCOMPARE(q.GroupId(), std::int16_t(4));
    QCOMPARE(q.Selected(), std::uint8_t(1));
    QCOMPARE(q.Color(), TColor(0x0000FF));
    // The objects on either side of the changed one keep their defaults.
    QCOMPARE(c->GetPoint(0).Name(), QStringLiteral("Объект 0"));
    QCOMPARE(c->GetPoint(2).GroupId(), std::int16_t(-1));
    // An empty name stays empty rather than falling back to the default.
    c->GetPoint(2).SetName(QString());
    QCOMPARE(c->GetPoint(2).Name(), QString());

    c->SetNormal(1, 0.25f);
    QCOMPARE(c->Normal[1], 0.25f);
    c->SetRanked(2, 1);
    QCOMPARE(c->GetRanked(2), std::uint8_t(1));

    // A null handle reads defaults and ignores writes.
    TXPoint none;
    none.SetName(QStringLiteral("x"));
    none.SetColor(1);
    QCOMPARE(none.Name(), QString());
    QCOMPARE(none.GroupId(), std::int16_t(-1));
}

void TestCloud::listPlus()
{
    MessageRecorder rec;
    // Declared outside the block because the list's destructor still appends to it when the block
    // ends.
    QList<int> log;
    {
        TListPlus<Tracked> list;
        for (int k = 0; k < 3; ++k)
            list.Add(new Tracked(log, k));
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Get(2)->id, 2);
        QVERIFY(rec.messages.isEmpty());

        // With three elements the valid indices are 0 to 2. Both bad ones give a null pointer and
        // one message each, of the Plain kind rather than the Engine kind a cloud uses.
        QCOMPARE(list.Get(3), nullptr);
        QCOMPARE(list.Get(-1), nullptr);
        QCOMPARE(rec.messages.size(), 2);
        QCOMPARE(int(rec.messages[0].kind), int(MsgKind::Plain));
        QCOMPARE(rec.messages[0].title, QStringLiteral("Ошибка при работе со списком"));
        QCOMPARE(rec.messages[0].text, QStringLiteral("Недопустимый индекс: 3"));
        QCOMPARE(rec.messages[1].text, QStringLiteral("Недопустимый индекс: -1"));

        // The list owns its elements: Clear destroys them from first to last and leaves the list
        // ready for new ones.
        list.Clear();
        QCOMPARE(log, QList<int>({0, 1, 2}));
        QCOMPARE(list.Count(), 0);
        list.Add(new Tracked(log, 7));
        list.Add(new Tracked(log, 8));
        // Deleting index 0 destroys element 7 and moves element 8 down to index 0. The log then
        // holds 0, 1, 2, 7, and 8 follows when the list itself goes.
        list.Delete(0);
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.Get(0)->id, 8);
    }
    // The destructor frees what is left.
    QCOMPARE(log, QList<int>({0, 1, 2, 7, 8}));

    TListPlus<int> ints;
    ints.Add(new int(5));
    ints.Add(new int(-2));
    QCOMPARE(*ints.Get(1), -2);
}

void TestCloud::groupIdsRestartWithEveryCloud()
{
    Images im;
    {
        // The inner block destroys the first cloud before the second is built. The test sets no Id
        // itself; the numbers must run 0, 1 in one cloud and start from 0 again in the next.
        auto c = MakeCloud(im, 3, 3);
        c->Groups.Add(new TXGroup);
        c->Groups.Add(new TXGroup);
        QCOMPARE(c->Groups.Get(0)->Id, std::int16_t(0));
        QCOMPARE(c->Groups.Get(1)->Id, std::int16_t(1));
        QVERIFY(c->Groups.Get(1)->Name.isEmpty());
        QVERIFY(c->Groups.Get(1)->Note.isEmpty());
    }
    auto c = MakeCloud(im, 3, 3);
    c->Groups.Add(new TXGroup);
    QCOMPARE(c->Groups.Get(0)->Id, std::int16_t(0));
}

void TestCloud::roundToInt_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("expected");
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3; rounding to even would give 2
    // and -2.
    QTest::newRow("2.5") << 2.5 << 3;
    QTest::newRow("-2.5") << -2.5 << -3;
    QTest::newRow("0.49") << 0.49 << 0;
    QTest::newRow("-0.5") << -0.5 << -1;
    QTest::newRow("0.5") << 0.5 << 1;
    QTest::newRow("1.4999") << 1.4999 << 1;
    QTest::newRow("-1.4999") << -1.4999 << -1;
    QTest::newRow("float 2.5") << double(2.5f) << 3;
    QTest::newRow("zero") << 0.0 << 0;
    // Converting a double outside the range of int, or a NaN, is undefined in C++, so these have
    // to be handled before the cast: large values stop at the limits and NaN becomes 0.
    QTest::newRow("huge") << 1e20 << INT_MAX;
    QTest::newRow("huge negative") << -1e20 << INT_MIN;
    QTest::newRow("NaN") << std::nan("") << 0;
}

void TestCloud::roundToInt()
{
    QFETCH(double, x);
    QFETCH(int, expected);
    QCOMPARE(RoundToInt(x), expected);
}

void TestCloud::cloudTooLargeForMemory_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("n");
    // Far beyond any machine's memory; the sizes are checked before anything is allocated.
    QTest::newRow("two billion objects") << 2000000000 << 50;
    // INT_MAX times INT_MAX is about 2^62 cells, so at four bytes each the total is near 2^64,
    // beyond a signed 64-bit number. A wrapped product could look small enough to pass the check.
    QTest::newRow("size overflows 64 bits") << INT_MAX << INT_MAX;
}

void TestCloud::cloudTooLargeForMemory()
{
    QFETCH(int, m);
    QFETCH(int, n);
    MessageRecorder rec;
    Images im;
    auto c = MakeCloud(im, m, n);
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(int(rec.messages[0].kind), int(MsgKind::Engine));
    QCOMPARE(rec.messages[0].text,
             QStringLiteral("Ошибка при выделении памяти под многомерные объекты"));
    // Unlike the clouds of emptyCloudIsInert, which keep the counts they were given, a cloud
    // refused for memory goes back to 0 objects.
    QCOMPARE(c->PointCount, 0);
    rec.messages.clear();
    // The failed cloud neither computes nor draws.
    c->DataLoaded = true;
    c->Rebuild();
    c->DrawFrame();
    c->DrawAxes();
    QCOMPARE(c->ProjectionCount, 0);
    QCOMPARE(c->PaintCount, 0);
    QVERIFY(rec.messages.isEmpty());
}

void TestCloud::randomIsRepeatable()
{
    SeedRandom(12345);
    QList<int> first;
    for (int k = 0; k < 100; ++k)
        first.append(Random());
    // The generator's state is shared by all callers, and the same seed must restart the same
    // sequence from its first number.
    SeedRandom(12345);
    for (int k = 0; k < 100; ++k) {
        const int r = Random();
        QCOMPARE(r, first[k]);
        QVERIFY(r >= 0);
    }
    SeedRandom(54321);
    // Two draws are compared so that one chance match does not fail the test. The second is drawn
    // only if the first was equal, and then it is the second number of the sequence, matching
    // first[1].
    QVERIFY(Random() != first[0] || Random() != first[1]);
    for (int k = 0; k < 1000; ++k) {
        const int r = RandomBelow(256);
        QVERIFY(r >= 0 && r < 256);
    }
}

void TestCloud::namesKeepEveryText_data()
{
    QTest::addColumn<QStringList>("names"); // given to objects 0, 2, 4, ...; a null text skips one
    // The letter lies outside Latin-1 and so takes two bytes: 1,500,000 characters make an entry
    // of 3,000,000 bytes.
    const QString big(1500000, QChar(0x0436)); // longer than a chunk of the pool
    QStringList many;
    for (int i = 0; i < 3000; ++i) // about 3 MB: entries meet the ends of chunks
        many << QString(1000 + i % 7, QChar('a' + i % 26)) + QString::number(i);
    QTest::newRow("texts of every kind")
        << QStringList{QStringLiteral("12345"), QString::fromLatin1("Caf\xe9 \xa0\xff"),
                       QStringLiteral("Москва"), QString::fromUtf16(u"emoji \U0001F600"),
                       QString(QChar(0xD800)) + QStringLiteral("lone surrogate"),
                       QStringLiteral(""), QString(200, QChar('x'))};
    QTest::newRow("a name longer than a chunk between short ones")
        << QStringList{QStringLiteral("a"), big, QStringLiteral("b")};
    QTest::newRow("many long names") << many;
}

// Names live in one pool: every text comes back as given (Latin-1 stored a byte a character,
// others as UTF-16, unpaired surrogates included), objects without a name keep the default, and
// renaming to a shorter or a longer text leaves the neighbours alone.
void TestCloud::namesKeepEveryText()
{
    QFETCH(QStringList, names);
    Images im;
    // Names go to even objects, so each one has an unnamed odd neighbour that would show an
    // overrun. Seven names need 15 objects: 0 to 12 take the names, and object 14 stays unnamed at
    // the end.
    const int m = 2 * int(names.size()) + 1;
    auto c = MakeCloud(im, m, 2);
    for (int k = 0; k < names.size(); ++k)
        c->GetPoint(2 * k).SetName(names[k]);
    auto check = [&](const QStringList &expected) {
        for (int k = 0; k < expected.size(); ++k) {
            QCOMPARE(c->GetPoint(2 * k).Name(), expected[k]);
            QCOMPARE(c->GetPoint(2 * k + 1).Name(), QStringLiteral("Объект %1").arg(2 * k + 1));
        }
    };
    check(names);
    // Shorter names are written over the old entries, longer ones appended.
    QStringList renamed = names;
    // Odd entries are halved, even ones more than doubled. "12345" becomes "12345-Ж-12345", which
    // also turns a Latin-1 entry into a UTF-16 one, while the seven characters of the "Caf..."
    // text shrink to three.
    for (int k = 0; k < renamed.size(); ++k)
        renamed[k] = k % 2 ? renamed[k].left(renamed[k].size() / 2)
                           : renamed[k] + QStringLiteral("-Ж-") + renamed[k];
    for (int k = 0; k < renamed.size(); ++k)
        c->GetPoint(2 * k).SetName(renamed[k]);
    check(renamed);
    // One character longer: the entry must move, not grow into its neighbour.
    for (int k = 0; k < renamed.size(); ++k) {
        renamed[k] += QLatin1Char('!');
        c->GetPoint(2 * k).SetName(renamed[k]);
    }
    check(renamed);
    // Every object's name at once, in blocks of three as a load polls between them, and once
    // more over the names already set: the same names.
    auto together = MakeCloud(im, m, 2);
    // All names stand one after another without separators, and ends[i] is the position just past
    // name i, which therefore starts at ends[i - 1], or at 0 for the first. The names "ab" and "c"
    // would give the ends 2 and 3.
    std::vector<char16_t> chars;
    std::vector<std::uint64_t> ends;
    for (int i = 0; i < m; ++i) {
        const QString s = c->GetPoint(i).Name();
        chars.insert(chars.end(), s.utf16(), s.utf16() + s.size());
        ends.push_back(chars.size());
    }
    for (int pass = 0; pass < 2; ++pass) {
        // Only the first object and the count move on; both pointers stay at the start of the
        // whole arrays. The last block may be shorter: 7 objects go as 3, 3 and 1.
        for (int i = 0; i < m; i += 3)
            together->SetNames(i, std::min(3, m - i), chars.data(), ends.data());
        for (int i = 0; i < m; ++i)
            QCOMPARE(together->GetPoint(i).Name(), c->GetPoint(i).Name());
    }
}

// The memory check of a new cloud counts one frame slot per object; the 360 slots of memorised
// frames are counted when frames are memorised. A cloud whose memorised frames would not fit is
// built, and can be shown without memorising.
void TestCloud::framesCountedOnlyWhenMemorised()
{
    const qint64 avail = qint64(AvailableBytes());
    QVERIFY(avail > 0);
    // 360 slots of 4 bytes need twice the free memory; the rest of the cloud about a twentieth.
    const qint64 m64 = avail / 700;
    // The object count is an int, which this reaches at about 1.5 TB of free memory.
    if (m64 > INT_MAX)
        QSKIP("more memory than a cloud can count objects for");
    const int m = int(m64);
    MessageRecorder rec;
    Images im;
    auto c = MakeCloud(im, m, 2);
    QCOMPARE(c->PointCount, m);
    QVERIFY(rec.messages.isEmpty());
    c->SetAutoProjection(false);
    c->SetMemorizeFrames(false);
    QVERIFY(rec.messages.isEmpty());
    QCOMPARE(c->SlotCount(), 1);
    // Memorising them now is refused as before, and the cloud keeps its single slot.
    c->SetMemorizeFrames(true);
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages[0].text,
             QStringLiteral("Ошибка при выделении памяти под многомерные объекты"));
    // The flag must fall back to false with the refusal, so that it agrees with the one slot that
    // really exists.
    QVERIFY(!c->MemorizeFrames);
    QCOMPARE(c->SlotCount(), 1);
}

// The macro supplies main(). The moc output is included after it because the Q_OBJECT class is
// defined in a source file, not in a header.
QTEST_MAIN(TestCloud)
#include "tst_engine_cloud.moc"
