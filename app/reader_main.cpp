// vantorix-reader: the worker program that reads a workbook the user picked, installed beside
// the program. Started by the program for one file, open on descriptor 3:
//     vantorix-reader session <locale> <file name>
//         reads and parses the workbook once, then answers requests on its standard input
//         (worker::TSession) until the program ends it:
//           open <sheet number>  the sheet's outcome, used range and header row, as a snapshot
//                                frame (data/xls/SheetSnapshot.h); once, first;
//           cells                every cell of the open sheet, as a snapshot frame;
//           records ...          the records the import needs (the arguments of the records
//                                task below), as progress and result frames;
//     vantorix-reader spare
//         started ahead, without a file, so that a listing does not wait for a worker to start:
//         makes itself ready, closes itself off, prepares the memory a parse needs
//         (worker::prepareHeap), says so (worker::kSpareReady), and waits for its
//         first request, `file <locale> <file name>` with the open file passed along
//         (worker::TSession::handOver); acknowledges it (worker::kSpareTaken) and from there is
//         the session on that file;
//     vantorix-reader records <sheet number> <name field> <fields> <locale> <file name>
//         the records the import needs, as progress and result frames
//         (data/import/WorkerSheetReader.h).
// It closes itself off first (no files, no network, no programs), then reads and writes its
// answers to its standard output.
#include "data/import/SheetRecords.h"
#include "data/import/WorkerSheetReader.h"
#include "data/sheets/SheetTable.h"
#include "data/worker/WorkerRun.h"
#include "data/worker/WorkerSide.h"
#include "data/xls/SheetSnapshot.h"
#include "data/xls/TXLSServer.h"
#include "data/xls/XlsGuard.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The input file, or empty when it cannot be read whole: a file beyond every reader's bound is
// refused by the reader of its format as empty.
QByteArray readImage()
{
    QByteArray image;
    const std::uint64_t most = std::max<std::uint64_t>(
        vx::xls::kMaxWorkbookBytes, std::uint64_t(vx::sheets::ReadLimits().maxFileBytes));
    if (!vx::worker::readInput(image, most))
        image.clear();
    return image;
}

int readRecords(const QString &name, const vx::TSheetRequest &request)
{
    vx::TFrameFeedback feedback([](const QByteArray &f) { return vx::worker::writeOutput(f); });
    const vx::TReadResult r = vx::ReadSheetImage(name, readImage(), request, feedback);
    feedback.Flush();
    return vx::worker::writeOutput(vx::EncodeResultFrame(r)) ? 0 : 4;
}

// The session: the workbook parsed once, the sheet's header for the listing, then its cells or
// its records as asked. Any request out of turn ends it with status 2.
int runSession(const QString &name)
{
    vx::TXLSServer xls;
    QList<vx::TMessage> messages;
    xls.Report = [&messages](const vx::TMessage &m) { messages.append(m); };
    QByteArray image = readImage();
    bool asked = false; // the sheet has been asked for (the first request)
    int sheet = 0;
    bool opened = false;
    QStringList request;
    while (vx::worker::readRequest(request)) {
        messages.clear();
        vx::TSheetRequest records;
        QString recordsName;
        QLocale locale;
        if (!asked && request.size() == 2 && request[0] == QLatin1String("open")) {
            asked = true;
            sheet = request[1].toInt();
            opened = xls.OpenImage(name, std::move(image), sheet);
            image = QByteArray();
            const auto s = vx::xls::TSheetSnapshot::of(xls, sheet, opened, 1, messages);
            if (!vx::worker::writeOutput(s.encodeFrame()))
                return 4;
        } else if (opened && request.size() == 1 && request[0] == QLatin1String("cells")) {
            // The messages of reading the cells come with them.
            auto s = vx::xls::TSheetSnapshot::of(xls, sheet, true, -1, {});
            s.messages = messages;
            if (!vx::worker::writeOutput(s.encodeFrame()))
                return 4;
        } else if (opened &&
                   vx::ParseRecordsArguments(request, recordsName, records, locale) &&
                   records.sheet == sheet) {
            QLocale::setDefault(locale);
            vx::TReadResult r;
            vx::TFrameFeedback feedback(
                [](const QByteArray &f) { return vx::worker::writeOutput(f); });
            vx::ReadSheetRecords(xls, records, feedback, r);
            feedback.Flush();
            r.messages = messages + r.messages;
            if (!vx::worker::writeOutput(vx::EncodeResultFrame(r)))
                return 4;
        } else {
            return 2;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromUtf8(argv[i]);
    vx::TSheetRequest request;
    QString name;
    QLocale locale;
    const bool records = vx::ParseRecordsArguments(args, name, request, locale);
    const bool session = args.size() == 3 && args[0] == QLatin1String("session");
    const bool spare = args.size() == 1 && args[0] == QLatin1String("spare");
    if (!records && !session && !spare)
        return 2;
    // (A spare learns its locale with its file; the system's is made here, outside the sandbox,
    // as for the others.)
    QLocale::setDefault(records ? locale : session ? QLocale(args[1]) : QLocale::system());
    if (!vx::worker::enterSandbox())
        return 3;
    if (spare) {
        // Ready means ready to parse too: the memory a workbook of about 10 MB needs is there.
        vx::worker::prepareHeap(std::size_t(64) << 20);
        QStringList file;
        if (!vx::worker::writeOutput(QByteArray(vx::worker::kSpareReady)))
            return 4;
        if (!vx::worker::receiveInput(file) || file.size() != 3 ||
            file[0] != QLatin1String("file"))
            return 2;
        QLocale::setDefault(QLocale(file[1]));
        if (!vx::worker::writeOutput(QByteArray(vx::worker::kSpareTaken)))
            return 4;
        args = {QStringLiteral("session"), file[1], file[2]};
    }
    return vx::worker::runTask([&]() -> int {
        return records ? readRecords(name, request) : runSession(args[2]);
    });
}
