// The picture options dialog: the background colour of the projection picture, the colour of
// objects in no group and the point size. It works on its own copy of the three options and
// hands them back when closed with OK; the caller applies them.
//
//     TForm_VXOptions dialog(this);
//     dialog.SetOptions(back, point, size);
//     dialog.FormShow();
//     if (vx::ui().runDialog(&dialog) == QDialog::Accepted) apply(dialog.ColBG, dialog.ColDef, ...);
#pragma once

#include "engine/XUtil.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TForm_VXOptions : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 32;
    // The defaults "По умолчанию" restores.
    static constexpr vx::TColor DefaultColBG = 0x000000;
    static constexpr vx::TColor DefaultColDef = 0xFFFFFF;
    static constexpr int DefaultPointSize = 2;

    explicit TForm_VXOptions(QWidget *parent = nullptr);

    // The dialog's copy of the options (0x00BBGGRR colours): black, white and 2 at creation.
    vx::TColor ColBG = DefaultColBG;
    vx::TColor ColDef = DefaultColDef;
    int PointSize = DefaultPointSize;
    void SetOptions(vx::TColor back, vx::TColor point, int size);

    // Fills the swatches and the spin field from the copy (also run when the dialog is shown).
    void FormShow();
    void Button_ColBGClick();
    void Button_ColDefClick();
    void Button_DefaultClick();
    void Button_OKClick();

    QGroupBox *GroupBox_ColBG = nullptr;
    QGroupBox *GroupBox_ColDef = nullptr;
    QGroupBox *GroupBox_Size = nullptr;
    QLabel *Image_ColBG = nullptr;
    QLabel *Image_ColDef = nullptr;
    QPushButton *Button_ColBG = nullptr;
    QPushButton *Button_ColDef = nullptr;
    QSpinBox *SpinEdit_Size = nullptr;
    QPushButton *Button_Default = nullptr;
    QPushButton *Button_OK = nullptr;
    QPushButton *Button_Cancel = nullptr;

    // The colour a swatch shows now.
    static vx::TColor SwatchColor(const QLabel *swatch);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillSwatch(QLabel *swatch, vx::TColor color);
    // The colour dialog preset to the swatch's colour; on OK the swatch and copy take the choice.
    void chooseColor(QLabel *swatch, vx::TColor &copy);
};
