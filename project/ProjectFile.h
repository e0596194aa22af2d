// Project files (*.vx2): where the data of a piece of work came from and how the view was set
// up, as text lines KEY=value. Reading and writing need no window: the reader gives a plain
// value with the messages to show, the writer writes a plain value. Applying a project to a
// window or a cloud is the caller's job (see ProjectView.h for the cloud's part).
//
//     vx::project::TReadContext ctx{QCoreApplication::applicationDirPath(), currentSpec};
//     const auto read = vx::project::ReadProject(fileName, ctx);
//     show(read.MessagesOf(vx::project::Phase::Source));
//     if (!read.ok) return false;
//     ... data-source dialog with read.project.SourceSpec(), then read.project.Zoom etc.
//
//     vx::project::TWriteContext wctx{QCoreApplication::applicationDirPath()};
//     const auto written = vx::project::WriteProject(fileName, project, wctx);
//     if (!written.ok) ErrorBox(written.message.text);
#pragma once

#include "data/DataSourceSpec.h"
#include "engine/Messages.h"
#include "project/PasswordProtect.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vx::project {

// When a message of the reader is due: Source before the data-source dialog, View after it and
// before the load, Lists after the load (the items of RANKED and NORMAL).
enum class Phase { Source, View, Lists };

struct TMessage {
    Phase phase = Phase::Source;
    MsgKind kind = MsgKind::Error;
    QString text;
    QString title; // empty: the default title of the kind
};

// A named group of objects kept with the project: the objects are indexes into the cloud.
struct TProjectGroup {
    QString Name;
    std::uint32_t Color = 0; // 0x00BBGGRR
    QStringList Note;
    QList<int> Members;
};

// Everything a project file holds. The writer writes every field; the reader fills what the file
// has and leaves the stated defaults (optionals empty) for what it lacks.
struct TProject {
    // ---- Data source ----
    int SourceMode = 0; // SRC_MODE: 0 workbook, 1 database
    QString Path;       // PATH: full path of the source file
    QString ShortPath;  // SHORTPATH: read from the file; the writer computes its own
    // Reader: where the source file was found (PATH, or one of the places SHORTPATH points to).
    QString LocatedPath;
    // IB_USER_NAME, IB_PASSWORD (in clear here), IB_CHARSET, IB_ROLE, IB_SQL (line breaks as
    // CR LF). Written only for a database; the reader takes them from the current source for
    // any other kind.
    QString User;
    QString Password;
    QString Charset;
    QString Role;
    QString Sql;
    QString SelFields; // SEL_FIELDS as written ("1;2;4;"); the writer takes AnalysisFields
    QList<int> AnalysisFields;
    int MainField = 0; // MAIN_FIELD (absent, unreadable or negative: 0)

    // ---- View settings (optional keys: empty when absent or unreadable) ----
    std::optional<int> RotateStep; // signed: negative while the direction is inverted
    std::optional<int> TimerInterval;
    std::optional<int> PointSize;
    std::optional<std::uint32_t> ColorBg;
    std::optional<std::uint32_t> ColorDef;
    std::optional<bool> AutoProjection;
    std::optional<bool> MemorProjections;
    std::optional<bool> UseBMPFrames;
    std::optional<bool> UseSquareFrames;
    std::optional<bool> ShowXScroll;
    std::optional<bool> ShowAngleButtons;
    std::optional<bool> ShowCos;
    std::optional<bool> ShowAxis;

    // ---- Projection ----
    int Dimension = -1; // DIMENSION: the cloud's number of parameters
    double Zoom = 1.0;  // ZOOM (1 is 100%)
    int Gamma = 0;      // GAMMA: direction angle in degrees
    int Ort1 = 0;       // ORT1, ORT2: leading axes (the reader repairs ORT2 = ORT1)
    int Ort2 = 1;
    // Writer: the normal's components and the ranking flags per parameter.
    QList<double> Normal;
    QList<int> Ranked;
    // Reader: the list texts as the file has them (split once the cloud's size is known).
    QString NormalText;
    QString RankedText;

    // ---- Groups (written after the view; files without them open with no groups) ----
    QList<TProjectGroup> Groups;

