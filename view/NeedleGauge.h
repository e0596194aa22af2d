// A needle gauge: a half dial whose needle points left at the minimum and right at the maximum.
// The view uses it to show the direction of rotation next to the direction slider.
#pragma once

#include <QWidget>

class TNeedleGauge : public QWidget
{
    Q_OBJECT
public:
    explicit TNeedleGauge(QWidget *parent = nullptr);

    int minValue() const { return min_; }
    int maxValue() const { return max_; }
    // Sets the scale; the progress is kept inside it.
    void setRange(int minValue, int maxValue);
    // The value shown, kept inside the scale (a value beyond an end shows that end).
    int progress() const { return progress_; }
    void setProgress(int value);
    // Angle of the needle in degrees, counter-clockwise from the right: 180 at the minimum, 0 at
    // the maximum.
    double needleDegrees() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
};
