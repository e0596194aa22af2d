// Shared routines of the engine: rounding, the engine's error box, the program-wide random source.
#pragma once

#include <QString>
#include <cstdint>

namespace vx {

// Colours are 0x00BBGGRR (red in the low byte) everywhere in the engine.
using TColor = std::uint32_t;

// Round to nearest, halves away from zero: 2.5 -> 3, -2.5 -> -3, 0.49 -> 0.
// Values beyond the int32 range saturate; NaN gives 0.
int RoundToInt(double x);
// Truncation toward zero, saturating and NaN-safe the same way.
int TruncToInt(double x);

// The engine's error box (title VXDeviceErrorTitle, stop icon) through vx::showMessage.
void ShowEngineError(const QString &text);

// The one program-wide pseudo-random generator. The program seeds it from the clock at start;
// tests seed it with a fixed value to repeat a run.
void SeedRandom(std::uint32_t seed);
void SeedRandomFromClock();
// A fresh non-negative 31-bit integer (0 .. 2^31-1).
std::int32_t Random();
// A number in 0 .. n-1 (0 when n <= 0).
int RandomBelow(int n);

} // namespace vx
