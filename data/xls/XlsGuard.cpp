#include "XlsGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace vx::xls {

namespace {

constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kDirEntrySize = 128;
constexpr std::uint32_t kMaxRecordSize = 8224; // FreeXL's record buffer
constexpr std::uint32_t kMaxXfRecords = 8192;  // FreeXL's XF table
constexpr std::uint32_t kMaxFormats = 2048;    // FreeXL's date format table
// Formula cells of a workbook whose cached results are kept (some tens of bytes each).
constexpr std::uint64_t kMaxFormulaCells = kMaxWorkbookCells / 8;

// BIFF record types FreeXL interprets.
enum : std::uint16_t {
    RecFormula = 0x0006,
    RecEof = 0x000A,
    RecCodePage = 0x0042,
    RecDateMode = 0x0022,
    RecFilePass = 0x002F,
    RecContinue = 0x003C,
    RecSheet = 0x0085,
    RecMulRk = 0x00BD,
    RecXf = 0x00E0,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecDimension = 0x0200,
    RecNumber = 0x0203,
    RecLabel = 0x0204,
    RecBoolErr = 0x0205,
    RecString = 0x0207,
    RecArray = 0x0221,
    RecTable = 0x0236,
    RecShrFmla = 0x04BC,
    RecRk = 0x027E,
    RecFormat = 0x041E,
    RecBof = 0x0809,
};

std::uint16_t u16(const unsigned char *p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

double f64(const unsigned char *p)
{
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

GuardResult fail(GuardVerdict v, const char *reason)
{
    return GuardResult{v, reason};
}

struct SheetInfo {
    std::uint32_t offset = 0;  // stream offset of its BOF record
    bool hasDimension = false; // a DIMENSION record was met in its substream
    std::uint32_t rows = 0;    // declared by DIMENSION, or grown from undeclared cells
    std::uint32_t columns = 0;
    bool undeclaredCells = false; // cells met before any DIMENSION
    std::uint64_t allocated = 0;  // cells of the array FreeXL holds for it
    std::vector<std::uint64_t> ownsText; // bit per cell: FreeXL holds a text it allocated
};

// Where the bytes of a stream copy lie in the file image: chunk k of `chunk` bytes starts at
// image offset chunks[k].
struct StreamMap {
    unsigned char *image = nullptr;
    std::vector<std::size_t> chunks;
    std::uint32_t chunk = 512;
};

// Walks the BIFF record stream as FreeXL's first pass does. With repair on, a shared string too
// long for FreeXL (spread over more than two records) is shortened in the stream and the image:
// it keeps the characters of its first two records, the records after them are turned into
// strings of their own, and the string count and the LABELSST indexes are moved to match.
class BiffWalker
{
public:
    BiffWalker(unsigned char *stream, std::size_t size, bool miniStream, StreamMap *map,
               WorkbookFormulas *formulas, WorkbookDates *dates)
        : s_(stream), n_(size), mini_(miniStream), map_(map), formulas_(formulas), dates_(dates)
    {
    }

    GuardResult run();
    std::uint64_t patches() const { return patches_; }

private:
    GuardResult record(std::uint16_t type, std::uint32_t base, const unsigned char *d,
                       std::uint32_t size);
    GuardResult sst(std::uint64_t at, const unsigned char *d, std::uint32_t size);
    // Writes into the stream copy and the image (repair only).
    void put16(std::uint64_t pos, std::uint16_t v);
    void put32(std::uint64_t pos, std::uint32_t v);
    // Turns the start of the record payload at `at` into the header of a string of `chars`
    // single-byte characters, counted as one more shared string.
    void junkString(std::uint64_t at, std::uint32_t chars);
    // A cell record; ownsText: FreeXL allocates a text for the value (a LABEL, a date or time).
    GuardResult cell(std::uint16_t row, std::uint16_t col, bool ownsText);
    // Cached results of formula cells: the FORMULA record, and the STRING record (with its
    // CONTINUE records) that holds a text result.
    GuardResult formula(const unsigned char *d, std::uint32_t size);
    void formulaString(const unsigned char *d, std::uint32_t size);
    void formulaStringContinue(const unsigned char *d, std::uint32_t size);
    void appendBytes(const unsigned char *d, std::uint64_t chars, bool utf16);
    void finishString();
    void dropPendingString();
    // A numeric cell whose XF index lies at stream offset xfPos.
    GuardResult numeric(std::uint16_t row, std::uint16_t col, std::uint64_t xfPos, bool isInteger,
                        std::int64_t intValue, double value);
    FormatKind xfKind(std::uint16_t xf) const;
    // Unicode string header (flags and optional fields) at d[p]; advances p.
    static bool unicodeHeader(const unsigned char *d, std::uint32_t size, std::uint64_t &p,
                              bool &utf16, std::uint64_t &extra);

    unsigned char *s_;
    std::size_t n_;
    bool mini_;
    StreamMap *map_; // null: check only
    std::uint64_t patches_ = 0;
    WorkbookFormulas *formulas_; // null: results are not kept
    WorkbookDates *dates_;       // null (or no repair): date cells are left to FreeXL
    std::uint64_t dateCells_ = 0;
    int undeclaredSheets_ = 0; // sheets with cells before any DIMENSION
    std::uint64_t formulaCells_ = 0;
    std::uint16_t codePage_ = 1252;
    // A text result whose STRING record is still to come, or whose characters continue.
    bool stringPending_ = false;
    bool stringOpen_ = false; // STRING read, characters missing (CONTINUE expected)
    int stringSheet_ = -1;
    std::uint32_t stringKey_ = 0;
    std::uint64_t stringLeft_ = 0;
    std::u16string stringText_;

    int okBof_ = -1; // -1 first BOF expected, 1 inside a substream, 0 between substreams
    int biffVersion_ = 0;
    std::uint16_t prevType_ = 0;
    std::vector<SheetInfo> sheets_;
    int active_ = -1;
    std::uint32_t bofCount_ = 0;
    std::uint64_t cells_ = 0;
    std::uint64_t dateSteps_ = 0;
    std::vector<std::uint16_t> xfFormats_;
    struct Format {
        std::uint16_t index;
        FormatKind kind;
    };
    std::vector<Format> formats_;

    // Shared string table state.
    bool sstStarted_ = false;
    std::uint64_t sstCount_ = 0;
    std::uint64_t sstIndex_ = 0;
    std::uint64_t pendingLen_ = 0; // characters of a string split across records
    std::uint64_t pendingOff_ = 0;
    std::uint64_t pendingSkip_ = 0;
    std::uint64_t pendingHeader_ = 0; // stream offset of the split string's length field
    std::uint64_t countPos_ = 0;      // stream offset of the SST string count
    // The dropped rest of a shortened string: characters and trailing formatting bytes.
    bool tail_ = false;
    std::uint64_t tailChars_ = 0;
    std::uint64_t tailExtra_ = 0;
    // For each inserted string, the original index of the string that follows it.
    std::vector<std::uint64_t> shiftFrom_;
};

void BiffWalker::put16(std::uint64_t pos, std::uint16_t v)
{
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t q = pos + i;
        const unsigned char b = (v >> (8 * i)) & 0xFF;
        s_[q] = b;
        map_->image[map_->chunks[q / map_->chunk] + q % map_->chunk] = b;
    }
    ++patches_;
}

void BiffWalker::put32(std::uint64_t pos, std::uint32_t v)
{
    put16(pos, std::uint16_t(v & 0xFFFF));
    put16(pos + 2, std::uint16_t(v >> 16));
}

void BiffWalker::junkString(std::uint64_t at, std::uint32_t chars)
{
    put16(at, std::uint16_t(chars));
    s_[at + 2] = 0; // single-byte characters, no formatting
    map_->image[map_->chunks[(at + 2) / map_->chunk] + (at + 2) % map_->chunk] = 0;
    shiftFrom_.push_back(sstIndex_ - shiftFrom_.size());
    ++sstIndex_;
    ++sstCount_;
    put32(countPos_, std::uint32_t(sstCount_));
}

bool BiffWalker::unicodeHeader(const unsigned char *d, std::uint32_t size, std::uint64_t &p,
                               bool &utf16, std::uint64_t &extra)
{
    if (p + 1 > size)
        return false;
    const unsigned char mask = d[p];
    ++p;
    utf16 = (mask & 0x01) != 0;
    std::uint64_t richRuns = 0, extSize = 0;
    if (mask & 0x08) {
        if (p + 2 > size)
            return false;
        richRuns = u16(d + p);
        p += 2;
    }
    if (mask & 0x04) {
        if (p + 4 > size)
            return false;
        extSize = u32(d + p);
        p += 4;
    }
    extra = extSize + richRuns * 4;
    return true;
}

GuardResult BiffWalker::run()
{
    std::uint64_t pos = 0;
    while (true) {
        if (pos + 4 > n_)
            break; // end of stream
        const std::uint16_t type = u16(s_ + pos);
        const std::uint32_t size = u16(s_ + pos + 2);
        if (!mini_ && type == 0 && size == 0)
            break; // FreeXL's alternative end mark
        if (size > kMaxRecordSize)
            return fail(GuardVerdict::Malformed, "record too long");
        if (pos + 4 + size > n_)
            return fail(GuardVerdict::Malformed, "record beyond the stream");
        GuardResult r = record(type, std::uint32_t(pos), s_ + pos + 4, size);
        if (!r.ok())
            return r;
        pos += 4 + size;
    }
    if (okBof_ == -1)
        return fail(GuardVerdict::Malformed, "no BOF record");
    if (formulas_)
        formulas_->sheets.resize(sheets_.size());

    // FreeXL sizes every sheet without DIMENSION from its cells, then allocates the cells of the
    // sheet active at the end of the stream (not of that sheet): only that one may hold cells.
    // The array that sheet held before is lost, with its cells (on a 65536 x 255 sheet, 255 MB
    // at every open): a sheet without DIMENSION is accepted only while that array is empty.
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        SheetInfo &sh = sheets_[i];
        if (sh.hasDimension)
            continue;
        if (active_ < 0)
            return fail(GuardVerdict::Malformed, "sheet without dimensions");
        if (sh.undeclaredCells && int(i) != active_)
            return fail(GuardVerdict::Malformed, "cells of a sheet without dimensions");
        SheetInfo &a = sheets_[std::size_t(active_)];
        if (a.allocated > 0)
            return fail(GuardVerdict::Malformed,
                        "sheet without dimensions beside the cells of another sheet");
        sh.rows += 1;
        sh.columns += 1;
        if (sh.rows > kMaxSheetRows || sh.columns > kMaxSheetColumns)
            return fail(GuardVerdict::TooComplex, "sheet too large");
        a.allocated = std::uint64_t(a.rows) * a.columns;
        cells_ += a.allocated + 1;
        if (cells_ > kMaxWorkbookCells)
            return fail(GuardVerdict::TooComplex, "too many cells");
        sh.hasDimension = true;
    }
    if (dates_ && map_) {
        dates_->sheets.resize(sheets_.size());
        for (auto &cells : dates_->sheets)
            std::stable_sort(cells.begin(), cells.end(),
                             [](std::uint64_t x, std::uint64_t y) { return (x >> 8) < (y >> 8); });
    }
    return GuardResult{GuardVerdict::Ok, ""};
}

FormatKind BiffWalker::xfKind(std::uint16_t xf) const
{
    if (xf >= xfFormats_.size())
        return FormatKind::Plain;
    const std::uint16_t f = xfFormats_[xf];
    if (const FormatKind b = builtInFormat(f); b != FormatKind::Plain)
        return b;
    for (const Format &fm : formats_)
        if (fm.index == f)
            return fm.kind;
    return FormatKind::Plain;
}

GuardResult BiffWalker::cell(std::uint16_t row, std::uint16_t col, bool ownsText)
{
    if (active_ < 0)
        return fail(GuardVerdict::Malformed, "cell outside a sheet");
    SheetInfo &sh = sheets_[std::size_t(active_)];
    std::uint32_t width = sh.columns;
    if (!sh.hasDimension) {
        // FreeXL grows the sheet to this cell and keeps the value for a second pass.
        if (!sh.undeclaredCells && ++undeclaredSheets_ > 1)
            return fail(GuardVerdict::Malformed, "cells of a sheet without dimensions");
        sh.undeclaredCells = true;
        if (row > sh.rows)
            sh.rows = row;
        if (col > sh.columns)
            sh.columns = col;
        if (sh.rows >= kMaxSheetRows || sh.columns >= kMaxSheetColumns)
            return fail(GuardVerdict::TooComplex, "sheet too large");
        width = kMaxSheetColumns;
    } else if (row >= sh.rows || col >= sh.columns) {
        // FreeXL fails the open there, and loses the text of a LABEL record.
        return fail(GuardVerdict::Malformed, "cell outside the sheet's dimensions");
    }
    // A cell written again loses the text FreeXL allocated for it before (a text or a date).
    const std::uint64_t bit = std::uint64_t(row) * width + col;
    if (sh.ownsText.empty()) {
        if (!ownsText)
            return GuardResult{GuardVerdict::Ok, ""};
        const std::uint64_t height = sh.hasDimension ? sh.rows : kMaxSheetRows;
        sh.ownsText.assign(std::size_t((height * width + 63) / 64), 0);
    }
    std::uint64_t &word = sh.ownsText[std::size_t(bit / 64)];
    const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
    if (word & mask)
        return fail(GuardVerdict::Malformed, "text cell written twice");
    if (ownsText)
        word |= mask;
    return GuardResult{GuardVerdict::Ok, ""};
}

GuardResult BiffWalker::numeric(std::uint16_t row, std::uint16_t col, std::uint64_t xfPos,
                                bool isInteger, std::int64_t intValue, double value)
{
    const FormatKind k = xfKind(u16(s_ + xfPos));
    if (k == FormatKind::Time)
        return cell(row, col, true);
    if (k != FormatKind::Date && k != FormatKind::DateTime)
        return cell(row, col, false);
    std::int64_t days = intValue;
    if (!isInteger) {
        // FreeXL converts the value to a C int; keep to values that conversion defines.
        if (!std::isfinite(value) || value > double(kMaxDateSerial) + 1.0 || value <= -2147483648.0)
            return fail(GuardVerdict::TooComplex, "date out of range");
        days = std::int64_t(std::floor(value));
    }
    if (days > kMaxDateSerial)
        return fail(GuardVerdict::TooComplex, "date beyond 9999-12-31");
    if (dates_ && map_ && active_ >= 0 && dateCells_ < kMaxDateCells) {
        // An XF index beyond FreeXL's table reads as a plain number; the reader writes the date.
        ++dateCells_;
        put16(xfPos, 0xFFFF);
        if (dates_->sheets.size() <= std::size_t(active_))
            dates_->sheets.resize(std::size_t(active_) + 1);
        const auto kind = k == FormatKind::Date ? WorkbookDates::Kind::Date
                                                : WorkbookDates::Kind::DateTime;
        dates_->sheets[std::size_t(active_)].push_back(
            (std::uint64_t(WorkbookFormulas::key(row, col)) << 8) | std::uint64_t(kind));
        return cell(row, col, false);
    }
    if (days > 0)
        dateSteps_ += std::uint64_t(days);
    if (dateSteps_ > kMaxDateSteps)
        return fail(GuardVerdict::TooComplex, "too many date cells");
    return cell(row, col, true);
}

GuardResult BiffWalker::formula(const unsigned char *d, std::uint32_t size)
{
    const GuardResult ok{GuardVerdict::Ok, ""};
    if (++formulaCells_ > kMaxFormulaCells)
        return fail(GuardVerdict::TooComplex, "too many formula cells");
    // FreeXL ignores FORMULA records, so a broken one costs only its own result.
    if (size < 14 || active_ < 0 || !formulas_)
        return ok;
    const std::uint16_t row = u16(d);
    const std::uint16_t col = u16(d + 2);
    if (col >= kMaxSheetColumns)
        return ok;
    if (formulas_->sheets.size() <= std::size_t(active_))
        formulas_->sheets.resize(std::size_t(active_) + 1);
    auto &cells = formulas_->sheets[std::size_t(active_)];
    const std::uint32_t key = WorkbookFormulas::key(row, col);
    cells.erase(key);

    // Eight bytes of result: a double, or a tagged value marked by FFFF in the last two bytes.
    const unsigned char *r = d + 6;
    FormulaResult v;
    if (u16(r + 6) != 0xFFFF) {
        v.kind = FormulaResult::Kind::Number;
        v.number = f64(r);
        if (!std::isfinite(v.number))
            return ok;
    } else {
        switch (r[0]) {
        case 0: // a text, in the STRING record that follows
            stringPending_ = true;
            stringSheet_ = active_;
            stringKey_ = key;
            return ok;
        case 1:
            v.kind = FormulaResult::Kind::Boolean;
            v.code = r[2] != 0 ? 1 : 0;
            break;
        case 2:
            v.kind = FormulaResult::Kind::Error;
            v.code = r[2];
            break;
        case 3: // an empty text
            v.kind = FormulaResult::Kind::Text;
            break;
        default:
            return ok;
        }
    }
    cells.emplace(key, std::move(v));
    return ok;
}

void BiffWalker::dropPendingString()
{
    stringPending_ = false;
    stringOpen_ = false;
    stringLeft_ = 0;
    stringText_.clear();
}

void BiffWalker::appendBytes(const unsigned char *d, std::uint64_t chars, bool utf16)
{
    for (std::uint64_t i = 0; i < chars; ++i)
        stringText_.push_back(utf16 ? char16_t(u16(d + 2 * i)) : char16_t(d[i]));
}

void BiffWalker::formulaString(const unsigned char *d, std::uint32_t size)
{
    if (!stringPending_ || !formulas_)
        return; // a STRING record without a formula before it
    stringPending_ = false;
    stringText_.clear();
    std::uint64_t p = 2;
    bool utf16 = false;
    std::uint64_t extra = 0;
    if (size < 2 || (biffVersion_ == 8 && !unicodeHeader(d, size, p, utf16, extra))) {
        dropPendingString();
        return;
    }
    stringLeft_ = u16(d);
    const std::uint64_t available = utf16 ? (size - p) / 2 : size - p;
    const std::uint64_t take = std::min(stringLeft_, available);
    appendBytes(d + p, take, utf16);
    stringLeft_ -= take;
    if (stringLeft_ == 0)
        finishString();
    else
        stringOpen_ = true; // the rest follows in CONTINUE records
}

void BiffWalker::formulaStringContinue(const unsigned char *d, std::uint32_t size)
{
    if (!stringOpen_)
        return;
    std::uint64_t p = 0;
    bool utf16 = false;
    if (biffVersion_ == 8) {
        // Each continued part starts with its own character width.
        if (size < 1) {
            dropPendingString();
            return;
        }
        utf16 = (d[0] & 0x01) != 0;
        p = 1;
    }
    const std::uint64_t available = utf16 ? (size - p) / 2 : size - p;
    const std::uint64_t take = std::min(stringLeft_, available);
    appendBytes(d + p, take, utf16);
    stringLeft_ -= take;
    if (stringLeft_ == 0)
        finishString();
}

namespace {

// A BIFF5 text in the workbook's code page, as UTF-16; Latin-1 when the code page is unknown.
std::u16string decodeCodePage(const std::u16string &bytes, std::uint16_t codePage)
{
    std::string in;
    in.reserve(bytes.size());
    for (char16_t c : bytes)
        in.push_back(char(c & 0xFF));
    char name[16];
    switch (codePage) {
    case 367:
        std::strcpy(name, "ASCII");
        break;
    case 10000:
    case 32768:
        std::strcpy(name, "MACINTOSH");
        break;
    case 1200:
    case 32769:
        std::strcpy(name, "CP1252");
        break;
    default:
        std::snprintf(name, sizeof name, "CP%u", unsigned(codePage));
        break;
    }
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1))
        return bytes;
    std::string out(in.size() * 4 + 4, '\0');
    char *src = in.data();
    std::size_t srcLeft = in.size();
    char *dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == std::size_t(-1))
        return bytes;
    std::u16string r;
    const std::size_t n = (out.size() - dstLeft) / 2;
    for (std::size_t i = 0; i < n; ++i)
        r.push_back(char16_t(u16(reinterpret_cast<const unsigned char *>(out.data()) + 2 * i)));
    return r;
}

} // namespace

