// Groups: the colour proposal, the four group commands through the message service with the
// group dialog answered in place, the tree with its icons and the note view, groups by field.
#include "ObjectsFixture.h"

#include "Vxres.h"
#include "objects/GroupRules.h"
#include "objects/GroupTree.h"
#include "objects/GroupsByField.h"
#include "objects/SelectionList.h"
#include "objects/TForm_VXGroup.h"

#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

using namespace vxtest;
using vx::TColor;
namespace obj = vx::objects;

namespace {

constexpr TColor Red = 0x0000FF, Lime = 0x00FF00, Yellow = 0x00FFFF, Blue = 0xFF0000;

// Checks that one message was shown, of this kind and text.
void compareOnlyMessage(const TTestUi &ui, vx::MsgKind kind, const QString &text)
{
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].kind, kind);
    QCOMPARE(ui.messages[0].text, text);
}

// Marks objects i with i % step == rest as selected (and nothing else).
QList<int> selectEvery(vx::TXCloud &c, int step, int rest)
{
    QList<int> chosen;
    for (int i = 0; i < c.PointCount; ++i) {
        const bool on = i % step == rest;
        c.GetPoint(i).SetSelected(on ? 1 : 0);
        if (on)
            chosen << i;
    }
    return chosen;
}

QList<int> membersOf(vx::TXCloud &c, int id)
{
    QList<int> m;
    for (int i = 0; i < c.PointCount; ++i)
        if (c.GetPoint(i).GroupId() == id)
            m << i;
    return m;
}

QList<int> childObjects(const TGroupTreeModel &t, int node)
{
    QList<int> m;
    for (int k = 0; k < t.ChildCount(node); ++k)
        m << t.ChildObject(node, k);
    return m;
}

// The colour inside a group icon and whether its outline is right.
TColor iconColor(const QImage &icon)
{
    return vx::FromPixel(icon.pixel(7, 8));
}
bool iconFramed(const QImage &icon)
{
    return icon.pixel(1, 2) == 0xFF000000u && icon.pixel(13, 14) == 0xFF000000u &&
           icon.pixel(0, 0) == 0xFFFFFFFFu && icon.pixel(14, 8) == 0xFFFFFFFFu &&
           icon.pixel(7, 1) == 0xFFFFFFFFu;
}

// Answers the next group dialog: fn prepares it (and may press OK itself); without a result
// of its own, OK is pressed.
void answerGroupDialog(TTestUi &ui, std::function<void(TForm_VXGroup &)> fn)
{
    ui.dialogHandler = [fn](QDialog *d) {
        auto *g = qobject_cast<TForm_VXGroup *>(d);
        if (!g)
            return int(QDialog::Rejected);
        fn(*g);
        if (g->result() == 0)
            g->A_OKExecute();
        return g->result();
    };
}

// Selects objects i with i % step == rest and groups them through the grouping command, the
// dialog answered with its defaults; gives the members.
QList<int> groupEvery(TViewFixture &f, vx::TXCloud &c, int step, int rest)
{
    const QList<int> members = selectEvery(c, step, rest);
    answerGroupDialog(f.ui, [](TForm_VXGroup &) {});
    f.form->AGroupingExecute();
    return members;
}

} // namespace

class TestGroups : public QObject
{
    Q_OBJECT
private slots:
    void init() { obj::paletteMarks.fill(false); }
    void colourProposal_data();
    void colourProposal();
    void groupIcon();
    void firstGroupFromTheSelection();
    void joiningAGroup_data();
    void joiningAGroup();
    void dialogChecksOfOk();
    void dialogModesAndColours();
    void ungroupLeavesTheNodes();
    void editingAGroup();
    void deletingObjectsAndGroups();
    void noteViewAndFocus();
    void pastedRichNoteKeepsItsTextLines();
    void groupsByField();
};

void TestGroups::colourProposal_data()
{
    QTest::addColumn<TColor>("point");
    QTest::addColumn<TColor>("back");
    QTest::addColumn<QList<TColor>>("groupColors");
    QTest::addColumn<QList<TColor>>("proposals"); // successive proposals
    QTest::newRow("white on black: red, lime, yellow, blue")
        << TColor(0xFFFFFF) << TColor(0) << QList<TColor>{}
        << QList<TColor>{Red, Lime, Yellow, Blue};
    QTest::newRow("red points: the palette starts at lime")
        << Red << TColor(0) << QList<TColor>{} << QList<TColor>{Lime, Yellow};
    QTest::newRow("a group already lime is skipped")
        << TColor(0xFFFFFF) << TColor(0) << QList<TColor>{Lime} << QList<TColor>{Red, Yellow, Blue};
}

