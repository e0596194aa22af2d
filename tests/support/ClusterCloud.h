// The cloud the picture tools show: three clusters in six named parameters, the same at every run.
#pragma once

#include "app/TForm_VXMain.h"
#include "engine/XCloud.h"

#include <QStringList>
#include <memory>
#include <random>

namespace vxtest {

// 600 objects about three centres, their spread growing with the parameter; named objects are
// called after their sample ("Образец 1", ...). The cloud is ranked and has its normal, ready
// for TakeCloud.
inline std::unique_ptr<vx::TXCloud> ThreeClusters(TForm_VXMain &w, bool namedObjects)
{
    const int m = 600, n = 6;
    std::unique_ptr<vx::TXCloud> c = w.CreateCloud(m, n);
    std::mt19937 gen(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const float centres[3][6] = {{0, 0, 0, 0, 0, 0}, {8, 2, -3, 5, 1, 0}, {-4, 7, 4, -2, 6, 3}};
    const QStringList names = {"Длина", "Ширина", "Высота", "Масса", "Цена", "Возраст"};
    for (int j = 0; j < n; ++j)
        c->ParamNames[j] = names[j];
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j)
            c->SetValue(i, j, centres[i % 3][j] + noise(gen) * (1.0f + 0.3f * float(j)));
        if (namedObjects)
            c->GetPoint(i).SetName(QStringLiteral("Образец %1").arg(i + 1));
    }
    c->DataLoaded = true;
    for (int j = 0; j < n; ++j)
        c->RankParam(j);
    vx::SeedRandom(3);
    c->GenerateNormal();
    c->Rebuild();
    return c;
}

} // namespace vxtest
