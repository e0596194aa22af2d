// CSV (RFC 4180 quoting, through libcsv), the signature check of workbook files, and the reader
// chosen by it.
#include "SheetReaders.h"
#include "ZipXml.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vx::sheets {

namespace detail {

// An error of None is replaced by Malformed, so a result made here never passes for a success. The
// message is chosen from the replaced error, not from the one passed in.
SheetReadResult failed(ReadError error, const char *detail, const QString &path)
{
    SheetReadResult r;
    r.error = error == ReadError::None ? ReadError::Malformed : error;
    r.detail = QString::fromLatin1(detail);
    r.message = readErrorMessage(r.error, path);
    return r;
}

} // namespace detail

namespace {

// Windows-1251, bytes 0x80 to 0xFF (0x98 is unassigned).
constexpr std::array<char16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411,
    0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432,
    0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D,
    0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448,
    0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Decides between UTF-8 and Windows-1251 for the whole text: one bad sequence anywhere gives
// false. An empty range and pure ASCII are valid.
bool validUtf8(const unsigned char *p, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            // Copied rather than read through a cast pointer, because p + i may be unaligned. The
            // mask tests the top bit of all eight bytes; if one is set, the code below takes a
            // single character and the loop tries eight bytes again.
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // The lead byte gives the length and the first bits of the code point, and each following
        // byte adds six more. D0 90 has length 2 and starts with 0x10; (0x10 << 6) | 0x10 gives
        // 0x410. A continuation byte in lead position, or a byte from 0xF8 up, matches no pattern
        // and is refused.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; this must be tested before the
        // continuation bytes are read.
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Each byte becomes exactly one UTF-16 unit, so the string can be sized beforehand and filled by
// index. The UTF-8 result can be longer than the input, which is why parseCsv checks its size
// limits after this call.
QByteArray cp1251ToUtf8(const QByteArray &in)
{
    QString s(in.size(), Qt::Uninitialized);
    QChar *out = s.data();
    for (qsizetype i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        out[i] = c < 0x80 ? QChar(char16_t(c)) : QChar(kCp1251[c - 0x80]);
    }
    return s.toUtf8();
}

// Replaces libcsv's own test for blanks, which would trim spaces and tabs around unquoted fields.
int noSpace(unsigned char)
{
    return 0; // fields are kept as written, blanks included
}

// The texts of the fields are written back into the buffer being parsed, over bytes the parser
// has already read: a field is never longer than its source, and fields come in order.
struct CsvSink {
    TableBuilder *builder;
    // The front of the buffer that is being parsed; the first `written` bytes hold the field texts
    // packed without separators.
    char *pool;
    qint64 written = 0;
    // Zero-based place of the next field.
    qint64 row = 0, column = 0;
};

// Called by libcsv at the end of each field, with the text in the parser's own buffer, so the copy
// into the pool does not overlap. For the source a;"b";c the texts land at offsets 0, 1 and 2,
// always behind the bytes already parsed. An empty field stores no cell but still moves the column
// on, so in a;;c the c is in column 2.
void onField(void *s, std::size_t len, void *data)
{
    auto *sink = static_cast<CsvSink *>(data);
    if (len > 0) {
        std::memcpy(sink->pool + sink->written, s, len);
        // The casts to 32 bits lose nothing, because parseCsv refuses a text longer than
        // 0xFFFFFFFF bytes.
        sink->builder->addTextRef(
            sink->row, sink->column,
            TableBuilder::TextRef{std::uint32_t(sink->written), std::uint32_t(len)});
        sink->written += qint64(len);
    }
    ++sink->column;
}

// Rows count records, not lines of the file: libcsv, with the options used here, reports no row
// for an empty line, and a line break inside quotes belongs to its field.
void onRow(int, void *data)
{
    auto *sink = static_cast<CsvSink *>(data);
    ++sink->row;
    sink->column = 0;
}

} // namespace

// The encoding is judged on the whole text, the delimiter only on a sample of at most 20 lines
// within the first 65536 bytes after the byte order mark. Empty input gives UTF-8 and a comma.
CsvDialect detectCsvDialect(const QByteArray &bytes)
{
    CsvDialect d;
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        d.bom = true;
        start = 3;
    }
    d.utf8 = validUtf8(reinterpret_cast<const unsigned char *>(bytes.constData()) + start,
                       std::size_t(bytes.size() - start));
    // Delimiters outside quotes, counted per line over the first lines.
    const char candidates[3] = {'\t', ';', ','};
    constexpr int kLines = 20;
    std::array<std::array<int, kLines>, 3> counts{};
    int lines = 0;
    bool quoted = false, complete = false;
    const qsizetype end = std::min<qsizetype>(bytes.size(), start + 65536);
    qsizetype i = start;
    for (; i < end && lines < kLines; ++i) {
        const char c = bytes[i];
        // A doubled quote inside a quoted field flips the state twice and so leaves it unchanged.
        // Delimiters and line breaks between quotes are not counted.
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            // CR LF is one line break; counted as two it would add an empty line and spoil the
            // comparison between lines.
            if (c == '\r' && i + 1 < end && bytes[i + 1] == '\n')
                ++i;
            ++lines;
        } else if (!quoted) {
            for (int k = 0; k < 3; ++k)
                if (c == candidates[k])
                    ++counts[std::size_t(k)][std::size_t(lines)];
        }
    }
    // When the sample stops inside a longer text, the line it cuts is not counted, since its
    // delimiter count would be too low.
    complete = i >= bytes.size();
    if (lines < kLines && complete && i > start)
        ++lines; // the last line has no line break
    int best = -1, bestCount = 0;
    bool bestSteady = false;
    for (int k = 0; k < 3; ++k) {
        const auto &c = counts[std::size_t(k)];
        bool steady = lines > 0 && c[0] > 0;
        int total = 0;
        for (int l = 0; l < lines; ++l) {
            total += c[std::size_t(l)];
            if (c[std::size_t(l)] != c[0])
                steady = false;
        }
        // A delimiter found the same number of times on every line wins over one that varies;
        // among equals the order tab, semicolon, comma holds.
        if (total > 0 && (best < 0 || (steady && !bestSteady) ||
                          (steady == bestSteady && !steady && total > bestCount))) {
            best = k;
            bestCount = total;
            bestSteady = steady;
        }
    }
    d.delimiter = best < 0 ? ',' : candidates[best];
    return d;
}

