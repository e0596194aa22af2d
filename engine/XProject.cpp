#include "XProject.h"

#include "XCloud.h"
#include "XParallel.h"
#include "XStorage.h"

#include <algorithm>
#include <cstring>

namespace vx {

namespace detail {

// The vector helpers below are inlined into the kernel; their by-value vector arguments never
// cross a call, so the ABI note about AVX vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Wider vectors where the machine has them, chosen at run time; VX_BASELINE_ONLY builds the
// baseline code alone (tests use it to check that path too).
#ifdef VX_BASELINE_ONLY
#define VX_CLONES
#else
#define VX_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace {
constexpr int Block = ProjectBlock;
constexpr int Group = 8;    // parameters summed per pass over a block
constexpr int Lanes = 8;
constexpr int Vectors = 4; // independent vectors in flight

typedef float VF __attribute__((vector_size(32)));
typedef std::int32_t VI __attribute__((vector_size(32)));
typedef std::int16_t VS __attribute__((vector_size(16)));

__attribute__((always_inline)) inline VF Load(const float *p)
{
    VF v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((always_inline)) inline void Store(float *p, VF v)
{
    std::memcpy(p, &v, sizeof v);
}

// Rounding as RoundToInt does it (halves away from zero), then saturation at the 16-bit
// range; NaN gives the lowest value.
inline std::int32_t RoundClamp(float t)
{
    const float c = std::min(40000.0f, std::max(-40000.0f, t));
    const std::int32_t r = static_cast<std::int32_t>(c);
    const float frac = c - static_cast<float>(r);
    return r + static_cast<std::int32_t>(frac >= 0.5f) - static_cast<std::int32_t>(frac <= -0.5f);
}

inline std::int16_t Sat16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::min(32767, std::max(-32768, v)));
}

__attribute__((always_inline)) inline VI RoundClamp(VF t)
{
    const VF lo = VF{} - 40000.0f, hi = VF{} + 40000.0f;
    const VF c1 = t >= lo ? t : lo; // NaN compares false: lowest value
    const VF c = c1 <= hi ? c1 : hi;
    const VI r = __builtin_convertvector(c, VI);
    const VF frac = c - __builtin_convertvector(r, VF);
    // Comparisons give -1 where true.
    return r - (frac >= 0.5f) + (frac <= -0.5f);
}

__attribute__((always_inline)) inline void StoreSat16(std::int16_t *p, VI v)
{
    const VI lo = VI{} - 32768, hi = VI{} + 32767;
    const VI c1 = v > lo ? v : lo;
    const VI c = c1 < hi ? c1 : hi;
    const VS s = __builtin_convertvector(c, VS);
    std::memcpy(p, &s, sizeof s);
}
} // namespace

