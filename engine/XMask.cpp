/*
 * Paints many copies of one shape by way of bit masks of their centres. MakeShape lists the
 * shape's pixel offsets, and begin() takes such offsets with the picture size and readies the
 * buffers. Each part's mask is then cleared and stamped, and expand() joins the parts, shifts the
 * rows of centres and writes the pixels. expand() relies on the geometry from begin() and on all
 * stamping being finished.
 */
#include "XMask.h"

#include "XParallel.h"
#include "XStorage.h"

#include <algorithm>
#include <cstring>

namespace vx::detail {

MaskGeometry MaskGeometryOf(int w, int h, int r)
{
    MaskGeometry g;
    g.w = std::max(0, w);
    g.h = std::max(0, h);
    g.r = r;
    // Rounded up to whole words: w = 100 gives 2 picture words and 4 row words. With h = 50 and r
    // = 3 there are 56 rows, so words() is 225.
    g.pictureWords = (static_cast<std::size_t>(g.w) + 63) / 64;
    g.rowWords = g.pictureWords + 2;
    g.rows = static_cast<std::size_t>(g.h) + 2 * static_cast<std::size_t>(r);
    return g;
}

#ifdef VX_BASELINE_ONLY
#define VX_CLONES
#else
// The compiler builds an AVX2 and a plain body, and the one that suits the processor is picked at
// run time.
#define VX_CLONES __attribute__((target_clones("avx2", "default")))
#endif

VX_CLONES void StampOffsets(const MaskGeometry &g, std::uint64_t *mask, const std::int16_t *fx,
                            const std::int16_t *fy, int cx, int cy, std::size_t b, std::size_t e)
{
    constexpr std::size_t Run = 256;
    std::uint32_t at[Run];
    const std::uint32_t spanX = static_cast<std::uint32_t>(g.w + 2 * g.r);
    const std::uint32_t spanY = static_cast<std::uint32_t>(g.h + 2 * g.r);
    // Bit numbers are 32-bit here, so the whole mask, outsideBit() included, must stay below 2^32
    // bits.
    const std::uint32_t rowBits = static_cast<std::uint32_t>(g.rowWords * 64);
    const std::uint32_t outside = static_cast<std::uint32_t>(g.outsideBit());
    const std::uint32_t left = static_cast<std::uint32_t>(64 - g.r);
    const std::int32_t x0 = cx + g.r, y0 = cy + g.r;
    unsigned char *bytes = reinterpret_cast<unsigned char *>(mask);
    for (std::size_t i = b; i < e; i += Run) {
        const std::size_t n = std::min(Run, e - i);
        const std::int16_t *px = fx + i, *py = fy + i;
        for (std::size_t k = 0; k < n; ++k) {
            // A negative coordinate wraps to a huge unsigned value, so one comparison checks both
            // bounds.
            const std::uint32_t ux = static_cast<std::uint32_t>(x0 + px[k]);
            const std::uint32_t uy = static_cast<std::uint32_t>(y0 + py[k]);
            // With w = 100 and r = 3, centre (10, 2) has ux = 13, uy = 5 and left = 61, giving bit
            // 5 * 256 + 74 = 1354.
            at[k] = (ux < spanX) & (uy < spanY) ? uy * rowBits + ux + left : outside;
        }
        for (std::size_t k = 0; k < n; ++k)
            bytes[at[k] >> 3] |= static_cast<unsigned char>(1u << (at[k] & 7));
    }
}

void TMaskPainter::begin(int parts, int w, int h, int r, const int *dx, const int *dy,
                         std::size_t count)
{
    const MaskGeometry g = MaskGeometryOf(w, h, r);
    dx_.assign(dx, dx + count);
    dy_.assign(dy, dy + count);
    if (masks_.size() < static_cast<std::size_t>(parts)) {
        masks_.resize(static_cast<std::size_t>(parts));
        merged_.resize(static_cast<std::size_t>(parts));
        out_.resize(static_cast<std::size_t>(parts));
    }
    for (int p = 0; p < parts; ++p) {
        const std::size_t q = static_cast<std::size_t>(p);
        // A mask that already has the right size keeps its old bits, so clear() must run before
        // stamping.
        if (masks_[q].size() != g.words())
            masks_[q].assign(g.words(), 0);
        if (out_[q].size() != g.pictureWords)
            out_[q].assign(g.pictureWords, 0);
        // A part expands at most ceil(h / parts) picture rows and reads 2r rows beyond them.
        const std::size_t rows = parts > 1 ? (static_cast<std::size_t>(g.h) + parts - 1) / parts +
                                                 2 * static_cast<std::size_t>(r)
                                           : 0;
        // A single part needs no merged rows, as expand() reads its mask directly. Three parts of
        // h = 100 with r = 2 get 34 + 4 = 38 rows each.
        if (merged_[q].size() != rows * g.rowWords)
            merged_[q].assign(rows * g.rowWords, 0);
    }
    g_ = g;
    parts_ = parts;
}

void TMaskPainter::clear(int part)
{
    std::vector<std::uint64_t> &m = masks_[static_cast<std::size_t>(part)];
    std::fill(m.begin(), m.end(), 0);
}

void TMaskPainter::expandRows(std::uint32_t *bits, std::ptrdiff_t stride, int y0, int y1,
                              const std::uint64_t *src, std::size_t first, std::uint64_t *out,
                              std::uint32_t fore, std::uint32_t back) const
{
    // Eight ready pixels for every byte value, bit 0 leftmost: 5 gives fore, back, fore, then five
    // back.
    std::uint32_t lut[256][8];
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k)
            lut[v][k] = (v >> k) & 1 ? fore : back;
    const std::size_t pw = g_.pictureWords, rw = g_.rowWords;
    const std::size_t count = dx_.size();
    for (int y = y0; y < y1; ++y) {
        std::fill(out, out + pw, 0);
        // Output bit x is set when a centre lies at x - dx in row y - dy for a pixel (dx, dy)
        // of the shape; the centre of x is bit x + 64 of its row, so word k of the output reads
        // words k and k + 1 (dx > 0) or k + 1 and k + 2 (dx < 0) of the centre row.
        for (std::size_t s = 0; s < count; ++s) {
            const int dx = dx_[s], dy = dy_[s];
            // Since dy is within [-r, r], mask rows y to y + 2r are read; first is subtracted
            // because src starts at that row.
            const std::uint64_t *row =
                src + (static_cast<std::size_t>(y - dy + g_.r) - first) * rw;
            // Handled apart because a 64-bit shift by 64 is undefined in C++.
            if (dx == 0) {
                for (std::size_t k = 0; k < pw; ++k)
                    out[k] |= row[k + 1];
            } else if (dx > 0) {
                // With dx = 3, pixel 1 comes from centre -2, which is bit 62 of row[0]; shifting
                // right by 61 brings it to bit 1.
                const unsigned a = static_cast<unsigned>(dx), b = 64 - a;
                for (std::size_t k = 0; k < pw; ++k)
                    out[k] |= (row[k + 1] << a) | (row[k] >> b);
            } else {
                const unsigned a = static_cast<unsigned>(-dx), b = 64 - a;
                for (std::size_t k = 0; k < pw; ++k)
                    out[k] |= (row[k + 1] >> a) | (row[k + 2] << b);
            }
        }
        std::uint32_t *dst = bits + static_cast<std::ptrdiff_t>(y) * stride;
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(out);
        const int w = g_.w;
        int x = 0;
        // Words are little-endian: byte q of the row holds pixels 8q .. 8q + 7.
        for (; x + 8 <= w; x += 8)
            std::memcpy(dst + x, lut[bytes[x >> 3]], sizeof lut[0]);
        // The last 1 to 7 pixels are written singly, since a copy of eight would run past the
        // picture's width.
        if (x < w) {
            const unsigned last = bytes[x >> 3];
            for (int k = 0; x < w; ++x, ++k)
                dst[x] = (last >> k) & 1 ? fore : back;
        }
    }
}

