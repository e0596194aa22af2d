// TXImage: the image-and-canvas abstraction the engine draws into.
//
// The window owns one TXImage for its picture (ImageX) and one for the axes glyph (ImageAxis);
// its widget shows Bitmap() and reports its own size through SetSize(). Width()/Height() are the
// control's size; the bitmap keeps its size until ResetImage() makes a new one of the control's
// size. Every drawing operation is clipped to the bitmap; a zero-sized bitmap is safe.
//
// Colours are TColor 0x00BBGGRR; the bitmap is QImage::Format_RGB32 (0xAARRGGBB).
#pragma once

#include "XUtil.h"

#include <QImage>
#include <QString>
#include <functional>

namespace vx {

// 0x00BBGGRR -> QImage pixel 0xFFRRGGBB.
inline std::uint32_t ToPixel(TColor c)
{
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
// QImage pixel 0xAARRGGBB -> 0x00BBGGRR.
inline TColor FromPixel(std::uint32_t p)
{
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

enum class PenStyle { Solid, Dot };
enum class PenMode { Copy, NotXor }; // NotXor: pixel := not (pixel xor pen colour)
enum class BrushStyle { Solid, Clear };

class TXImage
{
public:
    TXImage() = default;
    TXImage(int width, int height);

    // Control size (what the window shows).
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);

    // The bitmap drawn into; its size is the control size as of the last ResetImage().
    const QImage &Bitmap() const { return bitmap_; }
    QImage &Bitmap() { return bitmap_; }
    // Replaces the bitmap (converted to Format_RGB32).
    void SetBitmap(const QImage &image);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }

    // The axes glyph's hover mark (1 while the pointer rests over it).
    int HoverMark() const { return hoverMark_; }
    void SetHoverMark(int mark) { hoverMark_ = mark; }

    // Canvas state.
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor c) { penColor_ = c; }
    PenStyle GetPenStyle() const { return penStyle_; }
    void SetPenStyle(PenStyle s) { penStyle_ = s; }
    PenMode GetPenMode() const { return penMode_; }
    void SetPenMode(PenMode m) { penMode_ = m; }
    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor c) { brushColor_ = c; }
    BrushStyle GetBrushStyle() const { return brushStyle_; }
    void SetBrushStyle(BrushStyle s) { brushStyle_ = s; }
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c) { fontColor_ = c; }
    int FontSize() const { return fontSize_; }
    void SetFontSize(int points) { fontSize_ = points; }

    // Canvas operations (integer pixels, origin top left, y downwards; all clipped).
    // Fills x1 <= x < x2, y1 <= y < y2 with the brush colour.
    void FillRect(int x1, int y1, int x2, int y2);
    void SetPixel(int x, int y, TColor c);
    TColor Pixel(int x, int y) const; // 0 outside the bitmap
    // Ellipse inside the box x1 <= x < x2, y1 <= y < y2: outline in the pen colour, filled with the
    // brush colour when the brush is solid.
    void Ellipse(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y);
    // Line from the pen position to (x, y), the end point itself not drawn; the pen moves there.
    void LineTo(int x, int y);
    // Rectangle outline x1..x2-1, y1..y2-1 with the pen (style and mode), filled inside with the
    // brush when it is solid.
    void Rectangle(int x1, int y1, int x2, int y2);
    // Text with the font colour and size; (x, y) is the top left of the text.
    void TextOut(int x, int y, const QString &text);
    // Draws a bitmap with its top left at (x, y).
    void Draw(int x, int y, const QImage &image);

    // Called after the engine (or a canvas operation) changed the bitmap; the widget repaints.
    void SetOnChanged(std::function<void()> fn) { onChanged_ = std::move(fn); }
    void Changed();

private:
    void plot(int x, int y, std::uint32_t pixel);
    void penPixel(int x, int y, long &dotCounter);

    int width_ = 0;
    int height_ = 0;
    QImage bitmap_;
    bool visible_ = true;
    int hoverMark_ = 0;
    TColor penColor_ = 0;
    PenStyle penStyle_ = PenStyle::Solid;
    PenMode penMode_ = PenMode::Copy;
    TColor brushColor_ = 0xFFFFFF;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    TColor fontColor_ = 0;
    int fontSize_ = 8;
    int penX_ = 0;
    int penY_ = 0;
    std::function<void()> onChanged_;
};

// Solid brush of the colour and the whole bitmap filled.
void FillImage(TXImage *image, TColor color);
// A new bitmap of the image's present (control) size, filled with the colour.
void ResetImage(TXImage *image, TColor color);

} // namespace vx