void BiffWalker::finishString()
{
    stringOpen_ = false;
    if (formulas_ && stringSheet_ >= 0) {
        if (formulas_->sheets.size() <= std::size_t(stringSheet_))
            formulas_->sheets.resize(std::size_t(stringSheet_) + 1);
        FormulaResult v;
        v.kind = FormulaResult::Kind::Text;
        v.text =
            biffVersion_ == 8 ? std::move(stringText_) : decodeCodePage(stringText_, codePage_);
        formulas_->sheets[std::size_t(stringSheet_)][stringKey_] = std::move(v);
    }
    stringText_.clear();
}

GuardResult BiffWalker::sst(std::uint64_t at, const unsigned char *d, std::uint32_t size)
{
    std::uint64_t p = 0;
    if (!sstStarted_) {
        if (size < 8)
            return fail(GuardVerdict::Malformed, "short SST");
        sstCount_ = u32(d + 4);
        // Every string takes at least three bytes of the stream.
        if (sstCount_ > n_ / 3 + 1)
            return fail(GuardVerdict::Malformed, "SST count");
        sstStarted_ = true;
        countPos_ = at + 4;
        p = 8;
    } else if (tail_) {
        // The dropped rest of a shortened string: this record becomes a string of its own, up
        // to the end of the rest (FreeXL reads it as a new string).
        if (size < 3)
            return fail(GuardVerdict::Malformed, "SST continuation");
        const std::uint64_t w = (d[0] & 0x01) ? 2 : 1;
        const std::uint64_t here = (size - 1) / w;
        if (tailChars_ > here) {
            if ((size - 1) % w)
                return fail(GuardVerdict::Malformed, "SST continuation");
            junkString(at, size - 3);
            tailChars_ -= here;
            return GuardResult{GuardVerdict::Ok, ""};
        }
        const std::uint64_t rest = 1 + tailChars_ * w + tailExtra_;
        if (rest > size || rest < 3)
            return fail(GuardVerdict::Malformed, "SST string data spans records");
        junkString(at, std::uint32_t(rest - 3));
        tail_ = false;
        tailChars_ = tailExtra_ = 0;
        p = rest;
    } else if (pendingLen_ > 0) {
        // The rest of a string split at the end of the previous record.
        if (p + 1 > size)
            return fail(GuardVerdict::Malformed, "SST continuation");
        const bool utf16 = (d[p] & 0x01) != 0;
        ++p;
        const std::uint64_t chars = pendingLen_ - pendingOff_;
        const std::uint64_t bytes = utf16 ? chars * 2 : chars;
        if (p + bytes > size) {
            // Longer than this record too: FreeXL would read past its record buffer. Keep the
            // characters of the two records and drop the rest.
            const std::uint64_t w = utf16 ? 2 : 1;
            if (!map_ || (size - 1) % w || pendingHeader_ == 0)
                return fail(GuardVerdict::Malformed, "SST string spans records");
            const std::uint64_t kept = pendingOff_ + (size - 1) / w;
            put16(pendingHeader_, std::uint16_t(kept));
            // Its formatting runs and extension data are dropped with the rest.
            const unsigned char flags = s_[pendingHeader_ + 2];
            std::uint64_t q = pendingHeader_ + 3;
            if (flags & 0x08) {
                put16(q, 0);
                q += 2;
            }
            if (flags & 0x04)
                put32(q, 0);
            tail_ = true;
            tailChars_ = pendingLen_ - kept;
            tailExtra_ = pendingSkip_;
            pendingLen_ = pendingOff_ = pendingSkip_ = 0;
            ++sstIndex_;
            return GuardResult{GuardVerdict::Ok, ""};
        }
        p += bytes + pendingSkip_;
        pendingLen_ = pendingOff_ = pendingSkip_ = 0;
        ++sstIndex_;
    }
    for (; sstIndex_ < sstCount_; ++sstIndex_) {
        if (p >= size)
            return GuardResult{GuardVerdict::Ok, ""};
        if (p + 2 > size)
            return fail(GuardVerdict::Malformed, "SST string header");
        const std::uint64_t header = at + p;
        const std::uint64_t len = u16(d + p);
        p += 2;
        bool utf16 = false;
        std::uint64_t extra = 0;
        if (!unicodeHeader(d, size, p, utf16, extra))
            return fail(GuardVerdict::Malformed, "SST string header");
        const std::uint64_t required = utf16 ? len * 2 : len;
        const std::uint64_t available = size - p;
        if (required > available) {
            pendingLen_ = len;
            pendingOff_ = utf16 ? available / 2 : available;
            pendingSkip_ = extra;
            pendingHeader_ = header;
            return GuardResult{GuardVerdict::Ok, ""};
        }
        p += required + extra;
        // FreeXL skips data that runs past the record at the start of the next one without a
        // bound: refuse it (writers split only the characters of a string).
        if (p > size)
            return fail(GuardVerdict::Malformed, "SST string data spans records");
    }
    return GuardResult{GuardVerdict::Ok, ""};
}

