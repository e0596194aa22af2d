// Internal storage of a cloud: flat arrays allocated once.
#pragma once

#include "XCloud.h"

#include <QImage>
#include <cstdlib>
#include <new>
#include <vector>

namespace vx {

// A zero-filled heap array (calloc: large arrays take memory only when written).
template <class T> class TBuf
{
public:
    TBuf() = default;
    TBuf(const TBuf &) = delete;
    TBuf &operator=(const TBuf &) = delete;
    ~TBuf() { std::free(data_); }

    // Allocates n zeroed elements; throws std::bad_alloc when that fails.
    void allocate(std::size_t n)
    {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        if (n == 0)
            return;
        data_ = static_cast<T *>(std::calloc(n, sizeof(T)));
        if (!data_)
            throw std::bad_alloc();
        size_ = n;
    }
    void release()
    {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
    }
    T *data() { return data_; }
    const T *data() const { return data_; }
    std::size_t size() const { return size_; }
    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }

private:
    T *data_ = nullptr;
    std::size_t size_ = 0;
};

// The pixels of a ring or disc around a centre.
struct TXShape {
    int radius = 0;
    std::vector<int> dx, dy;         // pixel offsets from the centre
    std::vector<std::ptrdiff_t> off; // the same as offsets into the bitmap
};

struct TXCloud::Storage {
    TBuf<float> values;       // [j*M + i]
    TBuf<std::int32_t> ranks; // [j*M + i]
    TBuf<std::int16_t> fx;    // [slot*M + i]
    TBuf<std::int16_t> fy;    // [slot*M + i]
    TBuf<std::int16_t> groupId;
    TBuf<std::uint8_t> selected;
    TBuf<TColor> color;
    std::vector<QString> names; // set names; the default name is made on reading
    std::vector<bool> named;
    std::vector<std::uint8_t> ranked; // per parameter
    std::vector<QImage> bmp;          // 360 bitmap slots while UseBmpFrames
    bool bmpSlots = false;
    bool ok = false; // all arrays allocated

    // Scratch, allocated once.
    std::vector<float> work;           // N: basis computation
    std::vector<float> pu, pv;         // N: the basis of the frame being projected
    std::vector<float> projectScratch; // ranks of a block as floats

    // Pixel shapes of a point (ring of radius s, disc of radius s+1; disc of radius 2 for s = 0),
    // made again when the point size or the bitmap's row length changes; ringRows holds the ring
    // as the bits of the occupancy mask's tiles it covers, for each offset inside a tile.
    TXShape ring, disc;
    std::vector<std::uint64_t> ringRows;
    int shapeSize = -1;
    std::ptrdiff_t shapeStride = -1;

    // What painting needs to know of all objects: whether they share one colour and none is
    // selected (then the order of painting cannot be seen). Every write of an object's colour or
    // selection calls objectsChanged(); the state is found again by one pass when painting.
    bool paintStateKnown = false;
    bool uniformColour = false;
    bool anySelected = false;
    TColor colour = 0;
    void objectsChanged() { paintStateKnown = false; }

    // Occupancy masks of the picture, one per part of a frame painted in parallel.
    std::vector<std::vector<std::uint64_t>> masks;
    // Projection scratch of each part beyond the first.
    std::vector<std::vector<float>> partScratch;
};

// Bytes the arrays of a cloud of m objects, n parameters and the given frame slots need;
// 0 when the count does not fit in 64 bits.
std::uint64_t CloudBytes(std::uint64_t m, std::uint64_t n, std::uint64_t slotCount);
// Whether that many bytes can be had now (free memory as the system reports it).
bool MemoryAvailable(std::uint64_t bytes);

} // namespace vx