void TestGroups::colourProposal()
{
    QFETCH(TColor, point);
    QFETCH(TColor, back);
    QFETCH(QList<TColor>, groupColors);
    QFETCH(QList<TColor>, proposals);
    vx::TListPlus<vx::TXGroup> groups;
    for (TColor c : groupColors) {
        auto *g = new vx::TXGroup;
        g->Color = c;
        groups.Add(g);
    }
    obj::TPaletteMarks marks{};
    for (TColor expected : proposals)
        QCOMPARE(obj::ProposeGroupColor(marks, point, back, groups, 0x123456), expected);
}

void TestGroups::groupIcon()
{
    // White, a black-framed square of columns 1..13 and rows 2..14, the colour inside.
    const QImage icon = obj::GroupIcon(0x336699);
    QCOMPARE(icon.size(), QSize(16, 16));
    QVERIFY(iconFramed(icon));
    QCOMPARE(iconColor(icon), TColor(0x336699));
    QCOMPARE(vx::FromPixel(icon.pixel(2, 3)), TColor(0x336699));
    QCOMPARE(vx::FromPixel(icon.pixel(12, 13)), TColor(0x336699));
    QCOMPARE(icon.pixel(15, 15), 0xFFFFFFFFu);

    // Every usable entry proposed once: the next is the random colour and the marks start over.
    obj::TPaletteMarks marks{};
    vx::TListPlus<vx::TXGroup> none;
    QList<TColor> seen;
    for (int k = 0; k < 14; ++k)
        seen << obj::ProposeGroupColor(marks, 0xFFFFFF, 0, none, 0x010203);
    QVERIFY(!seen.contains(0xFFFFFF) && !seen.contains(0));
    QCOMPARE(QSet<TColor>(seen.begin(), seen.end()).size(), 14);
    QCOMPARE(obj::ProposeGroupColor(marks, 0xFFFFFF, 0, none, 0x010203), TColor(0x010203));
    QCOMPARE(obj::ProposeGroupColor(marks, 0xFFFFFF, 0, none, 0x010203), Red);
}

void TestGroups::firstGroupFromTheSelection()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 3);
    TForm_VXMain &w = *f.form;
    drag(w.ImageX, QPoint(1, 1), QPoint(w.ImageX->width() - 2, w.ImageX->height() - 2));
    QVERIFY(w.SelXModel->Count() > 0);
    const QList<int> chosen = selectEvery(*c, 3, 1);
    bool panelHidden = false;
    QString preset;
    TColor swatch = 0;
    answerGroupDialog(f.ui, [&](TForm_VXGroup &d) {
        panelHidden = d.PanelTop->isHidden();
        preset = d.Edit_GrName->text();
        swatch = d.SwatchColor();
        d.Edit_GrName->setText(QStringLiteral("  Кластер А  "));
        d.RichEdit_Note->setPlainText(QStringLiteral("первая строка\nвторая"));
    });
    w.AGrouping->setEnabled(true);
    w.AGrouping->trigger();

    QVERIFY(panelHidden);
    QCOMPARE(preset, QStringLiteral("Группа1"));
    QCOMPARE(swatch, Red); // white points on black: red first
    QCOMPARE(c->Groups.Count(), 1);
    const vx::TXGroup *g = c->Groups.Get(0);
    QCOMPARE(int(g->Id), 0);
    QCOMPARE(g->Name, QStringLiteral("Кластер А"));
    QCOMPARE(g->Color, Red);
    QCOMPARE(g->Note, QStringList({QStringLiteral("первая строка"), QStringLiteral("вторая")}));
    QCOMPARE(membersOf(*c, 0), chosen);
    for (int i : chosen) {
        QCOMPARE(c->GetPoint(i).Color(), Red);
        QCOMPARE(int(c->GetPoint(i).Selected()), 0);
    }
    // The list is emptied and grouping disabled; the tree shows the group and its members.
    QCOMPARE(w.SelXModel->Count(), 0);
    QVERIFY(!w.AGrouping->isEnabled() && !w.AUngroup->isEnabled());
    QVERIFY(w.AEditGroup->isEnabled() && w.ADelGroup->isEnabled());
    QCOMPARE(w.GroupTree->GroupNodeCount(), 1);
    QCOMPARE(w.GroupTree->NodeText(0), g->Name);
    QCOMPARE(w.GroupTree->NodeImage(0), 1);
    QCOMPARE(iconColor(w.GroupTree->Image(1)), Red);
    QCOMPARE(childObjects(*w.GroupTree, 0), chosen);
    const QModelIndex child = w.GroupTree->ChildIndex(0, 0);
    QCOMPARE(child.data().toString(), c->GetPoint(chosen[0]).Name());
    QCOMPARE(w.TreeView_Groups->model()->rowCount(w.GroupTree->GroupIndex(0)), chosen.size());
    // The picture shows the members in red (rings of radius 2).
    const QPoint p = drawnAt(*c, chosen[0], c->Frame);
    QCOMPARE(w.AppConfig.PointSize, 2);
    QCOMPARE(w.pictureImage->Pixel(p.x(), p.y() - 2), Red);
}

