// What a reader gives the import: a plain table of the records of a source (the parameters'
// titles, kinds and values, the objects' names) and the messages it met. It holds no handle of
// the source and can be built anywhere (another thread or process) and handed over whole.
#pragma once

#include "data/import/FieldKind.h"
#include "engine/Messages.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

namespace vx {

// One parameter: a column of the source.
struct TTableColumn {
    QString title;
    TFieldKind kind = TFieldKind::ShortInteger;
    // Every kind but text: one value per record.
    std::vector<float> values;
    // Text: the distinct spellings in the order they were first met (a NULL is the empty
    // text), and the spelling of each record.
    std::vector<QString> spellings;
    std::vector<std::int32_t> spellingOf;
    // Text, when the reader has coded the spellings already (else empty): the code of each
    // spelling, its position in the sorted list of the column's texts (see TTextCodeList).
    std::vector<std::int32_t> spellingCodes;
    // A database column as read, for showing the source values (sheets leave both empty): per
    // record whether the field was NULL, and, for every kind but text, the value in double
    // precision (integers whole, dates and times as day numbers with their time of day).
    std::vector<std::uint8_t> nulls;
    std::vector<double> sourceValues;
};

// A source value that is no number the cloud can hold (a text that is not a number, or a number
// beyond the single-precision range). Its value in the table is 0.
struct TConversionFailure {
    int record = 0;
    int column = 0;
    QString message; // "'...' is not a valid floating point value"
};

enum class TSourceKind { Sheet, Database };

struct TSourceTable {
    TSourceKind source = TSourceKind::Sheet;
    int recordCount = 0;
    std::vector<QString> names; // one per record
    std::vector<TTableColumn> columns;
    std::vector<TConversionFailure> failures; // in reading order
};

enum class TReadStatus {
    Ok,
    Failed,  // the source could not be read, or held no record (see the messages)
    Canceled // the feedback asked to stop
};

struct TReadResult {
    TReadStatus status = TReadStatus::Failed;
    TSourceTable table;
    QList<TMessage> messages; // what the reading met, in order, for the caller to show
    bool ok() const { return status == TReadStatus::Ok; }
};

} // namespace vx
