#include "data/import/WorkerSheetReader.h"

#include "data/import/SheetRecords.h"
#include "data/sheets/SheetReaders.h"
#include "data/sheets/TableSheetReader.h"
#include "data/worker/WorkerRun.h"
#include "data/xls/TXLSServer.h"
#include "data/xls/XlsGuard.h"
#include "resources/Xlsres.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace vx {

namespace {

constexpr char kProgress = 'P';
constexpr char kResult = 'R';
constexpr std::uint32_t kResultVersion = 1;

// The largest file a worker is given: the larger of the .xls check's bound and the other
// readers' own (each refuses what it cannot take).
qint64 maxInputBytes()
{
    return std::max<qint64>(qint64(xls::kMaxWorkbookBytes), sheets::ReadLimits().maxFileBytes);
}

// ---------------------------------------------------------------------------- writing

class TWriter
{
public:
    QByteArray bytes;

    void u32(std::uint32_t v) { raw(&v, 4); }
    void i32(std::int32_t v) { raw(&v, 4); }
    void text(const QString &s)
    {
        u32(std::uint32_t(s.size()));
        raw(s.constData(), size_t(s.size()) * sizeof(QChar));
    }
    template <class T> void vector(const std::vector<T> &v)
    {
        u32(std::uint32_t(v.size()));
        raw(v.data(), v.size() * sizeof(T));
    }
    void raw(const void *p, size_t n)
    {
        if (n > 0)
            bytes.append(static_cast<const char *>(p), qsizetype(n));
    }
};

QByteArray frame(char tag, const QByteArray &payload)
{
    QByteArray f;
    f.reserve(payload.size() + 5);
    f.append(tag);
    const std::uint32_t n = std::uint32_t(payload.size());
    f.append(reinterpret_cast<const char *>(&n), 4);
    f.append(payload);
    return f;
}

// ---------------------------------------------------------------------------- reading

// Reads a payload with every access bounded; a read past the end makes the reader bad.
class TReader
{
public:
    TReader(const char *data, qsizetype size) : p_(data), left_(size) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && left_ == 0; }

    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        raw(&v, 4);
        return v;
    }
    std::int32_t i32()
    {
        std::int32_t v = 0;
        raw(&v, 4);
        return v;
    }
    QString text()
    {
        const std::uint32_t n = u32();
        if (!fits(n, sizeof(QChar)))
            return QString();
        QString s(qsizetype(n), Qt::Uninitialized);
        raw(s.data(), size_t(n) * sizeof(QChar));
        return s;
    }
    template <class T> std::vector<T> vector()
    {
        const std::uint32_t n = u32();
        if (!fits(n, sizeof(T)))
            return {};
        std::vector<T> v(n);
        raw(v.data(), size_t(n) * sizeof(T));
        return v;
    }
    // A count of items of at least `itemBytes` each that the bytes left can hold.
    std::uint32_t count(size_t itemBytes)
    {
        const std::uint32_t n = u32();
        return fits(n, itemBytes) ? n : 0;
    }

private:
    const char *p_;
    qsizetype left_;
    bool ok_ = true;

    bool fits(std::uint64_t n, size_t itemBytes)
    {
        if (ok_ && n * itemBytes > std::uint64_t(left_))
            ok_ = false;
        return ok_;
    }
    void raw(void *to, size_t n)
    {
        if (!fits(n, 1) || n == 0) // (an empty vector may have no storage at all)
            return;
        std::memcpy(to, p_, n);
        p_ += n;
        left_ -= qsizetype(n);
    }
};

bool validKind(std::int32_t k)
{
    return k >= std::int32_t(TFieldKind::Unusable) && k <= std::int32_t(TFieldKind::Decimal);
}