void TMaskPainter::expand(std::uint32_t *bits, std::ptrdiff_t stride, std::uint32_t fore,
                          std::uint32_t back)
{
    const int h = g_.h;
    if (parts_ <= 1) {
        expandRows(bits, stride, 0, h, masks_[0].data(), 0, out_[0].data(), fore, back);
        return;
    }
    const int parts = parts_;
    ParallelRun(parts, [&](int p) {
        // Each part ends where the next begins, so no row is missed or written twice: h = 100 in
        // three parts starts them at 0, 33 and 66.
        const int y0 = static_cast<int>(static_cast<long long>(h) * p / parts);
        const int y1 = static_cast<int>(static_cast<long long>(h) * (p + 1) / parts);
        if (y0 >= y1)
            return;
        // Picture rows [y0, y1) read the centre rows [y0, y1 + 2r): their union over the parts.
        const std::size_t q = static_cast<std::size_t>(p), rw = g_.rowWords;
        const std::size_t first = static_cast<std::size_t>(y0);
        const std::size_t n = (static_cast<std::size_t>(y1 - y0) + 2 * g_.r) * rw;
        std::uint64_t *merged = merged_[q].data();
        std::memcpy(merged, masks_[0].data() + first * rw, n * sizeof(std::uint64_t));
        for (int o = 1; o < parts; ++o) {
            const std::uint64_t *other = masks_[static_cast<std::size_t>(o)].data() + first * rw;
            for (std::size_t k = 0; k < n; ++k)
                merged[k] |= other[k];
        }
        expandRows(bits, stride, y0, y1, merged, first, out_[q].data(), fore, back);
    });
}

void MakeShape(TXShape &sh, int r, bool filled, std::ptrdiff_t stride)
{
    sh.radius = r;
    sh.dx.clear();
    sh.dy.clear();
    sh.off.clear();
    // These bounds stand for (r - 0.5)^2 and (r + 0.5)^2 in integers. For r = 2 the ring takes
    // squared distances 3 to 6, so (2, 0) and (2, 1) belong to it but (1, 1) and (2, 2) do not.
    const int lo = r * r - r, hi = r * r + r;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 <= hi && (filled || d2 > lo)) {
                sh.dx.push_back(dx);
                sh.dy.push_back(dy);
                // Tied to this stride; another stride needs the shape made again.
                sh.off.push_back(dy * stride + dx);
            }
        }
}

} // namespace vx::detail
