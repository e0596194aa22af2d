// A plain bar chart on a fixed vertical scale: one bar per value, each with its own colour, a
// label below and, optionally, its value as text. The normal dialog shows the direction
// cosines of the normal with it.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class TBarChart : public QWidget
{
    Q_OBJECT
public:
    struct Bar {
        double value;
        QString label;
        QColor color;
    };

    explicit TBarChart(QWidget *parent = nullptr);

    void setTitle(const QString &title, const QColor &color, bool bold);
    QString title() const { return title_; }
    // Fixed vertical scale; values beyond it are drawn up to its ends.
    void setScale(double low, double high);
    // At most this many bars share the width (the first page); fewer bars are spread over it.
    void setBarsPerPage(int count);
    int barsPerPage() const { return barsPerPage_; }
    // Each bar's value is written by it with the given number of decimals (trailing zeros
    // dropped) while shown.
    void setShowValues(bool show, int decimals = 3);
    bool showValues() const { return showValues_; }

    void clearBars();
    void addBar(double value, const QString &label, const QColor &color);
    const QList<Bar> &bars() const { return bars_; }

    // The rectangle bar i occupies at the present size (its slot, over the full scale height).
    QRect barSlot(int i) const;

    // Every how many bars a label (and a value) is written: 1 while each label fits its slot;
    // with more bars than that, labels would overlap, and only every k-th is written.
    int labelStep() const;

    // The text a value is written with.
    QString valueText(double value) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect plotArea() const;
    int slotCount() const;

    QString title_;
    QColor titleColor_ = Qt::black;
    bool titleBold_ = false;
    double low_ = -1.5;
    double high_ = 1.5;
    int barsPerPage_ = 20;
    bool showValues_ = true;
    int decimals_ = 3;
    QList<Bar> bars_;
};
