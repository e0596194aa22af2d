#include "data/db/QueryReader.h"

#include "Vxres.h"
#include "data/db/Tdm1.h"
#include "data/import/ImportTextCodes.h"
#include "data/import/ImportValues.h"

#include <QHash>
#include <exception>
#include <memory>

namespace vx {

namespace {

QString recordsText(int count)
{
    return QString::number(count) + QLatin1Char(' ') + Vxres::Records;
}

// Reads the records of the query's result into a table, in order, from any row on: while the
// query still fetches, the rows it has taken so far; afterwards the rest. Every 64 records it
// shows the count read and gives a polling point.
class TRecordReader
{
public:
    TRecordReader(const TIBQuery &q, const TQueryRequest &request, TSourceTable &table)
        : q_(q), request_(request), table_(table)
    {
    }

    // Reads the records up to end (exclusive); false when the feedback asked to stop.
    bool readTo(int end, TFeedback &feedback)
    {
        if (m_ >= end)
            return true;
        if (!started_)
            start();
        const size_t n = request_.fields.size();
        for (; m_ < end; ++m_) {
            const int m = m_;
            if (m % 64 == 0) {
                feedback.SetCounter(recordsText(m));
                if (feedback.Poll())
                    return false;
            }
            for (size_t j = 0; j < n; ++j) {
                TTableColumn &c = table_.columns[j];
                const TIBField f = q_.FieldAt(request_.fields[j], m);
                const bool null = f.IsNull();
                c.nulls.push_back(null ? 1 : 0);
                if (c.kind == TFieldKind::Text) {
                    c.spellingOf.push_back(spelling(j, f));
                    continue;
                }
                float v = 0.0f;
                double source = 0.0;
                if (!null) {
                    switch (c.kind) {
                    case TFieldKind::ShortInteger:
                    case TFieldKind::Integer: {
                        const int64_t i = f.AsLargeInt();
                        source = double(i);
                        v = float(i);
                        break;
                    }
                    case TFieldKind::DateTime:
                        source = f.AsDateTime();
                        v = WholeDays(source);
                        break;
                    case TFieldKind::Float:
                    case TFieldKind::Decimal: {
                        const double d = f.AsFloat();
                        source = d;
                        if (!NumberToFloat(d, v))
                            table_.failures.push_back(
                                {m, int(j), Vxres::NotValidFloatValue.arg(f.AsString())});
                        break;
                    }
                    default:
                        break;
                    }
                }
                c.values.push_back(v);
                c.sourceValues.push_back(source);
            }
            table_.names.push_back(q_.FieldAt(nameField_, m).AsString());
        }
        return true;
    }
    int read() const { return m_; }

