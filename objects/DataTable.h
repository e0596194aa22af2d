// The data grid of the page "Данные": one row per object, one column per parameter; the names
// of the objects in the fixed first column, painted in each object's colour; the parameter
// names in the fixed first row. Cells are computed when painted, so that filling the grid of a
// million objects costs nothing per object.
#pragma once

#include "data/import/SourceTable.h"
#include "engine/XCloud.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <functional>

// Which values the grid shows.
enum class TGridMode : int {
    Real = 0,    // the source values as read (the database); otherwise as Numeric
    Numeric = 1, // the cloud's numeric values
    Ranked = 2,  // the ranks
};

// The source values of one loaded table as text, for the mode "Реальные": cell (object,
// parameter) -> the text shown. Empty when the load holds no source values.
using TRealCellText = std::function<QString(int object, int param)>;

class TDataTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TDataTableModel(QObject *parent = nullptr);

    // Rebuilds the grid from the cloud (null: the single cell of no data) in a mode; real gives
    // the source values when the mode is Real and the source holds them.
    void Fill(vx::TXCloud *cloud, TGridMode mode, TRealCellText real = {});
    vx::TXCloud *Cloud() const { return cloud_; }
    // The mode whose values the cells show (Real only while source values are at hand).
    TGridMode ShownMode() const { return shown_; }

    // The grid's cell (col, row) as the user sees it: (0, 0) the header "Объект", column 0 the
    // names, row 0 the parameter names, the rest values. Outside the grid: empty.
    QString CellText(int col, int row) const;
    // Grid size with the fixed row and column: p + 1 columns and m + 1 rows (1 x 1 without data).
    int GridColumns() const;
    int GridRows() const;

    // Value text of a numeric value: widened to double, general format, 15 significant
    // digits, the locale's decimal separator, no group separators.
    static QString NumberText(float value, const QLocale &locale);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QString valueText(int object, int param) const;

    vx::TXCloud *cloud_ = nullptr;
    TGridMode shown_ = TGridMode::Numeric;
    TRealCellText real_;
    QLocale locale_;
};

// The fixed column of the names: each object's cell filled with its colour, the name written
// 2 pixels right of and below the cell's corner in the complementary colour.
class TNameColumnHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TNameColumnHeader(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

// The text of a source value of a database column as the mode "Реальные" shows it: "<null>"
// for a NULL; integers as whole numbers; dates and times in the locale's short date and long
// time (date and time, the date alone without a time of day, the time alone for a value from 0
// to below 1); texts as read; floating point and decimals in fixed point with 2 decimals.
QString SourceValueText(const vx::TTableColumn &column, int record, const QLocale &locale);

// The width of the name column for a slider position: the nearest integer (halves away from
// zero) to (slider width - 21) / slider maximum * position, plus the slider's left edge, plus 8.
int NameColumnWidth(int sliderLeft, int sliderWidth, int sliderMaximum, int position);