// The table is one the import can build a cloud from without reading outside it.
bool consistent(const TSourceTable &t)
{
    if (t.recordCount < 0 || t.names.size() != size_t(t.recordCount))
        return false;
    const size_t m = size_t(t.recordCount);
    for (const TTableColumn &c : t.columns) {
        if (c.kind == TFieldKind::Text) {
            if (c.spellingOf.size() != m)
                return false;
            for (std::int32_t s : c.spellingOf)
                if (s < 0 || size_t(s) >= c.spellings.size())
                    return false;
        } else if (c.values.size() != m) {
            return false;
        }
        if (!c.nulls.empty() && c.nulls.size() != m)
            return false;
        if (!c.sourceValues.empty() && c.sourceValues.size() != m)
            return false;
    }
    for (const TConversionFailure &f : t.failures)
        if (f.record < 0 || size_t(f.record) >= m || f.column < 0 ||
            size_t(f.column) >= t.columns.size())
            return false;
    return true;
}

bool decodeResult(TReader &r, TReadResult &out)
{
    TReadResult result;
    if (r.u32() != kResultVersion)
        return false;
    const std::uint32_t status = r.u32();
    if (status > std::uint32_t(TReadStatus::Canceled))
        return false;
    result.status = TReadStatus(status);
    const std::uint32_t messages = r.count(12);
    for (std::uint32_t i = 0; i < messages && r.ok(); ++i) {
        TMessage m;
        const std::uint32_t kind = r.u32();
        if (kind > std::uint32_t(MsgKind::Plain))
            return false;
        m.kind = MsgKind(kind);
        m.text = r.text();
        m.title = r.text();
        result.messages.append(m);
    }
    TSourceTable &t = result.table;
    const std::uint32_t source = r.u32();
    if (source > std::uint32_t(TSourceKind::Database))
        return false;
    t.source = TSourceKind(source);
    t.recordCount = r.i32();
    const std::uint32_t names = r.count(4);
    t.names.reserve(names);
    for (std::uint32_t i = 0; i < names && r.ok(); ++i)
        t.names.push_back(r.text());
    const std::uint32_t columns = r.count(4 * 7);
    t.columns.resize(columns);
    for (TTableColumn &c : t.columns) {
        if (!r.ok())
            break;
        c.title = r.text();
        const std::int32_t kind = r.i32();
        if (!validKind(kind))
            return false;
        c.kind = TFieldKind(kind);
        c.values = r.vector<float>();
        const std::uint32_t spellings = r.count(4);
        c.spellings.reserve(spellings);
        for (std::uint32_t i = 0; i < spellings && r.ok(); ++i)
            c.spellings.push_back(r.text());
        c.spellingOf = r.vector<std::int32_t>();
        c.nulls = r.vector<std::uint8_t>();
        c.sourceValues = r.vector<double>();
    }
    const std::uint32_t failures = r.count(12);
    t.failures.reserve(failures);
    for (std::uint32_t i = 0; i < failures && r.ok(); ++i) {
        TConversionFailure f;
        f.record = r.i32();
        f.column = r.i32();
        f.message = r.text();
        t.failures.push_back(std::move(f));
    }
    if (!r.atEnd() || !consistent(t))
        return false;
    out = std::move(result);
    return true;
}

// The frames of a worker's output as they arrive: progress replayed on the feedback, the
// result kept for the end.
class TFrameReader
{
public:
    explicit TFrameReader(TFeedback *feedback) : feedback_(feedback) {}

    // Takes the complete frames of `output` past those already taken. False when the bytes are
    // no frames (an unknown tag, a bad progress frame, anything after the result).
    bool take(const QByteArray &output)
    {
        while (ok_ && output.size() - at_ >= 5) {
            const char tag = output[at_];
            std::uint32_t n = 0;
            std::memcpy(&n, output.constData() + at_ + 1, 4);
            if (output.size() - at_ - 5 < qsizetype(n))
                return true; // the rest of the frame is still to come
            const char *payload = output.constData() + at_ + 5;
            if (result_ >= 0 || (tag != kProgress && tag != kResult)) {
                ok_ = false;
            } else if (tag == kResult) {
                result_ = at_ + 5;
                resultSize_ = qsizetype(n);
            } else {
                progress(payload, qsizetype(n));
            }
            at_ += 5 + qsizetype(n);
        }
        return ok_;
    }