namespace {

// Takes the bytes by value, so that a caller who no longer needs them can move them in. The text
// is brought to UTF-8 without a byte order mark, parsed in place, and its buffer handed to the
// table. Every failure returns before the result is filled, so no partial table gets out.
SheetReadResult parseCsv(QByteArray bytes, const QString &path, const ReadLimits &limits,
                         const ReadPoll &poll)
{
    const CsvDialect dialect = detectCsvDialect(bytes);
    QByteArray utf8 = dialect.bom ? bytes.mid(3) : std::move(bytes);
    if (!dialect.utf8)
        utf8 = cp1251ToUtf8(utf8);
    // The second bound holds whatever the limits say: the table refers to texts by 32-bit offsets.
    if (qint64(utf8.size()) > limits.maxTextBytes || qint64(utf8.size()) > qint64(0xFFFFFFFFu))
        return detail::failed(ReadError::TooManyCells, "text budget", path);

    TableBuilder builder(limits);
    {
        // About one cell per delimiter or line break.
        const char *b = utf8.constData(), *e = b + utf8.size();
        // An estimate: a;b and c;d on two lines give 2 delimiters + 1 line break + 1 = 4.
        // Delimiters inside quotes are counted too.
        const qint64 fields = std::count(b, e, dialect.delimiter) + std::count(b, e, '\n') + 1;
        builder.reserve(fields, 0);
    }
    // The parser reads the buffer while the texts are written into its front: it is detached
    // from the caller's copy first, and the texts are taken over by the table at the end.
    QByteArray pool = std::move(utf8);
    pool.detach(); // copies only a buffer the caller still shares
    // Both pointers refer to the same buffer. Since it is already detached, data() makes no copy,
    // and the pool must not be resized or shared until csv_fini is done.
    const char *source = pool.constData();
    CsvSink sink{&builder, pool.data()};
    csv_parser parser;
    if (csv_init(&parser, 0) != 0)
        return detail::failed(ReadError::TooManyCells, "csv parser", path);
    csv_set_delim(&parser, static_cast<unsigned char>(dialect.delimiter));
    csv_set_space_func(&parser, noSpace);
    csv_set_blk_size(&parser, 4096);
    // The parser keeps its state between calls, so a field may cross a chunk boundary. The chunks
    // give points to poll and to stop: 2500000 bytes are parsed as 1048576, 1048576 and 402848.
    constexpr qsizetype kChunk = 1 << 20;
    bool ok = true;
    ReadError error = ReadError::None;
    const char *why = "";
    const qsizetype total = pool.size();
    for (qsizetype at = 0; at < total && ok; at += kChunk) {
        const std::size_t n = std::size_t(std::min(kChunk, total - at));
        if (csv_parse(&parser, source + at, n, onField, onRow, &sink) != n) {
            ok = false;
            error = ReadError::TooManyCells;
            why = "csv parser memory";
        } else if (builder.failed()) {
            // No error is set here, because the builder's own is reported after the loop.
            ok = false;
        } else if (poll && !poll(at + qsizetype(n), total)) {
            ok = false;
            error = ReadError::Cancelled;
            why = "cancelled";
        }
    }
    // Delivers the last field and row of a text without a final line break, still writing into the
    // pool. It is skipped after a stop.
    if (ok)
        csv_fini(&parser, onField, onRow, &sink);
    csv_free(&parser);
    // Checked after csv_fini, as the last field can also make the builder fail; the builder's
    // error goes before the loop's.
    if (builder.failed())
        return detail::failed(builder.error(), builder.detail(), path);
    if (!ok)
        return detail::failed(error, why, path);
    // The cells hold offsets, not pointers, so they stay valid when the buffer moves. Only the
    // first `written` bytes are texts; what follows is left over from the source.
    builder.adoptTexts(std::move(pool));
    builder.setAdoptedUsed(qsizetype(sink.written));
    SheetReadResult r;
    if (!builder.finish(&r.table))
        return detail::failed(builder.error(), builder.detail(), path);
    r.table.name = QFileInfo(path).fileName();
    r.table.sheetCount = 1;
    return r;
}

} // namespace