void TestGroups::joiningAGroup_data()
{
    QTest::addColumn<bool>("newColour");
    QTest::newRow("another colour recolours the old members") << true;
    QTest::newRow("the same colour recolours only the joining objects") << false;
}

void TestGroups::joiningAGroup()
{
    QFETCH(bool, newColour);
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 3);
    TForm_VXMain &w = *f.form;
    const QList<int> first = groupEvery(f, *c, 3, 0);
    const QList<int> second = groupEvery(f, *c, 3, 1);
    QCOMPARE(c->Groups.Count(), 2);
    QCOMPARE(c->Groups.Get(1)->Color, Lime);

    const QList<int> joining = selectEvery(*c, 3, 2);
    QString preset;
    QStringList listed;
    int chosenBefore = 0;
    if (newColour)
        f.ui.colors.push_back(QColor(0, 0, 128)); // navy
    answerGroupDialog(f.ui, [&](TForm_VXGroup &d) {
        preset = d.Edit_GrName->text();
        for (int k = 0; k < d.ComboBox_Groups->count(); ++k)
            listed << d.ComboBox_Groups->itemText(k);
        chosenBefore = d.ComboBox_Groups->currentIndex();
        d.RadioButton_AddToGroup->click();
        d.ComboBox_Groups->setCurrentIndex(0);
        if (newColour)
            d.AChangeColorExecute();
    });
    w.AGroupingExecute();
    // The last group has number 1: the preset name is "Группа" followed by 3.
    QCOMPARE(preset, QStringLiteral("Группа3"));
    QCOMPARE(listed, QStringList({QStringLiteral("Группа1"), QStringLiteral("Группа2")}));
    QCOMPARE(chosenBefore, -1);
    QCOMPARE(c->Groups.Count(), 2);
    const TColor colour = newColour ? TColor(0x800000) : Red;
    QCOMPARE(c->Groups.Get(0)->Color, colour);
    QList<int> members = first + joining;
    std::sort(members.begin(), members.end());
    QCOMPARE(membersOf(*c, 0), members);
    QCOMPARE(childObjects(*w.GroupTree, 0), members);
    for (int i : joining)
        QCOMPARE(c->GetPoint(i).Color(), colour);
    for (int i : first)
        QCOMPARE(c->GetPoint(i).Color(), colour);
    for (int i : second)
        QCOMPARE(c->GetPoint(i).Color(), Lime);
    QCOMPARE(iconColor(w.GroupTree->Image(w.GroupTree->NodeImage(0))), colour);
    QCOMPARE(w.GroupTree->ImageCount(), 3); // the icon was replaced, not added
}

