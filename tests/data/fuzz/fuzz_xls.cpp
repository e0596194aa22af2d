// libFuzzer target for the workbook reader: the structural check, FreeXL and TXLSServer.
// Built and run by tools/fuzz-xls.sh, not by the normal build.
#include "../XlsExercise.h"
#include "engine/Messages.h"

#include <QByteArray>
#include <QDir>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = [] {
        vx::setMessageFunction([](vx::MsgKind, const QString &, const QString &) {});
        return QDir::tempPath() + QStringLiteral("/vx-fuzz-%1.xls").arg(getpid());
    }();
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    vxtest::exerciseWorkbook(path);
    return 0;
}
