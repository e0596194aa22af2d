// Painting through an occupancy mask, for pictures in which the order of painting cannot be
// seen (every object in one colour, none selected). Each object sets one bit, the centre of its
// shape, in a bitmap of the picture that stays in the processor's cache; the shapes are made
// afterwards by or-ing shifted copies of the rows of centres (one copy per pixel of the shape),
// and the result is expanded into the picture in one pass, background included. The cost per
// object is one or-ed word, whatever the point size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx {

struct TXShape;

namespace detail {

// Shapes up to this radius are painted through the mask (a row is shifted by at most 63 bits).
constexpr int MaxMaskRadius = 63;

// The mask of a picture of w x h pixels for shapes of radius r holds a bit for every centre of a
// shape that can touch the picture: x in [-r, w + r), y in [-r, h + r). Centre (x, y) is bit
// x + 64 of row y + r; a row has one word of margin on either side of the picture's words, so
// that a row shifted by up to 63 bits never reads outside it. One more word after the rows takes
// the centres of shapes wholly outside the picture, so that stamping needs no branch.
struct MaskGeometry {
    int w = 0, h = 0, r = 0;
    std::size_t pictureWords = 0; // words of a row that cover the picture
    std::size_t rowWords = 0;     // pictureWords + 2
    std::size_t rows = 0;         // h + 2r
    std::size_t words() const { return rows * rowWords + 1; }
    std::size_t outsideBit() const { return rows * rowWords * 64; }
};

MaskGeometry MaskGeometryOf(int w, int h, int r);

// Sets the centre bit of every object in [b, e), pos(i, x, y) giving the object's centre.
// Positions must lie within +-2^30.
template <class Pos>
inline void StampCentres(const MaskGeometry &g, std::uint64_t *mask, std::size_t b, std::size_t e,
                         const Pos &pos)
{
    const unsigned spanX = static_cast<unsigned>(g.w + 2 * g.r);
    const unsigned spanY = static_cast<unsigned>(g.h + 2 * g.r);
    const std::size_t rowBits = g.rowWords * 64, outside = g.outsideBit();
    const std::size_t left = static_cast<std::size_t>(64 - g.r);
    for (std::size_t i = b; i < e; ++i) {
        int x, y;
        pos(i, x, y);
        const unsigned ux = static_cast<unsigned>(x + g.r), uy = static_cast<unsigned>(y + g.r);
        const std::size_t bit = (ux < spanX) & (uy < spanY) ? uy * rowBits + ux + left : outside;
        // One byte changed rather than a word: the processor or-s bytes into memory faster.
        reinterpret_cast<unsigned char *>(mask)[bit >> 3] |=
            static_cast<unsigned char>(1u << (bit & 7));
    }
}

// StampCentres for the offsets of a frame: object i at (cx + fx[i], cy + fy[i]). The bit
// numbers of a run of objects are found first, side by side in vectors, then their bits set.
void StampOffsets(const MaskGeometry &g, std::uint64_t *mask, const std::int16_t *fx,
                  const std::int16_t *fy, int cx, int cy, std::size_t b, std::size_t e);

// The masks of the parts of one picture (one part per thread that stamps), and the expansion of
// their union into the picture. Buffers are kept between frames and change only with the
// picture's size, the radius or the number of parts.
class TMaskPainter
{
public:
    // Readies parts masks for a picture of w x h pixels and a shape whose pixels lie at the
    // offsets (dx[k], dy[k]) from its centre, each within [-r, r], sorted by dy. The masks are
    // not cleared here: each part clears its own (clear), on the thread that stamps it.
    void begin(int parts, int w, int h, int r, const int *dx, const int *dy, std::size_t count);
    void clear(int part);
    std::uint64_t *mask(int part) { return masks_[static_cast<std::size_t>(part)].data(); }
    const MaskGeometry &geometry() const { return g_; }
    // Writes every pixel of the picture (bits: w x h pixels, stride pixels a row): fore where a
    // shape of any part covers it, back elsewhere. Spread over the parts' threads.
    void expand(std::uint32_t *bits, std::ptrdiff_t stride, std::uint32_t fore,
                std::uint32_t back);

private:
    // Picture rows [y0, y1) from the centre rows src (row y + r of the mask at src + (y + r -
    // first) * rowWords).
    void expandRows(std::uint32_t *bits, std::ptrdiff_t stride, int y0, int y1,
                    const std::uint64_t *src, std::size_t first, std::uint64_t *out,
                    std::uint32_t fore, std::uint32_t back) const;

    MaskGeometry g_;
    int parts_ = 0;
    std::vector<int> dx_, dy_;
    std::vector<std::vector<std::uint64_t>> masks_;
    // Per part: the union of the parts' rows it needs, and one row of shapes.
    std::vector<std::vector<std::uint64_t>> merged_, out_;
};

// The pixels of a ring of radius r (pixels at rounded distance r: r*r - r < d*d <= r*r + r) or
// a disc (d*d <= r*r + r), in rows from the top; offsets into a bitmap of the given stride too.
void MakeShape(TXShape &sh, int r, bool filled, std::ptrdiff_t stride);

} // namespace detail
} // namespace vx