VX_CLONES void ProjectKernel(const ProjectArgs &a)
{
    alignas(64) float X[Block];
    alignas(64) float Y[Block];
    const std::size_t m = a.m;
    const int n = a.n;
    const float cx = a.cx, cy = a.cy, scale = a.scale;
    const VF vcx = VF{} + cx, vcy = VF{} + cy, vscale = VF{} + scale;
    float *ranked = a.scratch; // Group * Block floats: ranks of ranked parameters
    for (std::size_t i0 = 0; i0 < m; i0 += Block) {
        const int nb = static_cast<int>(std::min<std::size_t>(Block, m - i0));
        const int nv = nb - nb % (Lanes * Vectors); // objects done with vectors
        for (int g0 = 0; g0 < n; g0 += Group) {
            const int cnt = std::min(Group, n - g0);
            const bool first = g0 == 0, last = g0 + cnt == n;
            const float *src[Group];
            const char *next[Group]; // the same column in the next block, fetched ahead
            float u[Group], w[Group];
            for (int t = 0; t < cnt; ++t) {
                const int j = g0 + t;
                const std::size_t col = static_cast<std::size_t>(j) * a.stride + i0;
                u[t] = a.u[j];
                w[t] = a.w[j];
                next[t] = a.ranked[j] ? reinterpret_cast<const char *>(a.ranks + col + Block)
                                      : reinterpret_cast<const char *>(a.values + col + Block);
                if (a.ranked[j]) {
                    float *r = ranked + static_cast<std::size_t>(t) * Block;
                    const std::int32_t *rk = a.ranks + col;
                    for (int b = 0; b < nb; ++b)
                        r[b] = static_cast<float>(rk[b]);
                    src[t] = r;
                } else {
                    src[t] = a.values + col;
                }
            }
            // Each object's sums take the parameters one after the other, in order, exactly
            // as a loop over single parameters would.
            for (int b = 0; b < nv; b += Lanes * Vectors) {
                VF x[Vectors], y[Vectors];
                for (int q = 0; q < Vectors; ++q) {
                    x[q] = first ? VF{} : Load(X + b + q * Lanes);
                    y[q] = first ? VF{} : Load(Y + b + q * Lanes);
                }
                const bool ahead = i0 + Block < m;
                for (int t = 0; t < cnt; ++t) {
                    const VF vu = VF{} + u[t], vw = VF{} + w[t];
                    const float *p = src[t] + b;
                    if (ahead) {
                        // Columns are read a block at a time; fetching the next block of each
                        // keeps the loads from waiting on memory at every block start.
                        __builtin_prefetch(next[t] + b * 4);
                        __builtin_prefetch(next[t] + b * 4 + 64);
                    }
                    for (int q = 0; q < Vectors; ++q) {
                        const VF v = Load(p + q * Lanes);
                        x[q] = x[q] + v * vu;
                        y[q] = y[q] + v * vw;
                    }
                }
                if (last) {
                    for (int q = 0; q < Vectors; ++q) {
                        const std::size_t at = i0 + b + q * Lanes;
                        StoreSat16(a.fx + at, RoundClamp((x[q] - vcx) * vscale));
                        StoreSat16(a.fy + at, VI{} - RoundClamp((y[q] - vcy) * vscale));
                    }
                } else {
                    for (int q = 0; q < Vectors; ++q) {
                        Store(X + b + q * Lanes, x[q]);
                        Store(Y + b + q * Lanes, y[q]);
                    }
                }
            }
            for (int b = nv; b < nb; ++b) {
                float x = first ? 0.0f : X[b], y = first ? 0.0f : Y[b];
                for (int t = 0; t < cnt; ++t) {
                    x = x + src[t][b] * u[t];
                    y = y + src[t][b] * w[t];
                }
                if (last) {
                    a.fx[i0 + b] = Sat16(RoundClamp((x - cx) * scale));
                    a.fy[i0 + b] = Sat16(-RoundClamp((y - cy) * scale));
                } else {
                    X[b] = x;
                    Y[b] = y;
                }
            }
        }
        if (a.blockDone)
            a.blockDone(a.blockCtx, a.fx + i0, a.fy + i0, static_cast<std::size_t>(nb));
    }
}

} // namespace detail

namespace {
// The projection of one frame: its basis, the projected centre of the data, and the slot.
struct FrameJob {
    float *u, *w; // N each
    float cx = 0.0f, cy = 0.0f;
};

void FrameBasis(const TXCloud &c, int k, FrameJob &job)
{
    const int n = c.ParamCount;
    float cx = 0.0f, cy = 0.0f;
    for (int j = 0; j < n; ++j) {
        const std::size_t at = static_cast<std::size_t>(j) * FrameCount + k;
        job.u[j] = c.FrameU[at];
        job.w[j] = c.FrameV[at];
        cx = static_cast<float>(double(cx) + double(c.ParamMid[j]) * double(job.u[j]));
        cy = static_cast<float>(double(cy) + double(c.ParamMid[j]) * double(job.w[j]));
    }
    job.cx = cx;
    job.cy = cy;
}

std::vector<float> &PartScratch(TXCloud::Storage &s, int p)
{
    if (s.partScratch.size() <= static_cast<std::size_t>(p))
        s.partScratch.resize(static_cast<std::size_t>(p) + 1);
    std::vector<float> &scratch = s.partScratch[static_cast<std::size_t>(p)];
    if (scratch.size() != detail::ProjectScratchSize)
        scratch.assign(detail::ProjectScratchSize, 0.0f);
    return scratch;
}
} // namespace

// The arguments of the kernel for the whole cloud into one slot.
static detail::ProjectArgs KernelArgs(TXCloud &c, TXCloud::Storage &s, const FrameJob &job,
                                      int slot, float *scratch);

void TXCloud::ProjectFrame(int k)
{
    projectFrame(k, PartsFor(static_cast<std::size_t>(PointCount)), nullptr);
}

