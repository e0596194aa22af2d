/*
 * Writes pictures through QSaveFile, so that a target is replaced only on commit: BMP and PNG
 * through Qt's image writer, GIF through giflib. Both compressed formats can work on indexes
 * instead of colours: PNG collects the exact colours of one picture, while GIF matches pixels to a
 * palette shared by all frames. The GIF writer ties the giflib handle to its save file and needs
 * Open, then AddFrame for each picture, then Close. The free functions keep no state between
 * calls, which lets the turn export run them on several pictures at once.
 */
#include "ImageFiles.h"

#include <QImageWriter>
#include <algorithm>
#include <gif_lib.h>
#include <unordered_map>

namespace vx {

QImage IndexedIfFewColours(const QImage &image)
{
    const QImage img =
        image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    QImage out(w, h, QImage::Format_Indexed8);
    if (img.isNull() || out.isNull())
        return QImage();
    QList<QRgb> table;
    // Colours seen so far in a small open-addressed table (key 0 marks a free slot, so colours
    // are kept with their alpha byte set).
    constexpr std::uint32_t Slots = 1024;
    // At most 256 of the 1024 slots are ever taken, so each probe ends at a match or a free slot.
    std::uint32_t keys[Slots] = {};
    // Left uninitialised, as an entry is read only after its key has been set.
    std::uint8_t values[Slots];
    // No colour with its alpha byte set equals 0, so the first pixel always goes through the
    // table.
    std::uint32_t last = 0;
    std::uint8_t lastIndex = 0;
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(img.constScanLine(y));
        std::uint8_t *o = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = row[x] | 0xFF000000u;
            // Runs of one colour skip the lookup and reuse the last index.
            if (c != last) {
                // A multiplicative hash: the shift by 22 keeps the top 10 of 32 bits, a slot from
                // 0 to 1023, and must change together with Slots. Black, 0xFF000000, gives
                // 0x4F000000 and so slot 316.
                std::uint32_t slot = (c * 2654435761u) >> 22;
                while (keys[slot] != 0 && keys[slot] != c)
                    slot = (slot + 1) & (Slots - 1);
                if (keys[slot] == 0) {
                    // A 257th colour has no 8-bit index, so the attempt is given up and the caller
                    // writes the picture in full colour.
                    if (table.size() == 256)
                        return QImage();
                    keys[slot] = c;
                    values[slot] = static_cast<std::uint8_t>(table.size());
                    table.append(c);
                }
                last = c;
                lastIndex = values[slot];
            }
            o[x] = lastIndex;
        }
    }
    out.setColorTable(table);
    return out;
}

