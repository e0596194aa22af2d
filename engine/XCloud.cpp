/*
 * Holds the objects of a projection cloud as flat arrays: values and ranks parameter by parameter,
 * positions frame slot by frame slot, and names packed into a chunked byte pool. The constructor
 * sets the drawing defaults and then calls allocate, which weighs the estimate of CloudBytes
 * against MemoryAvailable before it builds the arrays and sets ok as its last step. The value and
 * rank accessors of TXCloud report a bad index through ShowEngineError, while TXPoint, a light
 * handle made of a cloud and an index, answers with a neutral value in silence.
 */
#include "XCloud.h"

#include "Messages.h"
#include "Vxres.h"
#include "XProject.h"
#include "XStorage.h"

#include <QFile>
#include <cstring>
#include <limits>
#include <sys/sysinfo.h>

namespace vx {

// The id the next TXGroup gets. It is one counter for the whole program and allocate sets it back
// to 0, so groups made before and after an allocation can carry the same id.
std::int16_t NextGroupId = 0;
int previousSelectionCount = 0;

void ShowListPlusError(int index)
{
    showMessage(MsgKind::Plain, Vxres::InvalidIndex + QStringLiteral(": ") + QString::number(index),
                Vxres::ListPlusError);
}

// ---- TXGroup ----

TXGroup::TXGroup() : Id(NextGroupId)
{
    ++NextGroupId;
}

// ---- Name pool ----

void TNamePool::reset(std::size_t m)
{
    at64_.clear();
    at64_.shrink_to_fit();
    wide_ = false;
    at32_.assign(m, 0xFFFFFFFFu);
    chunks_.clear();
    owned_.clear();
    used_ = 0;
}

// Positions take 4 bytes until one reaches 0xFFFFFFFF, the mark of a nameless entry in the narrow
// table. Then the whole table is moved to 64 bits, with that mark turned into None, and stays wide
// until reset.
void TNamePool::setPosition(std::size_t i, std::uint64_t pos)
{
    if (!wide_ && pos >= 0xFFFFFFFFu) {
        at64_.resize(at32_.size());
        for (std::size_t k = 0; k < at32_.size(); ++k)
            at64_[k] = at32_[k] == 0xFFFFFFFFu ? None : at32_[k];
        at32_.clear();
        at32_.shrink_to_fit();
        wide_ = true;
    }
    if (wide_)
        at64_[i] = pos;
    else
        at32_[i] = static_cast<std::uint32_t>(pos);
}

// Finds room for n bytes in one piece. The low ChunkBits bits of a position are the offset in a
// chunk and the rest is the chunk's number, so an entry of ordinary size may not cross a chunk
// end.
char *TNamePool::reserve(std::size_t n, std::uint64_t &pos)
{
    const std::uint64_t inChunk = used_ & (ChunkSize - 1);
    if (n > ChunkSize) {
        // A chunk run of its own, from the next chunk start.
        const std::size_t count = (n + ChunkSize - 1) / ChunkSize;
        // The rest of the current chunk stays unused. An entry of ChunkSize + 1 bytes gets two
        // chunks cut from one buffer, so its bytes run on without a gap, and the next entry opens
        // a new chunk.
        used_ = std::uint64_t(chunks_.size()) << ChunkBits;
        owned_.push_back(std::make_unique<char[]>(count * ChunkSize));
        for (std::size_t k = 0; k < count; ++k)
            chunks_.push_back(owned_.back().get() + k * ChunkSize);
        pos = used_;
        used_ += std::uint64_t(count) * ChunkSize;
        return place(pos);
    }
    if (inChunk + n > ChunkSize) // the entry would cross a chunk end
        used_ += ChunkSize - inChunk;
    if ((used_ >> ChunkBits) >= chunks_.size()) {
        used_ = std::uint64_t(chunks_.size()) << ChunkBits;
        owned_.push_back(std::make_unique<char[]>(ChunkSize));
        chunks_.push_back(owned_.back().get());
    }
    pos = used_;
    used_ += n;
    return place(pos);
}

namespace {
// Bytes PutVar needs for v, at 7 bits a byte: 1 up to 127, 2 up to 16383. The two must agree,
// because room is reserved by this count before PutVar writes.
int VarLength(std::uint64_t v)
{
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}
// Lowest 7 bits first, with the top bit set on every byte but the last: 300 becomes AC 02, since
// 300 & 0x7F is 2C and 300 >> 7 is 2.
char *PutVar(char *p, std::uint64_t v)
{
    while (v >= 0x80) {
        *p++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
}
// Undoes PutVar and returns the first byte after the number, where the text begins. It has no
// length to stop at, so p must stand at the start of an entry.
const char *GetVar(const char *p, std::uint64_t &v)
{
    v = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return p;
        shift += 7;
    }
}
} // namespace

// An entry is a head number and the text, one byte a character when all are below 0x100, otherwise
// UTF-16. The head is twice the length, plus 1 for UTF-16: three ASCII letters give head 6 and 4
// bytes in all, three Cyrillic ones head 7 and 7 bytes.
void TNamePool::set(std::size_t i, QStringView name)
{
    bool latin1 = true;
    for (const QChar ch : name)
        latin1 = latin1 && ch.unicode() < 0x100;
    const std::size_t chars = static_cast<std::size_t>(name.size());
    const std::size_t textBytes = latin1 ? chars : 2 * chars;
    const std::uint64_t head = (std::uint64_t(chars) << 1) | (latin1 ? 0 : 1);
    const std::size_t n = static_cast<std::size_t>(VarLength(head)) + textBytes;
    char *p = nullptr;
    std::uint64_t pos = position(i);
    if (pos != None) {
        // Written over the old entry when the new one is not longer.
        std::uint64_t oldHead;
        // The old room is worked out from the old entry's own head. After a shorter name is
        // written the bytes left over are forgotten, and a later longer name takes new room.
        const char *old = place(pos);
        const char *text = GetVar(old, oldHead);
        const std::size_t oldBytes =
            static_cast<std::size_t>(text - old) +
            static_cast<std::size_t>((oldHead >> 1) * ((oldHead & 1) ? 2 : 1));
        if (n <= oldBytes)
            p = place(pos);
    }
    if (!p) {
        p = reserve(n, pos);
        setPosition(i, pos);
    }
    p = PutVar(p, head);
    if (latin1) {
        for (const QChar ch : name)
            *p++ = static_cast<char>(ch.unicode());
    } else {
        std::memcpy(p, name.utf16(), textBytes);
    }
}

// The ends count from the start of the table, not from first: name i runs from ends[i - 1] to
// ends[i]. With ends 3, 3, 8 the names are characters 0 to 2, an empty one, and 3 to 7; the empty
// one still gets an entry of one byte.
void TNamePool::setRange(std::size_t first, std::size_t count, const char16_t *chars,
                         const std::uint64_t *ends)
{
    std::uint64_t begin = first == 0 ? 0 : ends[first - 1];
    for (std::size_t i = first; i < first + count; ++i) {
        const char16_t *s = chars + begin;
        const std::size_t n = static_cast<std::size_t>(ends[i] - begin);
        begin = ends[i];
        if (position(i) != None) {
            set(i, QStringView(s, qsizetype(n))); // an entry of its own to write over
            continue;
        }
        char16_t high = 0; // the bits of every character above Latin-1
        for (std::size_t k = 0; k < n; ++k)
            high |= s[k] & 0xFF00;
        const bool latin1 = high == 0;
        const std::uint64_t head = (std::uint64_t(n) << 1) | (latin1 ? 0 : 1);
        std::uint64_t pos;
        char *p = reserve(static_cast<std::size_t>(VarLength(head)) + (latin1 ? n : 2 * n), pos);
        setPosition(i, pos);
        p = PutVar(p, head);
        if (latin1) {
            for (std::size_t k = 0; k < n; ++k)
                p[k] = static_cast<char>(s[k]);
        } else {
            std::memcpy(p, s, 2 * n);
        }
    }
}

QString TNamePool::get(std::size_t i) const
{
    const std::uint64_t pos = position(i);
    if (pos == None)
        return QString();
    std::uint64_t head;
    const char *text = GetVar(place(pos), head);
    const qsizetype chars = static_cast<qsizetype>(head >> 1);
    if (head & 1) {
        QString s(chars, Qt::Uninitialized);
        // Copied as bytes, since the text follows a head of varying length and need not lie at an
        // even address.
        std::memcpy(s.data(), text, static_cast<std::size_t>(chars) * 2);
        return s;
    }
    return QString::fromLatin1(text, chars);
}

std::size_t TNamePool::bytes() const
{
    return at32_.capacity() * sizeof(std::uint32_t) + at64_.capacity() * sizeof(std::uint64_t) +
           chunks_.size() * ChunkSize;
}

// ---- Memory check ----

std::uint64_t CloudBytes(std::uint64_t m, std::uint64_t n, std::uint64_t slotCount)
{
    // Per object: values and ranks (8 per parameter), frame slots (4 per slot), group id,
    // selection, colour, listed flag (8) and the position of its name in the name pool (4; the
    // texts themselves are counted as they come).
    constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 4;
    // 0 stands for an empty cloud and also for a size too large to count, and MemoryAvailable
    // refuses both. The limits are tested by division, so no product can wrap. For 1000 objects,
    // 10 parameters and 1 slot: 80 + 4 + 8 + 4 = 96 bytes each, 96000 in all.
    if (m == 0)
        return 0;
    if (n > limit / 8 || slotCount > limit / 4)
        return 0;
    const std::uint64_t perObject = 8 * n + 4 * slotCount + 8 + 4;
    if (perObject > limit / m)
        return 0;
    return perObject * m;
}

namespace {
std::function<std::uint64_t()> &memoryProbe()
{
    static std::function<std::uint64_t()> probe;
    return probe;
}
} // namespace

// Replaces the source of the free-memory figure and returns the old one for the caller to put
// back. An empty probe makes MemoryAvailable ask the system again.
std::function<std::uint64_t()> SetMemoryProbe(std::function<std::uint64_t()> probe)
{
    std::function<std::uint64_t()> previous = std::move(memoryProbe());
    memoryProbe() = std::move(probe);
    return previous;
}

bool MemoryAvailable(std::uint64_t bytes)
{
    if (bytes == 0)
        return false;
    if (memoryProbe())
        return bytes <= memoryProbe()();
    std::uint64_t avail = 0;
    QFile f(QStringLiteral("/proc/meminfo"));
    // The file reports a size of 0: it is read whole, not line by line up to an end.
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray &line : lines)
            if (line.startsWith("MemAvailable:")) {
                // The number is padded with blanks, which simplified cuts down to one, so parts[1]
                // is the figure in units of 1024 bytes. Text that is no number gives 0 and leads
                // to the fallback below.
                const QList<QByteArray> parts = line.simplified().split(' ');
                if (parts.size() >= 2)
                    avail = parts[1].toULongLong() * 1024;
                break;
            }
    }
    if (avail == 0) {
        struct sysinfo si {
        };
        if (sysinfo(&si) == 0)
            avail = (static_cast<std::uint64_t>(si.freeram) + si.bufferram) * si.mem_unit;
    }
    if (avail == 0)
        return true; // unknown: let the allocation decide
    return bytes <= avail;
}

