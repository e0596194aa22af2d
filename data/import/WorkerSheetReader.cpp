#include "data/import/WorkerSheetReader.h"

#include "data/import/SheetRecords.h"
#include "data/sheets/SheetReaders.h"
#include "data/sheets/TableSheetReader.h"
#include "data/worker/WireFormat.h"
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
constexpr std::uint32_t kResultVersion = 2;

// The largest file a worker is given: the larger of the .xls check's bound and the other
// readers' own (each refuses what it cannot take).
qint64 maxInputBytes()
{
    return std::max<qint64>(qint64(xls::kMaxWorkbookBytes), sheets::ReadLimits().maxFileBytes);
}

// ---------------------------------------------------------------------------- writing

using worker::TWireReader;
using worker::TWireWriter;

using worker::Frame;

// ---------------------------------------------------------------------------- reading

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

bool decodeResult(TWireReader &r, TReadResult &out)
{
    TReadResult result;
    if (r.u32() != kResultVersion)
        return false;
    const std::uint32_t status = r.u32();
    if (status > std::uint32_t(TReadStatus::Canceled))
        return false;
    result.status = TReadStatus(status);
    if (!r.messages(result.messages))
        return false;
    TSourceTable &t = result.table;
    const std::uint32_t source = r.u32();
    if (source > std::uint32_t(TSourceKind::Database))
        return false;
    t.source = TSourceKind(source);
    t.recordCount = r.i32();
    // The names as one block: the end of each, then the text.
    std::vector<std::uint64_t> ends = r.vector<std::uint64_t>();
    std::vector<char16_t> chars = r.vector<char16_t>();
    if (!r.ok() || !t.names.assign(std::move(chars), std::move(ends)))
        return false;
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
        while (ok_ && worker::FramePayloadSize(output, at_) >= 0) {
            const char tag = output[at_];
            const qsizetype n = worker::FramePayloadSize(output, at_);
            if (output.size() - at_ - 5 < n) {
                expected_ = std::uint64_t(at_) + 5 + std::uint64_t(n);
                return true; // the rest of the frame is still to come
            }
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

    // Whether the result frame has come whole.
    bool complete() const { return result_ >= 0; }
    // The size the output reaches with the frame that is coming (0: none is).
    std::uint64_t expected() const { return expected_ > std::uint64_t(at_) ? expected_ : 0; }

    bool result(const QByteArray &output, TReadResult &out)
    {
        if (!take(output) || result_ < 0 || at_ != output.size())
            return false;
        TWireReader r(output.constData() + result_, resultSize_);
        return decodeResult(r, out);
    }

private:
    TFeedback *feedback_;
    qsizetype at_ = 0;
    qsizetype result_ = -1, resultSize_ = 0;
    std::uint64_t expected_ = 0;
    std::uint32_t phase_ = 0; // the number of the phase last replayed (from 1)
    bool ok_ = true;

    void progress(const char *payload, qsizetype size)
    {
        TWireReader r(payload, size);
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

namespace {

// The records of a worker's answer: `run` runs or asks the worker, with the wait (the feedback
// polled, a stop ends the worker), the watch of its output (progress replayed as it comes) and
// the test for a whole answer. A stop gives Canceled; a worker that fails, crashes, runs out of
// memory or time, or sends no whole result gives the reader's failure for the file.
using TRecordsRun = std::function<worker::TRunResult(
    const worker::TKeepWaiting &, const worker::TOutputSeen &, const worker::TReplyComplete &)>;

TReadResult recordsFromWorker(const QString &name, TFeedback &feedback, const TRecordsRun &run)
{
    TReadResult result;
    TFrameReader frames(&feedback);
    bool framesOk = true;
    worker::TRunResult ran = run(
        [&feedback] { return !feedback.Wait(); },
        [&](const QByteArray &output) {
            framesOk = framesOk && frames.take(output);
            return framesOk ? frames.expected() : 0;
        },
        [&](const QByteArray &) { return !framesOk || frames.complete(); });
    // A stop asked while the last frames were replayed counts as for a read in the program,
    // even when the worker has already finished.
    if (ran.outcome == worker::TOutcome::Stopped || feedback.IsCanceled()) {
        result.status = TReadStatus::Canceled;
        return result;
    }
    if (ran.outcome == worker::TOutcome::Done && (!framesOk || !frames.result(ran.output, result)))
        ran.outcome = worker::TOutcome::Failed; // no whole result: a broken worker
    if (ran.outcome != worker::TOutcome::Done) {
        result = TReadResult();
        result.messages.append(
            {MsgKind::Stop, TXLSServer::readerFailure(name, ran), Xlsres::XLSServerErrorTitle});
    }
    return result;
}

} // namespace

TReadResult TWorkerSheetReader::Read(const QString &path, const TSheetRequest &request,
                                     TFeedback &feedback) const
{
    const QString name = path.trimmed();
    // The file is opened here, read-only; the worker gets the open descriptor and nothing else.
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxInputBytes()) {
        const QString reason =
            file.isOpen() ? QString(Xlsres::BookTooLarge) : QString(Xlsres::BookNotReadable);
        TReadResult result;
        result.messages.append({MsgKind::Stop, TXLSServer::bookOpenFailure(name, reason),
                                Xlsres::XLSServerErrorTitle});
        return result;
    }
    return recordsFromWorker(
        name, feedback,
        [&](const worker::TKeepWaiting &wait, const worker::TOutputSeen &seen,
            const worker::TReplyComplete &) {
            return worker::runWorker(TXLSServer::readerProgram(), RecordsArguments(name, request),
                                     TXLSServer::readerLimits(), wait, file.handle(), seen);
        });
}

TReadResult ReadRecordsInSession(worker::TSession &session, const QString &name,
                                 const TSheetRequest &request, TFeedback &feedback)
{
    return recordsFromWorker(
        name, feedback,
        [&](const worker::TKeepWaiting &wait, const worker::TOutputSeen &seen,
            const worker::TReplyComplete &complete) {
            return session.request(RecordsArguments(name, request), wait, complete, seen);
        });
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

namespace {

// A progress frame: the phase's number (from 1, so that a phase set again is a new one), its
// steps, the steps done and its text.
QByteArray progressFrame(std::uint32_t phaseNumber, int steps, int progress, const QString &phase)
{
    TWireWriter w;
    w.u32(phaseNumber);
    w.i32(steps);
    w.i32(progress);
    w.text(phase);
    return Frame(kProgress, w.bytes);
}

} // namespace

QByteArray EncodeProgressFrame(const QString &phase, int steps, int progress)
{
    // The phase's number is filled in by the feedback; a frame made alone is phase 1.
    return progressFrame(1, steps, progress, phase);
}

QByteArray EncodeResultFrame(const TReadResult &result)
{
    const TSourceTable &t = result.table;
    TWireWriter w;
    size_t guess = 64 + t.names.ends().size() * 8 + t.names.chars().size() * 2;
    for (const TTableColumn &c : t.columns)
        guess += 64 + c.values.size() * 4 + c.spellingOf.size() * 4 + c.sourceValues.size() * 9;
    w.bytes.reserve(qsizetype(guess));
    // The frame's head first, its length filled in at the end (no copy of the payload).
    w.bytes.append(kResult);
    w.u32(0);
    w.u32(kResultVersion);
    w.u32(std::uint32_t(result.status));
    w.messages(result.messages);
    w.u32(std::uint32_t(t.source));
    w.i32(t.recordCount);
    w.vector(t.names.ends());
    w.vector(t.names.chars());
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
    if (!write_(progressFrame(phaseNumber_, steps_, progress_, phase_)))
        Cancel();
}

} // namespace vx
