// The program run from the command line without a display: pictures and turns of a workbook
// project and of a database project, the same bytes on every run, and the messages and exit
// statuses of bad arguments, bad projects and files that cannot be written.
#include "ExportFixture.h"

#include "export/ExportNames.h"

#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace vx;

namespace {

// status stays -1 and both texts stay empty when the program does not start, crashes or runs out
// of time. Tests that expect 0, 1 or 2 then fail on the status; badProjectsAndSources accepts any
// nonzero status, so there the empty err fails the message check.
struct TRun {
    int status = -1;
    QString err;
    QString out;
};

// The program as a user starts it from a shell without a display.
TRun Vantorix(const QStringList &args, const QString &dir)
{
    // QT_QPA_PLATFORM is removed along with the display variables, so the program must manage
    // without a display by itself and not because the test's own environment chose a platform for
    // it.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Firebird keeps its lock files in this folder; under dir they stay apart from those of other
    // Firebird programs and go away with the temporary folder.
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir + QStringLiteral("/fblock"));
    p.setProcessEnvironment(env);
    // Relative names in the arguments, such as x.png in badArguments_data, resolve against this
    // folder and not the one the test was started from.
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral(VANTORIX_EXE), args);
    TRun r;
    // The limit is four minutes. waitForFinished also returns false when the program could not be
    // started at all.
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

QString Crlf(const QStringList &lines)
{
    // join puts breaks only between lines, so one more is added for the last: A and B give
    // "A\r\nB\r\n". The "two fields" row relies on this when it removes a line together with its
    // break.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool WriteText(const QString &path, const QString &text)
{
    // Latin-1 takes one byte per character, so a complete write returns exactly text.size(). A
    // character outside Latin-1 would be replaced, not reported, so project texts and paths must
    // stay within it.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toLatin1()) == text.size();
}

// The shipped sample workbook (120 samples, five measurements) and database (480 readings).
QString Sample(const QString &name)
{
    // VX_SOURCE_DIR must be set for the test run; without it the path starts at /resources and the
    // copies in initTestCase fail.
    return qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/resources/samples/") + name;
}

QString SheetProject(const QString &source, const QString &extra = QString())
{
    // NORMAL and RANKED hold one entry for each of the five selected fields. The low byte of a
    // colour is red: 65535 is 0x00FFFF, red 255 and green 255, the yellow that
    // frameZeroOfTheTurnIsThePicture looks for.
    QStringList lines{"VX_VERSION=2", "SRC_MODE=0", "PATH=" + source, "SEL_FIELDS=0;1;2;3;4;",
                      "MAIN_FIELD=0", "TIMER_INTERVAL=30", "POINT_SIZE=2", "COLOR_BG=0",
                      "COLOR_DEF=65535", "SHOW_AXIS=1", "DIMENSION=5", "ZOOM=1.2", "GAMMA=30",
                      "ORT1=0", "ORT2=2", "NORMAL=0.5;0.3;-0.4;0.6;0.2;", "RANKED=0;0;0;1;0;"};
    // extra holds whole lines separated by '|', added after the standard ones. It does not replace
    // a line with the same key; a caller that wants that removes the old line itself.
    if (!extra.isEmpty())
        lines << extra.split('|');
    return Crlf(lines);
}

QString DbProject(const QString &db, const QString &sql)
{
    // Six fields are selected, so NORMAL and RANKED have six entries each. This project differs
    // from the sheet one on purpose in what it exercises: white background (16777215 is 0xFFFFFF),
    // no axes and all parameters ranked.
    return Crlf({"VX_VERSION=2", "SRC_MODE=1", "PATH=" + db, "IB_USER_NAME=SYSDBA",
                 "IB_PASSWORD=masterkey", "IB_CHARSET=UTF8", "IB_SQL=" + sql,
                 "SEL_FIELDS=1;3;4;5;6;7;", "MAIN_FIELD=0", "POINT_SIZE=1",
                 "COLOR_BG=16777215", "COLOR_DEF=8388608", "SHOW_AXIS=0", "ZOOM=3", "ORT1=1",
                 "ORT2=2", "NORMAL=0.1;0.2;0.3;-0.5;0.4;0.6;", "RANKED=1;1;1;1;1;1;"});
}

// The query has to fit on the single IB_SQL line of the project, so its two parts are joined by ^
// and not by a line break.
const QString DbSql = QStringLiteral(
    "SELECT STATION, REGION, MDATE, TEMPERATURE, PRESSURE, HUMIDITY, WIND, PRECIPITATION^"
    "FROM MEASUREMENTS");

QStringList TurnFiles(const QString &dir, const QString &chosen, int count, ImageFormat f)
{
    // The names come from the program's own naming helpers, in frame order. For t.png a turn of 36
    // gives t000.png, t010.png, t020.png and so on, and a turn of 72 includes t005.png.
    QStringList names;
    for (int k : TurnFrames(0, count))
        names << dir + '/' + FrameFileName(FrameBaseName(chosen), k, f);
    return names;
}

QList<QByteArray> Bytes(const QStringList &files)
{
    // FileBytes gives an empty array for a file it cannot open, so two missing files would compare
    // equal. Callers must check that the files can be read first.
    QList<QByteArray> all;
    for (const QString &f : files)
        all << vxtest::FileBytes(f);
    return all;
}

} // namespace

class TestExportCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void projectRendersHeadlessTwiceAlike_data();
    void projectRendersHeadlessTwiceAlike();
    void frameZeroOfTheTurnIsThePicture();
    void badArguments_data();
    void badArguments();
    void badProjectsAndSources_data();
    void badProjectsAndSources();
    void unwritableOutput();
    void questionTakesItsDefaultAndIsReported();

private:
    // All tests share this folder: initTestCase fills it, and the others take the projects from it
    // and write their output there, so each needs file names of its own. It is removed with the
    // test object.
    QTemporaryDir dir_;
};

void TestExportCli::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The program works on copies, so a run cannot change the samples in the source tree.
    QVERIFY(QFile::copy(Sample("vantorix-sample.xls"), dir_.filePath("sample.xls")));
    QVERIFY(QFile::copy(Sample("vantorix-sample.fdb"), dir_.filePath("sample.fdb")));
    // QFile::copy carries the permissions over, so a read-only source tree would give a read-only
    // database; the owner gets write access back here.
    QFile(dir_.filePath("sample.fdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(WriteText(dir_.filePath("sheet.vx2"), SheetProject(dir_.filePath("sample.xls"))));
    // The "not a workbook" row also uses db.vx2, as a file that exists but is plain text.
    QVERIFY(WriteText(dir_.filePath("db.vx2"), DbProject(dir_.filePath("sample.fdb"), DbSql)));
}

void TestExportCli::projectRendersHeadlessTwiceAlike_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("args"); // OUT is the last but one argument
    QTest::addColumn<int>("frames");       // 0: one picture
    QTest::addColumn<QSize>("size");
    QTest::newRow("sheet, png picture")
        << "sheet.vx2" << QStringList{"--export-picture", "p.png"} << 0 << QSize(800, 600);
    QTest::newRow("sheet, bmp picture, size")
        << "sheet.vx2" << QStringList{"--size", "320x200", "--export-picture", "p.bmp"} << 0
        << QSize(320, 200);
    QTest::newRow("sheet, png turn")
        << "sheet.vx2" << QStringList{"--export-frames", "36", "--output", "t.png"} << 36
        << QSize(800, 600);
    // The size follows the output here and is joined with an equals sign, so this row covers that
    // spelling as well as the separate one above.
    QTest::newRow("sheet, gif turn")
        << "sheet.vx2" << QStringList{"--export-frames", "40", "--output", "a.gif", "--size=300x240"}
        << 40 << QSize(300, 240);
    QTest::newRow("database, png picture")
        << "db.vx2" << QStringList{"--export-picture", "d.png"} << 0 << QSize(800, 600);
    QTest::newRow("database, bmp turn")
        << "db.vx2" << QStringList{"--export-frames", "36", "--output", "d.bmp", "--size", "200x150"}
        << 36 << QSize(200, 150);
    QTest::newRow("database, gif turn")
        << "db.vx2" << QStringList{"--export-frames", "45", "--output", "d.gif"} << 45
        << QSize(800, 600);
}

