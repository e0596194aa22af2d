// The export core without a window: names of the files of a turn, the format a chosen name
// asks for, the picture with and without the glyph, the frame loop's files, stops and
// failures, and the animated GIF read back through giflib.
#include "ExportFixture.h"

#include "export/ExportNames.h"
#include "export/ExportTurn.h"
#include "export/ImageFiles.h"

#include <QTemporaryDir>
#include <QtTest>
#include <gif_lib.h>

using namespace vx;

namespace {

// Stands in for the window: it notes each frame shown and each finished count in the order
// reported, and can ask for a stop at a chosen point.
struct TRecordingFeedback : TExportFeedback {
    QList<int> shown;
    QList<int> done;
    int stopAt = -1; // asks to stop once this many files are written
    void FrameShown(int frame) override { shown << frame; }
    bool Written(int d, int) override
    {
        done << d;
        // True asks the export to stop. With stopAt 5 the counts 1 to 4 return false and 5 returns
        // true; the default -1 never stops.
        return stopAt >= 0 && d >= stopAt;
    }
};

// Sets the three fields that the separate-file tests vary and leaves the rest at their defaults. A
// GIF job needs a palette as well, which the caller has to add.
TTurnJob Job(const QString &chosen, int count, ImageFormat format)
{
    TTurnJob job;
    job.chosenName = chosen;
    job.count = count;
    job.format = format;
    return job;
}

// Takes a base that FrameBaseName has already shortened, not the chosen name; passing the full
// name would leave its extension in the middle of each result.
QStringList Names(const QString &base, const std::vector<int> &frames, ImageFormat f)
{
    QStringList names;
    for (int k : frames)
        names << FrameFileName(base, k, f);
    return names;
}

// Reads a GIF with giflib; null on failure.
struct TGifRead {
    // Owned by this object and closed in the destructor. Both loopsForever() and frame() use it
    // unchecked, so a test must verify it is not null first.
    GifFileType *gif = nullptr;
    explicit TGifRead(const QString &path)
    {
        int err = 0;
        gif = DGifOpenFileName(QFile::encodeName(path).constData(), &err);
        // DGifSlurp reads the whole file into SavedImages, which the methods below index. If it
        // fails, the handle is closed here and set to null, so the destructor does not close it a
        // second time.
        if (gif && DGifSlurp(gif) != GIF_OK) {
            DGifCloseFile(gif, &err);
            gif = nullptr;
        }
    }
    ~TGifRead()
    {
        int err = 0;
        if (gif)
            DGifCloseFile(gif, &err);
    }
    // Searches the extension blocks stored before the first frame for the 11-byte looping mark.
    // Its data follows as the next block: three bytes, a 1 and then the repeat count with the low
    // byte first. A count of 0 means repeat without end.
    bool loopsForever() const
    {
        for (int k = 0; k < gif->SavedImages[0].ExtensionBlockCount; ++k) {
            const ExtensionBlock &b = gif->SavedImages[0].ExtensionBlocks[k];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
                const ExtensionBlock &sub = gif->SavedImages[0].ExtensionBlocks[k + 1];
                return sub.ByteCount == 3 && sub.Bytes[0] == 1 && sub.Bytes[1] == 0 &&
                       sub.Bytes[2] == 0;
            }
        }
        return false;
    }
    // Frame k decoded to 0xFFRRGGBB pixels.
    QImage frame(int k) const
    {
        const SavedImage &s = gif->SavedImages[k];
        // A frame's own colour table takes precedence; the table shared by the whole file is used
        // when it has none.
        const ColorMapObject *map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
        QImage img(s.ImageDesc.Width, s.ImageDesc.Height, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // RasterBits holds one index per pixel, row after row without padding. At width
                // 120, the pixel x = 5, y = 2 is entry 245.
                const GifColorType c = map->Colors[s.RasterBits[y * img.width() + x]];
                img.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
            }
        return img;
    }
};

} // namespace

