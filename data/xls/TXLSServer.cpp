#include "TXLSServer.h"
#include "ServedImage.h"

#include "SheetSnapshot.h"
#include "XlsGuard.h"
#include "data/sheets/SheetReaders.h"
#include "engine/Messages.h"
#include "resources/Xlsres.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <freexl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

// ---------------------------------------------------------------------------------------------
// TXLSValue

TXLSValue TXLSValue::integer(qint64 v)
{
    TXLSValue r;
    r.kind_ = Kind::Integer;
    r.int_ = v;
    return r;
}

TXLSValue TXLSValue::real(double v)
{
    TXLSValue r;
    r.kind_ = Kind::Real;
    r.real_ = v;
    return r;
}

TXLSValue TXLSValue::text(const QString &s)
{
    TXLSValue r;
    r.kind_ = Kind::Text;
    r.text_ = s;
    return r;
}

// The text is stored as for Text and the kind alone tells them apart, so operator== finds a date
// and a text of the same characters unequal.
TXLSValue TXLSValue::dateTime(const QString &s)
{
    TXLSValue r;
    r.kind_ = Kind::DateTime;
    r.text_ = s;
    return r;
}

// The number symbols of a locale.
struct TNumberSymbols {
    QLocale locale; // the locale without group separators
    bool asciiDigits = true;
    QString point, minus, plus, exponent;

    explicit TNumberSymbols(const QLocale &l) : locale(l)
    {
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        asciiDigits = locale.zeroDigit() == QLatin1String("0");
        point = locale.decimalPoint();
        minus = locale.negativeSign();
        plus = locale.positiveSign();
        exponent = locale.exponential();
        // Some locales write the exponent as "×10^", which QLocale cannot read back.
        if (exponent.size() != 1)
            exponent = QStringLiteral("E");
    }
};