bool WriteImageFile(const QImage &image, const QString &fileName, ImageFormat format)
{
    // A GIF needs a palette, which this function does not take; WritePictureFile handles that
    // format.
    if (image.isNull() || format == ImageFormat::Gif)
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format == ImageFormat::Png ? "png" : "bmp");
    bool written = false;
    if (format == ImageFormat::Png) {
        // A picture of at most 256 colours (the usual frame: background, points, groups, glyph)
        // is written with a palette: the same pixels, a third of the data to compress. A middle
        // compression level costs a fraction of the default's time for a few per cent of size.
        writer.setQuality(50);
        const QImage indexed = IndexedIfFewColours(image);
        written = writer.write(indexed.isNull() ? image : indexed);
    } else {
        written = writer.write(image);
    }
    if (!written) {
        // Drops the partial data, so an existing file keeps its contents.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

namespace {
// The top byte is dropped, so values that differ only there become the same palette colour. Pure
// red, 0x000000FF, becomes 0x00FF0000.
std::uint32_t Rgb(TColor c) // 0x00BBGGRR -> 0x00RRGGBB
{
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
// Mixes each channel separately, num parts of b in den, rounded to nearest by the added den / 2.
// From 0 to 255 at 1/16 this is (255 + 8) / 16 = 16. It expects num from 0 to den and den above 0.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int num, int den)
{
    std::uint32_t r = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        r |= std::uint32_t((ca * (den - num) + cb * num + den / 2) / den) << shift;
    }
    return r;
}
} // namespace

TGifPalette MakeGifPalette(const std::vector<TColor> &colors, TColor background, TColor glyph)
{
    TGifPalette p;
    // Keeps the first occurrence of a colour and ignores further ones once 256 are held, so the
    // order of the calls decides both the indexes and what is left out.
    auto add = [&p](std::uint32_t rgb) {
        if (p.colors.size() < 256 &&
            std::find(p.colors.begin(), p.colors.end(), rgb) == p.colors.end())
            p.colors.push_back(rgb);
    };
    // Added first, so the background has index 0.
    add(Rgb(background));
    for (TColor c : colors)
        add(Rgb(c));
    add(Rgb(glyph));
    constexpr int Shades = 16;
    // The two end colours were offered above, so only the 15 steps between them are made. Black to
    // white gives greys from 16 to 239.
    for (int k = 1; k < Shades; ++k)
        add(Blend(Rgb(background), Rgb(glyph), k, Shades));
    return p;
}

void IndexPixels(const QImage &image, const TGifPalette &palette, std::vector<std::uint8_t> &out)
{
    const QImage img =
        image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Without a palette each pixel gets index 0.
    if (palette.colors.empty() || out.empty()) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    std::unordered_map<std::uint32_t, std::uint8_t> known;
    // Filled from the end, so a colour listed twice keeps its lowest index.
    for (std::size_t k = palette.colors.size(); k-- > 0;)
        known[palette.colors[k]] = static_cast<std::uint8_t>(k);
    // Smallest squared distance in RGB; the strict comparison keeps the first of equals. For grey
    // 0x808080 black is 3 x 128² = 49152 away and white 3 x 127² = 48387, so white is chosen.
    auto nearest = [&palette](std::uint32_t rgb) {
        long best = -1;
        std::uint8_t index = 0;
        for (std::size_t k = 0; k < palette.colors.size(); ++k) {
            const std::uint32_t c = palette.colors[k];
            const long dr = long((rgb >> 16) & 0xFF) - long((c >> 16) & 0xFF);
            const long dg = long((rgb >> 8) & 0xFF) - long((c >> 8) & 0xFF);
            const long db = long(rgb & 0xFF) - long(c & 0xFF);
            const long d = dr * dr + dg * dg + db * db;
            if (best < 0 || d < best) {
                best = d;
                index = static_cast<std::uint8_t>(k);
            }
        }
        return index;
    };
    // Pixels are masked to 24 bits below and cannot equal this value, so the first one is always
    // looked up.
    std::uint32_t last = 0xFFFFFFFFu;
    std::uint8_t lastIndex = 0;
    std::uint8_t *o = out.data();
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t rgb = row[x] & 0x00FFFFFFu;
            if (rgb != last) {
                auto it = known.find(rgb);
                // The nearest match is stored with the exact colours, so the palette is searched
                // once for each new colour, not for each pixel.
                if (it == known.end())
                    it = known.emplace(rgb, nearest(rgb)).first;
                last = rgb;
                lastIndex = it->second;
            }
            *o++ = lastIndex;
        }
    }
}

bool WritePictureFile(const QImage &image, const QString &fileName, ImageFormat format,
                      const TGifPalette &palette)
{
    if (format != ImageFormat::Gif)
        return WriteImageFile(image, fileName, format);
    if (image.isNull())
        return false;
    std::vector<std::uint8_t> indexes;
    IndexPixels(image, palette, indexes);
    TGifWriter gif;
    // If a step fails, Close is not reached and the writer's destructor discards the file. A
    // single picture needs no delay.
    return gif.Open(fileName, image.width(), image.height(), palette) &&
           gif.AddFrame(indexes.data(), 0) && gif.Close();
}

int GifDelayFor(int intervalMs)
{
    // 5 ms is raised to 20 and gives 2; 33 ms gives 38 / 10 = 3.
    return (std::max(20, intervalMs) + 5) / 10;
}

namespace {
// The output callback of giflib; UserData is the save file given to EGifOpen. An error is returned
// as 0 bytes, which giflib takes as a failed write.
int WriteToSaveFile(GifFileType *gif, const GifByteType *bytes, int length)
{
    auto *file = static_cast<QSaveFile *>(gif->UserData);
    const qint64 n = file->write(reinterpret_cast<const char *>(bytes), length);
    return n < 0 ? 0 : static_cast<int>(n);
}
} // namespace

TGifWriter::TGifWriter() = default;

TGifWriter::~TGifWriter()
{
    abandon();
}