GuardResult BiffWalker::record(std::uint16_t type, std::uint32_t base, const unsigned char *d,
                               std::uint32_t size)
{
    const GuardResult ok{GuardVerdict::Ok, ""};
    if (type == RecContinue) {
        if (prevType_ == RecSst)
            return sst(base + 4, d, size);
        if (prevType_ == RecString)
            formulaStringContinue(d, size);
        return ok;
    }
    prevType_ = type;
    // A text result whose characters run past their records has no text to show; one whose
    // STRING record does not follow its formula (after the formula's own records) neither.
    if (stringOpen_)
        dropPendingString();
    if (stringPending_ && type != RecString && type != RecShrFmla && type != RecArray &&
        type != RecTable)
        dropPendingString();

    if (okBof_ == -1) {
        if (type != RecBof || size < 4)
            return fail(GuardVerdict::Malformed, "first record is not BOF");
        const std::uint16_t v = u16(d);
        if (v == 0x0500)
            biffVersion_ = 5;
        else if (v == 0x0600)
            biffVersion_ = 8;
        else
            return fail(GuardVerdict::Malformed, "BIFF version");
        okBof_ = 1;
        return ok;
    }
    if (okBof_ == 0) {
        if (type != RecBof)
            return fail(GuardVerdict::Malformed, "record between substreams");
        if (++bofCount_ > kMaxSheets)
            return fail(GuardVerdict::TooComplex, "too many substreams");
        okBof_ = 1;
        active_ = -1;
        for (std::size_t i = 0; i < sheets_.size(); ++i) {
            if (sheets_[i].offset == base) {
                active_ = int(i);
                break;
            }
        }
        return ok;
    }

    switch (type) {
    case RecEof:
        okBof_ = 0;
        return ok;
    case RecSst:
        return sst(base + 4, d, size);
    case RecFilePass:
        return fail(GuardVerdict::Protected, "encrypted workbook");
    case RecCodePage:
        if (size >= 2)
            codePage_ = u16(d);
        return ok;
    case RecFormula:
        return formula(d, size);
    case RecString:
        formulaString(d, size);
        return ok;
    case RecSheet: {
        if (size < 8)
            return fail(GuardVerdict::Malformed, "short SHEET");
        const std::uint32_t len = d[6];
        const std::uint32_t need = biffVersion_ == 8 ? 8 + len * (d[7] ? 2 : 1) : 7 + len;
        if (need > size)
            return fail(GuardVerdict::Malformed, "SHEET name");
        if (sheets_.size() >= kMaxSheets)
            return fail(GuardVerdict::TooComplex, "too many sheets");
        SheetInfo sh;
        sh.offset = u32(d);
        sheets_.push_back(sh);
        return ok;
    }
    case RecDimension: {
        std::uint32_t rows, cols;
        if (biffVersion_ == 8) {
            if (size < 14)
                return fail(GuardVerdict::Malformed, "short DIMENSION");
            rows = u32(d + 4);
            cols = u16(d + 10);
        } else {
            if (size < 10)
                return fail(GuardVerdict::Malformed, "short DIMENSION");
            rows = u16(d + 2);
            cols = u16(d + 6);
        }
        if (active_ < 0)
            return ok; // FreeXL ignores it
        if (rows > kMaxSheetRows || cols > kMaxSheetColumns)
            return fail(GuardVerdict::TooComplex, "sheet dimensions");
        cells_ += std::uint64_t(rows) * cols + 1;
        if (cells_ > kMaxWorkbookCells)
            return fail(GuardVerdict::TooComplex, "too many cells");
        SheetInfo &sh = sheets_[std::size_t(active_)];
        if (sh.undeclaredCells)
            return fail(GuardVerdict::Malformed, "DIMENSION after cells");
        // FreeXL allocates the cells anew at every DIMENSION and loses the array it had.
        if (sh.allocated > 0)
            return fail(GuardVerdict::Malformed, "second DIMENSION of a sheet");
        sh.allocated = std::uint64_t(rows) * cols;
        sh.hasDimension = true;
        sh.rows = rows;
        sh.columns = cols;
        return ok;
    }
    case RecFormat: {
        if (size < 4)
            return fail(GuardVerdict::Malformed, "short FORMAT");
        const std::uint16_t index = u16(d);
        std::vector<std::uint32_t> chars;
        FormatKind kind;
        if (biffVersion_ == 8) {
            const std::uint64_t len = u16(d + 2);
            std::uint64_t p = 4;
            bool utf16 = false;
            std::uint64_t extra = 0;
            if (!unicodeHeader(d, size, p, utf16, extra))
                return fail(GuardVerdict::Malformed, "FORMAT string");
            if (p + (utf16 ? len * 2 : len) > size)
                return fail(GuardVerdict::Malformed, "FORMAT string");
            for (std::uint64_t i = 0; i < len; ++i)
                chars.push_back(utf16 ? u16(d + p + 2 * i) : d[p + i]);
            kind = classifyFormat(chars);
        } else {
            // FreeXL takes the length from the first character here and may read past the
            // record; whatever it reads, the format counts as a date.
            const std::uint32_t len = d[3];
            if (3 + len > size) {
                kind = FormatKind::Date;
            } else {
                for (std::uint32_t i = 0; i < len; ++i)
                    chars.push_back(d[3 + i]);
                kind = classifyFormat(chars);
                if (kind == FormatKind::Plain)
                    kind = FormatKind::Date; // single-byte code pages may hide letters
            }
        }
        if (kind != FormatKind::Plain && formats_.size() < kMaxFormats)
            formats_.push_back(Format{index, kind});
        return ok;
    }
    case RecXf:
        if (size < 4)
            return fail(GuardVerdict::Malformed, "short XF");
        if (xfFormats_.size() >= kMaxXfRecords)
            return fail(GuardVerdict::TooComplex, "too many XF records");
        xfFormats_.push_back(u16(d + 2));
        return ok;
    case RecNumber: {
        if (size < 14)
            return fail(GuardVerdict::Malformed, "short NUMBER");
        return numeric(u16(d), u16(d + 2), std::uint64_t(d - s_) + 4, false, 0, f64(d + 6));
    }
    case RecBoolErr: {
        if (size < 8)
            return fail(GuardVerdict::Malformed, "short BOOLERR");
        return cell(u16(d), u16(d + 2), false);
    }
    case RecRk:
    case RecMulRk: {
        if (size < (type == RecRk ? 10u : 12u))
            return fail(GuardVerdict::Malformed, "short RK");
        const std::uint16_t row = u16(d);
        std::uint16_t col = u16(d + 2);
        std::uint32_t off = 4;
        const std::uint32_t step = 6;
        const bool single = type == RecRk;
        while (single ? off == 4 : (off + step) < size) {
            const std::uint32_t rk = u32(d + off + 2);
            const bool isInt = (rk & 0x02) && !(rk & 0x01);
            std::int64_t iv = 0;
            double dv = 0;
            if (isInt) {
                iv = std::int32_t(rk) >> 2;
            } else if (rk & 0x02) {
                dv = double(std::int32_t(rk) >> 2) / 100.0;
            } else {
                const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
                std::memcpy(&dv, &bits, sizeof dv);
                if (rk & 0x01)
                    dv /= 100.0;
            }
            GuardResult r = numeric(row, col, std::uint64_t(d - s_) + off, isInt, iv, dv);
            if (!r.ok())
                return r;
            off += step;
            col = std::uint16_t(col + 1);
            if (single)
                break;
        }
        return ok;
    }
    case RecLabel: {
        if (size < 8)
            return fail(GuardVerdict::Malformed, "short LABEL");
        GuardResult r = cell(u16(d), u16(d + 2), true);
        if (!r.ok())
            return r;
        const std::uint64_t len = u16(d + 6);
        std::uint64_t p = 8;
        if (biffVersion_ == 8) {
            bool utf16 = false;
            std::uint64_t extra = 0;
            if (!unicodeHeader(d, size, p, utf16, extra))
                return fail(GuardVerdict::Malformed, "LABEL string");
            if (p + (utf16 ? len * 2 : len) > size)
                return fail(GuardVerdict::Malformed, "LABEL string");
        } else if (p + len > size) {
            return fail(GuardVerdict::Malformed, "LABEL string");
        }
        return ok;
    }
    case RecLabelSst: {
        if (size < 10)
            return fail(GuardVerdict::Malformed, "short LABELSST");
        if (!shiftFrom_.empty()) {
            // Strings were inserted into the table: move the index past them.
            const std::uint32_t index = u32(d + 6);
            const auto before = std::upper_bound(shiftFrom_.begin(), shiftFrom_.end(), index);
            const std::uint64_t moved = index + std::uint64_t(before - shiftFrom_.begin());
            if (moved > 0xFFFFFFFFu)
                return fail(GuardVerdict::Malformed, "LABELSST index");
            if (moved != index)
                put32(base + 4 + 6, std::uint32_t(moved));
        }
        return cell(u16(d), u16(d + 2), false);
    }
    case RecDateMode:
        if (dates_ && size >= 2)
            dates_->mode1904 = u16(d) != 0;
        return ok;
    default:
        return ok;
    }
}

