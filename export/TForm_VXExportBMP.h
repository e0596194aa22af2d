// The frame-count dialog of the export of a turn: how many frames the turn is cut into.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TForm_VXExportBMP : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 9;

    explicit TForm_VXExportBMP(QWidget *parent = nullptr);

    // Selects the entry of the remembered count; a count that is not offered selects the
    // nearest offered one.
    void SetFramesCnt(int count);
    // The count of the selected entry (of the first one when none is selected).
    int FramesCnt() const;

    QLabel *Label_FramesCnt = nullptr;
    QComboBox *ComboBox_FramesCnt = nullptr;
    QPushButton *BitBtn_OK = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;

signals:
    // F1: the help page of the dialog is asked for.
    void helpRequested(int topic);
    // A right click: the dialog's page becomes the topic of context help.
    void contextHelpRequested(int topic);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};
