// The export of a picture and of the frames of a turn, free of windows: a frame source draws
// each frame as the screen shows it, the frames are encoded and written on all cores, and a
// feedback object hears of every file written and tells when to stop.
//
//     TCloudFrames frames(cloud, glyphShown, glyphAt);
//     TTurnJob job{chosenName, 72, ImageFormat::Png};
//     TTurnResult r = ExportTurn(frames, job, feedback);   // frames drawn in order
//
// Files of a turn are written in frame order as far as anyone can see: a failure or a stop
// leaves the files of the frames before it (and of the few already being written) in place,
// and the frame shown before the export is the current one again.
#pragma once

#include "ExportNames.h"
#include "ImageFiles.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace vx {

class TXCloud;

// The picture as the screen shows it: a copy of the picture with the glyph's bitmap over it at
// its place, the glyph's background (the colour of its bottom left pixel) left transparent.
// Without a glyph, a copy of the picture. A null image when the copy cannot be made.
QImage ComposePicture(const QImage &picture, const QImage *glyph, QPoint glyphAt);

// What the export draws frames with.
class TFrameSource
{
public:
    virtual ~TFrameSource() = default;
    virtual int CurrentFrame() const = 0;
    virtual void SetFrame(int frame) = 0;
    // Draws the current frame and gives the picture to write (null on failure).
    virtual QImage Render() = 0;
};

// Frames of a cloud drawn into its own picture and glyph images, as the window shows them.
class TCloudFrames : public TFrameSource
{
public:
    TCloudFrames(TXCloud &cloud, bool glyphShown, QPoint glyphAt);
    int CurrentFrame() const override;
    void SetFrame(int frame) override;
    QImage Render() override;
    // The colours the cloud draws in (background, points, groups, glyph) as a GIF palette.
    TGifPalette Palette() const;

private:
    TXCloud &cloud_;
    bool glyph_;
    QPoint glyphAt_;
};

class TExportFeedback
{
public:
    virtual ~TExportFeedback() = default;
    // The frame about to be drawn is now the current one.
    virtual void FrameShown(int /*frame*/) {}
    // A file (of an animation: a frame) has been written, done of total; true asks to stop.
    virtual bool Written(int done, int total) = 0;
};

struct TTurnJob {
    QString chosenName; // the name chosen in the save dialog
    int count = 72;     // frames of the turn; one of ExportFrameCounts
    ImageFormat format = ImageFormat::Bmp;
    int gifDelay = 2;   // hundredths of a second per frame of an animation
    TGifPalette palette; // of an animation
    int threads = 0;    // encoding threads; 0: every available core, 1: the caller's thread alone
};

enum class TurnOutcome { Done, Cancelled, Failed };

struct TTurnResult {
    TurnOutcome outcome = TurnOutcome::Done;
    QStringList written; // files written, in frame order (an animation: its one file when done)
    QString failedFile;  // the file that could not be written (the first one in frame order)
};

// Exports count frames from the current one, stepping 360 / count degrees towards higher
// frame numbers: one file a frame (FrameFileName) or, for a GIF, the one chosen file holding
// them all (written only when complete). The current frame is restored at the end.
TTurnResult ExportTurn(TFrameSource &frames, const TTurnJob &job, TExportFeedback &feedback);

} // namespace vx