void TestGroups::dialogChecksOfOk()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(12, 3);

    { // Without a cloud: the stop box, and the dialog ends cancelled.
        TForm_VXGroup d;
        QCOMPARE(d.Execute(), TGroupResult::Cancelled);
        compareOnlyMessage(f.ui, vx::MsgKind::Stop, Vxres::NotFoundFileDataSrc);
    }
    f.ui.clear();
    selectEvery(*c, 2, 0);
    { // A name of blanks only is refused; the dialog stays open and nothing changes.
        TForm_VXGroup d;
        d.Cloud = c;
        d.FormShow();
        d.Edit_GrName->setText(QStringLiteral("   "));
        d.A_OKExecute();
        QCOMPARE(d.result(), 0);
        compareOnlyMessage(f.ui, vx::MsgKind::Warning, Vxres::NeedEnterGroupName);
        QCOMPARE(c->Groups.Count(), 0);
        QCOMPARE(int(c->GetPoint(0).Selected()), 1);
        // Cancel after changes changes nothing.
        d.RichEdit_Note->setPlainText(QStringLiteral("x"));
        d.BitBtn_RandomColorClick();
        d.ACancelExecute();
        QCOMPARE(d.Result(), TGroupResult::Cancelled);
        QCOMPARE(c->Groups.Count(), 0);
        QCOMPARE(c->GetPoint(0).GroupId(), std::int16_t(-1));
    }
    f.ui.clear();
    obj::CreateGroup(*c, QStringLiteral("G"), Red, {});
    { // Adding without picking a group asks for one.
        TForm_VXGroup d;
        d.Cloud = c;
        d.FormShow();
        d.RadioButton_AddToGroup->click();
        d.A_OKExecute();
        QCOMPARE(d.result(), 0);
        compareOnlyMessage(f.ui, vx::MsgKind::Error, Vxres::NeedSelectGroup);
        QCOMPARE(membersOf(*c, c->Groups.Get(0)->Id), QList<int>());
    }
    f.ui.clear();
    { // Editing without a group: the stop box, open.
        TForm_VXGroup d;
        d.Cloud = c;
        d.Editing = true;
        d.FormShow();
        d.Edit_GrName->setText(QStringLiteral("name"));
        d.A_OKExecute();
        QCOMPARE(d.result(), 0);
        compareOnlyMessage(f.ui, vx::MsgKind::Stop, Vxres::EditGroupError);
    }
}