// Takes the bytes as CSV without looking at their signature. The caller's array stays unchanged,
// since the parser detaches its buffer before writing.
SheetReadResult readCsvBytes(const QByteArray &bytes, const QString &path,
                             const ReadLimits &limits, const ReadPoll &poll)
{
    return parseCsv(bytes, path, limits, poll);
}

SheetReadResult readCsv(const QString &path, const ReadLimits &limits, const ReadPoll &poll)
{
    QByteArray bytes;
    const ReadError e = readFileBytes(path, limits, &bytes);
    if (e != ReadError::None)
        return detail::failed(e, "file", path);
    return parseCsv(std::move(bytes), path, limits, poll);
}

// ---------------------------------------------------------------------------------------------
// Signatures

SheetFormat detectFormat(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 8 && std::memcmp(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0)
        return SheetFormat::Xls;
    // A BIFF2, BIFF3 or BIFF4 stream opens with its BOF record (type 0x0009, 0x0209 or 0x0409).
    if (n >= 8 && b[0] == 0x09 && (b[1] == 0x00 || b[1] == 0x02 || b[1] == 0x04) && b[3] == 0 &&
        b[2] >= 4 && b[2] <= 16)
        return SheetFormat::Xls;
    // A zip local header has 30 fixed bytes before the entry's name, so the eight letters of
    // mimetype start at 30 and its content at 38. On a shorter input mid() returns fewer bytes and
    // the comparison fails.
    if (n >= 4 && std::memcmp(b, "PK\x03\x04", 4) == 0) {
        // An OpenDocument file stores its mimetype first, uncompressed.
        if (bytes.mid(30, 8) == "mimetype" &&
            bytes.mid(38, 46).startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            return SheetFormat::Ods;
        // The zip directory is at the end of a file, so this test needs the whole file, not just
        // its head.
        ZipArchive zip(bytes, ReadLimits());
        if (!zip.open())
            return SheetFormat::Unknown;
        if (zip.contains(QStringLiteral("xl/workbook.xml")) ||
            zip.contains(QStringLiteral("_rels/.rels")))
            return SheetFormat::Xlsx;
        if (zip.contains(QStringLiteral("content.xml")))
            return SheetFormat::Ods;
        return SheetFormat::Unknown;
    }
    // A zero byte near the start rules out text in the encodings read here; UTF-16 text with Latin
    // letters is therefore Unknown. Empty input counts as CSV.
    if (std::memchr(b, 0, std::size_t(std::min<qsizetype>(n, 65536))))
        return SheetFormat::Unknown;
    return SheetFormat::Csv;
}

SheetFormat detectFormatOfFile(const QString &path)
{
    QByteArray bytes;
    if (readFileBytes(path, ReadLimits(), &bytes) != ReadError::None)
        return SheetFormat::Unknown;
    return detectFormat(bytes);
}

namespace {

// The extension with its dot, in lower case: "Data.CSV " gives ".csv". A dot in a folder's name is
// not taken for one, and a name without a dot gives an empty text.
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path.trimmed()).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

} // namespace