    // The data source as the data-source dialog is to be set up with it: the located path, the
    // analysis field text, the name field, and the connection values.
    TDataSourceSpec SourceSpec() const;
};

struct TReadContext {
    QString programDir;             // the program's folder (the second and third places)
    TDataSourceSpec currentSource;  // connection values for a project that is no database
    QLocale locale = QLocale();     // its separator is read besides "." and ","
    QString keyFile = DefaultPasswordKeyFile(); // opens a protected IB_PASSWORD
    // A larger file is refused unread: a project is text of kilobytes (its group lists grow
    // with the objects, about ten bytes each), and a wrong file chosen by mistake (an image, a
    // database) must not take the program's memory.
    qint64 maxBytes = qint64(1) << 30;
};

struct TReadResult {
    bool ok = false; // false: the opening stops (the messages say why)
    TProject project;
    QList<TMessage> messages;
    QList<TMessage> MessagesOf(Phase phase) const;
};

// Reads a project file: steps from reading its lines to the repair of ORT2 and the zoom. The
// lists RANKED and NORMAL are kept as texts (see RankedItems / NormalItems).
TReadResult ReadProject(const QString &fileName, const TReadContext &context);
// The same on a file's bytes (fileName names it in messages and gives its folder).
TReadResult ParseProject(const QByteArray &bytes, const QString &fileName,
                         const TReadContext &context);

// The first count items of a list text as integers / reals: an item ends at a ";" (text after the
// last ";" is no item); an empty item gives -1 silently, one that is no number gives -1 and a
// conversion message. Fewer items than count give a shorter list.
QList<int> RankedItems(const QString &text, int count, QList<TMessage> *messages,
                       const QLocale &locale = QLocale());
QList<double> NormalItems(const QString &text, int count, QList<TMessage> *messages,
                          const QLocale &locale = QLocale());

struct TWriteContext {
    QString programDir;         // for SHORTPATH
    QLocale locale = QLocale(); // decimal separator and short date
    QDate date = QDate::currentDate();
    QString keyFile = DefaultPasswordKeyFile(); // protects IB_PASSWORD
};

struct TWriteResult {
    bool ok = false;
    TMessage message; // the failure, when not ok
};

// The lines of a project (each ended by CR LF), SHORTPATH computed for fileName.
QString ProjectText(const TProject &project, const QString &fileName,
                    const TWriteContext &context);
// Writes the project file: a complete new file replaces the old one, or the old one stays as it
// was and the result says why ("Не могу записать проект в файл ...").
TWriteResult WriteProject(const QString &fileName, const TProject &project,
                          const TWriteContext &context);

// ---- Pieces of the format (used by the reader and writer, and by the window) ----

// SHORTPATH of a source path for a project file: the path relative to the project's folder or
// the program's folder when it lies below one of them (compared in lower case), else the file
// name alone. Empty for an empty path.
QString ShortPathOf(const QString &sourcePath, const QString &projectFile,
                    const QString &programDir);
// Where the source is looked for: PATH; the project's folder and SHORTPATH; the program's folder
// and SHORTPATH; the program's folder and SHORTPATH's file name (taken even when missing).
QString LocateSource(const QString &path, const QString &shortPath, const QString &projectFile,
                     const QString &programDir);
// The SQL text on one line: CR LF, LF CR, LF and CR each become "^"; and back (every "^" a CR LF).
QString FoldSql(const QString &sql);
QString UnfoldSql(const QString &line);
// A real in the file's form: at most 15 significant digits, trailing zeros dropped, plain when
// 0.00001 <= |x| and at most 15 digits before the separator, else like 1.5E-6.
QString FormatReal(double value, const QLocale &locale = QLocale());
// A real as the reader takes it: blanks around it, "." or "," (or the locale's) as separator,
// optional exponent, no group separators.
std::optional<double> ParseReal(const QString &text, const QLocale &locale = QLocale());
// ORT2 when it equals ORT1: the smallest index from 0 below dimension that differs.
int RepairOrt2(int ort1, int ort2, int dimension);
// The zoom controls for a zoom: the tens box and the units slider.
struct TZoomControls {
    int tens = 0;
    int units = 10;
};
TZoomControls ZoomControlsOf(double zoom);

} // namespace vx::project
