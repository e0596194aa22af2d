#include "XProject.h"

#include "XCloud.h"
#include "XStorage.h"

#include <algorithm>

namespace vx {

namespace detail {

namespace {
constexpr int Block = 1024;

// Rounds like RoundToInt and saturates at the 16-bit range; NaN gives the lowest value.
inline std::int32_t RoundClamp(float t)
{
    t = t >= -40000.0f ? t : -40000.0f;
    t = t <= 40000.0f ? t : 40000.0f;
    std::int32_t r = static_cast<std::int32_t>(t);
    const float frac = t - static_cast<float>(r);
    r += frac >= 0.5f ? 1 : 0;
    r -= frac <= -0.5f ? 1 : 0;
    return r;
}

inline std::int16_t Sat16(std::int32_t v)
{
    v = v < -32768 ? -32768 : v;
    v = v > 32767 ? 32767 : v;
    return static_cast<std::int16_t>(v);
}
} // namespace

__attribute__((target_clones("avx2", "default"))) void ProjectKernel(const ProjectArgs &a)
{
    alignas(64) float X[Block];
    alignas(64) float Y[Block];
    const float cx = a.cx, cy = a.cy, scale = a.scale;
    for (std::size_t i0 = 0; i0 < a.m; i0 += Block) {
        const int nb = static_cast<int>(std::min<std::size_t>(Block, a.m - i0));
        for (int b = 0; b < nb; ++b) {
            X[b] = 0.0f;
            Y[b] = 0.0f;
        }
        for (int j = 0; j < a.n; ++j) {
            const float u = a.u[j], w = a.w[j];
            const std::size_t col = static_cast<std::size_t>(j) * a.m + i0;
            if (a.ranked[j]) {
                const std::int32_t *__restrict r = a.ranks + col;
                for (int b = 0; b < nb; ++b) {
                    const float v = static_cast<float>(r[b]);
                    X[b] = X[b] + v * u;
                    Y[b] = Y[b] + v * w;
                }
            } else {
                const float *__restrict v = a.values + col;
                for (int b = 0; b < nb; ++b) {
                    X[b] = X[b] + v[b] * u;
                    Y[b] = Y[b] + v[b] * w;
                }
            }
        }
        std::int16_t *__restrict ox = a.fx + i0;
        std::int16_t *__restrict oy = a.fy + i0;
        for (int b = 0; b < nb; ++b) {
            ox[b] = Sat16(RoundClamp((X[b] - cx) * scale));
            oy[b] = Sat16(-RoundClamp((Y[b] - cy) * scale));
        }
    }
}

} // namespace detail

void TXCloud::ProjectFrame(int k)
{
    if (!st_->ok || k < 0 || k >= FrameCount)
        return;
    ++ProjectionCount;
    Storage &s = *st_;
    const int n = ParamCount;
    float cx = 0.0f, cy = 0.0f;
    for (int j = 0; j < n; ++j) {
        const std::size_t at = static_cast<std::size_t>(j) * FrameCount + k;
        s.pu[j] = FrameU[at];
        s.pv[j] = FrameV[at];
        cx = static_cast<float>(double(cx) + double(ParamMid[j]) * double(s.pu[j]));
        cy = static_cast<float>(double(cy) + double(ParamMid[j]) * double(s.pv[j]));
    }
    Projected[k] = 1;
    int slot = MemorizeFrames ? k : 0;
    if (slot >= slots_)
        slot = 0;
    detail::ProjectArgs a;
    a.values = s.values.data();
    a.ranks = s.ranks.data();
    a.ranked = s.ranked.data();
    a.m = static_cast<std::size_t>(PointCount);
    a.n = n;
    a.u = s.pu.data();
    a.w = s.pv.data();
    a.cx = cx;
    a.cy = cy;
    a.scale = Scale;
    a.fx = s.fx.data() + static_cast<std::size_t>(slot) * a.m;
    a.fy = s.fy.data() + static_cast<std::size_t>(slot) * a.m;
    detail::ProjectKernel(a);
}

} // namespace vx