// ---- Construction ----

TXCloud::TXCloud(int pointCount, int paramCount, int pointSize, TColor backColor, TColor pointColor,
                 TXImage *axisImage, TXImage *picture)
    : st_(std::make_unique<Storage>())
{
    ParamCount = paramCount;
    PointCount = pointCount;
    DegreeFactor = 0.017453292f;
    // A projection plane needs two parameters. The constructor stops here without a message and
    // without calling allocate, and both counts keep the numbers given.
    if (PointCount < 1 || ParamCount < 2)
        return;

    Ort1 = 0;
    Ort2 = 1;
    Zoom = 1.0f;
    Scale = 0.0f;
    Frame = 0;
    Gamma = 0;
    RangeMax = RangeLow = 0.0f;
    OffsetX = OffsetY = 0;
    Margin = 5;
    PointColor = pointColor;
    BackColor = backColor;
    PointSize = DrawnPointSize(pointSize);
    DataLoaded = false;
    AutoProjection = true;
    MemorizeFrames = true;
    UseBmpFrames = false;
    SquareFrames = false;
    FlatMode = false;

    Picture = picture;
    if (Picture) {
        Picture->SetPenStyle(PenStyle::Solid);
        ResetImage(Picture, BackColor);
    }
    AxisImage = axisImage;
    if (AxisImage) {
        AxisImage->SetPenStyle(PenStyle::Solid);
        ResetImage(AxisImage, BackColor);
        AxisImage->SetPenColor(PointColor);
        AxisImage->SetFontColor(PointColor);
        AxisImage->SetFontSize(5);
    }

    CalcArea(false);

    // Comes last because allocate reads the colours, UseBmpFrames and the area size. After a
    // failure the object stays, with a PointCount of 0 that makes validPoint refuse every index.
    if (!allocate()) {
        ShowEngineError(Vxres::XCMemAllocError);
        PointCount = 0;
    }
}

