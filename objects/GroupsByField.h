// Groups made from the values of one field: the distinct values, in order, and the group of
// each object.
#pragma once

#include "engine/XUtil.h"

#include <QDialog>
#include <QLocale>
#include <QStringList>
#include <cstdint>
#include <vector>

class QComboBox;

namespace vx::objects {

struct TFieldGroups {
    QStringList names;        // one per distinct value, in order
    std::vector<int> groupOf; // per object: its group, -1 for an empty value
};

// Texts: one group per distinct non-empty text, in the locale's alphabetical order.
TFieldGroups GroupByKeys(const std::vector<QString> &keys);
// Numbers: one group per distinct value (present[i] 0: no value), ascending, named after the
// number as the data grid shows it.
TFieldGroups GroupByNumbers(const float *values, const std::uint8_t *present, std::size_t m,
                            const QLocale &locale);
// The colours of count groups: the palette in its order without the point and background
// colours, then random colours.
std::vector<TColor> FieldGroupColors(int count, TColor pointColor, TColor backColor);

} // namespace vx::objects

// The choice of the field: the cloud's parameters and the names of the objects (last).
class TGroupFieldChooser : public QDialog
{
    Q_OBJECT
public:
    TGroupFieldChooser(const QStringList &fields, QWidget *parent = nullptr);
    QComboBox *ComboBox_Field = nullptr;
};
