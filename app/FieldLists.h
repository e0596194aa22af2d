// The fields of the open source: their kinds (fieldKinds), the name-field candidates and the
// fields for analysis shown by the data-source dialog.
//
// Kinds: -1 unusable, 0 short integer, 1 integer, 2 date or time, 3 text, 4 floating point,
// 5 fixed-point decimal. Indexes kept by the program (DataSourceSpec, analysisFields, project
// files) are positions in these lists:
// - database: fieldKinds[j] is field j of the data query; the name box and the check list hold
//   the usable fields (kind != -1) in the same order;
// - sheet: column 0 is the first column of the used range, a name candidate only; fieldKinds[j]
//   is column j + 1; the name box holds column 0 and then the usable columns, the check list the
//   usable columns.
#pragma once

#include "engine/ListPlus.h"

#include <QString>

class QComboBox;
class QListWidget;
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

// A QComboBox as the name box. Unlike a bare QComboBox, adding the first item selects nothing.
class TComboBoxNameBox : public TFieldNameBox
{
public:
    explicit TComboBoxNameBox(QComboBox *box) : box_(box) {}
    void Clear() override;
    void Add(const QString &text) override;
    int Count() const override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;

private:
    QComboBox *box_;
};

// A QListWidget with checkable items as the check list.
class TListWidgetCheckList : public TFieldCheckList
{
public:
    explicit TListWidgetCheckList(QListWidget *list) : list_(list) {}
    void Clear() override;
    void Add(const QString &text) override;
    int Count() const override;
    bool Checked(int index) const override;
    void SetChecked(int index, bool checked) override;

private:
    QListWidget *list_;
};

// The kind of a database field from the type name the program shows ("Integer", "String", ...).
int fieldKindOfType(const QString &typeName);
// Whether a type name is one of the text types (kind 3).
bool isTextFieldType(const QString &typeName);

// Lists the fields of the data query of dm (opening it when it is not open; an empty SQL text, or
// a failure the data module reports, gives false and changes nothing). Fills fieldKinds, the name
// box (the first text field selected, else the first field) and the check list (every usable
// field checked except the name field). Either list may be null.
bool ListDatabaseFields(Tdm1 &dm, TListPlus<int> &fieldKinds, TFieldNameBox *nameBox,
                        TFieldCheckList *checkList);

// Lists the columns of the sheet open in xls (false without an open sheet): the header row is the
// first row of the used range. Either list may be null.
bool ListSheetFields(TXLSServer &xls, TListPlus<int> &fieldKinds, TFieldNameBox *nameBox,
                     TFieldCheckList *checkList);

} // namespace vx
