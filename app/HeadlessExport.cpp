/*
 * Takes an export from the command line to the exit status with no window. Main sets up the Qt
 * application, ParseExportArgs checks the arguments, and RunExport reads the project, opens its
 * source, imports the fields into a cloud, sets the saved view and writes one picture or a turn.
 * The small classes at the top take the place of the dialog's lists and the import's host, so
 * listing and import work without widgets. For its run RunExport installs a message function that
 * writes to stderr, and then puts the former one back.
 */
#include "HeadlessExport.h"

#include "Vxres.h"
#include "data/db/Tdm1.h"
#include "data/import/Import.h"
#include "data/import/SourceFields.h"
#include "data/xls/TXLSServer.h"
#include "engine/Messages.h"
#include "engine/XCloud.h"
#include "export/ExportTurn.h"
#include "project/AppConfig.h"
#include "project/ProjectFile.h"
#include "project/ProjectView.h"
#include "view/ViewRules.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstdio>
#include <exception>
#include <set>

namespace vx::headless {

namespace {

const QString OptPicture = QStringLiteral("--export-picture");
const QString OptFrames = QStringLiteral("--export-frames");
const QString OptOutput = QStringLiteral("--output");
const QString OptSize = QStringLiteral("--size");
// Upper bound for each side given with --size; the error text quotes it too.
constexpr int MaxSide = 8192;

void PrintLine(const QString &line)
{
    // The bytes are UTF-8 whatever the locale is, and each line is flushed at once.
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// A message as its box would show it: the title, then the text.
void PrintMessage(MsgKind kind, const QString &text, const QString &title)
{
    // An empty title falls back to the default of the kind; if that is empty too, the text stands
    // alone without a colon.
    const QString t = title.isEmpty() ? defaultTitle(kind) : title;
    PrintLine(t.isEmpty() ? text : t + QStringLiteral(": ") + text);
}

// A question is not asked: it takes the answer its box offers first, and says so.
void PrintQuestion(const QString &title, const QString &text, const QString &answer)
{
    PrintLine(title + QStringLiteral(": ") + text + QStringLiteral("\n-> ") + answer +
              QStringLiteral(" (ответ по умолчанию)"));
}

template <class List> void PrintProjectMessages(const List &messages)
{
    for (const auto &m : messages)
        PrintMessage(m.kind, m.text, m.title);
}

// The name box and the check list of the data-source dialog, without the dialog.
class TNameList : public TFieldNameBox
{
public:
    void Clear() override
    {
        items_.clear();
        index_ = -1;
    }
    void Add(const QString &text) override { items_ << text; }
    int Count() const override { return int(items_.size()); }
    int ItemIndex() const override { return index_; }
    void SetItemIndex(int index) override { index_ = index; }

private:
    QStringList items_;
    int index_ = -1;
};

// Keeps only the check marks, by position in the list. An index out of range reads as unchecked
// and is ignored when set, so callers need no range check of their own.
class TCheckList : public TFieldCheckList
{
public:
    void Clear() override { checks_.clear(); }
    void Add(const QString &) override { checks_.push_back(false); }
    int Count() const override { return int(checks_.size()); }
    bool Checked(int index) const override
    {
        return index >= 0 && index < Count() && checks_[std::size_t(index)];
    }
    void SetChecked(int index, bool checked) override
    {
        if (index >= 0 && index < Count())
            checks_[std::size_t(index)] = checked;
    }

private:
    std::vector<bool> checks_;
};

// The fields for analysis as the data-source dialog would confirm them: the stored entries
// (each followed by ";") that name a usable field, in field order; without stored entries the
// fields the listing checked.
std::vector<int> AnalysisFields(const QString &stored, const TFieldKinds &kinds,
                                const TCheckList &listed)
{
    // The set sorts the field indexes and drops repeats: stored "4;2;2;" gives 2 and 4.
    std::set<int> chosen;
    if (stored.isEmpty()) {
        // p counts rows of the check list and x counts fields. Unusable fields are taken to have
        // no row, so with the kinds usable, unusable, usable the row p = 1 belongs to field x = 2.
        int p = 0;
        for (int x = 0; x < kinds.size(); ++x) {
            if (kinds[x] == TFieldKind::Unusable)
                continue;
            if (listed.Checked(p))
                chosen.insert(x);
            ++p;
        }
    } else {
        const QStringList parts = stored.split(QLatin1Char(';'));
        // What follows the last ";" is not an entry: "2;4;" splits into "2", "4" and "", while
        // "2;4" would yield only 2. Entries that are no number, out of range or unusable are
        // skipped without a message.
        for (int e = 0; e + 1 < parts.size(); ++e) {
            bool ok = false;
            const int x = parts[e].trimmed().toInt(&ok);
            if (ok && x >= 0 && x < kinds.size() && kinds[x] != TFieldKind::Unusable)
                chosen.insert(x);
        }
    }
    return std::vector<int>(chosen.begin(), chosen.end());
}

// The view of the cloud from the project; what the file lacks takes the program's defaults.
struct TView {
    int pointSize;
    TColor back;
    TColor point;
    bool autoProjection, memorize, bmpFrames, squareFrames, glyph;
    int interval;
    explicit TView(const project::TProject &p)
    {
        // Point size and interval are clamped after the default has been filled in, so a value
        // from the file is held to the same range as the program's own.
        const TAppConfig d;
        pointSize = config::ClampPointSize(p.PointSize.value_or(d.PointSize));
        back = p.ColorBg.value_or(d.Col_bg);
        point = p.ColorDef.value_or(d.Col_def);
        autoProjection = p.AutoProjection.value_or(d.AutoProjection != 0);
        memorize = p.MemorProjections.value_or(d.MemorProjections != 0);
        bmpFrames = p.UseBMPFrames.value_or(d.UseBMPFrames != 0);
        squareFrames = p.UseSquareFrames.value_or(d.UseSquareFrames != 0);
        glyph = p.ShowAxis.value_or(d.ShowAxis != 0);
        interval = config::ClampTimerInterval(p.TimerInterval.value_or(d.TimerInterval));
    }
};

// What the import asks: a cloud drawing into the headless picture with the project's view, and
// whether to go on after a value that is no number (the box's first answer: go on).
class THost : public TImportHost
{
public:
    // Only references are kept: the project, the view and both images must outlive the host, and
    // the images also the cloud it makes.
    THost(const project::TProject &p, const TView &v, TXImage &picture, TXImage &axis)
        : p_(p), v_(v), picture_(picture), axis_(axis)
    {
    }
    std::unique_ptr<TXCloud> NewCloud(int pointCount, int paramCount) override
    {
        std::unique_ptr<TXCloud> c;
        // An exception from the constructor becomes a message and a null cloud, so it does not
        // travel through the import.
        try {
            c = std::make_unique<TXCloud>(pointCount, paramCount, v_.pointSize, v_.back, v_.point,
                                          &axis_, &picture_);
        } catch (const std::exception &) {
            PrintMessage(MsgKind::Stop, Vxres::XCMemAllocError, QString());
            return nullptr;
        }
        // A cloud with another point count than the one asked for is given up, here without a
        // message.
        if (c->PointCount != pointCount)
            return nullptr;
        c->Gamma = p_.Gamma;
        c->Zoom = float(p_.Zoom);
        c->SetAutoProjection(v_.autoProjection);
        c->SetMemorizeFrames(v_.memorize);
        c->SetUseBmpFrames(v_.bmpFrames);
        c->SetSquareFrames(v_.squareFrames);
        return c;
    }
    bool ContinueAfter(const QString &failure) override
    {
        PrintQuestion(Vxres::Error,
                      Vxres::StrToFloatError + QStringLiteral(":\n\n") + failure +
                          QStringLiteral("\n\n") + Vxres::ContinueRequest,
                      QStringLiteral("OK"));
        return true;
    }

private:
    const project::TProject &p_;
    const TView &v_;
    TXImage &picture_;
    TXImage &axis_;
};

// Opens the project's source and lists its fields; false when it cannot (the reason printed).
bool OpenSource(const TDataSourceSpec &spec, TXLSServer &xls, Tdm1 &dm, TFieldKinds &kinds,
                TNameList &names, TCheckList &checks)
{
    const QString path = spec.SrcFileName.trimmed();
    if (path.isEmpty()) {
        PrintMessage(MsgKind::Warning, Vxres::NoFileDataSrc, QString());
        return false;
    }
    if (spec.SourceMode == 0) {
        if (!QFileInfo(path).isFile()) {
            PrintMessage(MsgKind::Error,
                         Vxres::NotFoundFileDataSrc + QStringLiteral(" \"") + path + '"',
                         QString());
            return false;
        }
        // The listing runs only if the file opened. It fills kinds, names and checks, from which
        // RunExport later picks the fields and the name field.
        return xls.OpenFile(path, 1) && ListSheetFields(xls, kinds, &names, &checks);
    }
    if (spec.SourceMode == 1) {
        if (!Tdm1::DatabaseExists(path)) {
            PrintMessage(MsgKind::Error,
                         Vxres::NotFoundFileDataSrc + QStringLiteral(" \"") + path + '"',
                         QString());
            return false;
        }
        bool reconnect = false;
        // Connect has to succeed and the database has to report itself connected before the query
        // is looked at.
        if (!dm.Connect(path, spec.IB_User, reconnect, spec.IB_Role, spec.IB_Charset,
                        spec.IB_Password) ||
            !dm.IBDatabase1.Connected())
            return false;
        if (spec.IB_Sql.trimmed().isEmpty()) {
            PrintMessage(MsgKind::Warning, Vxres::EmptySQL, QString());
            return false;
        }
        dm.IBQ_Data.SetSQL(spec.IB_Sql);
        return ListDatabaseFields(dm, kinds, &names, &checks);
    }
    // Reached by a source mode other than 0 or 1.
    PrintMessage(MsgKind::Warning, Vxres::NeedSelectSrcType, QString());
    return false;
}

QString Quoted(const QString &text, const QString &fileName)
{
    return text + QStringLiteral(" \"") + fileName + QLatin1Char('"');
}

struct TSilentFeedback : TExportFeedback {
    bool Written(int, int) override { return false; }
};

} // namespace

// Both spellings count, "--export-picture OUT" and "--export-picture=OUT". The whole list is
// searched, so the option may also follow the project file.
bool IsExportCommand(const QStringList &args)
{
    for (const QString &a : args)
        if (a == OptPicture || a == OptFrames || a.startsWith(OptPicture + '=') ||
            a.startsWith(OptFrames + '='))
            return true;
    return false;
}

QString Usage()
{
    return QStringLiteral("vantorix --export-picture OUT FILE.vx2 [--size WxH]\n"
                          "vantorix --export-frames N --output OUT FILE.vx2 [--size WxH]\n"
                          "  N: 36, 40, 45, 60, 72, 90, 120, 180 or 360; OUT: .bmp, .png or .gif");
}

// Walks the arguments once and checks their combination after the loop, so options and project
// file may come in any order. The first fault ends the parse; error may be null when the reason is
// not wanted.
std::optional<TExportArgs> ParseExportArgs(const QStringList &args, QString *error)
{
    TExportArgs a;
    bool picture = false, frames = false, output = false, size = false;
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    for (int i = 0; i < args.size(); ++i) {
        QString opt = args[i];
        QString value;
        bool inlineValue = false;
        // The split is at the first "=" only: "--output=a=b.png" gives "--output" and "a=b.png". A
        // file name that contains "=" but does not start with "--" stays whole.
        if (opt.startsWith(QStringLiteral("--")) && opt.contains('=')) {
            value = opt.mid(opt.indexOf('=') + 1);
            opt = opt.left(opt.indexOf('='));
            inlineValue = true;
        }
        // Moves i past a value that stands as its own argument, or the loop would take it for the
        // project file. The next argument is taken as it is, even if it starts with "--".
        auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        if (opt == OptPicture || opt == OptFrames || opt == OptOutput || opt == OptSize) {
            if (!takeValue())
                return fail(QStringLiteral("нет значения у %1").arg(opt));
            if (opt == OptPicture) {
                // A command makes one kind of export, so the two options exclude each other as
                // well as their own repetition.
                if (picture || frames)
                    return fail(QStringLiteral("дважды задан вид экспорта"));
                picture = true;
                a.output = value;
            } else if (opt == OptFrames) {
                if (picture || frames)
                    return fail(QStringLiteral("дважды задан вид экспорта"));
                frames = true;
                bool ok = false;
                a.count = value.toInt(&ok);
                if (!ok || !IsExportFrameCount(a.count))
                    return fail(QStringLiteral("число кадров %1 не из 36, 40, 45, 60, 72, 90, "
                                               "120, 180, 360")
                                    .arg(value));
            } else if (opt == OptOutput) {
                if (output)
                    return fail(QStringLiteral("дважды задан %1").arg(opt));
                output = true;
                a.output = value;
            } else {
                if (size)
                    return fail(QStringLiteral("дважды задан %1").arg(opt));
                size = true;
                static const QRegularExpression wxh(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
                const QRegularExpressionMatch m = wxh.match(value);
                // Without a match both sides are 0 and fail the lower bound; at most five digits
                // keep toInt within its range. "1024x768" passes, "9000x600" is over 8192 and is
                // refused.
                const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
                const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
                if (w < 16 || h < 16 || w > MaxSide || h > MaxSide)
                    return fail(QStringLiteral("размер %1 не вида ШxВ от 16x16 до %2x%2")
                                    .arg(value)
                                    .arg(MaxSide));
                a.size = QSize(w, h);
            }
        } else if (opt.startsWith(QStringLiteral("--"))) {
            return fail(QStringLiteral("неизвестный параметр %1").arg(args[i]));
        } else {
            if (!a.project.isEmpty())
                return fail(QStringLiteral("лишний аргумент %1").arg(args[i]));
            a.project = args[i];
        }
    }
    if (!picture && !frames)
        return fail(QStringLiteral("не задан вид экспорта"));
    if (frames && !output)
        return fail(QStringLiteral("не задан %1").arg(OptOutput));
    // --export-picture brings its own OUT and shares a.output with --output, so accepting both
    // would let the later one win.
    if (picture && output)
        return fail(QStringLiteral("%1 задаётся только с %2").arg(OptOutput, OptFrames));
    // Catches an option given with an empty value, such as "--output=".
    if (a.output.isEmpty())
        return fail(QStringLiteral("не задан файл для записи"));
    // The extension names the format; the files of a turn are named from OUT less its last
    // four characters, so without one of these they would land beside OUT's folder.
    if (!FormatOfName(a.output))
        return fail(QStringLiteral("файл для записи %1 не .bmp, .png или .gif").arg(a.output));
    if (a.project.isEmpty())
        return fail(QStringLiteral("не задан файл проекта"));
    a.frames = frames;
    return a;
}

int RunExport(const TExportArgs &args)
{
    const MessageFunction previous = setMessageFunction(PrintMessage);
    // The destructor puts the former message function back on each way out of this function, an
    // exception included.
    struct TRestore {
        MessageFunction fn;
        ~TRestore() { setMessageFunction(std::move(fn)); }
    } restore{previous};

    // The project file, read as the window reads it.
    project::TReadContext context;
    context.programDir = QCoreApplication::applicationDirPath();
    const project::TReadResult read =
        project::ReadProject(QFileInfo(args.project).absoluteFilePath(), context);
    // Printed before ok is tested, so that a failed read still gives its reasons.
    PrintProjectMessages(read.MessagesOf(project::Phase::Source));
    if (!read.ok)
        return BadProject;
    const project::TProject &p = read.project;
    PrintProjectMessages(read.MessagesOf(project::Phase::View));

    // Its source, read as the file says.
    const TDataSourceSpec spec = p.SourceSpec();
    TXLSServer xls;
    // The import reaches this object through the pointer in source, so it has to live until
    // RunImport has returned.
    Tdm1 dm;
    TFieldKinds kinds;
    TNameList names;
    TCheckList checks;
    if (!OpenSource(spec, xls, dm, kinds, names, checks))
        return BadProject;
    const std::vector<int> fields = AnalysisFields(spec.SelFieldIndexes, kinds, checks);
    // An analysis needs three fields: stored "1;4;" leaves two and ends here.
    if (fields.size() < 3) {
        PrintMessage(MsgKind::Info, Vxres::TooFewFields, QString());
        return BadProject;
    }
    // The stored index counts rows of the name box. Outside 0 to Count() - 1 the row selected by
    // the listing is used, which is -1 if it selected none.
    const int nameIndex = spec.MainFieldIndex >= 0 && spec.MainFieldIndex < names.Count()
                              ? spec.MainFieldIndex
                              : names.ItemIndex();
    TImportSource source;
    if (spec.SourceMode == 0) {
        source.kind = TSourceKind::Sheet;
        // The file name is taken while the workbook is still open. The import gets the path and a
        // reader of its own, so the workbook can be closed below.
        source.path = xls.FileName;
        source.sheetReader = &sheetReaderFor(source.path);
        source.sheet.fields = fields;
        source.sheet.nameField = sheetNameField(nameIndex, kinds);
        xls.CloseWorkbook();
    } else {
        source.kind = TSourceKind::Database;
        source.dm = &dm;
        source.query.fields = fields;
        source.query.kinds = kinds;
        // The query gets the row of the name box together with the kinds, while the sheet branch
        // converts the row first.
        source.query.nameBoxIndex = nameIndex;
    }

    const TView view(p);
    // Both images are declared before the cloud that uses them: locals are destroyed in reverse
    // order, so the images outlast it.
    TXImage picture(args.size.width(), args.size.height());
    TXImage axis(80, 80);
    axis.SetVisible(view.glyph);
    THost host(p, view, picture, axis);
    TFeedback feedback;
    TImportResult imported = RunImport(source, host, feedback);
    // Comes before the test of the result, so messages are passed on for a failed import as well
    // as for a successful one.
    showMessages(imported.messages);
    if (!imported.ok() || !imported.cloud)
        return BadProject;
    std::unique_ptr<TXCloud> cloud = std::move(imported.cloud);

    // The view it saved: leading axes, ranking, normal and groups; the turn starts at frame 0.
    const int n = cloud->ParamCount;
    // Both axes must lie in 0 to n - 1, and one bad index discards the pair: with n = 5, the saved
    // axes 2 and 7 become 0 and 1.
    if (p.Ort1 < n && p.Ort2 < n && p.Ort1 >= 0 && p.Ort2 >= 0) {
        cloud->SetOrt1(p.Ort1);
        cloud->SetOrt2(p.Ort2);
    } else {
        cloud->SetOrt1(0);
        cloud->SetOrt2(1);
    }
    QList<project::TMessage> lists;
    project::ApplyCloudView(*cloud, p, &lists);
    PrintProjectMessages(lists);
    // Set after the axes and the saved view, so that both kinds of export start from frame 0 of
    // the finished view.
    cloud->SetFrame(0);

    TCloudFrames frames(*cloud, view.glyph, QPoint(GlyphMargin, GlyphMargin));
    const ImageFormat format = ChosenFormat(args.output, QString());
    if (!args.frames) {
        const QImage shown = frames.Render();
        if (!WritePictureFile(shown, args.output, format, frames.Palette())) {
            PrintMessage(MsgKind::Warning, Quoted(Vxres::CouldNotCreateFile, args.output),
                         Vxres::ExportBMPError);
            return NotWritten;
        }
        return Written;
    }
    TTurnJob job;
    job.chosenName = args.output;
    job.count = args.count;
    job.format = format;
    job.gifDelay = GifDelayFor(view.interval);
    // In a turn only a GIF is given the palette; the single picture above passes it along for any
    // format.
    if (format == ImageFormat::Gif)
        job.palette = frames.Palette();
    TSilentFeedback silent;
    const TTurnResult r = ExportTurn(frames, job, silent);
    // An outcome other than Done counts as not written. Files finished before the failure are not
    // removed here.
    if (r.outcome != TurnOutcome::Done) {
        PrintMessage(MsgKind::Warning, Quoted(Vxres::CouldNotCreateBMPFile, r.failedFile),
                     Vxres::ExportBMPError);
        return NotWritten;
    }
    return Written;
}

int Main(int argc, char **argv)
{
    // No window is shown: the offscreen platform needs no display and draws the same pictures
    // wherever it runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own notes (a missing runtime folder and the like) are not the program's messages.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        // Debug, info and warning notes are dropped. After a fatal message Qt ends the program,
        // whatever this handler does.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            PrintLine(text);
    });
    // Qt chooses its platform while this object is constructed, so the variable above has to be
    // set before it.
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // Drops the program name, which the parser would otherwise take for the project file.
    args.removeFirst();
    QString error;
    const std::optional<TExportArgs> parsed = ParseExportArgs(args, &error);
    if (!parsed) {
        PrintLine(QStringLiteral("vantorix: ") + error + QLatin1Char('\n') + Usage());
        return BadArguments;
    }
    try {
        // The workbook of the project is read in the worker program beside the program, as
        // the windows read it (the default limits are the program's).
        TXLSServer::setReader(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/" VX_READER_NAME));
        return RunExport(*parsed);
    } catch (const std::exception &e) {
        // An exception that leaves RunExport is reported here and shares the exit status of an
        // unreadable project.
        PrintMessage(MsgKind::Error, QString::fromLocal8Bit(e.what()), QString());
    }
    return BadProject;
}

} // namespace vx::headless
