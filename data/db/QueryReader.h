// The reader of the data query: runs the query of a data module anew and gives its records as a
// plain table with the messages it met. The connection is the one the data-source dialog opened.
//
// Phase "CreatingStringLists" (no bar): the query runs anew and its records are read while the
// client still fetches the result, as far as it has fetched; the rest once the fetch has ended.
// The count of records read is shown and a polling point given every 64 records, and while the
// reading waits for the fetch about every 20 ms.
#pragma once

#include "data/import/Feedback.h"
#include "data/import/SourceTable.h"

#include <vector>

class Tdm1;

namespace vx {

struct TQueryRequest {
    std::vector<int> fields; // the parameters: field indexes of the query result
    TFieldKinds kinds;       // the kind of every field as listed (a field beyond: its own kind)
    int nameBoxIndex = 0;    // the name field: the index-th usable field (from 0), else field 0
};

// Values by kind: NULL 0; integers read whole (64 bits) and stored as the nearest float; dates
// and times as the whole day number; floating point and decimals as numbers, where one beyond
// the single-precision range is a conversion failure (value 0); texts as spellings. A query
// without records fails with the message NoDataInQuery; one that cannot be run with
// SQLExecError and the server's message.
TReadResult ReadQueryTable(Tdm1 &dm, const TQueryRequest &request, TFeedback &feedback);

} // namespace vx