void TestGroups::dialogModesAndColours()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(12, 3);
    vx::TXGroup *g =
        obj::CreateGroup(*c, QStringLiteral("Старая"), Blue, {QStringLiteral("заметка")});
    TForm_VXGroup d;
    d.Cloud = c;
    d.NewGroupColor = Lime;
    d.FormShow();
    QVERIFY(!d.PanelTop->isHidden());
    QCOMPARE(d.HelpContext(), 24);
    // F1 asks for the help of the present mode.
    QSignalSpy help(&d, &TForm_VXGroup::helpRequested);
    QTest::keyClick(&d, Qt::Key_F1);
    QCOMPARE(help.size(), 1);
    QCOMPARE(help.at(0).at(0).toInt(), 24);
    // Switching to adding without a choice keeps swatch and note.
    d.RichEdit_Note->setPlainText(QStringLiteral("моя"));
    d.RadioButton_AddToGroup->click();
    QCOMPARE(d.HelpContext(), 25);
    QTest::keyClick(&d, Qt::Key_F1);
    QCOMPARE(help.size(), 2);
    QCOMPARE(help.at(1).at(0).toInt(), 25);
    QVERIFY(d.ComboBox_Groups->isVisibleTo(&d) && !d.Edit_GrName->isVisibleTo(&d));
    QCOMPARE(d.SwatchColor(), Lime);
    QCOMPARE(d.NoteLines(), QStringList({QStringLiteral("моя")}));
    // Picking the group shows its colour and note; a colour chosen now is not the new group's.
    d.ComboBox_Groups->setCurrentIndex(0);
    QCOMPARE(d.SwatchColor(), Blue);
    QCOMPARE(d.NoteLines(), g->Note);
    f.ui.colors.push_back(QColor(255, 255, 0));
    d.AChangeColorExecute();
    QCOMPARE(d.SwatchColor(), Yellow);
    QCOMPARE(d.NewGroupColor, Lime);
    // Back to a new group: the note is cleared and the new group's colour shown again.
    d.RadioButton_NewGroup->click();
    QCOMPARE(d.HelpContext(), 24);
    QCOMPARE(d.SwatchColor(), Lime);
    QVERIFY(d.NoteLines().isEmpty());
    // A random colour is three random numbers, red first; while making a group it is kept.
    vx::SeedRandom(7);
    const int r = vx::RandomBelow(256), gr = vx::RandomBelow(256), b = vx::RandomBelow(256);
    vx::SeedRandom(7);
    d.BitBtn_RandomColorClick();
    QCOMPARE(d.SwatchColor(), TColor(r | (gr << 8) | (b << 16)));
    QCOMPARE(d.NewGroupColor, d.SwatchColor());
    // A cancelled colour dialog changes nothing.
    d.AChangeColorExecute();
    QCOMPARE(d.NewGroupColor, TColor(r | (gr << 8) | (b << 16)));

    // No button is the default: Enter in the name field of the shown dialog changes nothing
    // (neither the colour dialog nor a random colour) and leaves it open.
    {
        TForm_VXGroup shown;
        shown.Cloud = c;
        shown.NewGroupColor = Lime;
        shown.FormShow();
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown, 30000));
        shown.Edit_GrName->setFocus();
        f.ui.colors.push_back(QColor(255, 255, 0));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(shown.Edit_GrName, key);
        QCOMPARE(f.ui.colors.size(), std::size_t(1));
        QCOMPARE(shown.SwatchColor(), Lime);
        QVERIFY(shown.isVisible());
        QCOMPARE(shown.result(), 0);
        f.ui.colors.clear();
    }

    // The editing use: caption, preset values, hidden top panel; OK changes no object.
    selectEvery(*c, 2, 0);
    TForm_VXGroup e;
    e.Cloud = c;
    e.Group = g;
    e.Editing = true;
    e.FormShow();
    QCOMPARE(e.windowTitle(), QStringLiteral("Редактирование группы \"Старая\""));
    QCOMPARE(e.Edit_GrName->text(), QStringLiteral("Старая"));
    QCOMPARE(e.SwatchColor(), Blue);
    QCOMPARE(e.NoteLines(), g->Note);
    QVERIFY(e.PanelTop->isHidden());
    e.Edit_GrName->setText(QStringLiteral(" Новая "));
    e.RichEdit_Note->setPlainText(QStringLiteral("a\nb"));
    e.A_OKExecute();
    QCOMPARE(e.Result(), TGroupResult::Edited);
    QCOMPARE(g->Name, QStringLiteral("Новая"));
    QCOMPARE(g->Note, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(membersOf(*c, g->Id), QList<int>());
    QCOMPARE(int(c->GetPoint(0).Selected()), 1);
}

void TestGroups::ungroupLeavesTheNodes()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 3);
    TForm_VXMain &w = *f.form;
    const QList<int> a = groupEvery(f, *c, 3, 0);
    const QList<int> b = groupEvery(f, *c, 3, 1);
    // A selection with objects of both groups and of none.
    for (int i = 0; i < c->PointCount; ++i)
        c->GetPoint(i).SetSelected(i < 6 ? 1 : 0);
    w.AUngroup->setEnabled(true);
    w.AUngroup->trigger();
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(c->GetPoint(i).GroupId(), std::int16_t(-1));
        QCOMPARE(c->GetPoint(i).Color(), w.AppConfig.Col_def);
        QCOMPARE(int(c->GetPoint(i).Selected()), 1);
    }
    QCOMPARE(w.GroupTree->GroupNodeCount(), 2);
    QCOMPARE(childObjects(*w.GroupTree, 0), membersOf(*c, 0));
    QCOMPARE(childObjects(*w.GroupTree, 1), membersOf(*c, 1));
    QCOMPARE(childObjects(*w.GroupTree, 0).size(), a.size() - 2);
    QCOMPARE(childObjects(*w.GroupTree, 1).size(), b.size() - 2);
    QVERIFY(!w.AUngroup->isEnabled());
}

