/*
 * Exports a turn by stepping a frame source on the caller's thread, drawing each frame and handing
 * the picture to a worker pool that encodes it while the next one is drawn. The pending results
 * wait in a queue in frame order and are taken off by the caller's thread alone, so the result,
 * the feedback and the GIF stream need no locks. For still pictures the worker writes the whole
 * file; for an animation it only computes palette indexes, which the GIF writer then receives in
 * order. A failure or a stop ends the drawing, but the queue is emptied before the starting frame
 * is set again.
 */
#include "ExportTurn.h"

#include "WorkerPool.h"

#include "engine/XCloud.h"

#include <deque>
#include <future>
#include <new>

namespace vx {

QImage ComposePicture(const QImage &picture, const QImage *glyph, QPoint glyphAt)
{
    if (picture.isNull())
        return QImage();
    // A copy of its own: the next frame is drawn into the picture while this one is written.
    QImage out = picture.format() == QImage::Format_RGB32
                     ? picture.copy()
                     : picture.convertToFormat(QImage::Format_RGB32);
    if (out.isNull())
        return QImage();
    if (!glyph || glyph->isNull())
        return out;
    // With both images in RGB32 a pixel is one 32-bit word that can be compared and copied whole.
    const QImage g = glyph->convertToFormat(QImage::Format_RGB32);
    const std::uint32_t key =
        reinterpret_cast<const std::uint32_t *>(g.constScanLine(g.height() - 1))[0];
    // The part of the glyph that falls on the picture, in glyph coordinates. A glyph 50 wide at x
    // = -10 over a picture 30 wide gives x0 = 10 and x1 = min(50, 40) = 40, so its columns 10 to
    // 39 land on picture columns 0 to 29. A glyph wholly outside gives an empty range and the
    // loops do nothing.
    const int x0 = std::max(0, -glyphAt.x()), y0 = std::max(0, -glyphAt.y());
    const int x1 = std::min(g.width(), out.width() - glyphAt.x());
    const int y1 = std::min(g.height(), out.height() - glyphAt.y());
    for (int y = y0; y < y1; ++y) {
        const auto *s = reinterpret_cast<const std::uint32_t *>(g.constScanLine(y));
        auto *d = reinterpret_cast<std::uint32_t *>(out.scanLine(y + glyphAt.y())) + glyphAt.x();
        for (int x = x0; x < x1; ++x)
            if (s[x] != key)
                d[x] = s[x];
    }
    return out;
}

// AxisImage is tested here and not again in Render, so it must exist for as long as this object
// draws. The cloud is held by reference and must outlive it too.
TCloudFrames::TCloudFrames(TXCloud &cloud, bool glyphShown, QPoint glyphAt)
    : cloud_(cloud), glyph_(glyphShown && cloud.AxisImage), glyphAt_(glyphAt)
{
}

int TCloudFrames::CurrentFrame() const
{
    return cloud_.Frame;
}

void TCloudFrames::SetFrame(int frame)
{
    cloud_.SetFrame(frame);
}

// The frame and the axes are drawn into the cloud's own images first, and only then merged into a
// separate copy. Running out of memory while merging becomes a null image, which ExportTurn
// handles like any other failed frame.
QImage TCloudFrames::Render()
{
    if (!cloud_.Picture)
        return QImage();
    cloud_.DrawFrame();
    if (glyph_)
        cloud_.DrawAxes();
    try {
        return ComposePicture(cloud_.Picture->Bitmap(), glyph_ ? &cloud_.AxisImage->Bitmap() : nullptr,
                              glyphAt_);
    } catch (const std::bad_alloc &) {
        return QImage();
    }
}

TGifPalette TCloudFrames::Palette() const
{
    // The point colour also serves as the glyph colour, so the blended shades run from the
    // background to the point colour.
    std::vector<TColor> colors{cloud_.BackColor, cloud_.PointColor};
    for (int g = 0; g < cloud_.Groups.Count(); ++g)
        colors.push_back(cloud_.Groups.Get(g)->Color);
    return MakeGifPalette(colors, cloud_.BackColor, cloud_.PointColor);
}

namespace {

// What a worker hands back for one frame.
struct TEncoded {
    // Stays false when the file could not be written or memory ran out while indexing. Width,
    // height and indexes are filled for an animation only.
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indexes; // an animation's frame
};

} // namespace

TTurnResult ExportTurn(TFrameSource &frames, const TTurnJob &job, TExportFeedback &feedback)
{
    TTurnResult result;
    // Read before the first SetFrame, since it is both the first frame of the turn and the one to
    // go back to. From 350 with 72 frames the turn runs 350, 355, 0, 5 and so on to 345.
    const int start = frames.CurrentFrame();
    const std::vector<int> turn = TurnFrames(start, job.count);
    const int total = static_cast<int>(turn.size());
    const bool animation = job.format == ImageFormat::Gif;
    const QString base = FrameBaseName(job.chosenName);

    TWorkerPool pool(job.threads);
    // Frames drawn ahead of the one being finished: enough to keep every core encoding,
    // few enough to bound the memory of pictures in flight.
    const std::size_t ahead = static_cast<std::size_t>(std::max(2, 2 * pool.Threads()));
    struct TInFlight {
        QString file;
        std::future<TEncoded> encoded;
    };
    std::deque<TInFlight> inFlight;
    TGifWriter gif;
    bool gifOpen = false;
    int done = 0;
    bool stop = false;
    QSize firstSize;

    // The first failure reported keeps its file name. A frame that fails while the queue is
    // emptied after a stop request turns Cancelled into Failed.
    auto fail = [&](const QString &file) {
        if (result.outcome != TurnOutcome::Failed) {
            result.outcome = TurnOutcome::Failed;
            result.failedFile = file;
        }
        stop = true;
    };
    // Finishes the oldest frame in flight: its file is written, or its animation frame added.
    auto finishOldest = [&]() {
        TInFlight f = std::move(inFlight.front());
        inFlight.pop_front();
        // Blocks until the worker is done with this frame.
        TEncoded e = f.encoded.get();
        if (animation) {
            // After a failure the remaining animation frames are only waited for and dropped,
            // whereas still files that succeed are still listed.
            if (result.outcome == TurnOutcome::Failed)
                return;
            if (!e.ok) {
                fail(job.chosenName);
                return;
            }
            // The writer needs a size, which is known once the first frame is finished.
            if (!gifOpen) {
                gifOpen = gif.Open(job.chosenName, e.width, e.height, job.palette);
                if (!gifOpen) {
                    fail(job.chosenName);
                    return;
                }
            }
            // AddFrame takes a bare pointer and reads width x height bytes from it, so the sizes
            // must agree before the call.
            if (e.width != gif.Width() || e.height != gif.Height() ||
                e.indexes.size() != std::size_t(e.width) * std::size_t(e.height)) {
                fail(job.chosenName);
                return;
            }
            if (!gif.AddFrame(e.indexes.data(), job.gifDelay)) {
                fail(job.chosenName);
                return;
            }
        } else {
            if (!e.ok) {
                fail(f.file);
                return;
            }
            result.written << f.file;
        }
        ++done;
        // Once stop is set the feedback is not asked again, though frames still count as done. A
        // true answer gives Cancelled even on the last frame.
        if (!stop && feedback.Written(done, total)) {
            if (result.outcome == TurnOutcome::Done)
                result.outcome = TurnOutcome::Cancelled;
            stop = true;
        }
    };

    for (int i = 0; i < total && !stop; ++i) {
        const int frame = turn[static_cast<std::size_t>(i)];
        // The order matters: FrameShown announces a frame that is already current, and Render
        // draws whichever frame is current.
        frames.SetFrame(frame);
        feedback.FrameShown(frame);
        const QString file = animation ? job.chosenName : FrameFileName(base, frame, job.format);
        QImage picture = frames.Render();
        if (picture.isNull()) {
            fail(file);
            break;
        }
        if (i == 0)
            firstSize = picture.size();
        if (animation) {
            // Every frame of an animation has the size of the first (the picture may be resized
            // while the export runs).
            if (picture.size() != firstSize)
                picture = picture.scaled(firstSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            if (picture.isNull()) {
                fail(file);
                break;
            }
            // Workers only read the palette through this pointer into job, which stays valid
            // because the queue is emptied before the function returns.
            const TGifPalette *palette = &job.palette;
            inFlight.push_back({file, pool.Submit([picture, palette]() {
                                    TEncoded e;
                                    e.width = picture.width();
                                    e.height = picture.height();
                                    try {
                                        IndexPixels(picture, *palette, e.indexes);
                                        e.ok = true;
                                    } catch (const std::bad_alloc &) {
                                    }
                                    return e;
                                })});
        } else {
            const ImageFormat format = job.format;
            // Files may be completed out of order on disk; the list of written files follows the
            // queue and so stays in frame order.
            inFlight.push_back({file, pool.Submit([picture, file, format]() {
                                    TEncoded e;
                                    e.ok = WriteImageFile(picture, file, format);
                                    return e;
                                })});
        }
        // Finish what is ready, and wait for the oldest while too many are in flight.
        while (!inFlight.empty() && !stop &&
               (inFlight.size() >= ahead ||
                inFlight.front().encoded.wait_for(std::chrono::seconds(0)) ==
                    std::future_status::ready))
            finishOldest();
    }
    // Whatever is in flight is finished (its files stay), even after a stop.
    while (!inFlight.empty())
        finishOldest();

    if (animation) {
        // Only Close puts the file in place; a writer left unclosed is discarded by its
        // destructor. A turn without frames never opens the writer and ends as a failure.
        if (result.outcome == TurnOutcome::Done) {
            if (gifOpen && gif.Close())
                result.written << job.chosenName;
            else
                fail(job.chosenName);
        }
        // A stopped or failed animation is not written: the chosen file stays as it was.
    }
    // Failures above leave the loop instead of returning, so the starting frame is set again after
    // them too.
    frames.SetFrame(start);
    return result;
}

} // namespace vx