    // Once every record is read: the code of every spelling of the text columns.
    void codeTexts()
    {
        for (size_t j = 0; j < lists_.size(); ++j) {
            if (!lists_[j])
                continue;
            lists_[j]->Sort();
            std::vector<std::int32_t> &codes = table_.columns[j].spellingCodes;
            codes.clear();
            codes.reserve(entries_[j].size());
            for (int e : entries_[j])
                codes.push_back(lists_[j]->Code(e));
        }
    }

private:
    // Titles, kinds and the name field, known once the query is prepared.
    void start()
    {
        started_ = true;
        table_.source = TSourceKind::Database;
        const size_t n = request_.fields.size();
        table_.columns.resize(n);
        bytesIndex_.resize(n);
        spellingIndex_.resize(n);
        for (size_t j = 0; j < n; ++j) {
            TTableColumn &c = table_.columns[j];
            const int f = request_.fields[j];
            c.title = q_.FieldAt(f, 0).DisplayLabel();
            c.kind = kindOf(f);
        }
        lists_.resize(n);
        entries_.resize(n);
        for (size_t j = 0; j < n; ++j)
            if (table_.columns[j].kind == TFieldKind::Text) {
                if (!collator_)
                    collator_ = std::make_unique<QCollator>(CaseInsensitiveCollator());
                lists_[j] = std::make_unique<TTextCodeList>(*collator_);
            }
        // The name field: the d-th usable field (from 0), else the result's first field.
        const int d = std::max(0, request_.nameBoxIndex);
        int usable = 0;
        for (int x = 0; x < q_.FieldCount(); ++x) {
            if (kindOf(x) == TFieldKind::Unusable)
                continue;
            if (usable++ == d) {
                nameField_ = x;
                break;
            }
        }
    }
    TFieldKind kindOf(int f) const
    {
        return f < request_.kinds.size() ? request_.kinds[f] : q_.FieldAt(f, 0).Kind();
    }
    // The spelling of a text field (a NULL is the empty text). The bytes are looked up first:
    // a column holds few distinct texts, and equal bytes are equal texts, so a record's text is
    // decoded only when its bytes are new. Different bytes may still decode to one text.
    int spelling(size_t j, const TIBField &f)
    {
        const std::string_view bytes = f.TextBytes();
        const QByteArray key = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        auto known = bytesIndex_[j].constFind(key);
        if (known != bytesIndex_[j].constEnd())
            return *known;
        TTableColumn &c = table_.columns[j];
        const QString text = f.AsString();
        auto it = spellingIndex_[j].constFind(text);
        if (it == spellingIndex_[j].constEnd()) {
            it = spellingIndex_[j].insert(text, int(c.spellings.size()));
            c.spellings.push_back(text);
            // Its entry in the column's text list, found under the collation now, while the
            // fetch goes on, rather than for every spelling after it.
            entries_[j].push_back(lists_[j]->Add(text));
        }
        bytesIndex_[j].insert(QByteArray(bytes.data(), qsizetype(bytes.size())), *it);
        return *it;
    }

    const TIBQuery &q_;
    const TQueryRequest &request_;
    TSourceTable &table_;
    bool started_ = false;
    int m_ = 0;
    int nameField_ = 0;
    std::vector<QHash<QByteArray, int>> bytesIndex_;
    std::vector<QHash<QString, int>> spellingIndex_;
    // Text columns: the list of their texts under the collation, and each spelling's entry.
    std::unique_ptr<QCollator> collator_;
    std::vector<std::unique_ptr<TTextCodeList>> lists_;
    std::vector<std::vector<int>> entries_;
};

} // namespace

TReadResult ReadQueryTable(Tdm1 &dm, const TQueryRequest &request, TFeedback &feedback)
{
    TReadResult result;
    TIBQuery &q = dm.IBQ_Data;
    feedback.SetPhase(Vxres::CreatingStringLists);
    TRecordReader reader(q, request, result.table);
    // The query runs anew. While it fetches, the records it has taken so far are read, so that
    // the reading is done by the time the fetch is. A failure of the reading (no memory) stops
    // the fetch and is raised as if the records had been read afterwards.
    bool stopped = false;
    std::exception_ptr readFailure;
    q.OnFetchProgress = [&](int fetched) {
        try {
            if (!reader.readTo(fetched, feedback)) {
                stopped = true;
                return false;
            }
        } catch (...) {
            readFailure = std::current_exception();
            return false;
        }
        feedback.SetCounter(recordsText(fetched));
        stopped = feedback.Poll();
        return !stopped;
    };
    QString failure;
    try {
        q.Close();
        q.Open();
    } catch (const db::TDbError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    q.OnFetchProgress = nullptr;
    feedback.SetCounter(QString());
    if (readFailure) {
        q.Close();
        std::rethrow_exception(readFailure);
    }
    if (!failure.isEmpty()) {
        result.messages.append({MsgKind::Stop, Tdm1::SqlErrorText(failure), QString()});
        result.table = TSourceTable();
        return result;
    }
    const auto canceled = [&] {
        feedback.SetCounter(QString());
        result.status = TReadStatus::Canceled;
        result.table = TSourceTable();
        return result;
    };
    if (stopped || !q.Active())
        return canceled();
    if (q.Eof()) {
        result.messages.append({MsgKind::Info, Vxres::NoDataInQuery, QString()});
        result.table = TSourceTable();
        return result;
    }
    if (!reader.readTo(q.RecordCount(), feedback))
        return canceled();
    feedback.SetCounter(QString());
    reader.codeTexts();
    result.table.recordCount = reader.read();
    result.status = TReadStatus::Ok;
    return result;
}

} // namespace vx
