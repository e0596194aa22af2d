// The rank transform: the position of each value among the parameter's distinct values.
#include "XCloud.h"
#include "XParallel.h"
#include "XStorage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace vx {

namespace {
// Maps a float to an unsigned key with the same order; -0 and +0 get the same key.
inline std::uint32_t OrderKey(float v)
{
    if (v == 0.0f)
        v = 0.0f;
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

// Sorts the first count (key, index) pairs of a by key with a stable radix sort (3 passes of 11
// bits); b is scratch of the same size.
void SortRadix(std::vector<std::uint64_t> &a, std::vector<std::uint64_t> &b, std::size_t count)
{
    constexpr int Bits = 11, Buckets = 1 << Bits;
    std::vector<std::size_t> hist(3 * Buckets, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t k = static_cast<std::uint32_t>(a[i] >> 32);
        ++hist[k & (Buckets - 1)];
        ++hist[Buckets + ((k >> Bits) & (Buckets - 1))];
        ++hist[2 * Buckets + (k >> (2 * Bits))];
    }
    for (int pass = 0; pass < 3; ++pass) {
        std::size_t *h = hist.data() + pass * Buckets;
        const int shift = 32 + pass * Bits;
        // Skip a pass in which every key falls into one bucket.
        bool single = false;
        for (int q = 0; q < Buckets; ++q)
            if (h[q] != 0) {
                single = h[q] == count;
                break;
            }
        if (single)
            continue;
        std::size_t sum = 0;
        for (int q = 0; q < Buckets; ++q) {
            const std::size_t c = h[q];
            h[q] = sum;
            sum += c;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t e = a[i];
            b[h[(e >> shift) & (Buckets - 1)]++] = e;
        }
        a.swap(b);
    }
}

// Up to this many values a column is sorted by comparisons.
constexpr std::size_t kShortColumn = 1024;

} // namespace

namespace {

// Ranks the m values v into rank; false when the scratch memory cannot be had (rank unchanged).
bool RankValues(const float *v, std::int32_t *rank, std::size_t m)
{
    // Sort (key, index) pairs by key, then number the distinct keys in ascending order. Equal
    // floats share a key, so they share a rank; NaN, which equals nothing, gets 0.
    std::vector<std::uint64_t> a, b;
    try {
        a.resize(m);
        b.resize(m);
    } catch (const std::bad_alloc &) {
        return false;
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (v[i] != v[i]) {
            rank[i] = 0;
            continue;
        }
        a[count++] = (static_cast<std::uint64_t>(OrderKey(v[i])) << 32) | i;
    }
    if (count <= kShortColumn) {
        // A short column: its histograms would cost more than sorting it. The index in the
        // low bits makes every entry distinct, so any sort gives the order of the radix sort.
        std::sort(a.begin(), a.begin() + std::ptrdiff_t(count));
    } else {
        SortRadix(a, b, count);
    }
    std::int32_t r = -1;
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t k = static_cast<std::uint32_t>(a[i] >> 32);
        if (r < 0 || k != prev) {
            ++r;
            prev = k;
        }
        rank[static_cast<std::uint32_t>(a[i])] = r;
    }
    return true;
}

} // namespace

void TXCloud::RankParam(int j)
{
    if (!st_->ok || j < 0 || j >= ParamCount)
        return;
    const std::size_t m = static_cast<std::size_t>(PointCount);
    if (!RankValues(st_->values.data() + static_cast<std::size_t>(j) * m,
                    st_->ranks.data() + static_cast<std::size_t>(j) * m, m))
        ShowEngineError(Vxres::XCMemAllocError);
}

int TXCloud::RankBatch() const
{
    return PartsFor(static_cast<std::size_t>(PointCount > 0 ? PointCount : 0));
}

void TXCloud::RankParams(const std::vector<int> &params)
{
    if (!st_->ok)
        return;
    std::vector<int> valid;
    for (int j : params)
        if (j >= 0 && j < ParamCount)
            valid.push_back(j);
    const std::size_t m = static_cast<std::size_t>(PointCount);
    // Each parameter ranked at the same time needs its own scratch of two 8-byte keys per object.
    int parts = std::min(RankBatch(), int(valid.size()));
    while (parts > 1 && !MemoryAvailable(std::uint64_t(parts) * m * 16))
        --parts;
    if (parts <= 1) {
        for (int j : valid)
            RankParam(j);
        return;
    }
    std::atomic<bool> failed{false};
    ParallelRun(parts, [&](int part) {
        for (std::size_t k = std::size_t(part); k < valid.size(); k += std::size_t(parts)) {
            const std::size_t j = static_cast<std::size_t>(valid[k]);
            if (!RankValues(st_->values.data() + j * m, st_->ranks.data() + j * m, m))
                failed.store(true);
        }
    });
    if (failed.load())
        ShowEngineError(Vxres::XCMemAllocError);
}

} // namespace vx
