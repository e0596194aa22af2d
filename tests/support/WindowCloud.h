// Builds a cloud for the main window the way a load does, without a data source: values from a
// fixed pseudo-random sequence, names, ranks, a random normal (fixed seed) and the frames of a
// turn, then hands it to the window.
#pragma once

#include "app/TForm_VXMain.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QString>
#include <cmath>
#include <cstdint>

namespace vxtest {

// The values of a test cloud: a few elongated clusters, so that the picture turns visibly.
inline float TestValue(int i, int j, std::uint32_t seed)
{
    std::uint32_t h = seed * 2654435761u ^ std::uint32_t(i) * 40503u ^ std::uint32_t(j) * 9973u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const float u = float(h & 0xFFFF) / 65535.0f;         // 0..1
    const float v = float((h >> 16) & 0xFFFF) / 65535.0f; // 0..1
    const int cluster = i % 3;
    const float centre = float((cluster + 1) * (j % 4 + 1));
    const float spread = 0.5f + float(j % 3);
    return centre + spread * std::sqrt(-2.0f * std::log(u + 1e-6f)) * std::cos(6.2831853f * v);
}

// A cloud of m objects and n parameters built with the window's settings and images.
inline std::unique_ptr<vx::TXCloud> BuildTestCloud(TForm_VXMain &w, int m, int n,
                                                   std::uint32_t seed = 1)
{
    auto c = w.CreateCloud(m, n);
    c->SetAutoProjection(w.AAutoProjection->isChecked());
    c->SetMemorizeFrames(w.AMemorProjections->isChecked());
    c->SetUseBmpFrames(w.AUseBMPFrames->isChecked());
    c->SetSquareFrames(w.AUseSquareFrames->isChecked());
    for (int j = 0; j < n; ++j)
        c->ParamNames[j] = QStringLiteral("Параметр %1").arg(j + 1);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j)
            c->SetValue(i, j, TestValue(i, j, seed));
        c->GetPoint(i).SetName(QStringLiteral("Объект %1").arg(i + 1));
    }
    c->DataLoaded = true;
    for (int j = 0; j < n; ++j)
        c->RankParam(j);
    c->SetOrt1(w.ort1Index);
    c->SetOrt2(w.ort2Index);
    vx::SeedRandom(seed);
    c->GenerateNormal();
    c->Rebuild();
    return c;
}

// Builds a test cloud and lets the window take it.
inline void LoadTestCloud(TForm_VXMain &w, int m, int n, std::uint32_t seed = 1)
{
    w.TakeCloud(BuildTestCloud(w, m, n, seed));
}

} // namespace vxtest
