// "Группы по полю...": one group per distinct value of a parameter of the cloud or of the
// objects' names, coloured from the palette in its order and then at random.
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "app/UiService.h"
#include "objects/DataTable.h"
#include "objects/GroupRules.h"
#include "objects/GroupTree.h"
#include "objects/GroupsByField.h"
#include "objects/SelectionList.h"

#include "data/import/SourceTable.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <limits>

namespace vx::objects {

TFieldGroups GroupByKeys(const std::vector<QString> &keys)
{
    // Rows are collected per text in order of first appearance, then the texts are sorted and
    // numbered anew. Keys "b", "", "a", "b" give the lists b: 0, 3 and a: 2; after sorting, names
    // is a, b and groupOf is 1, -1, 0, 1.
    TFieldGroups r;
    r.groupOf.assign(keys.size(), -1);
    // Holds positions in found and not pointers, since found moves its elements when it grows.
    QHash<QString, int> seen;
    std::vector<std::pair<QString, std::vector<int>>> found;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].isEmpty())
            continue;
        auto it = seen.find(keys[i]);
        if (it == seen.end()) {
            it = seen.insert(keys[i], int(found.size()));
            found.push_back({keys[i], {}});
        }
        found[std::size_t(*it)].second.push_back(int(i));
    }
    // Positions are sorted instead of the entries, so the row lists stay where they are and seen
    // in its turn needs no update.
    std::vector<int> order(found.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = int(k);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return QString::localeAwareCompare(found[std::size_t(a)].first,
                                           found[std::size_t(b)].first) < 0;
    });
    for (int k : order) {
        // Taken before the name is appended, so that it is the position the name is about to get.
        const int g = int(r.names.size());
        r.names << found[std::size_t(k)].first;
        for (int i : found[std::size_t(k)].second)
            r.groupOf[std::size_t(i)] = g;
    }
    return r;
}

TFieldGroups GroupByNumbers(const float *values, const std::uint8_t *present, std::size_t m,
                            const QLocale &locale)
{
    // Works in two passes: gather and sort the distinct values, then look each value up among
    // them. With all present, the values 2.5, 0, -0, 2.5 give the distinct list 0, 2.5 and groupOf
    // 1, 0, 0, 1. A null present pointer means that no value is missing.
    TFieldGroups r;
    r.groupOf.assign(m, -1);
    std::vector<float> distinct;
    distinct.reserve(1024);
    for (std::size_t i = 0; i < m; ++i)
        if (!present || present[i])
            distinct.push_back(values[i] == 0.0f ? 0.0f : values[i]); // -0 and 0 are one value
    std::sort(distinct.begin(), distinct.end());
    // std::unique drops only neighbouring equals, which is why the sort has to come before it.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (float v : distinct)
        r.names << TDataTableModel::NumberText(v, locale);
    for (std::size_t i = 0; i < m; ++i) {
        if (present && !present[i])
            continue;
        const float v = values[i] == 0.0f ? 0.0f : values[i];
        // Each value that gets here was put into distinct above, so the search lands exactly on
        // it, and the offset is also the position of its name.
        r.groupOf[i] =
            int(std::lower_bound(distinct.begin(), distinct.end(), v) - distinct.begin());
    }
    return r;
}

std::vector<TColor> FieldGroupColors(int count, TColor pointColor, TColor backColor)
{
    std::vector<TColor> colors;
    // The whole palette is walked, but colours are taken only until count is reached. The two
    // excluded colours take no place, so the next palette colour moves up. The random colours that
    // follow are not compared with anything.
    for (TColor c : GroupPalette)
        if (int(colors.size()) < count && c != pointColor && c != backColor)
            colors.push_back(c);
    while (int(colors.size()) < count)
        colors.push_back(RandomColor());
    return colors;
}

} // namespace vx::objects

// ---------------------------------------------------------------------------- the chooser