    bool result(const QByteArray &output, TReadResult &out)
    {
        if (!take(output) || result_ < 0 || at_ != output.size())
            return false;
        TReader r(output.constData() + result_, resultSize_);
        return decodeResult(r, out);
    }

private:
    TFeedback *feedback_;
    qsizetype at_ = 0;
    qsizetype result_ = -1, resultSize_ = 0;
    std::uint32_t phase_ = 0; // the number of the phase last replayed (from 1)
    bool ok_ = true;

    void progress(const char *payload, qsizetype size)
    {
        TReader r(payload, size);
        const std::uint32_t phase = r.u32();
        const std::int32_t steps = r.i32();
        const std::int32_t done = r.i32();
        const QString text = r.text();
        if (!r.atEnd() || steps < 0 || done < 0) {
            ok_ = false;
            return;
        }
        if (!feedback_ || feedback_->IsCanceled())
            return;
        if (phase != phase_) {
            phase_ = phase;
            feedback_->SetPhase(text, steps);
        }
        // One polling point per step the worker went, as a read in the program polls.
        while (feedback_->Progress() < std::min(done, feedback_->Steps()))
            if (feedback_->Poll())
                return;
    }
};

} // namespace

// ---------------------------------------------------------------------------- program side

TReadResult TWorkerSheetReader::Read(const QString &path, const TSheetRequest &request,
                                     TFeedback &feedback) const
{
    TReadResult result;
    const QString name = path.trimmed();
    // The file is opened here, read-only; the worker gets the open descriptor and nothing else.
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxInputBytes()) {
        const QString reason =
            file.isOpen() ? QString(Xlsres::BookTooLarge) : QString(Xlsres::BookNotReadable);
        result.messages.append({MsgKind::Stop, TXLSServer::bookOpenFailure(name, reason),
                                Xlsres::XLSServerErrorTitle});
        return result;
    }
    TFrameReader frames(&feedback);
    bool framesOk = true;
    worker::TRunResult run = worker::runWorker(
        TXLSServer::readerProgram(), RecordsArguments(name, request), TXLSServer::readerLimits(),
        [&feedback] { return !feedback.Wait(); }, file.handle(),
        [&](const QByteArray &output) { framesOk = framesOk && frames.take(output); });
    file.close();
    // A stop asked while the last frames were replayed counts as for a read in the program,
    // even when the worker has already finished.
    if (run.outcome == worker::TOutcome::Stopped || feedback.IsCanceled()) {
        result.status = TReadStatus::Canceled;
        return result;
    }
    if (run.outcome == worker::TOutcome::Done && (!framesOk || !frames.result(run.output, result)))
        run.outcome = worker::TOutcome::Failed; // no whole result: a broken worker
    if (run.outcome != worker::TOutcome::Done) {
        result = TReadResult();
        result.messages.append(
            {MsgKind::Stop, TXLSServer::readerFailure(name, run), Xlsres::XLSServerErrorTitle});
    }
    return result;
}

// ---------------------------------------------------------------------------- worker side

TReadResult ReadSheetImage(const QString &name, QByteArray image, const TSheetRequest &request,
                           TFeedback &feedback)
{
    if (sheets::readerFormatOfImage(image.left(8), name) != sheets::SheetFormat::Xls)
        return sheets::ReadTableImage(image, name, request, feedback);
    TReadResult result;
    TXLSServer xls;
    xls.Report = [&result](const TMessage &m) { result.messages.append(m); };
    if (xls.OpenImage(name, std::move(image), request.sheet))
        ReadSheetRecords(xls, request, feedback, result);
    xls.CloseAll();
    return result;
}

QStringList RecordsArguments(const QString &name, const TSheetRequest &request)
{
    QString fields;
    for (int f : request.fields) {
        if (!fields.isEmpty())
            fields += QLatin1Char(',');
        fields += QString::number(f);
    }
    return {QStringLiteral("records"), QString::number(request.sheet),
            QString::number(request.nameField), fields, QLocale().name(), name};
}

