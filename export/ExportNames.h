// Names and formats of exported pictures: the file formats the export writes, the format a
// chosen name or filter asks for, the counts a turn can be cut into, and the names of the files
// of a turn (the chosen name less its last four characters, the frame number, the extension).
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vx {

enum class ImageFormat { Bmp, Png, Gif };

// ".bmp", ".png", ".gif".
QString FormatExtension(ImageFormat format);
// The format a file name asks for by its extension (any letter case); none for another one.
std::optional<ImageFormat> FormatOfName(const QString &fileName);
// The format of a file-dialog filter by the first pattern in it ("... (*.png)"); none when it
// names no known extension.
std::optional<ImageFormat> FormatOfFilter(const QString &filter);
// The format of a chosen file: its own extension when it has a known one, else the filter's,
// else BMP.
ImageFormat ChosenFormat(const QString &fileName, const QString &selectedFilter);

// The counts of frames a turn can be exported in; each divides 360.
inline constexpr std::array<int, 9> ExportFrameCounts = {36, 40, 45, 60, 72, 90, 120, 180, 360};
// Whether the count is one of them.
bool IsExportFrameCount(int count);
// The offered count nearest to a remembered one (the smaller of two at the same distance).
int NearestExportFrameCount(int count);

// The frame numbers of an export of count frames from frame start: start, start + 360/count,
// ... (modulo 360), count numbers in all.
std::vector<int> TurnFrames(int start, int count);
// The chosen name less its last four characters (the extension of a name the dialog
// completed); a shorter name gives an empty base.
QString FrameBaseName(const QString &chosen);
// base + the frame number zero-padded to three digits + the format's extension.
QString FrameFileName(const QString &base, int frame, ImageFormat format);

} // namespace vx