TGroupFieldChooser::TGroupFieldChooser(const QStringList &fields, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_VXGroupsByField"));
    setWindowTitle(Vxres::GroupsByFieldCaption);
    auto *l = new QVBoxLayout(this);
    auto *label = new QLabel(Vxres::GroupsByFieldLabel, this);
    label->setWordWrap(true);
    l->addWidget(label);
    ComboBox_Field = new QComboBox(this);
    ComboBox_Field->setObjectName(QStringLiteral("ComboBox_Field"));
    // The items keep the order of the list passed in, so the caller can read currentIndex() as a
    // position in that list.
    ComboBox_Field->addItems(fields);
    l->addWidget(ComboBox_Field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Vxres::GroupOK);
    buttons->button(QDialogButtonBox::Cancel)->setText(Vxres::GroupCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
    resize(340, 120);
}

// ---------------------------------------------------------------------------- the command

void TForm_VXMain::AGroupsByFieldExecute()
{
    // Nothing in the cloud is changed until the last question has been answered; the writing
    // starts at Groups.Clear().
    if (busy || !cloud)
        return;
    // Each way out below this line has to call ResumeTimer(), including the early returns.
    PauseTimer();
    const int n = cloud->ParamCount, m = cloud->PointCount;
    QStringList fields;
    // A parameter's position in the list is its number in the cloud, and the entry for object
    // names comes last. With 3 parameters, 0 to 2 are parameters and 3 is the names.
    for (int j = 0; j < n; ++j)
        fields << QStringLiteral("[%1] ").arg(j + 1) + cloud->ParamNames.value(j);
    fields << Vxres::GroupsByFieldNameField;
    TGroupFieldChooser chooser(fields, this);
    if (vx::ui().runDialog(&chooser) != QDialog::Accepted) {
        ResumeTimer();
        return;
    }
    const int field = chooser.ComboBox_Field->currentIndex();

    // Rows of the loaded table are matched to objects by position, so the table is used only when
    // its column and record counts equal those of the cloud. Otherwise source is null and the
    // numbers in the cloud decide.
    vx::objects::TFieldGroups groups;
    // The column as the database load read it (texts, NULLs), when there is one.
    const vx::TTableColumn *source =
        field >= 0 && field < n && sourceValues && DataSourceSpec.SourceMode == 1 &&
                int(sourceValues->columns.size()) == n && sourceValues->recordCount == m
            ? &sourceValues->columns[std::size_t(field)]
            : nullptr;
    if (source && source->kind == vx::TFieldKind::Text) {
        // A text: one group per text, named after it; NULL and empty texts stay ungrouped.
        std::vector<QString> keys(static_cast<std::size_t>(m));
        // Each row holds the number of its text in spellings. A row past the end of spellingOf, or
        // marked NULL, keeps the empty key and so gets no group from GroupByKeys.
        for (int i = 0; i < m && std::size_t(i) < source->spellingOf.size(); ++i)
            if (std::size_t(i) >= source->nulls.size() || !source->nulls[std::size_t(i)])
                keys[std::size_t(i)] =
                    source->spellings[std::size_t(source->spellingOf[std::size_t(i)])];
        groups = vx::objects::GroupByKeys(keys);
    } else if (field >= 0 && field < n) {
        // A number: one group per distinct value; a NULL of the database stays ungrouped.
        std::vector<float> values(static_cast<std::size_t>(m));
        // A byte per object and not vector<bool>, because GroupByNumbers takes a plain pointer.
        std::vector<std::uint8_t> present(static_cast<std::size_t>(m), 1);
        for (int i = 0; i < m; ++i) {
            values[std::size_t(i)] = cloud->GetValue(i, field);
            if (source && std::size_t(i) < source->nulls.size() && source->nulls[std::size_t(i)])
                present[std::size_t(i)] = 0;
        }
        QLocale locale;
        // Keeps the thousands separator out of the group names, so 1234 is written without a mark
        // between 1 and 2.
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        groups = vx::objects::GroupByNumbers(values.data(), present.data(), values.size(), locale);
    } else {
        // The names of the objects (an empty name stays ungrouped).
        std::vector<QString> keys(static_cast<std::size_t>(m));
        // Trimming puts "A" and " A " into one group and leaves a name made of blanks ungrouped.
        for (int i = 0; i < m; ++i)
            keys[std::size_t(i)] = cloud->GetPoint(i).Name().trimmed();
        groups = vx::objects::GroupByKeys(keys);
    }

    const int count = int(groups.names.size());
    // Happens when no object has a value, for example when the chosen column is all NULL.
    if (count == 0) {
        vx::InfoBox(Vxres::GroupsByFieldNone);
        ResumeTimer();
        return;
    }
    // Group ids are 16-bit signed numbers, as SetGroupId below shows, so 32767 groups are the
    // limit.
    constexpr int maxGroups = std::numeric_limits<std::int16_t>::max();
    if (count > maxGroups) {
        vx::ErrorBox(Vxres::GroupsByFieldTooMany.arg(maxGroups));
        ResumeTimer();
        return;
    }
    // Exactly 64 groups are made without asking; 65 bring up the question.
    if (count > 64 && vx::YesNoBox(Vxres::GroupsByFieldMany.arg(count),
                                   Vxres::GroupsByFieldCaption) != vx::Answer::Yes) {
        ResumeTimer();
        return;
    }
    if (cloud->Groups.Count() > 0 &&
        vx::YesNoBox(Vxres::GroupsByFieldReplace, Vxres::GroupsByFieldCaption) != vx::Answer::Yes) {
        ResumeTimer();
        return;
    }

    cloud->Groups.Clear();
    const std::vector<vx::TColor> colors =
        vx::objects::FieldGroupColors(count, AppConfig.Col_def, AppConfig.Col_bg);
    // Leads from a group number in groups to the group created for it. The Id is read from the
    // group and not assumed to equal g.
    std::vector<vx::TXGroup *> made(static_cast<std::size_t>(count));
    for (int g = 0; g < count; ++g)
        made[std::size_t(g)] = vx::objects::CreateGroup(*cloud, groups.names[g],
                                                        colors[std::size_t(g)], QStringList());
    bool selectedGrouped = false;
    // Ungrouped objects are written too, with id -1 and the default colour; otherwise they would
    // keep the id and colour of a group that has just been cleared.
    for (int i = 0; i < m; ++i) {
        vx::TXPoint p = cloud->GetPoint(i);
        const int g = groups.groupOf[std::size_t(i)];
        p.SetGroupId(g >= 0 ? made[std::size_t(g)]->Id : std::int16_t(-1));
        p.SetColor(g >= 0 ? made[std::size_t(g)]->Color : AppConfig.Col_def);
        selectedGrouped = selectedGrouped || (g >= 0 && p.Selected());
    }
    // Ungrouping is offered only if a selected object got a group and the selection list has a
    // checked entry.
    AUngroup->setEnabled(selectedGrouped && SelXModel->CheckedCount() > 0);
    // The note on show belonged to a group that is gone.
    RichEdit_Group->clear();
    RebuildGroupTree();
    RepaintDataTable();
    cloud->ClearBmpReady();
    cloud->DrawFrame();
    MarkModified();
    ResumeTimer();
}
