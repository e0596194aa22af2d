// The memory of the machine as the tests of the memory checks see it, and the picture sizes whose
// bitmap frames cannot fit in it.
#pragma once

#include "engine/XCloud.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <cmath>

namespace vxtest {

// The memory the machine has now (MemAvailable of /proc/meminfo), 0 when it cannot be read.
inline double AvailableBytes()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.simplified().split(' ').value(1).toDouble() * 1024.0;
    return 0;
}

// Pictures whose bitmaps of a whole turn (4 bytes a pixel) need half as much again as `avail`
// bytes: a square of side x side, and a picture wide x 300 whose square bitmaps (290 x 290 in the
// drawing area) fit while bitmaps of its whole area would not.
struct TOversizedPicture {
    int side = 0;
    int wide = 0;
};

inline TOversizedPicture OversizedPicture(double avail)
{
    const double pixels = 1.5 * avail / (4.0 * vx::FrameCount);
    return {int(std::ceil(std::sqrt(pixels))) + 10, int(std::ceil(pixels / 290.0)) + 10};
}

} // namespace vxtest