// Each test makes its own folder or cloud where it needs one, so no state passes from one test to
// the next.
class TestExportCore : public QObject
{
    Q_OBJECT
private slots:
    void turnFrameNumbers_data();
    void turnFrameNumbers();
    void frameFileNames_data();
    void frameFileNames();
    void chosenFormat_data();
    void chosenFormat();
    void nearestOfferedCount_data();
    void nearestOfferedCount();
    void gifDelay_data();
    void gifDelay();
    void pictureWithAndWithoutGlyph();
    void turnFromFrameSevenWritesItsFilesAndComesBack();
    void turnIsTheSameOnOneCoreAndOnAllAndOnRepeat();
    void stopKeepsTheFilesWrittenAndComesBack();
    void writeFailureStopsAndKeepsTheFilesBefore();
    void animationReadBack();
    void stoppedAnimationLeavesTheOldFile();
    void pictureResizedDuringTheTurn();
    void pixelsOutsideThePaletteTakeTheNearest();
    void pngKeepsEveryColour_data();
    void pngKeepsEveryColour();
};

// The step is 360 / count and numbers wrap at 360. From 359 with 40 frames the step is 9: 368
// wraps to 8, then 17, and the last is 359 + 351 = 710, which wraps to 350.
void TestExportCore::turnFrameNumbers_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("head"); // the first three
    QTest::addColumn<int>("last");
    QTest::newRow("7 x 72") << 7 << 72 << QList<int>{7, 12, 17} << 2;
    QTest::newRow("0 x 72") << 0 << 72 << QList<int>{0, 5, 10} << 355;
    QTest::newRow("0 x 36") << 0 << 36 << QList<int>{0, 10, 20} << 350;
    QTest::newRow("0 x 360") << 0 << 360 << QList<int>{0, 1, 2} << 359;
    QTest::newRow("359 x 40") << 359 << 40 << QList<int>{359, 8, 17} << 350;
    QTest::newRow("100 x 45") << 100 << 45 << QList<int>{100, 108, 116} << 92;
}

void TestExportCore::turnFrameNumbers()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QList<int>, head);
    QFETCH(int, last);
    const std::vector<int> f = TurnFrames(start, count);
    // Checked before the head is taken, because a failed QCOMPARE leaves the test and so keeps
    // begin() + 3 within the vector.
    QCOMPARE(int(f.size()), count);
    QCOMPARE(QList<int>(f.begin(), f.begin() + 3), head);
    QCOMPARE(f.back(), last);
    // One whole turn: every frame number once, each 360 / count after the one before.
    QCOMPARE(int(QSet<int>(f.begin(), f.end()).size()), count);
    for (std::size_t i = 1; i < f.size(); ++i)
        QCOMPARE((f[i] - f[i - 1] + 360) % 360, 360 / count);
}

void TestExportCore::frameFileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("frame");
    // The format travels as a plain int, which QtTest can store and print, and is cast back to the
    // enum where it is used.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::newRow("completed name") << "/d/turn.bmp" << 0 << int(ImageFormat::Bmp)
                                    << "/d/turn000.bmp";
    QTest::newRow("two digits") << "/d/turn.bmp" << 85 << int(ImageFormat::Bmp)
                                << "/d/turn085.bmp";
    QTest::newRow("three digits") << "/d/turn.bmp" << 355 << int(ImageFormat::Bmp)
                                  << "/d/turn355.bmp";
    QTest::newRow("png") << "/d/turn.png" << 7 << int(ImageFormat::Png) << "/d/turn007.png";
    // The base is the chosen name without its last four characters, whatever they are: "/d/shots"
    // becomes "/d/s".
    QTest::newRow("no extension loses four all the same")
        << "/d/shots" << 5 << int(ImageFormat::Bmp) << "/d/s005.bmp";
    // Cutting four from "/d/a.jpeg" leaves the dot, hence "a.010.png".
    QTest::newRow("longer extension") << "/d/a.jpeg" << 10 << int(ImageFormat::Png)
                                      << "/d/a.010.png";
    QTest::newRow("shorter than four") << "abc" << 0 << int(ImageFormat::Bmp) << "000.bmp";
    // Four characters are cut, not bytes, and the new extension is the lower-case one of the
    // format rather than the one typed.
    QTest::newRow("cyrillic") << "/д/оборот.BMP" << 90 << int(ImageFormat::Bmp)
                              << "/д/оборот090.bmp";
}

