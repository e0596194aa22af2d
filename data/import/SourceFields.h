// The fields of the open source: their kinds (fieldKinds), the name-field candidates and the
// fields for analysis. The lists are interfaces, so that this side reads the source only; the
// window side (app/FieldLists.h) shows them in the data-source dialog's controls.
//
// Kinds: see FieldKind.h. Indexes kept by the program (DataSourceSpec, analysisFields, project
// files) are positions in these lists:
// - database: fieldKinds[j] is field j of the data query; the name box and the check list hold
//   the usable fields (kind not Unusable) in the same order;
// - sheet: column 0 is the first column of the used range, a name candidate only; fieldKinds[j]
//   is column j + 1; the name box holds column 0 and then the usable columns, the check list the
//   usable columns.
#pragma once

#include "data/import/FieldKind.h"

#include <QString>

class Tdm1;

namespace vx {

class TXLSServer;

// The dialog's box of name-field candidates (ComboBox_Fields): a drop-down list whose selection
// stays "none" (-1) until it is set.
class TFieldNameBox
{
public:
    virtual ~TFieldNameBox() = default;
    virtual void Clear() = 0;
    virtual void Add(const QString &text) = 0;
    virtual int Count() const = 0;
    virtual int ItemIndex() const = 0; // -1 when no item is selected
    virtual void SetItemIndex(int index) = 0;
};

// The dialog's check list of fields for analysis (CheckListBox_Fields); new items are unchecked.
class TFieldCheckList
{
public:
    virtual ~TFieldCheckList() = default;
    virtual void Clear() = 0;
    virtual void Add(const QString &text) = 0;
    virtual int Count() const = 0;
    virtual bool Checked(int index) const = 0;
    virtual void SetChecked(int index, bool checked) = 0;
};

// Lists the fields of the data query of dm (preparing it when it is not prepared, which reads no
// record; an empty SQL text, or a failure the data module reports, gives false and changes
// nothing). Fills fieldKinds, the name
// box (the first text field selected, else the first field) and the check list (every usable
// field checked except the name field). Either list may be null.
bool ListDatabaseFields(Tdm1 &dm, TFieldKinds &fieldKinds, TFieldNameBox *nameBox,
                        TFieldCheckList *checkList);

// Lists the columns of the sheet open in xls (false without an open sheet): the header row is the
// first row of the used range. Either list may be null.
bool ListSheetFields(TXLSServer &xls, TFieldKinds &fieldKinds, TFieldNameBox *nameBox,
                     TFieldCheckList *checkList);

} // namespace vx
