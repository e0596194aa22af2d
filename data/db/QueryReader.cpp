#include "data/db/QueryReader.h"

#include "Vxres.h"
#include "data/db/Tdm1.h"
#include "data/import/ImportValues.h"

#include <QHash>
#include <exception>

namespace vx {

namespace {

QString recordsText(int count)
{
    return QString::number(count) + QLatin1Char(' ') + Vxres::Records;
}

// Runs the query anew; false with the message when it cannot be run or was stopped.
bool reopen(TIBQuery &q, TFeedback &feedback, TReadResult &result)
{
    bool stopped = false;
    q.OnFetchProgress = [&](int fetched) {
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
    if (!failure.isEmpty()) {
        result.messages.append({MsgKind::Stop, Tdm1::SqlErrorText(failure), QString()});
        return false;
    }
    if (stopped || !q.Active()) {
        result.status = TReadStatus::Canceled;
        return false;
    }
    return true;
}

} // namespace

TReadResult ReadQueryTable(Tdm1 &dm, const TQueryRequest &request, TFeedback &feedback)
{
    TReadResult result;
    TIBQuery &q = dm.IBQ_Data;
    feedback.SetPhase(Vxres::CreatingStringLists);
    if (!reopen(q, feedback, result))
        return result;
    if (q.Eof()) {
        result.messages.append({MsgKind::Info, Vxres::NoDataInQuery, QString()});
        return result;
    }

    auto kindOf = [&](int f) {
        return f < request.kinds.size() ? request.kinds[f] : q.Fields(f).Kind();
    };
    TSourceTable &table = result.table;
    table.source = TSourceKind::Database;
    const size_t n = request.fields.size();
    const int records = q.RecordCount();
    table.columns.resize(n);
    std::vector<QHash<QString, int>> spellingIndex(n);
    for (size_t j = 0; j < n; ++j) {
        TTableColumn &c = table.columns[j];
        const int f = request.fields[j];
        c.title = q.Fields(f).DisplayLabel();
        c.kind = kindOf(f);
        if (c.kind == TFieldKind::Text)
            c.spellingOf.reserve(size_t(records));
        else
            c.values.reserve(size_t(records));
    }
    // The name field: the d-th usable field (from 0), else the result's first field.
    int nameField = 0;
    {
        const int d = std::max(0, request.nameBoxIndex);
        int usable = 0;
        for (int x = 0; x < q.FieldCount(); ++x) {
            if (kindOf(x) == TFieldKind::Unusable)
                continue;
            if (usable++ == d) {
                nameField = x;
                break;
            }
        }
    }
    table.names.reserve(size_t(records));

    int m = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        if (m % 64 == 0) {
            feedback.SetCounter(recordsText(m));
            if (feedback.Poll()) {
                feedback.SetCounter(QString());
                result.status = TReadStatus::Canceled;
                result.table = TSourceTable();
                return result;
            }
        }
        for (size_t j = 0; j < n; ++j) {
            TTableColumn &c = table.columns[j];
            const TIBField f = q.Fields(request.fields[j]);
            c.nulls.push_back(f.IsNull() ? 1 : 0);
            if (c.kind == TFieldKind::Text) {
                // A NULL is the empty text.
                const QString text = f.AsString();
                auto it = spellingIndex[j].constFind(text);
                if (it == spellingIndex[j].constEnd()) {
                    it = spellingIndex[j].insert(text, int(c.spellings.size()));
                    c.spellings.push_back(text);
                }
                c.spellingOf.push_back(*it);
                continue;
            }
            float v = 0.0f;
            double source = 0.0;
            if (!f.IsNull()) {
                switch (c.kind) {
                case TFieldKind::ShortInteger:
                case TFieldKind::Integer:
                    source = double(f.AsLargeInt());
                    v = float(f.AsLargeInt());
                    break;
                case TFieldKind::DateTime:
                    source = f.AsDateTime();
                    v = WholeDays(source);
                    break;
                case TFieldKind::Float:
                case TFieldKind::Decimal: {
                    const double d = f.AsFloat();
                    source = d;
                    if (!NumberToFloat(d, v))
                        table.failures.push_back(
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
        table.names.push_back(q.Fields(nameField).AsString());
        ++m;
    }
    feedback.SetCounter(QString());
    table.recordCount = m;
    result.status = TReadStatus::Ok;
    return result;
}

} // namespace vx
