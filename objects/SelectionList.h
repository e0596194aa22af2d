// The list "Выделенные объекты": one checkable item per object hit by the last rectangle, in
// cloud order. Item k (from 0) reads k + 1, ". " and the object's name; the texts are made when
// an item is painted, so that a million hits cost a million integers, not a million strings.
#pragma once

#include "engine/XCloud.h"

#include <QAbstractListModel>
#include <cstdint>
#include <vector>

class TSelectionListModel : public QAbstractListModel, public vx::TSelectionList
{
    Q_OBJECT
public:
    explicit TSelectionListModel(QObject *parent = nullptr);

    // The cloud whose objects the items name (null: none; the list is emptied).
    void SetCloud(vx::TXCloud *cloud);

    // vx::TSelectionList: filled by SelectInRect.
    void Clear() override;
    void AddChecked(int object) override;
    void Done() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int Count() const { return int(objects_.size()); }
    // The object of item k, and the item's check mark.
    int ObjectOf(int k) const { return objects_[std::size_t(k)]; }
    bool Checked(int k) const { return checks_[std::size_t(k)] != 0; }
    // Sets a check mark as the user's click does (emits checkToggled when it changes).
    void SetChecked(int k, bool on);
    int CheckedCount() const { return checkedCount_; }
    // The text of item k: its number, ". " and the object's name.
    QString ItemText(int k) const;

signals:
    // The user (or SetChecked) changed the check mark of an item.
    void checkToggled(int k);

private:
    vx::TXCloud *cloud_ = nullptr;
    std::vector<std::int32_t> objects_;
    std::vector<std::uint8_t> checks_;
    int checkedCount_ = 0;
    bool resetting_ = false;
};
