/*
 * Serves the cells and headers of a table straight from a cloud it does not own, and turns values
 * into text for a locale. Fill chooses the cloud and the mode; after that each value cell goes
 * through valueText, which reads a source value, a rank or a numeric value. The name column's
 * header asks the model for a name and two colours and paints them itself. SourceValueText does
 * not use the model: it formats one database value by the kind of its column.
 */
#include "DataTable.h"

#include "GroupRules.h"

#include "Vxres.h"

#include <QDateTime>
#include <QPainter>
#include <cmath>

TDataTableModel::TDataTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    locale_.setNumberOptions(QLocale::OmitGroupSeparator);
}

void TDataTableModel::Fill(vx::TXCloud *cloud, TGridMode mode, TRealCellText real)
{
    beginResetModel();
    // A cloud without objects counts as no cloud, so a non-null cloud_ has at least one row. The
    // pointer is borrowed: call Fill again before the cloud goes away.
    cloud_ = cloud && cloud->PointCount > 0 ? cloud : nullptr;
    real_ = mode == TGridMode::Real ? std::move(real) : TRealCellText();
    // Real without a callback falls back to Numeric, so valueText never calls an empty function.
    shown_ = mode == TGridMode::Ranked ? TGridMode::Ranked
             : real_                   ? TGridMode::Real
                                       : TGridMode::Numeric;
    endResetModel();
}

QString TDataTableModel::NumberText(float value, const QLocale &locale)
{
    // The digits are those of the widened float, not its shortest form: 0.1f gives
    // 0.100000001490116 where the separator is a point.
    return locale.toString(double(value), 'g', 15);
}

QString TDataTableModel::valueText(int object, int param) const
{
    switch (shown_) {
    case TGridMode::Real:
        return real_(object, param);
    case TGridMode::Ranked:
        return QString::number(cloud_->GetRank(object, param));
    case TGridMode::Numeric:
        break;
    }
    return NumberText(cloud_->GetValue(object, param), locale_);
}

int TDataTableModel::GridColumns() const
{
    return cloud_ ? cloud_->ParamCount + 1 : 1;
}

int TDataTableModel::GridRows() const
{
    return cloud_ ? cloud_->PointCount + 1 : 1;
}

QString TDataTableModel::CellText(int col, int row) const
{
    // Without data the grid is 1 x 1, so just (0, 0) passes this test and the lines after the
    // corner case can use cloud_ unchecked.
    if (col < 0 || row < 0 || col >= GridColumns() || row >= GridRows())
        return QString();
    if (col == 0 && row == 0)
        return cloud_ ? Vxres::XCObject : QString();
    if (col == 0)
        return cloud_->GetPoint(row - 1).Name();
    if (row == 0)
        return cloud_->ParamNames.value(col - 1);
    // Row 0 and column 0 are headers, so column 3, row 2 is parameter 2 of object 1.
    return valueText(row - 1, col - 1);
}

int TDataTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no rows below them.
    return parent.isValid() || !cloud_ ? 0 : cloud_->PointCount;
}

int TDataTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !cloud_ ? 0 : cloud_->ParamCount;
}

QVariant TDataTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !cloud_ || !index.isValid())
        return QVariant();
    return valueText(index.row(), index.column());
}

QVariant TDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!cloud_)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return cloud_->ParamNames.value(section);
        return QVariant();
    }
    if (section < 0 || section >= cloud_->PointCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cloud_->GetPoint(section).Name();
    case Qt::BackgroundRole:
        return vx::objects::ToQColor(cloud_->GetPoint(section).Color());
    case Qt::ForegroundRole:
        return vx::objects::ToQColor(
            vx::objects::ComplementColor(cloud_->GetPoint(section).Color()));
    default:
        return QVariant();
    }
}

Qt::ItemFlags TDataTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

TNameColumnHeader::TNameColumnHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

void TNameColumnHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QAbstractItemModel *m = model();
    const QVariant back =
        m ? m->headerData(logicalIndex, Qt::Vertical, Qt::BackgroundRole) : QVariant();
    // Without a background colour, as when the model has no data, the base class paints the
    // section.
    if (!back.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    painter->fillRect(rect, back.value<QColor>());
    painter->setPen(m->headerData(logicalIndex, Qt::Vertical, Qt::ForegroundRole).value<QColor>());
    const QRect text = rect.adjusted(2, 2, 0, 0);
    const QString name = m->headerData(logicalIndex, Qt::Vertical, Qt::DisplayRole).toString();
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      fontMetrics().elidedText(name, Qt::ElideNone, text.width()));
    painter->restore();
}

namespace {
// A day number (days from 30 December 1899, the time of day as the fraction) as text.
QString dayNumberText(double v, const QLocale &locale)
{
    const double whole = std::trunc(v);
    // The fraction counts forward in time for negative numbers too: -1.25 is 06:00 on 29 December
    // 1899.
    const double fraction = std::fabs(v - whole);
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    // Rounding can reach a full day, which is no valid time: 0.999999999 gives 86399999.91,
    // rounded to 86400000. It is held at the day's last millisecond.
    if (ms >= 86400000)
        ms = 86399999;
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
    // The locale's long time without its time zone.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    timeFormat = timeFormat.trimmed();
    const QString timeText = locale.toString(time, timeFormat);
    if (v >= 0.0 && v < 1.0)
        return timeText;
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    const QString dateText = locale.toString(date, QLocale::ShortFormat);
    return ms == 0 ? dateText : dateText + QLatin1Char(' ') + timeText;
}
} // namespace

QString SourceValueText(const vx::TTableColumn &column, int record, const QLocale &locale)
{
    const std::size_t r = std::size_t(record);
    if (record < 0)
        return QString();
    // NULL is tested before the kind, so it wins for texts and numbers alike. A record beyond the
    // end of nulls counts as not NULL.
    if (r < column.nulls.size() && column.nulls[r])
        return Vxres::NullValue;
    // Each record holds an index into spellings, so equal texts can share one entry.
    if (column.kind == vx::TFieldKind::Text)
        return r < column.spellingOf.size() ? column.spellings[std::size_t(column.spellingOf[r])]
                                            : QString();
    if (r >= column.sourceValues.size())
        return QString();
    const double v = column.sourceValues[r];
    switch (column.kind) {
    case vx::TFieldKind::ShortInteger:
    case vx::TFieldKind::Integer:
        return QString::number(qint64(v));
    case vx::TFieldKind::DateTime:
        return dayNumberText(v, locale);
    case vx::TFieldKind::Float:
    case vx::TFieldKind::Decimal:
        return locale.toString(v, 'f', 2);
    default:
        return QString();
    }
}

int NameColumnWidth(int sliderLeft, int sliderWidth, int sliderMaximum, int position)
{
    if (sliderMaximum <= 0)
        return sliderLeft + 8;
    // With left edge 4, width 121, maximum 10 and position 5: 100 / 10 * 5 = 50, plus 4 and 8
    // gives 62.
    return vx::RoundToInt(double(sliderWidth - 21) / sliderMaximum * position) + sliderLeft + 8;
}
