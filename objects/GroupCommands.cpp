// The group commands of the main window (group, ungroup, edit, delete), the upkeep of the tree
// of groups and its image list, the note view and the focus rules of the tree.
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "app/UiService.h"
#include "objects/GroupRules.h"
#include "objects/GroupTree.h"
#include "objects/SelectionList.h"
#include "objects/TForm_VXGroup.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

using vx::objects::paletteMarks;

// ---------------------------------------------------------------------------- the tree

int TForm_VXMain::AddGroupIcon(vx::TColor color)
{
    // Returns the new image's index for the node to keep; -1 means that no image was added.
    if (!cloud)
        return -1;
    return GroupTree->AddImage(vx::objects::GroupIcon(color));
}

void TForm_VXMain::ReplaceGroupIcon(int index, vx::TColor color)
{
    GroupTree->ReplaceImage(index, vx::objects::GroupIcon(color));
}

void TForm_VXMain::RebuildGroupChildren()
{
    // Membership is read from the Id stored in each object, so callers change the Ids first and
    // rebuild afterwards.
    if (!cloud)
        return;
    TreeView_Groups->setUpdatesEnabled(false);
    // One pass over the objects sorts them to the nodes of their groups.
    const int nodes = GroupTree->GroupNodeCount();
    std::vector<std::vector<std::int32_t>> members(static_cast<std::size_t>(nodes));
    // Maps a group Id to its node, with -1 for an Id that has none. Ids may have gaps: with Ids 0
    // and 3 on nodes 0 and 1 it holds 0, -1, -1, 1.
    std::vector<int> nodeOfId;
    for (int n = 0; n < nodes; ++n)
        if (const vx::TXGroup *g = GroupTree->NodeGroup(n); g && g->Id >= 0) {
            if (std::size_t(g->Id) >= nodeOfId.size())
                nodeOfId.resize(std::size_t(g->Id) + 1, -1);
            // Should two nodes carry the same Id, the first one gets the members.
            if (nodeOfId[std::size_t(g->Id)] < 0)
                nodeOfId[std::size_t(g->Id)] = n;
        }
    for (int i = 0; i < cloud->PointCount; ++i) {
        const std::int16_t id = cloud->GetPoint(i).GroupId();
        // An object without a group has the Id -1 and is passed over, as is one whose Id belongs
        // to no node.
        if (id >= 0 && std::size_t(id) < nodeOfId.size() && nodeOfId[std::size_t(id)] >= 0)
            members[std::size_t(nodeOfId[std::size_t(id)])].push_back(i);
    }
    for (int n = 0; n < nodes; ++n) {
        const QModelIndex node = GroupTree->GroupIndex(n);
        // Read before the children are replaced, and put back afterwards where there are children
        // to show.
        const bool expanded = TreeView_Groups->isExpanded(node);
        GroupTree->SetChildren(n, GroupTree->NodeGroup(n) ? std::move(members[std::size_t(n)])
                                                          : std::vector<std::int32_t>());
        if (GroupTree->ChildCount(n) > 0 && expanded)
            TreeView_Groups->expand(node);
    }
    TreeView_Groups->setUpdatesEnabled(true);
}

void TForm_VXMain::RebuildGroupTree()
{
    // Nodes and images are both emptied before refilling, because a node refers to its image by
    // index. Without a cloud the tree stays empty and the group commands are disabled.
    GroupTree->Clear();
    GroupTree->ClearGroupImages();
    if (cloud)
        for (int g = 0; g < cloud->Groups.Count(); ++g) {
            vx::TXGroup *group = cloud->Groups.Get(g);
            GroupTree->AddGroupNode(group, AddGroupIcon(group->Color));
        }
    RebuildGroupChildren();
    EnableGroupCommands();
}

void TForm_VXMain::EnableGroupCommands()
{
    const bool groups = cloud && cloud->Groups.Count() > 0;
    AEditGroup->setEnabled(groups);
    ADelGroup->setEnabled(groups);
}

