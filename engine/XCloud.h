// The point cloud: M objects with N parameters, the geometry of the 360 frames of a turn, the
// frame caches, drawing of a frame and of the axes glyph, and the rank transform.
//
// Storage is by columns: the values of parameter j are contiguous (object i at j*M+i), ranks
// likewise, and the frame offsets of one slot are contiguous (slot*M+i). Objects are reached
// through light handles: GetPoint(i) returns a TXPoint that reads and writes object i in place:
//
//     cloud->GetPoint(i).SetName(text);
//     if (cloud->GetPoint(i).GroupId() < 0) ...
//
// A handle from a bad index is null (operator bool false); it reads defaults and ignores writes.
// Handles stay valid while the cloud lives.
//
// The public fields carry the names the rest of the program uses. The view reads ParamNames,
// Listed, DataLoaded, Zoom, Gamma, Ort1, Ort2, Frame and the four switches directly, and writes
// Zoom, Gamma and DataLoaded directly; everything else changes only through the operations.
#pragma once

#include "ListPlus.h"
#include "XImage.h"
#include "XUtil.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

class TXCloud;

constexpr int FrameCount = 360;
// Largest point size drawn. The picture options offer 0..10; a settings store or a project file
// may hold any number, and a radius of thousands made shapes of gigabytes and froze the program.
constexpr int MaxPointSize = 100;
// A point size as drawn: 0..MaxPointSize.
constexpr int DrawnPointSize(int pointSize)
{
    return pointSize < 0 ? 0 : pointSize > MaxPointSize ? MaxPointSize : pointSize;
}

// Process-wide counter of group ids; the TXCloud constructor resets it to 0.
extern std::int16_t NextGroupId;
// Number of objects hit by the last selection rectangle (of whatever cloud).
extern int previousSelectionCount;

// A handle to object i of a cloud.
class TXPoint
{
public:
    TXPoint() = default;
    TXPoint(TXCloud *cloud, int index) : cloud_(cloud), index_(index) {}

    explicit operator bool() const { return cloud_ != nullptr; }
    bool IsNull() const { return cloud_ == nullptr; }
    int Index() const { return index_; }

    QString Name() const;
    void SetName(QStringView name);
    std::int16_t GroupId() const;
    void SetGroupId(std::int16_t id);
    std::uint8_t Selected() const;
    void SetSelected(std::uint8_t selected);
    TColor Color() const;
    void SetColor(TColor color);

    // Read-only views of the object's data (0 for a bad parameter or slot).
    float Value(int j) const;
    std::int32_t Rank(int j) const;
    std::int16_t FrameX(int slot) const;
    std::int16_t FrameY(int slot) const;

private:
    TXCloud *cloud_ = nullptr;
    int index_ = -1;
};

// A named group of objects; members are the objects whose GroupId equals Id.
class TXGroup
{
public:
    TXGroup(); // Id from NextGroupId, which is then incremented
    std::int16_t Id;
    QString Name;
    TColor Color = 0;
    QStringList Note;
};

