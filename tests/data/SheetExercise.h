// Feeds one fuzz input to a workbook reader and reads the table as the program would. Shared by
// the fuzz targets (tests/data/fuzz/fuzz_{xlsx,ods,csv}.cpp) and the test that replays their
// corpus and crash cases.
//
// An input that is a zip file (it starts with "PK\3\4") is read as the whole file. Any other
// input is, for .xlsx, one member of a small workbook (the first byte picks which: sheet, shared
// strings, styles, workbook, relationships), for .ods the content.xml of a small document, and
// for CSV the file itself; so the fuzzer reaches the XML parts past the zip checksums.
#pragma once

#include "data/sheets/SheetReaders.h"

#include <QByteArray>
#include <QString>
#include <zlib.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vxtest {

enum class SheetReader { Xlsx, Ods, Csv };

// A zip of stored (uncompressed) members with correct checksums.
inline QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>> &members)
{
    QByteArray out, dir;
    auto u16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray &b, quint32 v) {
        u16(b, quint16(v & 0xFFFF));
        u16(b, quint16(v >> 16));
    };
    for (const auto &[name, data] : members) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()),
                                          uInt(data.size())));
        const quint32 offset = quint32(out.size());
        u32(out, 0x04034b50);
        u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
        u32(out, crc), u32(out, quint32(data.size())), u32(out, quint32(data.size()));
        u16(out, quint16(name.size())), u16(out, 0);
        out += name + data;
        u32(dir, 0x02014b50);
        u16(dir, 20), u16(dir, 20), u16(dir, 0), u16(dir, 0), u16(dir, 0), u16(dir, 0);
        u32(dir, crc), u32(dir, quint32(data.size())), u32(dir, quint32(data.size()));
        u16(dir, quint16(name.size())), u16(dir, 0), u16(dir, 0), u16(dir, 0), u16(dir, 0);
        u32(dir, 0), u32(dir, offset);
        dir += name;
    }
    const quint32 dirOffset = quint32(out.size());
    out += dir;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0), u16(out, quint16(members.size())), u16(out, quint16(members.size()));
    u32(out, quint32(dir.size())), u32(out, dirOffset), u16(out, 0);
    return out;
}

inline QByteArray xlsxAround(const QByteArray &input)
{
    static const char *ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    std::vector<std::pair<QByteArray, QByteArray>> m = {
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", QByteArray("<workbook ") + ns +
                                "><workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" "
                                "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", QByteArray("<sst ") + ns + "><si><t>a</t></si><si><t>b</t></si></sst>"},
        {"xl/styles.xml", QByteArray("<styleSheet ") + ns +
                              "><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
                              "</numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf "
                              "numFmtId=\"21\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         QByteArray("<worksheet ") + ns +
             "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
             "s=\"1\"><v>45351</v></c></row></sheetData></worksheet>"},
    };
    static const int pick[] = {5, 3, 4, 1, 2};
    const int slot = input.isEmpty() ? 5 : pick[std::uint8_t(input[0]) % 5];
    m[std::size_t(slot)].second = input.mid(1);
    return storedZip(m);
}

inline QByteArray odsAround(const QByteArray &input)
{
    return storedZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                      {"content.xml", input}});
}

// Reads the input and every cell of the table; gives the number of non-empty cells (or -1 when
// the reader refused the input; then its message must name the file).
inline long exerciseSheet(SheetReader reader, const QByteArray &input)
{
    using namespace vx::sheets;
    const QString path = QStringLiteral("fuzz-input");
    const bool zip = input.startsWith("PK\x03\x04");
    ReadLimits limits;
    limits.maxCells = 1 << 20; // enough for any input the fuzzer makes, and quick to walk
    SheetReadResult r;
    switch (reader) {
    case SheetReader::Xlsx:
        r = readXlsxBytes(zip ? input : xlsxAround(input), path, limits);
        break;
    case SheetReader::Ods:
        r = readOdsBytes(zip ? input : odsAround(input), path, limits);
        break;
    case SheetReader::Csv:
        r = readCsvBytes(input, path, limits);
        break;
    }
    if (!r.ok())
        return r.message.contains(path) ? -1 : -2;
    long filled = 0;
    const SheetTable &t = r.table;
    for (int row = t.firstRow(); row < t.firstRow() + t.rowCount(); ++row)
        for (int col = t.firstColumn(); col < t.firstColumn() + t.columnCount(); ++col)
            if (!t.value(row, col).toString().isEmpty())
                ++filled;
    return filled;
}

} // namespace vxtest
