// Program settings: one field per value of the settings group Config, with its default
// (SettingsStore.h reads and writes them).
#pragma once

#include "engine/XUtil.h"

#include <algorithm>

struct TAppConfig {
    int RotateStep = 5;                // degrees per tick (magnitude; the window keeps it signed)
    int TimerInterval = 10;            // ms between ticks
    int PointSize = 2;                 // point radius in pixels
    vx::TColor Col_bg = 0x000000;      // picture and glyph background (black)
    vx::TColor Col_def = 0xFFFFFF;     // points in no group (white)
    vx::TColor Col_Cos = 0x808000;     // normal chart bars (teal)
    vx::TColor Col_CosMain = 0xFFFF00; // bars of the two leading axes (aqua)
    int AutoProjection = 0;
    int MemorProjections = 1;
    int UseBMPFrames = 0;
    int UseSquareFrames = 0;
    int ShowXScroll = 1;
    int ShowAngleButtons = 1;
    int ShowCos = 1;
    int ShowAxis = 1;
    int ExportFramesCnt = 72;
};

namespace vx::config {

// The ranges the controls give these values (the picture options, the interval control). A
// value read from a file (the settings store, a project) is brought into them as a control
// would bring it: a point radius of thousands of pixels takes minutes for one frame, and a
// timer interval below 1 ms cannot run.
constexpr int PointSizeMin = 0;
constexpr int PointSizeMax = 10;
constexpr int TimerIntervalMin = 1;
constexpr int TimerIntervalMax = 100;
inline int ClampPointSize(int v)
{
    return std::clamp(v, PointSizeMin, PointSizeMax);
}
inline int ClampTimerInterval(int v)
{
    return std::clamp(v, TimerIntervalMin, TimerIntervalMax);
}

} // namespace vx::config
