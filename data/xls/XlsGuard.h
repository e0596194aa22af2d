// Structural check of an .xls workbook image before FreeXL parses it.
//
// FreeXL trusts the sizes, counts and offsets stored in the file: a crafted workbook can make it
// read or write out of bounds, allocate without limit or loop for minutes. The check walks the
// compound-file structure and the BIFF record stream the same way FreeXL will, with every offset
// bounded, and refuses any image on which FreeXL could misbehave, as well as encrypted
// (password-protected or obfuscated) workbooks. An accepted image is safe to hand to FreeXL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx::xls {

// Limits of what is accepted. Excel 97-2003 sheets have at most 65536 rows and 256 columns.
inline constexpr std::size_t kMaxWorkbookBytes = std::size_t(128) * 1024 * 1024;
inline constexpr std::uint32_t kMaxSheetRows = 65536;
inline constexpr std::uint32_t kMaxSheetColumns = 256;
// Cells FreeXL allocates for all sheets together (16 bytes each): two full-size sheets, so that a
// workbook with one sheet used to its last cell still opens beside its other sheets.
inline constexpr std::uint64_t kMaxWorkbookCells =
    2 * std::uint64_t(kMaxSheetRows) * kMaxSheetColumns;
inline constexpr std::uint32_t kMaxSheets = 1024;
// FreeXL turns a date serial number into a calendar date one day at a time. The largest date Excel
// knows is 9999-12-31 (serial 2958465); the total number of day steps of a workbook is bounded too.
// prepareWorkbook takes the date format off date cells, so that FreeXL reads them as numbers and
// never runs that loop; the steps of the date cells FreeXL would still convert (checkWorkbook, or
// beyond kMaxDateCells) are bounded to a fraction of a second.
inline constexpr std::int64_t kMaxDateSerial = 2958465;
inline constexpr std::uint64_t kMaxDateSteps = 200'000'000ull;
inline constexpr std::uint64_t kMaxDateCells = kMaxWorkbookCells / 8;

enum class GuardVerdict {
    Ok,
    TooSmall,        // shorter than a compound-file header
    TooLarge,        // longer than kMaxWorkbookBytes
    NotCompoundFile, // no compound-file signature
    Malformed,       // broken structure, or one FreeXL could not read safely
    Protected,       // password-protected or obfuscated (FILEPASS record)
    TooComplex,      // beyond the limits above
};

struct GuardResult {
    GuardVerdict verdict = GuardVerdict::Malformed;
    const char *reason = ""; // short technical reason, for logs and tests
    bool ok() const { return verdict == GuardVerdict::Ok; }
};

// The result a formula cell held when the workbook was last saved (FreeXL reads such cells as
// empty).
struct FormulaResult {
    enum class Kind : std::uint8_t { Number, Text, Boolean, Error };
    Kind kind = Kind::Number;
    double number = 0;     // Number
    std::uint8_t code = 0; // Boolean: 0 or 1; Error: the error code
    std::u16string text;   // Text (empty for an empty-string result)
};

// Cached formula results of each sheet, in the order of the workbook's sheet list, by cell:
// key = row * 65536 + column, both from 0.
struct WorkbookFormulas {
    std::vector<std::unordered_map<std::uint32_t, FormulaResult>> sheets;
    static std::uint32_t key(std::uint32_t row, std::uint32_t column)
    {
        return row * 65536u + column;
    }
};

// Kind of a number format, as FreeXL tells it: custom format codes by their letters (any y, m, d
// and h make a date-time; y and m, or m and d, a date; h and m, or m and s, a time), the built-in
// formats by number (14 to 17 dates, 18 to 21 and 45 to 47 times, 22 a date-time).
enum class FormatKind { Plain, Date, DateTime, Time };

template <class Chars>
FormatKind classifyFormat(const Chars &chars)
{
    int y = 0, m = 0, d = 0, h = 0, s = 0;
    for (const auto c : chars) {
        switch (std::uint32_t(c)) {
        case 'Y':
        case 'y':
            ++y;
            break;
        case 'M':
        case 'm':
            ++m;
            break;
        case 'D':
        case 'd':
            ++d;
            break;
        case 'H':
        case 'h':
            ++h;
            break;
        case 'S':
        case 's':
            ++s;
            break;
        default:
            break;
        }
    }
    if (y && m && d && h)
        return FormatKind::DateTime;
    if ((y && m) || (m && d))
        return FormatKind::Date;
    if ((h && m) || (m && s))
        return FormatKind::Time;
    return FormatKind::Plain;
}

FormatKind builtInFormat(int id);

// Cells of date and date-time formats whose format prepareWorkbook took off (FreeXL then reads
// their serial numbers as plain numbers): per sheet, in the order of the workbook's sheet list.
struct WorkbookDates {
    enum class Kind : std::uint8_t { None = 0, Date = 1, DateTime = 2 };
    bool mode1904 = false; // the workbook counts days from 1904-01-01 (DATEMODE)
    // Sorted entries (row * 65536 + column) << 8 | kind, rows and columns from 0.
    std::vector<std::vector<std::uint64_t>> sheets;
    Kind kind(std::size_t sheet, std::uint32_t row, std::uint32_t column) const;
};

// The text of a date ("2024-02-29") or date-time ("2024-02-29 13:45:10") cell holding the serial
// number `serial`, as FreeXL writes it: days counted from 1900-01-01 (serial 1, with Excel's
// 1900-02-29 as serial 60) or, in 1904 mode, from 1904-01-02 (serial 1); serials below 1 give
// that first day. Unlike FreeXL, dates after 2100-02-28 follow the Gregorian calendar (FreeXL
// counts 2100, 2200, ... as leap years) and a time rounded up to midnight moves to the next day.
std::string dateText(double serial, bool dateTime, bool mode1904);

// Checks a whole file image. A text longer than FreeXL can read (spread over more than two
// records of the shared string table) makes it Malformed.
GuardResult checkWorkbook(const unsigned char *data, std::size_t size);

// Checks a whole file image that is to be opened, shortening in place every text longer than
// FreeXL can read to the characters it can (some thousands); the image is Ok only when it then
// passes checkWorkbook unchanged. With formulas given, also collects the cached result of every
// formula cell of the sheets. With dates given, also takes the date format off every date and
// date-time cell (up to kMaxDateCells of them) and lists those cells there.
GuardResult prepareWorkbook(unsigned char *data, std::size_t size,
                            WorkbookFormulas *formulas = nullptr, WorkbookDates *dates = nullptr);

} // namespace vx::xls
