/*
 * Keeps two parallel vectors, object numbers and check marks, that a Qt view shows as checkable
 * rows. A refill runs Clear, then AddChecked for each object, then Done: Clear opens a model reset
 * and Done closes it, so the view sees one change however many rows arrive. Row texts are built on
 * request from the cloud's point names.
 */
#include "SelectionList.h"

TSelectionListModel::TSelectionListModel(QObject *parent) : QAbstractListModel(parent) {}

void TSelectionListModel::SetCloud(vx::TXCloud *cloud)
{
    Clear();
    cloud_ = cloud;
    Done();
}

void TSelectionListModel::Clear()
{
    // A second Clear before Done only empties the vectors again, because each beginResetModel
    // needs exactly one endResetModel.
    if (!resetting_) {
        beginResetModel();
        resetting_ = true;
    }
    objects_.clear();
    checks_.clear();
    checkedCount_ = 0;
}

void TSelectionListModel::AddChecked(int object)
{
    objects_.push_back(object);
    checks_.push_back(1);
    ++checkedCount_;
}

void TSelectionListModel::Done()
{
    if (resetting_) {
        resetting_ = false;
        endResetModel();
    }
}

int TSelectionListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no rows; during a refill the model also reports
    // none.
    return parent.isValid() || resetting_ ? 0 : int(objects_.size());
}

QString TSelectionListModel::ItemText(int k) const
{
    if (k < 0 || k >= Count())
        return QString();
    const QString name = cloud_ ? cloud_->GetPoint(ObjectOf(k)).Name() : QString();
    return QString::number(k + 1) + QStringLiteral(". ") + name;
}

QVariant TSelectionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return ItemText(index.row());
    case Qt::CheckStateRole:
        return Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

bool TSelectionListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= Count())
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void TSelectionListModel::SetChecked(int k, bool on)
{
    // An unchanged mark returns early, so checkedCount_ moves by one per real change and no signal
    // goes out for nothing.
    if (k < 0 || k >= Count() || Checked(k) == on)
        return;
    checks_[std::size_t(k)] = on ? 1 : 0;
    checkedCount_ += on ? 1 : -1;
    const QModelIndex i = index(k);
    emit dataChanged(i, i, {Qt::CheckStateRole});
    emit checkToggled(k);
}

Qt::ItemFlags TSelectionListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}