bool ParseRecordsArguments(const QStringList &arguments, QString &name, TSheetRequest &request,
                           QLocale &locale)
{
    if (arguments.size() != 6 || arguments[0] != QLatin1String("records"))
        return false;
    TSheetRequest r;
    bool ok = false;
    r.sheet = arguments[1].toInt(&ok);
    if (!ok || r.sheet < 1)
        return false;
    r.nameField = arguments[2].toInt(&ok);
    if (!ok || r.nameField < -1)
        return false;
    if (!arguments[3].isEmpty()) {
        for (const QString &f : arguments[3].split(QLatin1Char(','))) {
            const int v = f.toInt(&ok);
            if (!ok || v < 0)
                return false;
            r.fields.push_back(v);
        }
    }
    locale = QLocale(arguments[4]);
    name = arguments[5];
    request = std::move(r);
    return true;
}

QByteArray EncodeProgressFrame(const QString &phase, int steps, int progress)
{
    // The phase's number is filled in by the feedback; a frame made alone is phase 1.
    TWriter w;
    w.u32(1);
    w.i32(steps);
    w.i32(progress);
    w.text(phase);
    return frame(kProgress, w.bytes);
}

QByteArray EncodeResultFrame(const TReadResult &result)
{
    const TSourceTable &t = result.table;
    TWriter w;
    size_t guess = 64;
    for (const QString &s : t.names)
        guess += 4 + size_t(s.size()) * 2;
    for (const TTableColumn &c : t.columns)
        guess += 64 + c.values.size() * 4 + c.spellingOf.size() * 4 + c.sourceValues.size() * 9;
    w.bytes.reserve(qsizetype(guess));
    // The frame's head first, its length filled in at the end (no copy of the payload).
    w.bytes.append(kResult);
    w.u32(0);
    w.u32(kResultVersion);
    w.u32(std::uint32_t(result.status));
    w.u32(std::uint32_t(result.messages.size()));
    for (const TMessage &m : result.messages) {
        w.u32(std::uint32_t(m.kind));
        w.text(m.text);
        w.text(m.title);
    }
    w.u32(std::uint32_t(t.source));
    w.i32(t.recordCount);
    w.u32(std::uint32_t(t.names.size()));
    for (const QString &s : t.names)
        w.text(s);
    w.u32(std::uint32_t(t.columns.size()));
    for (const TTableColumn &c : t.columns) {
        w.text(c.title);
        w.i32(std::int32_t(c.kind));
        w.vector(c.values);
        w.u32(std::uint32_t(c.spellings.size()));
        for (const QString &s : c.spellings)
            w.text(s);
        w.vector(c.spellingOf);
        w.vector(c.nulls);
        w.vector(c.sourceValues);
    }
    w.u32(std::uint32_t(t.failures.size()));
    for (const TConversionFailure &f : t.failures) {
        w.i32(f.record);
        w.i32(f.column);
        w.text(f.message);
    }
    const std::uint32_t n = std::uint32_t(w.bytes.size() - 5);
    std::memcpy(w.bytes.data() + 1, &n, 4);
    return w.bytes;
}

bool DecodeWorkerOutput(const QByteArray &output, TReadResult &result)
{
    TFrameReader frames(nullptr);
    return frames.result(output, result);
}

TFrameFeedback::TFrameFeedback(std::function<bool(const QByteArray &)> write)
    : write_(std::move(write))
{
}

namespace {
qint64 nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void TFrameFeedback::OnPhase()
{
    // The steps of the phase that ends, not sent yet, go first: the program replays every
    // polling point of a phase before the next begins.
    if (phaseNumber_ > 0)
        Flush();
    ++phaseNumber_;
    phase_ = Phase();
    send();
}

void TFrameFeedback::OnPoll()
{
    if (Progress() == Steps() || nowMillis() - lastSent_ >= 20)
        send();
    else
        progress_ = Progress();
}

void TFrameFeedback::Flush()
{
    if (sentPhase_ != phaseNumber_ || sentProgress_ != progress_)
        send(false);
}

void TFrameFeedback::send(bool now)
{
    if (now) {
        progress_ = Progress();
        steps_ = Steps();
    }
    lastSent_ = nowMillis();
    sentPhase_ = phaseNumber_;
    sentProgress_ = progress_;
    TWriter w;
    w.u32(phaseNumber_);
    w.i32(steps_);
    w.i32(progress_);
    w.text(phase_);
    if (!write_(frame(kProgress, w.bytes)))
        Cancel();
}

} // namespace vx
