// Project files: the writer's lines and forms, the reader's rules, the places a source is looked
// for, encodings, locales, passwords, atomic writes, and the cloud's part of a project.
#include "ProjectTestUtil.h"
#include "engine/EngineFixture.h"
#include "project/PasswordProtect.h"
#include "project/ProjectFile.h"
#include "project/ProjectView.h"
#include "project/TextCodec.h"

#include "Vxres.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vx::project;

namespace {

// Language and country are both given, so the number forms do not depend on the machine running
// the tests. The Russian locale writes a decimal comma, the English and C locales a point; that
// difference is what the crossed write and read locales bring out.
const QLocale russian(QLocale::Russian, QLocale::Russia);
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Reduces messages to their texts in order, so that one comparison covers number, order and
// wording. Comparing with an empty list proves that nothing was reported, and a failure can show
// the stray text.
QStringList texts(const QList<TMessage> &messages)
{
    QStringList out;
    for (const TMessage &m : messages)
        out.append(m.text);
    return out;
}

// A project with a value other than the default in every field.
TProject sampleProject(int mode, const QString &path)
{
    // The connection fields are filled for a database (mode 1) only; in mode 0 they stay at their
    // defaults, so whatever a reader returns there must come from somewhere other than the file.
    TProject p;
    p.SourceMode = mode;
    p.Path = path;
    if (mode == 1) {
        p.User = QStringLiteral("ANALYST");
        // The "=", ";" and "^" in it are the marks the format uses between key and value, after
        // list items and for line breaks of the query. A password written or split carelessly
        // would come back cut.
        p.Password = QStringLiteral("s3cr=t;^pw");
        p.Charset = QStringLiteral("WIN1251");
        p.Role = QStringLiteral("READER");
        p.Sql = QStringLiteral("select NAME, A, B\r\nfrom T\r\nwhere A > 0");
    }
    p.AnalysisFields = {1, 2, 4};
    p.MainField = 3;
    p.RotateStep = -7;
    p.TimerInterval = 25;
    p.PointSize = 4;
    // The three low bytes differ, so exchanged colour components would show. In the file it is the
    // decimal number 2109504, that is 32 * 65536 + 48 * 256 + 64.
    p.ColorBg = 0x00203040;
    p.ColorDef = 0x0000FF00;
    p.AutoProjection = true;
    p.MemorProjections = false;
    p.UseBMPFrames = true;
    p.UseSquareFrames = true;
    p.ShowXScroll = false;
    p.ShowAngleButtons = false;
    p.ShowCos = false;
    p.ShowAxis = false;
    p.Dimension = 4;
    p.Zoom = 1.5;
    p.Gamma = 45;
    p.Ort1 = 2;
    p.Ort2 = 3;
    // The four items cover a plain fraction, a negative one, one small enough to be written with
    // an exponent and one of 13 digits. Their count equals Dimension, as does that of Ranked.
    p.Normal = {0.5, -0.25, 1.5e-6, 0.7071067811865};
    p.Ranked = {0, 1, 1, 0};
    // The first note holds "^" and "%" inside a line and ends with an empty line; the second group
    // has neither note nor members. Both extremes have to survive the file, with Cyrillic names on
    // top.
    p.Groups = {{QStringLiteral("Первая"), 0x000000FF, {QStringLiteral("a^b 50%"), QString()}, {0, 2}},
                {QStringLiteral("Пустая"), 0x00FF0000, {}, {}}};
    return p;
}

} // namespace

// All tests share one temporary folder and one key file. Most go through writeContext() and
// readContext(), which pin everything outside the project itself: program folder, locale, key,
// size limit and, for writing, the date. Tests reuse file names only after writing them anew, so
// none depends on what another left behind.
class TestProjectFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Set once in initTestCase() and handed to both contexts: a password sealed by the writer can
    // be opened by the reader only because both name the same key file.
    QString keyFile_;

    QString path(const QString &name) const { return dir_.filePath(name); }
    // The date is fixed because it becomes the DATE line, which writerLines() compares literally
    // as 15.03.2005. The Russian default makes decimal commas the normal case in the files
    // written.
    TWriteContext writeContext(const QLocale &locale = russian) const
    {
        TWriteContext c;
        c.programDir = path(QStringLiteral("program"));
        c.locale = locale;
        c.date = QDate(2005, 3, 15);
        c.keyFile = keyFile_;
        return c;
    }
    // The default is the C locale, so a file from writeContext() is normally read under a locale
    // with the other decimal mark. A test that needs a particular pairing passes its own.
    TReadContext readContext(const QLocale &locale = QLocale::c()) const
    {
        TReadContext c;
        c.programDir = path(QStringLiteral("program"));
        c.locale = locale;
        c.keyFile = keyFile_;
        c.maxBytes = qint64(1) << 20; // the rule of the limit, on small files
        // These values differ from those of sampleProject(), so a test can tell whether a
        // connection value came from the file or was taken over from the source currently open.
        c.currentSource.IB_User = QStringLiteral("CURRENT");
        c.currentSource.IB_Password = QStringLiteral("current-pw");
        c.currentSource.IB_Charset = QStringLiteral("UTF8");
        c.currentSource.IB_Role = QStringLiteral("CROLE");
        c.currentSource.IB_Sql = QStringLiteral("select 1");
        return c;
    }
    // Feeds text to the reader without a file on disk. The bytes are UTF-8 without a mark; the
    // path is only a name, which still matters because sources are looked for beside the project.
    TReadResult parse(const QString &text, const QLocale &locale = QLocale::c()) const
    {
        return ParseProject(text.toUtf8(), path(QStringLiteral("p.vx2")), readContext(locale));
    }

