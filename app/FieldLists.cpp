#include "FieldLists.h"

#include "data/Tdm1.h"
#include "data/xls/TXLSServer.h"
#include "resources/Vxres.h"

#include <QComboBox>
#include <QListWidget>

namespace vx {

// ---------------------------------------------------------------------------------------------
// Qt adapters

void TComboBoxNameBox::Clear()
{
    box_->clear();
}

void TComboBoxNameBox::Add(const QString &text)
{
    const int keep = box_->currentIndex();
    box_->addItem(text);
    if (keep < 0)
        box_->setCurrentIndex(-1);
}

int TComboBoxNameBox::Count() const
{
    return box_->count();
}

int TComboBoxNameBox::ItemIndex() const
{
    return box_->currentIndex();
}

void TComboBoxNameBox::SetItemIndex(int index)
{
    box_->setCurrentIndex(index);
}

void TListWidgetCheckList::Clear()
{
    list_->clear();
}

void TListWidgetCheckList::Add(const QString &text)
{
    auto *item = new QListWidgetItem(text, list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

int TListWidgetCheckList::Count() const
{
    return list_->count();
}

bool TListWidgetCheckList::Checked(int index) const
{
    const QListWidgetItem *item = list_->item(index);
    return item && item->checkState() == Qt::Checked;
}

void TListWidgetCheckList::SetChecked(int index, bool checked)
{
    if (QListWidgetItem *item = list_->item(index))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// ---------------------------------------------------------------------------------------------
// Kinds

int fieldKindOfType(const QString &typeName)
{
    static const struct {
        const char *name;
        int kind;
    } table[] = {
        {"Smallint", 0},   {"Word", 0},  {"Boolean", 0},  {"Largeint", 0}, {"Integer", 1},
        {"Date", 2},       {"Time", 2},  {"DateTime", 2}, {"String", 3},   {"FixedChar", 3},
        {"WideString", 3}, {"Float", 4}, {"Currency", 5}, {"Decimal", 5},
    };
    for (const auto &t : table)
        if (typeName == QLatin1String(t.name))
            return t.kind;
    return -1;
}

bool isTextFieldType(const QString &typeName)
{
    return fieldKindOfType(typeName) == 3;
}

namespace {

void clearLists(TListPlus<int> &fieldKinds, TFieldNameBox *nameBox, TFieldCheckList *checkList)
{
    fieldKinds.Clear();
    if (nameBox)
        nameBox->Clear();
    if (checkList)
        checkList->Clear();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Database

bool ListDatabaseFields(Tdm1 &dm, TListPlus<int> &fieldKinds, TFieldNameBox *nameBox,
                        TFieldCheckList *checkList)
{
    TIBQuery &query = dm.IBQ_Data;
    if (!query.Active()) {
        if (query.SQL().isEmpty())
            return false;
        if (!dm.OpenQuery(query))
            return false;
    }
    clearLists(fieldKinds, nameBox, checkList);

    int usable = 0;
    for (int j = 0; j < query.FieldCount(); ++j) {
        const TIBField field = query.Fields(j);
        const QString type = field.TypeName();
        const int kind = fieldKindOfType(type);
        fieldKinds.Add(new int(kind));
        if (kind == -1)
            continue;
        const QString label = field.DisplayLabel();
        if (nameBox) {
            nameBox->Add(label);
            if (nameBox->ItemIndex() < 0 && isTextFieldType(type))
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
        if (nameBox->ItemIndex() < 0 && usable > 0)
            nameBox->SetItemIndex(0);
        checkList->SetChecked(nameBox->ItemIndex(), false);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sheet

bool ListSheetFields(TXLSServer &xls, TListPlus<int> &fieldKinds, TFieldNameBox *nameBox,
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
    for (int t = 1; t < n; ++t) {
        const QString text = xls.ReadCell(r, c + t).toString().trimmed();
        if (text.isEmpty()) {
            fieldKinds.Add(new int(-1));
            continue;
        }
        fieldKinds.Add(new int(0));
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
