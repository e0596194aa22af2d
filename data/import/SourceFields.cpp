/*
 * Lists the fields of a query or a sheet to choose from: their kinds, a box for the field that
 * names the objects, and a check list of the fields to load; either box may be null. A source that
 * is not ready gives false before the lists are cleared, so their old contents stay. The kinds
 * also cover fields that the boxes leave out, so a box index is not a field index.
 */
#include "data/import/SourceFields.h"

#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"
#include "resources/Vxres.h"

namespace vx {

namespace {

void clearLists(TFieldKinds &fieldKinds, TFieldNameBox *nameBox, TFieldCheckList *checkList)
{
    fieldKinds.clear();
    if (nameBox)
        nameBox->Clear();
    if (checkList)
        checkList->Clear();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Database

bool ListDatabaseFields(Tdm1 &dm, TFieldKinds &fieldKinds, TFieldNameBox *nameBox,
                        TFieldCheckList *checkList)
{
    TIBQuery &query = dm.IBQ_Data;
    // The fields are the statement's description: preparing it is enough, no record is read
    // (the load runs the query).
    if (!query.Prepared()) {
        if (query.SQL().isEmpty())
            return false;
        if (!dm.PrepareQuery(query))
            return false;
    }
    clearLists(fieldKinds, nameBox, checkList);

    int usable = 0;
    for (int j = 0; j < query.FieldCount(); ++j) {
        const TIBField field = query.Fields(j);
        const QString type = field.TypeName();
        const TFieldKind kind = field.Kind();
        // Added before the skip, so that the index stays the query's field number: with the second
        // of three fields unusable, the third is kind 2 but box entry 1.
        fieldKinds.append(kind);
        if (kind == TFieldKind::Unusable)
            continue;
        const QString label = field.DisplayLabel();
        if (nameBox) {
            nameBox->Add(label);
            if (nameBox->ItemIndex() < 0 && kind == TFieldKind::Text)
                nameBox->SetItemIndex(nameBox->Count() - 1);
        }
        if (checkList) {
            checkList->Add(label + QStringLiteral(" [") + type + QStringLiteral("]"));
            checkList->SetChecked(checkList->Count() - 1, true);
        }
        ++usable;
    }
    // The name field is not also a field for analysis.
    if (nameBox && checkList && checkList->Count() > 0) {
        // Without a text field the first usable one names the objects.
        if (nameBox->ItemIndex() < 0 && usable > 0)
            nameBox->SetItemIndex(0);
        // Both boxes were filled in step, so one index fits both.
        checkList->SetChecked(nameBox->ItemIndex(), false);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sheet

bool ListSheetFields(TXLSServer &xls, TFieldKinds &fieldKinds, TFieldNameBox *nameBox,
                     TFieldCheckList *checkList)
{
    if (!xls.IsSheetOpen())
        return false;
    const int n = xls.ColumnCount();
    const int r = xls.FirstRow();
    const int c = xls.FirstColumn();
    clearLists(fieldKinds, nameBox, checkList);

    if (nameBox) {
        const QString first = xls.ReadCell(r, c).toString().trimmed();
        nameBox->Add(first.isEmpty() ? QStringLiteral("<") + Vxres::Default + QStringLiteral(">")
                                     : first);
    }
    int k = 0;
    // Column c + t is kind t - 1, as column c itself only names objects. With headers A, empty, B
    // after it, B is kind 2, check entry 1 and name entry 2.
    for (int t = 1; t < n; ++t) {
        const QString text = xls.ReadCell(r, c + t).toString().trimmed();
        fieldKinds.append(sheetColumnKind(text.isEmpty()));
        if (text.isEmpty())
            continue;
        if (nameBox)
            nameBox->Add(text);
        if (checkList) {
            checkList->Add(text);
            checkList->SetChecked(k, true);
        }
        ++k;
    }
    if (nameBox)
        nameBox->SetItemIndex(0);
    return true;
}

} // namespace vx
