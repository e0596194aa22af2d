// A track bar: a slider with tick marks, a highlighted selection range on its groove and a
// fixed thumb length.
#pragma once

#include <QSlider>

class TTrackBar : public QSlider
{
    Q_OBJECT
public:
    explicit TTrackBar(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~TTrackBar() override;

    void setSelection(int start, int end);
    int selStart() const { return selStart_; }
    int selEnd() const { return selEnd_; }
    void setThumbLength(int pixels);
    int thumbLength() const { return thumbLength_; }
    // A bar that stands exactly where a bar drawn over it stands: its groove and ticks would be
    // painted over by the same pixels, so it is not painted.
    void setCoveredExactly(bool covered);
    bool coveredExactly() const { return covered_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int selStart_ = 0;
    int selEnd_ = 0;
    int thumbLength_ = 0;
    bool covered_ = false;
};
