/*
 * Turns a project into KEY=value text and back, and finds the source file the project refers to.
 * Reading goes from bytes to decoded text, then to a table of lines by key, from which the parser
 * fills the project and collects messages tagged with the phase in which they are due. Writing
 * builds the whole text in memory, encodes it and hands it over for an atomic replacement. The two
 * directions are not mirror images: the reader keeps the field, normal and ranking lists as raw
 * text, while the writer takes them from the numeric lists, so a caller must split and fill those
 * before saving what was read. Small fold and unfold helpers keep multi-line text on one line.
 */
#include "project/ProjectFile.h"

#include "Vxres.h"
#include "project/AtomicFile.h"
#include "project/PasswordProtect.h"
#include "project/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vx::project {

namespace {

const QString crlf = QStringLiteral("\r\n");

// ---------------------------------------------------------------------------- lines by key

// The lines of a file by key: letter case ignored, the first occurrence of a key counts, lines
// without "=" are no lines. The key is everything before the first "=", blanks included.
class TLines
{
public:
    // Splits at LF and drops one CR at the end of a line, so files with CR LF and with plain LF
    // read alike.
    explicit TLines(const QString &text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // Only the first "=" separates, so a value may hold more of them: "IB_SQL=A = 5" gives
            // the key IB_SQL and the value "A = 5".
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString key = line.left(eq).toUpper();
            // QHash::insert would overwrite an earlier value, so this check is what makes the
            // first occurrence win.
            if (!values_.contains(key))
                values_.insert(key, line.mid(eq + 1));
        }
    }
    // The lookups do not change the key they are given, while the stored keys are upper case:
    // callers must pass upper-case keys or nothing is found.
    bool Has(const QString &key) const { return values_.contains(key); }
    // The value, empty when the key is absent.
    QString Text(const QString &key) const { return values_.value(key); }

    // A required text key: its value, or a warning naming it (or the given name) and nothing.
    std::optional<QString> Required(const QString &key, Phase phase, QList<TMessage> &messages,
                                    const QString &shownName = QString()) const
    {
        // A key that is present but empty counts as missing. The value is not trimmed, so one made
        // of blanks alone passes.
        const QString v = Text(key);
        if (!v.isEmpty())
            return v;
        messages.append({phase, MsgKind::Warning,
                         Vxres::NoParam + QStringLiteral(" \"") +
                             (shownName.isEmpty() ? key : shownName) + QLatin1Char('"'),
                         Vxres::OpenProjError});
        return std::nullopt;
    }

    // An integer key, blanks removed at both ends; nothing when empty or no integer.
    std::optional<int> Int(const QString &key) const
    {
        const QString v = Text(key).trimmed();
        if (v.isEmpty())
            return std::nullopt;
        bool ok = false;
        // A number outside the range of int fails the conversion like any other bad text, so the
        // key then counts as unreadable rather than wrapping round.
        const int n = v.toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        return n;
    }
    // Leaves the target as it was when the key is absent or unreadable, so the defaults set in
    // TProject survive.
    void Int(const QString &key, int &target) const
    {
        if (const auto v = Int(key))
            target = *v;
    }
    std::optional<bool> Flag(const QString &key) const
    {
        // Any integer but 0 means true, -1 included; text such as "true" is no integer and gives
        // nothing.
        if (const auto v = Int(key))
            return *v != 0;
        return std::nullopt;
    }

private:
    // Upper-case key to the untrimmed text after its first "=".
    QHash<QString, QString> values_;
};

// ---------------------------------------------------------------------------- list items

// The items of a list text, at most count: each ends at a ";".
QStringList listItems(const QString &text, int count)
{
    QStringList items;
    int pos = 0;
    while (items.size() < count) {
        // Text after the last ";" is dropped: "1;2;3" with count 5 gives "1" and "2". An empty
        // item between two separators is kept, so later items hold their positions.
        const int end = text.indexOf(QLatin1Char(';'), pos);
        if (end < 0)
            break;
        items.append(text.mid(pos, end - pos));
        pos = end + 1;
    }
    return items;
}

