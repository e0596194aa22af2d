#include "data/import/Import.h"

#include "Vxres.h"
#include "data/import/ImportTextCodes.h"
#include "engine/XCloud.h"

#include <algorithm>
#include <new>

namespace vx {

namespace {

// The code of every spelling of a text column.
std::vector<int> spellingCodes(const TTableColumn &c, const QCollator &collator)
{
    TTextCodeList list(collator);
    std::vector<int> entries;
    entries.reserve(c.spellings.size());
    for (const QString &s : c.spellings)
        entries.push_back(list.Add(s));
    list.Sort();
    std::vector<int> codes;
    codes.reserve(entries.size());
    for (int e : entries)
        codes.push_back(list.Code(e));
    return codes;
}

} // namespace

TImportResult BuildCloud(TSourceTable table, TImportHost &host, TFeedback &feedback)
{
    TImportResult result;
    result.status = TReadStatus::Canceled;
    const int m = table.recordCount;
    const int n = int(table.columns.size());
    const bool database = table.source == TSourceKind::Database;

    // The text lists.
    std::vector<std::vector<int>> codes(static_cast<size_t>(n));
    int texts = 0;
    for (const TTableColumn &c : table.columns)
        texts += c.kind == TFieldKind::Text;
    if (texts > 0) {
        feedback.SetPhase(Vxres::SortStringLists, texts);
        const QCollator collator = CaseInsensitiveCollator();
        for (int j = 0; j < n; ++j) {
            if (table.columns[size_t(j)].kind != TFieldKind::Text)
                continue;
            const TTableColumn &col = table.columns[size_t(j)];
            // A reader may have coded the spellings while it read them.
            if (col.spellingCodes.size() == col.spellings.size() && !col.spellings.empty())
                codes[size_t(j)] = col.spellingCodes;
            else
                codes[size_t(j)] = spellingCodes(col, collator);
            if (feedback.Poll())
                return result;
        }
    }

    // From here on the previous cloud is gone.
    feedback.SetPhase(Vxres::AllocatingMemory);
    std::unique_ptr<TXCloud> cloud = host.NewCloud(m, n);
    if (!cloud || cloud->PointCount != m || cloud->ParamCount != n) {
        result.status = TReadStatus::Failed;
        return result;
    }
    feedback.SetPhase(Vxres::InitXC);
    TXCloud &c = *cloud;
    for (int j = 0; j < n; ++j)
        c.ParamNames[j] = table.columns[size_t(j)].title;

    // The records of a query are copied in a phase of their own with polling points; those of a
    // sheet were read, with their polling points, by the reader.
    if (database)
        feedback.SetPhase(Vxres::ReadDataFromDB, barMaximum(m));
    const int step = pollInterval(m);
    // Each value that is no number asks whether to go on, in the order of the records; a stop
    // ends the load there (nothing more is asked) and leaves no cloud.
    for (const TConversionFailure &f : table.failures)
        if (!host.ContinueAfter(f.message))
            return result;
    std::vector<std::int32_t> textCodes;
    for (int j = 0; j < n; ++j) {
        TTableColumn &col = table.columns[size_t(j)];
        if (col.kind == TFieldKind::Text) {
            const std::vector<int> &code = codes[size_t(j)];
            textCodes.resize(size_t(m));
            for (int i = 0; i < m; ++i)
                textCodes[size_t(i)] = code[size_t(col.spellingOf[size_t(i)])];
            std::vector<float> values(textCodes.begin(), textCodes.end());
            c.SetParamValues(j, values.data());
            c.SetParamRanks(j, textCodes.data());
        } else {
            c.SetParamValues(j, col.values.data());
        }
        std::vector<float>().swap(col.values);
    }
    // The names, for a query in blocks of the polling interval.
    const int block = database ? step : std::max(m, 1);
    for (int i = 0; i < m; i += block) {
        const int count = std::min(block, m - i);
        c.SetNames(i, count, table.names.chars().data(), table.names.ends().data());
        if (database && count == step && feedback.Poll())
            return result;
    }
    c.DataLoaded = true;

    feedback.SetPhase(Vxres::RankingProcess, n);
    // The parameters are ranked in batches side by side on the engine's threads (one at a time
    // for a small cloud), each followed by its polling point.
    const int batch = c.RankBatch();
    std::vector<int> toRank;
    for (int j = 0; j < n; ++j) {
        const TFieldKind kind = table.columns[size_t(j)].kind;
        const bool text = kind == TFieldKind::Text;
        if (!text && toRank.empty()) {
            for (int k = j; k < n && int(toRank.size()) < batch; ++k)
                if (table.columns[size_t(k)].kind != TFieldKind::Text)
                    toRank.push_back(k);
            c.RankParams(toRank);
        }
        if (!text)
            toRank.erase(toRank.begin());
        if (database && rankedByDefault(kind))
            c.SetRanked(j, 1);
        result.paramKinds.append(kind);
        result.rankable.push_back(!text);
        if (feedback.Poll()) {
            result.paramKinds.clear();
            result.rankable.clear();
            return result;
        }
    }
    result.cloud = std::move(cloud);
    result.status = TReadStatus::Ok;
    if (database) {
        // The source values stay with the result; what the cloud now holds goes.
        for (TTableColumn &col : table.columns)
            std::vector<float>().swap(col.values);
        table.names.clear();
        result.source = std::make_shared<const TSourceTable>(std::move(table));
    }
    return result;
}

TImportResult RunImport(const TImportSource &source, TImportHost &host, TFeedback &feedback)
{
    TReadResult read;
    if (source.kind == TSourceKind::Sheet) {
        if (source.sheetReader)
            read = source.sheetReader->Read(source.path, source.sheet, feedback);
    } else if (source.dm) {
        read = ReadQueryTable(*source.dm, source.query, feedback);
    }
    if (!read.ok()) {
        TImportResult r;
        r.status = read.status;
        r.messages = std::move(read.messages);
        return r;
    }
    TImportResult r = BuildCloud(std::move(read.table), host, feedback);
    r.messages = read.messages + r.messages;
    return r;
}

} // namespace vx