// The compound file, read as FreeXL reads it.
class CompoundFile
{
public:
    // With repair, texts too long for FreeXL are shortened in the image (see BiffWalker).
    CompoundFile(unsigned char *data, std::size_t size, bool repair,
                 WorkbookFormulas *formulas = nullptr, WorkbookDates *dates = nullptr)
        : f_(data), n_(size), repair_(repair), formulas_(formulas), dates_(dates)
    {
    }
    GuardResult run();
    std::uint64_t patches() const { return patches_; }

private:
    bool sectorOk(std::uint32_t s) const { return s < sectorCount_; }
    const unsigned char *sector(std::uint32_t s) const
    {
        return f_ + (std::size_t(s) + 1) * sectorSize_;
    }
    void appendFatSector(std::uint32_t s);

    unsigned char *f_;
    std::size_t n_;
    bool repair_;
    WorkbookFormulas *formulas_;
    WorkbookDates *dates_;
    std::uint64_t patches_ = 0;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t sectorCount_ = 0; // whole sectors after the header
    std::vector<std::uint32_t> fat_;
};

void CompoundFile::appendFatSector(std::uint32_t s)
{
    const unsigned char *p = sector(s);
    for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i)
        fat_.push_back(u32(p + 4 * i));
}

GuardResult CompoundFile::run()
{
    static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (n_ < kHeaderSize)
        return fail(GuardVerdict::TooSmall, "shorter than a header");
    if (std::memcmp(f_, kSignature, 8) != 0)
        return fail(GuardVerdict::NotCompoundFile, "signature");
    if (n_ > kMaxWorkbookBytes)
        return fail(GuardVerdict::TooLarge, "file too large");

    const std::uint16_t major = u16(f_ + 0x1A);
    const std::uint16_t byteOrder = u16(f_ + 0x1C);
    const std::uint16_t shift = u16(f_ + 0x1E);
    const std::uint16_t miniShift = u16(f_ + 0x20);
    if (byteOrder != 0xFFFE)
        return fail(GuardVerdict::Malformed, "byte order");
    if (!((shift == 9 && major == 3) || (shift == 12 && major == 4)))
        return fail(GuardVerdict::Malformed, "sector size");
    if (miniShift != 6)
        return fail(GuardVerdict::Malformed, "mini sector size");
    sectorSize_ = 1u << shift;
    if (n_ / sectorSize_ < 2)
        return fail(GuardVerdict::Malformed, "no sectors");
    sectorCount_ = std::uint32_t(n_ / sectorSize_ - 1);

    const std::uint32_t dirStart = u32(f_ + 0x30);
    const std::uint32_t miniCutoffField = u32(f_ + 0x38);
    const std::uint32_t miniFatStart = u32(f_ + 0x3C);
    const std::uint32_t miniFatSectors = u32(f_ + 0x40);
    const std::uint32_t difatStart = u32(f_ + 0x44);
    const std::uint32_t difatSectors = u32(f_ + 0x48);

    // FAT: the sectors listed in the header, then those listed by the DIFAT chain.
    std::uint64_t fatSectors = 0;
    for (int i = 0; i < 109; ++i) {
        const std::uint32_t s = u32(f_ + 0x4C + 4 * i);
        if (s == kFreeSector)
            continue;
        if (!sectorOk(s))
            return fail(GuardVerdict::Malformed, "FAT sector");
        appendFatSector(s);
        ++fatSectors;
    }
    if (difatSectors > 0) {
        if (difatSectors > sectorCount_)
            return fail(GuardVerdict::Malformed, "DIFAT count");
        const std::uint32_t perSector = sectorSize_ / 4;
        std::vector<bool> seen(sectorCount_, false);
        std::uint32_t next = difatStart;
        std::uint32_t blocks = 0;
        while (true) {
            if (!sectorOk(next) || seen[next])
                return fail(GuardVerdict::Malformed, "DIFAT chain");
            seen[next] = true;
            const unsigned char *p = sector(next);
            ++blocks;
            bool end = false;
            for (std::uint32_t i = 0; i < perSector; ++i) {
                const std::uint32_t v = u32(p + 4 * i);
                if (v == kEndOfChain) {
                    end = true;
                    break;
                }
                if (i == perSector - 1) {
                    next = v;
                } else {
                    if (v == kFreeSector)
                        continue;
                    if (!sectorOk(v) || ++fatSectors > sectorCount_)
                        return fail(GuardVerdict::Malformed, "FAT sector");
                    appendFatSector(v);
                }
            }
            if (blocks == difatSectors || end)
                break;
        }
        if (blocks != difatSectors)
            return fail(GuardVerdict::Malformed, "DIFAT count");
    }
    if (fat_.empty())
        return fail(GuardVerdict::Malformed, "empty FAT");

    // Mini FAT: FreeXL reads it as a run of sectors; it is used only to size small streams.
    std::uint32_t miniCutoff = 0;
    if (miniFatSectors > 0) {
        miniCutoff = miniCutoffField;
        if (miniFatSectors > sectorCount_ / 8 + 1)
            return fail(GuardVerdict::Malformed, "mini FAT size");
        const std::uint64_t start = std::uint32_t((miniFatStart - 1) * sectorSize_);
        if (start + std::uint64_t(miniFatSectors) * sectorSize_ > n_)
            return fail(GuardVerdict::Malformed, "mini FAT sectors");
    }

    // Directory: FreeXL looks only at the first directory sector, in entry order.
    if (!sectorOk(dirStart))
        return fail(GuardVerdict::Malformed, "directory sector");
    const unsigned char *dir = sector(dirStart);
    const int entries = sectorSize_ == 4096 ? 32 : 4;
    bool haveRoot = false, haveBook = false;
    std::uint32_t rootStart = 0, rootSize = 0, bookStart = 0, bookSize = 0;
    for (int e = 0; e < entries && !haveBook; ++e) {
        const unsigned char *ent = dir + e * kDirEntrySize;
        const std::uint16_t nameBytes = u16(ent + 64);
        if (nameBytes < 2 || nameBytes > 64 || (nameBytes & 1))
            return fail(GuardVerdict::Malformed, "directory entry name");
        char16_t name[33] = {};
        for (int i = 0; i < nameBytes / 2; ++i) {
            name[i] = u16(ent + 2 * i);
            if (name[i] == 0)
                break;
        }
        auto is = [&name](const char *ascii) {
            int i = 0;
            for (; ascii[i]; ++i)
                if (name[i] != char16_t(ascii[i]))
                    return false;
            return name[i] == 0;
        };
        if (is("Root Entry")) {
            haveRoot = true;
            rootStart = u32(ent + 116);
            rootSize = u32(ent + 120);
        }
        // FreeXL takes a start sector of FFFFFFFF for "not found yet" and reads on.
        if ((is("Workbook") || is("Book")) && u32(ent + 116) != kFreeSector) {
            haveBook = true;
            bookStart = u32(ent + 116);
            bookSize = u32(ent + 120);
        }
    }
    if (!haveBook)
        return fail(GuardVerdict::Malformed, "no workbook stream");
    if (bookSize > n_)
        return fail(GuardVerdict::Malformed, "workbook size");

    std::vector<unsigned char> stream;
    StreamMap map;
    map.image = f_;
    map.chunk = sectorSize_;
    bool mini = false;
    if (bookSize <= miniCutoff) {
        // FreeXL parses the whole mini stream (the root entry's data) as the workbook.
        mini = true;
        if (!haveRoot || rootSize > n_ || bookSize > rootSize)
            return fail(GuardVerdict::Malformed, "mini stream");
        std::uint32_t s = rootStart;
        std::uint64_t len = 0;
        bool end = false;
        while (len < rootSize) {
            if (!sectorOk(s))
                return fail(GuardVerdict::Malformed, "mini stream sector");
            const std::uint64_t take = std::min<std::uint64_t>(sectorSize_, rootSize - len);
            stream.insert(stream.end(), sector(s), sector(s) + take);
            map.chunks.push_back((std::size_t(s) + 1) * sectorSize_);
            len += take;
            if (s >= fat_.size())
                return fail(GuardVerdict::Malformed, "mini stream chain");
            if (fat_[s] == kEndOfChain) {
                end = true;
                break;
            }
            s = fat_[s];
        }
        if (!end || len != rootSize)
            return fail(GuardVerdict::Malformed, "mini stream chain");
    } else {
        // The chain must hold exactly the sectors of the stream, each once.
        const std::uint64_t need = (std::uint64_t(bookSize) + sectorSize_ - 1) / sectorSize_;
        std::vector<bool> seen(sectorCount_, false);
        stream.reserve(std::size_t(need * sectorSize_));
        std::uint32_t s = bookStart;
        for (std::uint64_t k = 0; k < need; ++k) {
            if (!sectorOk(s) || seen[s] || s >= fat_.size())
                return fail(GuardVerdict::Malformed, "workbook chain");
            seen[s] = true;
            stream.insert(stream.end(), sector(s), sector(s) + sectorSize_);
            map.chunks.push_back((std::size_t(s) + 1) * sectorSize_);
            const std::uint32_t next = fat_[s];
            if (k + 1 == need) {
                if (next != kEndOfChain)
                    return fail(GuardVerdict::Malformed, "workbook chain length");
            }
            s = next;
        }
    }
    BiffWalker walker(stream.data(), bookSize, mini, repair_ ? &map : nullptr, formulas_,
                      dates_);
    const GuardResult r = walker.run();
    patches_ = walker.patches();
    return r;
}