void TestGroups::editingAGroup()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 3);
    TForm_VXMain &w = *f.form;
    const QList<int> a = groupEvery(f, *c, 3, 0);
    f.ui.clear();

    // From the menu with the page "Данные" active: the warning, and the page "Группы".
    w.PageControl1->setCurrentWidget(w.TabSheet_Data);
    w.AEditGroup->trigger();
    compareOnlyMessage(f.ui, vx::MsgKind::Warning, Vxres::NeedSelectGroupNode);
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet_Group);
    // With the control panel hidden, it is shown again.
    w.AControlsPanel->trigger();
    QVERIFY(!w.AControlsPanel->isChecked());
    w.TreeView_Groups->setCurrentIndex(w.GroupTree->ChildIndex(0, 1));
    w.AEditGroup->trigger();
    QVERIFY(w.AControlsPanel->isChecked());
    QCOMPARE(f.ui.messages.size(), 2);

    // An object node stands for its group: the new colour recolours the members.
    f.ui.clear();
    w.TreeView_Groups->setCurrentIndex(w.GroupTree->ChildIndex(0, 1));
    f.ui.colors.push_back(QColor(0, 128, 0));
    answerGroupDialog(f.ui, [](TForm_VXGroup &d) {
        d.Edit_GrName->setText(QStringLiteral("Зелёная"));
        d.RichEdit_Note->setPlainText(QStringLiteral("новая заметка"));
        d.AChangeColorExecute();
    });
    const long long paints = c->PaintCount;
    w.AEditGroup->trigger();
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(w.GroupTree->NodeText(0), QStringLiteral("Зелёная"));
    QCOMPARE(iconColor(w.GroupTree->Image(w.GroupTree->NodeImage(0))), TColor(0x008000));
    for (int i : a)
        QCOMPARE(c->GetPoint(i).Color(), TColor(0x008000));
    QCOMPARE(c->PaintCount, paints + 1);
    QCOMPARE(w.RichEdit_Group->toPlainText(), QStringLiteral("новая заметка"));
}

void TestGroups::deletingObjectsAndGroups()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 3);
    TForm_VXMain &w = *f.form;
    w.PageControl1->setCurrentWidget(w.TabSheet_Group);
    for (int rest = 0; rest < 3; ++rest)
        groupEvery(f, *c, 10, rest);
    QCOMPARE(w.GroupTree->GroupNodeCount(), 3);
    QCOMPARE(childObjects(*w.GroupTree, 0), QList<int>({0, 10, 20}));

    // An object node: the question, cancelled: nothing changes.
    w.TreeView_Groups->setCurrentIndex(w.GroupTree->ChildIndex(0, 1));
    f.ui.answers.push_back(vx::Answer::Cancel);
    w.ADelGroup->trigger();
    QCOMPARE(f.ui.questions.size(), 1);
    QCOMPARE(f.ui.questions[0].buttons, vx::Buttons::OkCancel);
    QCOMPARE(f.ui.questions[0].title, QStringLiteral("Требуется подтверждение"));
    QCOMPARE(f.ui.questions[0].text, QStringLiteral("Исключить объект \"") +
                                         c->GetPoint(10).Name() + QStringLiteral("\" из группы?"));
    QCOMPARE(c->GetPoint(10).GroupId(), std::int16_t(0));
    // Confirmed: the object leaves the group.
    f.ui.answers.push_back(vx::Answer::Ok);
    w.ADelGroup->trigger();
    QCOMPARE(c->GetPoint(10).GroupId(), std::int16_t(-1));
    QCOMPARE(c->GetPoint(10).Color(), w.AppConfig.Col_def);
    QCOMPARE(childObjects(*w.GroupTree, 0), QList<int>({0, 20}));

    // The second of three groups: the third's icon moves down by one and keeps its colour.
    const TColor third = c->Groups.Get(2)->Color;
    QCOMPARE(w.GroupTree->NodeImage(2), 3);
    w.TreeView_Groups->setCurrentIndex(w.GroupTree->GroupIndex(1));
    f.ui.clear();
    f.ui.answers.push_back(vx::Answer::Ok);
    w.ADelGroup->trigger();
    QCOMPARE(f.ui.questions[0].text,
             QStringLiteral("Удалить группу \"") + QStringLiteral("Группа2\"?"));
    QCOMPARE(c->Groups.Count(), 2);
    QCOMPARE(w.GroupTree->GroupNodeCount(), 2);
    QCOMPARE(w.GroupTree->ImageCount(), 3);
    QCOMPARE(w.GroupTree->NodeImage(1), 2);
    QCOMPARE(iconColor(w.GroupTree->Image(2)), third);
    QCOMPARE(iconColor(w.GroupTree->Image(1)), c->Groups.Get(0)->Color);
    QCOMPARE(membersOf(*c, 1), QList<int>());

    // The last members of the first group leave; deleting the empty group draws nothing.
    for (int k = 0; k < 2; ++k) {
        w.TreeView_Groups->setCurrentIndex(w.GroupTree->ChildIndex(0, 0));
        f.ui.answers.push_back(vx::Answer::Ok);
        w.ADelGroup->trigger();
    }
    QCOMPARE(w.GroupTree->ChildCount(0), 0);
    w.TreeView_Groups->setCurrentIndex(w.GroupTree->GroupIndex(0));
    const long long paints = c->PaintCount;
    f.ui.answers.push_back(vx::Answer::Ok);
    w.ADelGroup->trigger();
    QCOMPARE(c->PaintCount, paints);
    QCOMPARE(c->Groups.Count(), 1);
    QCOMPARE(w.GroupTree->NodeImage(0), 1);
    QVERIFY(w.AEditGroup->isEnabled());
    w.TreeView_Groups->setCurrentIndex(w.GroupTree->GroupIndex(0));
    f.ui.answers.push_back(vx::Answer::Ok);
    w.ADelGroup->trigger();
    QVERIFY(!w.AEditGroup->isEnabled() && !w.ADelGroup->isEnabled());
}

