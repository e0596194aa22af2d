// The numbers written under a horizontal slider, one under each of its values, aligned with the
// slider's ticks (the zoom units 1..10, the directions 0..165).
#pragma once

#include <QStringList>
#include <QWidget>

class QSlider;

class TScaleLabels : public QWidget
{
    Q_OBJECT
public:
    TScaleLabels(QSlider *slider, const QStringList &labels, QWidget *parent = nullptr);

    QStringList labels() const { return labels_; }
    // Centre x, in this widget's coordinates, of the label of the slider's i-th value.
    int labelCentre(int i) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSlider *slider_;
    QStringList labels_;
};
