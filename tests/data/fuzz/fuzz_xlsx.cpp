// libFuzzer target for the xlsx reader. Built and run by tools/fuzz-sheets.sh xlsx, not by the
// normal build.
#include "../SheetExercise.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vxtest::exerciseSheet(vxtest::SheetReader::Xlsx,
                          QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