void TGifWriter::abandon()
{
    if (gif_) {
        int err = 0;
        // Closing the handle may still write through file_, so it comes before the save file is
        // cancelled.
        EGifCloseFile(gif_, &err);
        gif_ = nullptr;
    }
    if (file_.isOpen())
        file_.cancelWriting();
}

bool TGifWriter::Open(const QString &fileName, int width, int height, const TGifPalette &palette)
{
    abandon();
    failed_ = false;
    frames_ = 0;
    width_ = width;
    height_ = height;
    // GIF stores sizes in 16 bits. The check comes before the save file is opened.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        return false;
    file_.setFileName(fileName);
    if (!file_.open(QIODevice::WriteOnly))
        return false;
    int err = 0;
    gif_ = EGifOpen(&file_, WriteToSaveFile, &err);
    if (!gif_) {
        file_.cancelWriting();
        return false;
    }
    // The colour table has a power-of-two size of at least two entries.
    int bits = 1;
    // Five colours give bits = 3 and a table of 8, whose last three entries stay black; an empty
    // palette still gets two entries.
    while ((1 << bits) < int(palette.colors.size()) && bits < 8)
        ++bits;
    std::vector<GifColorType> table(std::size_t(1) << bits, GifColorType{0, 0, 0});
    for (std::size_t k = 0; k < palette.colors.size() && k < table.size(); ++k) {
        const std::uint32_t c = palette.colors[k];
        table[k] = GifColorType{GifByteType((c >> 16) & 0xFF), GifByteType((c >> 8) & 0xFF),
                                GifByteType(c & 0xFF)};
    }
    ColorMapObject *map = GifMakeMapObject(int(table.size()), table.data());
    if (!map) {
        abandon();
        return false;
    }
    // The delay and loop extensions belong to GIF89a. The version goes into the header that
    // EGifPutScreenDesc writes, so it must be set first.
    EGifSetGifVersion(gif_, true);
    bool ok = EGifPutScreenDesc(gif_, width, height, 8, 0, map) == GIF_OK;
    // The screen descriptor holds its own copy of the map, so this one is freed whether or not the
    // call succeeded.
    GifFreeMapObject(map);
    // The application extension that makes viewers loop the animation for ever.
    static const char app[] = "NETSCAPE2.0";
    // The sub-block number 1, then a 16-bit repeat count, low byte first, where 0 means without
    // end.
    const GifByteType loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_, 11, app) == GIF_OK &&
         EGifPutExtensionBlock(gif_, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif_) == GIF_OK;
    if (!ok) {
        abandon();
        return false;
    }
    return true;
}

bool TGifWriter::AddFrame(const std::uint8_t *indexes, int delayCentiseconds)
{
    if (!gif_ || failed_)
        return false;
    GraphicsControlBlock gcb{};
    // Each frame covers the whole picture, so nothing needs clearing in between.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = std::clamp(delayCentiseconds, 0, 0xFFFF);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t len = EGifGCBToExtension(&gcb, ext);
    // The control extension applies to the image that follows it, so it goes first. The null map
    // makes the image use the global palette.
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_OK &&
              EGifPutImageDesc(gif_, 0, 0, width_, height_, false, nullptr) == GIF_OK;
    // EGifPutLine takes a writable row, so the caller's const indexes are copied line by line.
    std::vector<GifPixelType> row(static_cast<std::size_t>(width_));
    for (int y = 0; ok && y < height_; ++y) {
        const std::uint8_t *src = indexes + static_cast<std::size_t>(y) * width_;
        std::copy(src, src + width_, row.begin());
        ok = EGifPutLine(gif_, row.data(), width_) == GIF_OK;
    }
    if (!ok) {
        // The stream is now incomplete; the flag makes later AddFrame calls return false and Close
        // discard the file.
        failed_ = true;
        return false;
    }
    ++frames_;
    return true;
}

bool TGifWriter::Close()
{
    if (!gif_)
        return false;
    int err = 0;
    // Finishes the GIF stream through file_, so it must precede the commit. The handle is cleared
    // whatever the result, so the destructor does not close it twice.
    const bool closed = EGifCloseFile(gif_, &err) == GIF_OK;
    gif_ = nullptr;
    if (!closed || failed_) {
        file_.cancelWriting();
        return false;
    }
    return file_.commit();
}

} // namespace vx