void TestExportCore::frameFileNames()
{
    QFETCH(QString, chosen);
    QFETCH(int, frame);
    QFETCH(int, format);
    QFETCH(QString, name);
    QCOMPARE(FrameFileName(FrameBaseName(chosen), frame, ImageFormat(format)), name);
}

// A known extension decides first, in either case of letters; without one the filter decides; with
// neither, the result is BMP.
void TestExportCore::chosenFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("format");
    const QString bmp = QStringLiteral("Растровые изображения (*.BMP)");
    const QString png = QStringLiteral("PNG (*.png)");
    const QString gif = QStringLiteral("GIF (*.gif)");
    QTest::newRow("bmp by filter") << "x.bmp" << bmp << int(ImageFormat::Bmp);
    QTest::newRow("typed png beats bmp filter") << "x.PNG" << bmp << int(ImageFormat::Png);
    QTest::newRow("typed bmp beats png filter") << "x.bmp" << png << int(ImageFormat::Bmp);
    QTest::newRow("unknown extension, png filter") << "x.dat" << png << int(ImageFormat::Png);
    // The dot belongs to the folder's name, so "dir.v/x" counts as having no extension and the
    // filter is asked.
    QTest::newRow("no extension, gif filter") << "dir.v/x" << gif << int(ImageFormat::Gif);
    QTest::newRow("nothing known") << "x" << QString() << int(ImageFormat::Bmp);
    QTest::newRow("typed gif") << "x.gif" << bmp << int(ImageFormat::Gif);
}

void TestExportCore::chosenFormat()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(int, format);
    QCOMPARE(int(ChosenFormat(name, filter)), format);
}

void TestExportCore::nearestOfferedCount_data()
{
    QTest::addColumn<int>("remembered");
    QTest::addColumn<int>("offered");
    // One row for each offered count, which must map to itself, so opening and confirming the
    // dialog never changes a valid setting.
    for (int c : ExportFrameCounts)
        QTest::addRow("%d itself", c) << c << c;
    QTest::newRow("70") << 70 << 72;
    QTest::newRow("100") << 100 << 90;
    // 38 is 2 away from both neighbours; a tie goes to the smaller count.
    QTest::newRow("38 between 36 and 40") << 38 << 36;
    QTest::newRow("0") << 0 << 36;
    QTest::newRow("negative") << -72 << 36;
    QTest::newRow("huge") << 1000000 << 360;
}

void TestExportCore::nearestOfferedCount()
{
    QFETCH(int, remembered);
    QFETCH(int, offered);
    QCOMPARE(NearestExportFrameCount(remembered), offered);
    // Checks the expected value itself, so a row cannot ask for a count the dialog does not offer.
    QVERIFY(IsExportFrameCount(offered));
}

// GIF delays are hundredths of a second. Milliseconds are divided by 10 and rounded to the
// nearest, with 2 as the least: 25 gives 3, which rules out cutting off, and 34 gives 3, which
// rules out rounding up.
void TestExportCore::gifDelay_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("delay");
    QTest::newRow("1 ms") << 1 << 2;
    QTest::newRow("10 ms (default)") << 10 << 2;
    QTest::newRow("20 ms") << 20 << 2;
    QTest::newRow("25 ms") << 25 << 3;
    QTest::newRow("34 ms") << 34 << 3;
    QTest::newRow("100 ms") << 100 << 10;
}