QModelIndex TForm_VXMain::SelectedGroupNode() const
{
    const QModelIndexList rows = TreeView_Groups->selectionModel()->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

// ---------------------------------------------------------------------------- grouping

void TForm_VXMain::AGroupingExecute()
{
    if (busy || !cloud)
        return;
    PauseTimer();
    // The random colour is drawn first, whether or not the palette has a proposal left.
    const vx::TColor random = vx::objects::RandomColor();
    // The palette entry is marked by this call, so the proposal is used up even if the dialog is
    // cancelled.
    const vx::TColor proposal = vx::objects::ProposeGroupColor(
        paletteMarks, AppConfig.Col_def, AppConfig.Col_bg, cloud->Groups, random);
    TForm_VXGroup dialog(this);
    connect(&dialog, &TForm_VXGroup::helpRequested, this, &TForm_VXMain::ShowHelpTopic);
    dialog.Cloud = cloud.get();
    dialog.NewGroupColor = proposal;
    const TGroupResult result = dialog.Execute();
    vx::TXGroup *group = dialog.Group;
    if ((result == TGroupResult::Created || result == TGroupResult::Joined) && group) {
        ClearSelectionList();
        if (result == TGroupResult::Created) {
            GroupTree->AddGroupNode(group, AddGroupIcon(group->Color));
        } else {
            // A joined group already has a node. It keeps its image index and just the picture is
            // redrawn in the group's present colour. If the node is not found an error is shown,
            // but the steps below still run, since the objects have already changed.
            const int node = GroupTree->NodeOfGroup(group);
            if (node < 0)
                vx::ErrorBox(Vxres::GroupNodePosError);
            else
                ReplaceGroupIcon(GroupTree->NodeImage(node), group->Color);
        }
        RebuildGroupChildren();
        RepaintDataTable();
        cloud->ClearBmpReady();
        cloud->DrawFrame();
        EnableGroupCommands();
        MarkModified();
    }
    ResumeTimer();
}

void TForm_VXMain::AUngroupExecute()
{
    if (busy || !cloud)
        return;
    PauseTimer();
    vx::objects::UngroupSelected(*cloud);
    // The selected objects may come from several groups, so every node is gone through, after the
    // Ids have changed.
    for (int n = 0; n < GroupTree->GroupNodeCount(); ++n)
        GroupTree->DropLeavers(n);
    // UngroupSelected leaves the objects selected but without a group, so repeating the command
    // would have nothing to ungroup.
    AUngroup->setEnabled(false);
    RepaintDataTable();
    cloud->ClearBmpReady();
    cloud->DrawFrame();
    MarkModified();
    ResumeTimer();
}

// ---------------------------------------------------------------------------- edit, delete

namespace {
// A node is selected, the control panel is shown and the page "Группы" is active; otherwise
// the warning, and the panel and the page are brought up for the user to pick a node.
bool groupNodeReady(TForm_VXMain &w)
{
    // False ends the command that asked; the user picks a node and starts it again.
    if (w.SelectedGroupNode().isValid() && w.AControlsPanel->isChecked() &&
        w.PageControl1->currentWidget() == w.TabSheet_Group)
        return true;
    vx::WarningBox(Vxres::NeedSelectGroupNode);
    // Triggering a checkable action toggles it, so it must not be done while the panel is already
    // shown.
    if (!w.AControlsPanel->isChecked())
        w.AControlsPanel->trigger();
    w.PageControl1->setCurrentWidget(w.TabSheet_Group);
    return false;
}
} // namespace

void TForm_VXMain::AEditGroupExecute()
{
    if (busy || !cloud || !groupNodeReady(*this))
        return;
    // A selected object node stands for its group, so a group can be edited from any of its
    // members.
    const int node = GroupTree->TopNodeOf(SelectedGroupNode());
    vx::TXGroup *group = node >= 0 ? GroupTree->NodeGroup(node) : nullptr;
    if (!group) {
        vx::StopBox(Vxres::CouldNotIdentifGroup);
        return;
    }
    PauseTimer();
    // The dialog works on the group itself, so the old colour must be kept here to tell afterwards
    // whether it changed.
    const vx::TColor before = group->Color;
    TForm_VXGroup dialog(this);
    connect(&dialog, &TForm_VXGroup::helpRequested, this, &TForm_VXMain::ShowHelpTopic);
    dialog.Cloud = cloud.get();
    dialog.Group = group;
    dialog.Editing = true;
    if (dialog.Execute() == TGroupResult::Edited) {
        GroupTree->SetNodeText(node, group->Name);
        if (group->Color != before) {
            ReplaceGroupIcon(GroupTree->NodeImage(node), group->Color);
            for (int c = 0; c < GroupTree->ChildCount(node); ++c)
                cloud->GetPoint(GroupTree->ChildObject(node, c)).SetColor(group->Color);
            // A group without members has no objects in the picture, so a new colour needs no new
            // frame.
            if (GroupTree->ChildCount(node) > 0) {
                cloud->ClearBmpReady();
                cloud->DrawFrame();
            }
            RepaintDataTable();
        }
        // The selection has not moved, so the note view is brought up to date by a direct call.
        TreeView_GroupsChanging(GroupTree->GroupIndex(node));
        MarkModified();
    }
    ResumeTimer();
}

void TForm_VXMain::ADelGroupExecute()
{
    if (busy || !cloud || !groupNodeReady(*this))
        return;
    const QModelIndex selected = SelectedGroupNode();
    const int node = GroupTree->TopNodeOf(selected);
    // The command does two things: on an object node it takes that object out of its group, on a
    // top node it deletes the group and frees all its members.
    const bool objectNode = TGroupTreeModel::IsChild(selected);
    vx::TXGroup *group = node >= 0 ? GroupTree->NodeGroup(node) : nullptr;
    int object = -1;
    QString question;
    if (objectNode) {
        if (node >= 0 && selected.row() < GroupTree->ChildCount(node))
            object = GroupTree->ChildObject(node, selected.row());
        if (object < 0 || object >= cloud->PointCount) {
            vx::StopBox(Vxres::CouldNotIdentifObject);
            return;
        }
        question = Vxres::DeleteObjFromGroupRequest1 + QStringLiteral(" \"") +
                   cloud->GetPoint(object).Name() + QStringLiteral("\" ") +
                   Vxres::DeleteObjFromGroupRequest2;
    } else {
        if (!group) {
            vx::StopBox(Vxres::CouldNotIdentifGroup);
            return;
        }
        question =
            Vxres::DeleteGroupRequest + QStringLiteral(" \"") + group->Name + QStringLiteral("\"?");
    }
    // The turn goes on while the question is shown.
    if (vx::ui().question(vx::Buttons::OkCancel, question, Vxres::NeedConfirm) != vx::Answer::Ok)
        return;
    // The returns above come before the pause, so a refused or cancelled deletion leaves no pause
    // without its ResumeTimer.
    PauseTimer();
    bool redraw = true;
    if (objectNode) {
        vx::TXPoint p = cloud->GetPoint(object);
        p.SetGroupId(-1);
        p.SetColor(AppConfig.Col_def);
        GroupTree->DeleteChild(node, selected.row());
    } else {
        // Read while the node still exists, as are the members in the loop below and the image
        // index; deleting the node would lose them. An empty group needs no redraw.
        redraw = GroupTree->ChildCount(node) > 0;
        for (int c = 0; c < GroupTree->ChildCount(node); ++c) {
            vx::TXPoint p = cloud->GetPoint(GroupTree->ChildObject(node, c));
            p.SetGroupId(-1);
            p.SetColor(AppConfig.Col_def);
        }
        const int icon = GroupTree->NodeImage(node);
        GroupTree->DeleteGroupNode(node);
        // Deleting an image moves the later ones down by one, so the nodes must follow: when image
        // 1 of 0..3 goes, nodes with 2 and 3 get 1 and 2.
        for (int n = 0; n < GroupTree->GroupNodeCount(); ++n)
            if (GroupTree->NodeImage(n) >= icon)
                GroupTree->SetNodeImage(n, GroupTree->NodeImage(n) - 1);
        GroupTree->DeleteImage(icon);
        // The group goes after its node, so that no node is left pointing to it. Do not use the
        // pointer after this.
        cloud->Groups.Delete(cloud->Groups.IndexOf(group));
    }
    if (redraw) {
        cloud->ClearBmpReady();
        cloud->DrawFrame();
        RepaintDataTable();
    }
    EnableGroupCommands();
    MarkModified();
    ResumeTimer();
}

// ---------------------------------------------------------------------------- note, focus

void TForm_VXMain::TreeView_GroupsChanging(const QModelIndex &node)
{
    if (!cloud || !node.isValid())
        return;
    const int top = GroupTree->TopNodeOf(node);
    const vx::TXGroup *group = top >= 0 ? GroupTree->NodeGroup(top) : nullptr;
    // With no group to show, the view keeps the note it had.
    if (!group)
        return;
    const QString note = group->Note.join(QLatin1Char('\n'));
    // Replacing the text would reset the cursor, so moving between nodes of one group leaves the
    // view untouched.
    if (RichEdit_Group->toPlainText() != note) {
        RichEdit_Group->clear();
        RichEdit_Group->setPlainText(note);
    }
}

void TForm_VXMain::TreeView_GroupsEnter()
{
    if (GroupTree->GroupNodeCount() == 0 || SelectedGroupNode().isValid())
        return;
    // On entry without a selection the node at the top of the visible part is taken, so the tree
    // does not scroll; the first group is used if none lies there.
    QModelIndex top = TreeView_Groups->indexAt(QPoint(1, 1));
    if (!top.isValid())
        top = GroupTree->GroupIndex(0);
    TreeView_Groups->selectionModel()->setCurrentIndex(top, QItemSelectionModel::ClearAndSelect);
}

void TForm_VXMain::GroupBox_GroupsExit()
{
    // With the selection gone, editing and deleting ask for a node again, and the next entry into
    // the tree selects one afresh.
    TreeView_Groups->selectionModel()->clear();
}
