// What the benchmarks work on: the sources the load benchmarks read, made once and kept in the
// temp folder (bm_import.cpp), and clouds with the images they draw into.
#pragma once

#include "engine/XCloud.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace vxbench {

// The grid workbook of BM_XlsRead: R rows x 20 numeric columns ("" when it cannot be written).
QString GridWorkbook(int rows);
// The embedded database of BM_LoadDb: table T of R rows x 10 columns ("" when it cannot be made).
QString LoadDatabase(int rows);

// A cloud and the picture (width x height) and axes glyph image it draws into.
struct TBenchCloud {
    vx::TXImage picture;
    vx::TXImage axis{80, 80};
    std::unique_ptr<vx::TXCloud> cloud;

    TBenchCloud(int width, int height) : picture(width, height) {}

    // Makes the cloud: m objects, n parameters, black points of the size given on white.
    vx::TXCloud &make(int m, int n, int pointSize)
    {
        cloud = std::make_unique<vx::TXCloud>(m, n, pointSize, 0x000000, 0xFFFFFF, &axis, &picture);
        return *cloud;
    }
};

// Gives every value of the cloud a random value of 0..1000 (in steps of 0.001), the same for a
// seed at every run.
inline void FillRandom(vx::TXCloud &c, std::uint32_t seed)
{
    vx::SeedRandom(seed);
    for (int j = 0; j < c.ParamCount; ++j)
        for (int i = 0; i < c.PointCount; ++i)
            c.SetValue(i, j, float(vx::RandomBelow(1000000)) * 0.001f);
}

} // namespace vxbench