void TestExportCore::gifDelay()
{
    QFETCH(int, interval);
    QFETCH(int, delay);
    QCOMPARE(GifDelayFor(interval), delay);
}

void TestExportCore::pictureWithAndWithoutGlyph()
{
    vxtest::TExportCloud c(400, 4);
    const QImage picture = c.drawn(30);
    const QImage glyph = c.axis.Bitmap().copy();
    // The glyph's bottom left pixel supplies its transparent colour: wherever the glyph has this
    // colour, the picture shows through.
    const QRgb key = glyph.pixel(0, glyph.height() - 1);
    // A null glyph must return the picture unchanged, and the position given with it has no
    // effect.
    QCOMPARE(ComposePicture(picture, nullptr, QPoint(5, 5)), picture);
    // Over the middle of the cloud, and partly outside the picture at its top left.
    const QPoint middle(picture.width() / 2 - 40, picture.height() / 2 - 40);
    const QPoint corner(-30, -20);
    QImage shown;
    for (const QPoint at : {middle, corner}) {
        shown = ComposePicture(picture, &glyph, at);
        QCOMPARE(shown.size(), picture.size());
        int glyphPixels = 0, seenThrough = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // Turns a picture position into a glyph position. With the glyph at (-30, -20),
                // picture pixel (0, 0) lies over glyph pixel (30, 20), and the part further up and
                // left is cut off.
                const QPoint g(x - at.x(), y - at.y());
                const bool over = glyph.rect().contains(g) && glyph.pixel(g) != key;
                QCOMPARE(shown.pixel(x, y), over ? glyph.pixel(g) : picture.pixel(x, y));
                glyphPixels += over;
                // Counts pixels inside the glyph's rectangle where the glyph is transparent and
                // the picture holds something other than that same colour.
                seenThrough += glyph.rect().contains(g) && !over && picture.pixel(x, y) != key;
            }
        QVERIFY(glyphPixels > 10); // rays and numbers are there
        // Asked for over the middle alone, since at the corner there may be no points of the cloud
        // beneath the glyph.
        if (at == middle)
            QVERIFY(seenThrough > 0); // and points show between them
    }
    // The copy is its own: drawing the next frame leaves it as it was.
    const QImage before = shown.copy();
    // Called for its effect on the shared drawing bitmap; the returned image is not needed.
    c.drawn(200);
    QCOMPARE(shown, before);
}

void TestExportCore::turnFromFrameSevenWritesItsFilesAndComesBack()
{
    QTemporaryDir dir;
    vxtest::TExportCloud c(300, 5);
    for (const bool glyph : {false, true}) {
        // Set again in each pass, because the comparisons at the end of the previous pass drew
        // other frames.
        c.cloud->SetFrame(7);
        const QString chosen = dir.filePath(glyph ? "withglyph.png" : "turn.png");
        const QPoint at(10, 12);
        TCloudFrames frames(*c.cloud, glyph, at);
        TRecordingFeedback fb;
        const TTurnJob job = Job(chosen, 72, ImageFormat::Png);
        const TTurnResult r = ExportTurn(frames, job, fb);
        QCOMPARE(int(r.outcome), int(TurnOutcome::Done));
        const std::vector<int> turn = TurnFrames(7, 72);
        QCOMPARE(r.written, Names(FrameBaseName(chosen), turn, ImageFormat::Png));
        QCOMPARE(r.written.first(), FrameBaseName(chosen) + "007.png");
        QCOMPARE(r.written.at(1), FrameBaseName(chosen) + "012.png");
        QCOMPARE(r.written.last(), FrameBaseName(chosen) + "002.png");
        // The frames are reported to the feedback in turn order, which lets the window's navigator
        // follow them.
        QCOMPARE(fb.shown, QList<int>(turn.begin(), turn.end()));
        QCOMPARE(fb.done.size(), 72);
        QCOMPARE(fb.done.last(), 72);
        // Has to be checked before drawn() is used below, as that draws other frames.
        QCOMPARE(c.cloud->Frame, 7);
        QVERIFY(!QFile::exists(chosen)); // the chosen name itself is never written
        QCOMPARE(QDir(dir.path()).entryList({glyph ? "withglyph*" : "turn*"}).size(), 72);
        // Each file holds its own frame as the screen shows it.
        for (int k : {7, 12, 357, 2}) {
            QImage drawn = c.drawn(k);
            if (glyph)
                drawn = ComposePicture(drawn, &c.axis.Bitmap(), at);
            const QImage file(FrameFileName(FrameBaseName(chosen), k, ImageFormat::Png));
            QCOMPARE(file.convertToFormat(QImage::Format_RGB32), drawn);
        }
        // Neighbouring frames must really differ, or the comparisons above could not tell a file
        // holding the wrong frame from a right one.
        QVERIFY(c.drawn(12) != c.drawn(17));
    }
}

