/*
 * Shows groups and their members to Qt views as a two-level item model, where a member row stores
 * an object number and its name is read from the cloud when a view asks. An index of a group row
 * has internal id 0, while an index of a member row has the key of its node; the methods tell the
 * levels apart by this and find a member's parent through it. Images and icons are parallel lists,
 * and an icon is made the first time data() needs it. Changes to the rows run between Qt's begin
 * and end calls, so that attached views keep step with the model.
 */
#include "GroupTree.h"

#include "GroupRules.h"

#include <algorithm>

TGroupTreeModel::TGroupTreeModel(QObject *parent) : QAbstractItemModel(parent)
{
    // Both lists get their entry 0 together. An image number is used as a position in images_ and
    // in icons_, so the two must stay equally long.
    images_.push_back(vx::objects::ObjectIcon());
    icons_.emplace_back();
}

void TGroupTreeModel::SetCloud(vx::TXCloud *cloud)
{
    // The nodes go first: their members are numbers of objects in the old cloud and would name
    // wrong objects, or none, in the new one.
    Clear();
    cloud_ = cloud;
}

int TGroupTreeModel::AddImage(const QImage &image)
{
    images_.push_back(image);
    icons_.emplace_back();
    return int(images_.size()) - 1;
}

void TGroupTreeModel::ReplaceImage(int index, const QImage &image)
{
    if (index < 0 || index >= ImageCount())
        return;
    images_[std::size_t(index)] = image;
    // A null icon makes data() build it again from the new image at the next painting.
    icons_[std::size_t(index)] = QIcon();
    for (int n = 0; n < GroupNodeCount(); ++n)
        if (nodes_[std::size_t(n)].image == index) {
            const QModelIndex i = GroupIndex(n);
            emit dataChanged(i, i, {Qt::DecorationRole});
        }
}

void TGroupTreeModel::DeleteImage(int index)
{
    // Image 0 is refused as well as a bad index, because member rows draw it without having an
    // image number of their own.
    if (index <= 0 || index >= ImageCount())
        return;
    // Later images move down by one, but the numbers held in the nodes are not touched here. After
    // image 3 is deleted, the picture that was 5 is 4, and its node has to be told so with
    // SetNodeImage.
    images_.erase(images_.begin() + index);
    icons_.erase(icons_.begin() + index);
}

void TGroupTreeModel::ClearGroupImages()
{
    images_.resize(1);
    icons_.resize(1);
}

int TGroupTreeModel::AddGroupNode(vx::TXGroup *group, int image)
{
    const int at = GroupNodeCount();
    beginInsertRows(QModelIndex(), at, at);
    Node n;
    n.group = group;
    n.text = group ? group->Name : QString();
    n.image = image;
    // Keys start at 1, since 0 marks a group row, and are not used twice. A member's index
    // therefore finds its node even after nodes above it were deleted.
    n.key = nextKey_++;
    nodes_.push_back(std::move(n));
    endInsertRows();
    return at;
}

void TGroupTreeModel::SetNodeImage(int node, int image)
{
    // The node number is not checked here, so the caller must pass an existing position.
    nodes_[std::size_t(node)].image = image;
    const QModelIndex i = GroupIndex(node);
    emit dataChanged(i, i, {Qt::DecorationRole});
}