// ---------------------------------------------------------------------------------------------
// Excel 2.1, 3.0 and 4.0 worksheets: a plain BIFF2, BIFF3 or BIFF4 record stream, no compound
// file. FreeXL reads such a stream record by record into a buffer of kMaxRecordSize bytes and
// trusts every length and position in it: the walk below refuses what it could not read safely.

enum : std::uint16_t {
    RecDimension2 = 0x0000,
    RecInteger2 = 0x0002,
    RecNumber2 = 0x0003,
    RecLabel2 = 0x0004,
    RecBoolErr2 = 0x0005,
    RecBof2 = 0x0009,
    RecFormat2 = 0x001E,
    RecXf2 = 0x0043,
    RecSheetsOffset = 0x008E,
    RecBof3 = 0x0209,
    RecXf3 = 0x0243,
    RecBof4 = 0x0409,
    RecXf4 = 0x0443,
};

GuardResult checkLegacyStream(const unsigned char *f, std::size_t n)
{
    if (n > kMaxWorkbookBytes)
        return fail(GuardVerdict::TooLarge, "file too large");
    if (n < 4)
        return fail(GuardVerdict::TooSmall, "no BOF record");
    const std::uint16_t bof = u16(f);
    const int version = bof == RecBof2 ? 2 : bof == RecBof3 ? 3 : bof == RecBof4 ? 4 : 0;
    if (!version)
        return fail(GuardVerdict::NotCompoundFile, "signature");
    std::size_t p = 4 + std::size_t(u16(f + 2));
    if (p > n)
        return fail(GuardVerdict::Malformed, "BOF record past the end");

    std::vector<FormatKind> formats; // by position: FreeXL numbers the FORMAT records in order
    std::vector<std::uint16_t> xfs;  // format number of each XF record
    bool hasDimension = false, cells = false, codePage = false;
    std::uint32_t rows = 0, columns = 0; // declared, or grown from the cells met
    std::uint64_t dateSteps = 0;

    auto xfKind = [&](std::uint16_t xf) {
        if (xf >= xfs.size() || xfs[xf] >= formats.size())
            return FormatKind::Plain;
        return formats[xfs[xf]];
    };
    // A cell written again loses the text FreeXL allocated for it before (a text or a date).
    std::vector<std::uint64_t> ownsText; // bit per cell, row * kMaxSheetColumns + column
    auto written = [&](const unsigned char *d, bool owns) -> GuardResult {
        const std::uint32_t row = u16(d), col = u16(d + 2);
        if (row >= kMaxSheetRows || col >= kMaxSheetColumns)
            return fail(GuardVerdict::TooComplex, "sheet too large");
        const std::uint64_t bit = std::uint64_t(row) * kMaxSheetColumns + col;
        if (ownsText.empty()) {
            if (!owns)
                return GuardResult{GuardVerdict::Ok, ""};
            ownsText.assign(std::size_t(kMaxSheetRows) * kMaxSheetColumns / 64, 0);
        }
        std::uint64_t &word = ownsText[std::size_t(bit / 64)];
        const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        if (word & mask)
            return fail(GuardVerdict::Malformed, "text cell written twice");
        if (owns)
            word |= mask;
        return GuardResult{GuardVerdict::Ok, ""};
    };
    // A numeric cell record d with the XF index xf.
    auto number = [&](const unsigned char *d, std::uint16_t xf, double value) -> GuardResult {
        const FormatKind k = xfKind(xf);
        const GuardResult w = written(d, k != FormatKind::Plain);
        if (k == FormatKind::Plain || !w.ok())
            return w;
        // FreeXL converts the value to a C int and steps through the days one by one.
        if (!std::isfinite(value) || value > double(kMaxDateSerial) + 1.0 || value <= -2147483648.0)
            return fail(GuardVerdict::TooComplex, "date out of range");
        if (k != FormatKind::Time && value > 0)
            dateSteps += std::uint64_t(value);
        if (dateSteps > kMaxDateSteps)
            return fail(GuardVerdict::TooComplex, "too many date cells");
        return GuardResult{GuardVerdict::Ok, ""};
    };
    auto cell = [&](const unsigned char *d, std::uint32_t size, std::uint32_t need) -> GuardResult {
        if (size < need)
            return fail(GuardVerdict::Malformed, "cell record too short");
        if (!codePage)
            return fail(GuardVerdict::Malformed, "cell before the code page");
        const std::uint32_t row = u16(d), col = u16(d + 2);
        if (hasDimension) {
            if (row >= rows || col >= columns)
                return fail(GuardVerdict::Malformed, "cell outside the dimensions");
        } else {
            rows = std::max(rows, row + 1);
            columns = std::max(columns, col + 1);
        }
        cells = true;
        return GuardResult{GuardVerdict::Ok, ""};
    };

    for (;;) {
        if (p + 4 > n)
            return fail(GuardVerdict::Malformed, "stream ends without EOF");
        const std::uint16_t type = u16(f + p);
        const std::uint32_t size = u16(f + p + 2);
        const unsigned char *d = f + p + 4;
        if (size > kMaxRecordSize || p + 4 + size > n)
            return fail(GuardVerdict::Malformed, "record past the end");
        p += 4 + size;
        GuardResult r{GuardVerdict::Ok, ""};
        switch (type) {
        case RecEof:
            if (rows > kMaxSheetRows || columns > kMaxSheetColumns ||
                std::uint64_t(rows) * columns > kMaxWorkbookCells)
                return fail(GuardVerdict::TooComplex, "sheet too large");
            return GuardResult{GuardVerdict::Ok, ""};
        case RecSheetsOffset:
            return fail(GuardVerdict::Malformed, "Excel 4.0 workbook of several sheets");
        case RecFilePass:
            return fail(GuardVerdict::Protected, "FILEPASS");
        case RecCodePage:
        case RecDateMode:
            if (size < 2)
                return fail(GuardVerdict::Malformed, "short record");
            codePage = codePage || type == RecCodePage;
            break;
        case RecFormat2:
        case RecFormat: {
            if ((type == RecFormat2) != (version < 4))
                break;
            const std::uint32_t at = version < 4 ? 1 : 3;
            if (size < at || at + std::uint32_t(d[at - 1]) > size)
                return fail(GuardVerdict::Malformed, "FORMAT text past its record");
            if (!codePage)
                return fail(GuardVerdict::Malformed, "FORMAT before the code page");
            if (formats.size() >= kMaxFormats)
                return fail(GuardVerdict::TooComplex, "too many formats");
            formats.push_back(classifyFormat(
                std::vector<std::uint32_t>(d + at, d + at + std::uint32_t(d[at - 1]))));
            break;
        }
        case RecXf2:
        case RecXf3:
        case RecXf4:
            if (type != (version == 2 ? RecXf2 : version == 3 ? RecXf3 : RecXf4))
                break;
            if (size < 3)
                return fail(GuardVerdict::Malformed, "XF record too short");
            if (xfs.size() >= kMaxXfRecords)
                return fail(GuardVerdict::TooComplex, "too many XF records");
            xfs.push_back(version == 2 ? std::uint16_t(d[2] & 0x3F) : std::uint16_t(d[1]));
            break;
        case RecDimension2:
        case RecDimension:
            if ((type == RecDimension2) != (version == 2))
                break;
            if (size < 8)
                return fail(GuardVerdict::Malformed, "DIMENSION too short");
            if (hasDimension || cells)
                return fail(GuardVerdict::Malformed, "DIMENSION after cells");
            hasDimension = true;
            rows = u16(d + 2);
            columns = u16(d + 6);
            if (rows > kMaxSheetRows || columns > kMaxSheetColumns)
                return fail(GuardVerdict::TooComplex, "sheet too large");
            break;
        case RecInteger2:
            if (version != 2)
                break;
            r = cell(d, size, 9);
            if (r.ok())
                r = number(d, d[4] & 0x3F, double(u16(d + 7)));
            break;
        case RecNumber2:
        case RecNumber:
            if ((type == RecNumber2) != (version == 2))
                break;
            r = cell(d, size, version == 2 ? 15 : 14);
            if (r.ok())
                r = version == 2 ? number(d, d[4] & 0x3F, f64(d + 7))
                                 : number(d, u16(d + 4), f64(d + 6));
            break;
        case RecBoolErr2:
        case RecBoolErr:
            if ((type == RecBoolErr2) != (version == 2))
                break;
            r = cell(d, size, version == 2 ? 8 : 7);
            if (r.ok())
                r = written(d, false);
            break;
        case RecRk:
            if (version == 2)
                break;
            r = cell(d, size, 10);
            if (r.ok()) {
                const std::uint32_t rk = u32(d + 6);
                double v;
                if (rk & 2) {
                    v = double(std::int32_t(rk) >> 2);
                } else {
                    const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
                    std::memcpy(&v, &bits, 8);
                }
                if (rk & 1)
                    v /= 100;
                r = number(d, u16(d + 4), v);
            }
            break;
        case RecLabel2:
        case RecLabel: {
            if ((type == RecLabel2) != (version == 2))
                break;
            r = cell(d, size, 8);
            if (r.ok())
                r = written(d, true);
            if (r.ok()) {
                const std::uint32_t len = version == 2 ? d[7] : u16(d + 6);
                if (8 + len > size)
                    return fail(GuardVerdict::Malformed, "LABEL text past its record");
            }
            break;
        }
        default:
            break;
        }
        if (!r.ok())
            return r;
    }
}

