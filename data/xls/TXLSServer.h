// Read access to one sheet of an .xls workbook.
//
// The workbook file is read directly with FreeXL. The object keeps the four states of a spreadsheet
// server: closed; reader started (IsAppOpen); workbook open (IsWorkbookOpen); sheet open
// (IsSheetOpen), each including the previous one. Every failure is reported where it happens,
// titled ErrorTitle, to the object's sink Report (shown at once when it has none); callers see
// only false, 0, 1 or the value -1.
#pragma once

#include "XlsGuard.h"
#include "engine/Messages.h"
#include "data/worker/WorkerRun.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

class QFile;

namespace vx {

namespace sheets {
class SheetTable;
}
namespace xls {
class TSheetSnapshot;
}

// The value of one cell: empty, a number, a text, or a date/time (as text, e.g. "2024-02-29").
class TXLSValue
{
public:
    enum class Kind { Empty, Integer, Real, Text, DateTime };

    TXLSValue() = default;
    static TXLSValue integer(qint64 v);
    static TXLSValue real(double v);
    static TXLSValue text(const QString &s);
    static TXLSValue dateTime(const QString &s);

    Kind kind() const { return kind_; }
    bool isEmpty() const { return kind_ == Kind::Empty; }
    bool isNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Real; }
    double number() const { return kind_ == Kind::Integer ? double(int_) : real_; }

    // The cell as text: empty for an empty cell, a text as it is, a number in decimal notation
    // with the decimal separator of the user's locale (QLocale(), the application's default
    // locale) and no group separators; whole numbers have no fraction.
    QString toString() const;

    bool operator==(const TXLSValue &o) const;

private:
    friend class TCellText;
    QString toString(const struct TNumberSymbols &symbols) const;
    QStringView view(const TNumberSymbols &symbols, struct TCellTextBuffer &buffer) const;

    Kind kind_ = Kind::Empty;
    qint64 int_ = 0;
    double real_ = 0;
    QString text_;
};

// Room for a cell's text made without an allocation (TCellText::view).
struct TCellTextBuffer {
    QChar chars[96];
    QString spill; // a text written by the locale itself
};

// Cell texts as TXLSValue::toString makes them, under the default locale of the moment the
// object is made: for a loop over many cells (toString looks the default locale up each time).
class TCellText
{
public:
    TCellText();
    ~TCellText();
    TCellText(const TCellText &) = delete;
    TCellText &operator=(const TCellText &) = delete;
    QString operator()(const TXLSValue &v) const { return v.toString(*symbols_); }
    // The same text, a number's written into `buffer`: valid while v and buffer are.
    QStringView view(const TXLSValue &v, TCellTextBuffer &buffer) const
    {
        return v.view(*symbols_, buffer);
    }

private:
    std::unique_ptr<const TNumberSymbols> symbols_;
};

// What a cell holds, asked the quick way (TXLSServer::ReadNumber): a plain number, nothing, or
// anything else, which only the cell's value (ReadCell) tells.
enum class TCellNumber { Empty, Number, Other };

// The message of a sheet number the workbook has not: "Ошибка при открытии листа.\nНеверный
// номер листа: n".
QString SheetNumberError(int sheetNumber);

class TXLSServer
{
public:
    TXLSServer();
    ~TXLSServer(); // releases the open workbook without messages
    TXLSServer(const TXLSServer &) = delete;
    TXLSServer &operator=(const TXLSServer &) = delete;

    // Title of the object's message boxes ("VX - Ошибка при работе с Excel-сервером").
    QString ErrorTitle;
    // The workbook last opened (trimmed); kept when the workbook is closed or fails to open.
    QString FileName;
    // Where the failures go; empty: shown at once through the message function.
    TMessageSink Report;

    bool IsAppOpen() const { return App; }
    bool IsWorkbookOpen() const { return IsAppOpen() && (Workbook != nullptr || Table); }
    bool IsSheetOpen() const { return IsWorkbookOpen() && Sheet > 0; }
    // Changes whenever a workbook is opened: whether the open workbook is still the one that
    // was open when the number was taken.
    std::uint64_t OpenSerial() const { return Opened; }

