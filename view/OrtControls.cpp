// Leading axes: the two lists (each leaves out the other's axis), the scroll bar over all
// unordered pairs, and the commands that apply a new pair.
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "view/ViewTags.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QScrollBar>
#include <QToolButton>

namespace {

QString paramItem(const vx::TXCloud &cloud, int j)
{
    return QStringLiteral("[") + QString::number(j + 1) + QStringLiteral("] ") +
           cloud.ParamNames.value(j);
}

// The list of every parameter but the gap.
void fillList(QComboBox *combo, const vx::TXCloud &cloud, int gap, int selected)
{
    combo->clear();
    for (int j = 0; j < cloud.ParamCount; ++j)
        if (j != gap)
            combo->addItem(paramItem(cloud, j));
    combo->setCurrentIndex(vx::comboParamItem(selected, gap));
}

// The user picked a parameter in one list of the leading axes: that list takes it, and the
// other list is filled anew without it, keeping its own parameter.
void ortListChanged(TForm_VXMain &f, QComboBox *changed, QComboBox *other)
{
    if (f.updatingControls || !f.cloud)
        return;
    const int kept = vx::tagOf(other);
    const int picked = vx::comboItemParam(changed->currentIndex(), kept);
    vx::setTag(changed, picked);
    {
        vx::TFlagGuard g(f.updatingControls);
        fillList(other, *f.cloud, picked, kept);
    }
    f.SyncOrtScroll();
    f.AApplyChangeOrtsExecute();
}

} // namespace

void TForm_VXMain::FillOrtCombos(int a, int b)
{
    if (!cloud)
        return;
    vx::TFlagGuard g(updatingControls);
    fillList(ComboBox_Ort1, *cloud, b, a);
    fillList(ComboBox_Ort2, *cloud, a, b);
    vx::setTag(ComboBox_Ort1, a);
    vx::setTag(ComboBox_Ort2, b);
}

void TForm_VXMain::SyncOrtScroll()
{
    if (!cloud)
        return;
    ScrollBar_Orts->setValue(
        vx::pairPosition(cloud->ParamCount, vx::tagOf(ComboBox_Ort1), vx::tagOf(ComboBox_Ort2)));
}

void TForm_VXMain::ShowOrtHint()
{
    if (!cloud || !ToolButton_Orts)
        return;
    ToolButton_Orts->setToolTip(Vxres::ChangeOrts + QStringLiteral(" \n[") +
                                cloud->ParamNames.value(cloud->Ort1) + QStringLiteral(", ") +
                                cloud->ParamNames.value(cloud->Ort2) + QStringLiteral("]"));
}

void TForm_VXMain::ComboBox_Ort1Change()
{
    ortListChanged(*this, ComboBox_Ort1, ComboBox_Ort2);
}

void TForm_VXMain::ComboBox_Ort2Change()
{
    ortListChanged(*this, ComboBox_Ort2, ComboBox_Ort1);
}

void TForm_VXMain::ScrollBar_OrtsScroll(int position)
{
    if (updatingControls || !cloud)
        return;
    const auto [a, b] = vx::pairAt(cloud->ParamCount, position);
    FillOrtCombos(a, b);
}

void TForm_VXMain::ScrollBar_OrtsAction(int sliderAction)
{
    if (sliderAction == QAbstractSlider::SliderNoAction)
        return;
    ScrollBar_OrtsScroll(ScrollBar_Orts->sliderPosition());
    // Arrow, page and key steps end at once; a drag ends when the thumb is released.
    if (sliderAction != QAbstractSlider::SliderMove)
        ScrollBar_OrtsEndScroll();
}

void TForm_VXMain::ScrollBar_OrtsEndScroll()
{
    if (updatingControls || !cloud)
        return;
    AApplyChangeOrtsExecute();
}

void TForm_VXMain::AChangeOrtsExecute()
{
    if (busy || !cloud)
        return;
    const int p = ScrollBar_Orts->value() >= ScrollBar_Orts->maximum()
                      ? ScrollBar_Orts->minimum()
                      : ScrollBar_Orts->value() + 1;
    ScrollBar_Orts->setValue(p);
    ScrollBar_OrtsScroll(p);
    ScrollBar_OrtsEndScroll();
}

void TForm_VXMain::AApplyChangeOrtsExecute()
{
    if (!cloud)
        return;
    const int a = vx::tagOf(ComboBox_Ort1);
    const int b = vx::tagOf(ComboBox_Ort2);
    if (cloud->Ort1 == a && cloud->Ort2 == b)
        return;
    PauseTimer();
    cloud->SetOrt1(a);
    cloud->SetOrt2(b);
    cloud->ApplyNormal();
    ShowFrame();
    ShowOrtHint();
    MarkModified();
    ResumeTimer();
}

void TForm_VXMain::GroupBox_OrtsResize()
{
    const int left = 8;
    const int top = GroupBox_Orts->contentsRect().top() + 2;
    const vx::TOrtListsLayout l = vx::ortListsLayout(GroupBox_Orts->width(), left);
    const int h = ComboBox_Ort1->sizeHint().height();
    ComboBox_Ort1->setGeometry(left, top, l.width, h);
    ComboBox_Ort2->setGeometry(l.secondLeft, top, l.width, h);
    ScrollBar_Orts->setGeometry(left, top + h + 6, l.secondLeft + l.width - left,
                                ScrollBar_Orts->sizeHint().height());
}