bool isLegacyStream(const unsigned char *data, std::size_t size)
{
    if (size < 2)
        return false;
    const std::uint16_t t = u16(data);
    return t == RecBof2 || t == RecBof3 || t == RecBof4;
}

} // namespace

FormatKind builtInFormat(int id)
{
    switch (id) {
    case 14:
    case 15:
    case 16:
    case 17:
        return FormatKind::Date;
    case 18:
    case 19:
    case 20:
    case 21:
    case 45:
    case 46:
    case 47:
        return FormatKind::Time;
    case 22:
        return FormatKind::DateTime;
    default:
        return FormatKind::Plain;
    }
}

GuardResult checkWorkbook(const unsigned char *data, std::size_t size)
{
    if (!data)
        return fail(GuardVerdict::TooSmall, "no data");
    if (isLegacyStream(data, size))
        return checkLegacyStream(data, size);
    // Without repair nothing is written.
    CompoundFile cf(const_cast<unsigned char *>(data), size, false);
    return cf.run();
}

GuardResult prepareWorkbook(unsigned char *data, std::size_t size, WorkbookFormulas *formulas,
                            WorkbookDates *dates)
{
    const auto forget = [&] {
        if (formulas)
            formulas->sheets.clear();
        if (dates)
            *dates = WorkbookDates();
    };
    forget();
    if (!data)
        return fail(GuardVerdict::TooSmall, "no data");
    if (isLegacyStream(data, size))
        return checkLegacyStream(data, size); // nothing to repair, no formula results kept
    CompoundFile cf(data, size, true, formulas, dates);
    const GuardResult r = cf.run();
    if (!r.ok())
        forget();
    if (!r.ok() || cf.patches() == 0)
        return r;
    // The repaired image is handed to FreeXL only when it passes the check as it now is.
    CompoundFile again(data, size, false);
    const GuardResult checked = again.run();
    if (!checked.ok())
        forget();
    return checked;
}