    // Starts the reader when needed, opens the workbook (unless one is open) and the sheet
    // (1-based, unless one is open). Undoes its own steps on failure.
    bool OpenFile(const QString &fileName, int sheetNumber);
    bool CloseWorkbook();
    bool CloseAll();

    // The used range: the rectangle from the first to the last non-empty cell, rows and columns
    // numbered from 1. A sheet without cells has the range A1 (one row, one column).
    int RowCount();
    int ColumnCount();
    int FirstRow();
    int FirstColumn();

    // The value of cell (row, column), both from 1. Cells outside the sheet's stored area are
    // empty. A formula cell gives the result saved with the workbook: a number or a text, a
    // boolean as the integer 1 or 0, an error as a BOOLERR error cell reads (integer); an empty
    // text result is an empty cell. On failure: the message ExcelReadCellError and the integer -1.
    TXLSValue ReadCell(int row, int column);

    // The cell (row, column) of an .xls sheet read in this process, without making its value:
    // Number (value set) for a cell ReadCell gives as a number that is no date, Empty for one it
    // gives as empty, Other for everything else (texts, dates, saved formula results, cells
    // outside the stored area, sheets of other formats or read in a worker). No messages.
    TCellNumber ReadNumber(int row, int column, double &value) const;

    // Number of sheets found when a sheet was last opened.
    int sheetCount() const { return SheetCount; }
    // The number of the open sheet (from 1), 0 when none is open.
    int openSheet() const { return IsSheetOpen() ? Sheet : 0; }
    // Whether the file of the open workbook is still the one that was read when it was opened:
    // the same file (device, inode) of the same size and modification time. False for a workbook
    // opened from bytes (OpenImage) and when none is open.
    bool openedFileUnchanged() const;

    // Reading in a worker process: with a program set (vantorix-reader, beside the program),
    // every workbook is read there under `limits`, and this object answers from the sheet it
    // sends back. keepWaiting is asked while the worker reads; false ends the worker at once.
    // A crash, a limit or the deadline in the worker is reported as ExcelBookOpenError with the
    // file name and the reason. An empty program reads in this process (the default).
    static void setReader(const QString &program, const worker::TLimits &limits = {},
                          worker::TKeepWaiting keepWaiting = {});
    static QString readerProgram();
    static worker::TLimits readerLimits();
    // A spare worker started ahead: the reader program without a file, which makes itself ready
    // and closes itself off, then waits; the next workbook opened in a worker is handed to it,
    // so that the user does not wait for a worker to start. At most one. startSpare starts it
    // when there is none (call it at a quiet moment: the program starting, the window idle after
    // a load); true while one is held. A spare that ends on its own unused is not started again
    // until setReader. It ends with CloseAll, setReader, or the program.
    static bool startSpare();
    // A spare is held and has said it is ready (without waiting).
    static bool spareReady();
    // The spare's process id while one is held (for tests), else -1.
    static int sparePid();
    static void endSpare();
    // The message of a worker run that gave no result: "Ошибка при открытии книги" with the
    // file and the reason; empty when the worker finished (Done) or the caller stopped it.
    static QString readerFailure(const QString &fileName, const worker::TRunResult &run);
    // "Ошибка при открытии книги" naming the file and why it could not be opened.
    static QString bookOpenFailure(const QString &fileName, const QString &reason);

    // The worker that read the open sheet and still holds its parsed workbook (reading in a
    // worker), while it runs; null otherwise. The records of a load right after the listing are
    // asked of it (ReadRecordsInSession). It ends when the workbook is closed.
    worker::TSession *session();
    // Ends that worker (the user cancelled the dialog: nothing is to be read soon); the sheet
    // stays open, and a cell beyond its header row is then read by a new worker.
    void endSession() { Session.reset(); }
    // Whether the open workbook was read in a worker.
    bool readInWorker() const { return Snapshot != nullptr; }

