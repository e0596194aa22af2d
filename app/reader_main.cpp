// vantorix-reader: the worker program that reads a workbook the user picked, installed beside
// the program. Started by the program for one file, open on descriptor 3:
//     vantorix-reader sheet <sheet number> <file name>
//         every cell of the sheet, written as a snapshot (data/xls/SheetSnapshot.h);
//     vantorix-reader records <sheet number> <name field> <fields> <file name>
//         the records the import needs, as progress and result frames
//         (data/import/WorkerSheetReader.h).
// It closes itself off first (no files, no network, no programs), then reads and writes its
// answer to its standard output.
#include "data/import/WorkerSheetReader.h"
#include "data/sheets/SheetTable.h"
#include "data/worker/WorkerSide.h"
#include "data/xls/SheetSnapshot.h"
#include "data/xls/XlsGuard.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

int readSheet(const QString &name, int sheet)
{
    QByteArray image;
    // A file that cannot be read whole (or grew past the size the check accepts) is refused by
    // the check as an empty image.
    if (!vx::worker::readInput(image, vx::xls::kMaxWorkbookBytes))
        image.clear();
    const vx::xls::TSheetSnapshot s = vx::xls::TSheetSnapshot::read(name, image, sheet);
    return vx::worker::writeOutput(s.encode()) ? 0 : 4;
}

int readRecords(const QString &name, const vx::TSheetRequest &request)
{
    QByteArray image;
    // A file beyond every reader's bound is refused by the reader of its format as empty.
    const std::uint64_t most = std::max<std::uint64_t>(
        vx::xls::kMaxWorkbookBytes, std::uint64_t(vx::sheets::ReadLimits().maxFileBytes));
    if (!vx::worker::readInput(image, most))
        image.clear();
    vx::TFrameFeedback feedback([](const QByteArray &f) { return vx::worker::writeOutput(f); });
    const vx::TReadResult r = vx::ReadSheetImage(name, std::move(image), request, feedback);
    feedback.Flush();
    return vx::worker::writeOutput(vx::EncodeResultFrame(r)) ? 0 : 4;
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
    const bool sheet = args.size() == 3 && args[0] == QLatin1String("sheet");
    if (!records && !sheet)
        return 2;
    if (records)
        QLocale::setDefault(locale);
    if (!vx::worker::enterSandbox())
        return 3;
    return vx::worker::runTask([&]() -> int {
        return records ? readRecords(name, request) : readSheet(args[2], std::atoi(argv[2]));
    });
}