// One item of an integer list. Both an empty and a bad item become -1 instead of being skipped, so
// each value stays at the index of its item. Messages may be null, and the failure is then silent.
int intItem(const QString &item, QList<TMessage> *messages)
{
    if (item.isEmpty())
        return -1;
    bool ok = false;
    const int v = item.trimmed().toInt(&ok, 10);
    if (ok)
        return v;
    if (messages)
        messages->append({Phase::Lists, MsgKind::Error,
                          Vxres::StrToIntError + QStringLiteral(":\n\n") +
                              Vxres::NotValidIntegerValue.arg(item),
                          QString()});
    return -1;
}

// The phase is passed in because a bad ZOOM is due in the View phase, a bad list item in the Lists
// phase.
void floatFailure(const QString &item, Phase phase, QList<TMessage> *messages)
{
    if (messages)
        messages->append({phase, MsgKind::Error,
                          Vxres::StrToFloatError + QStringLiteral(":\n\n") +
                              Vxres::NotValidFloatValue.arg(item),
                          QString()});
}

// Every value is followed by ";", the last one too, because listItems takes only items that a ";"
// ends: 1, 2, 4 gives "1;2;4;".
QString listText(const QList<int> &values)
{
    QString s;
    for (int v : values)
        s += QString::number(v) + QLatin1Char(';');
    return s;
}

// ---------------------------------------------------------------------------- group notes

// A note on one line: lines joined by "^", with "%" and "^" of the text escaped.
QString foldNote(const QStringList &lines)
{
    QStringList parts;
    for (QString line : lines) {
        // "%" must be escaped first, or the "%" of the escapes added below would be escaped again.
        // The lines "50%" and "a^b" become "50%25^a%5Eb".
        line.replace(QLatin1Char('%'), QLatin1String("%25"));
        line.replace(QLatin1Char('^'), QLatin1String("%5E"));
        line.replace(QLatin1Char('\r'), QLatin1String("%0D"));
        line.replace(QLatin1Char('\n'), QLatin1String("%0A"));
        parts.append(line);
    }
    return parts.join(QLatin1Char('^'));
}

QStringList unfoldNote(const QString &text)
{
    // Splitting an empty text would give one empty line; an absent note must give no lines at all.
    if (text.isEmpty())
        return {};
    // The split comes before the unescaping, so a "^" that belonged to a line, stored as "%5E", is
    // not taken for a line break.
    QStringList lines = text.split(QLatin1Char('^'));
    for (QString &line : lines) {
        line.replace(QLatin1String("%0A"), QLatin1String("\n"), Qt::CaseInsensitive);
        line.replace(QLatin1String("%0D"), QLatin1String("\r"), Qt::CaseInsensitive);
        line.replace(QLatin1String("%5E"), QLatin1String("^"), Qt::CaseInsensitive);
        // "%25" goes last, the reverse of foldNote. A text "%0A" typed by the user is stored as
        // "%250A"; turning "%25" into "%" earlier would make it look like an escaped line feed.
        line.replace(QLatin1String("%25"), QLatin1String("%"));
    }
    return lines;
}

// Keeps a value from spilling onto a second line, where the reader could take its rest for another
// key. Each CR and LF becomes a blank of its own, so a CR LF leaves two.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Groups count from 1 in the file: k = 3 and "NAME" give "GROUP3_NAME". The part must be upper
// case to be found by TLines.
QString groupKey(int k, const char *part)
{
    return QStringLiteral("GROUP%1_%2").arg(k).arg(QLatin1String(part));
}

// Group ids are 16-bit: no more groups than that are read.
constexpr int maxGroups = 32767;

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString joinPath(const QString &dir, const QString &rest)
{
    if (dir.endsWith(QLatin1Char('/')))
        return dir + rest;
    return dir + QLatin1Char('/') + rest;
}

// The closing slash makes a prefix test stop at a folder's end: "/w/proj/" does not match
// "/w/project2/a.xls", which "/w/proj" would. An empty folder becomes "/".
QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

// ---------------------------------------------------------------------------- pieces

QString FoldSql(const QString &sql)
{
    QString s = sql;
    // The two-character breaks go before the single ones, or a CR LF would become "^^" and come
    // back as two line breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("^"));
    s.replace(QLatin1String("\n\r"), QLatin1String("^"));
    s.replace(QLatin1Char('\n'), QLatin1Char('^'));
    s.replace(QLatin1Char('\r'), QLatin1Char('^'));
    return s;
}

