/*
 * Thin adapters that pass the calls of the field-list interfaces on to a Qt widget, which they
 * point to but do not delete.
 */
#include "FieldLists.h"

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
    // Qt selects the first item put into an empty box, moving the index from -1 to 0. The
    // remembered -1 lets that be undone; an existing selection stays.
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
    // Made whole before it joins the list: each change of an item in a list tells the list's
    // model and views.
    auto *item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    list_->addItem(item);
}

int TListWidgetCheckList::Count() const
{
    return list_->count();
}

bool TListWidgetCheckList::Checked(int index) const
{
    // An index outside the list gives a null item, which reads as unchecked; SetChecked ignores
    // such an index.
    const QListWidgetItem *item = list_->item(index);
    return item && item->checkState() == Qt::Checked;
}

void TListWidgetCheckList::SetChecked(int index, bool checked)
{
    if (QListWidgetItem *item = list_->item(index))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace vx