void TestExportCore::turnIsTheSameOnOneCoreAndOnAllAndOnRepeat()
{
    QTemporaryDir dir;
    vxtest::TExportCloud c(500, 4);
    for (const ImageFormat format : {ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Gif}) {
        QList<QByteArray> runs[3];
        // Run 0 uses a different thread setting from the others. Comparing run 1 with run 0 sets
        // the two settings against each other; comparing run 2 with run 1 repeats the same one.
        const int threads[3] = {1, 0, 0};
        for (int run = 0; run < 3; ++run) {
            // A folder for each run keeps the file names alike and stops a later run from
            // overwriting the files of an earlier one.
            const QString chosen =
                dir.filePath(QStringLiteral("r%1/t").arg(run) + FormatExtension(format));
            QDir().mkpath(QFileInfo(chosen).path());
            TCloudFrames frames(*c.cloud, true, QPoint(5, 5));
            TRecordingFeedback fb;
            TTurnJob job{chosen, 36, format, 2, frames.Palette(), threads[run]};
            const TTurnResult r = ExportTurn(frames, job, fb);
            QCOMPARE(int(r.outcome), int(TurnOutcome::Done));
            QCOMPARE(r.written.size(), format == ImageFormat::Gif ? 1 : 36);
            for (const QString &f : r.written)
                runs[run] << vxtest::FileBytes(f);
            // Two runs of empty files would compare equal, so the content is checked first. The
            // size check above guarantees that there is a first entry.
            QVERIFY(!runs[run].first().isEmpty());
        }
        // Bytes are compared, not pixels, and in turn order, so even a difference in compression
        // or in the order of the files would fail.
        QCOMPARE(runs[1], runs[0]);
        QCOMPARE(runs[2], runs[1]);
    }
}

void TestExportCore::stopKeepsTheFilesWrittenAndComesBack()
{
    QTemporaryDir dir;
    vxtest::TExportCloud c(300, 4);
    c.cloud->SetFrame(100);
    TCloudFrames frames(*c.cloud, false, QPoint());
    TRecordingFeedback fb;
    fb.stopAt = 5;
    const QString chosen = dir.filePath("stop.bmp");
    const TTurnJob job = Job(chosen, 90, ImageFormat::Bmp);
    const TTurnResult r = ExportTurn(frames, job, fb);
    QCOMPARE(int(r.outcome), int(TurnOutcome::Cancelled));
    // The feedback hears of five files, though more may exist: work already under way when the
    // stop is asked for can still be written, and then appears in r.written.
    QCOMPARE(fb.done.size(), 5); // no file is reported after the stop
    // The files written are the first ones of the turn, none skipped, all still there.
    QVERIFY(r.written.size() >= 5 && r.written.size() < 90);
    const QStringList all = Names(FrameBaseName(chosen), TurnFrames(100, 90), ImageFormat::Bmp);
    // Comparing with the beginning of the turn of equal length shows that the extra files, if any,
    // follow on without a gap.
    QCOMPARE(r.written, all.mid(0, r.written.size()));
    // The folder must hold exactly what the result lists, so nothing is written without being
    // reported.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), r.written.size());
    for (const QString &f : r.written)
        QVERIFY(!QImage(f).isNull());
    QCOMPARE(c.cloud->Frame, 100);
}