void TGroupTreeModel::SetNodeText(int node, const QString &text)
{
    nodes_[std::size_t(node)].text = text;
    const QModelIndex i = GroupIndex(node);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

int TGroupTreeModel::NodeOfGroup(const vx::TXGroup *group) const
{
    for (int n = 0; n < GroupNodeCount(); ++n)
        if (nodes_[std::size_t(n)].group == group)
            return n;
    return -1;
}

void TGroupTreeModel::DeleteGroupNode(int node)
{
    if (node < 0 || node >= GroupNodeCount())
        return;
    beginRemoveRows(QModelIndex(), node, node);
    // The nodes below move up a row but keep their keys, so the nodes stay sorted by key, as
    // nodeOfKey needs.
    nodes_.erase(nodes_.begin() + node);
    endRemoveRows();
}

void TGroupTreeModel::SetChildren(int node, std::vector<std::int32_t> objects)
{
    Node &n = nodes_[std::size_t(node)];
    const QModelIndex parent = GroupIndex(node);
    // Removal and insertion are announced as two steps, each skipped when it has no rows, because
    // Qt does not accept a range such as 0 to -1. Replacing 3 members by 5 removes rows 0 to 2 and
    // then inserts rows 0 to 4.
    if (!n.members.empty()) {
        beginRemoveRows(parent, 0, int(n.members.size()) - 1);
        n.members.clear();
        endRemoveRows();
    }
    if (!objects.empty()) {
        beginInsertRows(parent, 0, int(objects.size()) - 1);
        n.members = std::move(objects);
        endInsertRows();
    }
}

void TGroupTreeModel::DeleteChild(int node, int child)
{
    Node &n = nodes_[std::size_t(node)];
    if (child < 0 || child >= int(n.members.size()))
        return;
    beginRemoveRows(GroupIndex(node), child, child);
    n.members.erase(n.members.begin() + child);
    endRemoveRows();
}

void TGroupTreeModel::DropLeavers(int node)
{
    Node &n = nodes_[std::size_t(node)];
    if (!n.group || !cloud_)
        return;
    // This pass finds out whether anybody left at all; if the sizes agree, the views get no
    // signal.
    std::vector<std::int32_t> kept;
    kept.reserve(n.members.size());
    for (std::int32_t i : n.members)
        if (cloud_->GetPoint(i).GroupId() == n.group->Id)
            kept.push_back(i);
    if (kept.size() == n.members.size())
        return;
    // Removed one run at a time from the end, so that the view keeps its expanded nodes.
    const QModelIndex parent = GroupIndex(node);
    int end = int(n.members.size()) - 1;
    while (end >= 0) {
        if (cloud_->GetPoint(n.members[std::size_t(end)]).GroupId() == n.group->Id) {
            --end;
            continue;
        }
        // Widens the run downwards while the neighbour above has left too. With members A B C D E,
        // of which B, C and E left, row 4 is removed first, D is passed over, then rows 1 to 2 go.
        // Positions below the run stay valid for the rest of the loop.
        int begin = end;
        while (begin > 0 &&
               cloud_->GetPoint(n.members[std::size_t(begin - 1)]).GroupId() != n.group->Id)
            --begin;
        beginRemoveRows(parent, begin, end);
        n.members.erase(n.members.begin() + begin, n.members.begin() + end + 1);
        endRemoveRows();
        end = begin - 1;
    }
}

void TGroupTreeModel::Clear()
{
    beginResetModel();
    nodes_.clear();
    endResetModel();
}

QModelIndex TGroupTreeModel::GroupIndex(int node) const
{
    return node >= 0 && node < GroupNodeCount() ? createIndex(node, 0, quintptr(0)) : QModelIndex();
}

QModelIndex TGroupTreeModel::ChildIndex(int node, int child) const
{
    if (node < 0 || node >= GroupNodeCount() || child < 0 || child >= ChildCount(node))
        return QModelIndex();
    return createIndex(child, 0, nodes_[std::size_t(node)].key);
}

int TGroupTreeModel::nodeOfKey(quintptr key) const
{
    // Keys grow with the nodes' creation, and nodes keep their order: a binary search.
    auto it = std::lower_bound(nodes_.begin(), nodes_.end(), key,
                               [](const Node &n, quintptr k) { return n.key < k; });
    // The search stops at the first key not less than the one wanted, so equality must be tested:
    // with keys 1, 2, 4 a search for the deleted 3 stops at 4 and must give -1.
    return it != nodes_.end() && it->key == key ? int(it - nodes_.begin()) : -1;
}

int TGroupTreeModel::TopNodeOf(const QModelIndex &index) const
{
    // An index of another model is refused, because its internal id means nothing here.
    if (!index.isValid() || index.model() != this)
        return -1;
    if (index.internalId() == 0)
        return index.row() < GroupNodeCount() ? index.row() : -1;
    return nodeOfKey(index.internalId());
}

bool TGroupTreeModel::IsChild(const QModelIndex &index)
{
    return index.isValid() && index.internalId() != 0;
}

QModelIndex TGroupTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return GroupIndex(row);
    if (IsChild(parent))
        return QModelIndex();
    return ChildIndex(parent.row(), row);
}

QModelIndex TGroupTreeModel::parent(const QModelIndex &child) const
{
    if (!IsChild(child))
        return QModelIndex();
    return GroupIndex(nodeOfKey(child.internalId()));
}

int TGroupTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return GroupNodeCount();
    if (IsChild(parent) || parent.row() >= GroupNodeCount())
        return 0;
    return ChildCount(parent.row());
}

int TGroupTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TGroupTreeModel::data(const QModelIndex &index, int role) const
{
    const int node = TopNodeOf(index);
    if (node < 0)
        return QVariant();
    const bool child = IsChild(index);
    if (child && index.row() >= ChildCount(node))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        if (!child)
            return nodes_[std::size_t(node)].text;
        return cloud_ ? cloud_->GetPoint(ChildObject(node, index.row())).Name() : QString();
    case Qt::DecorationRole: {
        const int image = child ? 0 : nodes_[std::size_t(node)].image;
        if (image < 0 || image >= ImageCount())
            return QVariant();
        QIcon &icon = icons_[std::size_t(image)];
        // The list of icons is mutable so that this const method can fill it; later paintings
        // reuse the icon.
        if (icon.isNull())
            icon = QIcon(QPixmap::fromImage(images_[std::size_t(image)]));
        return icon;
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags TGroupTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
