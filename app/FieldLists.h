// The window side of the field lists: the data-source dialog's name box and check list as the
// lists that the reading side (data/import/SourceFields.h) fills.
#pragma once

#include "data/import/SourceFields.h"

class QComboBox;
class QListWidget;

namespace vx {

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

} // namespace vx