void TestExportCli::projectRendersHeadlessTwiceAlike()
{
    QFETCH(QString, project);
    QFETCH(QStringList, args);
    QFETCH(int, frames);
    QFETCH(QSize, size);
    // OUT is found by the option before it, since --size may stand on either side. In the "bmp
    // picture, size" row --export-picture is at 2, so OUT is at 3.
    const int at = args.indexOf(frames ? "--output" : "--export-picture") + 1;
    const QString out = args[at];
    const ImageFormat format = ChosenFormat(out, QString());
    QList<QByteArray> runs[2];
    for (int run = 0; run < 2; ++run) {
        // Each run of each row gets a folder of its own, so the file count below sees only what
        // that run wrote. The row names put spaces and commas in the path; QProcess passes it as
        // one argument.
        const QString sub = dir_.filePath(QStringLiteral("run%1-%2").arg(run).arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(sub));
        QStringList a = args;
        a[at] = sub + '/' + out;
        const TRun r = Vantorix(a << dir_.filePath(project), dir_.path());
        // The error text is compared before the status, so a failing run shows its message and not
        // just a number.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        // A GIF turn is one file holding all frames, while PNG and BMP turns are one file per
        // frame.
        const QStringList files = frames && format != ImageFormat::Gif
                                      ? TurnFiles(sub, out, frames, format)
                                      : QStringList{sub + '/' + out};
        // An exact count also catches leftovers, such as a temporary file not removed.
        QCOMPARE(QDir(sub).entryList(QDir::Files).size(), files.size());
        for (const QString &f : files) {
            QImageReader reader(f);
            QVERIFY2(reader.canRead(), qPrintable(f));
            QCOMPARE(reader.size(), size);
            QCOMPARE(reader.format(), QByteArray(format == ImageFormat::Png   ? "png"
                                                 : format == ImageFormat::Gif ? "gif"
                                                                              : "bmp"));
            // For a GIF turn the frame count is checked inside the file, since the number of files
            // says nothing about it.
            if (format == ImageFormat::Gif)
                QCOMPARE(reader.imageCount(), frames ? frames : 1);
        }
        // The bytes are kept only after each file was found readable, so the final comparison
        // cannot pass on two empty lists of data.
        runs[run] = Bytes(files);
        // Something is drawn: the picture is not one colour.
        const QImage first = QImage(files.first()).convertToFormat(QImage::Format_RGB32);
        // The bottom left pixel is taken as the background, and every pixel that differs from it
        // counts as drawn. Asking for more than 100 keeps a few stray pixels from passing as a
        // picture.
        int drawn = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                drawn += first.pixel(x, y) != first.pixel(0, first.height() - 1);
        QVERIFY(drawn > 100);
    }
    // Whole files are compared, not pixels, so a time stamp or any other value that changes
    // between runs would fail here.
    QCOMPARE(runs[1], runs[0]);
}

void TestExportCli::frameZeroOfTheTurnIsThePicture()
{
    const QString sub = dir_.filePath("zero");
    QVERIFY(QDir().mkpath(sub));
    TRun r = Vantorix({"--export-picture", sub + "/p.png", dir_.filePath("sheet.vx2")}, dir_.path());
    QCOMPARE(r.status, 0);
    r = Vantorix({"--export-frames", "72", "--output", sub + "/t.png", dir_.filePath("sheet.vx2")},
                 dir_.path());
    QCOMPARE(r.status, 0);
    const QImage picture(sub + "/p.png"), zero(sub + "/t000.png"), five(sub + "/t005.png");
    // Both sides are brought to RGB32 so that only the colours count, not the pixel format each
    // file was stored in.
    QCOMPARE(zero.convertToFormat(QImage::Format_RGB32),
             picture.convertToFormat(QImage::Format_RGB32));
    // Without this check a turn that wrote the same frame 72 times would pass.
    QVERIFY(five.convertToFormat(QImage::Format_RGB32) !=
            picture.convertToFormat(QImage::Format_RGB32));
    // The view it saved: the glyph's numbers of the leading axes 1 and 3 in the point colour
    // (yellow), the background black.
    QCOMPARE(picture.pixel(400, 599), qRgb(0, 0, 0));
    bool yellow = false;
    // The search covers the top left 80 x 80 pixels and stops at the first pixel of exactly the
    // point colour.
    for (int y = 0; y < 80 && !yellow; ++y)
        for (int x = 0; x < 80 && !yellow; ++x)
            yellow = picture.pixel(x, y) == qRgb(255, 255, 0);
    QVERIFY(yellow);
}

