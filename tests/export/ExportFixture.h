// A cloud drawing into a picture and a glyph of its own, as the window or a headless run holds
// them, and small helpers to look at written files.
#pragma once

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <memory>

namespace vxtest {

struct TExportCloud {
    vx::TXImage picture;
    vx::TXImage axis{80, 80};
    std::unique_ptr<vx::TXCloud> cloud;

    // m objects, n parameters in a picture of w x h, points of the given size, white on black.
    TExportCloud(int m, int n, int w = 220, int h = 160, int pointSize = 1)
        : picture(w, h)
    {
        cloud = std::make_unique<vx::TXCloud>(m, n, pointSize, 0x000000, 0xFFFFFF, &axis, &picture);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
                cloud->SetValue(i, j, float((i * (j + 3) * 7 + j * 11) % 97) + 0.5f * float(j));
        cloud->DataLoaded = true;
        for (int j = 0; j < n; ++j)
            cloud->RankParam(j);
        for (int j = 0; j < n; ++j)
            cloud->SetNormal(j, 1.0f + 0.25f * float(j));
        cloud->SetMemorizeFrames(true);
        cloud->SetAutoProjection(false);
        cloud->Rebuild();
    }

    // The picture of frame k as the engine draws it (the glyph drawn too).
    QImage drawn(int k)
    {
        cloud->SetFrame(k);
        cloud->DrawFrame();
        cloud->DrawAxes();
        return picture.Bitmap().copy();
    }
};

inline QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace vxtest
