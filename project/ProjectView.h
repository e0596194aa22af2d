// The cloud's part of a project: what the file records of a loaded cloud (projection, ranking,
// groups), and putting it back on a freshly loaded cloud. The window adds its own settings
// (speed, interval, colours, check marks) and the data source; a tool without a window uses
// these two alone.
#pragma once

#include "project/ProjectFile.h"

namespace vx {
class TXCloud;
}

namespace vx::project {

// Fills DIMENSION, ZOOM, GAMMA, ORT1, ORT2, NORMAL (the normal of the frame shown), RANKED and
// the groups with their members from the cloud.
void TakeCloudView(TXCloud &cloud, TProject &project);

// On a cloud just loaded with the project's leading axes, direction and zoom: sets the ranking
// flags and the normal's components from the project's lists (components without an item keep
// their values; bad items are reported in messages and count as -1), gives the project's groups
// their members (objects beyond the cloud are left out), and rebuilds the turn from this normal.
void ApplyCloudView(TXCloud &cloud, const TProject &project, QList<TMessage> *messages,
                    const QLocale &locale = QLocale());

} // namespace vx::project
