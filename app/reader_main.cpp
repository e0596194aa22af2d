// vantorix-reader: the worker program that reads a workbook the user picked, installed beside
// the program. Started by the program for one file:
//     vantorix-reader sheet <sheet number> <file name>
// with the file open on descriptor 3; it closes itself off (no files, no network, no programs),
// reads the sheet and writes it to its standard output as a snapshot (data/xls/SheetSnapshot.h).
#include "data/worker/WorkerSide.h"
#include "data/xls/SheetSnapshot.h"
#include "data/xls/XlsGuard.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 4 || std::strcmp(argv[1], "sheet") != 0)
        return 2;
    const int sheet = std::atoi(argv[2]);
    const QString name = QString::fromUtf8(argv[3]);
    if (!vx::worker::enterSandbox())
        return 3;
    return vx::worker::runTask([&]() -> int {
        QByteArray image;
        // A file that cannot be read whole (or grew past the size the check accepts) is
        // refused by the check as an empty image.
        if (!vx::worker::readInput(image, vx::xls::kMaxWorkbookBytes))
            image.clear();
        const vx::xls::TSheetSnapshot s = vx::xls::TSheetSnapshot::read(name, image, sheet);
        return vx::worker::writeOutput(s.encode()) ? 0 : 4;
    });
}
