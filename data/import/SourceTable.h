// What a reader gives the import: a plain table of the records of a source (the parameters'
// titles, kinds and values, the objects' names) and the messages it met. It holds no handle of
// the source and can be built anywhere (another thread or process) and handed over whole.
#pragma once

#include "data/import/FieldKind.h"
#include "engine/Messages.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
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

// The names of the records in one block of UTF-16 text with the end of each name (a string of
// its own per record cost an allocation for each on every side of a worker's pipe).
class TNameList
{
public:
    TNameList() = default;
    TNameList(std::initializer_list<QString> names)
    {
        for (const QString &s : names)
            push_back(s);
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    QStringView view(std::size_t i) const
    {
        const std::uint64_t begin = i == 0 ? 0 : ends_[i - 1];
        return QStringView(chars_.data() + begin, qsizetype(ends_[i] - begin));
    }
    QString operator[](std::size_t i) const { return view(i).toString(); }
    std::vector<QString> toVector() const
    {
        std::vector<QString> v;
        v.reserve(size());
        for (std::size_t i = 0; i < size(); ++i)
            v.push_back(view(i).toString());
        return v;
    }

    void reserve(std::size_t names, std::size_t chars)
    {
        ends_.reserve(names);
        chars_.reserve(chars);
    }
    void push_back(QStringView name)
    {
        chars_.insert(chars_.end(), name.utf16(), name.utf16() + name.size());
        ends_.push_back(chars_.size());
    }
    void pop_back()
    {
        ends_.pop_back();
        chars_.resize(ends_.empty() ? 0 : ends_.back());
    }
    // Gives the memory back.
    void clear()
    {
        std::vector<char16_t>().swap(chars_);
        std::vector<std::uint64_t>().swap(ends_);
    }

    // The block as it is kept: the text, and the end of each name in it.
    const std::vector<char16_t> &chars() const { return chars_; }
    const std::vector<std::uint64_t> &ends() const { return ends_; }
    // Takes a block; false (the list unchanged) when the ends do not run up in order to the end
    // of the text.
    bool assign(std::vector<char16_t> chars, std::vector<std::uint64_t> ends)
    {
        std::uint64_t at = 0;
        for (std::uint64_t e : ends) {
            if (e < at)
                return false;
            at = e;
        }
        if (at != chars.size())
            return false;
        chars_ = std::move(chars);
        ends_ = std::move(ends);
        return true;
    }

    bool operator==(const TNameList &o) const = default;

private:
    std::vector<char16_t> chars_;
    std::vector<std::uint64_t> ends_;
};

struct TSourceTable {
    TSourceKind source = TSourceKind::Sheet;
    int recordCount = 0;
    TNameList names; // one per record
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