bool TXCloud::allocate()
{
    const std::uint64_t m = static_cast<std::uint64_t>(PointCount);
    const std::uint64_t n = static_cast<std::uint64_t>(ParamCount);
    // One frame slot per object is always needed; the slots of memorised frames are counted when
    // frames are first memorised (MemorisedSlotsReady), since the window may turn memorising off
    // before any frame is projected.
    const std::uint64_t bytes = CloudBytes(m, n, 1);
    // A total of 0 means CloudBytes found nothing it could count. The second bound keeps the total
    // inside size_t, and with it products such as N * M.
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() / 2 ||
        !MemoryAvailable(bytes))
        return false;
    try {
        Storage &s = *st_;
        const std::size_t M = static_cast<std::size_t>(m), N = static_cast<std::size_t>(n);
        // Objects: values, ranks, frame slots, group, selection, colour, name.
        s.values.allocate(N * M);
        s.ranks.allocate(N * M);
        // The 360 slots are reserved address space only (calloc) until frames are written, and
        // are reserved only when they would fit; otherwise one slot, and memorising is checked
        // again when frames are first memorised.
        slots_ = 0;
        // An object takes 2 bytes in fx and 2 in fy for each slot, hence the 4. If fx fits but fy
        // throws, slots_ is 0 and both are made again with one slot, so their lengths match.
        if (MemoryAvailable(bytes + static_cast<std::uint64_t>(M) * FrameCount * 4)) {
            try {
                s.fx.allocate(FrameCount * M);
                s.fy.allocate(FrameCount * M);
                slots_ = FrameCount;
            } catch (const std::bad_alloc &) {
                slots_ = 0;
            }
        }
        if (slots_ == 0) {
            s.fx.allocate(M);
            s.fy.allocate(M);
            slots_ = 1;
        }
        slotsChecked_ = false;
        s.groupId.allocate(M);
        s.selected.allocate(M);
        s.color.allocate(M);
        for (std::size_t i = 0; i < M; ++i) {
            s.groupId[i] = -1;
            s.color[i] = PointColor;
        }
        s.objectsChanged();
        s.names.reset(M);
        Listed.assign(M, 0);

        // The old groups go before the counter restarts, so that none of them is left holding an
        // id a new group will be given.
        Groups.Clear();
        NextGroupId = 0;

        Normal.assign(N, 0.0f);
        FrameNormal.assign(N, 0.0f);
        RotationVector.assign(N, 0.0f);
        OrtProj1.assign(N, 0.0f);
        OrtProj2.assign(N, 0.0f);
        BasisU.assign(N, 0.0f);
        BasisV.assign(N, 0.0f);
        Projected.fill(0);
        BmpReady.fill(0);
        ParamNames.clear();
        for (std::size_t j = 0; j < N; ++j)
            ParamNames.append(QString());
        // In FrameNormals the numbers of one parameter lie in a row: GetNormalCos reads frame k of
        // parameter j at j * FrameCount + k.
        FrameNormals.assign(N * FrameCount, 0.0f);
        FrameU.assign(N * FrameCount, 0.0f);
        FrameV.assign(N * FrameCount, 0.0f);
        GlyphX.assign(N, 0.0f);
        GlyphY.assign(N, 0.0f);
        ParamMax.assign(N, 0.0f);
        ParamMin.assign(N, 0.0f);
        ParamMid.assign(N, 0.0f);
        s.ranked.assign(N, 0);
        s.work.assign(N, 0.0f);
        s.pu.assign(N, 0.0f);
        s.pv.assign(N, 0.0f);
        s.projectScratch.assign(detail::ProjectScratchSize, 0.0f);

        FrameImage.SetSize(static_cast<int>(AreaWidth), static_cast<int>(AreaHeight));
        FrameImage.SetPenStyle(PenStyle::Solid);
        ResetImage(&FrameImage, BackColor);

        s.bmp.assign(FrameCount, QImage());
        s.bmpSlots = UseBmpFrames;
        s.ok = true;
    } catch (const std::bad_alloc &) {
        return false;
    } catch (const std::length_error &) {
        return false;
    }
    return true;
}

