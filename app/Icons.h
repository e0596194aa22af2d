// The main window's image list: icons drawn here or taken from Qt's own style images
// (see resources/images/SOURCES.md).
#pragma once

#include <QIcon>
#include <QPixmap>

// The icon of an image list index (a null icon for an unknown index).
QIcon VxImage(int index);
// The logo of the about box and the window icon.
QPixmap VxLogo(int size);
