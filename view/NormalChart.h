// The bar chart of the normal: one bar per parameter on a fixed scale -1.5..1.5, labelled with
// the parameter's number, values shown above the bars while there are fewer than 16.
#pragma once

#include "engine/XUtil.h"

#include <QString>
#include <QVector>
#include <QWidget>

class TNormalChart : public QWidget
{
    Q_OBJECT
public:
    struct Bar {
        double value;
        QString label;
        vx::TColor color; // 0x00BBGGRR
        QString name;     // what the bar stands for (its tool tip with the value)
    };
    static constexpr double ScaleMin = -1.5;
    static constexpr double ScaleMax = 1.5;

    explicit TNormalChart(QWidget *parent = nullptr);

    void SetTitle(const QString &title);
    QString Title() const { return title_; }
    void Clear();
    void AddBar(double value, const QString &label, vx::TColor color,
                const QString &name = QString());
    // A new value and colour of bar i (nothing for an i outside the bars).
    void SetBar(int i, double value, vx::TColor color);
    int BarCount() const { return int(bars_.size()); }
    const Bar &BarAt(int i) const { return bars_[i]; }
    // Room for this many bars across the width (set when a cloud is shown).
    void SetRoom(int bars);
    int Room() const { return room_; }
    void SetShowValues(bool on);
    bool ShowValues() const { return showValues_; }
    // The text written above bar i while values are shown.
    QString ValueText(int i) const;
    // A small widget kept in the top right corner (the chart's close button).
    void SetCornerWidget(QWidget *w);
    // The rectangle of bar i in widget coordinates (empty when it has no room).
    QRect BarRect(int i) const;
    // Every how many bars a label is written under the plot: 1 while each label fits its bar's
    // room; with more bars than fit, labels would overlap, and only every k-th is written.
    int LabelStep() const;
    // The bar whose column (its width, from the top of the plot to its label) holds a point of
    // the widget, -1 for none; and the tool tip there: the bar's name and value.
    int BarAt(const QPoint &pos) const;
    QString BarToolTip(const QPoint &pos) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect plotRect() const;
    QRect barRect(int i, const QRect &plot) const;
    int titleHeight() const;

    QString title_;
    QVector<Bar> bars_;
    int room_ = 0;
    bool showValues_ = true;
    QWidget *corner_ = nullptr;
};
