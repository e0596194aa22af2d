// The rank transform: the position of each value among the parameter's distinct values.
#include "XCloud.h"
#include "XParallel.h"
#include "XStorage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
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

// Scratch of a ranking: (key, index) pairs and as many again to sort them into, and the table
// slot of every value (RankByTable), kept from one parameter to the next of the same thread.
class TRankScratch
{
public:
    // Bytes of scratch per value.
    static constexpr std::size_t BytesPerValue = 2 * sizeof(std::uint64_t) + sizeof(std::uint16_t);

    // Room for m values; false when the memory cannot be had.
    bool Reserve(std::size_t m)
    {
        if (m <= size_)
            return true;
        try {
            a_.reset(new std::uint64_t[m]);
            b_.reset(new std::uint64_t[m]);
            slots_.reset(new std::uint16_t[m]);
        } catch (const std::bad_alloc &) {
            a_.reset();
            b_.reset();
            slots_.reset();
            size_ = 0;
            return false;
        }
        size_ = m;
        return true;
    }
    std::uint64_t *A() { return a_.get(); }
    std::uint64_t *B() { return b_.get(); }
    std::uint16_t *Slots() { return slots_.get(); }

private:
    std::unique_ptr<std::uint64_t[]> a_, b_;
    std::unique_ptr<std::uint16_t[]> slots_;
    std::size_t size_ = 0;
};

// The keys are sorted 11 bits at a time, in three passes (8 bits in four passes, and 16 in two,
// were no faster on columns of 1e4 to 1e6 values).
constexpr int kDigitBits = 11;
constexpr int kDigits = (32 + kDigitBits - 1) / kDigitBits;
constexpr int kBuckets = 1 << kDigitBits;

// Up to this many values a column is sorted by comparisons.
constexpr std::size_t kShortColumn = 1024;

// A column of few distinct values (codes, rounded measures, a scale of marks) is ranked through
// a table of its distinct keys instead of being sorted: one probe per value, then the few keys
// sorted. The table (keys and their ranks, 32 KiB) stays in the first-level cache.
constexpr int kTableBits = 12;
constexpr std::uint32_t kTableSlots = 1u << kTableBits;
// Kept at most half full; a column with more distinct values is sorted instead.
constexpr std::uint32_t kTableKeys = kTableSlots / 2;

// Ranks the m values v into rank through the table, the slot of every value kept in `slotOf`
// (m entries); false, with rank unchanged, when the column has more than kTableKeys distinct
// values (found as soon as the next one comes).
bool RankByTable(const float *v, std::int32_t *rank, std::size_t m, std::uint16_t *slotOf)
{
    // Key 0 marks a free slot: it is the key of a NaN, which takes no slot (the one past the
    // table, whose rank is 0).
    std::uint32_t keys[kTableSlots] = {};
    std::uint16_t taken[kTableKeys];
    std::uint32_t distinct = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (v[i] != v[i]) {
            slotOf[i] = kTableSlots;
            continue;
        }
        const std::uint32_t k = OrderKey(v[i]);
        std::uint32_t h = (k * 0x9E3779B1u) >> (32 - kTableBits);
        while (keys[h] != k) {
            if (keys[h] == 0) {
                if (distinct == kTableKeys)
                    return false;
                keys[h] = k;
                taken[distinct++] = static_cast<std::uint16_t>(h);
                break;
            }
            h = (h + 1) & (kTableSlots - 1);
        }
        slotOf[i] = static_cast<std::uint16_t>(h);
    }
    std::uint64_t sorted[kTableKeys];
    for (std::uint32_t q = 0; q < distinct; ++q)
        sorted[q] = (static_cast<std::uint64_t>(keys[taken[q]]) << 32) | taken[q];
    std::sort(sorted, sorted + distinct);
    std::int32_t rankOf[kTableSlots + 1];
    for (std::uint32_t q = 0; q < distinct; ++q)
        rankOf[static_cast<std::uint32_t>(sorted[q])] = static_cast<std::int32_t>(q);
    rankOf[kTableSlots] = 0;
    for (std::size_t i = 0; i < m; ++i)
        rank[i] = rankOf[slotOf[i]];
    return true;
}