void TestExportCli::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    // reason is a piece of text that the error output must contain: the refused argument itself,
    // or a Russian word from the message.
    QTest::addColumn<QString>("reason");
    QTest::newRow("count not offered") << QStringList{"--export-frames", "37", "--output", "x.png", "p.vx2"} << "37";
    QTest::newRow("no output") << QStringList{"--export-frames", "36", "p.vx2"} << "--output";
    // The expected word is "проекта", "of the project"; the next row expects "дважды", "twice".
    QTest::newRow("no project") << QStringList{"--export-picture", "x.png"} << "проекта";
    QTest::newRow("both kinds") << QStringList{"--export-picture", "x.png", "--export-frames", "36", "p.vx2"} << "дважды";
    QTest::newRow("unknown option") << QStringList{"--export-picture", "x.png", "--fast", "p.vx2"} << "--fast";
    // 800 lacks a height, while 8x8 in the next row is well formed and refused for being too
    // small.
    QTest::newRow("bad size") << QStringList{"--export-picture", "x.png", "--size", "800", "p.vx2"} << "800";
    QTest::newRow("tiny size") << QStringList{"--export-picture", "x.png", "--size", "8x8", "p.vx2"} << "8x8";
    // The option stands last, so there is nothing after it to take as its value.
    QTest::newRow("no value") << QStringList{"p.vx2", "--export-picture"} << "--export-picture";
    // OUT names its format by its extension: a turn's files are OUT less its last four
    // characters and a number, so a name without one would put them beside its folder.
    QTest::newRow("turn without extension") << QStringList{"--export-frames", "36", "--output", "out/turn", "p.vx2"} << "out/turn";
    QTest::newRow("picture without extension") << QStringList{"--export-picture", "pic", "p.vx2"} << "pic";
    QTest::newRow("other extension") << QStringList{"--export-picture", "x.jpg", "p.vx2"} << "x.jpg";
}

void TestExportCli::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    // No test creates p.vx2, so the refusal has to come from the arguments alone. Status 2 marks a
    // bad command line, apart from the 1 of a failed export, and the usage line must follow the
    // reason.
    const TRun r = Vantorix(args, dir_.path());
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    QVERIFY(r.err.contains("--export-frames N --output OUT FILE.vx2"));
}

void TestExportCli::badProjectsAndSources_data()
{
    QTest::addColumn<QString>("project"); // file text; empty: no file at all
    QTest::addColumn<QString>("message");
    // Qt Test runs initTestCase before any data function, so the folder and its copies are already
    // there.
    const QString xls = dir_.filePath("sample.xls");
    QTest::newRow("no project file") << QString() << "Не могу открыть файл проекта";
    QTest::newRow("empty PATH") << Crlf({"SRC_MODE=0", "PATH=", "ZOOM=1"})
                                << "Отсутствует значение параметра \"PATH\"";
    QTest::newRow("no source type") << Crlf({"PATH=" + xls, "ZOOM=1"}) << "\"Тип источника\"";
    QTest::newRow("source missing")
        << SheetProject(dir_.filePath("gone.xls")) << "Файл источника данных не найден";
    // The file exists, so the program gets past the "not found" check and fails on opening it as a
    // workbook.
    QTest::newRow("not a workbook") << SheetProject(dir_.filePath("db.vx2")) << "Ошибка при открытии книги";
    // extra appends the short SEL_FIELDS line and replace then takes out the standard one, so the
    // project holds that key once, with two fields.
    QTest::newRow("two fields") << SheetProject(xls, "SEL_FIELDS=0;1;").replace("SEL_FIELDS=0;1;2;3;4;\r\n", "")
                                << "Число полей должно быть не менее трёх";
    // The database and login are good here; the expected text is the name of the missing table,
    // which the error has to pass on.
    QTest::newRow("bad sql") << DbProject(dir_.filePath("sample.fdb"), "SELECT NOTHING FROM NOWHERE")
                             << "NOWHERE";
    QTest::newRow("missing database") << DbProject(dir_.filePath("none.fdb"), DbSql)
                                      << "Файл источника данных не найден";
}

