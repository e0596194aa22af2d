// The projection kernel: offsets of all objects for one frame basis.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::detail {

struct ProjectArgs {
    const float *values;        // [j*stride + i]
    const std::int32_t *ranks;  // [j*stride + i]
    const std::uint8_t *ranked; // per parameter: project by ranks
    std::size_t m;              // objects to project
    std::size_t stride;         // distance between two parameters' columns
    int n;
    const float *u; // x direction of the frame, per parameter
    const float *w; // y direction of the frame, per parameter
    float cx, cy;   // projected centre of the data
    float scale;
    std::int16_t *fx; // out: m offsets
    std::int16_t *fy; // out: m offsets
    float *scratch;   // ProjectScratchSize floats
    // When set, called as soon as the offsets of a block are stored, with the block's offsets
    // (count of them), while they are still in the processor's cache.
    void (*blockDone)(void *ctx, const std::int16_t *fx, const std::int16_t *fy,
                      std::size_t count) = nullptr;
    void *blockCtx = nullptr;
};

constexpr std::size_t ProjectBlock = 1024; // objects per block (a multiple of 32)
constexpr std::size_t ProjectScratchSize = 8 * ProjectBlock; // Group * Block

// Objects are taken in blocks that keep the sums in cache; each object's sums are formed in
// parameter order in float, exactly as a plain loop over parameters and objects would.
// Offsets are rounded halves away from zero and saturate at the 16-bit range.
void ProjectKernel(const ProjectArgs &a);

} // namespace vx::detail