QString UnfoldSql(const QString &line)
{
    QString s = line;
    s.replace(QLatin1Char('^'), crlf);
    return s;
}

QString FormatReal(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Also catches negative zero, which is thus written without a sign.
    if (value == 0.0)
        return QStringLiteral("0");
    // Fifteen significant digits, then the trailing zeros dropped.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const QString e = QString::fromLatin1(buf); // [-]d.ddddddddddddddde[+-]xx
    const int ePos = e.indexOf(QLatin1Char('e'));
    const bool negative = e.startsWith(QLatin1Char('-'));
    QString digits = e.left(ePos).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    // The exponent is taken after rounding to fifteen digits, so 9.999999999999999 counts as 1
    // with exponent 1, not as a number with exponent 0.
    int exponent = e.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const QString sep = locale.decimalPoint();
    QString out;
    // Plain form needs at most fifteen digits before the separator: 1E14 has exponent 14 and is
    // written out in full, 1E15 is not.
    if (std::fabs(value) >= 0.00001 && exponent < 15) {
        if (exponent < 0) {
            // Digits "25" with exponent -2 need one zero after the separator: 0.025.
            out = QStringLiteral("0") + sep + QString(-exponent - 1, QLatin1Char('0')) + digits;
        } else if (digits.size() <= exponent + 1) {
            // All digits lie before the separator, so zeros fill up the places: "12" with exponent
            // 3 gives 1200.
            out = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
        } else {
            // The separator falls inside the digits: "125" with exponent 1 gives 12.5.
            out = digits.left(exponent + 1) + sep + digits.mid(exponent + 1);
        }
    } else {
        out = digits.left(1);
        if (digits.size() > 1)
            out += sep + digits.mid(1);
        // The exponent carries neither a plus sign nor leading zeros: E20, E-6.
        out += QLatin1Char('E') + QString::number(exponent);
    }
    return negative ? QLatin1Char('-') + out : out;
}

// Copies the accepted characters into a plain ASCII number with "." as separator and converts that
// copy. Only one separator is taken, so "1,234" is 1.234 and "1,234.5" is refused.
std::optional<double> ParseReal(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    const QString localeSep = locale.decimalPoint();
    QByteArray plain;
    plain.reserve(t.size());
    int i = 0;
    const int n = int(t.size());
    auto isChar = [&](char a, char b = 0) {
        return i < n && (t[i] == QLatin1Char(a) || (b && t[i] == QLatin1Char(b)));
    };
    auto takeSign = [&] {
        if (isChar('-', '+'))
            plain.append(char(t[i++].unicode()));
    };
    // Plain ASCII digits only; gives how many were taken.
    auto takeDigits = [&] {
        int count = 0;
        for (; i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++count)
            plain.append(char(t[i++].unicode()));
        return count;
    };
    takeSign();
    int mantissaDigits = takeDigits();
    if (isChar('.', ',') || (i < n && QString(t[i]) == localeSep)) {
        plain.append('.');
        ++i;
        mantissaDigits += takeDigits();
    }
    // At least one digit is required on either side of the separator: ".5" passes, while "-", "."
    // and "e5" do not.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (isChar('e', 'E')) {
        plain.append('e');
        ++i;
        takeSign();
        if (takeDigits() == 0)
            return std::nullopt;
    }
    // Anything left over, such as a unit or a second separator, refuses the whole text instead of
    // reading just its start.
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double v = plain.toDouble(&ok); // the C locale, whatever the user's is
    // A value too large for a double, like 1e400, is refused rather than passed on as infinity.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// For three dimensions, equal axes 0 and 0 give 1, and 2 and 2 give 0. When no other axis exists,
// or the dimension is still -1 because the file lacks it, the value stays as it is.
int RepairOrt2(int ort1, int ort2, int dimension)
{
    if (ort1 != ort2)
        return ort2;
    for (int j = 0; j < dimension; ++j)
        if (j != ort1)
            return j;
    return ort2;
}

