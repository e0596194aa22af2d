// The tree of groups: one top-level node per group (its name, the group as data, its icon from
// the tree's image list), and under it one node per member object (the object's name, the
// object as data, image 0). Member nodes are rows of a model, computed when painted, so that a
// group of a million objects costs a million integers.
#pragma once

#include "engine/XCloud.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QImage>
#include <QList>
#include <cstdint>
#include <vector>

class TGroupTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TGroupTreeModel(QObject *parent = nullptr);

    // The cloud whose objects the nodes name; changing it empties the tree.
    void SetCloud(vx::TXCloud *cloud);
    vx::TXCloud *Cloud() const { return cloud_; }

    // ---- The image list ImageList_Tree: 16 x 16 images; image 0 is the object icon. ----
    int ImageCount() const { return int(images_.size()); }
    const QImage &Image(int index) const { return images_[std::size_t(index)]; }
    // Appends an image and returns its index.
    int AddImage(const QImage &image);
    void ReplaceImage(int index, const QImage &image);
    void DeleteImage(int index);
    // Drops every image but image 0.
    void ClearGroupImages();

    // ---- Top-level nodes ----
    int GroupNodeCount() const { return int(nodes_.size()); }
    // Appends a group node with the group's name; returns its position.
    int AddGroupNode(vx::TXGroup *group, int image);
    vx::TXGroup *NodeGroup(int node) const { return nodes_[std::size_t(node)].group; }
    int NodeImage(int node) const { return nodes_[std::size_t(node)].image; }
    void SetNodeImage(int node, int image);
    QString NodeText(int node) const { return nodes_[std::size_t(node)].text; }
    void SetNodeText(int node, const QString &text);
    // The position of the node whose data is the group, -1 when there is none.
    int NodeOfGroup(const vx::TXGroup *group) const;
    // Removes a group node with its children.
    void DeleteGroupNode(int node);

    // ---- Child nodes ----
    int ChildCount(int node) const { return int(nodes_[std::size_t(node)].members.size()); }
    int ChildObject(int node, int child) const
    {
        return nodes_[std::size_t(node)].members[std::size_t(child)];
    }
    // Replaces the children of a node by the objects given (cloud order).
    void SetChildren(int node, std::vector<std::int32_t> objects);
    // Removes one child node.
    void DeleteChild(int node, int child);
    // Removes the children whose object's GroupId is no longer the group's Id.
    void DropLeavers(int node);

    // Removes every node.
    void Clear();

    // Index helpers: the index of a group node, of a child; the top-level ancestor's position
    // of any index (-1 for an invalid one); the child position (-1 for a group node).
    QModelIndex GroupIndex(int node) const;
    QModelIndex ChildIndex(int node, int child) const;
    int TopNodeOf(const QModelIndex &index) const;
    static bool IsChild(const QModelIndex &index);

    // QAbstractItemModel
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node {
        vx::TXGroup *group = nullptr;
        QString text;
        int image = 0;
        std::vector<std::int32_t> members;
        quintptr key = 0; // identifies the node in the internal ids of its children
    };
    int nodeOfKey(quintptr key) const;

    vx::TXCloud *cloud_ = nullptr;
    std::vector<QImage> images_;
    mutable std::vector<QIcon> icons_;
    std::vector<Node> nodes_;
    quintptr nextKey_ = 1;
};
