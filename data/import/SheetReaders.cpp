#include "data/import/SheetReader.h"

#include "data/xls/XlsSheetReader.h"

namespace vx {

const TSheetReader &sheetReaderFor(const QString &)
{
    static const TXlsSheetReader xls;
    return xls;
}

} // namespace vx