void TestGroups::noteViewAndFocus()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(30, 3);
    TForm_VXMain &w = *f.form;
    int n = 0;
    answerGroupDialog(f.ui, [&n](TForm_VXGroup &d) {
        d.RichEdit_Note->setPlainText(QStringLiteral("заметка %1").arg(++n));
    });
    selectEvery(*c, 2, 0);
    w.AGroupingExecute();
    selectEvery(*c, 2, 1);
    w.AGroupingExecute();
    w.PageControl1->setCurrentWidget(w.TabSheet_Group);
    w.TreeView_Groups->setCurrentIndex(w.GroupTree->ChildIndex(1, 0));
    QCOMPARE(w.RichEdit_Group->toPlainText(), QStringLiteral("заметка 2"));
    w.TreeView_Groups->setCurrentIndex(w.GroupTree->GroupIndex(0));
    QCOMPARE(w.RichEdit_Group->toPlainText(), QStringLiteral("заметка 1"));

    // The focus leaving the box "Группы" takes the tree's selection; entering the tree
    // without one selects its topmost node.
    w.activateWindow();
    w.TreeView_Groups->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(w.TreeView_Groups->hasFocus(), 30000);
    w.CheckListBox_SelX->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(!w.SelectedGroupNode().isValid(), 30000);
    w.TreeView_Groups->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(w.SelectedGroupNode(), w.GroupTree->GroupIndex(0), 30000);
    // Deleting the selected group selects the next node, whose note is then shown.
    f.ui.answers.push_back(vx::Answer::Ok);
    w.ADelGroup->trigger();
    QCOMPARE(c->Groups.Count(), 1);
    QCOMPARE(w.GroupTree->TopNodeOf(w.SelectedGroupNode()), 0);
    QCOMPARE(w.RichEdit_Group->toPlainText(), QStringLiteral("заметка 2"));
}