    // Like OpenFile, on the bytes of a workbook already read (the worker program's way in).
    bool OpenImage(const QString &fileName, QByteArray image, int sheetNumber);
    // After a failed OpenFile or OpenImage: whether the workbook had opened and the sheet failed.
    bool lastOpenReachedSheet() const { return ReachedSheet; }

private:
    bool StartApp();
    bool QuitApp();
    bool OpenWorkbook(const QString &fileName);
    bool OpenSheet(int sheetNumber);

    bool usedRange(); // false (with ExcelGetUsedRangeError) when no sheet is open
    // FreeXL on a checked image; false with the reason (for the user) when it cannot be opened.
    bool openWorkbookImage(QByteArray bytes, QString &reason);
    // Opens the file read-only within the size limit; false with the reason.
    static bool openBookFile(QFile &file, QString &reason);
    bool openInWorker();                      // the reader program; false with its message
    bool openSnapshotSheet(int sheetNumber);
    // Starts a worker on the file and opens sheet `sheetNumber` there: the session and the sheet
    // it sent (its header row), or null with the run's outcome.
    std::unique_ptr<worker::TSession> startSession(int sheetNumber, worker::TRunResult &run,
                                                   std::shared_ptr<xls::TSheetSnapshot> &sheet);
    // Asks the worker for every cell of the open sheet (a worker started again when the first
    // one has ended and the file is unchanged); false, reported once, when it cannot.
    bool fetchWholeSheet();
    void stop(const QString &text) const;
    void releaseWorkbook();
    TXLSValue formulaValue(int row, int column) const; // empty when no formula there

    // Members in the order of a spreadsheet server's state.
    bool App = false;               // the reader is started
    const void *Workbook = nullptr; // FreeXL handle of the open workbook
    QByteArray ServedImage;         // the image FreeXL reads in place, kept as long as it is open
    // An .xlsx, .ods or CSV workbook is read whole when it is opened (data/sheets); its first
    // sheet is then the only one that opens.
    std::shared_ptr<const sheets::SheetTable> Table;
    QStringList Workbooks;          // open workbooks: at most the one in Workbook
    QStringList Sheets;             // names of the open workbook's sheets
    int SheetCount = 0;
    int Sheet = 0; // 1-based number of the open sheet, 0 when none
    // Saved results of the open workbook's formula cells (FreeXL reads them as empty).
    xls::WorkbookFormulas Formulas;
    // Date cells of the open workbook, which FreeXL reads as numbers (the check took their format
    // off); their text is written here.
    xls::WorkbookDates Dates;
    TXLSValue numberValue(int row, int column, double value, TXLSValue plain) const;
    struct TCells {
        unsigned rows = 0; // stored area of the sheet as FreeXL reads it, from A1
        unsigned columns = 0;
        int firstRow = 1; // used range
        int firstColumn = 1;
        int rowCount = 1;
        int columnCount = 1;
        bool formulas = false; // the sheet has saved formula results (read where FreeXL has none)
        bool dates = false;    // the sheet has date cells (numbers to FreeXL)
    } Cells;
    // The sheet read by the worker program (reading in a worker), or none.
    std::shared_ptr<const xls::TSheetSnapshot> Snapshot;
    std::unique_ptr<worker::TSession> Session; // the worker that sent it, while it holds the sheet
    bool CellsFailed = false; // the rest of the sheet could not be had from a worker
    int PendingSheet = 1;      // the sheet OpenFile is opening
    QByteArray PendingImage;   // the bytes OpenImage is opening
    bool HasPendingImage = false;
    bool ReachedSheet = false;
    std::uint64_t Opened = 0; // workbooks opened (OpenSerial)
    // The identity of the open workbook's file when it was read (see openedFileUnchanged).
    struct TFileIdentity {
        bool known = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const TFileIdentity &) const = default;
    } OpenedFile;
    static TFileIdentity identityOf(int fd);
};

} // namespace vx
