// The data grid of the page "Данные": filling it from the cloud in the chosen mode, the look
// without data, and the width of the name column that follows the slider.
#include "app/TForm_VXMain.h"

#include "objects/DataTable.h"

#include "data/import/SourceTable.h"

#include "engine/XCloud.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSlider>
#include <QTableView>

int TForm_VXMain::GridMode() const
{
    const int id = GridModeButtons->checkedId();
    return id < 0 ? 0 : id;
}

void TForm_VXMain::AttachDataGrid(bool attach)
{
    // A table view keeps an item per row in its row header, made and cleared at every reset of
    // its model (65 000 rows: about 0.5 ms each way, and memory for every row). A grid out of sight
    // lets its model change alone, and takes it up again when it is shown.
    QAbstractItemModel *wanted = attach ? DataGridModel : nullptr;
    if ((StringGrid_Data->model() == DataGridModel) == attach)
        return;
    QItemSelectionModel *previous = StringGrid_Data->selectionModel();
    StringGrid_Data->setModel(wanted);
    delete previous;
}

void TForm_VXMain::FillDataTable()
{
    AttachDataGrid(StringGrid_Data->isVisible());
    QPalette pal = StringGrid_Data->palette();
    if (!cloud) {
        DataGridModel->Fill(nullptr, TGridMode::Numeric);
        StringGrid_Data->setEnabled(false);
        // The look of an inactive frame: the window's face colour instead of the cells' white.
        pal.setColor(QPalette::Base, palette().color(QPalette::Inactive, QPalette::Window));
        StringGrid_Data->setPalette(pal);
        return;
    }
    StringGrid_Data->setEnabled(true);
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    StringGrid_Data->setPalette(pal);
    DataGridModel->Fill(cloud.get(), TGridMode(GridMode()), RealCellText());
}

void TForm_VXMain::RepaintDataTable()
{
    StringGrid_Data->viewport()->update();
    StringGrid_Data->verticalHeader()->viewport()->update();
}

void TForm_VXMain::Slider_GridChange()
{
    StringGrid_Data->verticalHeader()->setFixedWidth(NameColumnWidth(
        Slider_Grid->x(), Slider_Grid->width(), Slider_Grid->maximum(), Slider_Grid->value()));
}

void TForm_VXMain::RadioGroup_GridModeClick()
{
    if (updatingControls)
        return;
    FillDataTable();
}

std::function<QString(int, int)> TForm_VXMain::RealCellText() const
{
    // Only a database load keeps its values as read; a workbook shows the numeric values.
    if (!cloud || !sourceValues || DataSourceSpec.SourceMode != 1 ||
        int(sourceValues->columns.size()) != cloud->ParamCount ||
        sourceValues->recordCount != cloud->PointCount)
        return {};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return [table = sourceValues, locale](int object, int param) {
        return SourceValueText(table->columns[std::size_t(param)], object, locale);
    };
}