namespace {

// The symbols of the default locale, looked up again only when the default locale changes
// (asking a system locale for them on every cell is slow).
const TNumberSymbols &defaultSymbols()
{
    thread_local std::unique_ptr<TNumberSymbols> f;
    thread_local QLocale key;
    const QLocale current;
    if (!f || !(current == key)) {
        key = current;
        f = std::make_unique<TNumberSymbols>(current);
    }
    return *f;
}

// Writes the ASCII number text (digits, '.', '-', '+', 'e') with the locale's symbols into `out`
// (room for 96); gives its length.
int localized(const char *begin, const char *end, const TNumberSymbols &f, QChar *out)
{
    int n = 0;
    auto put = [&](const QString &sym) {
        for (QChar c : sym)
            if (n < 96)
                out[n++] = c;
    };
    for (const char *p = begin; p != end; ++p) {
        switch (*p) {
        case '.':
            put(f.point);
            break;
        case '-':
            put(f.minus);
            break;
        case '+':
            put(f.plus);
            break;
        case 'e':
            put(f.exponent);
            break;
        default:
            if (n < 96)
                out[n++] = QLatin1Char(*p);
            break;
        }
    }
    return n;
}

// A finite number that is not whole, as printf's "%.15g" writes it (fifteen significant digits,
// as spreadsheets show them), in ASCII; gives the end of the text.
char *fifteenDigits(char *buf, char *end, double v)
{
    // A value with few decimals (most cells): the least d such that s / 10^d, for the whole
    // number s nearest v * 10^d, reads back as v. Both are exact doubles (s < 10^15), so the
    // quotient is the double nearest s * 10^-d: that decimal of at most fifteen digits reads
    // back as v, and is therefore what "%.15g" writes (below 1e-4 "%g" writes an exponent).
    static constexpr double kTens[] = {1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
    const double size = std::fabs(v);
    if (size >= 1e-4 && size < 1e14) {
        for (int d = 0; d < 14; ++d) {
            const double s = std::nearbyint(size * kTens[d]);
            if (s >= 1e15)
                break;
            if (s / kTens[d] != size)
                continue;
            char digits[24];
            char *last = std::to_chars(digits, digits + sizeof digits, qint64(s)).ptr;
            const int count = int(last - digits), decimals = d + 1;
            char *p = buf;
            if (v < 0)
                *p++ = '-';
            if (count <= decimals) {
                *p++ = '0';
                *p++ = '.';
                for (int k = count; k < decimals; ++k)
                    *p++ = '0';
                p = std::copy(digits, last, p);
            } else {
                p = std::copy(digits, last - decimals, p);
                *p++ = '.';
                p = std::copy(last - decimals, last, p);
            }
            return p;
        }
    }
    // The shortest text that reads back as v is several times quicker to make. When it is in
    // fixed notation, has at most fifteen significant digits and v is at least 1e-4 (where
    // "%g" writes no exponent either), it is the same text: a decimal of at most fifteen
    // digits comes back unchanged from the nearest double rounded to fifteen digits.
    const std::to_chars_result quick = std::to_chars(buf, end, v, std::chars_format::general);
    if (quick.ec == std::errc()) {
        const char *p = buf + (*buf == '-' ? 1 : 0);
        int zeros = 0; // zeros after the point before the first significant digit
        bool point = false, exponent = false;
        for (; p != quick.ptr && (*p == '0' || *p == '.'); ++p) {
            point = point || *p == '.';
            zeros += point && *p == '0';
        }
        int digits = 0;
        for (; p != quick.ptr; ++p) {
            exponent = exponent || *p == 'e';
            digits += *p >= '0' && *p <= '9';
        }
        if (!exponent && digits <= 15 && zeros <= 3)
            return quick.ptr;
    }
    return std::to_chars(buf, end, v, std::chars_format::general, 15).ptr;
}

} // namespace

TCellText::TCellText() : symbols_(std::make_unique<TNumberSymbols>(QLocale())) {}

TCellText::~TCellText() = default;

QString TXLSValue::toString() const
{
    // (The locale is looked up for numbers only.)
    if (kind_ == Kind::Empty)
        return QString();
    if (kind_ == Kind::Text || kind_ == Kind::DateTime)
        return text_;
    return toString(defaultSymbols());
}

QString TXLSValue::toString(const TNumberSymbols &f) const
{
    if (kind_ == Kind::Empty)
        return QString();
    if (kind_ == Kind::Text || kind_ == Kind::DateTime)
        return text_;
    TCellTextBuffer buffer;
    return view(f, buffer).toString();
}

QStringView TXLSValue::view(const TNumberSymbols &f, TCellTextBuffer &buffer) const
{
    switch (kind_) {
    case Kind::Empty:
        return QStringView();
    case Kind::Text:
    case Kind::DateTime:
        return text_;
    case Kind::Integer:
    case Kind::Real:
        break;
    }
    char buf[64];
    char *end = buf;
    if (kind_ == Kind::Integer) {
        if (!f.asciiDigits)
            return buffer.spill = f.locale.toString(int_);
        end = std::to_chars(buf, buf + sizeof buf, int_).ptr;
    } else if (std::isfinite(real_) && real_ == std::trunc(real_) && std::fabs(real_) < 1e15) {
        // Whole numbers without a fraction.
        if (!f.asciiDigits)
            return buffer.spill = f.locale.toString(qint64(real_));
        end = std::to_chars(buf, buf + sizeof buf, qint64(real_)).ptr;
    } else {
        if (!f.asciiDigits || !std::isfinite(real_))
            return buffer.spill = f.locale.toString(real_, 'g', 15);
        end = fifteenDigits(buf, buf + sizeof buf, real_);
    }
    return QStringView(buffer.chars, localized(buf, end, f, buffer.chars));
}

// Kinds are compared first, so the integer 1 and the real 1.0 are unequal although both print as
// 1. A real NaN is unequal to itself.
bool TXLSValue::operator==(const TXLSValue &o) const
{
    if (kind_ != o.kind_)
        return false;
    switch (kind_) {
    case Kind::Empty:
        return true;
    case Kind::Integer:
        return int_ == o.int_;
    case Kind::Real:
        return real_ == o.real_;
    case Kind::Text:
    case Kind::DateTime:
        return text_ == o.text_;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Opening a checked image with FreeXL

namespace {

// FreeXL opens by path. What it parses must be exactly the checked bytes, whatever happens to
// the file on disk meanwhile: it reads them in place, through this library's fopen (see
// ServedImage.h), and `served` is set; where that cannot be, from an anonymous in-memory file
// they are copied to.
int openImage(const QByteArray &bytes, const void **handle, bool &served)
{
    *handle = nullptr;
    served = false;
    {
        const xls::TServedImage image(bytes);
        const int rc = freexl_open(xls::TServedImage::path(), handle);
        if (rc == FREEXL_OK)
            served = true;
        // Anything but "no such file" is FreeXL's verdict on the bytes themselves.
        if (rc != FREEXL_FILE_NOT_FOUND)
            return rc;
        if (*handle)
            freexl_close(*handle);
        *handle = nullptr;
    }
    int fd = memfd_create("vx-workbook", MFD_CLOEXEC);
    if (fd >= 0) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (w <= 0)
                break;
            done += w;
        }
        int rc = FREEXL_FILE_NOT_FOUND;
        if (done == bytes.size()) {
            const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
            rc = freexl_open(path.constData(), handle);
        }
        ::close(fd);
        if (rc == FREEXL_OK || done != bytes.size())
            return rc;
        // /proc may be missing: fall back to a private temporary file.
        if (*handle) {
            freexl_close(*handle);
            *handle = nullptr;
        }
    }
    QTemporaryFile tmp;
    if (!tmp.open() || tmp.write(bytes) != bytes.size() || !tmp.flush())
        return FREEXL_FILE_NOT_FOUND;
    return freexl_open(QFile::encodeName(tmp.fileName()).constData(), handle);
}

// The limits as int, for comparison with the signed row and column numbers of ReadCell.
constexpr int kRowLimit = int(xls::kMaxSheetRows);
constexpr int kColumnLimit = int(xls::kMaxSheetColumns);

} // namespace

// ---------------------------------------------------------------------------------------------
// TXLSServer

QString SheetNumberError(int sheetNumber)
{
    return Xlsres::ExcelSheetOpenError + QStringLiteral(".\n") + Xlsres::ExcelSheetNumError +
           QStringLiteral(": ") + QString::number(sheetNumber);
}

TXLSServer::TXLSServer() : ErrorTitle(Xlsres::XLSServerErrorTitle) {}

TXLSServer::~TXLSServer()
{
    // Frees the workbook without a message, unlike CloseWorkbook, which reports a close that
    // failed.
    releaseWorkbook();
}

void TXLSServer::stop(const QString &text) const
{
    // Reporting is all it does: it neither throws nor changes state, so each caller still has to
    // return its own failure value.
    report(Report, {MsgKind::Stop, text, ErrorTitle});
}

namespace {

struct TReaderSetup {
    QString program;
    worker::TLimits limits;
    worker::TKeepWaiting keepWaiting;
};

// One setup shared by all servers of the process, built on first use. There is no lock, so it must
// not be replaced while another thread opens a workbook.
TReaderSetup &readerSetup()
{
    static TReaderSetup setup;
    return setup;
}

// The spare worker: the reader program started ahead under the reader's limits, not yet given a
// file. Kept on the heap for the life of the program: a spare still waiting when the program
// ends sees its request socket close and ends itself.
struct TSpare {
    std::unique_ptr<worker::TSession> session;
    // A spare ended on its own before it was used (the program cannot run here): none is started
    // again until the reader is set again; every listing starts its own worker.
    bool refused = false;
};

TSpare &spare()
{
    static auto *s = new TSpare;
    return *s;
}

} // namespace

void TXLSServer::setReader(const QString &program, const worker::TLimits &limits,
                           worker::TKeepWaiting keepWaiting)
{
    endSpare();
    spare().refused = false;
    readerSetup() = TReaderSetup{program, limits, std::move(keepWaiting)};
}

bool TXLSServer::startSpare()
{
    TSpare &s = spare();
    const TReaderSetup &setup = readerSetup();
    if (s.session) {
        if (s.session->running())
            return true;
        s.session.reset();
        s.refused = true;
    }
    if (s.refused || setup.program.isEmpty())
        return false;
    auto session = std::make_unique<worker::TSession>();
    if (!session->start(setup.program, {QStringLiteral("spare")}, setup.limits, -1)) {
        s.refused = true;
        return false;
    }
    s.session = std::move(session);
    return true;
}

bool TXLSServer::spareReady()
{
    TSpare &s = spare();
    return s.session && s.session->ready();
}

int TXLSServer::sparePid()
{
    const TSpare &s = spare();
    return s.session ? s.session->pid() : -1;
}

void TXLSServer::endSpare()
{
    spare().session.reset();
}

QString TXLSServer::readerProgram()
{
    return readerSetup().program;
}

worker::TLimits TXLSServer::readerLimits()
{
    return readerSetup().limits;
}

// Gives the message for a run that failed, or an empty string when there is nothing to tell the
// user. Callers must test for empty before they report it.
QString TXLSServer::readerFailure(const QString &fileName, const worker::TRunResult &run)
{
    QString reason;
    switch (run.outcome) {
    case worker::TOutcome::Done:
    case worker::TOutcome::Stopped: // the user stopped it: nothing to report
        return QString();
    case worker::TOutcome::OutOfMemory:
        reason = Xlsres::ReaderTooLarge;
        break;
    case worker::TOutcome::TooLong:
        reason = Xlsres::ReaderTooLong;
        break;
    case worker::TOutcome::NotStarted:
        reason = Xlsres::ReaderNotStarted;
        break;
    case worker::TOutcome::Failed:
    case worker::TOutcome::Crashed:
        reason = Xlsres::ReaderDamaged;
        break;
    }
    return bookOpenFailure(fileName, reason);
}

QString TXLSServer::bookOpenFailure(const QString &fileName, const QString &reason)
{
    return Xlsres::ExcelBookOpenError + QStringLiteral(":\n\"") + fileName +
           QStringLiteral("\"\n\n") + reason;
}

// On true the file is left open for the caller to read or hand on; on false it is closed and
// `reason` holds the text to show.
bool TXLSServer::openBookFile(QFile &file, QString &reason)
{
    if (!file.open(QIODevice::ReadOnly)) {
        reason = Xlsres::BookNotReadable;
        return false;
    }
    if (file.size() > qint64(xls::kMaxWorkbookBytes)) {
        file.close();
        reason = Xlsres::BookTooLarge;
        return false;
    }
    return true;
}

// Describes the file behind an open descriptor. `known` stays false when it cannot be queried. A
// file replaced under the same name normally shows another inode, and one rewritten in place with
// the same size shows another modification time.
TXLSServer::TFileIdentity TXLSServer::identityOf(int fd)
{
    TFileIdentity id;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return id;
    id.known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    return id;
}

bool TXLSServer::openedFileUnchanged() const
{
    // Bytes handed over through OpenImage have no known identity, so for them the answer is false.
    if (!IsWorkbookOpen() || !OpenedFile.known)
        return false;
    // Opened again by name on purpose: this finds the file that the path leads to now, not the one
    // it led to when the workbook was opened.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return identityOf(file.handle()) == OpenedFile;
}

void TXLSServer::releaseWorkbook()
{
    if (Workbook && !Snapshot)
        freexl_close(Workbook);
    Workbook = nullptr;
    ServedImage = QByteArray();
    Table.reset();
    Snapshot.reset();
    Session.reset(); // ends its worker
    CellsFailed = false;
    Workbooks.clear();
    Sheets.clear();
    Sheet = 0;
    Cells = TCells();
    Formulas.sheets.clear();
    Dates = xls::WorkbookDates();
    OpenedFile = TFileIdentity();
}

bool TXLSServer::StartApp()
{
    try {
        // The reader is a library: it is ready once it answers.
        if (!freexl_version())
            throw std::runtime_error("FreeXL");
        // Nothing is launched; App is the flag that OpenWorkbook and QuitApp test.
        App = true;
        return true;
    } catch (...) {
        stop(Xlsres::ExcelOpenError);
        return false;
    }
}

// Also drops a workbook that is still open. False means that there was nothing to quit.
bool TXLSServer::QuitApp()
{
    if (!App)
        return false;
    releaseWorkbook();
    App = false;
    return true;
}

bool TXLSServer::openWorkbookImage(QByteArray bytes, QString &reason)
{
    if (bytes.size() > qsizetype(xls::kMaxWorkbookBytes))
        bytes.clear(); // the check refuses it
    const xls::GuardResult check = xls::prepareWorkbook(
        reinterpret_cast<unsigned char *>(bytes.data()), size_t(bytes.size()), &Formulas, &Dates);
    reason = Xlsres::ReaderDamaged;
    if (check.verdict == xls::GuardVerdict::Protected)
        reason = Xlsres::BookProtected;
    else if (check.verdict == xls::GuardVerdict::TooComplex)
        reason = Xlsres::BookTooComplex;
    else if (check.verdict == xls::GuardVerdict::TooLarge)
        reason = Xlsres::BookTooLarge;
    if (check.ok()) {
        const void *handle = nullptr;
        bool served = false;
        const int rc = openImage(bytes, &handle, served);
        unsigned int password = 0;
        if (rc == FREEXL_OK &&
            freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_PLAIN) {
            Workbook = handle;
            if (served)
                ServedImage = bytes;
            Workbooks << FileName;
            reason.clear();
            return true;
        }
        if (rc == FREEXL_OK && password != FREEXL_BIFF_PLAIN)
            reason = Xlsres::BookProtected;
        if (handle)
            freexl_close(handle);
    }
    Formulas.sheets.clear();
    Dates = xls::WorkbookDates();
    return false;
}

std::unique_ptr<worker::TSession>
TXLSServer::startSession(int sheetNumber, worker::TRunResult &run,
                         std::shared_ptr<xls::TSheetSnapshot> &sheet)
{
    const TReaderSetup &setup = readerSetup();
    run = worker::TRunResult();
    // The file is opened here, read-only; the worker gets the open descriptor and nothing else.
    QFile file(FileName);
    QString reason;
    if (!openBookFile(file, reason)) {
        run.detail = reason;
        return nullptr;
    }
    // The worker reads numbers from texts, and writes the texts of numbers, in this locale.
    const QString locale = QLocale().name();
    // The spare started ahead, when there is one, is given the file; one that has died or does
    // not take it is passed over for a worker started now, as without a spare.
    std::unique_ptr<worker::TSession> session = std::move(spare().session);
    if (session) {
        run = session->handOver(file.handle(), {QStringLiteral("file"), locale, FileName},
                                setup.keepWaiting);
        if (run.outcome == worker::TOutcome::Stopped)
            return nullptr;
        if (run.outcome != worker::TOutcome::Done)
            session.reset();
    }
    if (!session) {
        run = worker::TRunResult();
        session = std::make_unique<worker::TSession>();
        if (!session->start(setup.program, {QStringLiteral("session"), locale, FileName},
                            setup.limits, file.handle(), &run.detail))
            session.reset();
    }
    if (session)
        run = session->request({QStringLiteral("open"), QString::number(sheetNumber)},
                               setup.keepWaiting, [](const QByteArray &out) {
                                   return xls::TSheetSnapshot::frameComplete(out);
                               });
    file.close();
    sheet = std::make_shared<xls::TSheetSnapshot>();
    if (run.outcome == worker::TOutcome::Done && !sheet->decodeFrame(std::move(run.output)))
        run.outcome = worker::TOutcome::Failed; // not a whole snapshot: a broken worker
    if (run.outcome != worker::TOutcome::Done)
        return nullptr;
    return session;
}

bool TXLSServer::openInWorker()
{
    // The identity of the file the worker is given (opened again there by descriptor).
    TFileIdentity identity;
    {
        // Checked here first so that an unreadable or too large file gets its own message; from
        // startSession it would come back as a worker that was not started. The inner block closes
        // this file before the worker's is opened.
        QFile file(FileName);
        QString reason;
        if (!openBookFile(file, reason)) {
            stop(bookOpenFailure(FileName, reason));
            return false;
        }
        identity = identityOf(file.handle());
    }
    worker::TRunResult run;
    std::shared_ptr<xls::TSheetSnapshot> snapshot;
    std::unique_ptr<worker::TSession> session = startSession(PendingSheet, run, snapshot);
    if (!session) {
        const QString failure = readerFailure(FileName, run);
        // Empty when the user stopped the wait: the open still fails, but silently.
        if (!failure.isEmpty())
            stop(failure);
        return false;
    }
    // What the reader reported there, in its order (a refused workbook, a wrong sheet number).
    for (const TMessage &m : snapshot->messages)
        report(Report, m);
    // The reader's messages were passed on just above, so no further one is added.
    if (snapshot->stage == xls::TSheetSnapshot::Stage::NotOpened)
        return false;
    Snapshot = std::move(snapshot);
    // A non-null Workbook is how OpenSheet and CloseWorkbook recognise an open workbook. It is
    // valid only while Snapshot keeps the object alive, so the two must change together.
    Workbook = Snapshot.get();
    Workbooks << FileName;
    OpenedFile = identity;
    // The session is kept for the later request for all cells. When the sheet did not open there
    // is nothing more to ask, and the worker ends with the local pointer.
    if (Snapshot->stage == xls::TSheetSnapshot::Stage::SheetOpen)
        Session = std::move(session);
    return true;
}

// Null unless a sheet is open from a snapshot and its worker still runs. The worker may have
// exited since the last request, so the answer is asked for anew each time.
worker::TSession *TXLSServer::session()
{
    if (!Snapshot || !Session || !IsSheetOpen() || !Session->running())
        return nullptr;
    return Session.get();
}

// Replaces the partial snapshot by one that holds all rows of the used range, from the running
// worker or from a new one. On failure it reports at most once, ends the session and sets
// CellsFailed.
bool TXLSServer::fetchWholeSheet()
{
    // A loop over the cells would otherwise start a worker and show a message for each cell. The
    // flag holds until releaseWorkbook.
    if (CellsFailed)
        return false;
    const TReaderSetup &setup = readerSetup();
    worker::TRunResult run;
    run.outcome = worker::TOutcome::Failed;
    auto whole = std::make_shared<xls::TSheetSnapshot>();
    bool same = true;
    if (!session()) {
        // The worker that opened the sheet has ended: another reads the file, when it is still
        // the one that was opened.
        std::shared_ptr<xls::TSheetSnapshot> again;
        Session.reset();
        same = openedFileUnchanged();
        if (same)
            Session = startSession(Sheet, run, again);
        // The new worker must see the same used range, since Cells and the loops of the callers
        // were set up from the old one.
        if (Session)
            same = again->stage == xls::TSheetSnapshot::Stage::SheetOpen &&
                   again->firstRow == Snapshot->firstRow &&
                   again->firstColumn == Snapshot->firstColumn &&
                   again->rowCount == Snapshot->rowCount &&
                   again->columnCount == Snapshot->columnCount;
    }
    if (same && Session)
        run = Session->request({QStringLiteral("cells")}, setup.keepWaiting,
                               [](const QByteArray &out) {
                                   return xls::TSheetSnapshot::frameComplete(out);
                               });
    // The reply counts only when it holds all rows, not just the first ones, and has the size
    // known from the opening.
    if (same && run.outcome == worker::TOutcome::Done &&
        (!whole->decodeFrame(std::move(run.output)) || !whole->whole() ||
         whole->rowCount != Snapshot->rowCount || whole->columnCount != Snapshot->columnCount))
        run.outcome = worker::TOutcome::Failed;
    if (!same || run.outcome != worker::TOutcome::Done) {
        Session.reset();
        CellsFailed = true;
        // A file that changed has no worker failure to describe, so it gets the general read error
        // below. When the user stopped the wait, both branches are passed over and nothing is
        // shown.
        const QString failure = same ? readerFailure(FileName, run) : QString();
        if (failure.isEmpty() && run.outcome != worker::TOutcome::Stopped)
            stop(Xlsres::ExcelReadCellError);
        else if (!failure.isEmpty())
            stop(failure);
        return false;
    }
    for (const TMessage &m : whole->messages)
        report(Report, m);
    Snapshot = std::move(whole);
    // The assignment above lets go of the old snapshot, so Workbook has to be moved to the new one
    // at once.
    Workbook = Snapshot.get();
    return true;
}

bool TXLSServer::openSnapshotSheet(int sheetNumber)
{
    // A snapshot holds a single sheet, so another number means another run of the reader.
    if (Snapshot->sheet != sheetNumber) {
        // Another sheet of the open workbook: read again for it.
        Snapshot.reset();
        Session.reset();
        Workbook = nullptr;
        // openInWorker takes the sheet number from here, not from a parameter.
        PendingSheet = sheetNumber;
        if (!openInWorker())
            return false;
    }
    if (Snapshot->stage != xls::TSheetSnapshot::Stage::SheetOpen) {
        Sheet = 0;
        return false; // reported by the reader
    }
    SheetCount = Snapshot->sheetCount;
    TCells c;
    c.firstRow = Snapshot->firstRow;
    c.firstColumn = Snapshot->firstColumn;
    c.rowCount = Snapshot->rowCount;
    c.columnCount = Snapshot->columnCount;
    // The last row and column in sheet numbers: firstRow 3 with rowCount 10 gives 3 + 10 - 1 = 12.
    c.rows = unsigned(c.firstRow + c.rowCount - 1);
    c.columns = unsigned(c.firstColumn + c.columnCount - 1);
    Cells = c;
    Sheet = sheetNumber;
    return true;
}

bool TXLSServer::OpenWorkbook(const QString &fileName)
{
    if (!App)
        return false;
    bool ok = false;
    QString reason;
    ++Opened;
    try {
        Workbooks.clear();
        FileName = fileName.trimmed();
        if (!HasPendingImage && !readerProgram().isEmpty())
            return openInWorker(); // every format, read there
        QByteArray bytes;
        bool read = false;
        reason = Xlsres::ReaderDamaged;
        TFileIdentity identity; // unknown for bytes handed over
        if (HasPendingImage) {
            HasPendingImage = false;
            bytes = std::move(PendingImage);
            PendingImage = QByteArray();
            read = true;
        } else {
            QFile file(FileName);
            if (openBookFile(file, reason)) {
                identity = identityOf(file.handle());
                bytes = file.readAll();
                read = true;
            }
        }
        if (read && sheets::readerFormatOfImage(bytes.left(8), FileName) != sheets::SheetFormat::Xls) {
            // .xlsx, .ods and CSV: the reader's own message says what is wrong with the file.
            sheets::SheetReadResult r = sheets::readSheetBytes(bytes, FileName);
            if (!r.ok()) {
                stop(Xlsres::ExcelBookOpenError + QStringLiteral(":\n\n") + r.message);
                return false;
            }
            Table = std::make_shared<const sheets::SheetTable>(std::move(r.table));
            Workbooks << FileName;
            OpenedFile = identity;
            return true;
        }
        if (read)
            ok = openWorkbookImage(std::move(bytes), reason);
        if (ok)
            OpenedFile = identity;
    } catch (...) {
        ok = false;
        reason = Xlsres::ReaderDamaged;
    }
    if (!ok)
        stop(bookOpenFailure(FileName, reason));
    return ok;
}

bool TXLSServer::CloseWorkbook()
{
    // A table has no FreeXL handle, so nothing can fail in closing it.
    if (Table) {
        releaseWorkbook();
        return true;
    }
    if (!Workbook)
        return false;
    try {
        if (!Snapshot && freexl_close(Workbook) != FREEXL_OK)
            throw std::runtime_error("close");
        // Already closed above; set to null so that releaseWorkbook does not close it a second
        // time.
        Workbook = nullptr;
        releaseWorkbook();
        return true;
    } catch (...) {
        stop(Xlsres::ExcelBookCloseError);
        return false;
    }
}

// Makes a sheet, counted from 1, the current one and works out its used range. For FreeXL that
// takes a search through the cells; a table and a snapshot bring their range along.
bool TXLSServer::OpenSheet(int sheetNumber)
{
    if (Table) {
        SheetCount = Table->sheetCount;
        Sheets = QStringList{Table->name};
        if (sheetNumber != 1) {
            // Only the first sheet of these workbooks is read.
            report(Report, {MsgKind::Error, SheetNumberError(sheetNumber), ErrorTitle});
            return false;
        }
        TCells c;
        c.firstRow = Table->firstRow();
        c.firstColumn = Table->firstColumn();
        c.rowCount = Table->rowCount();
        c.columnCount = Table->columnCount();
        Cells = c;
        Sheet = 1;
        return true;
    }
    if (!Workbook)
        return false;
    if (Snapshot)
        return openSnapshotSheet(sheetNumber);
    try {
        unsigned int count = 0;
        if (freexl_get_info(Workbook, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK ||
            count > xls::kMaxSheets)
            throw std::runtime_error("sheet count");
        Sheets.clear();
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(Workbook, (unsigned short)i, &name) != FREEXL_OK)
                name = nullptr;
            // A name that cannot be read still gets an entry, so that positions in Sheets keep
            // matching the sheet numbers.
            Sheets << (name ? QString::fromUtf8(name) : QString());
        }
        SheetCount = int(count);
        // A wrong number is reported as an Error with the number in it, not as the Stop message
        // that the catch below gives for a broken sheet.
        if (sheetNumber <= 0 || sheetNumber > SheetCount) {
            report(Report, {MsgKind::Error, SheetNumberError(sheetNumber), ErrorTitle});
            return false;
        }
        unsigned int rows = 0;
        unsigned short columns = 0;
        // FreeXL counts sheets from 0: sheet 3 is selected as index 2.
        if (freexl_select_active_worksheet(Workbook, (unsigned short)(sheetNumber - 1)) !=
                FREEXL_OK ||
            freexl_worksheet_dimensions(Workbook, &rows, &columns) != FREEXL_OK)
            throw std::runtime_error("sheet");
        // Bound the stored area before looping over it.
        if (rows > xls::kMaxSheetRows || columns > xls::kMaxSheetColumns)
            throw std::runtime_error("sheet size");

        TCells c;
        c.rows = rows;
        c.columns = columns;
        // The used range from its four edges inwards: the first and the last row holding a
        // value, then the first and the last column holding one between them. A dense sheet is
        // bounded after a few cells per edge; only empty stretches are read through.
        auto filled = [this](unsigned r, unsigned k) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(Workbook, r, (unsigned short)k, &v) != FREEXL_OK)
                throw std::runtime_error("cell");
            return v.type != FREEXL_CELL_NULL;
        };
        auto rowFilled = [&](unsigned r) {
            for (unsigned k = 0; k < columns; ++k)
                if (filled(r, k))
                    return true;
            return false;
        };
        // Zero-based edges of the used range: r0 and r1 for rows, c0 and c1 for columns. They mean
        // something only once `any` is true.
        unsigned r0 = rows, c0 = columns, r1 = 0, c1 = 0;
        bool any = false;
        for (unsigned r = 0; r < rows && !any; ++r)
            if (rowFilled(r)) {
                any = true;
                r0 = r;
            }
        if (any) {
            r1 = r0;
            // Some row holds a value here, so `rows` is at least 1 and the subtraction cannot
            // wrap. If no later row is filled, r1 stays at r0.
            for (unsigned r = rows - 1; r > r0; --r)
                if (rowFilled(r)) {
                    r1 = r;
                    break;
                }
            // Looks between r0 and r1 only, since the rows outside are known to be empty.
            auto columnFilled = [&](unsigned k) {
                for (unsigned r = r0; r <= r1; ++r)
                    if (filled(r, k))
                        return true;
                return false;
            };
            for (unsigned k = 0; k < columns; ++k)
                if (columnFilled(k)) {
                    c0 = k;
                    break;
                }
            c1 = c0;
            for (unsigned k = columns - 1; k > c0; --k)
                if (columnFilled(k)) {
                    c1 = k;
                    break;
                }
        }
        // Formula cells FreeXL reads as empty, with a saved result.
        if (std::size_t(sheetNumber - 1) < Formulas.sheets.size()) {
            for (const auto &[key, value] : Formulas.sheets[std::size_t(sheetNumber - 1)]) {
                // The key is row * 65536 + column, both from 0: 131075 is row 2, column 3.
                const unsigned r = key / 65536u, k = key % 65536u;
                // Cells past the size FreeXL gives cannot be asked for there; they go straight on
                // to widen the range.
                if (r < rows && k < columns) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(Workbook, r, (unsigned short)k, &v) != FREEXL_OK)
                        throw std::runtime_error("cell");
                    if (v.type != FREEXL_CELL_NULL)
                        continue; // counted above; FreeXL's value is the one read
                }
                // On a sheet with no other values the first formula result starts the range,
                // because the initial edges are not usable for min and max.
                if (!any) {
                    r0 = r1 = r;
                    c0 = c1 = k;
                    any = true;
                }
                r0 = std::min(r0, r);
                r1 = std::max(r1, r);
                c0 = std::min(c0, k);
                c1 = std::max(c1, k);
            }
        }
        const std::size_t index = std::size_t(sheetNumber - 1);
        // Tell ReadNumber whether the sheet has saved formula results or date cells at all, so
        // that it can do without a lookup per cell.
        c.formulas = index < Formulas.sheets.size() && !Formulas.sheets[index].empty();
        c.dates = index < Dates.sheets.size() && !Dates.sheets[index].empty();
        if (any) {
            // From zero-based edges to sheet numbers: r0 = 2, r1 = 5, c0 = 1, c1 = 3 give first
            // row 3, 4 rows, first column 2, 3 columns. Without any value the defaults of TCells
            // remain.
            c.firstRow = int(r0) + 1;
            c.firstColumn = int(c0) + 1;
            c.rowCount = int(r1 - r0) + 1;
            c.columnCount = int(c1 - c0) + 1;
        }
        Cells = c;
        Sheet = sheetNumber;
        return true;
    } catch (...) {
        // No sheet counts as open after a failure, even if one was open before.
        Sheet = 0;
        stop(Xlsres::ExcelSheetOpenError);
        return false;
    }
}

