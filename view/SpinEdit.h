// A spin edit whose line edit is reachable, and the key filter of the numeric edits: only the
// digits, backspace and the full stop pass; any other character key is dropped with a beep.
#pragma once

#include <QObject>
#include <QSpinBox>

class TSpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget *parent = nullptr) : QSpinBox(parent) {}
    using QSpinBox::lineEdit;
};

class TDigitKeyFilter : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the spin edit's line edit (the filter is owned by the edit).
    static void Install(TSpinEdit *edit);
    // Whether a key press passes the filter.
    static bool Passes(const QKeyEvent *event);
    // Number of keys dropped so far (each one beeped).
    static int Dropped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