TXCloud::~TXCloud() = default;

// ---- Bounds-tested accessors ----

bool TXCloud::validPoint(int i) const
{
    return st_->ok && i >= 0 && i < PointCount;
}

bool TXCloud::validParam(int j) const
{
    return st_->ok && j >= 0 && j < ParamCount;
}

void TXCloud::SetValue(int i, int j, float value)
{
    if (!validPoint(i) || !validParam(j)) {
        ShowEngineError(Vxres::InvalidIndex);
        return;
    }
    // The values of one parameter lie side by side, as the ranks do: with 1000 objects, object 5
    // of parameter 2 is at 2005. The cast comes before the product, which could exceed int.
    st_->values[static_cast<std::size_t>(j) * PointCount + i] = value;
}

void TXCloud::SetParamValues(int j, const float *values)
{
    if (!validParam(j) || PointCount < 1) {
        ShowEngineError(Vxres::InvalidIndex);
        return;
    }
    std::copy(values, values + PointCount, st_->values.data() + std::size_t(j) * PointCount);
}

void TXCloud::SetNames(int first, int count, const char16_t *chars, const std::uint64_t *ends)
{
    // Written as a subtraction because first + count could exceed int. With 10 objects and a count
    // of 4, first may be at most 6.
    if (first < 0 || count < 0 || first > PointCount - count) {
        ShowEngineError(Vxres::InvalidIndex);
        return;
    }
    st_->names.setRange(std::size_t(first), std::size_t(count), chars, ends);
}