bool TXLSServer::OpenImage(const QString &fileName, QByteArray image, int sheetNumber)
{
    PendingImage = std::move(image);
    HasPendingImage = true;
    const bool ok = OpenFile(fileName, sheetNumber);
    // OpenFile can return before OpenWorkbook takes the image, for instance when a workbook is
    // already open. Cleared here, the bytes cannot be mistaken for the next file.
    HasPendingImage = false;
    PendingImage = QByteArray();
    return ok;
}

// Steps already done are skipped: with a workbook open `fileName` is not looked at, and with a
// sheet open `sheetNumber` is not. To read something else, close first.
bool TXLSServer::OpenFile(const QString &fileName, int sheetNumber)
{
    try {
        ReachedSheet = false;
        PendingSheet = sheetNumber;
        if (!IsAppOpen() && !StartApp())
            return false;
        if (!IsWorkbookOpen() && !OpenWorkbook(fileName)) {
            QuitApp();
            return false;
        }
        // Set between the two steps, so that a failed open can be told apart: the workbook itself,
        // or just the sheet.
        ReachedSheet = true;
        if (!IsSheetOpen() && !OpenSheet(sheetNumber)) {
            CloseWorkbook();
            QuitApp();
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        stop(Xlsres::ExcelOpenXLSFileError + QStringLiteral(":\n\"") + fileName +
             QStringLiteral("\"\n\n") + QString::fromLocal8Bit(e.what()));
        CloseAll();
        return false;
    }
}

bool TXLSServer::CloseAll()
{
    endSpare();
    try {
        if (!IsAppOpen())
            return true;
        if (!IsWorkbookOpen() || CloseWorkbook())
            return QuitApp();
        return false;
    } catch (const std::exception &e) {
        stop(Xlsres::ExcelCloseError + QStringLiteral(":\n\n") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// Computes nothing: it only makes sure that a sheet is open, so that Cells is meaningful. Without
// one it reports, and the caller adds a second message of its own.
bool TXLSServer::usedRange()
{
    if (IsSheetOpen())
        return true;
    stop(Xlsres::ExcelGetUsedRangeError);
    return false;
}

int TXLSServer::RowCount()
{
    if (!usedRange()) {
        stop(Xlsres::ExcelGetRowsCountError);
        // A count of 0 makes a caller's loop over the rows run zero times.
        return 0;
    }
    return Cells.rowCount;
}

int TXLSServer::ColumnCount()
{
    if (!usedRange()) {
        stop(Xlsres::ExcelGetColumnsCountError);
        return 0;
    }
    return Cells.columnCount;
}

int TXLSServer::FirstRow()
{
    if (!usedRange()) {
        stop(Xlsres::ExcelGetFirstRowError);
        // 1 is the lowest row number of a sheet, so the fallback is still a valid position.
        return 1;
    }
    return Cells.firstRow;
}

int TXLSServer::FirstColumn()
{
    if (!usedRange()) {
        stop(Xlsres::ExcelGetFirstColumnError);
        return 1;
    }
    return Cells.firstColumn;
}

// Reads one cell from whichever source is open. A cell without a value gives Empty; a failure
// gives the integer -1, after a message. From a worker's sheet, the first read past the stored
// rows can wait for the worker.
TXLSValue TXLSServer::ReadCell(int row, int column)
{
    if (Table && IsSheetOpen() && row >= 1 && column >= 1)
        return Table->value(row, column);
    // A sheet the worker sent of an .xlsx/.ods/CSV file may reach past the rows and columns an
    // .xls sheet can hold: its own range counts as well.
    if (Snapshot && IsSheetOpen() && row >= 1 && column >= 1 &&
        row <= std::max(kRowLimit, Snapshot->firstRow + Snapshot->rowCount - 1) &&
        column <= std::max(kColumnLimit, Snapshot->firstColumn + Snapshot->columnCount - 1)) {
        // The worker sent the header row with the listing; the rest of the sheet is asked for
        // when a cell of it is first read. A failure there was reported once: -1 without more.
        if (Snapshot->holds(row, column) || fetchWholeSheet())
            return Snapshot->cell(row, column);
        if (CellsFailed)
            return TXLSValue::integer(-1);
    }
    if (!Snapshot && IsSheetOpen() && row >= 1 && column >= 1 && row <= kRowLimit &&
        column <= kColumnLimit) {
        // Outside the size FreeXL gives, a saved formula result is the one thing that may still be
        // found.
        if (unsigned(row) > Cells.rows || unsigned(column) > Cells.columns)
            return formulaValue(row, column);
        FreeXL_CellValue v;
        if (freexl_get_cell_value(Workbook, unsigned(row - 1), (unsigned short)(column - 1), &v) ==
            FREEXL_OK) {
            switch (v.type) {
            case FREEXL_CELL_NULL:
                // FreeXL also gives null for formula cells it does not evaluate, so the saved
                // results are searched before the cell counts as empty.
                return formulaValue(row, column);
            case FREEXL_CELL_INT:
                // The number may stand for a date; numberValue decides that by the cell's position
                // and otherwise returns the plain value passed last.
                return numberValue(row, column, double(v.value.int_value),
                                   TXLSValue::integer(v.value.int_value));
            case FREEXL_CELL_DOUBLE:
                return numberValue(row, column, v.value.double_value,
                                   TXLSValue::real(v.value.double_value));
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (v.value.text_value)
                    return TXLSValue::text(QString::fromUtf8(v.value.text_value));
                // A text cell without a pointer stays a Text with no characters and does not turn
                // into Empty.
                return TXLSValue::text(QString());
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (v.value.text_value)
                    return TXLSValue::dateTime(QString::fromUtf8(v.value.text_value));
                return TXLSValue::dateTime(QString());
            default:
                break;
            }
        }
    }
    stop(Xlsres::ExcelReadCellError);
    return TXLSValue::integer(-1);
}

// A quick way to plain numbers that builds no TXLSValue and reports nothing. Other means the cell
// was not settled here; `value` is then left as it was.
TCellNumber TXLSServer::ReadNumber(int row, int column, double &value) const
{
    // Snapshots are excluded because their Workbook is no FreeXL handle.
    if (!Workbook || Snapshot || Table || Sheet <= 0 || row < 1 || column < 1 ||
        unsigned(row) > Cells.rows || unsigned(column) > Cells.columns)
        return TCellNumber::Other;
    FreeXL_CellValue v;
    if (freexl_get_cell_value(Workbook, unsigned(row - 1), (unsigned short)(column - 1), &v) !=
        FREEXL_OK)
        return TCellNumber::Other;
    switch (v.type) {
    case FREEXL_CELL_NULL:
        // On a sheet with saved formula results, a null cell may have one, so it cannot be called
        // empty here.
        return Cells.formulas ? TCellNumber::Other : TCellNumber::Empty;
    case FREEXL_CELL_INT:
        // One date cell on the sheet is enough to turn down all its numbers, since the position is
        // not looked up here.
        if (Cells.dates)
            return TCellNumber::Other;
        value = double(v.value.int_value);
        return TCellNumber::Number;
    case FREEXL_CELL_DOUBLE:
        if (Cells.dates)
            return TCellNumber::Other;
        value = v.value.double_value;
        return TCellNumber::Number;
    default:
        return TCellNumber::Other;
    }
}

TXLSValue TXLSServer::numberValue(int row, int column, double value, TXLSValue plain) const
{
    // The date marks are stored by zero-based sheet, row and column, while the arguments count
    // from 1.
    const xls::WorkbookDates::Kind kind =
        Dates.kind(std::size_t(Sheet - 1), unsigned(row - 1), unsigned(column - 1));
    if (kind == xls::WorkbookDates::Kind::None)
        return plain;
    // The same number means different days in the 1900 and 1904 date systems, so the workbook's
    // mode goes along.
    const std::string text =
        xls::dateText(value, kind == xls::WorkbookDates::Kind::DateTime, Dates.mode1904);
    return TXLSValue::dateTime(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

// Looks up the saved result of a formula cell; Empty when the sheet or the cell has none.
TXLSValue TXLSServer::formulaValue(int row, int column) const
{
    if (Sheet <= 0 || std::size_t(Sheet - 1) >= Formulas.sheets.size())
        return TXLSValue();
    const auto &cells = Formulas.sheets[std::size_t(Sheet - 1)];
    const auto it = cells.find(xls::WorkbookFormulas::key(unsigned(row - 1), unsigned(column - 1)));
    if (it == cells.end())
        return TXLSValue();
    const xls::FormulaResult &f = it->second;
    switch (f.kind) {
    case xls::FormulaResult::Kind::Number:
        return TXLSValue::real(f.number);
    case xls::FormulaResult::Kind::Text:
        // A formula whose result is an empty text counts as an empty cell, unlike an empty text
        // cell in ReadCell.
        if (f.text.empty())
            return TXLSValue();
        return TXLSValue::text(QString::fromUtf16(f.text.data(), qsizetype(f.text.size())));
    case xls::FormulaResult::Kind::Boolean:
        return TXLSValue::integer(f.code);
    case xls::FormulaResult::Kind::Error:
        // FreeXL reads a BOOLERR error cell as the integer 1 (0 for the code of #NULL!).
        return TXLSValue::integer(f.code != 0 ? 1 : 0);
    }
    return TXLSValue();
}

} // namespace vx
