// The ranking list: one check mark per parameter telling whether it is projected by its ranks,
// the commands that set all, none or the defaults, and the recomputation after a change.
#include "app/TForm_VXMain.h"

#include "view/ViewTags.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QListWidget>

namespace {

bool checked(const QListWidgetItem *item)
{
    return item->checkState() == Qt::Checked;
}

bool enabled(const QListWidgetItem *item)
{
    return item->flags().testFlag(Qt::ItemIsEnabled);
}

} // namespace

void TForm_VXMain::ClearRankingList()
{
    vx::TFlagGuard g(updatingControls);
    CheckListBox_Ranking->clear();
    // The kinds belong to the parameters of the list: a new load records its own.
    paramKinds.clear();
}

void TForm_VXMain::AddRankingItem(const QString &name, bool enabledItem)
{
    vx::TFlagGuard g(updatingControls);
    auto *item = new QListWidgetItem(name);
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A parameter that can only be ranked keeps its check mark: its item cannot be changed.
    if (enabledItem)
        f |= Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    item->setFlags(f);
    item->setCheckState(enabledItem ? Qt::Unchecked : Qt::Checked);
    CheckListBox_Ranking->addItem(item);
}

void TForm_VXMain::SyncRankingList()
{
    if (!cloud)
        return;
    vx::TFlagGuard g(updatingControls);
    // A cloud handed over without its list (not built by the import) gets one item per
    // parameter.
    if (CheckListBox_Ranking->count() != cloud->ParamCount) {
        CheckListBox_Ranking->clear();
        for (int j = 0; j < cloud->ParamCount; ++j)
            AddRankingItem(cloud->ParamNames.value(j));
    }
    for (int j = 0; j < CheckListBox_Ranking->count(); ++j)
        CheckListBox_Ranking->item(j)->setCheckState(cloud->GetRanked(j) ? Qt::Checked
                                                                         : Qt::Unchecked);
}

namespace {

// Copies every changed check mark into the cloud's flags; true when a flag changed.
bool copyMarks(QListWidget *list, vx::TXCloud &cloud)
{
    bool changed = false;
    for (int j = 0; j < list->count() && j < cloud.ParamCount; ++j) {
        const std::uint8_t mark = checked(list->item(j)) ? 1 : 0;
        if (mark != cloud.GetRanked(j)) {
            cloud.SetRanked(j, mark);
            changed = true;
        }
    }
    return changed;
}

} // namespace

void TForm_VXMain::CheckListBox_RankingClickCheck()
{
    if (!cloud || updatingControls)
        return;
    if (copyMarks(CheckListBox_Ranking, *cloud))
        AApplyChangeRankedExecute();
}

namespace {

// A command of the ranking list: every item takes the mark rule(j, item) gives (an item the user
// cannot change keeps its own), and the ranking is recomputed when a flag of the cloud changed.
template <class Rule> void remarkRanking(TForm_VXMain &f, Rule rule)
{
    if (f.busy || !f.cloud)
        return;
    vx::TFlagGuard g(f.updatingControls);
    for (int j = 0; j < f.CheckListBox_Ranking->count(); ++j) {
        QListWidgetItem *item = f.CheckListBox_Ranking->item(j);
        item->setCheckState(rule(j, item));
    }
    if (copyMarks(f.CheckListBox_Ranking, *f.cloud))
        f.AApplyChangeRankedExecute();
}

} // namespace

void TForm_VXMain::ARankAllExecute()
{
    remarkRanking(*this, [](int, const QListWidgetItem *) { return Qt::Checked; });
}

void TForm_VXMain::ANoRankAllExecute()
{
    remarkRanking(*this, [](int, const QListWidgetItem *item) {
        return enabled(item) ? Qt::Unchecked : item->checkState();
    });
}

void TForm_VXMain::ARankDefExecute()
{
    remarkRanking(*this, [this](int j, const QListWidgetItem *item) {
        if (!enabled(item))
            return item->checkState();
        const bool rank = j < paramKinds.size() && vx::rankedByDefault(paramKinds[j]);
        return rank ? Qt::Checked : Qt::Unchecked;
    });
}

void TForm_VXMain::AApplyChangeRankedExecute()
{
    if (!cloud)
        return;
    PauseTimer();
    cloud->ApplyRanking();
    ShowFrame();
    MarkModified();
    ResumeTimer();
}
