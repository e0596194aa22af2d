// Writing exported pictures: one picture as a BMP or PNG file, and the animated GIF of a turn
// (giflib) with one palette made from the picture's own colours.
#pragma once

#include "ExportNames.h"

#include "engine/XUtil.h"

#include <QImage>
#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct GifFileType;

namespace vx {

// Writes the picture as a BMP or PNG file, replacing an existing file only once the new one is
// complete (a failed write leaves the old file as it was). False when it cannot be written.
bool WriteImageFile(const QImage &image, const QString &fileName, ImageFormat format);

// The picture with a palette of its own colours in the order they first occur, when it has at
// most 256 of them; a null image otherwise.
QImage IndexedIfFewColours(const QImage &image);

// The colours of an animated picture, 0x00RRGGBB, at most 256.
struct TGifPalette {
    std::vector<std::uint32_t> colors;
};

// A palette from the colours a picture is drawn in: the given colours first (background,
// points, groups, glyph; repeats dropped, at most 256), then the shades between the background
// and the glyph colour that its smoothed digits take, as far as room is left.
TGifPalette MakeGifPalette(const std::vector<TColor> &colors, TColor background, TColor glyph);

// The palette index of every pixel (row by row, width x height): a colour of the palette gets
// its own index, any other the nearest one (the first of equally near ones).
void IndexPixels(const QImage &image, const TGifPalette &palette, std::vector<std::uint8_t> &out);

// An animated GIF written frame by frame: one global palette, looping for ever, each frame the
// whole picture with its own delay. The file replaces an older one only when Close succeeds.
class TGifWriter
{
public:
    TGifWriter();
    ~TGifWriter(); // an unclosed file is discarded
    TGifWriter(const TGifWriter &) = delete;
    TGifWriter &operator=(const TGifWriter &) = delete;

    bool Open(const QString &fileName, int width, int height, const TGifPalette &palette);
    // A frame of width x height palette indexes shown for delay hundredths of a second.
    bool AddFrame(const std::uint8_t *indexes, int delayCentiseconds);
    bool Close();
    int Frames() const { return frames_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    void abandon();
    QSaveFile file_;
    GifFileType *gif_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int frames_ = 0;
    bool failed_ = false;
};

// Writes one picture in any of the formats (a GIF of one frame in the palette).
bool WritePictureFile(const QImage &image, const QString &fileName, ImageFormat format,
                      const TGifPalette &palette);

// The delay of a GIF frame for a rotation interval in milliseconds: at least 20 ms, in
// hundredths of a second rounded to nearest.
int GifDelayFor(int intervalMs);

} // namespace vx
