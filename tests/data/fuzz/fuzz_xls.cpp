// libFuzzer target for the workbook reader: the structural check, FreeXL and TXLSServer.
// Built and run by tools/fuzz-xls.sh, not by the normal build.
#include "../XlsExercise.h"
#include "engine/Messages.h"

#include <QByteArray>
#include <QDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray file = [] {
        vx::setMessageFunction([](vx::MsgKind, const QString &, const QString &) {});
        return (QDir::tempPath() + QStringLiteral("/vx-fuzz-%1.xls").arg(getpid())).toLocal8Bit();
    }();
    // The input's file goes when the fuzzer ends, so repeated runs leave nothing in the
    // temporary folder. Registered after the name exists, so it runs before the name is gone.
    static const bool removedAtExit = std::atexit([] { std::remove(file.constData()); }) == 0;
    (void)removedAtExit;
    FILE *f = std::fopen(file.constData(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    vxtest::exerciseWorkbook(QString::fromLocal8Bit(file));
    return 0;
}
