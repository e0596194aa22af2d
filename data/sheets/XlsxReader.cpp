// The first worksheet of an .xlsx workbook (Office Open XML spreadsheet), in workbook order.
//
// Members read: _rels/.rels (where the workbook is), the workbook and its relationships (sheet
// order, names, the 1904 date system), styles (which cell formats show dates and times), shared
// strings and the first worksheet. Each is streamed through the guarded XML reader.
#include "SheetReaders.h"
#include "ZipXml.h"

#include <QHash>

#include <vector>

namespace vx::sheets {

namespace {

// Namespace of the id attribute on a workbook's <sheet> element, which ties the sheet to its entry
// in the relationships member.
const QLatin1String kRelsNs("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// "xl/" + "worksheets/sheet1.xml", or an absolute target; ".." steps resolved.
QString resolveTarget(const QString &baseDir, QStringView target)
{
    // baseDir must be empty or end with a slash, as dirOf returns it, because the two strings are
    // simply joined.
    QString path = target.startsWith(u'/') ? target.mid(1).toString() : baseDir + target.toString();
    QStringList out;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
        {
            // A ".." at the root has nothing to remove and is dropped, so "xl/" with
            // "../../styles.xml" gives "styles.xml".
            if (!out.isEmpty())
                out.removeLast();
        } else if (part != QLatin1String(".")) {
            out << part;
        }
    }
    // The result has no leading slash, the form in which member names such as "xl/workbook.xml"
    // are looked up in the archive.
    return out.join(u'/');
}

// Keeps the trailing slash: "xl/workbook.xml" gives "xl/", and a name without a slash gives an
// empty string.
QString dirOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// "AB12" -> column 27, row 11 (from 0); false when it is not a cell reference.
bool parseCellRef(QStringView ref, qint64 *row, qint64 *column)
{
    qsizetype i = 0;
    qint64 col = 0;
    // At most seven letters are taken, which keeps col far inside 64 bits; an eighth letter falls
    // through to the digit loop and is refused there.
    while (i < ref.size() && i < 7) {
        const char16_t c = ref[i].unicode();
        // Letters are base-26 digits running from 1 to 26, so "AB" is 1 * 26 + 2 = 28, column 27
        // from 0.
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + (c - 'a' + 1);
        else
            break;
        ++i;
    }
    // Both parts are required: "12" has no letters and "AB" has no digits.
    if (i == 0 || i >= ref.size())
        return false;
    qint64 r = 0;
    qsizetype digits = 0;
    for (; i < ref.size(); ++i, ++digits) {
        const char16_t c = ref[i].unicode();
        // Nine digits at most; a "$" or any other trailing character also makes the reference
        // invalid.
        if (c < '0' || c > '9' || digits >= 9)
            return false;
        r = r * 10 + (c - '0');
    }
    if (r < 1)
        return false;
    *row = r - 1;
    *column = col - 1;
    // The outputs are written only on success, so a caller's defaults survive a failed parse. The
    // size limits are not tested here but when the builder adds the cell.
    return true;
}

// On failure *value is overwritten with 0, not left alone, so a caller wanting another default
// must set it again afterwards.
bool parseIndex(QStringView text, qint64 *value)
{
    bool ok = false;
    *value = text.trimmed().toLongLong(&ok);
    return ok;
}

// Texts of <t> elements inside the element just started (a shared string item or an inline
// string), runs joined, phonetic readings left out.
bool collectText(SafeXml &x, QString *out)
{
    out->clear();
    // The element just started counts in this depth, so an end tag that leaves a smaller depth is
    // its own. Other elements, such as the runs of rich text, are not skipped: the loop walks into
    // them to find their <t>.
    const int d = x.depth();
    while (x.next()) {
        if (x.isEnd() && x.depth() < d)
            return true;
        if (!x.isStart())
            continue;
        if (x.name() == QLatin1String("t")) {
            QString t;
            if (!x.readText(&t))
                return false;
            out->append(t);
        } else if (x.name() == QLatin1String("rPh")) {
            if (!x.skipElement())
                return false;
        }
    }
    // The XML ended before the element closed. No error is recorded here; the caller takes it from
    // x.
    return false;
}

// Runs once per object: each step fills fields that the next ones need, from the workbook path
// through the first sheet's id and the member paths to the formats and texts its cells refer to. A
// step that returns false has recorded its error through ReadFailure, and run() reports it.
class XlsxReader : private ReadFailure
{
public:
    XlsxReader(const QByteArray &bytes, const QString &path, const ReadLimits &limits,
               const ReadPoll &poll)
        : path_(path), limits_(limits), poll_(poll), zip_(bytes, limits), builder_(limits)
    {
    }