void TestExportCore::writeFailureStopsAndKeepsTheFilesBefore()
{
    QTemporaryDir dir;
    vxtest::TExportCloud c(300, 4);
    const QString chosen = dir.filePath("fail.png");
    // A folder stands where the fourth file would go: that file cannot be written.
    const QString blocked = FrameFileName(FrameBaseName(chosen), 30, ImageFormat::Png);
    QVERIFY(QDir().mkdir(blocked));
    // An older file of the turn is replaced without a question.
    const QString older = FrameFileName(FrameBaseName(chosen), 0, ImageFormat::Png);
    {
        // The inner braces close this file before the export replaces it.
        QFile f(older);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    c.cloud->SetFrame(0);
    TCloudFrames frames(*c.cloud, true, QPoint(0, 0));
    TRecordingFeedback fb;
    const TTurnJob job = Job(chosen, 36, ImageFormat::Png);
    const TTurnResult r = ExportTurn(frames, job, fb);
    QCOMPARE(int(r.outcome), int(TurnOutcome::Failed));
    QCOMPARE(r.failedFile, blocked);
    const QStringList all = Names(FrameBaseName(chosen), TurnFrames(0, 36), ImageFormat::Png);
    // The three files before the failure must be there. Those after it are not pinned down, since
    // some may have been finished already; the checks below require just that the blocked one is
    // absent and the turn incomplete.
    QCOMPARE(r.written.mid(0, 3), all.mid(0, 3));
    QVERIFY(!r.written.contains(blocked));
    QVERIFY(r.written.size() < 36);
    for (const QString &f : all.mid(0, 3))
        QVERIFY(!QImage(f).isNull());
    QVERIFY(vxtest::FileBytes(older) != "old");
    // The starting frame is restored after a failure just as after a finished or stopped turn.
    QCOMPARE(c.cloud->Frame, 0);
}

void TestExportCore::animationReadBack()
{
    QTemporaryDir dir;
    vxtest::TExportCloud c(300, 4, 120, 90, 2);
    // A group of its own colour among the points.
    c.cloud->Groups.Add(new TXGroup());
    // The group and its points get the colour before Palette() is called below, so that the
    // palette includes it and the frames without the glyph can match exactly.
    c.cloud->Groups.Get(0)->Color = 0x00FF00;
    for (int i = 0; i < 100; ++i) {
        c.cloud->GetPoint(i).SetGroupId(c.cloud->Groups.Get(0)->Id);
        c.cloud->GetPoint(i).SetColor(0x00FF00);
    }
    for (const bool glyph : {false, true}) {
        c.cloud->SetFrame(20);
        const QString chosen = dir.filePath(glyph ? "g.gif" : "turn.gif");
        TCloudFrames frames(*c.cloud, glyph, QPoint(3, 4));
        TRecordingFeedback fb;
        // GifDelayFor(30) gives 3 hundredths of a second, the delay read back from each frame's
        // control block below.
        TTurnJob job{chosen, 40, ImageFormat::Gif, GifDelayFor(30), frames.Palette()};
        const TTurnResult r = ExportTurn(frames, job, fb);
        QCOMPARE(int(r.outcome), int(TurnOutcome::Done));
        QCOMPARE(r.written, QStringList{chosen});
        QCOMPARE(fb.done.size(), 40);
        QCOMPARE(c.cloud->Frame, 20);

        TGifRead g(chosen);
        QVERIFY(g.gif);
        QCOMPARE(g.gif->ImageCount, 40);
        QCOMPARE(g.gif->SWidth, 120);
        QCOMPARE(g.gif->SHeight, 90);
        QVERIFY(g.loopsForever());
        for (int k = 0; k < g.gif->ImageCount; ++k) {
            GraphicsControlBlock gcb;
            QCOMPARE(DGifSavedExtensionToGCB(g.gif, k, &gcb), GIF_OK);
            QCOMPARE(gcb.DelayTime, 3);
        }
        // Frames in turn order; without the glyph every colour is in the palette and the
        // frames are exact; the glyph's smoothed digits take the nearest shades.
        const std::vector<int> turn = TurnFrames(20, 40);
        for (int i : {0, 1, 39}) {
            QImage drawn = c.drawn(turn[std::size_t(i)]);
            if (glyph)
                drawn = ComposePicture(drawn, &c.axis.Bitmap(), QPoint(3, 4));
            const QImage got = g.frame(i);
            if (!glyph) {
                QCOMPARE(got, drawn.convertToFormat(QImage::Format_RGB32));
                continue;
            }
            int far = 0;
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) {
                    const QRgb a = got.pixel(x, y), b = drawn.pixel(x, y);
                    // Adds 1 for a pixel whose three channel differences sum to more than 24.
                    // Differences of 10, 10 and 4 still pass; one more in any channel would count
                    // the pixel as wrong.
                    far += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                               qAbs(qBlue(a) - qBlue(b)) >
                           24;
                }
            QCOMPARE(far, 0);
        }
    }
}

