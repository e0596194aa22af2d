// The dialog in which the user sets the normal of the projection plane by hand: one vertical
// track bar per parameter and, above them, the bar chart of the normalised vector.
#pragma once

#include <QDialog>
#include <QList>
#include <functional>
#include <vector>

class QAction;
class QPushButton;
class QWidget;
class TBarChart;
class TTrackBar;

namespace vx {
class TXCloud;

// A track bar position shows a component value v at 100 - RoundToInt(40 v): the highlighted
// range 60..140 covers +1..-1.
int normalPosition(float v);
// The raw component a position stands for: +100 at the top, -100 at the bottom.
inline int normalRaw(int position)
{
    return 100 - position;
}
// Left edge of track bar i of n on a panel of the given width: 18 for the first, width - 53
// for the last.
int trackBarLeft(int i, int n, int panelWidth);
} // namespace vx

class TForm_VXEnterNormal : public QDialog
{
    Q_OBJECT
public:
    // The cloud is read, never changed; it may be absent.
    explicit TForm_VXEnterNormal(vx::TXCloud *cloud, QWidget *parent = nullptr);
    ~TForm_VXEnterNormal() override;

    // The normalised image of the track bar positions (N components; of length 1 unless every
    // position is the middle).
    const std::vector<float> &Vector() const { return vector_; }
    // Length of the raw vector at the last change of a track bar (0 before the first one).
    float VectorLength() const { return length_; }

    const QList<TTrackBar *> &TrackBars() const { return trackBars_; }
    TBarChart *Chart() const { return chart_; }
    QWidget *Panel_Controls() const { return panelControls_; }
    QPushButton *BitBtn_Restore = nullptr;
    QPushButton *BitBtn_Reset = nullptr;
    QPushButton *BitBtn_OK = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;
    QAction *ARestore = nullptr;
    QAction *AReset = nullptr;
    QAction *A_OK = nullptr;
    QAction *ACancel = nullptr;

    void FormShow();
    void TrackBar1Change();
    void ARestoreExecute();
    void AResetExecute();
    void A_OKExecute();
    void ACancelExecute();
    void Panel_ControlsResize();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int paramCount() const;
    float normalCos(int j) const;
    bool isLeadingAxis(int j) const;
    // Moves every bar to positionOf(its index), then runs the change handler once.
    void setPositions(const std::function<int(int)> &positionOf);
    // Places every track bar for the panel's present size.
    void placeTrackBars();
    void setBarsFromNormal();
    void chartFromNormal();
    void addChartBar(int j, double value);

    vx::TXCloud *cloud_ = nullptr;
    int n_ = 0;
    bool shown_ = false;
    bool settingBars_ = false; // the change handler waits while setPositions moves the bars
    QList<TTrackBar *> trackBars_;
    std::vector<float> vector_;
    float length_ = 0.0f;
    TBarChart *chart_ = nullptr;
    QWidget *panelControls_ = nullptr;
};