    SheetReadResult run();

private:
    // Opens a member as XML; false with the error when it cannot be.
    std::unique_ptr<ZipMemberDevice> open(const QString &name);

    bool findWorkbook();
    bool readWorkbook();
    bool readRelationships();
    bool readStyles();
    bool readSharedStrings();
    bool readSheet();
    bool cell(SafeXml &x, qint64 row, qint64 column, QStringView type, qint64 style);

    QString path_;
    ReadLimits limits_;
    ReadPoll poll_;
    ZipArchive zip_;
    TableBuilder builder_;

    // Used as it stands when the archive has no _rels/.rels; otherwise findWorkbook replaces it
    // with the target found there.
    QString workbookPath_ = QStringLiteral("xl/workbook.xml");
    QString firstSheetName_;
    QString firstSheetId_;
    int sheetCount_ = 0;
    bool date1904_ = false;
    QString sheetPath_, stringsPath_, stylesPath_;
    // Indexed by a cell's s attribute: entry i is the kind of the i-th xf of cellXfs.
    std::vector<NumberFormatKind> xfKinds_;
    // Indexed by the value of a t="s" cell. The refs point into the text pool of builder_ and mean
    // nothing outside it.
    std::vector<TableBuilder::TextRef> strings_;
    QString value_; // the <v> text of the cell being read
};

// The caller must keep the returned device alive as long as its SafeXml, which is given only the
// bare pointer.
std::unique_ptr<ZipMemberDevice> XlsxReader::open(const QString &name)
{
    ReadError e;
    const char *d;
    auto dev = zip_.member(name, &e, &d);
    if (!dev)
        fail(e, d);
    return dev;
}

bool XlsxReader::findWorkbook()
{
    if (!zip_.contains(QStringLiteral("_rels/.rels")))
        return zip_.contains(workbookPath_) || fail(ReadError::Malformed, "no workbook");
    auto dev = open(QStringLiteral("_rels/.rels"));
    if (!dev)
        return false;
    SafeXml x(dev.get(), limits_);
    while (x.next()) {
        if (x.isStart() && x.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = x.xml().attributes();
            // Only the end of the type is compared, because the transitional and strict variants
            // of the format use different prefixes before it.
            if (attribute(a, QLatin1String("Type")).endsWith(u"/officeDocument")) {
                // Targets in this member are relative to the root of the archive, hence the empty
                // base.
                workbookPath_ = resolveTarget(QString(), attribute(a, QLatin1String("Target")));
                break;
            }
        }
    }
    if (x.error() != ReadError::None)
        return failFrom(x);
    return zip_.contains(workbookPath_) || fail(ReadError::Malformed, "no workbook");
}

bool XlsxReader::readWorkbook()
{
    auto dev = open(workbookPath_);
    if (!dev)
        return false;
    SafeXml x(dev.get(), limits_);
    while (x.next()) {
        if (!x.isStart())
            continue;
        const QXmlStreamAttributes a = x.xml().attributes();
        if (x.name() == QLatin1String("workbookPr")) {
            const QStringView v = attribute(a, QLatin1String("date1904"));
            // An XML boolean may be written either way; without the attribute the 1900 date system
            // stays in force.
            date1904_ = v == u"1" || v == u"true";
        } else if (x.name() == QLatin1String("sheet")) {
            // Every sheet is counted for sheetCount, but only the first in document order, which
            // is the workbook's order, is remembered.
            if (++sheetCount_ > limits_.maxSheets)
                return fail(ReadError::TooManyCells, "sheets");
            if (sheetCount_ == 1) {
                firstSheetName_ = attribute(a, QLatin1String("name")).toString();
                firstSheetId_ = a.value(kRelsNs, QLatin1String("id")).toString();
                // The id may stand under another namespace than kRelsNs, so a second lookup goes
                // by the bare name.
                if (firstSheetId_.isEmpty())
                    firstSheetId_ = attribute(a, QLatin1String("id")).toString();
            }
        }
    }
    if (x.error() != ReadError::None)
        return failFrom(x);
    return sheetCount_ > 0 || fail(ReadError::NoSheet, "no sheet");
}

bool XlsxReader::readRelationships()
{
    // For "xl/workbook.xml" dir is "xl/" and rels becomes "xl/_rels/workbook.xml.rels". Targets in
    // that member are relative to dir.
    const QString dir = dirOf(workbookPath_);
    const QString rels = dir + QStringLiteral("_rels/") + workbookPath_.mid(dir.size()) +
                         QStringLiteral(".rels");
    if (zip_.contains(rels)) {
        auto dev = open(rels);
        if (!dev)
            return false;
        SafeXml x(dev.get(), limits_);
        while (x.next()) {
            if (!x.isStart() || x.name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes a = x.xml().attributes();
            const QStringView type = attribute(a, QLatin1String("Type"));
            const QString target = resolveTarget(dir, attribute(a, QLatin1String("Target")));
            // The sheet is matched by id, since a workbook has one relationship of the worksheet
            // type per sheet; strings and styles are matched by type.
            if (attribute(a, QLatin1String("Id")) == firstSheetId_)
                sheetPath_ = target;
            else if (type.endsWith(u"/sharedStrings"))
                stringsPath_ = target;
            else if (type.endsWith(u"/styles"))
                stylesPath_ = target;
        }
        if (x.error() != ReadError::None)
            return failFrom(x);
    }
    // Files written without relationships use the usual names.
    if (sheetPath_.isEmpty())
        sheetPath_ = dir + QStringLiteral("worksheets/sheet1.xml");
    // Strings and styles are optional, so their usual names are taken only if such members exist.
    // The sheet is required, and its path is checked at the end.
    if (stringsPath_.isEmpty() && zip_.contains(dir + QStringLiteral("sharedStrings.xml")))
        stringsPath_ = dir + QStringLiteral("sharedStrings.xml");
    if (stylesPath_.isEmpty() && zip_.contains(dir + QStringLiteral("styles.xml")))
        stylesPath_ = dir + QStringLiteral("styles.xml");
    return zip_.contains(sheetPath_) || fail(ReadError::Malformed, "first sheet missing");
}

bool XlsxReader::readStyles()
{
    // Without styles xfKinds_ stays empty and numeric cells read as plain numbers.
    if (stylesPath_.isEmpty() || !zip_.contains(stylesPath_))
        return true;
    auto dev = open(stylesPath_);
    if (!dev)
        return false;
    SafeXml x(dev.get(), limits_);
    QHash<qint64, NumberFormatKind> custom;
    std::vector<qint64> xfFormats;
    // Depth of the open cellXfs element, or -1 outside it. xf elements also occur in cellStyleXfs,
    // and counting those would shift the positions that cells refer to.
    int cellXfsDepth = -1;
    while (x.next()) {
        if (x.isEnd() && x.depth() < cellXfsDepth)
            cellXfsDepth = -1;
        if (!x.isStart())
            continue;
        if (x.name() == QLatin1String("numFmt")) {
            const QXmlStreamAttributes a = x.xml().attributes();
            qint64 id = 0;
            if (parseIndex(attribute(a, QLatin1String("numFmtId")), &id))
                custom.insert(id, classifyNumberFormat(
                                      attribute(a, QLatin1String("formatCode")).toString()));
        } else if (x.name() == QLatin1String("cellXfs")) {
            cellXfsDepth = x.depth();
        } else if (x.name() == QLatin1String("xf") && cellXfsDepth >= 0 &&
                   x.depth() == cellXfsDepth + 1) {
            if (qint64(xfFormats.size()) >= limits_.maxCells)
                return fail(ReadError::TooManyCells, "cell formats");
            // An xf without a readable format number still gets an entry, as format 0, to keep the
            // later positions aligned.
            qint64 id = 0;
            if (!parseIndex(attribute(x.xml().attributes(), QLatin1String("numFmtId")), &id))
                id = 0;
            xfFormats.push_back(id);
        }
    }
    if (x.error() != ReadError::None)
        return failFrom(x);
    // Formats are resolved only after the whole member is read, so the order of numFmt and cellXfs
    // in it does not matter.
    xfKinds_.reserve(xfFormats.size());
    for (qint64 id : xfFormats) {
        // Clamping before the cast keeps a huge id from wrapping onto a built-in number:
        // 4294967310 would become 14 as a 32-bit int. The custom table is still searched by the
        // full id, and only when the built-in lookup says Plain.
        NumberFormatKind k = xls::builtInFormat(int(std::clamp<qint64>(id, -1, 1000)));
        if (k == NumberFormatKind::Plain)
            k = custom.value(id, NumberFormatKind::Plain);
        xfKinds_.push_back(k);
    }
    return true;
}

bool XlsxReader::readSharedStrings()
{
    if (stringsPath_.isEmpty() || !zip_.contains(stringsPath_))
        return true;
    auto dev = open(stringsPath_);
    if (!dev)
        return false;
    SafeXml x(dev.get(), limits_);
    QString text;
    while (x.next()) {
        if (!x.isStart() || x.name() != QLatin1String("si"))
            continue;
        // Breaks rather than returns, so that the check after the loop reports the reader's error.
        if (!collectText(x, &text))
            break;
        if (qint64(strings_.size()) >= limits_.maxCells)
            return fail(ReadError::TooManyCells, "shared strings");
        const QByteArray u = text.toUtf8();
        TableBuilder::TextRef ref;
        if (!builder_.storeText(u.constData(), u.size(), &ref))
            return fail(builder_.error(), builder_.detail());
        // Every si gets an entry, even an empty one, because cells address strings by position.
        strings_.push_back(ref);
    }
    if (x.error() != ReadError::None)
        return failFrom(x);
    return true;
}

// x stands on the start of a <c> element. Its children are all gathered first and interpreted
// afterwards, since the meaning of <v> depends on the type and on whether there is a formula.
bool XlsxReader::cell(SafeXml &x, qint64 row, qint64 column, QStringView type, qint64 style)
{
    QString &value = value_;
    QString inlineText;
    // Drops the previous cell's text but keeps the buffer, which saves an allocation per cell.
    value.resize(0);
    bool hasValue = false, hasInline = false, hasFormula = false;
    const int d = x.depth();
    while (x.next()) {
        if (x.isEnd() && x.depth() < d)
            break;
        if (!x.isStart())
            continue;
        if (x.name() == QLatin1String("v")) {
            if (!x.readTextInto(&value))
                return failFrom(x);
            hasValue = true;
        } else if (x.name() == QLatin1String("is")) {
            if (!collectText(x, &inlineText))
                return failFrom(x);
            hasInline = true;
        } else if (x.name() == QLatin1String("f")) {
            // The formula's text is not kept; the flag only makes a plain numeric result be stored
            // as Real, as an .xls file would.
            hasFormula = true;
            if (!x.skipElement())
                return failFrom(x);
        } else if (!x.skipElement()) {
            return failFrom(x);
        }
    }
    if (x.error() != ReadError::None)
        return failFrom(x);

    // Stays true where nothing is added, such as an inlineStr cell without <is> or an empty
    // formula text.
    bool stored = true;
    if (type == u"inlineStr" || (hasInline && !hasValue)) {
        if (hasInline)
            stored = builder_.addText(row, column, inlineText);
    } else if (!hasValue) {
        return true; // a styled empty cell, or a formula without a saved result
    } else if (type == u"s") {
        qint64 i = -1;
        // The index comes from the file, so it is checked against the strings read before it is
        // used.
        if (!parseIndex(value, &i) || i < 0 || i >= qint64(strings_.size()))
            return fail(ReadError::Malformed, "shared string index");
        stored = builder_.addTextRef(row, column, strings_[std::size_t(i)]);
    } else if (type == u"str") {
        // A formula's text result; an empty one reads as an empty cell.
        if (!value.isEmpty())
            stored = builder_.addText(row, column, value);
    } else if (type == u"b") {
        stored = builder_.addInteger(row, column, value.trimmed() == u"0" ? 0 : 1);
    } else if (type == u"e") {
        // Errors read as an .xls error cell does: 1, or 0 for #NULL!.
        stored = builder_.addInteger(row, column, value.trimmed() == u"#NULL!" ? 0 : 1);
    } else if (type == u"d") {
        // An ISO 8601 date or date-time.
        QByteArray iso = value.trimmed().toLatin1().left(19);
        // "2024-02-29T13:45:10.000Z" is cut to 19 characters and becomes "2024-02-29 13:45:10".
        // Without a full time, as in "2024-02-29T13:45", only the date is kept.
        const bool time = iso.size() == 19 && iso[10] == 'T';
        if (time)
            iso[10] = ' ';
        else
            iso = iso.left(10);
        stored = builder_.addDateTime(row, column, iso.constData());
    } else {
        double v = 0;
        if (!parseXmlNumber(value, &v))
            return fail(ReadError::Malformed, "number");
        // A missing style (-1) or one past the end of the table counts as Plain.
        const NumberFormatKind k = style >= 0 && style < qint64(xfKinds_.size())
                                       ? xfKinds_[std::size_t(style)]
                                       : NumberFormatKind::Plain;
        char text[48];
        // With a date format 45351 reads as "2024-02-29", and in a 1904 workbook 43889 does. A
        // value outside the calendar's years makes serialDateText return false and is stored as a
        // number instead.
        if (k != NumberFormatKind::Plain && serialDateText(v, k, date1904_, text))
            stored = builder_.addDateTime(row, column, text);
        else
            stored = builder_.addNumber(row, column, v, hasFormula);
    }
    // The builder keeps its own error, which is copied here so that run() can report it.
    return stored || fail(builder_.error(), builder_.detail());
}

bool XlsxReader::readSheet()
{
    auto dev = open(sheetPath_);
    if (!dev)
        return false;
    SafeXml x(dev.get(), limits_);
    // Both start one before the first position, so a row or cell without a reference lands on 0.
    qint64 row = -1, column = -1;
    qint64 rowsSeen = 0;
    while (x.next()) {
        if (!x.isStart())
            continue;
        const QStringView n = x.name();
        if (n == QLatin1String("row")) {
            qint64 r = 0;
            if (parseIndex(attribute(x.xml().attributes(), QLatin1String("r")), &r) && r >= 1)
                row = r - 1;
            else
                ++row;
            column = -1;
            // Asks every 1024 rows, with the sheet member's inflated bytes against its declared
            // size. This is the only step of the read that polls, so a sheet with fewer rows is
            // never interrupted.
            if (poll_ && (++rowsSeen & 1023) == 0 && !poll_(dev->inflated(), dev->declared()))
                return fail(ReadError::Cancelled, "cancelled");
        } else if (n == QLatin1String("c")) {
            const QXmlStreamAttributes a = x.xml().attributes();
            // A cell without a reference follows the one before it: after C3 comes D3. A reference
            // overrides both row and column, even the row of the enclosing element.
            qint64 r = row, c = column + 1;
            const QStringView ref = attribute(a, QLatin1String("r"));
            if (!ref.isEmpty() && !parseCellRef(ref, &r, &c))
                return fail(ReadError::Malformed, "cell reference");
            // A cell that comes before any row element goes into the first row.
            if (r < 0)
                r = 0;
            qint64 style = -1;
            // parseIndex leaves 0 on failure, which is a real style index, so "no style" has to be
            // set again.
            if (!parseIndex(attribute(a, QLatin1String("s")), &style))
                style = -1;
            // A view into the copied attributes, which outlive the cell.
            const QStringView type = attribute(a, QLatin1String("t"));
            if (!cell(x, r, c, type, style))
                return false;
            // The next cell without a reference continues from where this one really stood.
            row = r;
            column = c;
        } else if (n == QLatin1String("sheetData") || n == QLatin1String("worksheet")) {
            // These two contain the rows, so the loop goes on into them instead of skipping them.
            continue;
        } else if (!x.skipElement()) {
            break; // columns, merged cells, drawings and the like
        }
    }
    if (x.error() != ReadError::None)
        return failFrom(x);
    return true;
}

SheetReadResult XlsxReader::run()
{
    if (!zip_.open())
        return detail::failed(ReadError::Malformed, "zip directory", path_);
    // The order matters: styles and shared strings must be loaded before the sheet, whose cells
    // are resolved against them at once. The chain stops at the first failure, leaving its error
    // in error_.
    if (findWorkbook() && readWorkbook() && readRelationships() && readStyles() &&
        readSharedStrings() && readSheet()) {
        SheetReadResult r;
        // Can still fail after every cell was accepted, since the area of the used range is only
        // known now: two cells in far corners may span too much.
        if (!builder_.finish(&r.table))
            return detail::failed(builder_.error(), builder_.detail(), path_);
        r.table.name = firstSheetName_;
        r.table.sheetCount = sheetCount_;
        return r;
    }
    return detail::failed(error_, detail_, path_);
}

} // namespace

// path is not opened here; it only names the file in messages.
SheetReadResult readXlsxBytes(const QByteArray &bytes, const QString &path,
                              const ReadLimits &limits, const ReadPoll &poll)
{
    XlsxReader reader(bytes, path, limits, poll);
    return reader.run();
}

// The whole file is loaded first, because the archive works on bytes in memory.
SheetReadResult readXlsx(const QString &path, const ReadLimits &limits, const ReadPoll &poll)
{
    QByteArray bytes;
    const ReadError e = readFileBytes(path, limits, &bytes);
    if (e != ReadError::None)
        return detail::failed(e, "file", path);
    return readXlsxBytes(bytes, path, limits, poll);
}

} // namespace vx::sheets
