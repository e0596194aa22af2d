// Pieces shared by the two readers of the import.
#pragma once

class QString;
class TForm_VXMain;
class TLongProcess;

namespace vx {
class TXCloud;
} // namespace vx

namespace vx::import {

// Large tables are reported in coarser steps: from 100 records (or rows) on, one bar step and
// one polling point per 10 records, the bar's maximum being the count divided by 10 plus 1.
inline int barMaximum(int count)
{
    return count >= 100 ? count / 10 + 1 : count;
}
inline int pollInterval(int count)
{
    return count >= 100 ? 10 : 1;
}

// Writes a phase text ("..." appended) into status panel 0 and paints the status bar at once,
// so that the text is visible during a long phase.
void showPhase(TForm_VXMain &w, TLongProcess &process, const QString &phase);
// The settings a new cloud takes from the window: direction, zoom and the four frame switches.
void takeViewSettings(TForm_VXMain &w, TXCloud &cloud);

} // namespace vx::import
