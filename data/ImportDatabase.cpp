// The database variant of the import: the data query of dm1, run afresh and walked twice.
//
// The first pass counts the records and gathers the distinct texts of every text parameter; the
// lists are sorted; the second pass stores values, codes and names. Integers, dates and texts
// are ranked by default; a text parameter cannot be unranked (its values are its codes).
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "app/LongProcess.h"
#include "app/StatusPanels.h"
#include "app/UiService.h"
#include "data/ImportSteps.h"
#include "data/import/ImportTextCodes.h"
#include "data/import/ImportValues.h"
#include "data/db/Tdm1.h"

#include "engine/XCloud.h"

#include <QProgressBar>
#include <memory>
#include <vector>

using vx::import::barMaximum;
using vx::import::pollInterval;
using vx::import::showPhase;

namespace {

// A text parameter during one load: its list of distinct texts and, per record, the entry of
// the record's text.
struct TTextParam {
    int param;
    int field;
    std::unique_ptr<vx::TTextCodeList> list;
    std::vector<int> entries;
};

} // namespace

bool TForm_VXMain::ReadDatabaseData()
{
    TIBQuery &q = dm1->IBQ_Data;
    const int n = analysisFields.Count();

    // 1. Every load runs the query anew (a failure has been reported). The client reads the
    // whole result here, which is where the records are fetched: the load polls while it
    // reads, with the running count of records, and Esc stops it with the previous cloud kept.
    TLongProcess process(this, Vxres::CreatingStringLists, Vxres::BreakLoadData);
    StatusBar1->repaint();
    bool reopened = false;
    {
        q.OnFetchProgress = [&](int fetched) {
            SetStatusText(1, QString::number(fetched) + QLatin1Char(' ') + Vxres::Records);
            return !process.Poll();
        };
        reopened = dm1->ReopenQuery(q);
        q.OnFetchProgress = nullptr;
    }
    SetStatusText(1, QString());
    if (!reopened || !q.Active())
        return false;
    // 2.
    if (q.Eof()) {
        process.End();
        vx::InfoBox(Vxres::NoDataInQuery);
        return false;
    }

    // 3.
    ClearRankingList();

    // The field and the kind of every parameter.
    std::vector<int> fields(static_cast<size_t>(n));
    std::vector<vx::TFieldKind> kinds(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const int f = *analysisFields.Get(j);
        fields[size_t(j)] = f;
        kinds[size_t(j)] = f < fieldKinds.size() ? fieldKinds[f] : q.Fields(f).Kind();
    }

    // 4. One list per text parameter, in parameter order.
    const QCollator collator = vx::CaseInsensitiveCollator();
    std::vector<TTextParam> texts;
    for (int j = 0; j < n; ++j)
        if (kinds[size_t(j)] == vx::TFieldKind::Text)
            texts.push_back(
                {j, fields[size_t(j)], std::make_unique<vx::TTextCodeList>(collator), {}});
    const int recordsHint = q.RecordCount();
    for (TTextParam &t : texts)
        t.entries.reserve(size_t(recordsHint));

    // 5. Phase first pass: count the records, gather the texts (a NULL is the empty text).
    int m = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        for (TTextParam &t : texts)
            t.entries.push_back(t.list->Add(q.Fields(t.field).AsString()));
        if (m % 64 == 0) {
            SetStatusText(1, QString::number(m) + QLatin1Char(' ') + Vxres::Records);
            if (process.Poll())
                return false;
        }
        ++m;
    }
    SetStatusText(1, QString());

    // 6. Phase sort.
    if (!texts.empty()) {
        process.SetProgressMax(int(texts.size()));
        showPhase(*this, process, Vxres::SortStringLists);
        for (TTextParam &t : texts) {
            t.list->Sort();
            if (process.Poll())
                return false;
        }
    }

    // 7. Phase allocation: from here on the previous cloud is gone.
    ProgressBar_Main->hide();
    showPhase(*this, process, Vxres::AllocatingMemory);
    FreeCloud();
    if (!AllocateCloud(m, n))
        return false;
    vx::TXCloud &c = *cloud;

    // 8.
    showPhase(*this, process, Vxres::InitXC);
    vx::import::takeViewSettings(*this, c);

    // 9.
    for (int j = 0; j < n; ++j)
        c.ParamNames[j] = q.Fields(fields[size_t(j)]).DisplayLabel();

    // 10. The name field: the d-th usable field (from 0), else the result's first field.
    int nameField = 0;
    {
        const int d = std::max(0, int(DataSourceSpec.MainFieldIndex));
        int usable = 0;
        for (int x = 0; x < q.FieldCount(); ++x) {
            const vx::TFieldKind kind =
                x < fieldKinds.size() ? fieldKinds[x] : q.Fields(x).Kind();
            if (kind == vx::TFieldKind::Unusable)
                continue;
            if (usable++ == d) {
                nameField = x;
                break;
            }
        }
    }

    // 11. Phase read.
    process.SetProgressMax(barMaximum(m));
    showPhase(*this, process, Vxres::ReadDataFromDB);
    const int step = pollInterval(m);
    std::vector<int> textOf(static_cast<size_t>(n), -1); // parameter -> its index in texts
    for (size_t k = 0; k < texts.size(); ++k)
        textOf[size_t(texts[k].param)] = int(k);
    int i = 0;
    for (q.First(); !q.Eof() && i < m; q.Next(), ++i) {
        for (int j = 0; j < n; ++j) {
            const TIBField f = q.Fields(fields[size_t(j)]);
            const vx::TFieldKind kind = kinds[size_t(j)];
            if (kind == vx::TFieldKind::Text) {
                const TTextParam &t = texts[size_t(textOf[size_t(j)])];
                const int code = t.list->Code(t.entries[size_t(i)]);
                c.SetValue(i, j, float(code));
                c.SetRank(i, j, code);
                continue;
            }
            float v = 0.0f;
            if (!f.IsNull()) {
                switch (kind) {
                case vx::TFieldKind::ShortInteger:
                case vx::TFieldKind::Integer:
                    v = float(f.AsInteger());
                    break;
                case vx::TFieldKind::DateTime:
                    v = vx::WholeDays(f.AsDateTime());
                    break;
                case vx::TFieldKind::Float:
                case vx::TFieldKind::Decimal:
                    v = float(f.AsFloat());
                    break;
                default:
                    break;
                }
            }
            c.SetValue(i, j, v);
        }
        c.GetPoint(i).SetName(q.Fields(nameField).AsString());
        if ((i + 1) % step == 0 && process.Poll()) {
            FreeCloud();
            return false;
        }
    }
    // 12.
    c.DataLoaded = true;
    texts.clear();

    // 13. Phase rank, with the default ranked flags.
    process.SetProgressMax(n);
    showPhase(*this, process, Vxres::RankingProcess);
    for (int j = 0; j < n; ++j) {
        const vx::TFieldKind kind = kinds[size_t(j)];
        const bool text = kind == vx::TFieldKind::Text;
        if (!text)
            c.RankParam(j);
        AddRankingItem(c.ParamNames[j], !text);
        paramKinds.append(kind); // the defaults that ARankDef brings back
        if (vx::rankedByDefault(kind))
            c.SetRanked(j, 1);
        if (process.Poll()) {
            FreeCloud();
            return false;
        }
    }
    // 14.
    process.End();
    return true;
}
