// The import: a source's records read into a plain table by its reader, and the cloud built
// from that table. The window runs it as a long process (its feedback shows the phases and
// takes Esc), answers the host's requests and takes the result.
//
//     TImportSource src = ...;                       // sheet (reader, path, request) or query
//     TImportResult r = RunImport(src, host, feedback);
//     showMessages(r.messages);
//     if (r.ok()) take r.cloud, r.rankable, r.paramKinds
//
// The phases, in order: the reader's (Sheet: ScanDataTable, ReadData; query:
// CreatingStringLists), then SortStringLists (only with text parameters), AllocatingMemory,
// InitXC, the filling of the cloud (ReadDataFromDB for a query), RankingProcess. Up to the
// allocation the caller's previous cloud is untouched; the host's NewCloud releases it.
#pragma once

#include "data/db/QueryReader.h"
#include "data/import/Feedback.h"
#include "data/import/SheetReader.h"
#include "data/import/SourceTable.h"

#include <memory>
#include <vector>

class Tdm1;

namespace vx {

class TXCloud;

// What the import asks of whoever runs it.
class TImportHost
{
public:
    virtual ~TImportHost() = default;
    // An empty cloud of M objects and N parameters with the caller's view settings, once the
    // previous cloud has been released. Null when it cannot be built (the host has said why).
    virtual std::unique_ptr<TXCloud> NewCloud(int pointCount, int paramCount) = 0;
    // A source value that is no number (failure: "'...' is not a valid floating point value"):
    // whether the load goes on (the value stays 0) or stops after this record.
    virtual bool ContinueAfter(const QString &failure) = 0;
};

struct TImportResult {
    TReadStatus status = TReadStatus::Failed;
    std::unique_ptr<TXCloud> cloud;
    // Per parameter: the kind of its source field, and whether its ranking can be switched
    // (a text parameter's values are its codes: it stays ranked).
    QList<TFieldKind> paramKinds;
    std::vector<bool> rankable;
    // A database load: its columns as read (kinds, NULLs, values in double precision, texts),
    // for showing the source values without reading the database again. Null for a sheet.
    std::shared_ptr<const TSourceTable> source;
    QList<TMessage> messages; // what the load met, in order, for the caller to show
    bool ok() const { return status == TReadStatus::Ok; }
};

// Builds the cloud from a table: the codes of the texts (sorted under the case-insensitive
// collation of the user's locale), the values, the names, the ranks of every parameter (a text
// parameter's rank is its code) and, for a database, the default ranking flags.
TImportResult BuildCloud(TSourceTable table, TImportHost &host, TFeedback &feedback);

struct TImportSource {
    TSourceKind kind = TSourceKind::Sheet;
    // Sheet: the reader, the file and what to read.
    const TSheetReader *sheetReader = nullptr;
    QString path;
    TSheetRequest sheet;
    // Database: the data module whose data query is run anew, and what to read.
    Tdm1 *dm = nullptr;
    TQueryRequest query;
};

// Reads the source and builds its cloud.
TImportResult RunImport(const TImportSource &source, TImportHost &host, TFeedback &feedback);

} // namespace vx