TZoomControls ZoomControlsOf(double zoom)
{
    // Levels beyond the largest the controls show (tens box 90, units slider 10) show as it;
    // a huge ZOOM from a hand-edited file must not overflow the level.
    const double scaled = std::clamp(zoom * 10.0, -1000.0, 1000.0);
    // Halves away from zero, as the view's rounding does.
    const int n = std::min(
        int(scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5)), 100);
    TZoomControls c;
    // Using n - 1 leaves a full ten to the slider, which runs to 10: zoom 3.0 is level 30 and
    // shows as 20 and 10, while zoom 2.5 is level 25 and shows as 20 and 5.
    c.tens = ((n - 1) / 10) * 10;
    c.units = n % 10;
    if (c.units == 0)
        c.units = 10;
    return c;
}

// The project's folder is tried before the program's. For "/w/Proj/data/a.xls" and the project
// "/w/proj/p.vx2" the result is "data/a.xls": the comparison ignores case, but the part returned
// keeps its own.
QString ShortPathOf(const QString &sourcePath, const QString &projectFile,
                    const QString &programDir)
{
    if (sourcePath.isEmpty())
        return QString();
    const QString lower = sourcePath.toLower();
    for (const QString &dir :
         {withSlash(QFileInfo(projectFile).absolutePath()), withSlash(programDir)}) {
        // Only a folder the path lies below: the part after it is the relative path.
        if (dir.size() > 1 && lower.startsWith(dir.toLower()))
            return sourcePath.mid(dir.size());
    }
    return QFileInfo(sourcePath).fileName();
}

QString LocateSource(const QString &path, const QString &shortPath, const QString &projectFile,
                     const QString &programDir)
{
    // A folder of that name does not count; isFile accepts files only.
    if (isFile(path))
        return path;
    // A file written on Windows separates folders with "\".
    QString rel = shortPath;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a relative path there is nothing to look for elsewhere: the file stays where the
    // project says, so the user sees which file is missing.
    if (rel.isEmpty())
        return path;
    const QString inProject = joinPath(QFileInfo(projectFile).absolutePath(), rel);
    if (isFile(inProject))
        return inProject;
    const QString inProgram = joinPath(programDir, rel);
    if (isFile(inProgram))
        return inProgram;
    return joinPath(programDir, QFileInfo(rel).fileName());
}

// ---------------------------------------------------------------------------- result

TDataSourceSpec TProject::SourceSpec() const
{
    TDataSourceSpec s;
    s.SourceMode = std::uint8_t(SourceMode);
    // LocatedPath is filled by the reader only, so a project built in memory falls back to Path.
    s.SrcFileName = LocatedPath.isEmpty() ? Path : LocatedPath;
    s.IB_User = User;
    s.IB_Password = Password;
    s.IB_Charset = Charset;
    s.IB_Role = Role;
    s.IB_Sql = Sql;
    s.MainFieldIndex = MainField;
    s.SelFieldIndexes = SelFields;
    return s;
}

QList<TMessage> TReadResult::MessagesOf(Phase phase) const
{
    QList<TMessage> out;
    for (const TMessage &m : messages)
        if (m.phase == phase)
            out.append(m);
    return out;
}

// The locale is unused since integers have no separator; the parameter keeps the call alike to
// that of NormalItems.
QList<int> RankedItems(const QString &text, int count, QList<TMessage> *messages,
                       const QLocale &)
{
    QList<int> values;
    for (const QString &item : listItems(text, count))
        values.append(intItem(item, messages));
    return values;
}

QList<double> NormalItems(const QString &text, int count, QList<TMessage> *messages,
                          const QLocale &locale)
{
    QList<double> values;
    for (const QString &item : listItems(text, count)) {
        // Must come before ParseReal, which refuses an empty text and would cause a message for an
        // item that is to pass silently.
        if (item.isEmpty()) {
            values.append(-1.0);
            continue;
        }
        const auto v = ParseReal(item, locale);
        if (!v)
            floatFailure(item, Phase::Lists, messages);
        // A bad item keeps its place with -1, so the components after it do not shift to other
        // parameters.
        values.append(v ? *v : -1.0);
    }
    return values;
}

// ---------------------------------------------------------------------------- reader