// A rectangle in picture coordinates, normalised by the caller (Left <= Right, Top <= Bottom).
struct TXRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The list the selection fills (the window's check list of selected objects). Its k-th item
// stands for the k-th listed object; the item's text (k, ". ", the name) is the list's to make.
class TSelectionList
{
public:
    virtual ~TSelectionList() = default;
    // Empties the list before a new rectangle's hits are appended.
    virtual void Clear() = 0;
    // Appends a checked item for object i (hits arrive in cloud order).
    virtual void AddChecked(int object) = 0;
    // The last hit has been appended.
    virtual void Done() {}
};

// The mapping of flat mode (see GetFlatTransform).
struct TXFlatTransform {
    float Scale = 1.0f;
    int OffsetX = 0;
    int OffsetY = 0;
    int CentreA = 0; // centre of Ort1's range, truncated
    int CentreB = 0; // centre of Ort2's range, truncated
};

class TXCloud
{
public:
    // M objects, N parameters, point size, background and point colours, the window's axes glyph
    // image and picture (not owned). A cloud that cannot be built (M < 1, N < 2) stays empty;
    // one whose arrays do not fit in memory reports XCMemAllocError and gets PointCount 0.
    TXCloud(int pointCount, int paramCount, int pointSize, TColor backColor, TColor pointColor,
            TXImage *axisImage, TXImage *picture);
    ~TXCloud();
    TXCloud(const TXCloud &) = delete;
    TXCloud &operator=(const TXCloud &) = delete;

    // ---- Sizes and data ----
    int ParamCount = 0;
    int PointCount = 0;
    QStringList ParamNames;
    TListPlus<TXGroup> Groups;
    std::vector<std::uint8_t> Listed; // per object
    bool DataLoaded = false;

    // ---- View settings ----
    TColor PointColor = 0xFFFFFF;
    TColor BackColor = 0;
    int PointSize = 0;
    float Zoom = 1.0f;
    int Gamma = 0;
    int Ort1 = 0;
    int Ort2 = 1;
    bool AutoProjection = true;
    bool MemorizeFrames = true;
    bool UseBmpFrames = false;
    bool SquareFrames = false;
    bool FlatMode = false;

    // ---- Geometry (float[N] each); frame tables float[N*360] at j*360+k ----
    std::vector<float> Normal, FrameNormal, RotationVector, OrtProj1, OrtProj2, BasisU, BasisV;
    std::vector<float> FrameNormals, FrameU, FrameV;
    int Frame = 0;
    float DegreeFactor = 0.017453292f;

    // ---- Frames and caches ----
    std::array<std::uint8_t, FrameCount> Projected{};
    std::array<std::uint8_t, FrameCount> BmpReady{};
    std::vector<float> ParamMax, ParamMin, ParamMid;
    float RangeMax = 0.0f; // the largest maximum of the parameters
    float RangeLow = 0.0f; // the smallest minimum of the parameters
    float Scale = 0.0f;

    // ---- Drawing state ----
    TXImage *Picture = nullptr;   // not owned
    TXImage *AxisImage = nullptr; // not owned
    TXImage FrameImage;           // owned off-screen image of the area size
    float AreaWidth = 0.0f;
    float AreaHeight = 0.0f;
    int AreaLeft = 0;
    int AreaTop = 0;
    int Margin = 5;
    int OffsetX = 0;
    int OffsetY = 0;
    std::vector<float> GlyphX, GlyphY;

    // ---- Counters (for tests and diagnostics) ----
    long long ProjectionCount = 0; // ProjectFrame calls
    long long PaintCount = 0;      // PaintFrame and PaintFlat calls
    long long MaskPaintCount = 0;  // of them, painted through the occupancy mask
    // Paints every frame in the exact order of the objects even where the order cannot be seen
    // (tests compare the faster paths with it).
    bool ForceExactOrder = false;

    // ---- Bounds-tested accessors (bad index: ShowEngineError, no effect, 0 / null) ----
    void SetValue(int i, int j, float value);
    float GetValue(int i, int j) const;
    void SetRank(int i, int j, std::int32_t rank);
    // The values (ranks) of parameter j for every object at once: PointCount numbers.
    void SetParamValues(int j, const float *values);
    void SetParamRanks(int j, const std::int32_t *ranks);
    // The names of objects first .. first + count - 1 at once, as SetName gives them one by one:
    // object i's name is chars[ends[i - 1] .. ends[i]) (from 0 for object 0). A bad range:
    // ShowEngineError, no effect.
    void SetNames(int first, int count, const char16_t *chars, const std::uint64_t *ends);
    std::int32_t GetRank(int i, int j) const;
    TXPoint GetPoint(int i);
    float GetNormalCos(int j) const;
    void SetNormal(int j, float value);
    void SetRanked(int j, std::uint8_t flag);
    std::uint8_t GetRanked(int j) const;
    void SetOrt1(int j);
    void SetOrt2(int j);

    // Number of frame slots per object: 360 while MemorizeFrames, else 1.
    int SlotCount() const { return slots_; }
    // Column views (valid for 0 <= j < N, 0 <= slot < SlotCount(); null otherwise).
    const float *ParamValues(int j) const;
    const std::int32_t *ParamRanks(int j) const;
    const std::int16_t *SlotX(int slot) const;
    const std::int16_t *SlotY(int slot) const;
    // Whether bitmap k of the bitmap frames holds a picture.
    bool HasBmpFrame(int k) const;

    // ---- Projection geometry ----
    void GenerateNormal();
    void TakeFrameNormal();
    void ComputeBasis();
    void ComputeRotationVector();
    void RotateNormal(int k);
    void ComputeFrames();
    void StepFrame(int d);
    void SetFrame(int k);

    // ---- Frames and caches ----
    void ComputeRanges();
    bool ComputeScale();
    // The drawing area from the picture; with resize also FrameImage, and with bitmap frames on
    // the check that a whole turn of bitmaps of the new area fits the memory the machine has
    // (if not: bitmap frames off, XCMemAllocError).
    void CalcArea(bool resize);
    void ProjectFrame(int k);
    void ClearProjected();
    void ClearBmpReady();
    void Reproject();
    void Rebuild();
    void ApplyNormal();
    void ApplyDirection();
    void ApplyRanking();
    void ApplyZoom();
    void Resize();
    void DrawFrame();
    void SetAutoProjection(bool on);
    void SetMemorizeFrames(bool on);
    void SetUseBmpFrames(bool on);
    void SetSquareFrames(bool on);
    void SetOffset(int dx, int dy);
    void SetFlatMode(bool on);

    // ---- Drawing ----
    void PaintFrame(TXImage *image, int slot, int top, int left);
    void PaintFlat();
    TXFlatTransform GetFlatTransform() const;
    void DrawAxes();
    void SetPicOptions(TColor pointColor, TColor backColor, int pointSize);
    // Marks the objects strictly inside rect (picture coordinates) as the picture places them,
    // refills list (may be null), redraws when the selection changed; returns the hit count and
    // tells through anyGrouped (may be null) whether a hit object belongs to a group.
    int SelectInRect(const TXRect &rect, TSelectionList *list, bool *anyGrouped);
    // The topmost object (the highest index) whose drawn ring, disc or pixel covers the picture
    // point (x, y) in the frame shown; -1 when none does.
    int ObjectAt(int x, int y);

    // ---- Ranking ----
    void RankParam(int j);
    // Ranks the parameters listed, several side by side on the engine's threads when there is
    // enough work (as many as RankBatch(), fewer when their scratch memory does not fit); the
    // ranks are those of RankParam. A parameter whose scratch cannot be had keeps its ranks, and the
    // failure is shown once.
    void RankParams(const std::vector<int> &params);
    // How many parameters RankParams ranks side by side for this cloud: the engine's threads
    // once objects times parameters reach the size where a frame's work is split, else 1.
    int RankBatch() const;

    // The flat arrays of the objects (opaque outside the engine).
    struct Storage;

private:
    friend class TXPoint;

    bool validPoint(int i) const;
    bool validParam(int j) const;
    int frameIndex() const; // Frame, kept inside 0..359 for table reads
    // The slot that holds the offsets of the frame shown, projected into it first when the slot
    // holds another frame (a frame shown from its bitmap is not projected again).
    int shownSlot();
    // Calls fn(i, x, y) for every object in cloud order with its position in the picture as the
    // drawing places it (the frame shown, or the flat picture).
    template <class Fn> void visitShownPositions(Fn fn);
    bool allocate();
    // Before frames are memorised: whether the 360 slots of every object fit in free memory
    // (checked once, allocated when missing); when not, memorising and automatic projection are
    // turned off with XCMemAllocError, and frames are projected when shown.
    bool memorisedSlotsReady();
    // Projects every frame (or those not projected) while automatic projection is on, the
    // frames spread over the engine's threads.
    void projectAllFrames(bool onlyMissing);
    // Told of the offsets of each block of objects as soon as a projection has stored them:
    // start(part) once per part of the projection before its blocks, block(part, offsets) for
    // each block of the part (engine-internal, see XStorage.h).
    struct BlockSink;
    // ProjectFrame in the given number of parts, each block of offsets handed to sink (may be
    // null); false when nothing was projected.
    bool projectFrame(int k, int parts, const BlockSink *sink);
    // When the occupancy mask can paint the frame: projects frame k and paints it into image
    // (as PaintFrame with top, left) block by block while the offsets are in the cache; false,
    // with nothing done, when the frame needs the exact order painter.
    bool paintProjecting(int k, TXImage *image, int top, int left);
    void areaFromPicture(); // the drawing area of CalcArea
    void releaseBitmaps();  // frees every bitmap frame and marks them stale

    std::unique_ptr<Storage> st_;
    int slots_ = 0;
    bool slotsChecked_ = false;
};

} // namespace vx