bool isWorkbookFileName(const QString &path)
{
    static const QStringList known = {QStringLiteral(".xls"), QStringLiteral(".xlsx"),
                                      QStringLiteral(".ods"), QStringLiteral(".csv"),
                                      QStringLiteral(".tsv"), QStringLiteral(".txt")};
    return known.contains(extensionOf(path));
}

namespace {

// Chooses a reader from eight bytes and the name, and returns neither Ods nor Unknown. Any zip
// gives Xlsx, so an .ods file does too; ReadSheetImage only asks whether the answer is Xls. The
// content goes before the name: a workbook with an .xls signature named .csv is still Xls.
SheetFormat formatOf(const QByteArray &head, const QString &path, bool readable)
{
    if (head.startsWith("PK\x03\x04"))
        return SheetFormat::Xlsx;
    if (detectFormat(head) == SheetFormat::Xls)
        return SheetFormat::Xls;
    const QString ext = extensionOf(path);
    if (readable && (ext == u".csv" || ext == u".tsv" || ext == u".txt"))
        return SheetFormat::Csv;
    // Everything else, including a file that could not be opened, goes to the .xls reader.
    return SheetFormat::Xls;
}

} // namespace

SheetFormat readerFormatOf(const QString &path)
{
    QFile file(path.trimmed());
    QByteArray head;
    if (file.open(QIODevice::ReadOnly))
        head = file.read(8);
    return formatOf(head, path, file.isOpen());
}

SheetFormat readerFormatOfImage(const QByteArray &head, const QString &path)
{
    // The bytes are already in memory, so the file counts as readable.
    return formatOf(head.left(8), path, true);
}

SheetReadResult readSheetFile(const QString &path, const ReadLimits &limits, const ReadPoll &poll)
{
    QByteArray bytes;
    const ReadError e = readFileBytes(path, limits, &bytes);
    if (e != ReadError::None)
        return detail::failed(e, "file", path);
    return readSheetBytes(bytes, path, limits, poll);
}

SheetReadResult readSheetBytes(const QByteArray &bytes, const QString &path,
                               const ReadLimits &limits, const ReadPoll &poll)
{
    // Repeated here for callers that pass bytes without going through readFileBytes.
    if (bytes.size() > limits.maxFileBytes)
        return detail::failed(ReadError::TooLarge, "file", path);
    switch (detectFormat(bytes)) {
    case SheetFormat::Xlsx:
        return readXlsxBytes(bytes, path, limits, poll);
    case SheetFormat::Ods:
        return readOdsBytes(bytes, path, limits, poll);
    case SheetFormat::Csv:
        return parseCsv(bytes, path, limits, poll);
    case SheetFormat::Xls:
        // Recognized but not read by this function; the detail "xls" tells this case from an
        // unknown signature.
        return detail::failed(ReadError::UnknownFormat, "xls", path);
    case SheetFormat::Unknown:
        break;
    }
    // A file that starts as a zip but was not recognized is reported as damaged, not as an unknown
    // format.
    if (bytes.startsWith("PK\x03\x04"))
        return detail::failed(ReadError::Malformed, "zip directory", path);
    return detail::failed(ReadError::UnknownFormat, "signature", path);
}

} // namespace vx::sheets
