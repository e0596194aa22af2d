// The status bar of the main window: panel 0 (174 pixels, the state text), panel 1 (50 pixels,
// a counter) and the progress bar, which lies 2 pixels right of panel 0 over the rest of the bar
// and is hidden except during a long process.
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

class TStatusPanels : public QFrame
{
    Q_OBJECT
public:
    static constexpr int Panel0Width = 174;
    static constexpr int Panel1Width = 50;

    explicit TStatusPanels(QWidget *parent = nullptr);

    void SetText(int panel, const QString &text);
    QString Text(int panel) const;
    QLabel *Panel(int panel) const;
    QProgressBar *Progress() const { return progress_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *panels_[2];
    QProgressBar *progress_;
};
