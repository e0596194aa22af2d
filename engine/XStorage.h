// Internal storage of a cloud: flat arrays allocated once.
#pragma once

#include "XCloud.h"
#include "XMask.h"

#include <functional>

#include <QImage>
#include <QString>
#include <QStringView>
#include <cstdlib>
#include <memory>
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

// The names of all objects in one pool instead of a string per object: per object the position
// of its entry, or none for the default name (made when read). An entry is its length (LEB128;
// the low bit tells UTF-16 from Latin-1) and its text, one byte per character when every
// character is Latin-1, else two. Entries lie in chunks of 1 MiB and never span two chunks,
// except an entry longer than a chunk, which gets chunks of its own. Positions are 32-bit until
// the pool passes 4 GiB, then 64-bit.
class TNamePool
{
public:
    // m objects, all with the default name (nothing allocated but the positions).
    void reset(std::size_t m);
    bool has(std::size_t i) const { return position(i) != None; }
    QString get(std::size_t i) const;
    void set(std::size_t i, QStringView name);
    // set() for objects first .. first + count - 1 in one pass; name i is chars[ends[i - 1] ..
    // ends[i]) (from 0 for object 0).
    void setRange(std::size_t first, std::size_t count, const char16_t *chars,
                  const std::uint64_t *ends);
    // Bytes held by the pool (positions and chunks).
    std::size_t bytes() const;

private:
    static constexpr std::uint64_t None = ~std::uint64_t(0);
    static constexpr std::size_t ChunkBits = 20;
    static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkBits;

    std::uint64_t position(std::size_t i) const
    {
        if (wide_)
            return at64_[i];
        return at32_[i] == 0xFFFFFFFFu ? None : at32_[i];
    }
    void setPosition(std::size_t i, std::uint64_t pos);
    char *place(std::uint64_t pos) const { return chunks_[pos >> ChunkBits] + (pos & (ChunkSize - 1)); }
    // Room for an entry of n bytes; its position in pos.
    char *reserve(std::size_t n, std::uint64_t &pos);

    std::vector<std::uint32_t> at32_;
    std::vector<std::uint64_t> at64_;
    bool wide_ = false;
    std::vector<char *> chunks_; // start of every chunk
    std::vector<std::unique_ptr<char[]>> owned_;
    std::uint64_t used_ = 0; // position of the next entry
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
    TNamePool names;
    std::vector<std::uint8_t> ranked; // per parameter
    std::vector<QImage> bmp;          // 360 bitmap slots while UseBmpFrames
    bool bmpSlots = false;
    bool ok = false; // all arrays allocated
    // Without memorised frames: the frame whose offsets slot 0 holds with the present geometry
    // and scale; -1 when unknown.
    int slotFrame = -1;

    // Scratch, allocated once.
    std::vector<float> work;           // N: basis computation
    std::vector<float> pu, pv;         // N: the basis of the frame being projected
    std::vector<float> projectScratch; // ranks of a block as floats

    // Pixel shapes of a point (ring of radius s, disc of radius s+1; disc of radius 2 for s = 0),
    // made again when the point size or the bitmap's row length changes.
    TXShape ring, disc;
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
    detail::TMaskPainter maskPainter;
    // Projection scratch of each part beyond the first.
    std::vector<std::vector<float>> partScratch;
};

struct TXCloud::BlockSink {
    void *ctx;
    void (*start)(void *ctx, int part);
    void (*block)(void *ctx, int part, const std::int16_t *fx, const std::int16_t *fy,
                  std::size_t count);
};

// Bytes the arrays of a cloud of m objects, n parameters and the given frame slots need;
// 0 when the count does not fit in 64 bits.
std::uint64_t CloudBytes(std::uint64_t m, std::uint64_t n, std::uint64_t slotCount);
// Bytes the bitmap frames of a turn need for a drawing area of width x height (with the
// off-screen image); 0 for an empty area.
std::uint64_t BmpFramesBytes(int width, int height);
// Whether that many bytes can be had now (free memory as the system reports it, or as the probe
// of SetMemoryProbe says).
bool MemoryAvailable(std::uint64_t bytes);
// Replaces the measure of free memory (in bytes) by probe, e.g. in tests of a machine short of
// memory; an empty probe restores the system's. Gives the previous probe.
std::function<std::uint64_t()> SetMemoryProbe(std::function<std::uint64_t()> probe);

} // namespace vx