TReadResult ReadProject(const QString &fileName, const TReadContext &context)
{
    QFile file(fileName);
    // A file that cannot be opened or read whole gives one message naming it and the reason.
    const auto unreadable = [&](const QString &reason) {
        TReadResult r;
        r.messages.append({Phase::Source, MsgKind::Error,
                           Vxres::CouldNotOpenProjFile + QStringLiteral(" \"") + fileName +
                               QStringLiteral("\"\n\n") + reason,
                           QString()});
        return r;
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    // Checked before readAll, so an oversized file never reaches memory. The shift by 20 turns
    // bytes into the mebibytes shown: the default limit reads as 1024.
    if (file.size() > context.maxBytes)
        return unreadable(Vxres::ProjFileTooLarge.arg(context.maxBytes >> 20));
    const QByteArray bytes = file.readAll();
    // readAll has no way to report a failure in its result and may return only part of the file,
    // so the error state has to be asked for before parsing.
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    return ParseProject(bytes, fileName, context);
}

// Only a missing SRC_MODE, PATH or, for a database, IB_SQL stops the parsing; ok then stays false
// and the project is only partly filled. Later problems add messages or leave defaults, and ok is
// still set at the end.
TReadResult ParseProject(const QByteArray &bytes, const QString &fileName,
                         const TReadContext &context)
{
    TReadResult r;
    TProject &p = r.project;
    const TLines lines(DecodeProjectText(bytes));

    // The source kind, its file and (for a database) its query are required.
    const auto mode = lines.Int(QStringLiteral("SRC_MODE"));
    if (!mode) {
        r.messages.append({Phase::Source, MsgKind::Warning,
                           Vxres::NoParam + QStringLiteral(" \"") + Vxres::ParamSrcType +
                               QLatin1Char('"'),
                           Vxres::OpenProjError});
        return r;
    }
    p.SourceMode = *mode;
    const auto path = lines.Required(QStringLiteral("PATH"), Phase::Source, r.messages);
    if (!path)
        return r;
    p.Path = *path;
    if (p.SourceMode == 1) {
        const auto sql = lines.Required(QStringLiteral("IB_SQL"), Phase::Source, r.messages);
        if (!sql)
            return r;
        p.Sql = UnfoldSql(*sql);
        // The exact query, while it still agrees with the folded line (which counts when the
        // two differ: an IB_SQL edited by hand).
        const QStringList exact = unfoldNote(lines.Text(QStringLiteral("IB_SQL_TEXT")));
        // An absent key gives no items, and a stored query gives exactly one because its own "^"
        // is escaped. With "A ^= 5" the folded line is also "A ^= 5", so the exact text wins over
        // the unfolded one, which would have a line break there.
        if (exact.size() == 1 && FoldSql(exact[0]) == *sql)
            p.Sql = exact[0];
        p.User = lines.Text(QStringLiteral("IB_USER_NAME"));
        // A password that cannot be opened comes back empty and adds no message; the reading goes
        // on.
        p.Password = UnprotectPassword(lines.Text(QStringLiteral("IB_PASSWORD")), context.keyFile);
        p.Role = lines.Text(QStringLiteral("IB_ROLE"));
        p.Charset = lines.Text(QStringLiteral("IB_CHARSET"));
    } else {
        p.Sql = context.currentSource.IB_Sql;
        p.User = context.currentSource.IB_User;
        p.Password = context.currentSource.IB_Password;
        p.Role = context.currentSource.IB_Role;
        p.Charset = context.currentSource.IB_Charset;
    }
    p.ShortPath = lines.Text(QStringLiteral("SHORTPATH"));
    p.SelFields = lines.Text(QStringLiteral("SEL_FIELDS"));
    p.MainField = std::max(0, lines.Int(QStringLiteral("MAIN_FIELD")).value_or(0));
    // Needs Path and ShortPath, so it comes after both. The result may name a file that does not
    // exist.
    p.LocatedPath = LocateSource(p.Path, p.ShortPath, fileName, context.programDir);

    // The view settings, each only when present and readable.
    p.RotateStep = lines.Int(QStringLiteral("ROTATE_STEP"));
    p.TimerInterval = lines.Int(QStringLiteral("TIMER_INTERVAL"));
    p.PointSize = lines.Int(QStringLiteral("POINT_SIZE"));
    if (const auto c = lines.Int(QStringLiteral("COLOR_BG")))
        p.ColorBg = std::uint32_t(*c);
    if (const auto c = lines.Int(QStringLiteral("COLOR_DEF")))
        p.ColorDef = std::uint32_t(*c);
    p.AutoProjection = lines.Flag(QStringLiteral("AUTO_PROJECTION"));
    p.MemorProjections = lines.Flag(QStringLiteral("MEMOR_PROJECTION"));
    p.UseBMPFrames = lines.Flag(QStringLiteral("USE_BMP_FRAMES"));
    p.UseSquareFrames = lines.Flag(QStringLiteral("USE_SQUARE_FRAMES"));
    p.ShowXScroll = lines.Flag(QStringLiteral("SHOW_XSCROLL"));
    p.ShowAngleButtons = lines.Flag(QStringLiteral("SHOW_ANGLE_BUTTONS"));
    p.ShowCos = lines.Flag(QStringLiteral("SHOW_COS"));
    p.ShowAxis = lines.Flag(QStringLiteral("SHOW_AXIS"));

    // The projection: leading axes told apart, the zoom warned about when missing.
    lines.Int(QStringLiteral("DIMENSION"), p.Dimension);
    lines.Int(QStringLiteral("GAMMA"), p.Gamma);
    lines.Int(QStringLiteral("ORT1"), p.Ort1);
    lines.Int(QStringLiteral("ORT2"), p.Ort2);
    // Runs after DIMENSION and both axes are read, since the repair searches below the dimension.
    p.Ort2 = RepairOrt2(p.Ort1, p.Ort2, p.Dimension);
    // Set first, so a missing, unreadable or negative ZOOM leaves 100%. Zero is accepted as it
    // stands.
    p.Zoom = 1.0;
    if (const auto zoom = lines.Required(QStringLiteral("ZOOM"), Phase::View, r.messages)) {
        const auto v = ParseReal(*zoom, context.locale);
        if (!v)
            floatFailure(*zoom, Phase::View, &r.messages);
        else if (*v >= 0)
            p.Zoom = *v;
    }
    p.NormalText = lines.Text(QStringLiteral("NORMAL"));
    p.RankedText = lines.Text(QStringLiteral("RANKED"));

    // Groups, when the file has them.
    const int groups = std::clamp(lines.Int(QStringLiteral("GROUPS")).value_or(0), 0, maxGroups);
    // A group whose keys are missing is still added, with empty name, note and members, so the
    // groups after it keep their order.
    for (int k = 1; k <= groups; ++k) {
        TProjectGroup g;
        g.Name = lines.Text(groupKey(k, "NAME"));
        g.Color = std::uint32_t(lines.Int(groupKey(k, "COLOR")).value_or(0));
        g.Note = unfoldNote(lines.Text(groupKey(k, "NOTE")));
        const QString members = lines.Text(groupKey(k, "MEMBERS"));
        for (const QString &item : members.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int i = item.trimmed().toInt(&ok);
            // Unreadable and negative members are dropped without a message. There is no upper
            // bound here because the cloud's size is not known yet.
            if (ok && i >= 0)
                g.Members.append(i);
        }
        p.Groups.append(std::move(g));
    }

    r.ok = true;
    return r;
}

// ---------------------------------------------------------------------------- writer

QString ProjectText(const TProject &p, const QString &fileName, const TWriteContext &context)
{
    QString out;
    auto line = [&out](const char *key, const QString &value) {
        out += QLatin1String(key) + QLatin1Char('=') + value + crlf;
    };
    // long long holds the full range of the 32-bit unsigned colours, which an int parameter would
    // turn negative from 0x80000000 up.
    auto number = [&line](const char *key, long long v) { line(key, QString::number(v)); };
    // An unset flag is written as 0, so after a save and a reading it is no longer empty but
    // false.
    auto flag = [&number](const char *key, const std::optional<bool> &v) {
        number(key, v.value_or(false) ? 1 : 0);
    };

    line("VX_VERSION", QStringLiteral("2"));
    line("DATE", context.locale.toString(context.date, QLocale::ShortFormat));
    number("SRC_MODE", p.SourceMode);
    line("PATH", p.Path);
    // Computed from the file being written, not taken from p.ShortPath, which may belong to
    // another folder when the project is saved under a new name.
    line("SHORTPATH", ShortPathOf(p.Path, fileName, context.programDir));
    if (p.SourceMode == 1) {
        line("IB_USER_NAME", oneLine(p.User));
        line("IB_PASSWORD", ProtectPassword(p.Password, nullptr, context.keyFile));
        line("IB_CHARSET", oneLine(p.Charset));
        line("IB_ROLE", oneLine(p.Role));
        line("IB_SQL", FoldSql(p.Sql));
        // The folded line cannot tell a "^" of the query from a line break ("A ^= 5", not
        // equal, would come back as "A = 5"): such a query is also kept exactly, on a line of
        // its own that other readers skip.
        if (p.Sql.contains(QLatin1Char('^')))
            line("IB_SQL_TEXT", foldNote({p.Sql}));
    }
    // Taken from AnalysisFields; the SelFields text of a project just read is not written back.
    line("SEL_FIELDS", listText(p.AnalysisFields));
    number("MAIN_FIELD", p.MainField);
    // These settings get fixed values when unset, so a saved file always has the keys.
    number("ROTATE_STEP", p.RotateStep.value_or(5));
    number("TIMER_INTERVAL", p.TimerInterval.value_or(10));
    number("POINT_SIZE", p.PointSize.value_or(2));
    number("COLOR_BG", p.ColorBg.value_or(0x000000));
    number("COLOR_DEF", p.ColorDef.value_or(0xFFFFFF));
    flag("AUTO_PROJECTION", p.AutoProjection);
    flag("MEMOR_PROJECTION", p.MemorProjections);
    flag("USE_BMP_FRAMES", p.UseBMPFrames);
    flag("USE_SQUARE_FRAMES", p.UseSquareFrames);
    flag("SHOW_XSCROLL", p.ShowXScroll);
    flag("SHOW_ANGLE_BUTTONS", p.ShowAngleButtons);
    flag("SHOW_COS", p.ShowCos);
    flag("SHOW_AXIS", p.ShowAxis);
    number("DIMENSION", p.Dimension);
    line("ZOOM", FormatReal(p.Zoom, context.locale));
    number("GAMMA", p.Gamma);
    number("ORT1", p.Ort1);
    number("ORT2", p.Ort2);
    QString normal;
    // The ";" between items does not clash with a locale whose decimal separator is a comma:
    // "0,5;1;" reads back as 0.5 and 1.
    for (double v : p.Normal)
        normal += FormatReal(v, context.locale) + QLatin1Char(';');
    line("NORMAL", normal);
    line("RANKED", listText(p.Ranked));

    // Without groups no GROUPS key is written, which the reader takes as a count of 0.
    if (!p.Groups.isEmpty()) {
        number("GROUPS", p.Groups.size());
        for (int k = 1; k <= p.Groups.size(); ++k) {
            const TProjectGroup &g = p.Groups[k - 1];
            out += groupKey(k, "NAME") + QLatin1Char('=') + oneLine(g.Name) + crlf;
            out += groupKey(k, "COLOR") + QLatin1Char('=') + QString::number(g.Color) + crlf;
            out += groupKey(k, "NOTE") + QLatin1Char('=') + foldNote(g.Note) + crlf;
            out += groupKey(k, "MEMBERS") + QLatin1Char('=') + listText(g.Members) + crlf;
        }
    }
    return out;
}

TWriteResult WriteProject(const QString &fileName, const TProject &project,
                          const TWriteContext &context)
{
    TWriteResult r;
    const QByteArray bytes = EncodeProjectText(ProjectText(project, fileName, context));
    // A complete new file replaces the old one; until the rename the old file stays as it was.
    const QString error = WriteFileAtomically(fileName, bytes);
    // An empty text from WriteFileAtomically means success; otherwise it is the reason, shown
    // below the file's name.
    if (!error.isEmpty()) {
        r.message = {Phase::Source, MsgKind::Error,
                     Vxres::CouldNotSaveProjFile + QStringLiteral(" \"") + fileName +
                         QStringLiteral("\"\n\n") + error,
                     QString()};
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace vx::project
