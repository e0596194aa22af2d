#include "XUtil.h"

#include "Messages.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace vx {

int TruncToInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (x <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

int RoundToInt(double x)
{
    if (!(x == x) || x >= 2147483647.0 || x <= -2147483648.0)
        return TruncToInt(x); // NaN and the saturated ends
    const double t = std::trunc(x);
    int r = static_cast<int>(t);
    if (std::fabs(x - t) >= 0.5)
        r = x > 0 ? r + 1 : r - 1;
    return r;
}

void ShowEngineError(const QString &text)
{
    showMessage(MsgKind::Engine, text);
}

namespace {
std::minstd_rand &generator()
{
    static std::minstd_rand gen(1u);
    return gen;
}
} // namespace

void SeedRandom(std::uint32_t seed)
{
    // minstd_rand must not be seeded with a multiple of its modulus.
    generator().seed(seed % 2147483647u == 0 ? 1u : seed);
}

void SeedRandomFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    SeedRandom(static_cast<std::uint32_t>(now ^ (now >> 32)));
}

std::int32_t Random()
{
    // minstd_rand yields 1 .. 2^31-2; shift to 0 .. 2^31-3, a non-negative 31-bit integer.
    return static_cast<std::int32_t>(generator()() - 1u);
}

int RandomBelow(int n)
{
    if (n <= 0)
        return 0;
    return static_cast<int>(Random() % n);
}

} // namespace vx