void TXCloud::SetParamRanks(int j, const std::int32_t *ranks)
{
    if (!validParam(j) || PointCount < 1) {
        ShowEngineError(Vxres::InvalidIndex);
        return;
    }
    std::copy(ranks, ranks + PointCount, st_->ranks.data() + std::size_t(j) * PointCount);
}

float TXCloud::GetValue(int i, int j) const
{
    if (!validPoint(i) || !validParam(j)) {
        ShowEngineError(Vxres::InvalidIndex);
        return 0.0f;
    }
    return st_->values[static_cast<std::size_t>(j) * PointCount + i];
}

void TXCloud::SetRank(int i, int j, std::int32_t rank)
{
    if (!validPoint(i) || !validParam(j)) {
        ShowEngineError(Vxres::InvalidIndex);
        return;
    }
    st_->ranks[static_cast<std::size_t>(j) * PointCount + i] = rank;
}

std::int32_t TXCloud::GetRank(int i, int j) const
{
    if (!validPoint(i) || !validParam(j)) {
        ShowEngineError(Vxres::InvalidIndex);
        return 0;
    }
    return st_->ranks[static_cast<std::size_t>(j) * PointCount + i];
}

// The index is tested here because the methods of TXPoint do not test it. The handle points to
// this cloud and must not be used after it is gone.
TXPoint TXCloud::GetPoint(int i)
{
    if (!validPoint(i)) {
        ShowEngineError(Vxres::InvalidIndex);
        return TXPoint();
    }
    return TXPoint(this, i);
}

// Reads the normal kept for a frame, not the Normal array that SetNormal writes, so a value just
// set does not show up here by itself.
float TXCloud::GetNormalCos(int j) const
{
    if (!validParam(j)) {
        ShowEngineError(Vxres::InvalidIndex);
        return 0.0f;
    }
    return FrameNormals[static_cast<std::size_t>(j) * FrameCount + frameIndex()];
}

void TXCloud::SetNormal(int j, float value)
{
    if (!validParam(j)) {
        ShowEngineError(Vxres::InvalidIndex);
        return;
    }
    Normal[static_cast<std::size_t>(j)] = value;
}

void TXCloud::SetRanked(int j, std::uint8_t flag)
{
    if (!validParam(j)) {
        ShowEngineError(Vxres::SetRankedError + QStringLiteral(".\n") + Vxres::InvalidIndex);
        return;
    }
    st_->ranked[static_cast<std::size_t>(j)] = flag;
}

std::uint8_t TXCloud::GetRanked(int j) const
{
    if (!validParam(j)) {
        ShowEngineError(Vxres::GetRankedError + QStringLiteral(".\n") + Vxres::InvalidIndex);
        return 0;
    }
    return st_->ranked[static_cast<std::size_t>(j)];
}

void TXCloud::SetOrt1(int j)
{
    if (!validParam(j)) {
        ShowEngineError(Vxres::SetNumOrt1Error + QStringLiteral(" (") + QString::number(j) +
                        QStringLiteral(")"));
        return;
    }
    Ort1 = j;
}

void TXCloud::SetOrt2(int j)
{
    if (!validParam(j)) {
        ShowEngineError(Vxres::SetNumOrt2Error + QStringLiteral(" (") + QString::number(j) +
                        QStringLiteral(")"));
        return;
    }
    Ort2 = j;
}