void TestExportCore::stoppedAnimationLeavesTheOldFile()
{
    QTemporaryDir dir;
    vxtest::TExportCloud c(100, 3, 80, 60);
    const QString chosen = dir.filePath("a.gif");
    {
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("older animation");
    }
    TCloudFrames frames(*c.cloud, false, QPoint());
    TRecordingFeedback fb;
    // A stop after three frames would leave three usable files in a turn of pictures, but a part
    // of an animation is dropped whole.
    fb.stopAt = 3;
    TTurnJob job{chosen, 36, ImageFormat::Gif, 2, frames.Palette()};
    const TTurnResult r = ExportTurn(frames, job, fb);
    QCOMPARE(int(r.outcome), int(TurnOutcome::Cancelled));
    QVERIFY(r.written.isEmpty());
    QCOMPARE(vxtest::FileBytes(chosen), QByteArray("older animation"));
    // The older file is the sole entry left, so the abandoned animation leaves no temporary file
    // beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.gif"});
}

// Frames whose picture changes its size after the second one, as a window resized during the
// export gives them.
class TResizedFrames : public TFrameSource
{
public:
    int frame = 0;
    // Counts calls of Render(), independently of the frame number, and so decides when the size
    // changes.
    int drawn = 0;
    int CurrentFrame() const override { return frame; }
    void SetFrame(int k) override { frame = k; }
    QImage Render() override
    {
        // The counter is raised after the comparison: calls 0 and 1 give 60 x 40, and from call 2
        // on the picture is 30 x 90, narrower but taller, so both cropping and filling up are
        // needed to keep the first size.
        const QSize size = drawn++ < 2 ? QSize(60, 40) : QSize(30, 90);
        QImage img(size, QImage::Format_RGB32);
        img.fill(qRgb(0, 0, 0));
        // The white pixel moves with the frame, so pictures of the same size differ. The remainder
        // keeps it inside the width: frame 70 at width 60 lands on x = 10. Row 5 exists in both
        // sizes.
        img.setPixel(frame % size.width(), 5, qRgb(255, 255, 255));
        return img;
    }
};

