// libFuzzer target for the ods reader. Built and run by tools/fuzz-sheets.sh ods, not by the
// normal build.
#include "../SheetExercise.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vxtest::exerciseSheet(vxtest::SheetReader::Ods,
                          QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