bool TXCloud::projectFrame(int k, int parts, const BlockSink *sink)
{
    if (!st_->ok || k < 0 || k >= FrameCount)
        return false;
    memorisedSlotsReady();
    ++ProjectionCount;
    Storage &s = *st_;
    FrameJob job{s.pu.data(), s.pv.data()};
    FrameBasis(*this, k, job);
    Projected[k] = 1;
    int slot = MemorizeFrames ? k : 0;
    if (slot >= slots_)
        slot = 0;
    if (slot == 0)
        s.slotFrame = k;
    const std::size_t m = static_cast<std::size_t>(PointCount);
    detail::ProjectArgs a = KernelArgs(*this, s, job, slot, s.projectScratch.data());
    // The blocks of each part go to the sink with the part's number.
    struct PartSink {
        const BlockSink *sink;
        int part;
    };
    auto forward = [](void *ctx, const std::int16_t *fx, const std::int16_t *fy,
                      std::size_t count) {
        const PartSink &ps = *static_cast<const PartSink *>(ctx);
        ps.sink->block(ps.sink->ctx, ps.part, fx, fy, count);
    };
    if (sink)
        a.blockDone = forward;
    if (parts <= 1) {
        PartSink ps{sink, 0};
        a.blockCtx = &ps;
        if (sink)
            sink->start(sink->ctx, 0);
        detail::ProjectKernel(a);
        return true;
    }
    // Parallel parts of whole blocks; every object's sums are formed exactly as on one core.
    const std::size_t blocks = (m + detail::ProjectBlock - 1) / detail::ProjectBlock;
    for (int p = 1; p < parts; ++p)
        PartScratch(s, p);
    ParallelRun(parts, [&](int p) {
        if (sink)
            sink->start(sink->ctx, p);
        const std::size_t b = blocks * static_cast<std::size_t>(p) / parts * detail::ProjectBlock;
        const std::size_t e = std::min(
            m, blocks * static_cast<std::size_t>(p + 1) / parts * detail::ProjectBlock);
        if (b >= e)
            return;
        PartSink ps{sink, p};
        detail::ProjectArgs pa = a;
        pa.blockCtx = &ps;
        pa.values += b;
        pa.ranks += b;
        pa.m = e - b;
        pa.fx += b;
        pa.fy += b;
        if (p > 0)
            pa.scratch = s.partScratch[static_cast<std::size_t>(p)].data();
        detail::ProjectKernel(pa);
    });
    return true;
}

static detail::ProjectArgs KernelArgs(TXCloud &c, TXCloud::Storage &s, const FrameJob &job,
                                      int slot, float *scratch)
{
    const std::size_t m = static_cast<std::size_t>(c.PointCount);
    detail::ProjectArgs a;
    a.values = s.values.data();
    a.ranks = s.ranks.data();
    a.ranked = s.ranked.data();
    a.m = m;
    a.stride = m;
    a.n = c.ParamCount;
    a.u = job.u;
    a.w = job.w;
    a.cx = job.cx;
    a.cy = job.cy;
    a.scale = c.Scale;
    a.fx = s.fx.data() + static_cast<std::size_t>(slot) * m;
    a.fy = s.fy.data() + static_cast<std::size_t>(slot) * m;
    a.scratch = scratch;
    return a;
}

void TXCloud::projectAllFrames(bool onlyMissing)
{
    if (!AutoProjection || !memorisedSlotsReady() || !MemorizeFrames)
        return;
    std::vector<int> frames;
    for (int k = 0; k < FrameCount; ++k)
        if (!onlyMissing || !Projected[k])
            frames.push_back(k);
    // Whole frames to each thread: the turn's frames are independent, so they are projected
    // side by side with one start and one end for all of them.
    const int count = static_cast<int>(frames.size());
    const std::size_t work = static_cast<std::size_t>(PointCount) *
                             static_cast<std::size_t>(ParamCount) * frames.size();
    const int parts = work >= ParallelThreshold() * 10 ? std::min(EngineThreads(), count) : 1;
    Storage &s = *st_;
    for (int p = 0; p < parts; ++p)
        PartScratch(s, p);
    std::vector<float> bases(static_cast<std::size_t>(parts) * 2 * ParamCount);
    ParallelRun(parts, [&](int p) {
        float *basis = bases.data() + static_cast<std::size_t>(p) * 2 * ParamCount;
        FrameJob job{basis, basis + ParamCount};
        for (int q = p; q < count; q += parts) {
            const int k = frames[static_cast<std::size_t>(q)];
            FrameBasis(*this, k, job);
            detail::ProjectKernel(
                KernelArgs(*this, s, job, k, s.partScratch[static_cast<std::size_t>(p)].data()));
        }
    });
    for (int k : frames)
        Projected[k] = 1;
    ProjectionCount += count;
}

} // namespace vx