// Ranks the m values v into rank, with the scratch s; false when the scratch memory cannot be
// had (rank unchanged).
bool RankValues(const float *v, std::int32_t *rank, std::size_t m, TRankScratch &s)
{
    // Sort (key, index) pairs by key, then number the distinct keys in ascending order. Equal
    // floats share a key, so they share a rank; NaN, which equals nothing, gets 0.
    if (!s.Reserve(m))
        return false;
    std::uint64_t *a = s.A(), *b = s.B();
    if (m > kShortColumn && RankByTable(v, rank, m, s.Slots()))
        return true;
    // The counts of every digit, taken while the pairs are made.
    std::uint32_t hist[kDigits][kBuckets] = {};
    std::size_t count = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (v[i] != v[i]) {
            rank[i] = 0;
            continue;
        }
        const std::uint32_t k = OrderKey(v[i]);
        a[count++] = (static_cast<std::uint64_t>(k) << 32) | i;
        for (int d = 0; d < kDigits; ++d)
            ++hist[d][(k >> (d * kDigitBits)) & (kBuckets - 1)];
    }
    if (count <= kShortColumn) {
        // A short column: its passes would cost more than sorting it. The index in the low bits
        // makes every entry distinct, so any sort gives the order of the radix sort.
        std::sort(a, a + count);
    } else {
        // A stable radix sort from the lowest digit up; a digit that every key shares is skipped.
        for (int d = 0; d < kDigits; ++d) {
            std::uint32_t *h = hist[d];
            bool single = false;
            for (int q = 0; q < kBuckets; ++q)
                if (h[q] != 0) {
                    single = h[q] == count;
                    break;
                }
            if (single)
                continue;
            std::uint32_t sum = 0;
            for (int q = 0; q < kBuckets; ++q) {
                const std::uint32_t c = h[q];
                h[q] = sum;
                sum += c;
            }
            const int shift = 32 + d * kDigitBits;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t e = a[i];
                b[h[(e >> shift) & (kBuckets - 1)]++] = e;
            }
            std::swap(a, b);
        }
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
    TRankScratch scratch;
    const std::size_t m = static_cast<std::size_t>(PointCount);
    if (!RankValues(st_->values.data() + static_cast<std::size_t>(j) * m,
                    st_->ranks.data() + static_cast<std::size_t>(j) * m, m, scratch))
        ShowEngineError(Vxres::XCMemAllocError);
}

int TXCloud::RankBatch() const
{
    // The parameters are independent: ranking them side by side pays once all of them together
    // are as much work as a frame the engine splits (a sheet of 65 000 records and 19 fields
    // took 5 ms on one thread), long before one parameter alone is.
    const std::size_t m = static_cast<std::size_t>(PointCount > 0 ? PointCount : 0);
    const std::size_t n = static_cast<std::size_t>(ParamCount > 0 ? ParamCount : 0);
    if (n < 2 || m * n < ParallelThreshold())
        return 1;
    return std::max(1, EngineThreads());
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
    // Each parameter ranked at the same time needs its own scratch.
    int parts = std::min(RankBatch(), int(valid.size()));
    while (parts > 1 && !MemoryAvailable(std::uint64_t(parts) * m * TRankScratch::BytesPerValue))
        --parts;
    parts = std::max(parts, 1);
    std::atomic<bool> failed{false};
    ParallelRun(parts, [&](int part) {
        TRankScratch scratch;
        for (std::size_t k = std::size_t(part); k < valid.size(); k += std::size_t(parts)) {
            const std::size_t j = static_cast<std::size_t>(valid[k]);
            if (!RankValues(st_->values.data() + j * m, st_->ranks.data() + j * m, m, scratch))
                failed.store(true);
        }
    });
    if (failed.load())
        ShowEngineError(Vxres::XCMemAllocError);
}

} // namespace vx
