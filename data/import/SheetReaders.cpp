#include "data/import/SheetReader.h"

#include "data/import/WorkerSheetReader.h"
#include "data/sheets/SheetReaders.h"
#include "data/sheets/TableSheetReader.h"
#include "data/xls/TXLSServer.h"
#include "data/xls/XlsSheetReader.h"

namespace vx {

// With a worker program set, every format is read there. Else by the file's first bytes: .xls
// workbooks (and whatever is neither a zip nor a text file) go to FreeXL, .xlsx and .ods (zip)
// and CSV to the readers of data/sheets.
const TSheetReader &sheetReaderFor(const QString &path)
{
    static const TXlsSheetReader xls;
    static const sheets::TTableSheetReader table;
    static const TWorkerSheetReader worker;
    if (!TXLSServer::readerProgram().isEmpty())
        return worker;
    return sheets::readerFormatOf(path) == sheets::SheetFormat::Xls
               ? static_cast<const TSheetReader &>(xls)
               : table;
}

} // namespace vx