void TestGroups::groupsByField()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(80, 3);
    TForm_VXMain &w = *f.form;
    // Parameter 1 takes three values; the names are all different but two are empty.
    for (int i = 0; i < c->PointCount; ++i) {
        c->SetValue(i, 0, float(2 - i % 3) * 1.5f);
        c->GetPoint(i).SetName(i < 2 ? QString() : QStringLiteral("N%1").arg(i));
    }
    int field = 0;
    f.ui.dialogHandler = [&field](QDialog *d) {
        auto *chooser = qobject_cast<TGroupFieldChooser *>(d);
        if (!chooser)
            return int(QDialog::Rejected);
        chooser->ComboBox_Field->setCurrentIndex(field);
        return int(QDialog::Accepted);
    };
    QVERIFY(w.AGroupsByField->isEnabled());
    w.AGroupsByField->trigger();
    QVERIFY(f.ui.questions.isEmpty());
    QCOMPARE(c->Groups.Count(), 3);
    const QStringList names = {QStringLiteral("0"), QStringLiteral("1.5"), QStringLiteral("3")};
    const QList<TColor> colours = {Red, Lime, Yellow};
    for (int g = 0; g < 3; ++g) {
        const vx::TXGroup *group = c->Groups.Get(g);
        QCOMPARE(group->Name, names[g]);
        QCOMPARE(group->Color, colours[g]);
        QVERIFY(group->Note.isEmpty());
        QCOMPARE(w.GroupTree->NodeText(g), names[g]);
        QCOMPARE(iconColor(w.GroupTree->Image(w.GroupTree->NodeImage(g))), colours[g]);
        QCOMPARE(childObjects(*w.GroupTree, g), membersOf(*c, group->Id));
    }
    for (int i = 0; i < c->PointCount; ++i) {
        const int g = 2 - i % 3; // the value 1.5 * g
        QCOMPARE(c->GetPoint(i).GroupId(), c->Groups.Get(g)->Id);
        QCOMPARE(c->GetPoint(i).Color(), colours[g]);
    }
    QVERIFY(w.AEditGroup->isEnabled());

    // By the names: 78 groups are asked about first; No leaves the groups as they were.
    field = 3;
    f.ui.answers = {vx::Answer::No};
    w.AGroupsByField->trigger();
    QCOMPARE(f.ui.questions.size(), 1);
    QCOMPARE(f.ui.questions[0].text,
             QStringLiteral("Различных значений: 78. Создать столько групп?"));
    QCOMPARE(f.ui.questions[0].title, QStringLiteral("VX - Группы по полю"));
    QCOMPARE(c->Groups.Count(), 3);
    // Yes, then the question whether the existing groups go: No keeps them too.
    f.ui.clear();
    f.ui.answers = {vx::Answer::Yes, vx::Answer::No};
    w.AGroupsByField->trigger();
    QCOMPARE(f.ui.questions.size(), 2);
    QCOMPARE(f.ui.questions[1].text, Vxres::GroupsByFieldReplace);
    QCOMPARE(c->Groups.Count(), 3);
    // Both Yes: one group per name; the objects without a name stay ungrouped.
    f.ui.answers = {vx::Answer::Yes, vx::Answer::Yes};
    w.AGroupsByField->trigger();
    QCOMPARE(c->Groups.Count(), 78);
    QCOMPARE(w.GroupTree->GroupNodeCount(), 78);
    QCOMPARE(w.GroupTree->ImageCount(), 79);
    for (int i = 0; i < c->PointCount; ++i) {
        const vx::TXGroup *g = obj::GroupById(*c, c->GetPoint(i).GroupId());
        QCOMPARE(g ? g->Name : QString(), c->GetPoint(i).Name());
    }
    QCOMPARE(c->GetPoint(0).Color(), w.AppConfig.Col_def);
    // Past the palette the colours are random; white and black (points, background) are skipped.
    const std::vector<TColor> palette = obj::FieldGroupColors(16, 0xFFFFFF, 0);
    QCOMPARE(palette.size(), std::size_t(16));
    QCOMPARE(std::count(palette.begin(), palette.end(), TColor(0xFFFFFF)), 0);
    QCOMPARE(std::count(palette.begin(), palette.end(), TColor(0)), 0);
    QCOMPARE(palette[13], TColor(0xC0C0C0));
}

QTEST_MAIN(TestGroups)
// A note pasted from a web page or a word processor: its text lines are kept, without the
// formatting and without the placeholder characters an image or a frame leaves in the text.
void TestGroups::pastedRichNoteKeepsItsTextLines()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(4, 3);
    TForm_VXGroup d;
    d.Cloud = c;
    d.FormShow();
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral(
        "<h1 style='color:red'>Заголовок «x»; a=b</h1><p>с <b>жирным</b>&nbsp;словом</p>"
        "<table><tr><td>ячейка 1</td><td>ячейка 2</td></tr></table>"
        "<p>до картинки<img src='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAA"
        "fFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=='>после<br>новая строка</p>"));
    QApplication::clipboard()->setMimeData(mime);
    d.RichEdit_Note->setFocus();
    d.RichEdit_Note->paste();
    QVERIFY(d.RichEdit_Note->toHtml().contains(QStringLiteral("<img")));
    QCOMPARE(d.NoteLines(),
             (QStringList{QStringLiteral("Заголовок «x»; a=b"), QStringLiteral("с жирным словом"),
                          QStringLiteral("ячейка 1"), QStringLiteral("ячейка 2"), QString(),
                          QStringLiteral("до картинкипосле"), QStringLiteral("новая строка")}));
}

#include "tst_groups.moc"