WorkbookDates::Kind WorkbookDates::kind(std::size_t sheet, std::uint32_t row,
                                        std::uint32_t column) const
{
    if (sheet >= sheets.size())
        return Kind::None;
    const auto &cells = sheets[sheet];
    const std::uint64_t key = std::uint64_t(WorkbookFormulas::key(row, column));
    // The last record of a cell is the one FreeXL keeps.
    auto it = std::upper_bound(cells.begin(), cells.end(), key,
                               [](std::uint64_t k, std::uint64_t e) { return k < (e >> 8); });
    if (it == cells.begin() || (*(it - 1) >> 8) != key)
        return Kind::None;
    return Kind(*(it - 1) & 0xFF);
}

namespace {

// Days since 1970-01-01 of a Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

} // namespace

std::string dateText(double serial, bool dateTime, bool mode1904)
{
    if (!std::isfinite(serial))
        serial = 0;
    serial = std::clamp(serial, -1e7, 1e7);
    std::int64_t day = std::int64_t(std::floor(serial));
    std::int64_t seconds = 0;
    if (dateTime) {
        seconds = std::llround((serial - double(day)) * 86400.0);
        if (seconds >= 86400) {
            ++day;
            seconds -= 86400;
        }
    }
    int y, m, d;
    if (mode1904) {
        civilFromDays(daysFromCivil(1904, 1, 1) + std::max<std::int64_t>(day, 1), y, m, d);
    } else if (day < 60) {
        // Up to Excel's 1900-02-29 FreeXL and Excel count from 1900-01-01 as day 1.
        civilFromDays(daysFromCivil(1900, 1, 1) + std::max<std::int64_t>(day, 1) - 1, y, m, d);
    } else if (day == 60) {
        y = 1900, m = 2, d = 29;
    } else {
        civilFromDays(daysFromCivil(1899, 12, 31) + day - 1, y, m, d);
    }
    char buf[48];
    if (dateTime)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d,
                      int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

} // namespace vx::xls