void TestExportCli::badProjectsAndSources()
{
    QFETCH(QString, project);
    QFETCH(QString, message);
    const QString file = dir_.filePath(QStringLiteral("bad-%1.vx2").arg(QTest::currentDataTag()));
    // An empty text means no file is written, so the path given to the program does not exist.
    if (!project.isEmpty())
        QVERIFY(WriteText(file, project));
    const QString out = dir_.filePath(QStringLiteral("bad-%1.png").arg(QTest::currentDataTag()));
    const TRun r = Vantorix({"--export-picture", out, file}, dir_.path());
    QVERIFY2(r.status != 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A failed run must not leave an output file behind, not even an empty one.
    QVERIFY(!QFile::exists(out));
}

void TestExportCli::unwritableOutput()
{
    // None of these folders exists, and the program is expected to report that, not to create
    // them.
    const QString out = dir_.filePath("no/such/folder/p.png");
    TRun r = Vantorix({"--export-picture", out, dir_.filePath("sheet.vx2")}, dir_.path());
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err.trimmed(),
             QStringLiteral("Ошибка экспорта изображения: Не могу создать файл \"") + out + '"');
    // A turn stops at the first file it cannot write; the files before it stay.
    const QString sub = dir_.filePath("blocked");
    // A folder takes the name of the third frame's file. It cannot be opened for writing whatever
    // rights the user has, so this works for root too, unlike a read-only file.
    QVERIFY(QDir().mkpath(sub + "/t020.png"));
    r = Vantorix({"--export-frames", "36", "--output", sub + "/t.png", dir_.filePath("sheet.vx2")},
                 dir_.path());
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("Не могу сохранить изображение в файл \"" + sub + "/t020.png\""),
             qPrintable(r.err));
    QVERIFY(QFile::exists(sub + "/t000.png") && QFile::exists(sub + "/t010.png"));
}

void TestExportCli::questionTakesItsDefaultAndIsReported()
{
    // A workbook with a text among the numbers: the window would ask whether to go on.
    const QString book = dir_.filePath("text.xls");
    QProcess py;
    // The script needs the xlwt module. It writes a header and 20 rows, then puts abc over the
    // number in row 5, column 2; xlwt refuses a second write to a cell unless cell_overwrite_ok is
    // set. The path after the script text arrives as sys.argv[1].
    py.start("/usr/bin/python3",
             {"-c", "import sys, xlwt\n"
                    "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('s', cell_overwrite_ok=True)\n"
                    "for c, h in enumerate(['N', 'A', 'B', 'C']): ws.write(0, c, h)\n"
                    "for r in range(1, 21):\n"
                    "    ws.write(r, 0, 'o%d' % r)\n"
                    "    for c in range(1, 4): ws.write(r, c, r * c % 7 + c)\n"
                    "ws.write(5, 2, 'abc')\n"
                    "wb.save(sys.argv[1])\n",
              book});
    QVERIFY(py.waitForFinished(60000) && py.exitCode() == 0);
    const QString project = dir_.filePath("text.vx2");
    // Column 2, which holds abc, is among the selected fields 0, 1 and 2, so loading has to meet
    // it.
    QVERIFY(WriteText(project, Crlf({"SRC_MODE=0", "PATH=" + book, "SEL_FIELDS=0;1;2;",
                                     "MAIN_FIELD=0", "ZOOM=1", "NORMAL=0.3;0.5;0.7;"})));
    const QString out = dir_.filePath("text.png");
    const TRun r = Vantorix({"--export-picture", out, project}, dir_.path());
    // The default answer is to go on, so the run succeeds and still writes a picture, while the
    // error, the text that caused it and the answer taken are all reported on the error output.
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.contains("Ошибка: Ошибка преобразования строки в число с плавающей запятой"),
             qPrintable(r.err));
    QVERIFY2(r.err.contains("abc"), qPrintable(r.err));
    QVERIFY2(r.err.contains("Продолжить процесс?\n-> OK (ответ по умолчанию)"), qPrintable(r.err));
    QVERIFY(!QImage(out).isNull());
}

QTEST_MAIN(TestExportCli)
#include "tst_export_cli.moc"
