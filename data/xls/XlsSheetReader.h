// The .xls reader of a sheet (FreeXL through TXLSServer), as a TSheetReader.
#pragma once

#include "data/import/SheetReader.h"

namespace vx {

class TXlsSheetReader : public TSheetReader
{
public:
    TReadResult Read(const QString &path, const TSheetRequest &request,
                     TFeedback &feedback) const override;
};

} // namespace vx