// Gives direct access to a run of PointCount values. A bad j gives null without a message, so the
// caller has to test for it.
const float *TXCloud::ParamValues(int j) const
{
    if (!validParam(j))
        return nullptr;
    return st_->values.data() + static_cast<std::size_t>(j) * PointCount;
}

const std::int32_t *TXCloud::ParamRanks(int j) const
{
    if (!validParam(j))
        return nullptr;
    return st_->ranks.data() + static_cast<std::size_t>(j) * PointCount;
}

// After allocate there are 1 or FrameCount slots, so a frame number above 0 is a valid slot only
// in the second case.
const std::int16_t *TXCloud::SlotX(int slot) const
{
    if (!st_->ok || slot < 0 || slot >= slots_)
        return nullptr;
    return st_->fx.data() + static_cast<std::size_t>(slot) * PointCount;
}

const std::int16_t *TXCloud::SlotY(int slot) const
{
    if (!st_->ok || slot < 0 || slot >= slots_)
        return nullptr;
    return st_->fy.data() + static_cast<std::size_t>(slot) * PointCount;
}

bool TXCloud::HasBmpFrame(int k) const
{
    return st_->ok && k >= 0 && k < FrameCount && st_->bmpSlots &&
           !st_->bmp[static_cast<std::size_t>(k)].isNull();
}

// ---- TXPoint ----

QString TXPoint::Name() const
{
    if (!cloud_)
        return QString();
    const auto &s = *cloud_->st_;
    if (s.names.has(static_cast<std::size_t>(index_)))
        return s.names.get(static_cast<std::size_t>(index_));
    return Vxres::XCObject + QLatin1Char(' ') + QString::number(index_);
}

void TXPoint::SetName(QStringView name)
{
    if (!cloud_)
        return;
    cloud_->st_->names.set(static_cast<std::size_t>(index_), name);
}

std::int16_t TXPoint::GroupId() const
{
    return cloud_ ? cloud_->st_->groupId[static_cast<std::size_t>(index_)] : std::int16_t(-1);
}

// Changes the id alone: the object's colour stays as it was, and objectsChanged is not called as
// it is in SetSelected and SetColor.
void TXPoint::SetGroupId(std::int16_t id)
{
    if (cloud_)
        cloud_->st_->groupId[static_cast<std::size_t>(index_)] = id;
}

std::uint8_t TXPoint::Selected() const
{
    return cloud_ ? cloud_->st_->selected[static_cast<std::size_t>(index_)] : std::uint8_t(0);
}

void TXPoint::SetSelected(std::uint8_t selected)
{
    if (cloud_) {
        cloud_->st_->selected[static_cast<std::size_t>(index_)] = selected ? 1 : 0;
        cloud_->st_->objectsChanged();
    }
}

TColor TXPoint::Color() const
{
    return cloud_ ? cloud_->st_->color[static_cast<std::size_t>(index_)] : TColor(0);
}

void TXPoint::SetColor(TColor color)
{
    if (cloud_) {
        cloud_->st_->color[static_cast<std::size_t>(index_)] = color;
        cloud_->st_->objectsChanged();
    }
}

// A bad j gives 0 without a message, unlike in TXCloud::GetValue.
float TXPoint::Value(int j) const
{
    if (!cloud_ || j < 0 || j >= cloud_->ParamCount)
        return 0.0f;
    return cloud_->st_->values[static_cast<std::size_t>(j) * cloud_->PointCount + index_];
}

std::int32_t TXPoint::Rank(int j) const
{
    if (!cloud_ || j < 0 || j >= cloud_->ParamCount)
        return 0;
    return cloud_->st_->ranks[static_cast<std::size_t>(j) * cloud_->PointCount + index_];
}

// With 1000 objects, object 7 in slot 3 is at 3007. While the cloud has a single slot, any other
// slot number gives 0.
std::int16_t TXPoint::FrameX(int slot) const
{
    if (!cloud_ || slot < 0 || slot >= cloud_->slots_)
        return 0;
    return cloud_->st_->fx[static_cast<std::size_t>(slot) * cloud_->PointCount + index_];
}

std::int16_t TXPoint::FrameY(int slot) const
{
    if (!cloud_ || slot < 0 || slot >= cloud_->slots_)
        return 0;
    return cloud_->st_->fy[static_cast<std::size_t>(slot) * cloud_->PointCount + index_];
}

} // namespace vx