void TestExportCore::pictureResizedDuringTheTurn()
{
    QTemporaryDir dir;
    for (const ImageFormat format : {ImageFormat::Gif, ImageFormat::Png}) {
        TResizedFrames frames;
        TRecordingFeedback fb;
        TTurnJob job = Job(dir.filePath("r" + FormatExtension(format)), 36, format);
        // Black and white are the colours these frames use, so no group colours are needed.
        job.palette = MakeGifPalette({}, 0x000000, 0xFFFFFF);
        const TTurnResult r = ExportTurn(frames, job, fb);
        QCOMPARE(int(r.outcome), int(TurnOutcome::Done));
        if (format == ImageFormat::Gif) {
            // One animation of the first frame's size throughout.
            TGifRead g(r.written.first());
            QVERIFY(g.gif);
            QCOMPARE(g.gif->ImageCount, 36);
            for (int k = 0; k < g.gif->ImageCount; ++k) {
                QCOMPARE(g.gif->SavedImages[k].ImageDesc.Width, 60);
                QCOMPARE(g.gif->SavedImages[k].ImageDesc.Height, 40);
            }
        } else {
            // Files keep the size each frame was drawn at.
            QCOMPARE(QImage(r.written.at(1)).size(), QSize(60, 40));
            QCOMPARE(QImage(r.written.at(2)).size(), QSize(30, 90));
        }
    }
}

void TestExportCore::pixelsOutsideThePaletteTakeTheNearest()
{
    // Input colours hold red in the low byte, while palette entries hold it in the high one:
    // 0x0000FF goes in and 0xFF0000 comes out. The repeated red takes no second place, so green is
    // entry 2.
    const TGifPalette p = MakeGifPalette({0x0000FF, 0x0000FF, 0x00FF00}, 0x000000, 0xFFFFFF);
    // Background first, repeats dropped, the glyph colour, then shades towards it.
    QCOMPARE(p.colors.at(0), 0x000000u);
    QCOMPARE(p.colors.at(1), 0xFF0000u); // red in the low byte of a colour word
    QCOMPARE(p.colors.at(2), 0x00FF00u);
    QCOMPARE(p.colors.at(3), 0xFFFFFFu);
    // A GIF pixel is an index of one byte, so a larger palette could not be addressed.
    QVERIFY(p.colors.size() <= 256);
    QImage img(4, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(250, 10, 0)); // near red
    img.setPixel(2, 0, qRgb(0, 0, 0));
    img.setPixel(3, 0, qRgb(0, 240, 20)); // near green
    std::vector<std::uint8_t> idx;
    IndexPixels(img, p, idx);
    // Pure and near red give 1, black gives the background's 0 and near green gives 2, so inexact
    // pixels fall to the closest entry instead of the background.
    QCOMPARE(idx, (std::vector<std::uint8_t>{1, 1, 0, 2}));
}

// 256 is the most an 8-bit palette can hold and 257 the first count beyond it, so these two rows
// test both sides of the limit.
void TestExportCore::pngKeepsEveryColour_data()
{
    QTest::addColumn<int>("colours");
    QTest::newRow("2") << 2;
    QTest::newRow("256") << 256;
    QTest::newRow("257") << 257;
    QTest::newRow("5000") << 5000;
}

void TestExportCore::pngKeepsEveryColour()
{
    QFETCH(int, colours);
    QTemporaryDir dir;
    QImage img(100, 60, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int k = (x * 7 + y * 13) % colours;
            // Different values of k must give different colours. The low byte sets red and blue,
            // the part above it green: k = 0 is (0, 0, 255) and k = 256 is (0, 40, 255), the one
            // colour that pushes the 257 row over the limit.
            img.setPixel(x, y, qRgb(k & 0xFF, (k >> 8) * 40, 255 - (k & 0xFF)));
        }
    const QString f = dir.filePath("c.png");
    QVERIFY(WriteImageFile(img, f, ImageFormat::Png));
    const QImage back(f);
    // Up to 256 colours the file is stored with a palette, beyond that in full colour; the
    // comparison checks both directions at once.
    QCOMPARE(back.format() == QImage::Format_Indexed8, colours <= 256);
    // Converted to RGB32 because a palette image would otherwise differ in format from the source
    // even with identical colours.
    QCOMPARE(back.convertToFormat(QImage::Format_RGB32), img);
}

// Supplies main() and runs the private slots, pairing each test with the _data slot of the same
// name where there is one.
QTEST_MAIN(TestExportCore)
#include "tst_export_core.moc"
