// Sheets read in the worker program (vantorix-reader, see TXLSServer::setReader): the worker runs
// the sheet reader of the file's format on the file it is given and sends back the plain table the
// import needs (titles, kinds, values as numbers, names, conversion failures, messages), so that
// the program only builds the cloud from it.
//
// The worker's output is a stream of frames, each a tag byte, a 32-bit length and the payload:
//   'P'  progress: the phase text, its steps and the steps done (the program replays them on its
//        feedback, so the bar and the polling points are those of a read in the program);
//   'R'  the result (EncodeReadResult), the last frame.
#pragma once

#include "data/import/SheetReader.h"
#include "data/worker/WorkerRun.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vx {

// The reader that runs the worker program set by TXLSServer::setReader, under its limits. The
// feedback is polled while the worker runs; a stop ends the worker at once (Canceled). A worker
// that fails, crashes, runs out of memory or time, or sends no whole result gives the message
// "Ошибка при открытии книги" with the file and the reason.
class TWorkerSheetReader : public TSheetReader
{
public:
    TReadResult Read(const QString &path, const TSheetRequest &request,
                     TFeedback &feedback) const override;
};

// The records of the sheet a worker session holds open (TXLSServer::session): the request goes
// to that worker, which reads them from the workbook it parsed when the sheet was opened. Results
// and failures as TWorkerSheetReader's; any outcome but a whole result ends the session.
TReadResult ReadRecordsInSession(worker::TSession &session, const QString &name,
                                 const TSheetRequest &request, TFeedback &feedback);

// The reader of the file's format on the bytes of a file already read (in the worker): .xls by
// FreeXL, .xlsx, .ods and CSV by data/sheets. `name` names the file in messages.
TReadResult ReadSheetImage(const QString &name, QByteArray image, const TSheetRequest &request,
                           TFeedback &feedback);

// The worker's arguments for a request, with the program's locale (numbers read as text, and
// the texts of numbers, follow it), and back (false for arguments that are not one).
QStringList RecordsArguments(const QString &name, const TSheetRequest &request);
bool ParseRecordsArguments(const QStringList &arguments, QString &name, TSheetRequest &request,
                           QLocale &locale);

// Frames of the worker's output.
QByteArray EncodeProgressFrame(const QString &phase, int steps, int progress);
QByteArray EncodeResultFrame(const TReadResult &result);

// The result in a whole output; false (result untouched) for bytes that are not whole frames
// ending with a consistent result: counts beyond the bytes, values or names not one per record,
// failures or text codes pointing outside the table.
bool DecodeWorkerOutput(const QByteArray &output, TReadResult &result);

// The worker's feedback: writes a progress frame at each phase and at most every 20 ms of
// polling points through `write`; a failed write cancels the read.
class TFrameFeedback : public TFeedback
{
public:
    explicit TFrameFeedback(std::function<bool(const QByteArray &)> write);
    // Sends the progress not sent yet (before the result).
    void Flush();

protected:
    void OnPhase() override;
    void OnPoll() override;

private:
    std::function<bool(const QByteArray &)> write_;
    std::uint32_t phaseNumber_ = 0; // phases begun, so that a phase set again is a new one
    // The phase as last seen at a polling point (when a new phase is set, the old one's state).
    QString phase_;
    int steps_ = 0, progress_ = 0;
    std::uint32_t sentPhase_ = 0;
    int sentProgress_ = -1;
    qint64 lastSent_ = 0;
    // Sends the phase as it is now, or (now false) as last seen.
    void send(bool now = true);
};

} // namespace vx