private slots:
    // Runs once before the first test. The program folder is made here, but the key file is only
    // named: neither it nor its folder is created in this class.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("program"));
        keyFile_ = path(QStringLiteral("keys/VX.key"));
    }

    // Every key written under one locale reads back the same under another.
    void roundTripEveryKey_data()
    {
        // The locale pairs cross comma and point in both directions. A database row carries the
        // connection fields, while the workbook row shows what happens to them when the file has
        // none to offer.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QLocale>("writeLocale");
        QTest::addColumn<QLocale>("readLocale");
        QTest::newRow("workbook, ru -> C") << 0 << russian << QLocale::c();
        QTest::newRow("database, ru -> en") << 1 << russian << english;
        QTest::newRow("database, en -> ru") << 1 << english << russian;
    }
    void roundTripEveryKey()
    {
        QFETCH(int, mode);
        QFETCH(QLocale, writeLocale);
        QFETCH(QLocale, readLocale);
        // The source has to exist, because PATH is kept as the located path only when a file is
        // there; one byte is enough. Its folder has a Cyrillic name, so the path also passes
        // through the text encoding.
        const QString source = path(QStringLiteral("Данные/source.xls"));
        QDir().mkpath(QFileInfo(source).absolutePath());
        QVERIFY(vxtest::writeAll(source, "x"));
        const TProject p = sampleProject(mode, source);
        const QString file = path(QStringLiteral("round.vx2"));
        const TWriteResult w = WriteProject(file, p, writeContext(writeLocale));
        QVERIFY2(w.ok, qPrintable(w.message.text));

        const TReadResult r = ReadProject(file, readContext(readLocale));
        QVERIFY(r.ok);
        QCOMPARE(texts(r.messages), QStringList());
        const TProject &q = r.project;
        QCOMPARE(q.SourceMode, mode);
        QCOMPARE(q.Path, source);
        QCOMPARE(q.LocatedPath, source);
        // The project lies in the temporary folder itself and the source one folder below it, so
        // the short path is the part after the project's folder.
        QCOMPARE(q.ShortPath, QStringLiteral("Данные/source.xls"));
        if (mode == 1) {
            QCOMPARE(q.User, p.User);
            QCOMPARE(q.Password, p.Password);
            QCOMPARE(q.Charset, p.Charset);
            QCOMPARE(q.Role, p.Role);
            QCOMPARE(q.Sql, p.Sql);
        } else {
            // A workbook project takes the connection values of the current source.
            QCOMPARE(q.User, QStringLiteral("CURRENT"));
            QCOMPARE(q.Password, QStringLiteral("current-pw"));
            QCOMPARE(q.Charset, QStringLiteral("UTF8"));
            QCOMPARE(q.Role, QStringLiteral("CROLE"));
            QCOMPARE(q.Sql, QStringLiteral("select 1"));
        }
        // The writer takes the fields as a list of numbers, the reader hands them back as the text
        // of the line, including the ";" that ends the last item.
        QCOMPARE(q.SelFields, QStringLiteral("1;2;4;"));
        QCOMPARE(q.MainField, 3);
        // The view settings are optionals, so the expected value is wrapped as one too: an absent
        // value would fail here instead of passing as some default.
        QCOMPARE(q.RotateStep, std::optional<int>(-7));
        QCOMPARE(q.TimerInterval, std::optional<int>(25));
        QCOMPARE(q.PointSize, std::optional<int>(4));
        QCOMPARE(q.ColorBg, std::optional<std::uint32_t>(0x00203040));
        QCOMPARE(q.ColorDef, std::optional<std::uint32_t>(0x0000FF00));
        // The first pair is spelled out to fix the type of the braced list; the rest follow it.
        // The sample mixes true and false, so two neighbouring keys with different values cannot
        // be exchanged unnoticed.
        for (const auto &[got, want] :
             {std::pair{q.AutoProjection, p.AutoProjection}, {q.MemorProjections, p.MemorProjections},
              {q.UseBMPFrames, p.UseBMPFrames}, {q.UseSquareFrames, p.UseSquareFrames},
              {q.ShowXScroll, p.ShowXScroll}, {q.ShowAngleButtons, p.ShowAngleButtons},
              {q.ShowCos, p.ShowCos}, {q.ShowAxis, p.ShowAxis}})
            QCOMPARE(got, want);
        QCOMPARE(q.Dimension, 4);
        QCOMPARE(q.Zoom, 1.5);
        QCOMPARE(q.Gamma, 45);
        QCOMPARE(q.Ort1, 2);
        QCOMPARE(q.Ort2, 3);
        QList<TMessage> listMessages;
        // The reader leaves both lists as text, since their length depends on the number of
        // parameters. They are split here with the count 4 under the reading locale, so "0,5"
        // written in Russian must also parse under C.
        QCOMPARE(NormalItems(q.NormalText, 4, &listMessages, readLocale), p.Normal);
        QCOMPARE(RankedItems(q.RankedText, 4, &listMessages, readLocale), p.Ranked);
        QCOMPARE(texts(listMessages), QStringList());
        QCOMPARE(q.Groups.size(), 2);
        for (int g = 0; g < 2; ++g) {
            QCOMPARE(q.Groups[g].Name, p.Groups[g].Name);
            QCOMPARE(q.Groups[g].Color, p.Groups[g].Color);
            QCOMPARE(q.Groups[g].Note, p.Groups[g].Note);
            QCOMPARE(q.Groups[g].Members, p.Groups[g].Members);
        }
        // The password is in no byte of the file.
        QVERIFY(!vxtest::readAll(file).contains("s3cr"));
    }

    // The lines in the writer's order and forms (a database project; lines 6 to 10 only there).
    void writerLines_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("database") << 1;
        QTest::newRow("workbook") << 0;
    }
    void writerLines()
    {
        QFETCH(int, mode);
        TProject p = sampleProject(mode, QStringLiteral("/data/src.fdb"));
        // Without groups the text ends with the RANKED line, which is the last one in the expected
        // list.
        p.Groups.clear();
        const QString text = ProjectText(p, QStringLiteral("/work/p.vx2"), writeContext(russian));
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // The text ends with a line break, so splitting leaves an empty element behind the last
        // line. It has to go before the counts are compared.
        lines.removeLast();
        // SHORTPATH is just the file name because /data is below neither /work nor the program
        // folder. The query's two CR LF breaks appear as "^", and as it has no "^" of its own, no
        // further line for its exact text is expected. "IB_PASSWORD=*" only marks a place; the
        // loop below treats it separately.
        QStringList expected = {
            "VX_VERSION=2", "DATE=15.03.2005", QStringLiteral("SRC_MODE=%1").arg(mode),
            "PATH=/data/src.fdb", "SHORTPATH=src.fdb", "IB_USER_NAME=ANALYST", "IB_PASSWORD=*",
            "IB_CHARSET=WIN1251", "IB_ROLE=READER", "IB_SQL=select NAME, A, B^from T^where A > 0",
            "SEL_FIELDS=1;2;4;", "MAIN_FIELD=3", "ROTATE_STEP=-7", "TIMER_INTERVAL=25",
            "POINT_SIZE=4", "COLOR_BG=2109504", "COLOR_DEF=65280", "AUTO_PROJECTION=1",
            "MEMOR_PROJECTION=0", "USE_BMP_FRAMES=1", "USE_SQUARE_FRAMES=1", "SHOW_XSCROLL=0",
            "SHOW_ANGLE_BUTTONS=0", "SHOW_COS=0", "SHOW_AXIS=0", "DIMENSION=4", "ZOOM=1,5",
            "GAMMA=45", "ORT1=2", "ORT2=3", "NORMAL=0,5;-0,25;1,5E-6;0,7071067811865;",
            "RANKED=0;1;1;0;"};
        // Counted from 0, elements 5 to 9 are the five IB_ lines; the end of the range, element
        // 10, is SEL_FIELDS and stays. That leaves 27 of the 32 lines.
        if (mode == 0)
            expected.erase(expected.begin() + 5, expected.begin() + 10);
        // Must come before the loop, which uses one index for both lists: on a mismatch QCOMPARE
        // leaves the function, so expected is never read past its end.
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            // The sealed form is not predicted here, only its prefix. A password written in clear
            // would fail on that prefix.
            if (expected[i] == QLatin1String("IB_PASSWORD=*"))
                QVERIFY2(lines[i].startsWith(QStringLiteral("IB_PASSWORD=vxp1:")), qPrintable(lines[i]));
            else
                QCOMPARE(lines[i], expected[i]);
        }
    }

    // The reader's rules on small files.
    void readerRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("ort2");
        QTest::addColumn<int>("mainField");
        // The least a workbook project needs to be accepted. ZOOM is left out on purpose: rows
        // that do not add it expect the warning in noZoom.
        const QString head = QStringLiteral("SRC_MODE=0\r\nPATH=/x.xls\r\n");
        const QString noZoom = Vxres::NoParam + QStringLiteral(" \"ZOOM\"");
        // Besides the letter case this row meets the repair of equal axes: both are 1 with a
        // dimension of 3, so the second one becomes 0.
        QTest::newRow("keys in any case") << head + "zoom=1,5\r\nOrt1=1\r\nort2=1\r\nDIMENSION=3\r\n"
                                          << true << QStringList() << 1.5 << 0 << 0;
        // Keys are not trimmed: "ZOOM " with its blank is an unknown key and is passed over, so
        // the project counts as having no zoom, with the warning and the value 1.
        QTest::newRow("a blank before = is another key")
            << head + "ZOOM =2\r\n" << true << QStringList{noZoom} << 1.0 << 1 << 0;
        // Duplicates are found regardless of case: "zoom=3" is a repeat of "ZOOM=2" and loses to
        // it, just as the second MAIN_FIELD does.
        QTest::newRow("first occurrence counts")
            << head + "ZOOM=2\r\nzoom=3\r\nMAIN_FIELD=2\r\nMAIN_FIELD=5\r\n" << true
            << QStringList() << 2.0 << 1 << 2;
        QTest::newRow("lines without = and unknown keys ignored")
            << "garbage\r\nFOO=1\r\n" + head + "ZOOM=0.5\r\n" << true << QStringList() << 0.5 << 1
            << 0;
        QTest::newRow("LF line ends") << "SRC_MODE=0\nPATH=/x.xls\nZOOM=2\n" << true << QStringList()
                                      << 2.0 << 1 << 0;
        // This row shows that a second "=" in a line raises no message and leaves the other keys
        // readable; the value itself is not compared.
        QTest::newRow("value holding =") << head + "ZOOM=2\r\nSEL_FIELDS=a=b\r\n" << true
                                         << QStringList() << 2.0 << 1 << 0;
        QTest::newRow("no source kind")
            << "PATH=/x.xls\r\nZOOM=1\r\n" << false
            << QStringList{Vxres::NoParam + QStringLiteral(" \"") + Vxres::ParamSrcType + "\""}
            << 1.0 << 1 << 0;
        // Text that is no integer gets the same message as a missing key. ZOOM is missing too, yet
        // only one message is expected: a failure at the source kind ends the reading before the
        // zoom is looked at.
        QTest::newRow("source kind no integer")
            << "SRC_MODE=one\r\nPATH=/x.xls\r\n" << false
            << QStringList{Vxres::NoParam + QStringLiteral(" \"") + Vxres::ParamSrcType + "\""}
            << 1.0 << 1 << 0;
        // A key that is present with an empty value counts as missing, and without a path the
        // project is refused.
        QTest::newRow("empty PATH") << "SRC_MODE=0\r\nPATH=\r\nZOOM=1\r\n" << false
                                    << QStringList{Vxres::NoParam + " \"PATH\""} << 1.0 << 1 << 0;
        // The query is required for a database project only; the workbook rows have no such line
        // and are accepted. Here again an empty value is as bad as none.
        QTest::newRow("database without IB_SQL")
            << "SRC_MODE=1\r\nPATH=/x.fdb\r\nIB_SQL=\r\nZOOM=1\r\n" << false
            << QStringList{Vxres::NoParam + " \"IB_SQL\""} << 1.0 << 1 << 0;
        QTest::newRow("zoom missing: one warning, then 100%")
            << head << true << QStringList{noZoom} << 1.0 << 1 << 0;
        // Unlike a missing zoom, one that cannot be read is reported with the offending text; the
        // project still opens at 1.
        QTest::newRow("zoom no number")
            << head + "ZOOM=1.2.3\r\n" << true
            << QStringList{Vxres::StrToFloatError + ":\n\n'1.2.3' is not a valid floating point value"}
            << 1.0 << 1 << 0;
        // A number that parses but makes no sense as a zoom falls back to 1 silently, in contrast
        // to the row before.
        QTest::newRow("zoom negative") << head + "ZOOM=-2\r\n" << true << QStringList() << 1.0 << 1
                                       << 0;
        QTest::newRow("zoom with group separator") << head + "ZOOM=1 000\r\n" << true
                                                   << QStringList{Vxres::StrToFloatError +
                                                                  ":\n\n'1 000' is not a valid floating point value"}
                                                   << 1.0 << 1 << 0;
        // Two equal axes cannot span a picture, so with the dimension known the second is moved: 2
        // and 2 in a space of 5 becomes 2 and 0.
        QTest::newRow("equal axes repaired")
            << head + "ZOOM=1\r\nDIMENSION=5\r\nORT1=2\r\nORT2=2\r\n" << true << QStringList()
            << 1.0 << 0 << 0;
        // Without DIMENSION there is nothing to judge the axes by, and the pair 1 and 1 is handed
        // on unchanged.
        QTest::newRow("equal axes without dimension stay")
            << head + "ZOOM=1\r\nORT1=1\r\nORT2=1\r\n" << true << QStringList() << 1.0 << 1 << 0;
        QTest::newRow("negative name field") << head + "ZOOM=1\r\nMAIN_FIELD=-3\r\n" << true
                                             << QStringList() << 1.0 << 1 << 0;
        // The whole value must be an integer; the leading 4 of " 4x" is not picked out. The field
        // then reads as 0, as it does for a negative number.
        QTest::newRow("name field no integer") << head + "ZOOM=1\r\nMAIN_FIELD= 4x\r\n" << true
                                               << QStringList() << 1.0 << 1 << 0;
        // Blanks around a value are allowed, although blanks in a key are not.
        QTest::newRow("name field with blanks") << head + "ZOOM=1\r\nMAIN_FIELD= 4 \r\n" << true
                                                << QStringList() << 1.0 << 1 << 4;
    }
    void readerRules()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QStringList, messages);
        QFETCH(double, zoom);
        QFETCH(int, ort2);
        QFETCH(int, mainField);
        const TReadResult r = parse(text);
        QCOMPARE(r.ok, ok);
        QCOMPARE(texts(r.messages), messages);
        // Only warnings have their title compared here; the messages that refuse a project are
        // compared by text alone.
        for (const TMessage &m : r.messages)
            if (m.kind == vx::MsgKind::Warning)
                QCOMPARE(m.title, Vxres::OpenProjError);
        // In rows that are refused, the columns for zoom, axis and name field are mere fillers;
        // there is no project to compare them with.
        if (!ok)
            return;
        QCOMPARE(r.project.Zoom, zoom);
        QCOMPARE(r.project.Ort2, ort2);
        QCOMPARE(r.project.MainField, mainField);
    }

    // Optional view keys: absent or unreadable keep nothing; non-zero checks.
    void optionalViewKeys()
    {
        const TReadResult r = parse(QStringLiteral(
            "SRC_MODE=0\r\nPATH=/x.xls\r\nZOOM=1\r\nROTATE_STEP=x\r\nPOINT_SIZE= 3 \r\n"
            "SHOW_COS=2\r\nSHOW_AXIS=0\r\nCOLOR_BG=\r\n"));
        QVERIFY(r.ok);
        const TProject &p = r.project;
        // An empty optional covers two cases that the caller need not tell apart: the key is
        // absent (TIMER_INTERVAL, COLOR_DEF) or its value is unusable (the "x" of ROTATE_STEP, the
        // empty COLOR_BG).
        QVERIFY(!p.RotateStep && !p.TimerInterval && !p.ColorBg && !p.ColorDef);
        QCOMPARE(p.PointSize, std::optional<int>(3));
        // Any number other than 0 counts as checked, so 2 gives true; only 0 gives false. An
        // absent key must stay distinguishable from both.
        QCOMPARE(p.ShowCos, std::optional<bool>(true));
        QCOMPARE(p.ShowAxis, std::optional<bool>(false));
        QVERIFY(!p.AutoProjection && !p.ShowXScroll);
        QCOMPARE(p.Dimension, -1);
        QCOMPARE(p.Gamma, 0);
        QCOMPARE(p.Ort1, 0);
        QCOMPARE(p.Ort2, 1);
        QVERIFY(p.Groups.isEmpty());
        QVERIFY(r.MessagesOf(Phase::Source).isEmpty());
    }

    // The messages come with the phase they are due in.
    void messagePhases()
    {
        // The only thing wrong with this text is the missing ZOOM. Its warning belongs to the
        // view, so it must not turn up while the source is being opened.
        const TReadResult r = parse(QStringLiteral("SRC_MODE=0\r\nPATH=/x.xls\r\n"));
        QCOMPARE(r.MessagesOf(Phase::Source).size(), 0);
        QCOMPARE(r.MessagesOf(Phase::View).size(), 1);
        QList<TMessage> lists;
        // The lists are split later than the file is read, so their errors go into a list supplied
        // by the caller and carry a phase of their own.
        RankedItems(QStringLiteral("x;"), 1, &lists);
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists[0].phase, Phase::Lists);
        QCOMPARE(lists[0].kind, vx::MsgKind::Error);
    }

    void listItems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("ranked");
        QTest::addColumn<QList<double>>("normal");
        // Sum over both functions, which append to one list in listItems(). "1;x;0;" gives 2, one
        // from each; "0,5;0.25;" also gives 2, both from the ranked list, because fractions are
        // fine for a normal but not for a flag.
        QTest::addColumn<int>("messages");
        QTest::newRow("as many as parameters") << "1;0;1;" << 3 << QList<int>{1, 0, 1}
                                               << QList<double>{1, 0, 1} << 0;
        // The count is an upper bound: items beyond it are dropped without a message.
        QTest::newRow("more items than parameters") << "1;0;1;" << 2 << QList<int>{1, 0}
                                                    << QList<double>{1, 0} << 0;
        // A short list is returned short and not padded to the count, so a caller has to check its
        // size before indexing.
        QTest::newRow("fewer items") << "1;0;" << 4 << QList<int>{1, 0} << QList<double>{1, 0} << 0;
        // The ";" ends an item rather than separating two, so the "0" without one is not taken,
        // even though the count has room for it.
        QTest::newRow("text after the last ; is no item")
            << "1;0" << 2 << QList<int>{1} << QList<double>{1} << 0;
        // An empty item keeps its place as -1, so the items after it still belong to the right
        // parameters. A bad item does the same but is reported.
        QTest::newRow("empty item silently -1") << "1;;1;" << 3 << QList<int>{1, -1, 1}
                                                << QList<double>{1, -1, 1} << 0;
        QTest::newRow("bad item reported, -1") << "1;x;0;" << 3 << QList<int>{1, -1, 0}
                                               << QList<double>{1, -1, 0} << 2;
        QTest::newRow("both separators") << "0,5;0.25;" << 2 << QList<int>{-1, -1}
                                         << QList<double>{0.5, 0.25} << 2;
        QTest::newRow("exponent") << "1,5E-6;-2e3;" << 2 << QList<int>{-1, -1}
                                  << QList<double>{1.5e-6, -2000} << 2;
        QTest::newRow("empty text") << "" << 3 << QList<int>{} << QList<double>{} << 0;
    }
    void listItems()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QList<int>, ranked);
        QFETCH(QList<double>, normal);
        QFETCH(int, messages);
        QList<TMessage> got;
        QCOMPARE(RankedItems(text, count, &got), ranked);
        // Uses the same message list as the call before it, so that the total of both can be
        // compared at the end.
        QCOMPARE(NormalItems(text, count, &got, russian), normal);
        QCOMPARE(got.size(), messages);
    }

    void realForms_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        // The rows fix the borders between plain and exponent form: 0.00001 is still plain while
        // 0.0000015 is not, and 15 digits before the mark are plain while 16 are not. At most 15
        // significant digits are written, so 1234567890123456 is rounded to 1,23456789012346E15.
        // Thousands are never grouped, as 1234,5 shows.
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("integer") << 2.0 << "2";
        QTest::newRow("half") << 1.5 << "1,5";
        QTest::newRow("negative") << -0.25 << "-0,25";
        QTest::newRow("smallest plain") << 0.00001 << "0,00001";
        QTest::newRow("below plain") << 0.0000015 << "1,5E-6";
        QTest::newRow("tiny negative") << -3e-9 << "-3E-9";
        QTest::newRow("15 digits before") << 123456789012345.0 << "123456789012345";
        QTest::newRow("16 digits before") << 1234567890123456.0 << "1,23456789012346E15";
        QTest::newRow("a third") << 1.0 / 3 << "0,333333333333333";
        QTest::newRow("a float") << double(0.7f) << "0,699999988079071";
        QTest::newRow("thousands") << 1234.5 << "1234,5";
    }
    void realForms()
    {
        QFETCH(double, value);
        QFETCH(QString, written);
        QCOMPARE(FormatReal(value, russian), written);
        // The locale may change nothing but the decimal mark, so the expected C form is made from
        // the Russian one. This works because the comma occurs in these texts as the decimal mark
        // only.
        QString dotted = written;
        dotted.replace(QLatin1Char(','), QLatin1Char('.'));
        QCOMPARE(FormatReal(value, QLocale::c()), dotted);
        // Read back under either locale; 15 digits hold the value within its last digit.
        for (const QLocale &l : {russian, QLocale::c()}) {
            const auto back = ParseReal(written, l);
            QVERIFY(back);
            // The tolerance is relative above 1 and absolute below it. For 1234567890123456 the
            // text stands for 1234567890123460, a difference of 4 against an allowed 12.3.
            QVERIFY2(qAbs(*back - value) <= 1e-14 * qMax(1.0, qAbs(value)), qPrintable(written));
        }
    }

    void realsRejected_data()
    {
        QTest::addColumn<QString>("text");
        // Each text is its row's name as well. Refused are blank texts, grouped thousands in
        // either style, unfinished exponents, a lone point, a double sign, trailing letters, the
        // words for infinity and not-a-number, a value beyond the range of a double, and a digit
        // outside ASCII.
        for (const char *t : {"", " ", "1 000", "1.000,5", "1,000.5", "1e", "e5", ".", "--1", "1x",
                              "inf", "nan", "1e999", "١"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void realsRejected()
    {
        // Both locales must agree: a form accepted under only one of them would make the meaning
        // of a file depend on who opens it.
        QFETCH(QString, text);
        QVERIFY(!ParseReal(text, russian));
        QVERIFY(!ParseReal(text, QLocale::c()));
    }

    // Windows-1251 whenever every character fits, UTF-8 with its mark otherwise; the reader
    // tells them apart, and takes older files in either form.
    void encodings_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("bom");
        // Even this row has Cyrillic letters, in the file name added by the test and in the
        // sample's group names, so its bytes are not plain ASCII and the reader has to recognise
        // the code page.
        QTest::newRow("latin") << "plain" << false;
        QTest::newRow("cyrillic") << "Проекты №1 «ёж»" << false;
        // The "ü" and the Chinese characters have no place in Windows-1251. One such character
        // decides the encoding of the whole file.
        QTest::newRow("beyond the code page") << "Müller 数据" << true;
    }
    void encodings()
    {
        QFETCH(QString, folder);
        QFETCH(bool, bom);
        TProject p = sampleProject(1, QStringLiteral("/srv/%1/база.fdb").arg(folder));
        p.Sql = QStringLiteral("select \"%1\"\r\nfrom T").arg(folder);
        const QString file = path(QStringLiteral("enc.vx2"));
        QVERIFY(WriteProject(file, p, writeContext()).ok);
        const QByteArray bytes = vxtest::readAll(file);
        // The mark at the start is the three bytes EF BB BF. The bytes are then decoded directly
        // in the expected encoding, so a reader and a writer sharing the same mistake could not
        // hide it.
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), bom);
        if (!bom)
            QVERIFY(FromCp1251(bytes).contains(QStringLiteral("\r\nPATH=") + p.Path + "\r\n"));
        else
            QVERIFY(QString::fromUtf8(bytes).contains(QStringLiteral("\r\nPATH=") + p.Path + "\r\n"));
        const TReadResult r = ReadProject(file, readContext());
        QVERIFY(r.ok);
        QCOMPARE(r.project.Path, p.Path);
        QCOMPARE(r.project.Sql, p.Sql);
    }

    void olderFileForms()
    {
        const QString text = QStringLiteral("SRC_MODE=0\r\nPATH=C:\\Данные\\книга.xls\r\nZOOM=1\r\n");
        // Windows-1251, as older programs wrote it.
        QCOMPARE(ParseProject(ToCp1251(text), path("a.vx2"), readContext()).project.Path,
                 QStringLiteral("C:\\Данные\\книга.xls"));
        // UTF-8 without the mark, as an editor may save it.
        QCOMPARE(ParseProject(text.toUtf8(), path("a.vx2"), readContext()).project.Path,
                 QStringLiteral("C:\\Данные\\книга.xls"));
        // Every byte of the code page reads as its character and back.
        QByteArray all;
        // Byte 0 is left out; the other 255 must all survive, including 98 hex, to which
        // Windows-1251 assigns no character. If one were dropped or replaced, text could change
        // merely by being opened and saved.
        for (int b = 1; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(ToCp1251(FromCp1251(all)), all);
        QVERIFY(FitsCp1251(FromCp1251(all)));
        QVERIFY(!FitsCp1251(QStringLiteral("ü")));
    }

    void sqlFolding_data()
    {
        // From the query as typed come three results: folded is the IB_SQL line, unfolded is what
        // that line alone gives back, and readBack is what the full reader returns. The last two
        // differ exactly where the query has a "^" of its own.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("folded");
        QTest::addColumn<QString>("unfolded");
        QTest::addColumn<QString>("readBack"); // the query a project with it opens
        QTest::newRow("three lines") << "select A\r\nfrom T\r\nwhere A > 1" << "select A^from T^where A > 1"
                                     << "select A\r\nfrom T\r\nwhere A > 1"
                                     << "select A\r\nfrom T\r\nwhere A > 1";
        // LF CR counts as one break, just like CR LF, and so does a single LF or CR. Without a "^"
        // in the query the breaks all come back as CR LF, whatever they were.
        QTest::newRow("LF CR, LF, CR") << "a\n\rb\nc\rd" << "a^b^c^d" << "a\r\nb\r\nc\r\nd"
                                       << "a\r\nb\r\nc\r\nd";
        QTest::newRow("CR LF LF is two breaks") << "a\r\n\nb" << "a^^b" << "a\r\n\r\nb"
                                                << "a\r\n\r\nb";
        // The folded line reads a "^" of the text as a break; the project keeps the text
        // exactly beside it, so that "^=" (not equal) does not come back as "=".
        QTest::newRow("a ^ of the text") << "select 2^3" << "select 2^3" << "select 2\r\n3"
                                         << "select 2^3";
        // The exact text also keeps its line ends: the break comes back as the single LF it was,
        // not as CR LF. The "%25" is there because it must return as typed and not as a bare "%".
        QTest::newRow("not equal, a literal, a pattern")
            << "select A from T\nwhere A ^= 5 and N = 'x^y' and M like '%25%'"
            << "select A from T^where A ^= 5 and N = 'x^y' and M like '%25%'"
            << "select A from T\r\nwhere A \r\n= 5 and N = 'x\r\ny' and M like '%25%'"
            << "select A from T\nwhere A ^= 5 and N = 'x^y' and M like '%25%'";
    }
    void sqlFolding()
    {
        QFETCH(QString, sql);
        QFETCH(QString, folded);
        QFETCH(QString, unfolded);
        QFETCH(QString, readBack);
        QCOMPARE(FoldSql(sql), folded);
        QCOMPARE(UnfoldSql(folded), unfolded);
        TProject p = sampleProject(1, QStringLiteral("/x.fdb"));
        p.Sql = sql;
        const QString file = path(QStringLiteral("sql.vx2"));
        QVERIFY(WriteProject(file, p, writeContext()).ok);
        QCOMPARE(ReadProject(file, readContext()).project.Sql, readBack);
        // The IB_SQL line is the folded text whatever else the file holds, and a reader that
        // knows only it opens the folded query.
        const QString text = QString::fromUtf8(vxtest::readAll(file));
        // The breaks on both sides make sure that this is a complete line and not the beginning of
        // a longer one.
        QVERIFY(text.contains(QStringLiteral("\r\nIB_SQL=") + folded + QStringLiteral("\r\n")));
        // An IB_SQL edited by hand counts over an exact text that no longer agrees with it.
        QString edited = text;
        // Only the IB_SQL line is changed, so whatever else the file says about the query still
        // describes the old one. The "^" rows are the telling ones: there an exact text was
        // written and has to be passed over.
        edited.replace(QStringLiteral("IB_SQL=") + folded, QStringLiteral("IB_SQL=select 1"));
        QCOMPARE(parse(edited).project.Sql, QStringLiteral("select 1"));
    }

    void shortPath_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("shortPath");
        // The project's folder is tried first, then the program's, and the bare file name is what
        // remains. Here /home/u/work is taken off the front, leaving data/a.xls.
        QTest::newRow("below the project") << "/home/u/work/data/a.xls" << "/home/u/work/p.vx2"
                                           << "/opt/vx" << "data/a.xls";
        QTest::newRow("letter case ignored") << "/Home/U/Work/a.xls" << "/home/u/work/p.vx2"
                                             << "/opt/vx" << "a.xls";
        QTest::newRow("below the program") << "/opt/vx/samples/s.xls" << "/home/u/p.vx2"
                                           << "/opt/vx" << "samples/s.xls";
        // With or without a slash at its end, the program folder must give the same result,
        // without a leading slash in the short path.
        QTest::newRow("program folder with slash") << "/opt/vx/s.xls" << "/home/u/p.vx2"
                                                   << "/opt/vx/" << "s.xls";
        QTest::newRow("elsewhere: the file name") << "/mnt/d/a.xls" << "/home/u/p.vx2" << "/opt/vx"
                                                  << "a.xls";
        // The text "/home/u/" does occur in this path, but not at its start, so it must not be cut
        // out.
        QTest::newRow("the folder inside, not leading") << "/mnt/home/u/a.xls" << "/home/u/p.vx2"
                                                        << "/opt/vx" << "a.xls";
        // "/home/u2" begins with the characters of "/home/u" but is another folder; the match has
        // to end at a separator, or the result would start with "2/".
        QTest::newRow("a folder of the same prefix") << "/home/u2/a.xls" << "/home/u/p.vx2"
                                                     << "/opt/vx" << "a.xls";
        QTest::newRow("empty") << "" << "/home/u/p.vx2" << "/opt/vx" << "";
    }
    void shortPath()
    {
        QFETCH(QString, source);
        QFETCH(QString, project);
        QFETCH(QString, programDir);
        QFETCH(QString, shortPath);
        QCOMPARE(ShortPathOf(source, project, programDir), shortPath);
    }

    // The three places a source is looked for, with real files.
    void locateSource()
    {
        // The project file does not exist until the last part of the test: the lookup needs only
        // its folder. Each place gets a file of its own, so the path returned tells which rule
        // applied.
        const QString proj = path(QStringLiteral("moved/p.vx2"));
        const QString prog = path(QStringLiteral("program"));
        QDir().mkpath(path(QStringLiteral("moved/data")));
        QDir().mkpath(prog + QStringLiteral("/samples"));
        QVERIFY(vxtest::writeAll(path(QStringLiteral("moved/data/a.xls")), "x"));
        QVERIFY(vxtest::writeAll(prog + QStringLiteral("/samples/b.xls"), "x"));
        QVERIFY(vxtest::writeAll(path(QStringLiteral("here.xls")), "x"));
        const QString gone = QStringLiteral("/nowhere/data/a.xls");
        // PATH itself when it exists.
        QCOMPARE(LocateSource(path("here.xls"), "data/a.xls", proj, prog), path("here.xls"));
        // Moved with the project: the project's folder and SHORTPATH.
        QCOMPARE(LocateSource(gone, "data/a.xls", proj, prog), path("moved/data/a.xls"));
        // Backslashes count as folder separators, so a short path in Windows form also leads to
        // the file.
        QCOMPARE(LocateSource(gone, "data\\a.xls", proj, prog), path("moved/data/a.xls"));
        // The program's folder and SHORTPATH.
        QCOMPARE(LocateSource(gone, "samples/b.xls", proj, prog), prog + "/samples/b.xls");
        // Last: the program's folder and the file name, found or not.
        QCOMPARE(LocateSource(gone, "other/c.xls", proj, prog), prog + "/c.xls");
        // Without SHORTPATH the missing PATH stays, so the user sees which file is missing.
        QCOMPARE(LocateSource(gone, "", proj, prog), gone);

        // Through a whole file: the project and its data moved to another folder.
        TProject p = sampleProject(0, gone);
        // Written as if the project were in /nowhere, next to the data that is missing now; this
        // is what makes the short path data/a.xls. The text is then stored in the other folder,
        // where the same short path leads to the moved copy.
        const QString text = ProjectText(p, QStringLiteral("/nowhere/p.vx2"), writeContext());
        QVERIFY(text.contains(QStringLiteral("SHORTPATH=data/a.xls\r\n")));
        QVERIFY(vxtest::writeAll(proj, ToCp1251(text)));
        const TReadResult r = ReadProject(proj, readContext());
        QVERIFY(r.ok);
        // What is opened is the path that was found, not the PATH line, which still names the
        // missing file.
        QCOMPARE(r.project.SourceSpec().SrcFileName, path("moved/data/a.xls"));
    }

    // The password: protected in the file, a clear one of an older file used as it is, one that
    // cannot be opened read as empty.
    void passwords()
    {
        // Holds every key a database project needs, so the reader gets as far as the password and
        // an empty result is not just the mark of a refused project.
        const QString head = QStringLiteral("SRC_MODE=1\r\nPATH=/x.fdb\r\nIB_SQL=select 1\r\nZOOM=1\r\n");
        QCOMPARE(parse(head + "IB_PASSWORD=masterkey\r\n").project.Password,
                 QStringLiteral("masterkey"));
        const QString sealed = vx::ProtectPassword(QStringLiteral("masterkey"), nullptr, keyFile_);
        QVERIFY(vx::IsProtectedPassword(sealed));
        QVERIFY(!sealed.contains(QStringLiteral("masterkey")));
        QCOMPARE(parse(head + "IB_PASSWORD=" + sealed + "\r\n").project.Password,
                 QStringLiteral("masterkey"));
        // Sealed under another user's key.
        const QString foreign =
            vx::ProtectPassword(QStringLiteral("masterkey"), nullptr, path("other/VX.key"));
        // If sealing itself had failed, the line would hold an empty password and the check below
        // would pass without proving anything.
        QVERIFY(!foreign.isEmpty());
        QCOMPARE(parse(head + "IB_PASSWORD=" + foreign + "\r\n").project.Password, QString());
        // Damaged.
        QString damaged = sealed;
        // The prefix "vxp1:" takes the first five characters, so position 20 is well behind it.
        // Choosing between two letters makes sure that the character really changes, whatever it
        // was.
        damaged[20] = damaged[20] == QLatin1Char('A') ? 'B' : 'A'; // inside the sealed bytes
        QCOMPARE(parse(head + "IB_PASSWORD=" + damaged + "\r\n").project.Password, QString());
        // The prefix alone marks the value as sealed. With nothing behind it the password is
        // empty; the text "vxp1:" must not be taken for a password in clear.
        QCOMPARE(parse(head + "IB_PASSWORD=vxp1:\r\n").project.Password, QString());
        // A workbook project does not read the connection lines.
        QCOMPARE(parse("SRC_MODE=0\r\nPATH=/x.xls\r\nIB_PASSWORD=masterkey\r\n").project.Password,
                 QStringLiteral("current-pw"));
    }

    // A failed write leaves the old file as it was and names the file.
    void failedWriteKeepsOldFile()
    {
        const QString file = path(QStringLiteral("keep/old.vx2"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        // At 27 bytes the old file is well below the limit set next, while the new project needs
        // far more than 64 bytes, so the write is bound to fail partway.
        const QByteArray old = "SRC_MODE=0\r\nPATH=/old.xls\r\n";
        QVERIFY(vxtest::writeAll(file, old));
        TWriteResult w;
        {
            // The inner block ends the limit before anything is checked, since it applies to the
            // whole process and would also hit later writes. The result is declared outside the
            // block to outlive it.
            vxtest::TFileSizeLimit limit(64);
            w = WriteProject(file, sampleProject(1, QStringLiteral("/new.fdb")), writeContext());
        }
        QVERIFY(!w.ok);
        QVERIFY2(w.message.text.startsWith(Vxres::CouldNotSaveProjFile + " \"" + file + "\"\n\n"),
                 qPrintable(w.message.text));
        // The 5 counts the blank, the two quotes and the two line breaks around the file name. A
        // longer message therefore has a reason at its end, whose wording is the system's and is
        // not compared.
        QVERIFY(w.message.text.size() > Vxres::CouldNotSaveProjFile.size() + file.size() + 5);
        QCOMPARE(w.message.kind, vx::MsgKind::Error);
        QCOMPARE(vxtest::readAll(file), old);
        // Hidden files are listed too, so a temporary file left over from the failed write would
        // be found.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("old.vx2")});
        // A folder that does not exist.
        QVERIFY(!WriteProject(path("none/p.vx2"), sampleProject(0, "/a.xls"), writeContext()).ok);
    }

    // A file that cannot be a project: one message naming it and the reason, nothing read.
    void unreadableFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size"); // -1: no such file; -2: a folder
        QTest::addColumn<QString>("reason"); // empty: the system's own
        // 1048576 bytes, taken from the context so that the rows follow it. The limit itself is
        // still allowed and one byte more is refused; shifted right by 20 bits it is the 1 that
        // the message names.
        const qint64 limit = readContext().maxBytes;
        QTest::newRow("missing") << QStringLiteral("missing.vx2") << qint64(-1) << QString();
        QTest::newRow("a folder") << QStringLiteral("folder.vx2") << qint64(-2) << QString();
        QTest::newRow("over the limit") << QStringLiteral("huge.vx2") << limit + 1
                                        << Vxres::ProjFileTooLarge.arg(limit >> 20);
        QTest::newRow("at the limit") << QStringLiteral("limit.vx2") << limit
                                      << Vxres::NoParam + " \"" + Vxres::ParamSrcType + "\"";
    }
    void unreadableFile()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, reason);
        const QString file = path(name);
        if (size == -2) {
            QVERIFY(QDir().mkpath(file));
        } else if (size >= 0) {
            // Sparse: the size without the disk space.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Growing an empty file fills it with zeros, so the row at the limit is read in full
            // and then refused for lack of a source kind.
            QVERIFY(f.resize(size));
        }
        const TReadResult r = ReadProject(file, readContext());
        QVERIFY(!r.ok);
        QCOMPARE(r.messages.size(), 1);
        const TMessage &m = r.messages[0];
        // This row gets past opening and fails on its content, so its message names neither the
        // file nor a system reason and the checks below do not apply.
        if (reason.startsWith(Vxres::NoParam)) {
            // Read, and found to be no project (a file of zeros has no SRC_MODE).
            QCOMPARE(m.text, reason);
            return;
        }
        QVERIFY2(m.text.startsWith(Vxres::CouldNotOpenProjFile + " \"" + file + "\"\n\n"),
                 qPrintable(m.text));
        // Cuts off the fixed beginning, the file name and the five characters around it; what is
        // left is the reason. It is compared only where the program words it itself, since the
        // system's text may vary.
        const QString said = m.text.mid(Vxres::CouldNotOpenProjFile.size() + file.size() + 5);
        QVERIFY2(!said.isEmpty(), "no reason given");
        if (!reason.isEmpty())
            QCOMPARE(said, reason);
        QCOMPARE(m.kind, vx::MsgKind::Error);
    }

    void zoomControls_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("tens");
        QTest::addColumn<int>("units");
        // The zoom in tenths is split into tens and a remainder from 1 to 10, never 0: 15 is 10 +
        // 5, but 20 is 10 + 10. The largest setting is 90 + 10.
        QTest::newRow("1.5") << 1.5 << 10 << 5;
        QTest::newRow("2") << 2.0 << 10 << 10;
        // A zoom of 0 cannot be shown, as the units never reach 0; it gets the same setting as a
        // zoom of 1.
        QTest::newRow("0") << 0.0 << 0 << 10;
        QTest::newRow("1") << 1.0 << 0 << 10;
        // Halves go upwards: 3.5 tenths become 4 and, in the next row, 2.5 become 3, where
        // rounding to the even number would give 2.
        QTest::newRow("0.35 rounds up") << 0.35 << 0 << 4;
        QTest::newRow("0.25 half away from zero") << 0.25 << 0 << 3;
        QTest::newRow("3.1") << 3.1 << 30 << 1;
        QTest::newRow("10, the largest") << 10.0 << 90 << 10;
        QTest::newRow("20 shows the largest") << 20.0 << 90 << 10;
        // The value has to be limited before it becomes an integer, since ten times 1E300 is far
        // outside the range of int.
        QTest::newRow("1E300 shows the largest") << 1e300 << 90 << 10;
    }
    void zoomControls()
    {
        QFETCH(double, zoom);
        QFETCH(int, tens);
        QFETCH(int, units);
        const TZoomControls c = ZoomControlsOf(zoom);
        QCOMPARE(c.tens, tens);
        QCOMPARE(c.units, units);
    }

    // The cloud's part: taken from one cloud, written, read, and put on a fresh cloud.
    void cloudView()
    {
        // Declared before the clouds and so destroyed after them; all three clouds are made with
        // it.
        vxtest::Images im;
        auto a = vxtest::MakeCloud(im, 5, 4);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j)
                a->SetValue(i, j, float(i * j + j));
        // Axes, zoom, angle and frame are all set away from the values a reader would fall back
        // to, so a field that was not carried over would stand out.
        a->SetOrt1(1);
        a->SetOrt2(3);
        a->Zoom = 2.5f;
        a->Gamma = 30;
        for (int j = 0; j < 4; ++j) {
            // Four components of 0.5 make a vector of length 1, since 4 * 0.25 = 1.
            a->SetNormal(j, 0.5f);
            a->RankParam(j);
        }
        // RankParam() ran for all four parameters, but only number 2 is switched on, so the
        // project must show 0, 0, 1, 0 and not merely which parameters have been ranked.
        a->SetRanked(2, 1);
        a->Rebuild();
        // Any frame but 0 will do: the normal shown is then a turned one, and the file must record
        // that instead of the one the turn began with.
        a->SetFrame(17);
        auto *g = new vx::TXGroup;
        g->Name = QStringLiteral("G");
        g->Color = 0x0000FF;
        g->Note = QStringList{QStringLiteral("n")};
        a->Groups.Add(g);
        a->GetPoint(1).SetGroupId(g->Id);
        a->GetPoint(4).SetGroupId(g->Id);

        // The sample brings two groups and other flags of its own. Finding one group and the
        // cloud's flags afterwards shows that TakeCloudView() replaces these fields and does not
        // add to them.
        TProject p = sampleProject(0, path("x.xls"));
        TakeCloudView(*a, p);
        QCOMPARE(p.Dimension, 4);
        QCOMPARE(p.Ranked, (QList<int>{0, 0, 1, 0}));
        QCOMPARE(p.Groups.size(), 1);
        QCOMPARE(p.Groups[0].Members, (QList<int>{1, 4}));
        const QString file = path(QStringLiteral("cloud.vx2"));
        QVERIFY(WriteProject(file, p, writeContext()).ok);
        const TReadResult r = ReadProject(file, readContext());
        QVERIFY(r.ok);

        auto b = vxtest::MakeCloud(im, 5, 4);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j)
                b->SetValue(i, j, float(i * j + j));
        for (int j = 0; j < 4; ++j)
            b->RankParam(j);
        // The axes are put on the cloud before its view is applied. The normal generated next is a
        // different one on purpose, so that it has to be replaced by the one from the file.
        b->SetOrt1(r.project.Ort1);
        b->SetOrt2(r.project.Ort2);
        b->GenerateNormal();
        QList<TMessage> messages;
        ApplyCloudView(*b, r.project, &messages);
        QVERIFY(messages.isEmpty());
        // The turn starts from the normal that was on screen when the file was written.
        QCOMPARE(b->Frame, 0);
        for (int j = 0; j < 4; ++j) {
            QCOMPARE(b->GetRanked(j), a->GetRanked(j));
            // Compares the normal of the first cloud at frame 17 with that of the second at frame
            // 0. They agree only up to the rounding of text and floats, hence the tolerance.
            QVERIFY(qAbs(b->GetNormalCos(j) - a->GetNormalCos(j)) < 1e-6f);
        }
        QCOMPARE(b->Groups.Count(), 1);
        QCOMPARE(b->Groups.Get(0)->Name, QStringLiteral("G"));
        for (int i = 0; i < 5; ++i) {
            const bool member = i == 1 || i == 4;
            // A negative group id means no group. Members take the group's colour, while the
            // others keep the cloud's own point colour.
            QCOMPARE(b->GetPoint(i).GroupId() >= 0, member);
            QCOMPARE(b->GetPoint(i).Color(), member ? vx::TColor(0x0000FF) : b->PointColor);
        }

        // A smaller cloud: members beyond it are left out; list items beyond it are not read.
        auto c = vxtest::MakeCloud(im, 3, 3);
        TProject q = r.project;
        // With three parameters only the first three items are split, so the "x" in fourth place
        // is never parsed and causes no message. Likewise object 4 of the group does not exist
        // among three objects, and only object 1 joins.
        q.RankedText = QStringLiteral("1;0;0;x;");
        ApplyCloudView(*c, q, &messages);
        QVERIFY(messages.isEmpty());
        QCOMPARE(c->GetRanked(0), std::uint8_t(1));
        QCOMPARE(c->Groups.Get(0)->Name, QStringLiteral("G"));
        QCOMPARE(c->GetPoint(1).GroupId(), c->Groups.Get(0)->Id);
    }

    // The file's normal on a cloud loaded with the view kept (its normal still zero): the turn
    // starts from a unit vector in the file's direction; a list without a direction gives a
    // new random normal; the program's own unit normal keeps its exact components.
    void normalOfFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<float>>("expected"); // empty: any unit vector
        // The squares add up to exactly 1, so there is nothing to scale.
        QTest::newRow("as written") << QStringLiteral("0.5;-0.5;0.5;-0.5;")
                                    << QList<float>{0.5f, -0.5f, 0.5f, -0.5f};
        QTest::newRow("longer than 1") << QStringLiteral("0;0;2;0;")
                                       << QList<float>{0.0f, 0.0f, 1.0f, 0.0f};
        // The squares 0.25, 0.09, 0.16 and 0.36 add up to 0.86, whose root 0.9273618 is the length
        // each component is divided by.
        QTest::newRow("hand-edited") << QStringLiteral("0.5;0.3;-0.4;0.6;")
                                     << QList<float>{0.5f / 0.9273618f, 0.3f / 0.9273618f,
                                                     -0.4f / 0.9273618f, 0.6f / 0.9273618f};
        // Missing items count as 0: the vector 3, 4, 0, 0 has length 5 and becomes 0.6, 0.8, 0, 0.
        QTest::newRow("short list") << QStringLiteral("3;4;") << QList<float>{0.6f, 0.8f, 0, 0};
        QTest::newRow("all zero") << QStringLiteral("0;0;0;0;") << QList<float>{};
        QTest::newRow("no NORMAL") << QString() << QList<float>{};
    }
    void normalOfFile()
    {
        QFETCH(QString, text);
        QFETCH(QList<float>, expected);
        vxtest::Images im;
        auto c = vxtest::MakeCloud(im, 5, 4);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j)
                c->SetValue(i, j, float((i + 1) * (j + 2) % 7));
        TProject p;
        p.NormalText = text;
        QList<TMessage> messages;
        ApplyCloudView(*c, p, &messages, QLocale::c());
        QVERIFY(messages.isEmpty());
        // No particular normal can be expected here, so only its length is checked, by the sum of
        // its squares.
        if (expected.isEmpty()) {
            double sum = 0;
            for (float x : c->Normal)
                sum += double(x) * double(x);
            QVERIFY2(qAbs(sum - 1.0) < 1e-5, qPrintable(QString::number(sum)));
        } else {
            for (int j = 0; j < 4; ++j)
                QVERIFY2(qAbs(c->Normal[size_t(j)] - expected[j]) < 1e-6f,
                         qPrintable(QStringLiteral("%1: %2").arg(j).arg(c->Normal[size_t(j)])));
        }
        if (QByteArray(QTest::currentDataTag()) == "as written")
            for (int j = 0; j < 4; ++j)
                QCOMPARE(c->Normal[size_t(j)], expected[j]);
        // Every frame of the turn shows a unit normal.
        for (int k = 0; k < vx::FrameCount; k += 15) {
            c->SetFrame(k);
            double sum = 0;
            for (int j = 0; j < 4; ++j)
                sum += double(c->GetNormalCos(j)) * double(c->GetNormalCos(j));
            QVERIFY2(qAbs(sum - 1.0) < 1e-4, qPrintable(QStringLiteral("frame %1: %2").arg(k).arg(sum)));
        }
    }

    // A normal the program made and wrote comes back with its exact components, also over many
    // parameters, where its length is 1 only up to the rounding of single floats.
    void programNormalKeptExactly()
    {
        vxtest::Images im;
        const int n = 5000;
        auto a = vxtest::MakeCloud(im, 3, n);
        auto b = vxtest::MakeCloud(im, 3, n);
        // Fixed seeds give three normals that are the same in every run. The second cloud is
        // reused, so from the second pass on it already has a normal, which the new one must
        // replace.
        for (int seed = 1; seed <= 3; ++seed) {
            vx::SeedRandom(std::uint32_t(seed));
            a->GenerateNormal();
            QString text;
            // Fifteen significant digits are more than the nine that identify a single float, so
            // the text itself loses nothing.
            for (int j = 0; j < n; ++j)
                text += QString::number(double(a->Normal[size_t(j)]), 'g', 15) + QLatin1Char(';');
            TProject p;
            p.NormalText = text;
            QList<TMessage> messages;
            ApplyCloudView(*b, p, &messages, QLocale::c());
            QVERIFY(messages.isEmpty());
            for (int j = 0; j < n; ++j)
                QCOMPARE(b->Normal[size_t(j)], a->Normal[size_t(j)]);
        }
    }
};

// Runs the tests with a core application only, so no display is needed. The include after it is
// required because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
