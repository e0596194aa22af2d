/*
 * Settles what an export writes: the image format, the frames of a 360-step turn and the name of
 * each frame's file. The format comes from the name's extension, then from the dialog's filter,
 * and is BMP when neither is known. For a turn, the chosen name is cut to a base, to which each
 * frame adds its number and the format's extension. Nothing here touches the disk.
 */
#include "ExportNames.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

namespace vx {

QString FormatExtension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return QStringLiteral(".png");
    case ImageFormat::Gif:
        return QStringLiteral(".gif");
    case ImageFormat::Bmp:
        break;
    }
    return QStringLiteral(".bmp");
}

namespace {
std::optional<ImageFormat> FormatOfExtension(const QString &ext)
{
    const QString e = ext.toLower();
    if (e == QLatin1String("bmp"))
        return ImageFormat::Bmp;
    if (e == QLatin1String("png"))
        return ImageFormat::Png;
    if (e == QLatin1String("gif"))
        return ImageFormat::Gif;
    return std::nullopt;
}
} // namespace

std::optional<ImageFormat> FormatOfName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    // A dot before the last slash belongs to a folder: /a.b/pic has no extension.
    if (dot < 0 || dot < slash)
        return std::nullopt;
    return FormatOfExtension(fileName.mid(dot + 1));
}

std::optional<ImageFormat> FormatOfFilter(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    if (!m.hasMatch())
        return std::nullopt;
    return FormatOfExtension(m.captured(1));
}

ImageFormat ChosenFormat(const QString &fileName, const QString &selectedFilter)
{
    if (const auto f = FormatOfName(fileName))
        return *f;
    if (const auto f = FormatOfFilter(selectedFilter))
        return *f;
    return ImageFormat::Bmp;
}

bool IsExportFrameCount(int count)
{
    return std::find(ExportFrameCounts.begin(), ExportFrameCounts.end(), count) !=
           ExportFrameCounts.end();
}

int NearestExportFrameCount(int count)
{
    int best = ExportFrameCounts.front();
    // -1 means no candidate yet. The strict comparison below keeps the earlier entry on a tie.
    long long bestDistance = -1;
    for (int c : ExportFrameCounts) {
        const long long d = std::llabs(static_cast<long long>(count) - c);
        if (bestDistance < 0 || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

std::vector<int> TurnFrames(int start, int count)
{
    std::vector<int> frames;
    if (count <= 0)
        return frames;
    // Whole-number step: start 350 and count 4 give 90, hence 350, 80, 170, 260. Above 360 the
    // step is 0 and the start frame repeats.
    const int step = 360 / count;
    // The second remainder brings a negative start into 0..359: -10 becomes 350.
    int f = ((start % 360) + 360) % 360;
    frames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        frames.push_back(f);
        f = (f + step) % 360;
    }
    return frames;
}

QString FrameBaseName(const QString &chosen)
{
    // Drops four characters, a dot and three letters, so the name must already end in such an
    // extension.
    return chosen.left(std::max<qsizetype>(0, chosen.size() - 4));
}

QString FrameFileName(const QString &base, int frame, ImageFormat format)
{
    // The number is formatted before joining, so a %1 in the base stays as typed. Frame 7 gives
    // 007.
    return base + QStringLiteral("%1").arg(frame, 3, 10, QLatin1Char('0')) +
           FormatExtension(format);
}

} // namespace vx
