// The sources the load benchmarks read, made once and kept in the temp folder (bm_import.cpp).
#pragma once

#include <QString>

namespace vxbench {

// The grid workbook of BM_XlsRead: R rows x 20 numeric columns ("" when it cannot be written).
QString GridWorkbook(int rows);
// The embedded database of BM_LoadDb: table T of R rows x 10 columns ("" when it cannot be made).
QString LoadDatabase(int rows);

} // namespace vxbench
